// The PL-2 stored-data page's texts over arbitrary record bytes: identifications
// with their `.spc` spectra, first-responder metadata and users, surveys, alarms,
// stabilisation entries with their file records, log lines. Counts and texts stay
// inside their records whatever the bytes say.
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/storeddata/texts.h"
#include "instruments/pl2/pl2_records.h"

#include "tests/fuzz/fuzz_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>


// Lays the input over one record type after another and turns each into rows, cells and lines.
// Every record starts at the input's first byte, so they all overlap, and the id comes from those
// same bytes. Row, cell and separator counts that must hold for any content abort when they
// differ; the results cast to void are only exercised for faults.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Little-endian, so bytes 01 02 00 00 give 513; fewer than four bytes give 0. The top byte is
    // widened to unsigned before the shift, since shifting a value of 0x80 or more by 24 would
    // overflow an int.
    const int id = size >= 4 ? int(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24) : 0;

    auto ident = fuzzsupport::recordFrom<P11_identify_entry>(data, size);
    if (pl2records::nuclideRows(*ident).size() > P11_IDENTIFY_MAX_NUCLIDES) abort();
    if (pl2records::gpsRows(*ident).size() != 4) abort();
    if (pl2records::identifyInfoRows(*ident).size() != 5) abort();
    if (pl2records::identifyLines(id, *ident).count(QLatin1Char('\n')) != 3) abort();
    (void)exports::spcText(pl2records::spectrum1024(*ident), pl2records::spcStyle());
    (void)exports::spcText(pl2records::spectrum256(*ident), pl2records::spcStyle());
    (void)pl2records::firstRespondInfoRows(*ident);
    (void)pl2records::measurementRows(QStringLiteral("Background"), *ident);

    auto metadata = fuzzsupport::recordFrom<P11_ident_metadata_entry>(data, size);
    auto user = fuzzsupport::recordFrom<P11_users_entry>(data, size);
    // Four rows is a ceiling here, not a fixed number as for the GPS rows, and the user may also
    // be null, as the next call shows.
    if (pl2records::metadataRows(metadata.get(), user.get()).size() > 4) abort();
    (void)pl2records::metadataRows(metadata.get(), nullptr);

    auto survey = fuzzsupport::recordFrom<P11_survey_entry>(data, size);
    const int samples = P11_survey_count(*survey);
    // The range is tested before the loop because the count then serves as the index limit into
    // the record's samples.
    if (samples < 0 || samples > P11_SURVEY_MAX_SAMPLES) abort();
    for (int i = 0; i < samples; ++i) {
        if (pl2records::surveySampleCells(*survey, i).size() != 12) abort();
        if (pl2records::surveyLine(id, *survey, i).count(QLatin1Char(';')) != 12) abort();
    }

    auto alarm = fuzzsupport::recordFrom<P11_alarm_entry>(data, size);
    (void)storeddata::alarmText(alarm->alarms);
    if (pl2records::alarmGpsRows(*alarm).size() != 4) abort();
    // One line comes on top of those for the counted alarms: a count of 3 must give 4 newlines.
    if (pl2records::alarmLines(id, *alarm).count(QLatin1Char('\n')) != 1 + P11_alarm_count(*alarm)) abort();

    auto stab = fuzzsupport::recordFrom<P11_stab_log_entry>(data, size);
    if (pl2records::stabCells(*stab).size() != 5) abort();
    (void)pl2records::stabFileRecord(*stab);
    auto versions = fuzzsupport::recordFrom<P11_versions>(data, size);
    (void)pl2records::stabFileHeader(QString::fromLatin1(reinterpret_cast<const char *>(data), int(size < 12 ? size : 12)),
                                      *versions, samples);

    auto log = fuzzsupport::recordFrom<P11_system_log_entry>(data, size);
    auto calib = fuzzsupport::recordFrom<P11_calib_log_entry>(data, size);
    (void)pl2records::logCells(log->time, pl2records::text(log->text));
    (void)pl2records::logLine(id, P11_calib_log_time(*calib), pl2records::text(calib->text));
    return 0;
}
