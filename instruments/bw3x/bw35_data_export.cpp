// The log exports: every log is read again from the instrument, newest first.
// A log file is written whole or not at all: it appears under its name only
// once the run has ended, so a cancelled export, or one whose file could not be
// written, leaves none. On a live line the log holds every entry that arrived
// and replaces an earlier log of its name; an entry the instrument refused, or
// left unanswered while the line went on answering, is left out and counted in
// the end's "could not be read whole and were not exported" line. One the line
// ended (dropped, or silent) keeps an earlier log of its name, or where none is
// writes what arrived and says so. The spectrum files of the entries that
// arrived, each named by its entry's id, are files of the run: they settle
// with its end as the log does, and stay after a cancel.

#include "instruments/bw3x/bw35_data.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "deviceui/device_ui.h"
#include "instruments/bw3x/bw35_log_text.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"
#include "spectrum/program_settings.h"

#include "ui_bw35_data.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <cstring>
#include <memory>
#include <numeric>

using storeddata::StoredDataFrame;

namespace {

void say(const QString &text) { Console::log(DeviceUI::DEV_LOG, Console::escape(text)); }

const char *const kLastDir = "LastSaveLoadDir";

// A record's spectrum as its "%1.spc" file: times in whole seconds, the 1024
// counts, the FWHM from hundredths and the record's own coefficients.
bool saveSpectrum(StoredDataFrame *frame, const QString &fileName, uint32_t clockMs, uint32_t liveMs,
                  const uint16_t *counts, float fwhm, const float *calibration, QString *error)
{
    int32_t wide[P4_LOG_CHANNELS];
    for (int i = 0; i < P4_LOG_CHANNELS; ++i) wide[i] = counts[i];
    exports::SpcSpectrum s;
    s.liveTime = liveMs / 1000;
    s.clockTime = clockMs / 1000;
    s.counts = wide;
    s.channels = P4_LOG_CHANNELS;
    s.fwhm = double(fwhm);
    for (int i = 0; i < 3; ++i) s.a[i] = double(calibration[i]);
    exports::SpcStyle style;
    style.fwhm = exports::SpcStyle::AlwaysDivide;
    style.finalLineEnd = true;
    return storeddata::writeSpc(frame, fileName, s, style, error);
}

// `file`: the log's file, settled by the run when the line ends it.
StoredDataFrame::Run exportRun(const QString &what, int n, exports::ExportFile *file)
{
    StoredDataFrame::Run run;
    run.lists.push_back({file, {}, {}});
    run.what = what;
    run.firstLabel = run.label = QStringLiteral("Saving log ");
    run.cancelLine = QObject::tr("Saving the %1 was cancelled by the user; its log file was not written.").arg(what);
    run.order = StoredDataFrame::FromEnd;
    run.exporting = true;
    // A log is read entry by entry: its ids are the entry indices.
    run.useIds = true;
    run.ids.resize(std::max(n, 0));
    std::iota(run.ids.begin(), run.ids.end(), 0);
    return run;
}

} // namespace

void BW35Data::saveAssayIdent()
{
    if (isAssay)
        saveAssay();
    else
        saveIdent();
}

void BW35Data::saveProfile()
{
    if (profileSamples.isEmpty() || frame->busy()) return;
    ProgramSettings settings;
    const QString start = settings.value(QLatin1String(kLastDir), QDir::currentPath()).toString() +
                          QStringLiteral("/profile_") + safeFileNamePart(serial()) + QStringLiteral(".log");
    const QString path = QFileDialog::getSaveFileName(this, tr("Save log to a file"), start, tr("Log files (*.log)"));
    if (path.isEmpty()) return;
    int n, tag;
    if (!count(Survey, &n, &tag)) return;
    exports::ExportFile file;
    if (!file.open(path)) {
        say(file.error());
        QMessageBox::warning(this, tr("Save log file"), tr("Can't save log to file."), QMessageBox::Ok);
        return;
    }
    settings.setValue(QLatin1String(kLastDir), QFileInfo(path).absolutePath());
    const StoredDataFrame::Outcome o = frame->run(exportRun(tr("profile log entries"), n, &file), [&](int, int index) {
        P4_survey_log_entry e;
        std::memset(&e, 0, sizeof e);
        StoredDataFrame::pump();
        if (!p4->getSurveyLogEntry(index, tag, e)) return StoredDataFrame::Failed;
        file << bw35log::profileLine(e);
        return StoredDataFrame::Next;
    });
    // A line that ended the run settled the file already.
    if (o.cancelled || o.dropped) {
        file.discard();
        return;
    }
    if (!file.commit()) {
        say(file.error());
        QMessageBox::warning(this, tr("Save log file"), tr("Can't save log to file."), QMessageBox::Ok);
    }
}

void BW35Data::exportLog(Log log, const QString &title, const QString &prefix, const QString &fileName)
{
    if (frame->busy()) return;
    int n, tag;
    if (!count(log, &n, &tag, true)) {
        const char *line = log == Stab ? "Stab log reading error!" : log == Assay ? "Assay log reading error!"
                                                                                  : "Ident log reading error!";
        say(QString::fromLatin1(line));
        return;
    }
    if (n <= 0) return;
    StoredDataFrame::ExportPlan plan;
    plan.prefix = prefix;
    plan.serialFrom = 0;
    plan.serialCount = -1;
    plan.title = title;
    const StoredDataFrame::ExportTarget target = frame->beginExport(plan, [this] { return serial(); });
    if (!target.ok) return;

    exports::ExportFile file;
    if (!file.open(target.folder + fileName)) {
        say(file.error());
        frame->critical(tr("Export"), file.error());
        return;
    }
    int spectra = 0, spectraFailed = 0;
    QString firstError;
    auto spectrum = [&](uint32_t id, uint32_t clock, uint32_t live, const uint16_t *counts, float fwhm, const float *a) {
        ++spectra;
        QString error;
        if (!saveSpectrum(frame, target.folder + bw35log::spectrumFileName(id), clock, live, counts, fwhm, a, &error)) {
            ++spectraFailed;
            if (firstError.isEmpty()) firstError = error;
        }
    };
    const QString what = log == Stab ? tr("stab log entries") : log == Assay ? tr("assay log entries") : tr("ident log entries");
    const StoredDataFrame::Outcome o = frame->run(exportRun(what, n, &file), [&](int, int index) {
        if (log == Stab) {
            auto e = std::make_unique<P4_stab_log_entry>();
            std::memset(e.get(), 0, sizeof *e);
            if (!p4->getStabLogEntry(index, tag, 0, *e)) return StoredDataFrame::Failed;
            file << bw35log::stabLine(*e);
            const float a[3] = {e->a0, e->a1, e->a2};
            if (e->has_spectrum) spectrum(e->header.id, e->clock_time, e->live_time, e->counts, e->fwhm, a);
        } else if (log == Assay) {
            auto e = std::make_unique<P4_assay_log_entry>();
            std::memset(e.get(), 0, sizeof *e);
            if (!p4->getAssayLogEntry(index, tag, 0, *e)) return StoredDataFrame::Failed;
            file << bw35log::assayLine(*e);
            const float a[3] = {e->a0, e->a1, e->a2};
            spectrum(e->header.id, e->clock_time, e->live_time, e->counts, e->fwhm, a);
        } else {
            // Written only when both parts arrived, each into a zeroed record.
            auto e = std::make_unique<P4_ident_log_entry>();
            auto s = std::make_unique<P4_spect_log_entry>();
            std::memset(e.get(), 0, sizeof *e);
            std::memset(s.get(), 0, sizeof *s);
            if (!p4->getIdentLogEntry(index, tag, 0, e.get(), nullptr) ||
                !p4->getIdentLogEntry(index, tag, 1, nullptr, s.get()))
                return StoredDataFrame::Failed;
            file << bw35log::identBlock(*e);
            const float a[3] = {s->a0, s->a1, s->a2};
            spectrum(e->header.id, s->clock_time, s->live_time, s->counts, s->fwhm, a);
        }
        return StoredDataFrame::Next;
    });
    if (o.cancelled || o.dropped) {
        // The spectra that arrived stay; a cancelled log does not pose as
        // complete, and a line that ended the run settled it already.
        file.discard();
        return;
    }
    QStringList told;
    if (!file.commit()) told << file.error();
    if (spectraFailed > 0)
        told << tr("%1 of %2 spectrum files could not be written: %3").arg(spectraFailed).arg(spectra).arg(firstError);
    for (const QString &t : told) say(t);
    if (!told.isEmpty()) frame->critical(tr("Export"), told.join(QLatin1Char('\n')));
}

void BW35Data::saveStab()
{
    exportLog(Stab, tr("Choose directory to save stab log"), QStringLiteral("stab"), QStringLiteral("stab.log"));
}

void BW35Data::saveAssay()
{
    exportLog(Assay, tr("Choose directory to save assay log"), QStringLiteral("assay"), QStringLiteral("assay.log"));
}

void BW35Data::saveIdent()
{
    exportLog(Ident, tr("Choose directory to save ident log"), QStringLiteral("ident"), QStringLiteral("ident.log"));
}
