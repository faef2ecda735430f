/*
 * Wraps the P5 command functions for callers that want a plain success flag: each method makes one
 * waited call and reports whether its result was 0. Live measurements take another path: bind
 * hooks the event, P5EventSpect decodes the frame into a shared record and posts it to the device
 * object, and receiveData turns such a value into the spectrumData signal. File and note transfers
 * are single requests, so a caller with more data than one request holds must split it and move
 * the offset on itself.
 */
#include "device/p5_protocol.h"

#include "device/pxx_device.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstring>

namespace {

// The command functions also return before filling their outputs when wait is 0, so the methods
// here can take result 0 as "outputs valid" only because they wait.
const int kWait = 1;
const int kType = 5;

// The limit counts bytes after the conversion, not characters: twenty "é" make 40 bytes, of which
// 32, or sixteen letters, are kept.
QByteArray fileName(const QString &name) { return name.toUtf8().left(P5_FILE_NAME_LEN); }

} // namespace

namespace device_detail {

// user must be the PXXDevice pointer itself, as the cast from void * is unchecked. postEvent may
// be called from any thread and takes ownership of the event, and the shared pointer inside keeps
// the record alive until delivery. A frame that gives no record is dropped, and the return value
// is 0 either way.
int P5EventSpect(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    auto r = P5Protocol::decodeLiveMeas(conn, frame);
    auto *device = static_cast<PXXDevice *>(user);
    if (r && device)
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, QVariant::fromValue(r)), Qt::NormalEventPriority);
    return 0;
}

} // namespace device_detail

P5Protocol::P5Protocol()
{
    // The same record type goes in under two names, because Qt looks up the argument type of a
    // queued signal by its spelled name.
    registerRecordType<P5_live_meas_data>("std::shared_ptr<P5_live_meas_data>");
    registerRecordType<P5_live_meas_data>("std::tr1::shared_ptr<P5_live_meas_data>");
}

P5Protocol::~P5Protocol() = default;

void P5Protocol::bind(int connId, QThread *)
{
    // The thread argument is ignored and the base class gets null in its place.
    Protocol::bind(connId, nullptr);
    hookEvent(P5_EVENT_LIVE_MEAS, device_detail::P5EventSpect);
}

bool P5Protocol::getStatus(P5_status &status) const
{
    P5_status s;
    if (P5_Get_Status(connId(), &s, kWait) != 0) return false;
    status = s;
    return true;
}

bool P5Protocol::getParams(P5_params &params) const
{
    // P5_Get_Params zeroes its target before it sends, so reading straight into params would wipe
    // the caller's values on a failure. The 4096-byte scratch record is kept off the stack.
    auto p = std::make_unique<P5_params>();
    if (P5_Get_Params(connId(), p.get(), kWait) != 0) return false;
    params = *p;
    return true;
}

bool P5Protocol::setParams(const P5_params &params) const { return P5_Set_Params(connId(), &params, kWait) == 0; }

bool P5Protocol::getMeasLogEntryList(int first, P5_entry_table_rec *list) const
{
    if (!list) return false;
    P5_entry_table_rec l;
    if (P5_Get_Meas_Log_Entry_List(connId(), uint32_t(first), &l, kWait) != 0) return false;
    *list = l;
    return true;
}

bool P5Protocol::getMeasLogEntry(int number, P5_meas_log_entry *entry) const
{
    if (!entry) return false;
    P5_meas_log_entry e;
    // The part word is fixed at 0, so other parts of an entry cannot be asked for through this
    // method.
    if (P5_Get_Meas_Log_Entry(connId(), uint32_t(number), 0, &e, kWait) != 0) return false;
    *entry = e;
    return true;
}

bool P5Protocol::getNoteInfo(int note, int &info) const
{
    uint32_t v = 0;
    if (P5_Get_Note_Info(connId(), uint32_t(note), &v, kWait) != 0) return false;
    info = int(v);
    return true;
}

bool P5Protocol::getNote(int note, void *buffer, int offset, int length, int *count) const
{
    // Negative values are refused here because the casts below would turn them into huge unsigned
    // ones.
    if (!buffer || length < 0 || offset < 0) return false;
    int n = 0;
    if (P5_Get_Note(connId(), uint32_t(note), buffer, uint32_t(offset), uint32_t(length), &n, kWait) != 0)
        return false;
    if (count) *count = n;
    return true;
}

bool P5Protocol::deleteEntry(int number) const { return P5_Delete_Entry(connId(), uint32_t(number), 1, kWait) == 0; }
bool P5Protocol::clearLogs() const { return P5_Clear_Logs(connId(), 255, kWait) == 0; }

bool P5Protocol::measure(int &value) const
{
    int32_t v = 0;
    if (P5_Measure(connId(), &v, kWait) != 0) return false;
    value = v;
    return true;
}

bool P5Protocol::sendEvent(int code) const { return P5_Send_Event(connId(), uint32_t(code), kWait) == 0; }
bool P5Protocol::setState(int state) const { return P5_Set_State(connId(), uint32_t(state), kWait) == 0; }

bool P5Protocol::getState(int *state) const
{
    uint32_t v = 0;
    // The null test comes first, so nothing is sent when there is nowhere to put the answer.
    if (!state || P5_Get_State(connId(), &v, kWait) != 0) return false;
    *state = int(v);
    return true;
}

bool P5Protocol::setModelRev(int word) const { return P5_set_model_rev(connId(), uint32_t(word), kWait) == 0; }

bool P5Protocol::getModelRev(int *word) const
{
    uint32_t v = 0;
    if (!word || P5_get_model_rev(connId(), &v, kWait) != 0) return false;
    *word = int(v);
    return true;
}

bool P5Protocol::getMemoryUsage(unsigned int &used, unsigned char *text) const
{
    if (!text) return false;
    uint32_t u = 0;
    // The command clears all 2044 bytes before it copies the text, however short the reply, so a
    // smaller buffer would be overrun. On a failure text is left as it was.
    if (P5_Memory_Usage(connId(), &u, text, P5_MEMORY_TEXT_MAX, kWait) != 0) return false;
    used = u;
    return true;
}

bool P5Protocol::writeFile(const QString &name, int operation, const void *data, int length) const
{
    if (length < 0) return false;
    const QByteArray n = fileName(name);
    // More than 4056 bytes fails with nothing sent; 10000 bytes need three calls of 4056, 4056 and
    // 1888.
    return P5_Write_File(connId(), n.constData(), uint32_t(operation), data, uint32_t(length), kWait) == 0;
}

bool P5Protocol::readFile(const QString &name, void *buffer, int offset, int length, int *count) const
{
    if (!buffer || length < 0 || offset < 0) return false;
    const QByteArray n = fileName(name);
    int got = 0;
    // One reply brings at most 3996 bytes, even when length is larger. A 10000-byte file is read
    // at offsets 0, 3996 and 7992, so the caller should advance by *count and not by length.
    if (P5_Read_File(connId(), n.constData(), buffer, uint32_t(offset), uint32_t(length), &got, kWait) != 0)
        return false;
    if (count) *count = got;
    return true;
}

std::shared_ptr<P5_live_meas_data> P5Protocol::decodeLiveMeas(int conn, const PXX_frame *frame)
{
    return recordFromFrame<P5_live_meas_data>(conn, frame, "P5");
}

bool P5Protocol::receiveData(QVariant &data)
{
    // A value holding any other type gives false and no signal.
    if (auto r = recordOf<P5_live_meas_data>(data)) {
        emit spectrumData(r);
        return true;
    }
    return false;
}
