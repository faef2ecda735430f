/*
 * Gives the measuring pages their shared file handling, the folder memory behind it and the
 * geometry and row helpers of their tables. The dialogs start in the stored folder, and
 * saveSpectrumText stores a new one only after its file is committed, so a failed save leaves the
 * setting alone. readEtalonFile shows no message itself: it returns false, with a reason when a
 * line was too long, and the caller can pass that reason to tellBadFormat.
 */
#include "wizards/measure_helpers.h"

#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"
#include "spectrum/simple_spectrum_serializer.h"

#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QSaveFile>
#include <QStringList>
#include <QStyle>
#include <QTextStream>

namespace wizards_detail {

namespace {

const char *const kLastDirKey = "LastSaveLoadDir";

QString quoted(const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

} // namespace

QString lastSaveLoadDir()
{
    return ProgramSettings().value(QLatin1String(kLastDirKey), QDir::currentPath()).toString();
}

void setLastSaveLoadDir(const QString &path)
{
    // Qt's file dialogs return "/" on every platform, so no other separator is looked for.
    // "/data/a.spc" stores "/data"; "/a.spc" stores an empty text, and the "/" the dialogs add
    // leads back to the root.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    ProgramSettings().setValue(QLatin1String(kLastDirKey), slash < 0 ? QString() : path.left(slash));
}

QString askSaveSpectrum(QWidget *parent, const QString &fileName)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Choose a filename to save the spectrum"),
                                        lastSaveLoadDir() + QLatin1Char('/') + fileName);
}

QString askLoadSpectrum(QWidget *parent, const QString &fileName)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a filename to load the spectrum"),
                                        lastSaveLoadDir() + QLatin1Char('/') + fileName);
}

bool saveSpectrumText(QWidget *parent, const QString &path, const std::function<void(QTextStream &)> &write)
{
    // QSaveFile writes to a temporary file, so an existing file at `path` keeps its content until
    // commit() replaces it.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ok) {
        QTextStream out(&file);
        write(out);
        // The stream buffers its text. Without the flush, commit() could run before the last part
        // reached the file, and a write error would not yet show in the status.
        out.flush();
        ok = out.status() == QTextStream::Ok && file.commit();
    }
    if (!ok) {
        file.cancelWriting();
        tellSaveFailed(parent, path);
        return false;
    }
    setLastSaveLoadDir(path);
    return true;
}

int rowOfCellWidget(const QTableWidget *table, int column, const QObject *widget)
{
    // cellWidget() returns null for a cell without a widget, so a null `widget` would match the
    // first such cell.
    if (!widget) return -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->cellWidget(r, column) == widget) return r;
    return -1;
}

void colourRow(QTableWidget *table, int row, const QColor &colour)
{
    // Cells without an item are skipped; addRowButtons puts an empty item behind each button for
    // this reason.
    for (int c = 0; c < table->columnCount(); ++c)
        if (QTableWidgetItem *item = table->item(row, c)) item->setBackground(colour);
}

void tellBadFormat(QWidget *parent, const QString &path, const QString &reason)
{
    tellPickedRefusal(parent, QStringLiteral("Spectrum load error"),
                      QStringLiteral("Bad spectrum file format in ") + quoted(path), reason);
}

void tellSaveFailed(QWidget *parent, const QString &path)
{
    QMessageBox::critical(parent, QStringLiteral("Spectrum save error"),
                          QStringLiteral("Failed to save spectrum to ") + quoted(path), QMessageBox::Ok);
}

int wholeTableWidth(const QTableWidget *table)
{
    const QHeaderView *rows = table->verticalHeader();
    // The row header's size hint is used because its real width is not settled before the table is
    // laid out.
    return (rows->isHidden() ? 0 : rows->sizeHint().width()) + table->horizontalHeader()->length() +
           2 * table->frameWidth() + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
}

int wholeTableHeight(const QTableWidget *table)
{
    return table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length() + 2 * table->frameWidth();
}

bool readEtalonFile(QIODevice &in, EtalonFile *out, QString *why)
{
    int number = 0;
    bool overlong = false;
    // False at the end, and at a line past its bound, which refuses the file.
    const auto next = [&](QString &line) {
        ++number;
        const LineRead r = readBoundedLine(in, line, kMaxNumberLineBytes);
        overlong = r == LineRead::Overlong;
        return r == LineRead::Line;
    };
    const auto refused = [&] {
        if (why) *why = pickedLineTooLong(QStringLiteral("a spectrum file"), number, kMaxNumberLineBytes);
        return false;
    };
    if (why) why->clear();
    QString line;
    // A file that ends early gets 0 for the missing time and is then refused for having no counts.
    out->liveTime = next(line) ? SimpleSpectrumSerializer::parseTime(line) : 0;
    if (overlong) return refused();
    out->clockTime = next(line) ? SimpleSpectrumSerializer::parseTime(line) : 0;
    if (overlong) return refused();
    out->counts.clear();
    while (next(line)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A line with a single word is a count. The size is checked before appending, so 1024
        // counts pass and a 1025th line refuses the file with `why` left empty.
        if (parts.size() == 1) {
            // A longer file is refused before it can grow without bound.
            if (out->counts.size() >= kMaxSpectrumChannels) return false;
            out->counts.append(SimpleSpectrumSerializer::parseCount(parts.front()));
            continue;
        }
        // Four words make the trailer, of which only the first is used; if it is not a number,
        // fwhm becomes 0.
        if (parts.size() == 4) {
            bool ok = false;
            const float fwhm = parts.front().toFloat(&ok);
            out->fwhm = ok ? fwhm : 0.0f;
        }
        break;
    }
    // An overlong line ends the loop just as the end of the file does. Without this check the
    // counts read before it would pass as a whole spectrum.
    if (overlong) return refused();
    return !out->counts.isEmpty();
}

} // namespace wizards_detail
