// The VN-16 and VN-17 stored-data texts over arbitrary record bytes: every kind's
// cells, detail rows and export lines. Counts stay inside their records and
// channels inside their blocks whatever the bytes say.
#include "instruments/vn16/vn16_records.h"
#include "tests/fuzz/fuzz_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Each run builds one stored record from the input and passes it through the cell, row and line
// writers of its kind. The check helper aborts on a false condition, in every build type, unlike
// an assert. The conditions are limits and counts that must hold for any record bytes; results
// cast to void are only exercised for faults.
void check(bool ok)
{
    if (!ok) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the kind, the rest is the record.
    if (size < 1) return 0;
    // Gives 0 to 7, and 7 has no case of its own: it lands in the default branch. A new kind needs
    // both a larger divisor and a case.
    const int kind = data[0] % 8;
    // From here on data and size describe the record alone, so the id below is read from the
    // record's own first bytes.
    ++data;
    --size;
    // Little-endian, so bytes 02 01 00 00 give 258, and a record shorter than four bytes gets id
    // 0.
    const int id = size >= 4 ? int(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                   uint32_t(data[3]) << 24)
                             : 0;
    switch (kind) {
    case 0: {
        auto survey = fuzzsupport::recordFrom<P15_survey_entry>(data, size);
        check(vn16records::surveyRows(*survey).size() <= P15_SURVEY_SECONDS);
        (void)vn16records::surveyLines(id, *survey);
        break;
    }
    case 1: {
        auto ident = fuzzsupport::recordFrom<P15_identify_entry>(data, size);
        check(vn16records::identifyInfoRows(*ident).size() == 4);
        // The row count is bounded by the record's capacity, however large a count the bytes
        // claim.
        check(vn16records::nuclideRows(ident->results).size() <= P15_IDENTIFY_MAX_NUCLIDES);
        check(vn16records::peakRows(ident->results).size() <= P15_IDENTIFY_MAX_PEAKS);
        (void)vn16records::identifyBlock(id, *ident);
        break;
    }
    case 2: {
        auto assay = fuzzsupport::recordFrom<P15_assay_log_entry>(data, size);
        check(vn16records::assayInfoRows(*assay).size() == 5);
        check(vn16records::assayResultRows(assay->results).size() <= P12_ASSAY_MAX_COMPONENTS);
        (void)vn16records::assayBlock(id, *assay);
        break;
    }
    case 3: {
        auto log = fuzzsupport::recordFrom<P15_system_log_entry>(data, size);
        check(vn16records::logCells(id, *log).size() == 4);
        check(vn16records::logLine(id, *log).endsWith(QLatin1Char('\n')));
        break;
    }
    case 4: {
        auto calib = fuzzsupport::recordFrom<P15_calibration_log_entry>(data, size);
        check(vn16records::calibCells(id, *calib).size() == 4);
        check(vn16records::calibLine(id, *calib).endsWith(QLatin1Char('\n')));
        break;
    }
    case 5: {
        auto stab = fuzzsupport::recordFrom<P15_stab_log_entry>(data, size);
        check(vn16records::stabCells(id, *stab).size() == 11);
        check(vn16records::stabLine(id, *stab).count(QLatin1Char(';')) >= 9);
        // The block's bytes may claim any channel count; the result must not exceed the capacity
        // given as the second argument.
        check(vn16records::blockChannels(stab->linear, 1024) <= 1024);
        check(vn16records::blockChannels(stab->compressed, 256) <= 256);
        break;
    }
    case 6: {
        auto second = fuzzsupport::recordFrom<P15_1s_spectrum_entry>(data, size);
        check(vn16records::oneSecondCells(id, *second).size() == 9);
        (void)vn16records::oneSecondLine(id, *second);
        (void)vn16records::oneSecondSpcName(id, second->time, true);
        // Filled by the first oneSecondSpc call and used by the debug line at the end, so that
        // call has to come first. The 256-channel call passes null instead, as it needs no sum.
        int32_t sum = 0;
        const QString spc = vn16records::oneSecondSpc(second->linear, 1024, &sum);
        // One line per channel and three more: a full block of 1024 channels gives 1027 newlines.
        check(spc.count(QLatin1Char('\n')) == vn16records::blockChannels(second->linear, 1024) + 3);
        (void)vn16records::oneSecondSpc(second->spectrum_256, 256, nullptr);
        (void)vn16records::oneSecondDebugLine(id, second->time, sum);
        break;
    }
    default: {
        auto energy = fuzzsupport::recordFrom<P15_energy_entry>(data, size);
        check(vn16records::energyCount(*energy) <= P15_ENERGY_ENTRIES);
        // The detail text must hold exactly one newline per counted entry, and so none for a count
        // of zero.
        check(vn16records::energyDetailLines(*energy).count(QLatin1Char('\n')) == vn16records::energyCount(*energy));
        (void)vn16records::energyDebugLine(id, *energy);
        break;
    }
    }
    return 0;
}
