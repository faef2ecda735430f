#include "protocols/p11_comm.h"

// The prepare step succeeds only with a zero result field, and the byte count is
// cleared only once it did. Kind 1 delivers the record ids of a list.
HH_DEFINE_COMMAND_SET(P11, PDB_TYPE_P11, P11_COMMANDS, HH_TX_PREPARE_RESULT | HH_TX_BYTES_AFTER_PREPARE, 1u << 1)
static_assert(sizeof P11_rows / sizeof P11_rows[0] == 74, "the P11 command set has 74 commands");

#define P11_DEFINE(name, id, code, req, rep, to, shape) HH_DEFINE_WRAPPER(P11, name, id, shape)
P11_COMMANDS(P11_DEFINE)

#include "protocols/p11_records.h"

#include <string.h>

void P11_wipe_user(P11_users_entry *user)
{
    if (user) explicit_bzero(user, sizeof *user);
}
