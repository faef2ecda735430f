/*
 * Turns the P13_, P3_ and P8_ command functions into bool methods: each passes connId() with its
 * arguments and reports a result of 0 as true. The objects add no state of their own, so bind has
 * to supply the connection id before any other method is used. Signed arguments are cast to the
 * unsigned types the commands take, with negative lengths refused first. Several outputs pass
 * through a local and reach the caller only after success. Whole files travel through the shared
 * P8 file functions.
 */
#include "device/p13_protocol.h"

#include "device/p3_comm.h"

#include <QByteArray>

#include <cstring>
#include <memory>
#include <new>

namespace {
const int kWait = 1;
const int kTableTimeout = 1000; // the ordinary command time-out
}

P13Protocol::P13Protocol() = default;
P13Protocol::~P13Protocol() = default;

// The thread is ignored: the base class gets nullptr whatever the caller passes, and no event is
// hooked here.
void P13Protocol::bind(int connId, QThread *) { Protocol::bind(connId, nullptr); }

bool P13Protocol::getStatus(P13_status &status) const { return P13_Get_Status(connId(), &status, kWait) == 0; }

bool P13Protocol::getParams(P13_params &params) const { return P13_Get_Params(connId(), &params, kWait) == 0; }

bool P13Protocol::setParams(const P13_params &params) const
{
    return P13_Set_Params(connId(), &params, kWait) == 0;
}

bool P13Protocol::getModelRev(int *rev) const
{
    uint32_t w = 0;
    // The null test comes first, so a null rev fails without a command being sent.
    if (!rev || P3_get_model_rev(connId(), &w, kWait) != 0) return false;
    *rev = int(w);
    return true;
}

bool P13Protocol::setModelRev(int rev) const { return P3_set_model_rev(connId(), uint32_t(rev), kWait) == 0; }

bool P13Protocol::readTableRecord(P13_record_table &table) const
{
    // The table is read into a scratch copy, so a failed transfer cannot leave the caller's table
    // half overwritten. The nothrow form makes a failed allocation return false, and the
    // unique_ptr frees the copy on every early return.
    std::unique_ptr<P13_record_table> t(new (std::nothrow) P13_record_table);
    if (!t) return false;
    unsigned got = 0;
    // The ordinary command time-out per request: a slow link still reads the table whole.
    if (P8_file_read(connId(), P13_FILE_RECORD_TABLE, t.get(), sizeof *t, 0, 0, 65535, &got, kTableTimeout, kWait) != 0)
        return false;
    // Only a transfer of exactly sizeof *t bytes is accepted, so the copy below fills the table
    // completely.
    if (got != sizeof *t) return false;
    std::memcpy(&table, t.get(), got);
    return true;
}

bool P13Protocol::getMeasFileInfo(char *name, int, int &size) const
{
    size = 0;
    uint32_t s = 0;
    if (!name || P8_file_info(connId(), name, &s) != 0) return false;
    size = int(s);
    return true;
}

bool P13Protocol::readMeasFile(char *name, char *buffer, int maximum, int first, int second, int &read) const
{
    read = 0;
    // A negative maximum has to be stopped before the cast: unsigned(-1) is 4294967295, which
    // would no longer bound the transfer to the buffer.
    if (!name || maximum < 0) return false;
    unsigned got = 0;
    if (P8_file_read(connId(), name, buffer, unsigned(maximum), unsigned(first), unsigned(second), 196608, &got,
                     5000, kWait) != 0)
        return false;
    read = int(got);
    return true;
}

bool P13Protocol::deleteRecord(int number) const
{
    // The command takes its argument by address, hence the local. A 0 is passed on without
    // question and deletes every record, so the caller must mean it.
    uint32_t n = uint32_t(number);
    return P13_Delete_Record(connId(), &n, kWait) == 0;
}

bool P13Protocol::getHeadInfo(P13_head_info *info, int *status) const
{
    // With a null info the && ends the expression early: nothing is sent and status is not
    // written.
    return info && P13_Get_Head_Info(connId(), info, status, kWait) == 0;
}

bool P13Protocol::setHeadInfo(P13_head_info *info, int *status) const
{
    return info && P13_Set_Head_Info(connId(), info, status, kWait) == 0;
}

bool P13Protocol::getHeadParams(P13_head_calib *calib, int index) const
{
    return calib && P13_Get_Head_Params(connId(), calib, uint32_t(index)) == 0;
}

bool P13Protocol::setHeadParams(P13_head_calib *calib, int index) const
{
    return calib && P13_Set_Head_Params(connId(), calib, uint32_t(index)) == 0;
}

bool P13Protocol::getConcLut(P13_conc_lut *lut, int number) const
{
    // The number goes out unchecked; keeping it within 1 to 10 is up to the caller.
    return lut && P13_Get_Conc_Lut(connId(), lut, uint32_t(number)) == 0;
}

bool P13Protocol::setConcLut(P13_conc_lut *lut, int number) const
{
    return lut && P13_Set_Conc_Lut(connId(), lut, uint32_t(number)) == 0;
}

bool P13Protocol::getIpWindows(char *buffer, int length, int number) const
{
    if (length < 0) return false;
    return P13_Get_Ip_Windows(connId(), buffer, unsigned(length), uint32_t(number), nullptr) == 0;
}

bool P13Protocol::setIpWindows(char *buffer, int length, int number) const
{
    if (length < 0) return false;
    return P13_Set_Ip_Windows(connId(), buffer, unsigned(length), uint32_t(number)) == 0;
}

bool P13Protocol::getIpWindowsLen(char *name, unsigned int *size) const
{
    uint32_t s = 0;
    if (!name || P13_Get_Ip_Windows_Len(connId(), name, &s) != 0) return false;
    // The size pointer is optional: with null the query still runs and its success is still
    // reported.
    if (size) *size = s;
    return true;
}

bool P13Protocol::getSdRawSectors(unsigned int *sectors) const
{
    uint32_t s = 0;
    if (P13_Get_SD_Raw_Sectors(connId(), &s) != 0) return false;
    if (sectors) *sectors = s;
    return true;
}

bool P13Protocol::getSdRawData(unsigned int first, unsigned int count, char *buffer, unsigned int *bytes) const
{
    unsigned got = 0;
    // The argument order differs from this method's: buffer and byte count come before the range.
    // For count 4 the buffer needs 2048 bytes.
    if (P13_Get_SD_Raw_Data(connId(), buffer, &got, first, count) != 0) return false;
    if (bytes) *bytes = got;
    return true;
}

bool P13Protocol::writeFile(const QString &name, int operation, unsigned char *data, int length) const
{
    if (length < 0) return false;
    // The UTF-8 name is held in a variable because constData() points into it and must stay valid
    // during the whole transfer.
    QByteArray n = name.toUtf8();
    return P8_file_write(connId(), n.constData(), data, unsigned(length), uint32_t(operation), uint32_t(length),
                         P13_FILE_CHUNK, nullptr, 2000, kWait) == 0;
}

bool P13Protocol::getGpsScanner(P13_gps_scanner_data *data) const
{
    return data && P13_Get_Gps_Scanner(connId(), data, kWait) == 0;
}

bool P13Protocol::recreateDataPartition() const { return P13_Recreate_Data_Partition(connId(), kWait) == 0; }

bool P13Protocol::resetTableRecord(int firstId) const
{
    uint32_t id = uint32_t(firstId);
    return P13_Reset_TableRecord(connId(), &id, kWait) == 0;
}
