/*
 * Wraps the P6 and P3 command functions in methods that run on the connection id given to bind,
 * pass a wait flag of 1 and turn the result code into a bool. Files on the instrument are reached
 * by the names filename builds, which the log entry reader and the delete methods use. Live
 * readings take another path: the event callback copies the frame into a shared record and posts
 * it, and receiveData later turns that record into the spectrumData signal.
 */
#include "device/p6_protocol.h"

#include "device/p3_comm.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {
const int kWait = 1;
const int kReadChunk = 450;
}

// The 10 is the value type() returns. The callback emits nothing itself, because it runs on the
// connection thread, and it returns 0 whether or not a record could be made.
int device_detail::P6EventSpect(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    P6Protocol::postRecord(user, 10, P6Protocol::recordFromFrame<P6_live_meas_data>(conn, frame, "P6"));
    return 0;
}

P6Protocol::P6Protocol()
{
    // The string spells the type as the spectrumData signal does, since Qt finds the types of
    // queued arguments by name.
    registerRecordType<P6_live_meas_data>("std::shared_ptr<P6_live_meas_data>");
}

P6Protocol::~P6Protocol() = default;

void P6Protocol::bind(int connId, QThread *)
{
    Protocol::bind(connId, nullptr);
    hookEvent(P6_EVENT_LIVE_MEAS, device_detail::P6EventSpect);
}

bool P6Protocol::receiveData(QVariant &data)
{
    // A variant that holds no P6 live record emits nothing and gives false.
    if (auto r = recordOf<P6_live_meas_data>(data)) {
        emit spectrumData(r);
        return true;
    }
    return false;
}

bool P6Protocol::getStatus(P6_status &status) const { return P6_Get_Status(connId(), &status, kWait) == 0; }
bool P6Protocol::getParams(P6_params &params) const { return P6_Get_Params(connId(), &params, kWait) == 0; }
bool P6Protocol::setParams(P6_params &params) const { return P6_Set_Params(connId(), &params, kWait) == 0; }

bool P6Protocol::getMeasLogEntryList(int first, P6_entry_table_rec *entries) const
{
    return entries && P6_Get_Meas_Log_Entry_List(connId(), uint32_t(first), entries, kWait) == 0;
}

bool P6Protocol::clearLogs() const { return P6_Clear_Logs(connId(), 255, kWait) == 0; }

bool P6Protocol::measure(int &value) const
{
    // Received into a local so that value keeps its old content when the command fails.
    int32_t v = 0;
    if (P6_Measure(connId(), &v, kWait) != 0) return false;
    value = v;
    return true;
}

bool P6Protocol::sendEvent(int code) const { return P6_Send_Event(connId(), uint32_t(code), kWait) == 0; }
bool P6Protocol::setState(int state) const { return P6_Set_State(connId(), uint32_t(state), kWait) == 0; }

bool P6Protocol::getState(int *state) const
{
    uint32_t v = 0;
    // A null pointer ends the test first, so no command is sent for it.
    if (!state || P6_Get_State(connId(), &v, kWait) != 0) return false;
    *state = int(v);
    return true;
}

bool P6Protocol::getModelRev(int *rev) const
{
    uint32_t w = 0;
    if (!rev || P3_get_model_rev(connId(), &w, kWait) != 0) return false;
    *rev = int(w);
    return true;
}

bool P6Protocol::setModelRev(int rev) const { return P3_set_model_rev(connId(), uint32_t(rev), kWait) == 0; }

bool P6Protocol::getMemoryUsage(unsigned int &used, unsigned char *text) const
{
    uint32_t u = 0;
    char t[P6_MEMORY_TEXT];
    if (P6_Memory_Usage(connId(), &u, t, int(sizeof t), kWait) != 0) return false;
    used = u;
    // Copies all P6_MEMORY_TEXT bytes and adds no terminator; with a null text only the number is
    // handed out.
    if (text) std::memcpy(text, t, sizeof t);
    return true;
}

bool P6Protocol::getScreen(unsigned char *image) const
{
    return image && P6_Get_Screen(connId(), image, kWait) == 0;
}

bool P6Protocol::writeFile(const QString &name, int operation, unsigned char *data, int length) const
{
    // The byte array has to outlive the command, as constData points into it.
    QByteArray n = name.toUtf8();
    return P6_Write_File(connId(), n.constData(), uint32_t(operation), data, length, kWait) == 0;
}

bool P6Protocol::fileInfo(const QString &name, int &size) const
{
    QByteArray n = name.toUtf8();
    uint32_t s = 0;
    if (P6_File_Info(connId(), n.constData(), &s, kWait) != 0) return false;
    size = int(s);
    return true;
}

bool P6Protocol::readFile(const QString &name, unsigned char *buffer, int start, int length, int *total) const
{
    // Zeroed before the argument checks, so a rejected call also reports 0 bytes.
    if (total) *total = 0;
    // A null buffer is accepted for length 0; the loop then never runs and the result is true.
    if (start < 0 || length < 0 || (length > 0 && !buffer)) return false;
    QByteArray n = name.toUtf8();
    long long offset = start;
    // Summed in 64 bits: start 2147483000 plus length 1000 gives 2147484000, which an int cannot
    // hold.
    const long long end = (long long)start + length;
    while (offset < end) {
        // 1000 bytes from offset 0 are asked for as 450, 450 and 100.
        int want = int(std::min<long long>(kReadChunk, end - offset));
        int got = 0;
        // The buffer is filled from its beginning whatever start is. When a later chunk fails, the
        // earlier ones stay in the buffer and in total although the result is false.
        if (P6_Read_File(connId(), n.constData(), buffer + (offset - start), uint32_t(offset), uint32_t(want),
                         &got, kWait) != 0)
            return false;
        // Zero bytes mean the end of the file; without this exit the offset would stand still and
        // the loop would not end.
        if (got <= 0) break;
        // Advances by what came, not by what was asked: 200 bytes of 450 make the next request
        // start 200 further on.
        offset += got;
        if (total) *total += got;
    }
    return true;
}

QString P6Protocol::filename(FileType type, int number)
{
    // Four digits are a minimum: 7 gives "0007", 12345 stays "12345".
    const QString n = QString::asprintf("%04d", number);
    switch (type) {
    case Measurement: return number == -1 ? QStringLiteral("meas/last.dat") : QStringLiteral("meas/meas%1.dat").arg(n);
    case Note: return QStringLiteral("notes/rec%1.wav").arg(n);
    case Auxiliary:
    case Auxiliary2: return QStringLiteral("aux/aux%1.dat").arg(n);
    }
    // Reached for a value outside the enum; the result is a null string.
    return QString();
}

bool P6Protocol::getMeasLogEntry(int number, P6_meas_log_entry &entry) const
{
    std::unique_ptr<P6_meas_log_entry> e(new P6_meas_log_entry);
    int total = 0;
    if (!readFile(filename(Measurement, number), reinterpret_cast<unsigned char *>(e.get()), 0,
                  int(sizeof entry), &total))
        return false;
    // readFile also returns true when the file ends early, so only the byte count shows that the
    // record is whole. Until then entry is untouched.
    if (total != int(sizeof entry)) return false;
    entry = *e;
    return true;
}

bool P6Protocol::deleteFile(const QString &name) const
{
    QByteArray n = name.toUtf8();
    int r = P6_Write_File(connId(), n.constData(), P6_FILE_DELETE, nullptr, 0, kWait);
    if (r == 0) return true;
    // A refused delete is fine for a file that is not there (a measurement without
    // a note); the information request tells which.
    if (r != PXX_RESULT_REFUSED) return false;
    uint32_t size = 0;
    // Refused here too means there is no such file, which counts as deleted. If the information
    // arrives, the file still exists and the delete failed; no reply also gives false.
    return P6_File_Info(connId(), n.constData(), &size, kWait) == PXX_RESULT_REFUSED;
}

bool P6Protocol::deleteEntry(int number) const
{
    // All three are tried whatever the others gave.
    bool meas = deleteFile(filename(Measurement, number));
    bool note = deleteFile(filename(Note, number));
    bool aux = deleteFile(filename(Auxiliary, number));
    // Combined only now, because && between the calls themselves would skip the remaining files
    // after the first failure.
    return meas && note && aux;
}
