#ifndef ORVANE_PROTOCOLS_P14_RECORDS_H
#define ORVANE_PROTOCOLS_P14_RECORDS_H

// Records of the P14 generation (VN-20A), packed and little-endian. Where P14 lays a
// record out as P12 (or, for the spectrum block, as P15) does, its type derives from
// that one; the records passed whole carry their bytes for the VN-20A pages.

#include "protocols/p12_records.h"
#include "protocols/p15_records.h"

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

typedef struct P14_params { uint8_t data[708]; } P14_params;    // 8201, 8202

// 8203 reply, event 10007.
typedef struct P14_status {
    uint8_t reserved_0[48];     // 0
    uint8_t stab_flags;         // 48: bit 0 set = stabilised
    uint8_t reserved_49[315];   // 49
} P14_status;

struct P14_versions : P12_versions {};
struct P14_date_time : P12_date_time {};
struct P14_memory_usage : P12_memory_usage {};
struct P14_motion_sensor : P12_motion_sensor {};
struct P14_check_calib : P12_check_calib {};
struct P14_usb_gadget_list : P12_usb_gadget_list {};
struct P14_wifi_ipv4_list : P12_wifi_ipv4_list {};
struct P14_wifi_ipv6_list : P12_wifi_ipv6_list {};
struct P14_calibration_method_name : P12_calibration_method_name {};
struct P14_nuclib_entry : P12_nuclib_entry {};
struct P14_keyboard_data : P12_keyboard_data {};
struct P14_pulse_data : P12_pulse_data {};
struct P14_progress_indication : P12_progress_indication {};
struct P14_assay_results : P12_assay_results {};   // no on-the-fly marker in P14
struct P14_identify_results : P12_identify_results {};
struct P14_message_event : P12_message_event {};

// 8346 reply, 8349 request: the name, seven rows of 142 bytes, the local-background flag.
typedef struct P14_calibration_methods {
    char name[16];              // 0
    uint8_t rows[7][142];       // 16
    int16_t local_background;   // 1010
} P14_calibration_methods;

// The spectrum block, with the dose at 12 and the dose-rate sum at 26 as in P15.
struct P14_spectrum_data : P15_spectrum_data {};

// 8352 request, 8353 reply.
typedef struct P14_calib_spectrum {
    uint16_t slot;              // 0
    char method_name[16];       // 2
    int32_t spectrum_type;      // 18
    uint8_t reserved_22[28];    // 22
    P14_spectrum_data spectrum; // 50
} P14_calib_spectrum;

// Event 10005.
typedef struct P14_total_data {
    uint8_t reserved_0[2];      // 0
    int32_t counter1;           // 2: the total count
    int32_t counter2;           // 6
    uint8_t reserved_10[4];     // 10
    int32_t counter3;           // 14
    uint8_t reserved_18[24];    // 18
} P14_total_data;

typedef struct P14_connman_data { uint8_t data[638]; } P14_connman_data;  // event 10013
typedef struct P14_hole_state { uint8_t data[1000]; } P14_hole_state;    // 8550 reply

// A pallet (8540 request, 8552 reply, record kind 15).
typedef struct P14_pallet_entry {
    int32_t number;             // 0: the key the pallet's holes are filed under
    uint32_t time;              // 4: seconds since 1970-01-01 UTC
    char location[32];          // 8
    char name[32];              // 40
    float value_72;             // 72
    uint32_t rows;              // 76
    uint32_t columns;           // 80
    uint8_t reserved_84[32];    // 84
} P14_pallet_entry;

// The hole request (8545 with the depth, 8554 without).
typedef struct P14_hole_request {
    int32_t row;                // 0
    int32_t column;             // 4
    float depth;                // 8
    uint32_t state;             // 12: 0 in a request; the hole's state in the 8554 reply
    uint8_t zero[24];           // 16
} P14_hole_request;

#pragma pack(pop)

// Lists and record kinds of the VN-20A record store. The sub-lists take the parent's
// key as the count of their id list.
enum P14_list { P14_LIST_LOG = 3, P14_LIST_PALLETS = 12, P14_LIST_HOLES = 15, P14_LIST_HOLE_SURVEYS = 16,
                P14_LIST_HOLE_ASSAYS = 17, P14_LIST_HOLE_SPECTRA = 18 };
enum P14_kind { P14_KIND_IDS = 1, P14_KIND_SURVEY = 3, P14_KIND_LOG = 5, P14_KIND_ASSAY = 11,
                P14_KIND_PALLET = 15, P14_KIND_HOLE = 16, P14_KIND_HOLE_SPECTRUM = 17 };

inline bool P14_is_stabilised(const P14_status &s) { return (s.stab_flags & 1) != 0; }

static_assert(sizeof(P14_params) == 708, "P14_params is 708 bytes");
static_assert(sizeof(P14_status) == 364, "P14_status is 364 bytes");
static_assert(sizeof(P14_versions) == 415, "P14_versions is 415 bytes");
static_assert(sizeof(P14_memory_usage) == 92, "P14_memory_usage is 92 bytes");
static_assert(sizeof(P14_calibration_method_name) == 324, "P14_calibration_method_name is 324 bytes");
static_assert(sizeof(P14_calibration_methods) == 1012, "P14_calibration_methods is 1012 bytes");
static_assert(offsetof(P14_calibration_methods, local_background) == 1010, "P14_calibration_methods layout");
static_assert(sizeof(P14_spectrum_data) == 4220, "P14_spectrum_data is 4220 bytes");
static_assert(sizeof(P14_calib_spectrum) == 4270, "P14_calib_spectrum is 4270 bytes");
static_assert(sizeof(P14_total_data) == 42, "P14_total_data is 42 bytes");
static_assert(sizeof(P14_connman_data) == 638, "P14_connman_data is 638 bytes");
static_assert(sizeof(P14_assay_results) == 676, "P14_assay_results is 676 bytes");
static_assert(sizeof(P14_identify_results) == 1383, "P14_identify_results is 1383 bytes");
static_assert(sizeof(P14_hole_state) == 1000, "P14_hole_state is 1000 bytes");
static_assert(sizeof(P14_pallet_entry) == 116, "P14_pallet_entry is 116 bytes");
static_assert(offsetof(P14_pallet_entry, columns) == 80, "P14_pallet_entry layout");
static_assert(sizeof(P14_hole_request) == 40, "P14_hole_request is 40 bytes");

#endif
