#ifndef ORVANE_DEVICE_P13_COMM_H
#define ORVANE_DEVICE_P13_COMM_H

#include "device/p8_comm.h"
#include "link/pdb_comm.h"

#include <cstdint>

// The QX-07 generation (device type 13): ordinary commands for parameters, the
// measuring head, record deletion and the GPS scanner, and device files for the
// record table, head calibrations, concentration tables, induced-polarisation
// windows, the memory-card image and the measurement files. Connection id first;
// plain commands take the caller's wait flag, file functions always wait. Results
// are the frame layer's or the file transfer's (device/p8_comm.h); a fixed record
// that arrived short gives 1 and leaves the caller's record untouched; -2 for an
// argument out of range, with nothing sent.

#define P13_CMD_GET_PARAMS 8201
#define P13_CMD_SET_PARAMS 8202
#define P13_CMD_GET_STATUS 8203
#define P13_CMD_DELETE_RECORD 8206
#define P13_CMD_GET_HEAD_INFO 8520
#define P13_CMD_SET_HEAD_INFO 8521
#define P13_CMD_RECREATE_PARTITION 8535
#define P13_CMD_GET_GPS_SCANNER 8540
#define P13_CMD_RESET_TABLE_RECORD 8545

#define P13_FILE_RECORD_TABLE "log/info"
#define P13_FILE_HEAD_PARAMS "log/head_params"
#define P13_FILE_CONC_LUT "log/conc_lut"
#define P13_FILE_IP_WINDOWS "log/ip_windows"
#define P13_FILE_SD_RAW "log/sd_raw"

#define P13_FILE_CHUNK 1048575  // the instrument's own limit decides
#define P13_SECTOR 512
#define P13_RECORDS 10000

// Operations of the small file system the memory-card upload drives (first file
// argument of the commit).
#define P13_FILE_MKDIR 1
#define P13_FILE_CREATE 2
#define P13_FILE_APPEND 3
#define P13_FILE_DELETE 4

#pragma pack(push, 1)
struct P13_status {
    uint8_t data[56];
};

// Parameters (commands 8201 / 8202); bytes not named here are carried unchanged.
struct P13_params {
    uint32_t DemagCorr;           // 0
    uint32_t DiamCorr;            // 4
    uint32_t SuscUnits;           // 8
    uint32_t CondUnits;           // 12
    uint32_t BTEnable;            // 16
    uint32_t GPSEnable;           // 20
    uint32_t Audio;               // 24
    uint32_t ScanSweep;           // 28
    uint8_t reserved1[8];         // 32
    uint32_t conc_lut[2];         // 40: numbers of the two active concentration tables
    uint8_t reserved2[8];         // 48
    uint32_t EnableAutoShutdown;  // 56
    uint32_t IpOffTime[2];        // 60: induced-polarisation timing ("Measure time" sets both)
    uint8_t reserved3[4];         // 68
    float IpSampleLength;         // 72
    uint32_t IpSizeUnits;         // 76
    uint32_t IpMUserT1;           // 80
    uint32_t IpMUserT2;           // 84
    float IpSampleDiameter;       // 88
    uint32_t IpSampleHalfCore;    // 92
    uint32_t IpNumStacks;         // 96
    uint32_t IpWindowSlot;        // 100
    uint32_t IpFitCalculation;    // 104
    uint32_t IpVoltageSettings;   // 108
    uint32_t GpsDiscrete3F;       // 112
    uint8_t reserved4[48];        // 116
    uint32_t susc_nominal_count;  // 164: number of susceptibility nominal values in use
    float CondNominal[10];        // 168
    uint32_t cond_nominal_count;  // 208: number of conductivity nominal values in use
    float SuscNominal[10];        // 212
};

// The measuring head.
struct P13_head_info {
    uint32_t id;         // shown in hexadecimal
    uint16_t version[2]; // shown as "%d.%d", version[0] first
    uint32_t id2;        // shown in hexadecimal
    uint32_t caps;       // P13_HEAD_* bits, then the head shape
    uint8_t reserved[2];
};

struct P13_head_calib {
    uint8_t data[396];
};

// Concentration look-up table; the check word is the XOR of the 28 words after it.
struct P13_conc_lut {
    uint32_t checksum;
    char name[12];       // at most 12 characters
    uint8_t table[100];
};

struct P13_record_entry {
    uint32_t number;     // 0: empty slot
    uint32_t present;    // non-zero: the record is there
    uint8_t reserved[4];
};

struct P13_record_table {
    P13_record_entry entry[P13_RECORDS];
};

struct P13_gps_scanner_data {
    uint8_t data[176];
};
#pragma pack(pop)
static_assert(sizeof(P13_status) == 56, "P13_status is 56 bytes");
static_assert(sizeof(P13_params) == 252, "P13_params is 252 bytes");
static_assert(sizeof(P13_head_info) == 18, "P13_head_info is 18 bytes");
static_assert(sizeof(P13_head_calib) == 396, "P13_head_calib is 396 bytes");
static_assert(sizeof(P13_conc_lut) == 116, "P13_conc_lut is 116 bytes");
static_assert(sizeof(P13_record_entry) == 12, "record table entry is 12 bytes");
static_assert(sizeof(P13_record_table) == 120000, "P13_record_table is 120000 bytes");
static_assert(sizeof(P13_gps_scanner_data) == 176, "P13_gps_scanner_data is 176 bytes");

#define P13_HEAD_1KHZ 0x1
#define P13_HEAD_10KHZ 0x2
#define P13_HEAD_100KHZ 0x4
#define P13_HEAD_PIN 0x10000

int P13_Get_Status(int conn, P13_status *status, int wait);
int P13_Get_Params(int conn, P13_params *params, int wait);
int P13_Set_Params(int conn, const P13_params *params, int wait);
// Record number 0 deletes every record.
int P13_Delete_Record(int conn, const uint32_t *number, int wait);
// status (may be null) receives the reply's status byte; non-zero: no head.
int P13_Get_Head_Info(int conn, P13_head_info *info, int *status, int wait);
int P13_Set_Head_Info(int conn, const P13_head_info *info, int *status, int wait);
int P13_Get_Head_Params(int conn, P13_head_calib *calib, uint32_t index);
int P13_Set_Head_Params(int conn, const P13_head_calib *calib, uint32_t index);
int P13_Get_Conc_Lut(int conn, P13_conc_lut *lut, uint32_t index);
int P13_Set_Conc_Lut(int conn, const P13_conc_lut *lut, uint32_t index);
// Template `number`; count (may be null) the bytes read.
int P13_Get_Ip_Windows(int conn, void *buffer, unsigned length, uint32_t number, unsigned *count);
int P13_Set_Ip_Windows(int conn, const void *buffer, unsigned length, uint32_t number);
// Size of a named device file.
int P13_Get_Ip_Windows_Len(int conn, const char *name, uint32_t *size);
// The memory card's size in 512-byte sectors; a failed size read is a failure.
int P13_Get_SD_Raw_Sectors(int conn, uint32_t *sectors);
// count sectors from `first` into buffer (count x 512 bytes); bytes the number read.
int P13_Get_SD_Raw_Data(int conn, void *buffer, unsigned *bytes, uint32_t first, uint32_t count);
int P13_Get_Gps_Scanner(int conn, P13_gps_scanner_data *data, int wait);
int P13_Recreate_Data_Partition(int conn, int wait);
int P13_Reset_TableRecord(int conn, const uint32_t *firstId, int wait);

#endif
