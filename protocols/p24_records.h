/*
 * Gives the P24 generation its own record types, each an empty struct derived from its P15
 * counterpart. The layout therefore has one source: a change to a P15 record changes the P24 one
 * with it, and the assertions further down stop the build when a checked record no longer has its
 * expected length. A P24 record converts implicitly to its P15 base, so code that takes a P15
 * reference or pointer accepts it, while the other direction needs a cast.
 */
#ifndef ORVANE_PROTOCOLS_P24_RECORDS_H
#define ORVANE_PROTOCOLS_P24_RECORDS_H

// Records of the P24 generation (VN-17): each P15 record (p15_records.h) under its own
// type, same size and place; the VN-17 pages may read other fields of them than the
// VN-16 pages do.

#include "protocols/p15_records.h"

#pragma pack(push, 1)
// All data stays in the base. A field added in one of these structs would come after the P15 bytes
// and lengthen the record. The packing set here does not repack a base, whose layout was fixed
// where it was defined.
struct P24_params : P15_params {};
struct P24_status_data : P15_status_data {};
struct P24_date_time : P15_date_time {};
struct P24_versions : P15_versions {};
struct P24_wifi_ipv4_list : P15_wifi_ipv4_list {};
struct P24_wifi_ipv6_list : P15_wifi_ipv6_list {};
struct P24_usb_gadget_list : P15_usb_gadget_list {};
struct P24_ethernet_list : P15_ethernet_list {};
struct P24_check_calib : P15_check_calib {};
struct P24_memory_usage : P15_memory_usage {};
struct P24_calibration_method_name : P15_calibration_method_name {};
struct P24_calibration_methods : P15_calibration_methods {};
struct P24_spectrum_data : P15_spectrum_data {};
struct P24_calib_spectrum : P15_calib_spectrum {};
struct P24_nuclib_entry : P15_nuclib_entry {};
struct P24_expanded_spectrum_data : P15_expanded_spectrum_data {};
struct P24_effi_lookup_table : P15_effi_lookup_table {};
struct P24_total_data : P15_total_data {};
struct P24_pulse_data : P15_pulse_data {};
struct P24_progress_indication : P15_progress_indication {};
struct P24_connman_data : P15_connman_data {};
struct P24_assay_results : P15_assay_results {};
struct P24_identify_results : P15_identify_results {};
struct P24_survey_entry : P15_survey_entry {};
struct P24_identify_entry : P15_identify_entry {};
struct P24_system_log_entry : P15_system_log_entry {};
struct P24_assay_log_entry : P15_assay_log_entry {};
struct P24_calibration_log_entry : P15_calibration_log_entry {};
struct P24_stab_log_entry : P15_stab_log_entry {};
struct P24_1s_spectrum_entry : P15_1s_spectrum_entry {};
struct P24_energy_entry : P15_energy_entry {};
#pragma pack(pop)

// The P15 lists and kinds, and two lists more.
enum P24_list { P24_LIST_1S_SPECTRA = 14, P24_LIST_ENERGY = 15 };
// Lists and kinds are numbered separately: the 1 s spectra are list 14 but kind 19, the energy
// entries list 15 but kind 20, so the two must not be swapped in a call.
enum P24_kind { P24_KIND_1S_SPECTRUM = 19, P24_KIND_ENERGY = 20 };
#define P24_1S_LIST_COUNT 605000  // the id-list count of lists 14 and 15

// A size check does not prove the layout: two exchanged fields of equal width leave the total
// unchanged and pass.
static_assert(sizeof(P24_params) == 522, "P24_params is 522 bytes");
static_assert(sizeof(P24_status_data) == 200, "P24_status_data is 200 bytes");
static_assert(sizeof(P24_versions) == 383, "P24_versions is 383 bytes");
static_assert(sizeof(P24_memory_usage) == 112, "P24_memory_usage is 112 bytes");
static_assert(sizeof(P24_calibration_methods) == 1598, "P24_calibration_methods is 1598 bytes");
static_assert(sizeof(P24_spectrum_data) == 4220, "P24_spectrum_data is 4220 bytes");
static_assert(sizeof(P24_calib_spectrum) == 4270, "P24_calib_spectrum is 4270 bytes");
static_assert(sizeof(P24_effi_lookup_table) == 12004, "P24_effi_lookup_table is 12004 bytes");
static_assert(sizeof(P24_total_data) == 62, "P24_total_data is 62 bytes");
static_assert(sizeof(P24_connman_data) == 638, "P24_connman_data is 638 bytes");
static_assert(sizeof(P24_assay_results) == 676, "P24_assay_results is 676 bytes");
static_assert(sizeof(P24_identify_results) == 1383, "P24_identify_results is 1383 bytes");
// Six sizes share one assertion, so its message does not tell which record failed.
static_assert(sizeof(P24_survey_entry) == 1276 && sizeof(P24_identify_entry) == 9911 &&
                  sizeof(P24_system_log_entry) == 284 && sizeof(P24_assay_log_entry) == 9204 &&
                  sizeof(P24_calibration_log_entry) == 282 && sizeof(P24_stab_log_entry) == 8480,
              "P24 stored records have the P15 sizes");
static_assert(sizeof(P24_1s_spectrum_entry) == 10388, "P24_1s_spectrum_entry is 10388 bytes");
static_assert(sizeof(P24_energy_entry) == 49200, "P24_energy_entry is 49200 bytes");

#endif
