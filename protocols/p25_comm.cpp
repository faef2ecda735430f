#include "protocols/p25_comm.h"

// Kind 1 delivers the record ids of a list.
HH_DEFINE_COMMAND_SET(P25, PDB_TYPE_P25, P25_COMMANDS, HH_TX_CHUNK_STATUS, 1u << 1)
static_assert(sizeof P25_rows / sizeof P25_rows[0] == 10, "the P25 command set has 10 commands");

#define P25_DEFINE(name, id, code, req, rep, to, shape) HH_DEFINE_WRAPPER(P25, name, id, shape)
P25_COMMANDS(P25_DEFINE)
