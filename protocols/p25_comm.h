#ifndef ORVANE_PROTOCOLS_P25_COMM_H
#define ORVANE_PROTOCOLS_P25_COMM_H

// The P25 command set (device type 20: VN-19BG, five detectors): ten commands on codes
// of their own; the record store is P12's transfer on 8210, 8211 and 8212 and its
// deletion on 8220. Identification (P25_probe, P25_test_probe) lives in
// link/pdb_comm.h.

#include "protocols/hh_wrappers.h"

#define P25_COMMANDS(X) \
    X(set_params, SET_PARAMS, 8202, 1112, 0, 8000, Q) \
    X(get_params, GET_PARAMS, 8201, 0, 1112, 1000, R) \
    X(get_status, GET_STATUS, 8203, 0, 1132, 1000, R) \
    X(shutdown, SHUTDOWN, 8230, 0, 0, 1000, N) \
    X(tx_buff_info, TX_BUFF_INFO, 8210, 4, 8, 3000, VR) \
    X(tx_buff_prepare, TX_BUFF_PREPARE, 8211, 68, 68, 20000, QR) \
    X(tx_buff_get, TX_BUFF_GET, 8212, 12, 8178, 3000, QRS) \
    X(delete_record, DELETE_RECORD_ID, 8220, 12, 0, 1000, Q) \
    X(get_versions, GET_VERSIONS, 8221, 0, 224, 1000, R) \
    X(get_memory_usage, GET_MEMORY_USAGE, 8222, 0, 52, 1000, R)

#define P25_DECLARE(name, id, code, req, rep, to, shape) HH_DECL_##shape(P25_##name);
P25_COMMANDS(P25_DECLARE)
#undef P25_DECLARE

const HH_command_set &P25_command_set();

#endif
