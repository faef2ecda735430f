/*
 * Keeps the commands as one macro list, so that names, codes, sizes, waits and shapes are written
 * once, and expands it here into function declarations. Each row hands seven fields to the macro
 * passed as X; the one used here takes the name and the shape and declares one wrapper per row.
 * p15_comm.cpp expands the same list again to define the wrappers and names it when it defines the
 * command set. Editing a row therefore changes declaration and definition together, but the count
 * of 79 asserted in that source file must be changed by hand when a row is added or removed.
 */
#ifndef ORVANE_PROTOCOLS_P15_COMM_H
#define ORVANE_PROTOCOLS_P15_COMM_H

// The P15 command set (device type 15: VN-16), which P24 (VN-17) uses unchanged
// (p24_comm.h). P12's set without twenty of its commands, with commands of its own
// under 8429 (pass phrase), 8560 (efficiency look-up table) and 8570 (one-second
// spectra), other record sizes, and the long waits of the record store: 60 s for the
// buffer information and the deletion, 80 s for the preparation (the header carries
// its low 16 bits), 50 s per chunk, whose wrapper takes no status pointer.
// Identification (P15_probe, P15_test_probe) lives in link/pdb_comm.h.

#include "protocols/hh_wrappers.h"

// The fields are wrapper name, command id, code on the wire, request bytes, reply bytes, wait in
// milliseconds and shape. The shape must agree with the sizes: N has neither request nor reply, Q
// a request only, R a reply only, QR both. The 80000 of tx_buff_prepare does not fit in 16 bits,
// so the header carries 80000 - 65536 = 14464. Codes are not unique across generations: 8540 is
// set_remote_control here but a pallet request in P14. A // comment inside the list would swallow
// the rows after it, since the backslashes join the lines before comments are removed.
#define P15_COMMANDS(X) \
    X(set_params, SET_PARAMS, 8202, 522, 0, 1000, Q) \
    X(get_params, GET_PARAMS, 8201, 0, 522, 1000, R) \
    X(get_status, GET_STATUS, 8203, 0, 200, 1000, R) \
    X(power_off, POWER_OFF, 8400, 0, 0, 1000, N) \
    X(restart, RESTART, 8021, 0, 0, 1000, N) \
    X(clear_accumulated_spectrum, CLEAR_ACCUMULATED_SPECTRUM, 8306, 0, 0, 1000, N) \
    X(start_accumulated_spectrum, START_ACCUMULATED_SPECTRUM, 8307, 4, 0, 1000, Q) \
    X(stop_accumulated_spectrum, STOP_ACCUMULATED_SPECTRUM, 8308, 0, 0, 1000, N) \
    X(start_cs_stab_acc_spectrum, START_CS_STAB_ACC_SPECTRUM, 8304, 0, 0, 1000, N) \
    X(stop_cs_stab_acc_spectrum, STOP_CS_STAB_ACC_SPECTRUM, 8305, 0, 0, 1000, N) \
    X(start_ident_acc_spectrum, START_IDENT_ACC_SPECTRUM, 8325, 4, 0, 1000, Q) \
    X(stop_ident_acc_spectrum, STOP_IDENT_ACC_SPECTRUM, 8326, 0, 0, 1000, N) \
    X(store_ident, STORE_IDENT, 8314, 0, 0, 10000, N) \
    X(start_assay_acc_spectrum, START_ASSAY_ACC_SPECTRUM, 8309, 4, 0, 1000, Q) \
    X(stop_assay_acc_spectrum, STOP_ASSAY_ACC_SPECTRUM, 8310, 0, 0, 1000, N) \
    X(store_assay, STORE_ASSAY, 8313, 0, 0, 1000, N) \
    X(setup_display, SETUP_DISPLAY, 8031, 4, 0, 1000, Q) \
    X(set_gui_serial, SET_GUI_SERIAL, 8011, 8, 0, 1000, Q) \
    X(get_date_time, GET_DATE_TIME, 8002, 0, 24, 1000, R) \
    X(set_date_time, SET_DATE_TIME, 8003, 24, 0, 1000, Q) \
    X(get_versions, GET_VERSIONS, 8001, 0, 383, 1000, R) \
    X(get_serial_number, GET_SERIAL_NUMBER, 8007, 0, 4, 1000, R) \
    X(record_survey, RECORD_SURVEY, 8311, 4, 0, 1000, Q) \
    X(reacquire_background, REACQUIRE_BACKGROUND, 8210, 0, 0, 1000, N) \
    X(confirm_alarms, CONFIRM_ALARMS, 8215, 4, 0, 1000, Q) \
    X(start_record_audio, START_RECORD_AUDIO, 8330, 0, 4, 1000, R) \
    X(stop_record_audio, STOP_RECORD_AUDIO, 8331, 0, 0, 1000, N) \
    X(play_audio, PLAY_AUDIO, 8332, 4, 0, 1000, Q) \
    X(stop_audio, STOP_AUDIO, 8333, 0, 0, 1000, N) \
    X(set_adc_param, SET_ADC_PARAM, 8420, 8, 0, 1000, Q) \
    X(set_event_filter, SET_EVENT_FILTER, 8016, 8, 0, 1000, Q) \
    X(get_event_filter, GET_EVENT_FILTER, 8015, 0, 8, 1000, R) \
    X(tx_buff_info, TX_BUFF_INFO, 8410, 4, 8, 60000, VR) \
    X(tx_buff_prepare, TX_BUFF_PREPARE, 8411, 68, 68, 80000, QR) \
    X(tx_buff_get, TX_BUFF_GET, 8412, 12, 8178, 50000, QR) \
    X(delete_record_id, DELETE_RECORD_ID, 8312, 12, 0, 60000, Q) \
    X(wifi_scan, WIFI_SCAN, 8431, 0, 0, 1000, N) \
    X(get_wifi_ipv4_list, GET_WIFI_IPV4_LIST, 8425, 255, 1653, 1000, QR) \
    X(get_wifi_ipv6_list, GET_WIFI_IPV6_LIST, 8426, 255, 1837, 1000, QR) \
    X(get_usb_gadget_list, GET_USB_GADGET_LIST, 8424, 0, 2117, 1000, R) \
    X(get_ethernet_list, GET_ETHERNET_LIST, 8423, 0, 2117, 1000, R) \
    X(connect_wifi, CONNECT_WIFI, 8427, 257, 0, 1000, Q) \
    X(set_wifi, SET_WIFI, 8428, 4, 0, 1000, Q) \
    X(remove_wifi, REMOVE_WIFI, 8432, 255, 0, 1000, Q) \
    X(set_passphrase, SET_PASSPHRASE, 8429, 255, 0, 1000, Q) \
    X(set_ipv4, SET_IPV4, 8435, 140, 0, 1000, Q) \
    X(set_ipv6, SET_IPV6, 8436, 232, 0, 1000, Q) \
    X(set_nameservers, SET_NAMESERVERS, 8437, 52, 0, 1000, Q) \
    X(set_wifi_autoconnect, SET_WIFI_AUTOCONNECT, 8438, 66, 0, 1000, Q) \
    X(prepare_note_db, PREPARE_NOTE_DB, 8334, 4, 4, 1000, QR) \
    X(save_calib_log, SAVE_CALIB_LOG, 8320, 284, 0, 1000, Q) \
    X(check_calib_date, CHECK_CALIB_DATE, 8321, 4, 10, 1000, QR) \
    X(get_memory_usage, GET_MEMORY_USAGE, 8319, 0, 112, 1000, R) \
    X(set_default_params, SET_DEFAULT_PARAMS, 8220, 0, 0, 1000, N) \
    X(load_default_params, LOAD_DEFAULT_PARAMS, 8221, 0, 0, 1000, N) \
    X(get_calibration_method_names, GET_CALIBRATION_METHOD_NAMES, 8345, 0, 324, 1000, RS) \
    X(get_calibration_methods, GET_CALIBRATION_METHODS, 8346, 16, 1598, 1000, QRS) \
    X(save_calibration_methods, SAVE_CALIBRATION_METHODS, 8349, 1598, 0, 1000, QS) \
    X(save_calibration_spect, SAVE_CALIBRATION_SPECT, 8350, 22, 0, 1000, QS) \
    X(upload_calibration_spectrum, UPLOAD_CALIBRATION_SPECTRUM, 8352, 4270, 0, 1000, QS) \
    X(download_calibration_spectrum, DOWNLOAD_CALIBRATION_SPECTRUM, 8353, 22, 4270, 1000, QRS) \
    X(send_assay_results, SEND_ASSAY_RESULTS, 8450, 0, 0, 1000, N) \
    X(assay_calculation, ASSAY_CALCULATION, 8455, 0, 0, 1000, N) \
    X(identify_calculation, IDENTIFY_CALCULATION, 8456, 0, 0, 1000, N) \
    X(set_linearization_spect, SET_LINEARIZATION_SPECT, 8360, 4, 0, 1000, Q) \
    X(linearizate, LINEARIZATE, 8361, 0, 0, 1000, N) \
    X(set_lookup_table, SET_LOOKUP_TABLE, 8460, 4, 0, 1000, Q) \
    X(session_to_maintainer, SESSION_TO_MAINTAINER, 8470, 0, 0, 1000, N) \
    X(set_hv, SET_HV, 8370, 4, 0, 1000, Q) \
    X(write_log, WRITE_LOG, 8510, 255, 0, 1000, Q) \
    X(set_nuclide_library, SET_NUCLIDE_LIBRARY, 8481, 14444, 0, 1000, Q) \
    X(get_nuclide_library, GET_NUCLIDE_LIBRARY, 8480, 4, 14444, 1000, QR) \
    X(init_calib_methods, INIT_CALIB_METHODS, 8520, 0, 0, 10000, N) \
    X(get_expanded_stab_spect, GET_EXPANDED_STAB_SPECT, 8530, 4, 6124, 1000, QR) \
    X(get_meas_state, GET_MEAS_STATE, 8531, 0, 8, 1000, R) \
    X(set_remote_control, SET_REMOTE_CONTROL, 8540, 4, 0, 1000, Q) \
    X(upload_effi_lookup_table, UPLOAD_EFFI_LOOKUP_TABLE, 8560, 12004, 0, 1000, Q) \
    X(store_1s_spect, STORE_1S_SPECT, 8570, 66, 0, 1000, Q) \
    X(set_bg_stab, SET_BG_STAB, 8211, 4, 0, 1000, Q)

// Pastes the shape onto HH_DECL_ to choose the declaring macro, and the name onto P15_: the
// set_params row, with shape Q, becomes HH_DECL_Q(P15_set_params). The id, code, sizes and wait
// are dropped at this point. A row's shape therefore has to be one for which an HH_DECL_ macro
// exists, or the row will not declare its wrapper.
#define P15_DECLARE(name, id, code, req, rep, to, shape) HH_DECL_##shape(P15_##name);
// The rows are expanded at this line and not where the list is defined, so P15_DECLARE has to be
// defined by now and may be removed only afterwards. P15_COMMANDS itself must stay defined,
// because p15_comm.cpp uses it after including this header.
P15_COMMANDS(P15_DECLARE)
#undef P15_DECLARE

const HH_command_set &P15_command_set();

#endif
