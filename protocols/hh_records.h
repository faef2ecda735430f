#ifndef ORVANE_PROTOCOLS_HH_RECORDS_H
#define ORVANE_PROTOCOLS_HH_RECORDS_H

// Request records that the handheld generations share: packed, little-endian, built
// zero-filled. A text field holds the UTF-8 bytes of its text cut to the field and
// padded with zeros, without a terminator when the text fills it. Each generation's
// records header names them after itself (P12_ipv4_request is HH_ipv4_request).

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// LED word (8301): bit 0 always set, bit 6 = bit 1 of the argument, bit 9 = bit 0.
typedef struct HH_leds_request {
    uint32_t word;
} HH_leds_request;

// Event filter (8016 request, 8015 reply) of the generations with 8 bytes.
typedef struct HH_event_filter {
    uint32_t filter;            // 0
    uint32_t reserved;          // 4: zero in requests, not read in replies
} HH_event_filter;

// Inhibition (8018 request, 8017 reply).
typedef struct HH_inhibition {
    uint16_t first;             // 0
    uint16_t second;            // 2
} HH_inhibition;

// Two 32-bit values (8420 ADC parameter, 8315 note assignment).
typedef struct HH_two_values {
    int32_t first;              // 0
    int32_t second;             // 4
} HH_two_values;

// Wi-Fi connect (8427).
typedef struct HH_wifi_connect_request {
    uint16_t value;             // 0
    char service[255];          // 2
} HH_wifi_connect_request;

// Wi-Fi autoconnect (8438).
typedef struct HH_autoconnect_request {
    char service[64];           // 0
    uint16_t value;             // 64
} HH_autoconnect_request;

// IPv4 configuration of a network service (8435).
typedef struct HH_ipv4_request {
    char service[64];           // 0
    char method[16];            // 64
    char address[20];           // 80
    char netmask[20];           // 100
    char gateway[20];           // 120
} HH_ipv4_request;

// IPv6 configuration (8436): five texts in argument order.
typedef struct HH_ipv6_request {
    char text1[64];             // 0
    char text2[16];             // 64
    char text3[64];             // 80
    char text4[8];              // 144
    char text5[64];             // 152
    uint8_t zero[16];           // 216
} HH_ipv6_request;

// Name servers (8437).
typedef struct HH_nameservers_request {
    char nameserver[20];        // 0
    char service[32];           // 20
} HH_nameservers_request;

// Calibration-log entry (8320) of the generations with 280 bytes.
typedef struct HH_calib_log_request {
    uint32_t zero;              // 0
    int32_t minus_one;          // 4: always -1
    int32_t value;              // 8
    uint8_t zero_12[12];        // 12
    char text[256];             // 24
} HH_calib_log_request;

// Core depth (8551).
typedef struct HH_core_depth_request {
    float depth;                // 0
    uint8_t zero[64];           // 4
} HH_core_depth_request;

// Cloud assay id (8565): the first, third and second argument, in this order.
typedef struct HH_cloud_assay_id_request {
    int32_t a;                  // 0
    int32_t c;                  // 4
    int32_t b;                  // 8
    uint8_t zero[252];          // 12
} HH_cloud_assay_id_request;

// Bluetooth connect (8573).
typedef struct HH_bt_connect_request {
    int32_t value;              // 0
    char text[32];              // 4
} HH_bt_connect_request;

// Calibration-spectrum save (8350) and download (8353); the fields' meanings are the
// method's (see the protocol classes).
typedef struct HH_calib_spect_request {
    uint16_t first;             // 0: the spectrum slot (or the number of a save)
    char name[16];              // 2
    uint16_t second;            // 18
    uint16_t third;             // 20
} HH_calib_spect_request;

// One 255-byte text (8425, 8426, 8432, 8510, and the pass phrase 8429).
typedef struct HH_text255 {
    char text[255];
} HH_text255;

#pragma pack(pop)

static_assert(sizeof(HH_leds_request) == 4, "LED word is 4 bytes");
static_assert(sizeof(HH_event_filter) == 8, "event filter is 8 bytes");
static_assert(sizeof(HH_inhibition) == 4, "inhibition is 4 bytes");
static_assert(sizeof(HH_two_values) == 8, "two-value request is 8 bytes");
static_assert(sizeof(HH_wifi_connect_request) == 257, "Wi-Fi connect request is 257 bytes");
static_assert(sizeof(HH_autoconnect_request) == 66, "autoconnect request is 66 bytes");
static_assert(sizeof(HH_ipv4_request) == 140, "IPv4 request is 140 bytes");
static_assert(offsetof(HH_ipv4_request, gateway) == 120, "IPv4 request layout");
static_assert(sizeof(HH_ipv6_request) == 232, "IPv6 request is 232 bytes");
static_assert(offsetof(HH_ipv6_request, text4) == 144, "IPv6 request layout");
static_assert(offsetof(HH_ipv6_request, text5) == 152, "IPv6 request layout");
static_assert(sizeof(HH_nameservers_request) == 52, "name-server request is 52 bytes");
static_assert(sizeof(HH_calib_log_request) == 280, "calibration-log request is 280 bytes");
static_assert(offsetof(HH_calib_log_request, text) == 24, "calibration-log request layout");
static_assert(sizeof(HH_core_depth_request) == 68, "core-depth request is 68 bytes");
static_assert(sizeof(HH_cloud_assay_id_request) == 264, "cloud assay-id request is 264 bytes");
static_assert(sizeof(HH_bt_connect_request) == 36, "Bluetooth connect request is 36 bytes");
static_assert(sizeof(HH_calib_spect_request) == 22, "calibration-spectrum request is 22 bytes");
static_assert(offsetof(HH_calib_spect_request, second) == 18, "calibration-spectrum request layout");
static_assert(sizeof(HH_text255) == 255, "text request is 255 bytes");

#endif
