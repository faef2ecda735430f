/*
 * Sends one probe without waiting and recognises its reply frame.
 */
#include "link/pvb_comm.h"

#include "link/utils.h"

int PVB_probe(int conn)
{
    return PXX_send_cmd(conn, PVB_CMD_PROBE, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1000, 0);
}

int PVB_test_probe(int conn, const PXX_frame *f, int *type, int)
{
    if (!type) return 0;
    *type = PDB_TYPE_PVB;
    // Length 5 is the four value bytes plus the checksum byte.
    if (!f || f->code != PVB_CMD_PROBE + PXX_REPLY_OFFSET || f->length != 5) return 0;
    return utils_get_u32(PXX_frame_payload(f)) == 1 ? 1 : 0;
}
