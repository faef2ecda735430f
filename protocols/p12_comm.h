/*
 * Keeps the command set in one table, from which the wrapper prototypes, the wrapper bodies and
 * the lookup rows are all generated. A table macro calls its argument X once per row, so each user
 * picks the columns it needs by passing its own macro. Here the rows become declarations;
 * p12_comm.cpp runs through the same rows for the definitions and for the set behind
 * P12_command_set. A new row therefore reaches all of them at once, and the count of 99 asserted
 * in p12_comm.cpp has to be raised with it.
 */
#ifndef ORVANE_PROTOCOLS_P12_COMM_H
#define ORVANE_PROTOCOLS_P12_COMM_H

// The P12 command set (device type 12: HZ-8, BW-73, BW-74). One row per command:
// wrapper P12_<name>, logical id, code, request and reply bytes, time-out in ms and
// the wrapper's argument shape (hh_wrappers.h). For example
//     int P12_get_status(int conn, void *reply, int wait);
//     int P12_tx_buff_get(int conn, const void *request, void *reply, int *status, int wait);
//     int P12_tx_buff_info(int conn, int value, void *reply, int wait);
//     int P12_power_off(int conn, int wait);
// Identification (P12_probe, P12_test_probe) lives in link/pdb_comm.h.

#include "protocols/hh_wrappers.h"

// The commands P12 shares with P22, which differs only in the sizes of its
// parameter and calibration-method records.
#define HH_P12_SHARED_COMMANDS(X, PARAMS, METHODS) \
    X(get_versions, GET_VERSIONS, 8001, 0, 415, 1000, R) \
    X(get_date_time, GET_DATE_TIME, 8002, 0, 24, 1000, R) \
    X(set_date_time, SET_DATE_TIME, 8003, 24, 0, 1000, Q) \
    X(get_serial_number, GET_SERIAL_NUMBER, 8007, 0, 4, 1000, R) \
    X(set_gui_serial, SET_GUI_SERIAL, 8011, 8, 0, 1000, Q) \
    X(get_event_filter, GET_EVENT_FILTER, 8015, 0, 8, 1000, R) \
    X(set_event_filter, SET_EVENT_FILTER, 8016, 8, 0, 1000, Q) \
    X(get_inhibition, GET_INHIBITION, 8017, 0, 4, 1000, R) \
    X(set_inhibition, SET_INHIBITION, 8018, 4, 0, 1000, Q) \
    X(restart, RESTART, 8021, 0, 0, 1000, N) \
    X(setup_display, SETUP_DISPLAY, 8031, 4, 0, 1000, Q) \
    X(emulate_key, EMULATE_KEY, 8041, 4, 0, 1000, Q) \
    X(get_params, GET_PARAMS, 8201, 0, PARAMS, 1000, R) \
    X(set_params, SET_PARAMS, 8202, PARAMS, 0, 8000, Q) \
    X(get_status, GET_STATUS, 8203, 0, 372, 1000, R) \
    X(get_gps_power, GET_GPS_POWER, 8204, 0, 4, 1000, R) \
    X(set_gps_power, SET_GPS_POWER, 8205, 4, 0, 1000, Q) \
    X(reacquire_background, REACQUIRE_BACKGROUND, 8210, 0, 0, 1000, N) \
    X(confirm_alarms, CONFIRM_ALARMS, 8215, 4, 0, 1000, Q) \
    X(set_default_params, SET_DEFAULT_PARAMS, 8220, 0, 0, 1000, N) \
    X(load_default_params, LOAD_DEFAULT_PARAMS, 8221, 0, 0, 1000, N) \
    X(load_gamma_backup_params, LOAD_GAMMA_BACKUP_PARAMS, 8225, 0, 0, 1000, NS) \
    X(set_leds, SET_LEDS, 8301, 4, 0, 1000, Q) \
    X(get_leds, GET_LEDS, 8302, 0, 4, 1000, R) \
    X(start_cs_stab_acc_spectrum, START_CS_STAB_ACC_SPECTRUM, 8304, 0, 0, 1000, N) \
    X(stop_cs_stab_acc_spectrum, STOP_CS_STAB_ACC_SPECTRUM, 8305, 0, 0, 1000, N) \
    X(clear_accumulated_spectrum, CLEAR_ACCUMULATED_SPECTRUM, 8306, 0, 0, 1000, N) \
    X(start_accumulated_spectrum, START_ACCUMULATED_SPECTRUM, 8307, 4, 0, 1000, Q) \
    X(stop_accumulated_spectrum, STOP_ACCUMULATED_SPECTRUM, 8308, 0, 0, 1000, N) \
    X(start_assay_acc_spectrum, START_ASSAY_ACC_SPECTRUM, 8309, 0, 0, 1000, N) \
    X(stop_assay_acc_spectrum, STOP_ASSAY_ACC_SPECTRUM, 8310, 0, 0, 1000, N) \
    X(record_survey, RECORD_SURVEY, 8311, 4, 0, 1000, Q) \
    X(delete_record_id, DELETE_RECORD_ID, 8312, 12, 0, 1000, Q) \
    X(store_assay, STORE_ASSAY, 8313, 0, 0, 1000, N) \
    X(store_ident, STORE_IDENT, 8314, 0, 0, 10000, N) \
    X(assign_note, ASSIGN_NOTE, 8315, 8, 0, 1000, Q) \
    X(get_memory_usage, GET_MEMORY_USAGE, 8319, 0, 92, 1000, R) \
    X(save_calib_log, SAVE_CALIB_LOG, 8320, 280, 0, 1000, Q) \
    X(check_calib_date, CHECK_CALIB_DATE, 8321, 4, 10, 1000, QR) \
    X(start_ident_acc_spectrum, START_IDENT_ACC_SPECTRUM, 8325, 4, 0, 1000, Q) \
    X(stop_ident_acc_spectrum, STOP_IDENT_ACC_SPECTRUM, 8326, 0, 0, 1000, N) \
    X(start_record_audio, START_RECORD_AUDIO, 8330, 0, 4, 1000, R) \
    X(stop_record_audio, STOP_RECORD_AUDIO, 8331, 0, 0, 1000, N) \
    X(play_audio, PLAY_AUDIO, 8332, 4, 0, 1000, Q) \
    X(stop_audio, STOP_AUDIO, 8333, 0, 0, 1000, N) \
    X(prepare_note_db, PREPARE_NOTE_DB, 8334, 4, 4, 1000, QR) \
    X(get_calibration_method_names, GET_CALIBRATION_METHOD_NAMES, 8345, 0, 324, 1000, RS) \
    X(get_calibration_methods, GET_CALIBRATION_METHODS, 8346, 16, METHODS, 1000, QRS) \
    X(save_calibration_methods, SAVE_CALIBRATION_METHODS, 8349, METHODS, 0, 1000, QS) \
    X(save_calibration_spect, SAVE_CALIBRATION_SPECT, 8350, 22, 0, 1000, QS) \
    X(upload_calibration_spectrum, UPLOAD_CALIBRATION_SPECTRUM, 8352, 4270, 0, 1000, QS) \
    X(download_calibration_spectrum, DOWNLOAD_CALIBRATION_SPECTRUM, 8353, 22, 4270, 1000, QRS) \
    X(set_linearization_spect, SET_LINEARIZATION_SPECT, 8360, 4, 0, 1000, Q) \
    X(linearizate, LINEARIZATE, 8361, 0, 0, 1000, N) \
    X(set_hv, SET_HV, 8370, 4, 0, 1000, Q) \
    X(power_off, POWER_OFF, 8400, 0, 0, 1000, N) \
    X(welcome, WELCOME, 8401, 0, 0, 1000, N) \
    X(tx_buff_info, TX_BUFF_INFO, 8410, 4, 8, 3000, VR) \
    X(tx_buff_prepare, TX_BUFF_PREPARE, 8411, 68, 68, 20000, QR) \
    X(tx_buff_get, TX_BUFF_GET, 8412, 12, 8178, 3000, QRS) \
    X(set_adc_param, SET_ADC_PARAM, 8420, 8, 0, 1000, Q) \
    X(get_motion_sensor_data, GET_MOTION_SENSOR_DATA, 8421, 0, 44, 1000, R) \
    X(get_usb_gadget_list, GET_USB_GADGET_LIST, 8424, 0, 2117, 1000, R) \
    X(get_wifi_ipv4_list, GET_WIFI_IPV4_LIST, 8425, 255, 1653, 1000, QR) \
    X(get_wifi_ipv6_list, GET_WIFI_IPV6_LIST, 8426, 255, 1837, 1000, QR) \
    X(connect_wifi, CONNECT_WIFI, 8427, 257, 0, 1000, Q) \
    X(set_wifi, SET_WIFI, 8428, 4, 0, 1000, Q) \
    X(set_connect_code, SET_CONNECT_CODE, 8429, 255, 0, 1000, Q) \
    X(wifi_scan, WIFI_SCAN, 8431, 0, 0, 1000, N) \
    X(remove_wifi, REMOVE_WIFI, 8432, 255, 0, 1000, Q) \
    X(set_ipv4, SET_IPV4, 8435, 140, 0, 1000, Q) \
    X(set_ipv6, SET_IPV6, 8436, 232, 0, 1000, Q) \
    X(set_nameservers, SET_NAMESERVERS, 8437, 52, 0, 1000, Q) \
    X(set_wifi_autoconnect, SET_WIFI_AUTOCONNECT, 8438, 66, 0, 1000, Q) \
    X(send_assay_results, SEND_ASSAY_RESULTS, 8450, 0, 0, 1000, N) \
    X(assay_calculation, ASSAY_CALCULATION, 8455, 0, 0, 1000, N) \
    X(identify_calculation, IDENTIFY_CALCULATION, 8456, 0, 0, 1000, N) \
    X(set_lookup_table, SET_LOOKUP_TABLE, 8460, 4, 0, 1000, Q) \
    X(session_to_maintainer, SESSION_TO_MAINTAINER, 8470, 0, 0, 1000, N) \
    X(get_nuclide_library, GET_NUCLIDE_LIBRARY, 8480, 4, 14444, 1000, QR) \
    X(set_nuclide_library, SET_NUCLIDE_LIBRARY, 8481, 14444, 0, 1000, Q) \
    X(write_log, WRITE_LOG, 8510, 255, 0, 1000, Q) \
    X(init_calib_methods, INIT_CALIB_METHODS, 8520, 0, 0, 10000, N) \
    X(get_expanded_stab_spect, GET_EXPANDED_STAB_SPECT, 8530, 4, 6124, 1000, QR) \
    X(get_meas_state, GET_MEAS_STATE, 8531, 0, 8, 1000, R) \
    X(set_remote_control, SET_REMOTE_CONTROL, 8540, 4, 0, 1000, Q) \
    X(set_core_info, SET_CORE_INFO, 8550, 340, 0, 1000, Q) \
    X(set_assay_core_depth, SET_ASSAY_CORE_DEPTH, 8551, 68, 0, 1000, Q) \
    X(get_virtual_components, GET_VIRTUAL_COMPONENTS, 8560, 4, 776, 1000, QR) \
    X(set_virtual_components, SET_VIRTUAL_COMPONENTS, 8561, 776, 0, 1000, Q) \
    X(update_cloud_assay_id, UPDATE_CLOUD_ASSAY_ID, 8565, 264, 0, 5000, QS) \
    X(download_joblist_from_cloud, DOWNLOAD_JOBLIST_FROM_CLOUD, 8566, 0, 0, 1000, N) \
    X(delete_cloud_records, DELETE_CLOUD_RECORDS, 8567, 0, 0, 1000, N) \
    X(bt_inquiry_start, BT_INQUIRY_START, 8570, 0, 0, 1000, N) \
    X(bt_inquiry_stop, BT_INQUIRY_STOP, 8571, 0, 0, 1000, N) \
    X(bt_inquiry_get_results, BT_INQUIRY_GET_RESULTS, 8572, 0, 2308, 1000, R) \
    X(bt_connect, BT_CONNECT, 8573, 36, 0, 1000, Q)

// Fills in the two sizes that the shared list leaves open. 1398 becomes both the get_params reply
// and the set_params request, so the first expands to X(get_params, GET_PARAMS, 8201, 0, 1398,
// 1000, R); 1012 likewise serves get_calibration_methods and save_calibration_methods. Each size
// thus stays equal for reading and writing. The last two rows belong to P12 alone, and with the 97
// shared ones they make up the asserted 99. A row added to the shared list would also reach P22.
// Every line but the last needs its backslash, or the table ends there.
#define P12_COMMANDS(X) \
    HH_P12_SHARED_COMMANDS(X, 1398, 1012) \
    X(get_ethernet_list, GET_ETHERNET_LIST, 8423, 0, 2117, 1000, R) \
    X(set_bg_stab, SET_BG_STAB, 8211, 4, 0, 1000, Q)

// Uses only the name and the shape, but has to accept all seven columns because each row passes
// seven. The shape is pasted onto HH_DECL_, which selects the macro that writes the parameter
// list: get_status with shape R gives HH_DECL_R(P12_get_status), the first prototype in the
// example above, and tx_buff_info with VR gives the one that takes an int value. A shape without a
// matching HH_DECL_ macro in hh_wrappers.h stops the build here.
#define P12_DECLARE(name, id, code, req, rep, to, shape) HH_DECL_##shape(P12_##name);
P12_COMMANDS(P12_DECLARE)
#undef P12_DECLARE

// The rows by logical id, for P12Protocol.
const HH_command_set &P12_command_set();

#endif
