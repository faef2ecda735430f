/*
 * Expands the P24 command table into its command set and one wrapper definition per command.
 */
#include "protocols/p24_comm.h"

HH_DEFINE_COMMAND_SET(P24, PDB_TYPE_P24, P24_COMMANDS, 0, 1u << 1)

#define P24_DEFINE(name, id, code, req, rep, to, shape) HH_DEFINE_WRAPPER(P24, name, id, shape)
P24_COMMANDS(P24_DEFINE)
