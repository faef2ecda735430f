#ifndef ORVANE_PROTOCOLS_P22_COMM_H
#define ORVANE_PROTOCOLS_P22_COMM_H

// The P22 command set (device type 23: the VN-8 Mk2 family): P12's commands, codes and
// time-outs (p12_comm.h), with the 2146-byte parameter and the 1154-byte calibration-
// method records, and without P12's wired-network list (8423) and background-
// stabilisation switch (8211). Wrappers P22_<name>, 97 of them; identification
// (P22_probe, P22_test_probe) lives in link/pdb_comm.h.

#include "protocols/p12_comm.h"

#define P22_COMMANDS(X) HH_P12_SHARED_COMMANDS(X, 2146, 1154)

#define P22_DECLARE(name, id, code, req, rep, to, shape) HH_DECL_##shape(P22_##name);
P22_COMMANDS(P22_DECLARE)
#undef P22_DECLARE

const HH_command_set &P22_command_set();

#endif
