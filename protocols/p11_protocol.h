/*
 * Offers the commands of the type 11 instrument as typed calls and its events as Qt signals. A
 * command goes out through an hh helper that gets a command id and, where there is data, a record
 * with its size, and its bool reports whether that exchange worked. P11Records tells the shared
 * command template which record layouts to use, and the using lines publish chosen commands of
 * that otherwise protected base. Incoming data takes the other path: it enters receiveData as a
 * QVariant, and the signals hand records on by shared pointer.
 */
#ifndef ORVANE_PROTOCOLS_P11_PROTOCOL_H
#define ORVANE_PROTOCOLS_P11_PROTOCOL_H

#include "protocols/hh_record_commands.h"
#include "protocols/p11_comm.h"
#include "protocols/p11_records.h"

#include <QList>
#include <QStringList>

#include <memory>

// QVariant can hold only types known to the meta-type system, and receiveData gets its input as a
// QVariant. The macro has to stand outside any namespace. Copying such a variant copies the
// pointer and not the record, and asking it for an unrelated type gives a null pointer.
Q_DECLARE_METATYPE(std::shared_ptr<P11_spectrum_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P11_keyboard_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P11_total_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P11_pulse_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P11_status>)
Q_DECLARE_METATYPE(std::shared_ptr<P11_progress_indication>)
Q_DECLARE_METATYPE(std::shared_ptr<P11_connman_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P11_cs_calib_data>)
Q_DECLARE_METATYPE(std::shared_ptr<QList<QStringList>>)

namespace protocols_detail {
// Read at compile time by HHRecordCommands, which finds its record types under these fixed names.
// A typedef here hides one of the same name in HHNoRecords; a name not set here falls back to that
// base.
struct P11Records : HHNoRecords {
    typedef P11_params params;
    // The same 356-byte layout serves the 8203 reply and event 10007, so getStatus and the
    // statusData signal must change together.
    typedef P11_status status;
    typedef P11_versions versions;
    typedef P11_memory_usage memory_usage;
    typedef P11_motion_sensor motion_sensor;
    typedef P11_usb_gadget_list usb_gadget_list;
    typedef P11_wifi_ipv4_list wifi_ipv4_list;
    typedef P11_wifi_ipv6_list wifi_ipv6_list;
    typedef P11_check_calib check_calib;
};
} // namespace protocols_detail

// The protocol object of device type 11 (PL-2). Its command methods wait for the
// reply on the GUI thread. User records (modifyUser, record kind 13) carry the user's
// password: nothing here logs or keeps them; pages clear theirs with P11_wipe_user.
class P11Protocol : public protocols_detail::HHProtocol, protected protocols_detail::HHRecordCommands<protocols_detail::P11Records> {
    Q_OBJECT
    typedef protocols_detail::HHRecordCommands<protocols_detail::P11Records> Base;

public:
    P11Protocol();
    ~P11Protocol() override;

    void bind(int conn, QThread *thread) override;
    int type() const override { return 11; }

    // As P12Protocol's.
    using Base::assignNote;
    using Base::checkCalibDate;
    using Base::clearAccumulatedSpectrum;
    using Base::confirmAlarms;
    using Base::connectWifi;
    using Base::deleteRecord;
    using Base::emulateKey;
    using Base::getInhitibion;
    using Base::getLeds;
    using Base::getMemoryUsage;
    using Base::getMotionSensorData;
    using Base::getParams;
    using Base::getStatus;
    using Base::getUsbGadgetList;
    using Base::getVersions;
    using Base::getWifiIpv4List;
    using Base::getWifiIpv6List;
    using Base::loadDefaultParams;
    using Base::playAudio;
    using Base::powerOff;
    using Base::prepareNoteDB;
    using Base::reaquireBg;
    using Base::recordSurvey;
    using Base::removeWifi;
    using Base::restart;
    using Base::saveCalibLog;
    using Base::setAdcParameter;
    using Base::setAutoconnect;
    using Base::setDefaultParams;
    using Base::setEventFilter;
    using Base::setGpsPower;
    using Base::setGuiSerial;
    using Base::setInhibition;
    using Base::setIpv4;
    using Base::setLeds;
    using Base::setNameServers;
    using Base::setParams;
    using Base::setPassphrase;
    using Base::setWifi;
    using Base::setupDisplay;
    using Base::stopAccumulatedSpectrum;
    using Base::stopAudio;
    using Base::stopRecordAudio;
    using Base::txBuffDownload;
    using Base::welcome;
    using Base::wifiScan;

    // value as 32 bits, then on as 16 bits; value -1 sends the identify time of the
    // parameters read first (nothing is sent when that read fails).
    bool startAccumulatedSpectrum(int on, int value) const;
    // The cast keeps the bit pattern, so -1 goes out as 0xFFFFFFFF.
    bool storeMeasurement(int v) const { return hhValue(HH_CMD_STORE_MEASUREMENT, uint32_t(v)); }
    // Has no output parameter: the bool covers the request alone, and identification rows are
    // carried by identResultsData.
    bool identifyResults() const { return hhNone(HH_CMD_GET_IDENTIFY_RESULTS); }
    // The four time and date calls share one record. As t is a reference, sizeof t is the 24 bytes
    // of the record and not a pointer's size. The setters pass the whole record, so bytes the
    // caller left unset are passed too.
    bool getTime(P11_date_time &t) const { return hhGet(HH_CMD_GET_TIME, &t, sizeof t); }
    bool setTime(P11_date_time &t) const { return hhPut(HH_CMD_SET_TIME, &t, sizeof t); }
    bool getDate(P11_date_time &t) const { return hhGet(HH_CMD_GET_DATE, &t, sizeof t); }
    bool setDate(P11_date_time &t) const { return hhPut(HH_CMD_SET_DATE, &t, sizeof t); }
    // The first word of the 8-byte answer; 0 after a failure.
    bool getGpsPower(int &v) const { return hhWord(HH_CMD_GET_GPS_POWER, v, true); }
    // Read like getGpsPower, so v is 0 after a failure; only the returned bool tells that from an
    // answer of 0.
    bool startRecordAudio(int &v) const { return hhWord(HH_CMD_START_RECORD_AUDIO, v, true); }
    // The 4-byte answer; kept after a failure.
    bool getEventFilter(int &filter) const { return hhWord(HH_CMD_GET_EVENT_FILTER, filter, false); }
    // At most 64, 16, 30, 8 and 32 bytes of the five texts.
    bool setIpv6(const QString &t1, const QString &t2, const QString &t3, const QString &t4,
                 const QString &t5) const;
    bool startCsCalibration() const { return hhNone(HH_CMD_START_CS_CALIBRATION); }
    bool stopCsCalibration() const { return hhNone(HH_CMD_STOP_CS_CALIBRATION); }
    bool setStabilization(int v) const { return hhValue(HH_CMD_SET_STABILIZATION, uint32_t(v)); }
    bool exportData(int v) const { return hhValue(HH_CMD_EXPORT_DATA, uint32_t(v)); }
    // The null test comes first and short-circuits: a null e returns false and no command is
    // issued. sizeof *e is the packed 82 bytes, while sizeof e would give the size of a pointer.
    bool storeMetadata(P11_ident_metadata_entry *e) const { return e && hhPut(HH_CMD_STORE_METADATA, e, sizeof *e); }
    // Operation 0 with id 0 creates a user, operation 1 modifies user `id`.
    bool modifyUser(P11_users_entry *user) const { return user && hhPut(HH_CMD_MODIFY_USER, user, sizeof *user); }
    bool setLoggedUser(int id) const { return hhValue(HH_CMD_SET_LOGGED_USER, uint32_t(id)); }
    // As with getEventFilter, *id keeps its old value after a failure, so the caller checks the
    // bool before using it.
    bool getLoggedUser(int *id) const { return id && hhWord(HH_CMD_GET_LOGGED_USER, *id, false); }
    bool checkMassStorage() const { return hhNone(HH_CMD_CHECK_MASS_STORAGE); }
    // Takes no argument and asks nothing back, so any confirmation by the user has to come before
    // the call; the same holds for removeDb.
    bool formatMassStorage() const { return hhNone(HH_CMD_FORMAT_MASS_STORAGE); }
    bool removeDb() const { return hhNone(HH_CMD_REMOVE_DB); }
    // The file lists: 0 firmware, 1 parameters, 2 nuclide libraries.
    bool fwListFiles(P11_list_files *l) const { return l && hhValueGet(HH_CMD_LIST_FILE, 0, l, sizeof *l); }
    bool paramsListFiles(P11_list_files *l) const { return l && hhValueGet(HH_CMD_LIST_FILE, 1, l, sizeof *l); }
    bool nuclibListFiles(P11_list_files *l) const { return l && hhValueGet(HH_CMD_LIST_FILE, 2, l, sizeof *l); }
    // The 64-byte file name; the 32-bit answer into *answer.
    bool uploadParamsFromFile(const QString &file, int *answer) const;
    bool uploadNuclibFromFile(const QString &file, int *answer) const;

public slots:
    // The non-const reference rules out a queued connection, since Qt cannot queue such an
    // argument; the call has to be direct.
    bool receiveData(QVariant &data) override;

signals:
    // Carries a decoded Spectrum, not the packed P11_spectrum_data. All slots of one emission
    // share the object, so a slot that changes it changes it for the others.
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void accSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void keyboardData(std::shared_ptr<P11_keyboard_data> key);
    void totalData(std::shared_ptr<P11_total_data> total);
    void total20HzData(int total20Hz);
    // The record's 16-bit count may exceed the array; P11_pulse_count turns 3000 into 2048.
    void pulseData(std::shared_ptr<P11_pulse_data> pulseData);
    void statusData(std::shared_ptr<P11_status> statusData);
    void identResultsData(std::shared_ptr<QList<QStringList>> identResultsData);
    void connmanData(std::shared_ptr<P11_connman_data> connmanData);
    void lightSensorMonoData(int monochromatic);
    void alarmData(int alarm);
    void progressData(std::shared_ptr<P11_progress_indication> prog);
    void messageData(int type);
    void csCalibData(std::shared_ptr<P11_cs_calib_data> cs_calib);

private:
    bool uploadFromFile(int id, const QString &file, int *answer) const;
};

#endif
