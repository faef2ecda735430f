/*
 * Adds up the spectra of one folder, channel by channel, and writes the sum beside them.
 * createAccumSpectrum asks for the folder and reports, while accumulateFolder does the work
 * without any user interface and returns its outcome in an AccumResult. Each file is parsed
 * completely before any of it is added, so a rejected file leaves no trace in the sums. The limits
 * of the output format are checked after the last file and before anything is written.
 */
#include "instruments/f77av2/f77av2_accum.h"

#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>

#include <climits>

using storeddata::StoredDataFrame;

namespace f77av2 {

namespace {

const char kOutput[] = "accum.spc";

// Free functions have no tr() of their own, so the texts are looked up in the context of
// F77AV2DeviceUI.
QString tr(const char *text) { return QCoreApplication::translate("F77AV2DeviceUI", text); }

// Blanks around the number are accepted; text, a negative number or a value above max is not.
// `out` is set only on success.
bool readUnsigned(const QByteArray &line, uint64_t max, uint64_t &out)
{
    bool ok = false;
    const qulonglong v = line.trimmed().toULongLong(&ok);
    if (!ok || v > max) return false;
    out = v;
    return true;
}

} // namespace

// On false, `out` may hold the part read so far and must not be used.
bool parseAccumInput(const QByteArray &text, AccumInput &out)
{
    out = AccumInput();
    const int last = kAccumChannels + 3;  // line number of the FWHM line
    int number = 0;
    int from = 0;
    while (number < last && from <= text.size()) {
        int end = text.indexOf('\n', from);
        if (end < 0) end = text.size();
        QByteArray line = text.mid(from, end - from);
        from = end + 1;
        // Files with CR LF line ends are read as well; a line holding only CR then counts as
        // empty.
        if (line.endsWith('\r')) line.chop(1);
        // Reading ends at the first empty line, as at the end of the text.
        if (line.isEmpty()) return false;
        ++number;
        uint64_t v = 0;
        if (number <= 2) {
            if (!readUnsigned(line, UINT64_MAX, v)) return false;
            (number == 1 ? out.live : out.clock) = v;
        } else if (number < last) {
            if (!readUnsigned(line, UINT32_MAX, v)) return false;
            out.counts.append(uint32_t(v));
        } else {
            while (!line.isEmpty() && (line.endsWith(' ') || line.endsWith('\t'))) line.chop(1);
            // split() keeps empty parts, so "2.5 0 3 0" gives 4 parts, but a doubled or leading
            // blank gives 5 and the file is refused.
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 4) return false;
            // All four must be numbers, though only the first is kept.
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                const double d = parts[i].toDouble(&ok);
                if (!ok) return false;
                if (i == 0) out.fwhm = d;
            }
        }
    }
    // False when the text ran out before the last line.
    return number == last;
}

AccumResult accumulateFolder(const QString &folder)
{
    AccumResult r;
    r.path = folder + QLatin1Char('/') + QLatin1String(kOutput);
    // 64 bits wide, so that 32-bit counts from many files add up without wrapping and the limit
    // can be tested once at the end.
    QVector<quint64> sums(kAccumChannels, 0);
    uint64_t live = 0, clock = 0;
    double fwhm = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.spc")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : files) {
        // An earlier result must not be summed again: two files with 100 counts in a channel give
        // 200, and a second run would otherwise make it 400. It is passed over in any letter case
        // and not listed as skipped.
        if (info.fileName().compare(QLatin1String(kOutput), Qt::CaseInsensitive) == 0) continue;
        AccumInput in;
        QByteArray text;
        if (readPickedFile(info.filePath(), kAccumMaxFileSize, tr("a spectrum file"), &text, nullptr) !=
                PickedRead::Read ||
            !parseAccumInput(text, in)) {
            r.skipped << info.fileName();
            continue;
        }
        for (int i = 0; i < kAccumChannels; ++i) sums[i] += in.counts[i];
        live += in.live;
        clock += in.clock;
        fwhm += in.fwhm;
        ++r.counted;
    }
    // This also keeps the division by r.counted below from dividing by zero.
    if (r.counted == 0) {
        r.error = tr("No complete spectrum in %1; nothing was written.").arg(QDir::toNativeSeparators(folder));
        return r;
    }
    QVector<int32_t> counts(kAccumChannels);
    for (int i = 0; i < kAccumChannels; ++i) {
        // Two files with 2000000000 counts in a channel give 4000000000, which int32_t cannot
        // hold. The first such channel ends the run before the file is opened for writing.
        if (sums[i] > quint64(INT_MAX)) {
            r.overflowChannel = i;
            r.error = tr("The sum of channel %1 is above 2147483647; nothing was written.").arg(i);
            return r;
        }
        counts[i] = int32_t(sums[i]);
    }
    exports::SpcSpectrum s;
    s.liveTime = live;
    s.clockTime = clock;
    // Points into `counts`, which must therefore outlive the writeSpc call.
    s.counts = counts.constData();
    s.channels = kAccumChannels;
    // The times are sums, but the FWHM is the plain mean of the files' values: 40 and 44 give 42.
    s.fwhm = fwhm / r.counted;
    s.a[1] = 3;
    exports::SpcStyle style;
    style.fwhm = exports::SpcStyle::AsIs;
    style.calibration = QStringLiteral("0 3 0");
    r.written = exports::writeSpc(r.path, s, style, &r.error);
    return r;
}

void createAccumSpectrum(QWidget *parent)
{
    ProgramSettings settings;
    const QString start = settings.value(QStringLiteral("LastCumDir"), QDir::currentPath()).toString();
    const QString folder =
        QFileDialog::getExistingDirectory(parent, tr("Select directory with spectra"), start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    // Stored before the summing, so the folder is offered again even if nothing could be written.
    settings.setValue(QStringLiteral("LastCumDir"), folder);

    const AccumResult r = accumulateFolder(folder);
    // Reported before the result is examined: when no file counted, these lines tell the operator
    // which ones were turned down.
    for (const QString &name : r.skipped)
        StoredDataFrame::say(tr("Not a complete spectrum, left out of the sum: '%1'").arg(name));
    if (!r.written) {
        StoredDataFrame::say(r.error);
        QMessageBox::warning(parent, tr("Create accum. spectrum"), r.error, QMessageBox::Ok);
        return;
    }
    const QString text = QStringLiteral("Created acummulated spectrum '%1' from %2 spectra").arg(r.path).arg(r.counted);
    StoredDataFrame::say(text);
    QMessageBox::information(parent, QStringLiteral("SUCCESS"), text, QMessageBox::Ok);
}

} // namespace f77av2
