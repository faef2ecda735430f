// The Bluetooth inquiry: its thread, and the system stack's inquiry over a raw HCI
// socket (inquiry, then the names of the instruments found), with the parser of the
// controller's event packets.

#include "link/bt.h"
#include "link/bt_ms.h"

#include "link/log.h"
#include "link/poll_util.h"
#include "link/utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

const char *kModule = "BT";

// HCI, as the controller speaks it.
const uint8_t kEventPacket = 0x04;
const uint8_t kEvInquiryComplete = 0x01;
const uint8_t kEvInquiryResult = 0x02;
const uint8_t kEvRemoteNameComplete = 0x07;
const uint8_t kEvCommandComplete = 0x0E;
const uint8_t kEvCommandStatus = 0x0F;
const uint8_t kEvInquiryResultRssi = 0x22;
const uint8_t kEvExtendedInquiryResult = 0x2F;
const uint16_t kOgfLinkControl = 0x01;
const uint16_t kOcfInquiry = 0x0001;
const uint16_t kOcfInquiryCancel = 0x0002;
const uint16_t kOcfRemoteName = 0x0019;
const uint16_t kOcfRemoteNameCancel = 0x001A;
const uint8_t kEirShortName = 0x08;
const uint8_t kEirCompleteName = 0x09;

// The group takes the upper 6 bits and the command the lower 10: inquiry is (0x01 << 10) | 0x0001
// = 0x0401, a remote name request 0x0419.
uint16_t opcode(uint16_t ogf, uint16_t ocf) { return uint16_t((ogf << 10) | ocf); }
uint32_t cod_of(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }

// The name in extended inquiry response data, if any.
void eir_name(const uint8_t *eir, int len, char *name, int size)
{
    // Each field is a length byte, a type byte and length - 1 bytes of data. A length of 5 at i =
    // 0 has its type at 1 and four name bytes at 2 to 5, and the next field starts at 6. A zero
    // length or a field running past len ends the walk. A short name is kept only until a complete
    // one overwrites it.
    name[0] = 0;
    int i = 0;
    while (i < len) {
        int field = eir[i];
        if (field == 0 || i + 1 + field > len) break;
        uint8_t type = eir[i + 1];
        if (type == kEirCompleteName || type == kEirShortName) {
            bt_copy_utf8(name, size, reinterpret_cast<const char *>(eir + i + 2), field - 1);
            if (type == kEirCompleteName) return;
        }
        i += 1 + field;
    }
}

// What the stack's loop keeps of one inquiry.
struct lookup_state {
    int adapter = -1;
    int fd = -1;
    // True from the moment the inquiry command is sent until the loop sees it end or cancels it;
    // bt_ms_inquiry_shut cancels an inquiry that is still marked here.
    bool inquiring = false;
    std::vector<bt_hci_found> seen;  // paging data of every device found, for its name
};

// Null before bt_ms_inquiry_init and again after bt_ms_inquiry_shut, so the callers check it
// first.
lookup_state *state(bt_inquiry_ctx *ctx) { return static_cast<lookup_state *>(ctx->lookup); }

// Reads the next event packet within ms, or until the cancel: 1 with the event, 0 on
// time-out, -1 on cancel or failure.
int next_event(bt_inquiry_ctx *ctx, int fd, int64_t deadline, bt_hci_event *ev)
{
    // The time left is worked out anew on each turn, so packets that do not parse are skipped
    // without extending the deadline. The cancel eventfd is not drained here: once signalled it
    // stays readable and ends later waits as well.
    for (;;) {
        if (ctx->cancel.load()) return -1;
        int64_t left = deadline - utils_now_ms();
        if (left <= 0) return 0;
        pollfd p[2] = {{fd, POLLIN, 0}, {ctx->cancel_fd, POLLIN, 0}};
        int r = poll_restarting(p, 2, int(left));
        if (r < 0 || (p[1].revents & POLLIN)) return -1;
        if (r == 0) return 0;
        if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
        // Holds the longest event: 3 header bytes and up to 255 of parameters make 258.
        uint8_t buf[260];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return -1;
        if (bt_hci_parse(buf, int(n), ev) == 0) return 1;
    }
}

void report(bt_inquiry_ctx *ctx, int done)
{
    if (ctx->callback) ctx->callback(ctx->results, ctx->count, done, ctx->user);
}

// A device can answer several times in one inquiry. The newest answer replaces the kept one, so
// that the name request later uses its latest clock offset; a new device is kept only while there
// is room. The callback hears of each answer at once, with done = 0.
void take_found(bt_inquiry_ctx *ctx, lookup_state *s, const bt_hci_found &f)
{
    char text[18];
    bt_hci_address_text(f.bdaddr, text);
    bool known = false;
    for (bt_hci_found &k : s->seen)
        if (std::memcmp(k.bdaddr, f.bdaddr, 6) == 0) {
            k = f;
            known = true;
        }
    if (!known && s->seen.size() < COMM_BT_INQUIRY_MAX) s->seen.push_back(f);
    ctx->add_result(ctx, text, f.cod, f.name[0] ? f.name : nullptr, 0);
    report(ctx, 0);
}

} // namespace

// The bytes are printed from the last to the first, since the address is held least significant
// byte first. The text takes 17 characters and the terminator, which fills out exactly.
void bt_hci_address_text(const uint8_t bdaddr[6], char out[18])
{
    std::snprintf(out, 18, "%02X:%02X:%02X:%02X:%02X:%02X", bdaddr[5], bdaddr[4], bdaddr[3], bdaddr[2], bdaddr[1],
                  bdaddr[0]);
}

int bt_hci_parse(const uint8_t *pkt, int len, bt_hci_event *ev)
{
    if (!ev) return -1;
    // Undoes what was already set when a packet turns out too short, so a rejected event shows
    // neither a code nor results.
    auto bad = [&] {
        ev->code = -1;
        ev->count = 0;
        return -1;
    };
    // The loop reuses one event for all packets, so what the last one left is reset. The entries
    // in found and the bdaddr are not: found is valid only up to count, bdaddr only after a remote
    // name event.
    ev->code = -1;
    ev->status = 0;
    ev->opcode = 0;
    ev->count = 0;
    ev->name[0] = 0;
    if (!pkt || len < 3 || pkt[0] != kEventPacket) return bad();
    int plen = pkt[2];
    if (len < 3 + plen) return bad();
    const uint8_t *p = pkt + 3;
    ev->code = pkt[1];
    switch (pkt[1]) {
    case kEvInquiryComplete:
        if (plen >= 1) ev->status = p[0];
        return 0;
    case kEvCommandStatus:
        if (plen < 4) return bad();
        // The parameters are the status, a count of commands the controller can take, then the
        // opcode, low byte first: 00 01 01 04 is status 0 for 0x0401. Command complete has no
        // status in front, so there the opcode starts one byte earlier.
        ev->status = p[0];
        ev->opcode = utils_get_u16(p + 2);
        return 0;
    case kEvCommandComplete:
        if (plen < 3) return bad();
        ev->opcode = utils_get_u16(p + 1);
        ev->status = plen >= 4 ? p[3] : 0;
        return 0;
    case kEvInquiryResult:
    case kEvInquiryResultRssi: {
        if (plen < 1) return bad();
        int n = p[0];
        if (n == 0) return 0;
        // 14 bytes each; some controllers send 15 with the RSSI form (a page scan mode).
        int each = (plen - 1) / n;
        // The form is told by the size of each result: two RSSI results in 31 parameter bytes give
        // (31 - 1) / 2 = 15, with the extra mode byte; in 29 bytes they give 14, without it. That
        // byte moves the class and clock offset from 8 and 11 to 9 and 12.
        bool with_mode = pkt[1] == kEvInquiryResult || each == 15;
        int size = pkt[1] == kEvInquiryResult ? 14 : with_mode ? 15 : 14;
        // This keeps the copies below inside the packet: three plain results claimed in 29 bytes
        // give 28 / 3 = 9, less than 14, and the event is refused.
        if (each < size) return bad();
        for (int i = 0; i < n && ev->count < BT_HCI_MAX_FOUND; ++i) {
            const uint8_t *r = p + 1 + i * size;
            bt_hci_found &f = ev->found[ev->count++];
            std::memset(&f, 0, sizeof f);
            std::memcpy(f.bdaddr, r, 6);
            f.pscan_rep_mode = r[6];
            int at = with_mode ? 9 : 8;  // past the scan modes
            f.cod = cod_of(r + at);
            f.clock_offset = utils_get_u16(r + at + 3);
        }
        return 0;
    }
    case kEvExtendedInquiryResult: {
        // This event carries one result: the count byte and 14 fixed bytes, then the response
        // data, which may be empty and takes the remaining plen - 15 bytes.
        if (plen < 15) return bad();
        bt_hci_found &f = ev->found[0];
        std::memset(&f, 0, sizeof f);
        const uint8_t *r = p + 1;
        std::memcpy(f.bdaddr, r, 6);
        f.pscan_rep_mode = r[6];
        f.cod = cod_of(r + 8);
        f.clock_offset = utils_get_u16(r + 11);
        eir_name(r + 14, plen - 15, f.name, sizeof f.name);
        ev->count = 1;
        return 0;
    }
    case kEvRemoteNameComplete:
        if (plen < 7) return bad();
        ev->status = p[0];
        std::memcpy(ev->bdaddr, p + 1, 6);
        bt_copy_utf8(ev->name, sizeof ev->name, reinterpret_cast<const char *>(p + 7), std::min(plen - 7, 248));
        return 0;
    // Other events count as parsed with only their code set; the loops pass over them.
    default:
        return 0;
    }
}

// Shut runs whatever came before it, because a failed init may leave its state and an open socket
// behind. The cancel is looked at between init and start, so that an inquiry cancelled by then is
// not sent to the controller.
void bt_inquiry_thread_proc(bt_inquiry_ctx *ctx)
{
    const bt_stack_t *s = ctx->stack;
    if (s->bt_inquiry_init(ctx) == 0) {
        if (!ctx->cancel.load() && s->bt_inquiry_start(ctx) == 0) s->bt_inquiry_loop(ctx);
    }
    s->bt_inquiry_shut(ctx);
    // Over before its end is told, so that a new inquiry asked for on that report is
    // not refused (it waits for this thread before it clears the table).
    ctx->running.store(false);
    // The one report of the end, also when the inquiry could not run.
    report(ctx, 1);
}

int bt_ms_inquiry_init(bt_inquiry_ctx *ctx)
{
    const bt_ms_backend *lib = bt_ms_backend_in_use();
    lookup_state *s = new (std::nothrow) lookup_state();
    if (!s) return -1;
    // Stored before the first step that can fail, so that bt_ms_inquiry_shut finds and frees it on
    // each error path.
    ctx->lookup = s;
    s->adapter = lib->adapter();
    if (s->adapter < 0) {
        log_write(kModule, "BT inquiry: no Bluetooth adapter\n");
        return -1;
    }
    s->fd = lib->hci_open(s->adapter);
    if (s->fd < 0) {
        log_error("BT inquiry: the adapter could not be opened\n");
        return -1;
    }
    return 0;
}

int bt_ms_inquiry_start(bt_inquiry_ctx *ctx)
{
    lookup_state *s = state(ctx);
    if (!s || s->fd < 0) return -1;
    // The general inquiry access code, the inquiry length, no limit on responses.
    const uint8_t cp[5] = {0x33, 0x8B, 0x9E, BT_MS_INQUIRY_LENGTH, 0};
    // Success only means that the command was sent; a refusal by the controller comes later as a
    // command status event, which the loop handles.
    if (bt_ms_backend_in_use()->hci_send(s->fd, kOgfLinkControl, kOcfInquiry, cp, sizeof cp) != 0) {
        log_error("BT inquiry could not start\n");
        return -1;
    }
    s->inquiring = true;
    return 0;
}

int bt_ms_inquiry_loop(bt_inquiry_ctx *ctx)
{
    lookup_state *s = state(ctx);
    if (!s || s->fd < 0) return -1;
    const bt_ms_backend *lib = bt_ms_backend_in_use();
    std::unique_ptr<bt_hci_event> ev(new (std::nothrow) bt_hci_event());
    if (!ev) return -1;

    // One deadline covers the whole inquiry phase, however many devices answer.
    int64_t deadline = utils_now_ms() + BT_MS_INQUIRY_LIMIT_MS;
    int r;
    while ((r = next_event(ctx, s->fd, deadline, ev.get())) == 1) {
        // The socket gets the status of other commands too, so the opcode has to match before a
        // status counts as the inquiry's.
        if (ev->code == kEvCommandStatus && ev->opcode == opcode(kOgfLinkControl, kOcfInquiry) && ev->status != 0) {
            log_error("BT inquiry refused by the adapter (status %d)\n", ev->status);
            s->inquiring = false;
            return -1;
        }
        if (ev->code == kEvInquiryResult || ev->code == kEvInquiryResultRssi || ev->code == kEvExtendedInquiryResult)
            for (int i = 0; i < ev->count; ++i) take_found(ctx, s, ev->found[i]);
        // Leaves r at 1, which tells a finished inquiry from a time-out (0) or a cancel (-1)
        // below.
        if (ev->code == kEvInquiryComplete) break;
    }
    // Ended by a time-out or a cancel: the controller is still inquiring.
    if (r != 1 && s->inquiring) lib->hci_send(s->fd, kOgfLinkControl, kOcfInquiryCancel, nullptr, 0);
    s->inquiring = false;
    if (r < 0) return 0;  // cancelled

    // The names of the instruments that came without one.
    for (int i = 0; i < ctx->count && !ctx->cancel.load(); ++i) {
        if (ctx->results[i].name[0]) continue;
        const bt_hci_found *f = nullptr;
        char text[18];
        // The result table has only the address as text, while a name request needs the raw
        // address, scan mode and clock offset kept in seen. A device that found no room there goes
        // without a name.
        for (const bt_hci_found &k : s->seen) {
            bt_hci_address_text(k.bdaddr, text);
            if (strncasecmp(text, ctx->results[i].address, sizeof text) == 0) f = &k;
        }
        if (!f) continue;
        uint8_t cp[10];
        std::memcpy(cp, f->bdaddr, 6);
        cp[6] = f->pscan_rep_mode;
        cp[7] = 0;
        // Bit 15 marks the clock offset as valid, which helps the controller page the device
        // faster: 0x1234 is sent as 0x9234.
        utils_put_u16(cp + 8, uint16_t(f->clock_offset | 0x8000));
        if (lib->hci_send(s->fd, kOgfLinkControl, kOcfRemoteName, cp, sizeof cp) != 0) continue;
        // Names are asked for one at a time, each with its own limit, so a silent device delays
        // the next one by at most BT_MS_NAME_LIMIT_MS.
        int64_t name_deadline = utils_now_ms() + BT_MS_NAME_LIMIT_MS;
        while ((r = next_event(ctx, s->fd, name_deadline, ev.get())) == 1) {
            if (ev->code == kEvCommandStatus && ev->opcode == opcode(kOgfLinkControl, kOcfRemoteName) &&
                ev->status != 0)
                break;
            // Also passes over a late answer for a device whose request was given up before.
            if (ev->code != kEvRemoteNameComplete || std::memcmp(ev->bdaddr, f->bdaddr, 6) != 0) continue;
            if (ev->status == 0 && ev->name[0]) {
                ctx->add_result(ctx, ctx->results[i].address, 0, ev->name, 0);
                report(ctx, 0);
            }
            break;
        }
        // Both breaks above leave r at 1; any other value means the request is still pending and
        // has to be withdrawn before the next one.
        if (r != 1) lib->hci_send(s->fd, kOgfLinkControl, kOcfRemoteNameCancel, f->bdaddr, 6);
    }
    return 0;
}

void bt_ms_inquiry_cancel(bt_inquiry_ctx *ctx)
{
    // The loop's waits watch the cancel flag and event; nothing else to end.
    if (ctx && ctx->cancel_fd >= 0) eventfd_signal(ctx->cancel_fd);
}

void bt_ms_inquiry_shut(bt_inquiry_ctx *ctx)
{
    lookup_state *s = state(ctx);
    if (!s) return;
    if (s->fd >= 0) {
        // Still set when the loop returned before reading any event, for instance without memory
        // for one. The cancel has to go out before the socket is closed.
        if (s->inquiring) bt_ms_backend_in_use()->hci_send(s->fd, kOgfLinkControl, kOcfInquiryCancel, nullptr, 0);
        bt_ms_backend_in_use()->hci_close(s->fd);
    }
    delete s;
    ctx->lookup = nullptr;
}
