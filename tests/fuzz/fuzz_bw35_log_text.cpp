// The BW-3x log entry texts (table cells, detail views, export lines) over
// arbitrary record bytes: counts, positions and floats as an instrument or a
// damaged log may hold them. The first byte chooses the record.
#include "instruments/bw3x/bw35_log_text.h"
#include "tests/fuzz/fuzz_record.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t which = data[0];
    ++data;
    --size;
    size_t n = 0;
    switch (which % 5) {
    case 0: {
        auto e = fuzzsupport::recordFrom<P4_survey_log_entry>(data, size);
        n += size_t(bw35log::profileRow(*e).size()) + size_t(bw35log::profileLine(*e).size());
        n += size_t(bw35log::surveySamples(*e).size());
        break;
    }
    case 1: {
        auto e = fuzzsupport::recordFrom<P4_stab_log_entry>(data, size);
        n += size_t(bw35log::stabRow(*e).size()) + size_t(bw35log::stabLine(*e).size());
        break;
    }
    case 2: {
        auto e = fuzzsupport::recordFrom<P4_assay_log_entry>(data, size);
        n += size_t(bw35log::assayRow(*e).size()) + size_t(bw35log::assayLine(*e).size());
        n += size_t(bw35log::assayInformation(*e).size()) + size_t(bw35log::assayCalibration(*e).size());
        break;
    }
    case 3: {
        auto e = fuzzsupport::recordFrom<P4_ident_log_entry>(data, size);
        n += size_t(bw35log::identRow(*e).size()) + size_t(bw35log::identBlock(*e).size());
        n += size_t(bw35log::identPeaks(*e).size());
        for (int k = 0; k < bw35log::nuclideCount(*e); ++k) n += size_t(bw35log::identNuclide(*e, k).size());
        break;
    }
    default: {
        auto s = fuzzsupport::recordFrom<P4_spect_log_entry>(data, size);
        n += size_t(bw35log::identInformation(*s).size());
        break;
    }
    }
    return n == size_t(-1);
}
