#ifndef ORVANE_PROTOCOLS_HH_PROTOCOL_H
#define ORVANE_PROTOCOLS_HH_PROTOCOL_H

// What the handheld generations' protocol classes share: the event handlers that
// turn instrument frames into records on the connection thread, the helpers of
// receiveData, and the command methods built on a generation's command set.

#include "device/protocol.h"
#include "device/spectrum.h"
#include "protocols/hh_comm.h"
#include "protocols/hh_records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace hh {

// Puts the UTF-8 bytes of `text` into a field of `width` bytes: cut to the width (or
// to maxBytes when smaller) before a character that would not fit whole, the rest
// of the field zero, no terminator when full.
void putText(void *field, int width, const QString &text, int maxBytes = -1);
// The bytes of a text field up to its first zero byte or its full width.
QByteArray textBytes(const void *field, int width);
// Those bytes as UTF-8.
QString readText(const void *field, int width);

// Keys of the events that carry one number.
inline constexpr char kAlarms[] = "alarms";
inline constexpr char kGamma20Hz[] = "gamma_20hz";
inline constexpr char kLightSensor[] = "light_sensor";
inline constexpr char kConnman[] = "connman";
inline constexpr char kCsStabResults[] = "cs_stab_results";
inline constexpr char kBtManager[] = "bt_manager";
inline constexpr char kMessage[] = "message";

// The log module of a device type ("P12" for 12, ...).
const char *moduleOf(int deviceType);

} // namespace hh

namespace protocols_detail {

// One event code and its handler, in the order a generation hooks them.
struct HHEventHook {
    int code;
    PXX_async_handler handler;
};

// Base of the handheld protocol classes: their event handlers (connection thread)
// and the dispatch helpers of receiveData (GUI thread).
class HHProtocol : public Protocol {
    Q_OBJECT
public:
    // Record events: a new record of the payload's first sizeof(R) bytes; a shorter
    // payload is dropped with a log line.
    template <class R, int Type>
    static int recordEvent(int conn, PXX_context *, const PXX_frame *frame, void *user)
    {
        postRecord(user, Type, recordFromFrame<R>(conn, frame, hh::moduleOf(Type)));
        return 0;
    }
    // The on-the-fly assay results: the record with 1000 added to its first 16-bit
    // field, which receiveData takes off again.
    template <class R, int Type>
    static int onflyEvent(int conn, PXX_context *, const PXX_frame *frame, void *user)
    {
        std::shared_ptr<R> r = recordFromFrame<R>(conn, frame, hh::moduleOf(Type));
        if (r) markOnfly(r.get());
        postRecord(user, Type, r);
        return 0;
    }
    // Events with one number: the list [key, the payload's first u32 in decimal].
    template <int Type, const char *Key>
    static int intEvent(int conn, PXX_context *, const PXX_frame *frame, void *user)
    {
        postNumber(conn, frame, user, Type, Key);
        return 0;
    }
    // Spectrum events. fixedType < 0: the spectrum type follows the payload's kind.
    template <int Type, int Layout, int FixedType = -1>
    static int spectrumEvent(int conn, PXX_context *, const PXX_frame *frame, void *user)
    {
        postSpectrum(conn, frame, user, Type, Layout, FixedType);
        return 0;
    }

    // A spectrum built from a spectrum event's payload, or null (logged) when the
    // payload is short or claims more than 1024 channels.
    static std::shared_ptr<Spectrum> spectrumFromPayload(int conn, const uint8_t *payload, int length,
                                                         int layout, int fixedType, const char *module);

    // receiveData helpers.
    static bool isNumberList(const QVariant &data);
    // True when the list's key matches (any case); value: its number, 0 when it is none.
    static bool numberOf(const QVariant &data, const char *key, int &value);
    static std::shared_ptr<Spectrum> spectrumOf(const QVariant &data);
    // For the assay results marked by onflyEvent: true (and the mark taken off) when
    // the record came from the on-the-fly event.
    template <class R>
    static bool takeOnflyMark(R *r)
    {
        uint8_t *p = reinterpret_cast<uint8_t *>(r);
        uint16_t v = HH_get_u16(p);
        if (v < 1000) return false;
        HH_put_u16(p, uint16_t(v - 1000));
        return true;
    }
    template <class R>
    static std::shared_ptr<R> recordIn(const QVariant &data)
    {
        return recordOf<R>(data);
    }

protected:
    // Registers std::shared_ptr<T> under "std::shared_ptr<name>" and the older
    // spelling "std::tr1::shared_ptr<name>" of the consoles' queued connections.
    template <class T>
    static void registerRecord(const char *name)
    {
        registerRecordType<T>(QByteArray("std::shared_ptr<").append(name).append('>').constData());
        registerRecordType<T>(QByteArray("std::tr1::shared_ptr<").append(name).append('>').constData());
    }
    // Hooks the events in order (bind calls it after Protocol::bind).
    void hookEvents(const HHEventHook *hooks, int count) const;

private:
    template <class R>
    static void markOnfly(R *r)
    {
        uint8_t *p = reinterpret_cast<uint8_t *>(r);
        HH_put_u16(p, uint16_t(HH_get_u16(p) + 1000));
    }
    static void postNumber(int conn, const PXX_frame *frame, void *user, int type, const char *key);
    static void postSpectrum(int conn, const PXX_frame *frame, void *user, int type, int layout,
                             int fixedType);
};

// receiveData of P11 and P14: the signal of the first of the alarm, 20 Hz total and
// light-sensor keys the number list carries; false when it carries none of them.
template <class P>
bool emitAlarmTotalOrLight(P &p, const QVariant &data)
{
    int v = 0;
    if (HHProtocol::numberOf(data, hh::kAlarms, v))
        emit p.alarmData(v);
    else if (HHProtocol::numberOf(data, hh::kGamma20Hz, v))
        emit p.total20HzData(v);
    else if (HHProtocol::numberOf(data, hh::kLightSensor, v))
        emit p.lightSensorMonoData(v);
    else
        return false;
    return true;
}

// receiveData of the gamma generations: the signal of a spectrum's kind (1 live,
// 2 accumulated, 3 assay, 4 Cs stabilisation, 5 background calibration, 6 identification).
template <class P>
void emitSpectrumOfKind(P &p, const std::shared_ptr<Spectrum> &s)
{
    switch (s->type()) {
    case 1: emit p.spectrumData(s); break;
    case 3: emit p.assaySpectrumData(s); break;
    case 6: emit p.identSpectrumData(s); break;
    case 4: emit p.csStabSpectrumData(s); break;
    case 2: emit p.accumulatedSpectrumData(s); break;
    case 5: emit p.bgCalibSpectrumData(s); break;
    default: break;
    }
}

// The command methods of the handheld generations, run on a generation's command
// set. Every method sends one command (waiting for its answer) on the owner's
// connection and is true exactly when the command returned 0; a reply of the wrong
// size fails, and a reply record is written only from a reply of its whole size.
// Requests are built zero-filled. The generation classes expose the methods they
// have (`using`) and add their typed ones.
class HHCommands {
protected:
    HHCommands(const Protocol *owner, const HH_command_set &set) : m_owner(owner), m_set(&set) {}

    int hhConn() const { return m_owner->connId(); }
    const HH_command_set &hhSet() const { return *m_set; }
    // One command; request and reply are the command's sizes (null when it has none).
    bool hhRun(int id, const void *request, void *reply, int *status = nullptr, int *result = nullptr) const;
    bool hhNone(int id) const { return hhRun(id, nullptr, nullptr); }
    // The value as the first 32-bit word of a zero-filled request of the command's size.
    bool hhValue(int id, uint32_t value) const;
    // A record of exactly the command's request (or reply) size.
    bool hhPut(int id, const void *record, size_t size, int *status = nullptr) const;
    bool hhGet(int id, void *record, size_t size, int *status = nullptr) const;
    // A 32-bit value in, the record out.
    bool hhValueGet(int id, uint32_t value, void *record, size_t size) const;
    // The reply's first 32-bit word; on failure `out` is 0 or kept.
    bool hhWord(int id, int &out, bool zeroOnFailure) const;
    // The request is one text field of the command's size.
    bool hhText(int id, const QString &text, int *status = nullptr) const;
    bool hhTextGet(int id, const QString &text, void *record, size_t size, int *status = nullptr) const;
    // A calibration-spectrum request (8350, 8353): u16 at 0, the name (null: zeros)
    // at 2, u16 at 18 and 20.
    bool hhCalibSpect(int id, uint16_t first, const QString *name, uint16_t second, uint16_t third,
                      void *reply, size_t replySize, int &status) const;
    // The 4270-byte upload of a spectrum block (channel count, clock and live time,
    // the first n counts); false without sending for more than 1024 channels.
    bool hhUploadCalibSpect(const void *spectrumData, size_t spectrumSize, const QString &name, int slot,
                            int layout, int &status) const;
    // The calibration-log request of the command's size: -1 at 4, the value at 8,
    // the 256-byte text at the end.
    bool hhCalibLog(int v, const QString &text) const;
    bool hhIpv4(const QString &service, const QString &method, const QString &address, const QString &netmask,
                const QString &gateway) const;
    bool hhIpv6(const QString texts[5], const int maxBytes[5]) const;

public:
    // The three-step stored-record transfer: true only when every chunk arrived and
    // was stored; *bytes then holds the byte count (else 0). The capacity bounds buf.
    bool txBuffDownload(int kind, unsigned option, int id, int count, int aux1, int aux2, int *itemCount,
                        int *counter2, int *counter3, char *buf, int capacity, int *bytes) const;
    bool deleteRecord(int list, int id, int all, int purge) const;
    // True only when the instrument answered with status 0.
    bool deleteRecordChecked(int list, int id, int all, int purge) const;

protected:
    // Methods that several generations have with the same packing.
    bool powerOff() const { return hhNone(HH_CMD_POWER_OFF); }
    bool restart() const { return hhNone(HH_CMD_RESTART); }
    bool welcome() const { return hhNone(HH_CMD_WELCOME); }
    bool clearAccumulatedSpectrum() const { return hhNone(HH_CMD_CLEAR_ACCUMULATED_SPECTRUM); }
    bool stopAccumulatedSpectrum() const { return hhNone(HH_CMD_STOP_ACCUMULATED_SPECTRUM); }
    bool startCsStab() const { return hhNone(HH_CMD_START_CS_STAB_ACC_SPECTRUM); }
    bool stopCsStab() const { return hhNone(HH_CMD_STOP_CS_STAB_ACC_SPECTRUM); }
    bool stopIdent() const { return hhNone(HH_CMD_STOP_IDENT_ACC_SPECTRUM); }
    bool stopAssay() const { return hhNone(HH_CMD_STOP_ASSAY_ACC_SPECTRUM); }
    bool storeAssay() const { return hhNone(HH_CMD_STORE_ASSAY); }
    bool storeIdent() const { return hhNone(HH_CMD_STORE_IDENT); }
    bool requestAssayResult() const { return hhNone(HH_CMD_SEND_ASSAY_RESULTS); }
    bool assayCalculation() const { return hhNone(HH_CMD_ASSAY_CALCULATION); }
    bool identifyCalculation() const { return hhNone(HH_CMD_IDENTIFY_CALCULATION); }
    bool reaquireBg() const { return hhNone(HH_CMD_REACQUIRE_BACKGROUND); }
    bool stopRecordAudio() const { return hhNone(HH_CMD_STOP_RECORD_AUDIO); }
    bool stopAudio() const { return hhNone(HH_CMD_STOP_AUDIO); }
    bool wifiScan() const { return hhNone(HH_CMD_WIFI_SCAN); }
    bool setDefaultParams() const { return hhNone(HH_CMD_SET_DEFAULT_PARAMS); }
    bool loadDefaultParams() const { return hhNone(HH_CMD_LOAD_DEFAULT_PARAMS); }
    bool linearizate() const { return hhNone(HH_CMD_LINEARIZATE); }
    bool sessionToMaintainer() const { return hhNone(HH_CMD_SESSION_TO_MAINTAINER); }
    bool initCalibMethods() const { return hhNone(HH_CMD_INIT_CALIB_METHODS); }
    bool downloadJoblistFromCloud() const { return hhNone(HH_CMD_DOWNLOAD_JOBLIST_FROM_CLOUD); }
    bool deleteCloudRecords() const { return hhNone(HH_CMD_DELETE_CLOUD_RECORDS); }
    bool btInquiryStart() const { return hhNone(HH_CMD_BT_INQUIRY_START); }
    bool btInquiryStop() const { return hhNone(HH_CMD_BT_INQUIRY_STOP); }

    bool emulateKey(int key) const { return hhValue(HH_CMD_EMULATE_KEY, uint32_t(key)); }
    bool setupDisplay(int v) const { return hhValue(HH_CMD_SETUP_DISPLAY, uint32_t(v)); }
    bool startAccumulatedSpectrum(int v) const { return hhValue(HH_CMD_START_ACCUMULATED_SPECTRUM, uint32_t(v)); }
    bool startIdent(int v) const { return hhValue(HH_CMD_START_IDENT_ACC_SPECTRUM, uint32_t(v)); }
    bool setGpsPower(int v) const { return hhValue(HH_CMD_SET_GPS_POWER, uint32_t(v)); }
    bool recordSurvey(int v) const { return hhValue(HH_CMD_RECORD_SURVEY, uint32_t(v)); }
    bool confirmAlarms(int v) const { return hhValue(HH_CMD_CONFIRM_ALARMS, uint32_t(v)); }
    bool playAudio(int v) const { return hhValue(HH_CMD_PLAY_AUDIO, uint32_t(v)); }
    bool setLinearizationSpect(int v) const { return hhValue(HH_CMD_SET_LINEARIZATION_SPECT, uint32_t(v)); }
    bool setLookupTable(int v) const { return hhValue(HH_CMD_SET_LOOKUP_TABLE, uint32_t(v)); }
    bool setHv(int v) const { return hhValue(HH_CMD_SET_HV, uint32_t(v)); }
    bool setWifi(int v) const { return hhValue(HH_CMD_SET_WIFI, uint32_t(v)); }
    bool setRemoteControl(int v) const { return hhValue(HH_CMD_SET_REMOTE_CONTROL, uint32_t(v)); }
    bool setBgStab(int v) const { return hhValue(HH_CMD_SET_BG_STAB, uint32_t(v)); }

    // LED word: bit 0, bit 1 of v as bit 6, bit 0 of v as bit 9.
    bool setLeds(int v) const;
    // Sends nothing; the LED word is not read back.
    bool getLeds() const { return false; }
    bool setGuiSerial(const QString &serial) const { return hhText(HH_CMD_SET_GUI_SERIAL, serial); }
    bool setAdcParameter(int a, int b) const;
    bool assignNote(int a, int b) const;
    bool setEventFilter(int filter) const { return hhValue(HH_CMD_SET_EVENT_FILTER, uint32_t(filter)); }
    // The first word of a zeroed reply, also after a failure (then 0).
    bool getEventFilter(int &filter) const;
    bool setInhibition(int a, int b) const;
    // Both values 0 after a failure.
    bool getInhitibion(int &a, int &b) const;
    bool removeWifi(const QString &service) const { return hhText(HH_CMD_REMOVE_WIFI, service); }
    bool writeLog(const QString &text) const { return hhText(HH_CMD_WRITE_LOG, text); }
    bool connectWifi(const QString &service, int v) const;
    bool setAutoconnect(const QString &service, int v) const;
    bool setIpv4(const QString &service, const QString &method, const QString &address, const QString &netmask,
                 const QString &gateway) const
    {
        return hhIpv4(service, method, address, netmask, gateway);
    }
    bool setIpv6(const QString &t1, const QString &t2, const QString &t3, const QString &t4,
                 const QString &t5) const;
    bool setNameServers(const QString &service, const QString &nameServer) const;
    bool saveCalibLog(int v, const QString &text) const { return hhCalibLog(v, text); }
    bool setAssayCoreDepth(float depth) const;
    bool updateCloudAssayId(int a, int b, int c, int *status) const;
    bool btConnect(int v, const char *text) const;
    bool prepareNoteDB(int v, int &answer) const;
    // The 32-bit answer; kept after a failure.
    bool getGpsPower(int &v) const { return hhWord(HH_CMD_GET_GPS_POWER, v, false); }
    bool startRecordAudio(int &v) const { return hhWord(HH_CMD_START_RECORD_AUDIO, v, false); }
    bool loadGammaBackupParams(int &status) const;
    bool setPassphrase(const QString &text) const { return hhText(HH_CMD_SET_PASSPHRASE, text); }

private:
    const Protocol *m_owner;
    const HH_command_set *m_set;
};

} // namespace protocols_detail

#endif
