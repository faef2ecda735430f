/*
 * Sends a text message to the instrument without waiting for a reply.
 */
#include "device/pha_comm.h"

#include "device/early_cmd.h"

#include <algorithm>

int PHA_send_msg(int conn, const PHA_message *msg)
{
    if (!msg) return -2;
    PHA_message out = *msg;
    // Clamped in a copy, so the caller's message stays unchanged; 5 bytes of text go out as 9.
    out.length = std::min<uint32_t>(out.length, PHA_TEXT_MAX);
    return early_cmd::send(conn, PHA_CMD_MESSAGE, &out, int(4 + out.length), nullptr, 0, nullptr, PHA_TIMEOUT_MS, 0);
}
