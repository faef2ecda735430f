#ifndef ORVANE_PROTOCOLS_HH_WRAPPERS_H
#define ORVANE_PROTOCOLS_HH_WRAPPERS_H

// Turns a generation's command table into its wrapper functions. A table is an
// X-macro whose rows are
//     X(name, ID, code, request bytes, reply bytes, time-out ms, shape)
// and the shape gives the wrapper's arguments, always in the order connection,
// request, reply, status, wait:
//     N    int P_name(int conn, int wait)
//     Q    int P_name(int conn, const void *request, int wait)
//     R    int P_name(int conn, void *reply, int wait)
//     QR   int P_name(int conn, const void *request, void *reply, int wait)
//     NS   int P_name(int conn, int *status, int wait)
//     QS   int P_name(int conn, const void *request, int *status, int wait)
//     RS   int P_name(int conn, void *reply, int *status, int wait)
//     QRS  int P_name(int conn, const void *request, void *reply, int *status, int wait)
//     V    int P_name(int conn, int value, int wait)           the value is the 4-byte request
//     VR   int P_name(int conn, int value, void *reply, int wait)
//     QRF  int P_name(int conn, const void *request, void *reply, int *result, int wait)
//                                                              result: the reply header's 16-bit field
//     B    int P_name(int conn, void *buffer, int wait)        one buffer is request and reply
// Every wrapper is one HH_send of its row and returns its result (hh_comm.h).

#include "protocols/hh_comm.h"

#define HH_DECL_N(fn) int fn(int conn, int wait)
#define HH_DECL_Q(fn) int fn(int conn, const void *request, int wait)
#define HH_DECL_R(fn) int fn(int conn, void *reply, int wait)
#define HH_DECL_QR(fn) int fn(int conn, const void *request, void *reply, int wait)
#define HH_DECL_NS(fn) int fn(int conn, int *status, int wait)
#define HH_DECL_QS(fn) int fn(int conn, const void *request, int *status, int wait)
#define HH_DECL_RS(fn) int fn(int conn, void *reply, int *status, int wait)
#define HH_DECL_QRS(fn) int fn(int conn, const void *request, void *reply, int *status, int wait)
#define HH_DECL_V(fn) int fn(int conn, int value, int wait)
#define HH_DECL_VR(fn) int fn(int conn, int value, void *reply, int wait)
#define HH_DECL_QRF(fn) int fn(int conn, const void *request, void *reply, int *result, int wait)
#define HH_DECL_B(fn) int fn(int conn, void *buffer, int wait)

// The bodies; `cmd` is an expression giving the row.
#define HH_BODY_N(cmd) { return HH_send(conn, cmd, nullptr, nullptr, nullptr, nullptr, wait); }
#define HH_BODY_Q(cmd) { return HH_send(conn, cmd, request, nullptr, nullptr, nullptr, wait); }
#define HH_BODY_R(cmd) { return HH_send(conn, cmd, nullptr, reply, nullptr, nullptr, wait); }
#define HH_BODY_QR(cmd) { return HH_send(conn, cmd, request, reply, nullptr, nullptr, wait); }
#define HH_BODY_NS(cmd) { return HH_send(conn, cmd, nullptr, nullptr, status, nullptr, wait); }
#define HH_BODY_QS(cmd) { return HH_send(conn, cmd, request, nullptr, status, nullptr, wait); }
#define HH_BODY_RS(cmd) { return HH_send(conn, cmd, nullptr, reply, status, nullptr, wait); }
#define HH_BODY_QRS(cmd) { return HH_send(conn, cmd, request, reply, status, nullptr, wait); }
#define HH_BODY_V(cmd) { uint8_t v[4]; HH_put_u32(v, uint32_t(value)); return HH_send(conn, cmd, v, nullptr, nullptr, nullptr, wait); }
#define HH_BODY_VR(cmd) { uint8_t v[4]; HH_put_u32(v, uint32_t(value)); return HH_send(conn, cmd, v, reply, nullptr, nullptr, wait); }
#define HH_BODY_QRF(cmd) { return HH_send(conn, cmd, request, reply, nullptr, result, wait); }
#define HH_BODY_B(cmd) { return HH_send(conn, cmd, buffer, buffer, nullptr, nullptr, wait); }

// A table row as an HH_cmd.
#define HH_ROW(name, id, code, req, rep, to, shape) {HH_CMD_##id, code, req, rep, to, HH_is_read_command(HH_CMD_##id)},

// In a generation's .cpp: the command set of its rows and every wrapper, e.g.
//     HH_DEFINE_COMMAND_SET(P12, PDB_TYPE_P12, P12_COMMANDS, HH_TX_CHUNK_STATUS, (1u << 1) | (1u << 18))
//     #define P12_DEFINE(name, id, code, req, rep, to, shape) HH_DEFINE_WRAPPER(P12, name, id, shape)
//     P12_COMMANDS(P12_DEFINE)
#define HH_DEFINE_COMMAND_SET(P, type, TABLE, tx_flags, id_list_kinds) \
    namespace { const HH_cmd P##_rows[] = {TABLE(HH_ROW)}; } \
    const HH_command_set &P##_command_set() \
    { \
        static const HH_command_set set = [] { \
            HH_command_set s; \
            HH_init_command_set(&s, #P, type, P##_rows, int(sizeof P##_rows / sizeof P##_rows[0]), tx_flags, \
                                id_list_kinds); \
            return s; \
        }(); \
        return set; \
    }
#define HH_DEFINE_WRAPPER(P, name, id, shape) \
    HH_DECL_##shape(P##_##name) HH_BODY_##shape(HH_command(&P##_command_set(), HH_CMD_##id))

#endif
