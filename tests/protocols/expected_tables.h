/*
 * Gives the values that P12 command tests check sent requests against. A map ties a wrapper's name
 * to the code, sizes and time-out it must use; the P12 command test runs the wrappers, collects
 * their names in call order and hands names and map to checkSent, which compares them with what
 * the simulator received. The numbers are written out here rather than taken from P12_COMMANDS, so
 * a wrong entry in that list shows up as a difference. Nothing changes the map after it is built.
 */
#ifndef ORVANE_TESTS_PROTOCOLS_EXPECTED_TABLES_H
#define ORVANE_TESTS_PROTOCOLS_EXPECTED_TABLES_H

#include "tests/protocols/wrapper_table.h"

#include <map>
#include <string>

namespace hhtest {

// The P12 commands as the instruments know them: code, request and reply bytes,
// time-out in ms.
inline const std::map<std::string, Row> &expectedP12()
{
    // Built on the first call and then shared. Read a row as code, request bytes, reply bytes,
    // milliseconds: tx_buff_info sends 4 bytes under 8410, takes 8 back and waits up to 3000 ms; a
    // 0 means no payload in that direction. A name entered twice would collapse into one map
    // entry, and the P12 test's check for 99 entries would then fail. A new command therefore
    // needs its row here and a new count there. get_serial_number is listed with 4 reply bytes
    // although the simulator answers 8, so the waiting pass expects that one call to return 1.
    static const std::map<std::string, Row> t = {
        {"get_versions", {8001, 0, 415, 1000}}, {"get_date_time", {8002, 0, 24, 1000}},
        {"set_date_time", {8003, 24, 0, 1000}}, {"get_serial_number", {8007, 0, 4, 1000}},
        {"set_gui_serial", {8011, 8, 0, 1000}}, {"get_event_filter", {8015, 0, 8, 1000}},
        {"set_event_filter", {8016, 8, 0, 1000}}, {"get_inhibition", {8017, 0, 4, 1000}},
        {"set_inhibition", {8018, 4, 0, 1000}}, {"restart", {8021, 0, 0, 1000}},
        {"setup_display", {8031, 4, 0, 1000}}, {"emulate_key", {8041, 4, 0, 1000}},
        {"get_params", {8201, 0, 1398, 1000}}, {"set_params", {8202, 1398, 0, 8000}},
        {"get_status", {8203, 0, 372, 1000}}, {"get_gps_power", {8204, 0, 4, 1000}},
        {"set_gps_power", {8205, 4, 0, 1000}}, {"reacquire_background", {8210, 0, 0, 1000}},
        {"set_bg_stab", {8211, 4, 0, 1000}}, {"confirm_alarms", {8215, 4, 0, 1000}},
        {"set_default_params", {8220, 0, 0, 1000}}, {"load_default_params", {8221, 0, 0, 1000}},
        {"load_gamma_backup_params", {8225, 0, 0, 1000}}, {"set_leds", {8301, 4, 0, 1000}},
        {"get_leds", {8302, 0, 4, 1000}}, {"start_cs_stab_acc_spectrum", {8304, 0, 0, 1000}},
        {"stop_cs_stab_acc_spectrum", {8305, 0, 0, 1000}}, {"clear_accumulated_spectrum", {8306, 0, 0, 1000}},
        {"start_accumulated_spectrum", {8307, 4, 0, 1000}}, {"stop_accumulated_spectrum", {8308, 0, 0, 1000}},
        {"start_assay_acc_spectrum", {8309, 0, 0, 1000}}, {"stop_assay_acc_spectrum", {8310, 0, 0, 1000}},
        {"record_survey", {8311, 4, 0, 1000}}, {"delete_record_id", {8312, 12, 0, 1000}},
        {"store_assay", {8313, 0, 0, 1000}}, {"store_ident", {8314, 0, 0, 10000}},
        {"assign_note", {8315, 8, 0, 1000}}, {"get_memory_usage", {8319, 0, 92, 1000}},
        {"save_calib_log", {8320, 280, 0, 1000}}, {"check_calib_date", {8321, 4, 10, 1000}},
        {"start_ident_acc_spectrum", {8325, 4, 0, 1000}}, {"stop_ident_acc_spectrum", {8326, 0, 0, 1000}},
        {"start_record_audio", {8330, 0, 4, 1000}}, {"stop_record_audio", {8331, 0, 0, 1000}},
        {"play_audio", {8332, 4, 0, 1000}}, {"stop_audio", {8333, 0, 0, 1000}},
        {"prepare_note_db", {8334, 4, 4, 1000}}, {"get_calibration_method_names", {8345, 0, 324, 1000}},
        {"get_calibration_methods", {8346, 16, 1012, 1000}}, {"save_calibration_methods", {8349, 1012, 0, 1000}},
        {"save_calibration_spect", {8350, 22, 0, 1000}}, {"upload_calibration_spectrum", {8352, 4270, 0, 1000}},
        {"download_calibration_spectrum", {8353, 22, 4270, 1000}}, {"set_linearization_spect", {8360, 4, 0, 1000}},
        {"linearizate", {8361, 0, 0, 1000}}, {"set_hv", {8370, 4, 0, 1000}},
        {"power_off", {8400, 0, 0, 1000}}, {"welcome", {8401, 0, 0, 1000}},
        {"tx_buff_info", {8410, 4, 8, 3000}}, {"tx_buff_prepare", {8411, 68, 68, 20000}},
        {"tx_buff_get", {8412, 12, 8178, 3000}}, {"set_adc_param", {8420, 8, 0, 1000}},
        {"get_motion_sensor_data", {8421, 0, 44, 1000}}, {"get_ethernet_list", {8423, 0, 2117, 1000}},
        {"get_usb_gadget_list", {8424, 0, 2117, 1000}}, {"get_wifi_ipv4_list", {8425, 255, 1653, 1000}},
        {"get_wifi_ipv6_list", {8426, 255, 1837, 1000}}, {"connect_wifi", {8427, 257, 0, 1000}},
        {"set_wifi", {8428, 4, 0, 1000}}, {"set_connect_code", {8429, 255, 0, 1000}},
        {"wifi_scan", {8431, 0, 0, 1000}}, {"remove_wifi", {8432, 255, 0, 1000}},
        {"set_ipv4", {8435, 140, 0, 1000}}, {"set_ipv6", {8436, 232, 0, 1000}},
        {"set_nameservers", {8437, 52, 0, 1000}}, {"set_wifi_autoconnect", {8438, 66, 0, 1000}},
        {"send_assay_results", {8450, 0, 0, 1000}}, {"assay_calculation", {8455, 0, 0, 1000}},
        {"identify_calculation", {8456, 0, 0, 1000}}, {"set_lookup_table", {8460, 4, 0, 1000}},
        {"session_to_maintainer", {8470, 0, 0, 1000}}, {"get_nuclide_library", {8480, 4, 14444, 1000}},
        {"set_nuclide_library", {8481, 14444, 0, 1000}}, {"write_log", {8510, 255, 0, 1000}},
        {"init_calib_methods", {8520, 0, 0, 10000}}, {"get_expanded_stab_spect", {8530, 4, 6124, 1000}},
        {"get_meas_state", {8531, 0, 8, 1000}}, {"set_remote_control", {8540, 4, 0, 1000}},
        {"set_core_info", {8550, 340, 0, 1000}}, {"set_assay_core_depth", {8551, 68, 0, 1000}},
        {"get_virtual_components", {8560, 4, 776, 1000}}, {"set_virtual_components", {8561, 776, 0, 1000}},
        {"update_cloud_assay_id", {8565, 264, 0, 5000}}, {"download_joblist_from_cloud", {8566, 0, 0, 1000}},
        {"delete_cloud_records", {8567, 0, 0, 1000}}, {"bt_inquiry_start", {8570, 0, 0, 1000}},
        {"bt_inquiry_stop", {8571, 0, 0, 1000}}, {"bt_inquiry_get_results", {8572, 0, 2308, 1000}},
        {"bt_connect", {8573, 36, 0, 1000}},
    };
    // The reference stays valid until the program ends because the map is static, so a caller may
    // keep it. Returning it const keeps one test from altering what another compares with.
    return t;
}

} // namespace hhtest

#endif
