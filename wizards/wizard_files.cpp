/*
 * Gives the measuring pages their shared file and table helpers: a remembered folder, two error
 * boxes, table size sums and a reader for etalon spectra. The folder lives in the application's
 * settings, so it outlasts the run. readEtalonFile reports a refused file only through its return
 * value and leaves any message to the caller.
 */
#include "wizards/wizard_files.h"

#include <QDir>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>
#include <QTextStream>

namespace wizards_detail {

namespace {

const char *const kLastDirKey = "LastSaveLoadDir";

QString quoted(const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

// A text that is no number counts as 0; counts above 2^31 written unsigned wrap.
int parseCount(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok) return v;
    // Reached for numbers beyond the int range: "4294967295" comes back as -1.
    const unsigned int u = text.toUInt(&ok);
    return ok ? static_cast<int>(u) : 0;
}

// Negative or unreadable text gives 0, so a bad time line does not make the file fail.
unsigned long long parseTime(const QString &line)
{
    bool ok = false;
    const unsigned long long v = line.trimmed().toULongLong(&ok);
    return ok ? v : 0;
}

} // namespace

QString lastSaveLoadDir()
{
    return QSettings().value(QLatin1String(kLastDirKey), QDir::currentPath()).toString();
}

void setLastSaveLoadDir(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // "/data/a.txt" stores "/data"; a path without a slash stores an empty string over the old
    // folder.
    QSettings().setValue(QLatin1String(kLastDirKey), slash < 0 ? QString() : path.left(slash));
}

void tellBadFormat(QWidget *parent, const QString &path)
{
    QMessageBox::critical(parent, QStringLiteral("Spectrum load error"),
                          QStringLiteral("Bad spectrum file format in ") + quoted(path), QMessageBox::Ok);
}

void tellSaveFailed(QWidget *parent, const QString &path)
{
    QMessageBox::critical(parent, QStringLiteral("Spectrum save error"),
                          QStringLiteral("Failed to save spectrum to ") + quoted(path), QMessageBox::Ok);
}

int wholeTableWidth(const QTableWidget *table)
{
    const QHeaderView *rows = table->verticalHeader();
    // isHidden is true only for a header hidden on purpose, so the sum also works before the table
    // is first shown. The frame counts twice, for left and right.
    return (rows->isHidden() ? 0 : rows->sizeHint().width()) + table->horizontalHeader()->length() +
           2 * table->frameWidth() + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
}

int wholeTableHeight(const QTableWidget *table)
{
    return table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length() +
           2 * table->frameWidth();
}

bool readEtalonFile(QTextStream &in, EtalonFile *out)
{
    out->liveTime = in.atEnd() ? 0 : parseTime(in.readLine());
    out->clockTime = in.atEnd() ? 0 : parseTime(in.readLine());
    out->counts.clear();
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 1) {
            // A longer file is refused before it can grow without bound.
            if (out->counts.size() >= kMaxSpectrumChannels) return false;
            out->counts.append(parseCount(parts.front()));
            continue;
        }
        if (parts.size() == 4) {
            bool ok = false;
            const float fwhm = parts.front().toFloat(&ok);
            out->fwhm = ok ? fwhm : 0.0f;
        }
        // A blank line ends the counts too, since it splits into no parts; whatever follows is not
        // read.
        break;
    }
    return !out->counts.isEmpty();
}

} // namespace wizards_detail
