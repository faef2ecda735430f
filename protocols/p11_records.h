#ifndef ORVANE_PROTOCOLS_P11_RECORDS_H
#define ORVANE_PROTOCOLS_P11_RECORDS_H

// Records of the P11 generation (the PL-2), as the instrument lays them out:
// packed, little-endian, every field at its fixed byte offset. Texts are UTF-8
// in fixed fields, zero-filled when shorter and without a terminator when full.
// Bytes named reserved_<offset> are carried as they came.

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// Instrument user (record-store kind 13 of list 10; request of command 8460).
// The password is never shown, logged or exported.
typedef struct P11_users_entry {
    uint32_t id;                // 0: 0 in a record that creates a user
    uint32_t reserved_4;        // 4: 0 in records the console sends
    char name[32];              // 8
    char phone[32];             // 40
    char password[32];          // 72
    uint32_t operation;         // 104: 0 create, 1 modify (records the console sends)
} P11_users_entry;

// Identification metadata (record-store kind 15; request of command 8309).
typedef struct P11_ident_metadata_entry {
    uint8_t reserved_0[8];      // 0
    uint32_t user_id;           // 8: instrument user (kind 13), 0 = none
    char distance[32];          // 12
    char shielding[38];         // 44: to the end of the record
} P11_ident_metadata_entry;

// One nuclide of an identification.
typedef struct P11_ident_nuclide {
    uint8_t reserved_0[4];      // 0
    char name[32];              // 4
    uint32_t category;          // 36: 1 SNM, 2 industrial, 3 medical, 4 suspicious, 5 NORM, 6 fission product
    uint8_t reserved_40[52];    // 40
    float confidence;           // 92: percent
} P11_ident_nuclide;

// One identification template of the instrument's analysis.
typedef struct P11_ident_template {
    uint32_t used;              // 0
    uint8_t reserved_4[4];      // 4
    char name[36];              // 8
    double threshold;           // 44
} P11_ident_template;

#define P11_IDENTIFY_MAX_NUCLIDES 32
#define P11_IDENTIFY_MAX_TEMPLATES 64

// Stored identification record (record-store kind 2 of list 2). The counts of
// nuclides and templates may claim more than there is room for; readers clamp
// them to the arrays.
typedef struct P11_identify_entry {
    uint32_t id;                // 0: the record's own id
    uint32_t time;              // 4: seconds since 1970-01-01 00:00:00 UTC
    uint32_t ident_time;        // 8
    uint32_t note_id;           // 12: voice note, 0 = none
    uint32_t flags;             // 16
    uint32_t geiger_total;      // 20
    uint32_t neutrons_total;    // 24: neutron gross counts
    float dose;                 // 28
    uint32_t metadata_id;       // 32: metadata record (kind 15), 0 = none
    uint8_t reserved_36[64];    // 36
    uint32_t gps_satellites;    // 100
    float latitude;             // 104: degrees, negative = south
    float longitude;            // 108: degrees, negative = west
    float altitude;             // 112: metres
    uint8_t reserved_116[16];   // 116
    uint16_t fwhm_1024;         // 132: hundredths of a percent
    uint8_t reserved_134[24];   // 134
    float calibration_1024[3];  // 158: a0, a1, a2
    uint8_t reserved_170[68];   // 170
    uint32_t clock_time;        // 238: real time of the 1024-channel spectrum, microseconds
    uint32_t live_time;         // 242: live time of the 1024-channel spectrum, microseconds
    uint8_t reserved_246[110];  // 246
    uint32_t counts_1024[1024]; // 356
    uint32_t after_counts_1024; // 4452
    uint8_t reserved_4456[1024];// 4456
    uint16_t fwhm_256;          // 5480: hundredths of a percent
    uint8_t reserved_5482[24];  // 5482
    float calibration_256[3];   // 5506: a0, a1, a2
    uint8_t reserved_5518[68];  // 5518
    uint32_t clock_time_256;    // 5586
    uint32_t live_time_256;     // 5590
    uint8_t reserved_5594[110]; // 5594
    uint32_t counts_256[256];   // 5704
    uint8_t reserved_6728[4112];// 6728
    uint32_t nuclides_count;    // 10840
    P11_ident_nuclide nuclides[P11_IDENTIFY_MAX_NUCLIDES];   // 10844
    float gain;                 // 13916
    float high_voltage;         // 13920
    uint8_t analysis_version[4];   // 13924
    uint8_t templates_version[4];  // 13928
    uint32_t templates_count;   // 13932
    P11_ident_template templates[P11_IDENTIFY_MAX_TEMPLATES]; // 13936
} P11_identify_entry;

#pragma pack(pop)

static_assert(sizeof(P11_users_entry) == 108, "P11_users_entry is 108 bytes");
static_assert(offsetof(P11_users_entry, name) == 8, "P11_users_entry layout");
static_assert(offsetof(P11_users_entry, phone) == 40, "P11_users_entry layout");
static_assert(offsetof(P11_users_entry, password) == 72, "P11_users_entry layout");
static_assert(offsetof(P11_users_entry, operation) == 104, "P11_users_entry layout");
static_assert(sizeof(P11_ident_metadata_entry) == 82, "P11_ident_metadata_entry is 82 bytes");
static_assert(offsetof(P11_ident_metadata_entry, user_id) == 8, "P11_ident_metadata_entry layout");
static_assert(offsetof(P11_ident_metadata_entry, distance) == 12, "P11_ident_metadata_entry layout");
static_assert(offsetof(P11_ident_metadata_entry, shielding) == 44, "P11_ident_metadata_entry layout");
static_assert(sizeof(P11_ident_nuclide) == 96, "P11_ident_nuclide is 96 bytes");
static_assert(sizeof(P11_ident_template) == 52, "P11_ident_template is 52 bytes");
static_assert(offsetof(P11_ident_template, threshold) == 44, "P11_ident_template layout");
static_assert(sizeof(P11_identify_entry) == 17264, "P11_identify_entry is 17264 bytes");
static_assert(offsetof(P11_identify_entry, neutrons_total) == 24, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, metadata_id) == 32, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, latitude) == 104, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, altitude) == 112, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, fwhm_1024) == 132, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, calibration_1024) == 158, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, clock_time) == 238, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, live_time) == 242, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, counts_1024) == 356, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, after_counts_1024) == 4452, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, fwhm_256) == 5480, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, calibration_256) == 5506, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, clock_time_256) == 5586, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, counts_256) == 5704, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, nuclides_count) == 10840, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, nuclides[0].name) == 10848, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, nuclides[0].category) == 10880, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, nuclides[0].confidence) == 10936, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, gain) == 13916, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, high_voltage) == 13920, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, analysis_version) == 13924, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, templates_version) == 13928, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, templates_count) == 13932, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, templates) == 13936, "P11_identify_entry layout");

#endif
