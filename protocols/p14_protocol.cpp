/*
 * Connects P14 events and commands to Qt code. The constructor gives the shared base the command
 * set and registers the record types, and bind then installs the hooks that map event numbers to
 * handlers. receiveData works out what a QVariant holds and emits the matching signal. The
 * remaining methods each issue one command through hhRun, hhPut or hhGet and report success as a
 * bool, with results going to out-parameters.
 */
#include "protocols/p14_protocol.h"

#include <cstring>

using namespace protocols_detail;

// The base receives this before the P14Protocol part is constructed, so its constructor may keep
// the pointer but must not use P14Protocol members through it.
P14Protocol::P14Protocol() : P12Family<P14Records>(this, P14_command_set())
{
    registerRecord<P14_spectrum_data>("P14_spectrum_data");
    registerRecord<P14_keyboard_data>("P14_keyboard_data");
    registerRecord<P14_pulse_data>("P14_pulse_data");
    registerRecord<P14_status>("P14_status");
    registerRecord<P14_progress_indication>("P14_progress_indication");
    registerRecord<P14_connman_data>("P14_connman_data");
    registerRecord<P14_assay_results>("P14_assay_results");
    registerRecord<P14_identify_results>("P14_identify_results");
    registerRecord<P14_message_event>("P14_message_event");
    registerRecord<P14_total_data>("P14_total_data");
}

P14Protocol::~P14Protocol() = default;

void P14Protocol::bind(int conn, QThread *)
{
    // The caller's thread argument is ignored; the base gets a null one.
    Protocol::bind(conn, nullptr);
    const int T = PDB_TYPE_P14;
    // Static storage keeps the table valid after bind returns.
    static const HHEventHook hooks[] = {
        {10002, &HHProtocol::spectrumEvent<T, HH_SPECTRUM_P14>},
        {10003, &HHProtocol::recordEvent<P14_keyboard_data, T>},
        {10005, &HHProtocol::recordEvent<P14_total_data, T>},
        {10004, &HHProtocol::intEvent<T, hh::kGamma20Hz>},
        {10006, &HHProtocol::recordEvent<P14_pulse_data, T>},
        {10007, &HHProtocol::recordEvent<P14_status, T>},
        {10010, &HHProtocol::intEvent<T, hh::kLightSensor>},
        {10011, &HHProtocol::intEvent<T, hh::kAlarms>},
        {10012, &HHProtocol::recordEvent<P14_progress_indication, T>},
        {10013, &HHProtocol::recordEvent<P14_connman_data, T>},
        {10014, &HHProtocol::recordEvent<P14_assay_results, T>},
        {10009, &HHProtocol::recordEvent<P14_identify_results, T>},
        {10015, &HHProtocol::intEvent<T, hh::kCsStabResults>},
        {10016, &HHProtocol::recordEvent<P14_message_event, T>},
    };
    hookEvents(hooks, int(sizeof hooks / sizeof hooks[0]));
}

// Tests run in order and the first match wins. False means nothing matched and no signal was
// emitted here.
bool P14Protocol::receiveData(QVariant &data)
{
    int v = 0;
    if (isNumberList(data)) {
        // The shared helper gets first try at a number list; only a list it declines is checked
        // for kCsStabResults.
        if (!emitAlarmTotalOrLight(*this, data)) {
            if (!numberOf(data, hh::kCsStabResults, v)) return false;
            emit csStabResultsData(v);
        }
    } else if (auto r = recordIn<P14_total_data>(data)) {
        emit totalData(r);
    } else if (auto s = spectrumOf(data)) {
        emitSpectrumOfKind(*this, s);
    } else if (auto r = recordIn<P14_keyboard_data>(data)) {
        emit keyboardData(r);
    } else if (auto r = recordIn<P14_pulse_data>(data)) {
        emit pulseData(r);
    } else if (auto r = recordIn<P14_status>(data)) {
        emit statusData(r);
    } else if (auto r = recordIn<P14_progress_indication>(data)) {
        emit progressData(r);
    } else if (auto r = recordIn<P14_message_event>(data)) {
        emit messageData(r);
    } else if (auto r = recordIn<P14_assay_results>(data)) {
        emit assayResultsData(r);
    } else if (auto r = recordIn<P14_identify_results>(data)) {
        emit identifyResultsData(r);
    } else if (auto r = recordIn<P14_connman_data>(data)) {
        emit connmanData(r);
    } else {
        return false;
    }
    return true;
}

bool P14Protocol::savePallet(P14_pallet_entry *entry, int *reply) const
{
    if (!entry) return false;
    // Four bytes hold one 32-bit reply, decoded by HH_get_u32. *reply is left untouched on
    // failure, and a null reply just discards the value.
    uint8_t rep[4] = {0, 0, 0, 0};
    if (!hhRun(HH_CMD_SAVE_PALLET, entry, rep)) return false;
    if (reply) *reply = int(HH_get_u32(rep));
    return true;
}

bool P14Protocol::setCurrentHole(int row, int column, float depth) const
{
    P14_hole_request req;
    // Clears the fields not set below, such as state, so no stray stack bytes are sent.
    std::memset(&req, 0, sizeof req);
    req.row = row;
    req.column = column;
    req.depth = depth;
    return hhPut(HH_CMD_SET_CURRENT_HOLE, &req, sizeof req);
}

bool P14Protocol::setAssayDepth(float depth) const
{
    uint8_t req[4];
    // Sends the float's raw bytes in host order: on a little-endian machine 1.5 (0x3FC00000) goes
    // out as 00 00 C0 3F.
    std::memcpy(req, &depth, sizeof req);
    return hhPut(HH_CMD_SET_ASSAY_DEPTH, req, sizeof req);
}

bool P14Protocol::getCurrentPalettlDepth(float *depth) const
{
    if (!depth) return false;
    uint8_t rep[4];
    if (!hhGet(HH_CMD_GET_CURRENT_PALLET_DEPTH, rep, sizeof rep)) return false;
    // Reached only after a successful read, so a failure leaves *depth unchanged.
    std::memcpy(depth, rep, sizeof *depth);
    return true;
}

bool P14Protocol::getCurrentPalletHoleStatus(int row, int column, int *state) const
{
    P14_hole_request buf;
    std::memset(&buf, 0, sizeof buf);
    buf.row = row;
    buf.column = column;
    // One buffer is both request and reply, so state has to be read after the call.
    bool ok = hhRun(HH_CMD_GET_CURRENT_PALLET_HOLE, &buf, &buf);
    if (state) *state = int(buf.state);
    return ok;
}
