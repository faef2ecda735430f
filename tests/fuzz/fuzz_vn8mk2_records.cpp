// The VN-8 Mk2 stored-data page's texts over arbitrary record bytes:
// identifications, assays, surveys with their on-the-fly assays, alarms with their
// spectra, stabilisations and both logs. Counts and texts stay inside their
// records whatever the bytes say.
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/texts.h"
#include "instruments/vn8mk2/vn8mk2_records.h"
#include "tests/fuzz/fuzz_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Spends the first byte on the GPS format and builds every record from the bytes after it, then
// checks the rows and texts of each against fixed counts or the record's own maximum.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    // The remainder reaches formats 0, 1 and 2: a first byte of 7 gives 1, and 255 gives 0. The
    // size check above makes this read valid.
    const int format = data[0] % 3;
    ++data;
    // Size has to shrink with the pointer's step, or the records would be read one byte past the
    // input.
    --size;
    const QString d = QStringLiteral(";"), date = QStringLiteral("MM/dd/yyyy");
    namespace rec = vn8mk2records;

    auto ident = fuzzsupport::recordFrom<P22_identify_entry>(data, size);
    if (storeddata::gpsRows(rec::positionOf(*ident), format, false).size() != 4) abort();
    if (rec::identifyInfoRows(*ident).size() != 6) abort();
    if (rec::nuclideRows(ident->results).size() > P22_IDENTIFY_MAX_NUCLIDES) abort();
    if (rec::peakRows(ident->results).size() > P22_IDENTIFY_MAX_PEAKS) abort();
    (void)rec::identifyBlock(1, *ident, date);

    auto assay = fuzzsupport::recordFrom<P22_assay_entry>(data, size);
    (void)storeddata::gpsRows(rec::headOf(*assay).position, format, true);
    (void)rec::assayInfoRows(*assay);
    if (rec::assayResultRows(assay->results).size() > P22_ASSAY_MAX_COMPONENTS) abort();
    (void)rec::assayCsvLine(1, *assay, d, date);

    auto survey = fuzzsupport::recordFrom<P22_survey_entry>(data, size);
    auto onfly = fuzzsupport::recordFrom<P22_onfly_assays>(data, size);
    // The count comes from arbitrary bytes and then indexes both the survey's points and the
    // on-the-fly entries, so it has to stay within both.
    const int points = P22_survey_point_count(*survey);
    for (int p = 0; p < points; ++p) {
        if (rec::surveyPointCells(*survey, p, format).size() != 11) abort();
        // Odd points pass this grid and even ones a null pointer, so a survey needs at least two
        // points to try both forms.
        const double grid[3] = {1, 2, 3};
        (void)rec::surveyCsvLine(1, *survey, p, rec::surveyPosition(*survey, p), p % 2 ? grid : nullptr, d, date);
        if (rec::onflyRow(onfly->entries[p]).size() > 1 + P22_ASSAY_MAX_COMPONENTS) abort();
    }
    // Checked outside the loop, so the header is also made for a survey with no points.
    if (rec::onflyHeader(*onfly).size() > 1 + P22_ASSAY_MAX_COMPONENTS) abort();

    auto alarm = fuzzsupport::recordFrom<P22_alarm_entry>(data, size);
    if (rec::alarmRecordCells(1, *alarm, date).size() != 5) abort();
    // One line for the alarm itself and at most one for each history entry.
    if (rec::alarmCsvLines(1, *alarm, d, date).count(QLatin1Char('\n')) > 1 + P22_ALARM_MAX_HISTORY) abort();
    if (exports::spcText(rec::alarmSpectrum(*alarm), rec::spcStyle()).count(QLatin1Char('\n')) > 3 + 1024) abort();

    auto stab = fuzzsupport::recordFrom<P22_stab_entry>(data, size);
    if (storeddata::stabRecordCells(1, *stab, rec::localTime(stab->time), date).size() != 11) abort();
    auto log = fuzzsupport::recordFrom<P22_log_entry>(data, size);
    auto calib = fuzzsupport::recordFrom<P22_calib_entry>(data, size);
    // The limit is 768 bytes, as one QString character takes at most three in UTF-8. The next
    // check counts characters, so it needs no factor.
    if (rec::logText(*log).toUtf8().size() > 256 * 3) abort();
    if (rec::calibText(*calib).size() > 256) abort();
    return 0;
}
