// The decoders of the handheld generations' records over arbitrary bytes: spectrum
// events of every layout, transfer chunk replies and the counts inside records.
// Nothing is read beyond the bytes given, and what is decoded stays in range.
#include "protocols/hh_comm.h"
#include "protocols/hh_protocol.h"
#include "protocols/p12_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that the sanitizers see any read past its end.
    std::vector<uint8_t> in(data, data + size);
    const uint8_t *p = in.empty() ? nullptr : in.data();
    const int n = int(size);

    for (int layout : {HH_SPECTRUM_P12, HH_SPECTRUM_P15, HH_SPECTRUM_P14, HH_SPECTRUM_P11}) {
        HH_spectrum_fields f;
        if (HH_decode_spectrum(layout, p, n, &f) == 0) {
            if (f.channels > HH_SPECTRUM_MAX_CHANNELS) abort();
            uint64_t sum = 0;
            for (uint32_t i = 0; i <= f.channels; ++i) sum += HH_spectrum_count(layout, &f, i);
            (void)sum;
            auto s = protocols_detail::HHProtocol::spectrumFromPayload(1, p, n, layout, layout == HH_SPECTRUM_P11 ? 2 : -1, "FUZZ");
            if (!s || s->channels() != int(f.channels)) abort();
        }
    }

    long long offset = size >= 4 ? HH_get_u32(p) % 100000 : 0;
    int len = -1;
    if (HH_check_chunk(p, n, offset, 200000, &len) == HH_TX_OK && (len < 0 || len > HH_TX_CHUNK_DATA || len > n - 8))
        abort();

    if (size >= sizeof(P12_pulse_data)) {
        P12_pulse_data pulse;
        std::memcpy(&pulse, p, sizeof pulse);
        if (P12_pulse_count(pulse) > P12_PULSE_MAX_SAMPLES) abort();
    }
    int items = P12_nuclib_list_count(p, n);
    if (items < 0 || (items > 0 && 4 + 24LL * items > (long long)size)) abort();
    for (int i = 0; i < items; ++i) (void)hh::readText(p + 4 + 24 * i + 8, 16);
    return 0;
}
