#include "device/p18_comm.h"

#include "device/early_cmd.h"

int P18_transmit_airframe(int conn, const void *payload, int length, int wait)
{
    if (length < 0 || (length > 0 && !payload)) return -2;
    return early_cmd::send(conn, P18_CMD_TRANSMIT_AIRFRAME, payload, length, nullptr, 0, nullptr, 1000, wait);
}
