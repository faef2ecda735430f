#include "protocols/p22_comm.h"

// Kind 1 delivers the record ids of a list.
HH_DEFINE_COMMAND_SET(P22, PDB_TYPE_P22, P22_COMMANDS, HH_TX_CHUNK_STATUS, 1u << 1)
static_assert(sizeof P22_rows / sizeof P22_rows[0] == 97, "the P22 command set has 97 commands");

#define P22_DEFINE(name, id, code, req, rep, to, shape) HH_DEFINE_WRAPPER(P22, name, id, shape)
P22_COMMANDS(P22_DEFINE)
