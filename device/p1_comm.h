#ifndef ORVANE_DEVICE_P1_COMM_H
#define ORVANE_DEVICE_P1_COMM_H

#include "link/pdb_comm.h"  // P1_probe, P1_test_probe
#include "link/pxx_comm.h"

#include <cstdint>

// Command set of the oldest handheld spectrometer electronics (BW-21). Every function
// takes the connection id first and a wait flag last, sends with bus address 0 and a
// 1000 ms time-out, and returns the frame layer's result: 0 ok, 1 refused or an
// instrument-side error (also a reply too short for its fixed record), 255 no reply
// in time, -1 write failure; -2 for a missing buffer, with nothing sent.

#define P1_CMD_GET_SW_VERSION 1001
#define P1_CMD_GET_PARAM 1013
#define P1_CMD_TEST_XRAM 1016
#define P1_CMD_START_MEAS 1019
#define P1_CMD_SET_PARAM 1022
#define P1_CMD_STOP_MEAS 1026
#define P1_CMD_START_12BIT 1050
#define P1_CMD_BUZZER_TEST 1101
#define P1_CMD_BUTTON_TEST 1104
#define P1_CMD_SET_LLDISCR 1106
#define P1_CMD_SET_OFFSET_ADC 1107
#define P1_CMD_SET_HIGH_VOLTAGE 1108
#define P1_CMD_GET_HIGH_VOLTAGE 1109
#define P1_CMD_SET_BACKLIGHT 1110
#define P1_CMD_GET_4_VOLTAGE 1113
#define P1_CMD_GET_TEMPERATURE 1115
#define P1_CMD_GET_VOLTAGE 1116
#define P1_CMD_GET_CURRENT 1117
#define P1_CMD_GET_ACCUM_CURRENT 1118

#define P1_EVENT_SPECTRUM 2020
#define P1_EVENT_TOTAL_COUNT 2030
#define P1_EVENT_BUTTON 2105

#define P1_TIMEOUT_MS 1000
#define P1_FW_VERSION_LEN 8
#define P1_TEMPERATURE_REPLY_MAX 10  // the instrument may send more than the value
#define P1_SPECTRUM_CHANNELS 256

// Flag bits of P1_param::flags.
#define P1_FLAG_HIGH_LOUDNESS 0x01
#define P1_FLAG_BUZZER_ENABLED 0x02
#define P1_FLAG_BACKLIGHT_ENABLED 0x04
#define P1_FLAG_BUTTON_BEEP 0x08

#pragma pack(push, 1)
// The parameter block. Named fields are those the BW-21 parameter page edits (named
// after its keys); every other byte is the instrument's and goes back as it was read.
struct P1_param {
    uint8_t reserved0[18];
    uint8_t flags;       // P1_FLAG_*
    uint8_t reserved19;
    uint8_t gainADC;
    uint8_t reserved21[2];
    uint8_t offsetADC;
    uint8_t alarmGAMMA;  // false-alarm rate index: 0 "1E-1" ... 5 "1E-6"
    uint8_t LLDiscr;
    uint8_t reserved26[8];
    uint16_t potHV;
    uint8_t reserved36[4];
    uint16_t ppCs;       // Cs-137 peak position, tenths of a channel
    uint16_t fwhmCs;     // FWHM of Cs-137, tenths
};

// Payload of the spectrum event 2020.
struct P1_spectrum_event {
    uint8_t reserved0[4];
    uint32_t sequence;
    uint8_t reserved8[8];
    uint32_t live_time;
    uint32_t clock_time;
    uint32_t total_count;
    uint8_t reserved28[12];
    uint16_t counts[P1_SPECTRUM_CHANNELS];
};
#pragma pack(pop)
static_assert(sizeof(P1_param) == 44, "P1 parameter block is 44 bytes");
static_assert(sizeof(P1_spectrum_event) == 552, "P1 spectrum event is 552 bytes");
#define P1_SPECTRUM_HEADER_LEN 40  // the event fields before the counts

// version: P1_FW_VERSION_LEN bytes, zeroed first.
int P1_Get_SW_Version(int conn, char *version, int wait);
// The whole block, zeroed first.
int P1_Get_Param(int conn, P1_param *param, int wait);
int P1_Set_Param(int conn, const P1_param *param, int wait);
int P1_Test_XRAM(int conn, int wait);
int P1_Start_Meas(int conn, uint16_t time, uint16_t flag, int wait);
int P1_Stop_Meas(int conn, int wait);
int P1_Start_12bit(int conn, uint16_t value, int wait);
int P1_Buzzer_Test(int conn, int wait);
// Sends the caller's bytes; the reply goes into reply (at most reply_size bytes, the
// count in *reply_len).
int P1_Button_Test(int conn, const void *data, int length, void *reply, int reply_size, int *reply_len,
                   int wait);
int P1_Set_LLDiscr(int conn, uint16_t value, int wait);
int P1_Set_OffsetADC(int conn, uint16_t value, int wait);
int P1_Set_High_Voltage(int conn, uint16_t value, int wait);
int P1_Get_High_Voltage(int conn, int16_t *value, int wait);
int P1_Set_Backlight(int conn, int8_t value, int wait);
// values: four 16-bit readings in reply order.
int P1_Get_4_Voltage(int conn, int16_t values[4], int wait);
// Tenths of a degree.
int P1_Get_Temperature(int conn, uint16_t *tenths, int wait);
int P1_Get_Voltage(int conn, int16_t *value, int wait);
int P1_Get_Current(int conn, int16_t *value, int wait);
int P1_Get_Accum_Current(int conn, int16_t *value, int wait);

#endif
