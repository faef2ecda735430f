#ifndef ORVANE_LINK_PVB_COMM_H
#define ORVANE_LINK_PVB_COMM_H

#include "link/pxx_comm.h"

// The PVB identification pair (not part of the dispatcher's chain).
#define PDB_TYPE_PVB 255
#define PVB_CMD_PROBE 47788  // reply 48788 with the 32-bit value 1

int PVB_probe(int conn);
int PVB_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);

#endif
