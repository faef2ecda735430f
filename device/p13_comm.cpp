/*
 * Wraps each operation of the instrument in one blocking call that checks its pointers where
 * needed, then goes one of two ways. Small records travel as a command with a payload or a reply
 * record, through command; calibrations, tables, windows and card sectors travel as device files,
 * mostly through read_record and write_record. Nothing is kept between calls, so the connection id
 * and the buffers are all the state there is.
 */
#include "device/p13_comm.h"

#include "device/whole_reply.h"
#include "link/log.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

int command(int conn, int code, const void *payload, int payload_len, void *record, int size, int *status,
            int timeout, int wait)
{
    return whole_reply::request("P13", false, conn, 0, code, payload, payload_len, record, size, timeout, wait,
                                status);
}

// Reads into a buffer of its own and copies at the end, so a failed or short transfer never leaves
// the caller with half a record. A transfer error is passed on as it came; -1 means the buffer
// could not be allocated.
int read_record(int conn, const char *name, void *record, unsigned size, uint32_t a1, int timeout)
{
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[size]);
    if (!buf) return -1;
    unsigned got = 0;
    int r = P8_file_read(conn, name, buf.get(), size, a1, 0, P13_FILE_CHUNK, &got, timeout, 1);
    if (r != 0) return r;
    if (got < size) {
        log_write("P13", "%d:%s (%u) holds %u bytes, %u expected\n", conn, name, unsigned(a1), got, size);
        return PXX_RESULT_REFUSED;
    }
    std::memcpy(record, buf.get(), size);
    return 0;
}

int write_record(int conn, const char *name, const void *record, unsigned size, uint32_t a1, uint32_t a2,
                 int timeout)
{
    return P8_file_write(conn, name, record, size, a1, a2, P13_FILE_CHUNK, nullptr, timeout, 1);
}

} // namespace

int P13_Get_Status(int conn, P13_status *status, int wait)
{
    if (!status) return -2;
    return command(conn, P13_CMD_GET_STATUS, nullptr, 0, status, int(sizeof *status), nullptr, 1000, read_wait(wait));
}

int P13_Get_Params(int conn, P13_params *params, int wait)
{
    if (!params) return -2;
    return command(conn, P13_CMD_GET_PARAMS, nullptr, 0, params, int(sizeof *params), nullptr, 1000, read_wait(wait));
}

// Sends the whole record, reserved bytes included, so start from one filled by P13_Get_Params and
// change the fields wanted.
int P13_Set_Params(int conn, const P13_params *params, int wait)
{
    if (!params) return -2;
    return command(conn, P13_CMD_SET_PARAMS, params, int(sizeof *params), nullptr, 0, nullptr, 3000, wait);
}

// A null pointer is refused, not taken as number 0, which would delete every record.
int P13_Delete_Record(int conn, const uint32_t *number, int wait)
{
    if (!number) return -2;
    return command(conn, P13_CMD_DELETE_RECORD, number, 4, nullptr, 0, nullptr, 3000, wait);
}

int P13_Get_Head_Info(int conn, P13_head_info *info, int *status, int wait)
{
    if (!info) return -2;
    return command(conn, P13_CMD_GET_HEAD_INFO, nullptr, 0, info, int(sizeof *info), status, 1000, read_wait(wait));
}

int P13_Set_Head_Info(int conn, const P13_head_info *info, int *status, int wait)
{
    if (!info) return -2;
    return command(conn, P13_CMD_SET_HEAD_INFO, info, int(sizeof *info), nullptr, 0, status, 1000, wait);
}

int P13_Get_Head_Params(int conn, P13_head_calib *calib, uint32_t index)
{
    if (!calib) return -2;
    return read_record(conn, P13_FILE_HEAD_PARAMS, calib, sizeof *calib, index, 5000);
}

int P13_Set_Head_Params(int conn, const P13_head_calib *calib, uint32_t index)
{
    if (!calib) return -2;
    return write_record(conn, P13_FILE_HEAD_PARAMS, calib, sizeof *calib, index, 0, 5000);
}

int P13_Get_Conc_Lut(int conn, P13_conc_lut *lut, uint32_t index)
{
    if (!lut) return -2;
    return read_record(conn, P13_FILE_CONC_LUT, lut, sizeof *lut, index, 2000);
}

// The table goes out as given: the caller must already have set its check word, as nothing here
// computes it.
int P13_Set_Conc_Lut(int conn, const P13_conc_lut *lut, uint32_t index)
{
    if (!lut) return -2;
    return write_record(conn, P13_FILE_CONC_LUT, lut, sizeof *lut, index, 0, 2000);
}

// Reads straight into the caller's buffer and, unlike read_record, does not treat a short file as
// an error; *count tells how much of the buffer is filled.
int P13_Get_Ip_Windows(int conn, void *buffer, unsigned length, uint32_t number, unsigned *count)
{
    return P8_file_read(conn, P13_FILE_IP_WINDOWS, buffer, length, number, 0, P13_FILE_CHUNK, count, 2000, 1);
}

// The length goes along a second time as the file's second argument, where the fixed records send
// 0.
int P13_Set_Ip_Windows(int conn, const void *buffer, unsigned length, uint32_t number)
{
    return write_record(conn, P13_FILE_IP_WINDOWS, buffer, length, number, length, 2000);
}

int P13_Get_Ip_Windows_Len(int conn, const char *name, uint32_t *size)
{
    return P8_file_info(conn, name, size);
}

int P13_Get_SD_Raw_Sectors(int conn, uint32_t *sectors)
{
    return P8_file_info(conn, P13_FILE_SD_RAW, sectors);
}

int P13_Get_SD_Raw_Data(int conn, void *buffer, unsigned *bytes, uint32_t first, uint32_t count)
{
    if (bytes) *bytes = 0;
    // Multiplied in 64 bits so that the limit can be tested: 8388607 sectors give 4294966784 bytes
    // and pass, while 8388608 give 2^32, which would wrap to 0 in 32 bits, and are refused with
    // *bytes already 0.
    unsigned long long length = (unsigned long long)count * P13_SECTOR;
    if (length > 0xFFFFFFFFull) return -2;
    return P8_file_read(conn, P13_FILE_SD_RAW, buffer, unsigned(length), first, count, P13_FILE_CHUNK, bytes, 2000,
                        1);
}

int P13_Get_Gps_Scanner(int conn, P13_gps_scanner_data *data, int wait)
{
    if (!data) return -2;
    return command(conn, P13_CMD_GET_GPS_SCANNER, nullptr, 0, data, int(sizeof *data), nullptr, 1000, read_wait(wait));
}

// Has the longest timeout here, 20000 against 1000 to 5000 for the other commands.
int P13_Recreate_Data_Partition(int conn, int wait)
{
    return command(conn, P13_CMD_RECREATE_PARTITION, nullptr, 0, nullptr, 0, nullptr, 20000, wait);
}

int P13_Reset_TableRecord(int conn, const uint32_t *firstId, int wait)
{
    if (!firstId) return -2;
    return command(conn, P13_CMD_RESET_TABLE_RECORD, firstId, 4, nullptr, 0, nullptr, 5000, wait);
}
