#include "protocols/p12_comm.h"

// Kinds 1 and 18 deliver record ids (a list, the assays of a core).
HH_DEFINE_COMMAND_SET(P12, PDB_TYPE_P12, P12_COMMANDS, HH_TX_CHUNK_STATUS, (1u << 1) | (1u << 18))
static_assert(sizeof P12_rows / sizeof P12_rows[0] == 99, "the P12 command set has 99 commands");

#define P12_DEFINE(name, id, code, req, rep, to, shape) HH_DEFINE_WRAPPER(P12, name, id, shape)
P12_COMMANDS(P12_DEFINE)
