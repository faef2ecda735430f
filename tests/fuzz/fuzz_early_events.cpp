// Arbitrary event payloads through the early generations' event-record decoders, as
// the connection thread hands frames to their handlers. The first input byte picks
// the event; no decoder may read past the payload, and what comes out keeps the
// shape its signal promises.
#include "device/p16_protocol.h"
#include "device/p17_protocol.h"
#include "device/p18_protocol.h"
#include "device/p1_protocol.h"
#include "device/p2_protocol.h"
#include "device/p5_protocol.h"
#include "device/p7_protocol.h"
#include "device/p9_protocol.h"
#include "device/pha_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A frame as the parser delivers it: header, payload, check byte. The buffer holds
// exactly that much, so a read past the payload is seen by the sanitizer.
std::vector<uint8_t> frame(uint16_t code, const uint8_t *payload, size_t n)
{
    // The extra byte holds the check byte that follows the payload.
    std::vector<uint8_t> f(PXX_HEADER_SIZE + n + 1, 0);
    PXX_build_frame(f.data(), int(f.size()), code, 0, payload, int(n));
    return f;
}

// Traps instead of using assert, so the checks also hold in builds that define NDEBUG.
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

} // namespace

// Wraps the input after the selector byte in a valid frame and passes it to one decoder. Nearly
// every case then demands that decoding succeeds exactly when the payload reaches the minimum
// length, so both a short record accepted and a long enough one refused stop the run. Where more
// is known of the result, its shape or its bytes are compared with the payload too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One selector byte plus at most a full payload; anything longer would not fit a frame.
    if (size < 1 || size > 1 + PXX_MAX_PAYLOAD) return 0;
    const uint8_t *p = data + 1;
    const size_t n = size - 1;
    // The remainders 0 to 10 each have a case, so a new decoder needs both a new case and a larger
    // divisor.
    switch (data[0] % 11) {
    case 0: {
        auto f = frame(P1_EVENT_SPECTRUM, p, n);
        auto s = P1Protocol::decodeSpectrum(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(s) == (n >= P1_SPECTRUM_HEADER_LEN));
        if (s) check(s->size() == P1_SPECTRUM_CHANNELS && s->channels() == P1_SPECTRUM_CHANNELS);
        break;
    }
    case 1: {
        auto f = frame(P2_EVENT_SPECTRUM, p, n);
        auto s = P2Protocol::decodeSpectrum(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(s) == (n >= sizeof(P2_spectrum_header)));
        if (s) {
            // The channel count is a signed 16-bit field at payload offset 12. It is copied out
            // with memcpy because the payload need not be aligned. A negative count must give an
            // empty spectrum: bytes FF FF read as -1, so size 0 is expected.
            int16_t ch;
            std::memcpy(&ch, p + 12, 2);
            check(s->size() == size_t(ch > 0 ? ch : 0));
        }
        break;
    }
    case 2: {
        auto f = frame(P2_EVENT_GM_NEUT_TOTAL, p, n);
        auto t = P2Protocol::decodeGmNeut(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(t) == (n >= sizeof(P2_gm_neut_total)));
        // The decoded totals must match the start of the payload byte for byte.
        if (t) check(std::memcmp(t.get(), p, sizeof *t) == 0);
        break;
    }
    case 3: {
        auto f = frame(PHA_CMD_MESSAGE, p, n);
        PHA_message m;
        bool ok = PHAProtocol::decodeMessage(1, reinterpret_cast<const PXX_frame *>(f.data()), m);
        check(ok == (n >= 4));
        // The text follows four bytes of payload, so with n = 10 the length may be 6 at most,
        // whatever the record claims. The subtraction cannot wrap, because the check above has
        // already tied ok to n >= 4.
        if (ok) check(m.length <= PHA_TEXT_MAX && m.length <= n - 4 && std::memcmp(m.text, p + 4, m.length) == 0);
        break;
    }
    case 4: {
        auto f = frame(P5_EVENT_LIVE_MEAS, p, n);
        auto r = P5Protocol::decodeLiveMeas(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(r) == (n >= sizeof(P5_live_meas_data)));
        break;
    }
    case 5: {
        auto f = frame(P7_EVENT_SPECTRUM, p, n);
        auto s = P7Protocol::decodeSpectrum(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(s) == (n >= sizeof(P7_mca_spect)));
        // The last channel must come out as zero whatever the payload holds. The size is tested
        // first, so the index is valid.
        if (s) check(s->size() == P7_SPECTRUM_CHANNELS && s->data()[P7_SPECTRUM_CHANNELS - 1] == 0);
        break;
    }
    case 6: {
        auto f = frame(P9_EVENT_SPECTRUM, p, n);
        auto r = P9Protocol::decodeSpectrum(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(r) == (n >= sizeof(P9_mca_spect)));
        break;
    }
    case 7: {
        auto f = frame(P16_EVENT_SPECTRUM, p, n);
        // One event carries two spectra, so both pointers are dereferenced only after ok.
        std::shared_ptr<Spectrum> a, b;
        bool ok = P16Protocol::decodeSpectra(1, reinterpret_cast<const PXX_frame *>(f.data()), a, b);
        check(ok == (n >= sizeof(P16_spectrum_event)));
        // The pair has fixed sizes of 1024 and 256 channels, and the last channel of each must be
        // zero.
        if (ok) check(a->size() == 1024 && b->size() == 256 && a->data()[1023] == 0 && b->data()[255] == 0);
        break;
    }
    case 8: {
        auto f = frame(P17_EVENT_SPECTRUM, p, n);
        auto r = P17Protocol::decodeSpectrum(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(r) == (n >= sizeof(P17_spect16d)));
        break;
    }
    case 9: {
        auto f = frame(P18_EVENT_STATUS, p, n);
        auto r = P18Protocol::decodeStatus(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(r) == (n >= sizeof(P18_status)));
        break;
    }
    case 10: {
        auto f = frame(P18_EVENT_FRAME, p, n);
        auto r = P18Protocol::decodeFrame(1, reinterpret_cast<const PXX_frame *>(f.data()));
        check(bool(r) == (n >= sizeof(P18_frame)));
        break;
    }
    }
    return 0;
}
