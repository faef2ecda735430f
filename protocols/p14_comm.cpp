#include "protocols/p14_comm.h"

// Kind 1 delivers the record ids of a list (or of a pallet's or a hole's records).
HH_DEFINE_COMMAND_SET(P14, PDB_TYPE_P14, P14_COMMANDS, 0, 1u << 1)
static_assert(sizeof P14_rows / sizeof P14_rows[0] == 91, "the P14 command set has 91 commands");

#define P14_DEFINE(name, id, code, req, rep, to, shape) HH_DEFINE_WRAPPER(P14, name, id, shape)
P14_COMMANDS(P14_DEFINE)
