#include "protocols/p15_comm.h"

// Kind 1 delivers the record ids of a list.
HH_DEFINE_COMMAND_SET(P15, PDB_TYPE_P15, P15_COMMANDS, 0, 1u << 1)
static_assert(sizeof P15_rows / sizeof P15_rows[0] == 79, "the P15 command set has 79 commands");

#define P15_DEFINE(name, id, code, req, rep, to, shape) HH_DEFINE_WRAPPER(P15, name, id, shape)
P15_COMMANDS(P15_DEFINE)
