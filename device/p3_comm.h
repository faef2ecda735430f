#ifndef ORVANE_DEVICE_P3_COMM_H
#define ORVANE_DEVICE_P3_COMM_H

#include "link/pdb_comm.h"  // P3_probe, P3_test_probe and the identification pairs
#include "link/pxx_comm.h"

#include <cstdint>

// The command set every instrument generation answers: firmware version, serial
// number, clock, model revision word, external flash, firmware programming and
// restart. Each function takes the connection id first and (except P3_restart) a
// wait flag last, and returns the frame layer's result: 0 ok, 1 refused or an
// instrument-side error (also a reply too short for its fixed record), 255 no reply
// in time, -1 write failure; -2 for an argument out of range, with nothing sent.

#define P3_CMD_GET_FW_VERSION 8001
#define P3_CMD_GET_TIME 8002
#define P3_CMD_SET_TIME 8003
#define P3_CMD_GET_SERIAL 8007
#define P3_CMD_GET_MODEL_REV 8008
#define P3_CMD_RESTART 8021
#define P3_CMD_ERASE_EXT_FLASH 8100
#define P3_CMD_READ_EXT_FLASH 8101
#define P3_CMD_WRITE_EXT_FLASH 8102
#define P3_CMD_FLASH_FW 8103
#define P3_CMD_SET_SERIAL 8104
#define P3_CMD_SET_MODEL_REV 8105

#define P3_SERIAL_LEN 8              // serial text; received into 9 zeroed bytes
#define P3_FW_VERSION_LEN 8          // version text; received into 8 zeroed bytes
#define P3_EXT_FLASH_READ_LEN 64     // bytes of one flash read
#define P3_EXT_FLASH_WRITE_MAX (PXX_MAX_PAYLOAD - 2)  // data bytes after the page number
#define P3_FLASH_FW_TIMEOUT_MS 50000                  // the instrument answers once it has programmed itself

#pragma pack(push, 1)
// The instrument clock.
struct P3_time {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};
#pragma pack(pop)
static_assert(sizeof(P3_time) == 24, "clock record is 24 bytes");

// version: 8 bytes, zeroed first; the text ends at its first zero byte or after 8.
int P3_get_fw_version(int conn, char *version, int wait);
// serial: 9 bytes, zeroed first, or null to ask without taking the reply (probes).
int P3_get_serial(int conn, char *serial, int wait);
// The same within the caller's time-out (P3_get_serial waits the ordinary 1000 ms).
int P3_read_serial(int conn, char *serial, int timeout_ms, int wait);
// The 8 bytes of serial text as they are.
int P3_set_serial(int conn, const char *serial, int wait);
int P3_get_time(int conn, P3_time *time, int wait);
int P3_set_time(int conn, const P3_time *time, int wait);
int P3_get_model_rev(int conn, uint32_t *rev, int wait);
int P3_set_model_rev(int conn, uint32_t rev, int wait);
// Up to 180 s. value receives the reply header's 16-bit value (the page size the
// instrument writes with), 0 when no reply came.
int P3_erase_ext_flash(int conn, int *value, int wait);
// data: P3_EXT_FLASH_READ_LEN bytes.
int P3_read_ext_flash(int conn, uint16_t page, uint8_t *data, int wait);
// length: at most P3_EXT_FLASH_WRITE_MAX, else -2.
int P3_write_ext_flash(int conn, uint16_t page, const uint8_t *data, unsigned length, int wait);
// Programs the image held in the external flash: scrambled 0 or 1, checksum of the
// raw image. Up to 50 s.
int P3_flash_FW(int conn, int scrambled, uint32_t checksum, int wait);
// Sends the restart request without waiting: 0 when the frame was written.
int P3_restart(int conn);

#endif
