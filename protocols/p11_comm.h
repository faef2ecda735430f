#ifndef ORVANE_PROTOCOLS_P11_COMM_H
#define ORVANE_PROTOCOLS_P11_COMM_H

// The P11 command set (device type 11: PL-2), complete: several codes mean other
// things than in P12 and several sizes differ. The prepare step of the record store
// hands back the reply header's 16-bit result field (QRF); no chunk has a status
// pointer. Identification (P11_probe, P11_test_probe) lives in link/pdb_comm.h.

#include "protocols/hh_wrappers.h"

#define P11_COMMANDS(X) \
    X(emulate_key, EMULATE_KEY, 8041, 4, 0, 1000, Q) \
    X(set_leds, SET_LEDS, 8301, 4, 0, 1000, Q) \
    X(get_leds, GET_LEDS, 8302, 0, 4, 1000, R) \
    X(set_params, SET_PARAMS, 8202, 1408, 0, 1000, Q) \
    X(get_params, GET_PARAMS, 8201, 0, 1408, 1000, R) \
    X(get_status, GET_STATUS, 8203, 0, 356, 1000, R) \
    X(power_off, POWER_OFF, 8400, 0, 0, 1000, N) \
    X(restart, RESTART, 8021, 0, 0, 1000, N) \
    X(clear_accumulated_spectrum, CLEAR_ACCUMULATED_SPECTRUM, 8306, 0, 0, 1000, N) \
    X(start_accumulated_spectrum, START_ACCUMULATED_SPECTRUM, 8307, 6, 0, 1000, Q) \
    X(stop_accumulated_spectrum, STOP_ACCUMULATED_SPECTRUM, 8308, 0, 0, 1000, N) \
    X(store_measurement, STORE_MEASUREMENT, 8310, 4, 0, 1000, Q) \
    X(get_identify_results, GET_IDENTIFY_RESULTS, 8326, 0, 0, 1000, N) \
    X(setup_display, SETUP_DISPLAY, 8031, 4, 0, 1000, Q) \
    X(set_gui_serial, SET_GUI_SERIAL, 8011, 8, 0, 1000, Q) \
    X(get_time, GET_TIME, 8002, 0, 24, 1000, R) \
    X(set_time, SET_TIME, 8003, 24, 0, 1000, Q) \
    X(get_date, GET_DATE, 8012, 0, 24, 1000, R) \
    X(set_date, SET_DATE, 8013, 24, 0, 1000, Q) \
    X(welcome, WELCOME, 8401, 0, 0, 1000, N) \
    X(get_versions, GET_VERSIONS, 8001, 0, 447, 1000, R) \
    X(get_serial_number, GET_SERIAL_NUMBER, 8007, 0, 8, 1000, R) \
    X(get_gps_power, GET_GPS_POWER, 8204, 0, 8, 1000, R) \
    X(set_gps_power, SET_GPS_POWER, 8205, 8, 0, 1000, Q) \
    X(record_survey, RECORD_SURVEY, 8311, 8, 0, 1000, Q) \
    X(reacquire_background, REACQUIRE_BACKGROUND, 8210, 0, 0, 1000, N) \
    X(confirm_alarms, CONFIRM_ALARMS, 8215, 8, 0, 1000, Q) \
    X(start_record_audio, START_RECORD_AUDIO, 8330, 0, 8, 1000, R) \
    X(stop_record_audio, STOP_RECORD_AUDIO, 8331, 0, 0, 1000, N) \
    X(play_audio, PLAY_AUDIO, 8332, 4, 0, 1000, Q) \
    X(stop_audio, STOP_AUDIO, 8333, 0, 0, 1000, N) \
    X(set_adc_param, SET_ADC_PARAM, 8420, 8, 0, 1000, Q) \
    X(assign_note, ASSIGN_NOTE, 8315, 8, 0, 1000, Q) \
    X(get_motion_sensor_data, GET_MOTION_SENSOR_DATA, 8421, 0, 44, 1000, R) \
    X(set_event_filter, SET_EVENT_FILTER, 8016, 4, 0, 1000, Q) \
    X(get_event_filter, GET_EVENT_FILTER, 8015, 0, 4, 1000, R) \
    X(tx_buff_info, TX_BUFF_INFO, 8410, 4, 8, 3000, VR) \
    X(tx_buff_prepare, TX_BUFF_PREPARE, 8411, 68, 68, 20000, QRF) \
    X(tx_buff_get, TX_BUFF_GET, 8412, 12, 8178, 3000, QR) \
    X(delete_record_id, DELETE_RECORD_ID, 8312, 12, 0, 1000, Q) \
    X(set_inhibition, SET_INHIBITION, 8018, 4, 0, 1000, Q) \
    X(get_inhibition, GET_INHIBITION, 8017, 0, 4, 1000, R) \
    X(wifi_scan, WIFI_SCAN, 8431, 0, 0, 1000, N) \
    X(get_wifi_ipv4_list, GET_WIFI_IPV4_LIST, 8425, 255, 1653, 1000, QR) \
    X(get_wifi_ipv6_list, GET_WIFI_IPV6_LIST, 8426, 255, 1837, 1000, QR) \
    X(get_usb_gadget_list, GET_USB_GADGET_LIST, 8424, 0, 2117, 1000, R) \
    X(connect_wifi, CONNECT_WIFI, 8427, 257, 0, 1000, Q) \
    X(remove_wifi, REMOVE_WIFI, 8432, 255, 0, 1000, Q) \
    X(set_wifi, SET_WIFI, 8428, 4, 0, 1000, Q) \
    X(set_passphrase, SET_PASSPHRASE, 8429, 255, 0, 1000, Q) \
    X(set_ipv4, SET_IPV4, 8435, 140, 0, 1000, Q) \
    X(set_ipv6, SET_IPV6, 8436, 232, 0, 1000, Q) \
    X(set_nameservers, SET_NAMESERVERS, 8437, 52, 0, 1000, Q) \
    X(set_wifi_autoconnect, SET_WIFI_AUTOCONNECT, 8438, 66, 0, 1000, Q) \
    X(prepare_note_db, PREPARE_NOTE_DB, 8334, 4, 4, 1000, QR) \
    X(save_calib_log, SAVE_CALIB_LOG, 8320, 280, 0, 1000, Q) \
    X(check_calib_date, CHECK_CALIB_DATE, 8321, 4, 10, 1000, QR) \
    X(get_memory_usage, GET_MEMORY_USAGE, 8319, 0, 88, 1000, R) \
    X(set_default_params, SET_DEFAULT_PARAMS, 8220, 0, 0, 1000, N) \
    X(load_default_params, LOAD_DEFAULT_PARAMS, 8221, 0, 0, 1000, N) \
    X(start_cs_calibration, START_CS_CALIBRATION, 8340, 0, 0, 1000, N) \
    X(stop_cs_calibration, STOP_CS_CALIBRATION, 8341, 0, 0, 1000, N) \
    X(set_stabilization, SET_STABILIZATION, 8350, 4, 0, 1000, Q) \
    X(export_data, EXPORT_DATA, 8450, 4, 0, 1000, Q) \
    X(store_metadata, STORE_METADATA, 8309, 82, 0, 1000, Q) \
    X(modify_user, MODIFY_USER, 8460, 108, 0, 1000, Q) \
    X(set_logged_user, SET_LOGGED_USER, 8465, 4, 0, 1000, Q) \
    X(get_logged_user, GET_LOGGED_USER, 8466, 0, 4, 1000, R) \
    X(check_mass_storage, CHECK_MASS_STORAGE, 8470, 0, 0, 1000, N) \
    X(format_mass_storage, FORMAT_MASS_STORAGE, 8471, 0, 0, 1000, N) \
    X(list_file, LIST_FILE, 8480, 4, 1348, 1000, VR) \
    X(upload_params_from_file, UPLOAD_PARAMS_FROM_FILE, 8485, 64, 4, 1000, QR) \
    X(upload_nuclib_from_file, UPLOAD_NUCLIB_FROM_FILE, 8486, 64, 4, 1000, QR) \
    X(remove_db, REMOVE_DB, 8490, 0, 0, 1000, N)

#define P11_DECLARE(name, id, code, req, rep, to, shape) HH_DECL_##shape(P11_##name);
P11_COMMANDS(P11_DECLARE)
#undef P11_DECLARE

const HH_command_set &P11_command_set();

#endif
