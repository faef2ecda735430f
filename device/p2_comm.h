#ifndef ORVANE_DEVICE_P2_COMM_H
#define ORVANE_DEVICE_P2_COMM_H

#include "link/pdb_comm.h"  // P2_probe, P2_test_probe
#include "link/pxx_comm.h"

#include <cstdint>

// Command set of the spectrometer board of the VN-12 and of the BW-3x family.
// Connection id first, wait flag last; bus address 0; 1000 ms unless noted. Results
// as the frame layer's: 0 ok, 1 refused or an instrument-side error (also a reply
// too short for its fixed record), 255 no reply in time, -1 write failure; -2 for a
// missing buffer, with nothing sent.

#define P2_CMD_GET_SW_VERSION 1001
#define P2_CMD_TEST_USB 1002
#define P2_CMD_GET_OFFSET_ADC0 1003
#define P2_CMD_SET_OFFSET_ADC0 1004
#define P2_CMD_GET_GAIN_ADC0 1005
#define P2_CMD_SET_GAIN_ADC0 1006
#define P2_CMD_GET_LLDISCR 1008
#define P2_CMD_SET_LLDISCR 1009
#define P2_CMD_GET_HIGH_VOLTAGE 1010
#define P2_CMD_SET_HIGH_VOLTAGE 1011
#define P2_CMD_GET_PARAM 1012
#define P2_CMD_GET_ADC0 1013
#define P2_CMD_TEST_XRAM 1016
#define P2_CMD_GET_TEMPERATURE 1017
#define P2_CMD_GET_3_VOLTAGE 1018
#define P2_CMD_START_MEAS 1019
#define P2_CMD_SET_PARAM 1021
#define P2_CMD_SET_PARAM_ACTUAL 1022
#define P2_CMD_LUT_LIN 1023
#define P2_CMD_LUT_SQ 1025
#define P2_CMD_STOP_MEAS 1026
#define P2_CMD_SET_LUT 1027
#define P2_CMD_GET_LUT_CHSUM 1028
#define P2_CMD_SCAN 1032
#define P2_CMD_START_16BIT 1050
#define P2_CMD_GET_OFFSET_CALIBRATION 1055
#define P2_CMD_GET_GAIN_CALIBRATION 1056
#define P2_CMD_SET_LINEARITY_CALIBRATION 1057

#define P2_EVENT_SPECTRUM 2020
#define P2_EVENT_GM_NEUT_TOTAL 2031

#define P2_TIMEOUT_MS 1000
#define P2_LUT_TIMEOUT_MS 10000     // P2_LUT_LIN and P2_Set_LUT
#define P2_LUT_SQ_TIMEOUT_MS 20000
#define P2_FW_VERSION_LEN 8
#define P2_LUT_BLOCK_LEN 512        // data bytes of one look-up-table block
#define P2_LUT_BLOCKS 96            // a table: addresses 14848 + 512 i, then address 0
#define P2_LUT_FIRST_ADDRESS 14848

#pragma pack(push, 1)
// One block of the parameter record; the names are the keys of the parameter pages.
// Bytes not named are the instrument's and go back as they were read.
struct P2_param_block {
    char ident[18];          // identification text, zero-padded; [13..16] the maker's serial code
    uint8_t Flags;
    uint8_t Oscillator;
    uint16_t LLDiscr;
    uint16_t PotHV;
    uint16_t OffsetADC0;
    uint16_t GainADC0;
    uint16_t nch;
    uint16_t ppCs137;
    uint16_t fwhmCs137;      // hundredths
    uint16_t OffsetADC1;
    uint16_t GainADC1;
    uint16_t lutChecksum;    // 0x6001 with the linear table loaded
    uint16_t calOffsetADC0;
    uint16_t calGainADC0;
    uint16_t neutLLDiscr;
    uint16_t calOffsetADC1;
    uint16_t calGainADC1;
    uint8_t reserved50[14];
};

struct P2_param_all {
    P2_param_block defaults;  // "Params.defaults"
    P2_param_block actual;    // "Params.actual"
};

// Event 2031.
struct P2_gm_neut_total {
    int16_t gm_total;
    int16_t neut_total;
};

// The fields of the spectrum event 2020 before its counts.
struct P2_spectrum_header {
    uint32_t live_time;
    uint32_t clock_time;
    uint32_t total_count;
    int16_t channels;  // 0 or less: no counts
    int16_t fwhm;      // hundredths
    uint8_t reserved16[4];
    int16_t sequence;
};
#pragma pack(pop)
static_assert(sizeof(P2_param_block) == 64, "P2 parameter block is 64 bytes");
static_assert(sizeof(P2_param_all) == 128, "P2 parameter record is 128 bytes");
static_assert(sizeof(P2_gm_neut_total) == 4, "P2 totals are 4 bytes");
static_assert(sizeof(P2_spectrum_header) == 22, "P2 spectrum header is 22 bytes");

int P2_Get_SW_Version(int conn, char *version, int wait);  // P2_FW_VERSION_LEN bytes, zeroed first
// Sends the caller's bytes; the 1-byte reply goes to *reply, its length to *reply_len.
int P2_Test_USB(int conn, const void *data, int length, uint8_t *reply, int *reply_len, int wait);
int P2_Get_Offset_ADC0(int conn, uint16_t *raw, int wait);
int P2_Set_Offset_ADC0(int conn, uint16_t value, int wait);
int P2_Get_Gain_ADC0(int conn, int32_t *raw, int wait);
int P2_Set_Gain_ADC0(int conn, uint16_t value, int wait);
int P2_Get_LLDiscr(int conn, uint16_t *raw, int wait);
int P2_Set_LLDiscr(int conn, const uint8_t value[2], int wait);
int P2_Get_High_Voltage(int conn, uint16_t *raw, int wait);
int P2_Set_High_Voltage(int conn, uint16_t value, int wait);
int P2_Get_Param(int conn, P2_param_all *param, int wait);  // zeroed first
int P2_Get_ADC0(int conn, uint16_t *raw, int wait);
int P2_Test_XRAM(int conn, int wait);
int P2_Get_Temperature(int conn, uint16_t *tenths, int wait);
int P2_Get_3_Voltage(int conn, uint16_t raw[3], int wait);
int P2_Start_Meas(int conn, uint16_t time, int wait);
// 1021 with the whole record, then (when that succeeded) 1022 with the actual block
// and 64 zero bytes: the result of the first that fails, or 0.
int P2_Set_Param(int conn, const P2_param_all *param, int wait);
int P2_LUT_LIN(int conn, int wait);
int P2_LUT_SQ(int conn, int wait);
int P2_Stop_Meas(int conn, int wait);
// One block: the address and P2_LUT_BLOCK_LEN data bytes (zeros when data is null);
// *reply receives the instrument's 16-bit answer.
int P2_Set_LUT(int conn, uint16_t address, const uint8_t *data, uint16_t *reply, int wait);
int P2_get_LUT_chsum(int conn, uint16_t *checksum, int wait);
int P2_scan(int conn, uint16_t value, int wait);
int P2_Start_16bit(int conn, uint16_t value, int wait);
int P2_Get_Offset_Calibration(int conn, uint16_t *value, int wait);
int P2_Get_Gain_Calibration(int conn, uint16_t *value, int wait);
int P2_set_linearity_calibration(int conn, int wait);

#endif
