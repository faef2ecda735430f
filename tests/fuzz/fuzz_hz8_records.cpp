// The HZ-8 stored-data page's texts over arbitrary record bytes: identifications,
// assays, core-log headers and measurements, alarms, surveys with their positions
// and on-the-fly assays, stabilisations, log lines. Counts and texts stay inside
// their records whatever the bytes say.
#include "instruments/hz8/hz8_records.h"
#include "tests/fuzz/fuzz_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Lays every record type over the same input bytes and runs each through the functions that turn
// it into table rows, export lines and plot titles. Results with a fixed shape must have the exact
// number of cells or rows, and those driven by a count in the record must stay within the record's
// maximum. Results that are merely discarded still exercise the reads behind them. The sections
// share only the input, the position format and the two text settings, so their order is free.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    // Selects one of three position formats, 0 to 2; the byte is then skipped and is not part of
    // any record.
    const int format = data[0] % 3;
    ++data;
    --size;
    const QString d = QStringLiteral(";"), date = QStringLiteral("MM/dd/yyyy");

    auto ident = fuzzsupport::recordFrom<P12_identify_entry>(data, size);
    auto identNew = fuzzsupport::recordFrom<P12_identify_entry_new>(data, size);
    // Runs once without the extension record and once with it, as positionOf accepts a null
    // pointer for it.
    for (const P12_identify_entry_new *ext : {static_cast<const P12_identify_entry_new *>(nullptr),
                                              static_cast<const P12_identify_entry_new *>(identNew.get())}) {
        const storeddata::Position p = hz8records::positionOf(*ident, ext);
        if (storeddata::gpsRows(p, format, false).size() != 4) abort();
        (void)hz8records::identifyBlock(1, *ident, p, date);
    }
    (void)hz8records::identifyInfoRows(*ident);
    // The counts inside the results are arbitrary here, so the row builders have to limit them to
    // the array sizes.
    if (hz8records::nuclideRows(ident->results).size() > P12_IDENTIFY_MAX_NUCLIDES) abort();
    if (hz8records::peakRows(ident->results).size() > P12_IDENTIFY_MAX_PEAKS) abort();

    auto assay = fuzzsupport::recordFrom<P12_assay_entry>(data, size);
    auto assayNew = fuzzsupport::recordFrom<P12_assay_entry_new>(data, size);
    (void)storeddata::assayCsvHeader(d);
    for (const P12_assay_entry_new *ext : {static_cast<const P12_assay_entry_new *>(nullptr),
                                           static_cast<const P12_assay_entry_new *>(assayNew.get())}) {
        const storeddata::Position p = hz8records::positionOf(*assay, ext);
        (void)storeddata::gpsRows(p, format, true);
        // Texts that hold the delimiter are quoted, so only whole lines are counted here.
        (void)hz8records::assayCsvLine(1, *assay, p, d, date);
    }
    (void)hz8records::assayInfoRows(*assay);
    if (hz8records::assayResultRows(assay->results).size() > P12_ASSAY_MAX_COMPONENTS) abort();
    // A core measurement is taken from the same assay entry, not from a record of its own.
    const hz8records::CoreMeasurement m = hz8records::coreMeasurement(*assay);
    (void)hz8records::coreInfoCells(m, QStringLiteral("m"));
    (void)hz8records::coreCsvLine(m, d);

    auto core = fuzzsupport::recordFrom<P12_core_info_entry>(data, size);
    // A little-endian count from 0 to 65535, independent of the core record: bytes 34 12 give
    // 4660. Inputs under four bytes use 0.
    const int n = size >= 4 ? int(data[0] | data[1] << 8) : 0;
    if (hz8records::coreRecordCells(1, *core, n, date).size() != 10) abort();
    (void)hz8records::coreCsvHead(*core, n, d);
    (void)hz8records::corePlotTitle(*core, date);

    auto alarm = fuzzsupport::recordFrom<P12_alarm_entry>(data, size);
    auto alarmNew = fuzzsupport::recordFrom<P12_alarm_entry_new>(data, size);
    (void)storeddata::alarmText(alarm->alarm_type);
    if (storeddata::alarmGpsRows(hz8records::positionOf(*alarm, alarmNew.get()), format).size() != 6) abort();
    const QString lines =
        hz8records::alarmCsvLines(1, *alarm, hz8records::alarmExportPosition(*alarm, *alarmNew), d, date);
    // Allows one line more than the maximum number of samples, whatever count the entry holds.
    if (lines.count(QLatin1Char('\n')) > 1 + P12_ALARM_MAX_SAMPLES) abort();

    auto survey = fuzzsupport::recordFrom<P12_survey_entry>(data, size);
    auto precise = fuzzsupport::recordFrom<P12_survey_precise_entry>(data, size);
    auto onfly = fuzzsupport::recordFrom<P12_onfly_assays>(data, size);
    // This count bounds the loops over the survey points and over the on-the-fly entries below, so
    // it has to fit both records.
    const int points = P12_survey_point_count(*survey);
    for (int p = 0; p < points; ++p) {
        // Odd points get the precise record and even ones null. Together with the grid, passed
        // unless p is a multiple of 3, the first four points cover all the combinations: neither,
        // both, grid only, precise only.
        const storeddata::Position pos = hz8records::surveyPosition(*survey, p % 2 ? precise.get() : nullptr, p);
        if (hz8records::surveyPointCells(*survey, p, pos, format).size() != 10) abort();
        storeddata::SurveyGrid::Grid grid;
        (void)hz8records::surveyCsvLine(1, *survey, p, pos, p % 3 ? &grid : nullptr, d, date);
        (void)storeddata::wholeMetres(pos.altitude);
    }
    const QStringList header = hz8records::onflyHeader(*onfly);
    // One leading column plus at most one for each assay component.
    if (header.size() > 1 + P12_ASSAY_MAX_COMPONENTS) abort();
    // The header's width less its first column is passed as the component count, so a row can't be
    // wider than its header.
    for (int r = 0; r < points; ++r)
        if (hz8records::onflyRow(onfly->entries[r], header.size() - 1).size() > header.size()) abort();
    (void)hz8records::onflyFile(*onfly, points, d);

    auto stab = fuzzsupport::recordFrom<P12_stab_entry>(data, size);
    if (hz8records::stabRecordCells(1, *stab, date).size() != 11) abort();
    (void)hz8records::stabCsvLine(1, *stab, d, date);

    auto log = fuzzsupport::recordFrom<P12_log_entry>(data, size);
    // The calibration log has its own record type, with its time obtained through a function, but
    // shares the text and line helpers with the plain log.
    auto calib = fuzzsupport::recordFrom<P12_calib_log_entry>(data, size);
    (void)hz8records::logCsvLine(1, log->time, hz8records::logText(log->text), d, date);
    (void)hz8records::logCsvLine(1, P12_calib_log_time(*calib), hz8records::logText(calib->text), d, date);

    // Receives the function's second result; the text it parses is cut to 64 bytes.
    bool fresh = false;
    (void)hz8records::firmwareStoresExtendedKinds(
        QString::fromLatin1(reinterpret_cast<const char *>(data), int(size < 64 ? size : 64)), &fresh);
    return 0;
}
