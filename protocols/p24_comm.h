#ifndef ORVANE_PROTOCOLS_P24_COMM_H
#define ORVANE_PROTOCOLS_P24_COMM_H

// The P24 command set (device type 21: VN-17): the P15 table (p15_comm.h) under the
// prefix P24_, command for command. Identification (P24_probe, P24_test_probe) lives
// in link/pdb_comm.h.

#include "protocols/p15_comm.h"

#define P24_COMMANDS(X) P15_COMMANDS(X)

#define P24_DECLARE(name, id, code, req, rep, to, shape) HH_DECL_##shape(P24_##name);
P24_COMMANDS(P24_DECLARE)
#undef P24_DECLARE

const HH_command_set &P24_command_set();

#endif
