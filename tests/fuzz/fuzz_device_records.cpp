// The decoders of device-file replies and of the instruments' event records over
// arbitrary bytes. The first byte chooses the decoder; the rest is its input.
#include "device/p10_comm.h"
#include "device/p10_protocol.h"
#include "device/p8_comm.h"
#include "device/p23_protocol.h"
#include "device/p6_comm.h"
#include "device/p6_protocol.h"
#include "device/p8_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The bytes as the payload of a whole frame, as the frame layer hands events on.
std::vector<uint8_t> frame(int code, const uint8_t *data, size_t size)
{
    if (size > PXX_MAX_PAYLOAD) size = PXX_MAX_PAYLOAD;
    std::vector<uint8_t> f(PXX_HEADER_SIZE + size + 1);
    if (PXX_build_frame(f.data(), int(f.size()), code, 0, data, int(size)) < 0) __builtin_trap();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t which = data[0];
    ++data;
    --size;
    const int len = int(size);
    switch (which % 6) {
    case 0: {
        P8_file_reply r;
        std::memset(&r, 0xA5, sizeof r);
        int ok = P8_decode_file_reply(data, len, &r);
        if ((ok == 0) != (size >= sizeof r)) __builtin_trap();
        P8_status_info s;
        ok = P8_decode_status_info(data, len, &s);
        if ((ok == 0) != (size >= sizeof s)) __builtin_trap();
        break;
    }
    case 1: {
        std::vector<uint32_t> counts(4096);
        P10_spect_header h;
        const unsigned max = size > 0 ? data[0] * 17u : 0u;
        int n = P10_decode_spectrum(data, unsigned(size), &h, counts.data(), max > 4096 ? 4096 : max);
        if (n < -1 || (n >= 0 && size < sizeof h)) __builtin_trap();
        if (n > 0) {
            const unsigned width = h.width == 2 ? 2 : 4;
            if (unsigned(n) > h.channels || sizeof h + size_t(n) * width > size) __builtin_trap();
        }
        break;
    }
    case 2: {
        for (unsigned header : {0u, 1u, 100u, 65535u}) {
            unsigned d = P8_chunk_delivered(header, len);
            if (d > header || (len >= 0 && d > unsigned(len))) __builtin_trap();
        }
        break;
    }
    case 3: {
        P10_stab_log_entry e;
        std::memset(&e, 0, sizeof e);
        std::memcpy(&e, data, size < sizeof e ? size : sizeof e);
        (void)P10Protocol::isLogEntryValid(e);
        break;
    }
    case 4: {
        // Event handlers with no device to post to: decoding and the length check only.
        std::vector<uint8_t> f = frame(P8_EVENT_STATUS_INFO, data, size);
        device_detail::P8EventStatusInfo(1, nullptr, reinterpret_cast<const PXX_frame *>(f.data()), nullptr);
        f = frame(P6_EVENT_LIVE_MEAS, data, size);
        device_detail::P6EventSpect(1, nullptr, reinterpret_cast<const PXX_frame *>(f.data()), nullptr);
        f = frame(P23_EVENT_STATUS, data, size);
        device_detail::P23EventStatus(1, nullptr, reinterpret_cast<const PXX_frame *>(f.data()), nullptr);
        break;
    }
    case 5: {
        // A file-read reply of the QX-03v2: never more than arrived or was wanted.
        std::vector<uint8_t> out(P6_READ_MAX);
        const uint32_t wanted = size >= 2 ? uint32_t(data[0] | data[1] << 8) % (P6_READ_MAX + 1) : 0;
        int n = P6_decode_read_reply(data, len, out.data(), wanted);
        if (n < -1 || (n >= 0 && size < 4) || (n > 0 && (uint32_t(n) > wanted || size_t(n) + 4 > size)))
            __builtin_trap();
        break;
    }
    }
    return 0;
}
