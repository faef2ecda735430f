/*
 * Gives the VN-20A its protocol object by joining two bases: HHProtocol, which brings the Qt
 * object and the virtual calls overridden here, and the P12Family command template filled with
 * P14's record types. Commands are methods that return a bool and put the answer in the caller's
 * variable. Events take the other way: receiveData takes a QVariant, and a typed signal exists for
 * each kind of event data. HHProtocol has to stay the first base, because moc expects the QObject
 * side first in multiple inheritance.
 */
#ifndef ORVANE_PROTOCOLS_P14_PROTOCOL_H
#define ORVANE_PROTOCOLS_P14_PROTOCOL_H

#include "protocols/p12_family.h"
#include "protocols/p14_comm.h"
#include "protocols/p14_records.h"

#include <memory>

// A QVariant can carry a shared pointer to one of these records only if the pointer type is
// declared as a metatype. The macro specialises a Qt template, so these lines must stay at global
// scope, outside protocols_detail, and come before code that puts the type into a QVariant or
// takes it out.
Q_DECLARE_METATYPE(std::shared_ptr<P14_spectrum_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_keyboard_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_total_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_pulse_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_status>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_progress_indication>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_connman_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_assay_results>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_identify_results>)
Q_DECLARE_METATYPE(std::shared_ptr<P14_message_event>)

namespace protocols_detail {
// The template reads its record types from here by name, so a typedef decides at compile time
// which layout and size a command uses: calib_spectrum, for example, means 4270 bytes. A name not
// listed here is looked up in HHNoRecords, and one listed here hides the base's.
struct P14Records : HHNoRecords {
    typedef P14_params params;
    typedef P14_status status;
    typedef P14_versions versions;
    typedef P14_memory_usage memory_usage;
    typedef P14_date_time date_time;
    typedef P14_motion_sensor motion_sensor;
    typedef P14_usb_gadget_list usb_gadget_list;
    typedef P14_wifi_ipv4_list wifi_ipv4_list;
    typedef P14_wifi_ipv6_list wifi_ipv6_list;
    typedef P14_nuclib_entry nuclib_entry;
    typedef P14_calibration_method_name calibration_method_name;
    typedef P14_calibration_methods calibration_methods;
    typedef P14_calib_spectrum calib_spectrum;
    typedef P14_spectrum_data spectrum_data;
    typedef P14_check_calib check_calib;
};
} // namespace protocols_detail

// The protocol object of device type 14 (VN-20A): P12Protocol's methods less those P14
// lacks, with its own sizes, the pallet and hole commands, and its own events.
class P14Protocol : public protocols_detail::HHProtocol, public protocols_detail::P12Family<protocols_detail::P14Records> {
    Q_OBJECT
public:
    P14Protocol();
    ~P14Protocol() override;

    void bind(int conn, QThread *thread) override;
    int type() const override { return 14; }

    // P12's methods that P14 does not have.
    void getEthernetList() = delete;
    // The empty parameter list does not matter: a name declared in this class hides every
    // inherited overload of it, so a call with any arguments on a P14Protocol fails to compile.
    void setConnectCode() = delete;
    void loadGammaBackupParams() = delete;
    void getExpandedStabSpect() = delete;
    void setRemoteControl() = delete;
    void setAssayCoreDepth() = delete;
    void setCoreInfo() = delete;
    void getVirtualComponents() = delete;
    void setVirtualComponents() = delete;
    void updateCloudAssayId() = delete;
    void downloadJoblistFromCloud() = delete;
    void deleteCloudRecords() = delete;
    void btInquiryStart() = delete;
    void btInquiryStop() = delete;
    void btInquiryResults() = delete;
    void btConnect() = delete;
    void setBgStab() = delete;

    using protocols_detail::HHCommands::setPassphrase;
    // The value as the 4-byte request (P12's start sends none).
    bool startAssay(int value) const { return hhValue(HH_CMD_START_ASSAY_ACC_SPECTRUM, uint32_t(value)); }
    // The value at 0, the name at 2, bytes 18 to 21 zero.
    bool saveCalibSpect(const QString &name, int value, int &status) const
    {
        // The cast keeps the low 16 bits of value, so 65537 goes out as 1. No reply buffer is
        // passed, only the status reference.
        return hhCalibSpect(HH_CMD_SAVE_CALIBRATION_SPECT, uint16_t(value), &name, 0, 0, nullptr, 0, status);
    }
    // The 4-byte reply; the filter changes only when the command succeeds.
    bool getEventFilter(int &filter) const { return hhWord(HH_CMD_GET_EVENT_FILTER, filter, false); }

    // Pallets and holes.
    bool savePallet(P14_pallet_entry *entry, int *reply) const;
    // The null test runs first, so a null id returns false with no command sent and nothing
    // dereferenced. getHoleState and getLastUnfinishedPallet guard their pointers the same way.
    bool currentPalletId(int *id) const { return id && hhWord(HH_CMD_CURRENT_PALLET_ID, *id, false); }
    bool setCurrentHole(int row, int column, float depth) const;
    bool setAssayDepth(float depth) const;
    bool getHoleState(P14_hole_state *state) const { return state && hhGet(HH_CMD_GET_HOLE_STATE, state, sizeof *state); }
    bool getLastUnfinishedPallet(P14_pallet_entry *entry) const
    {
        return entry && hhGet(HH_CMD_GET_LAST_UNFINISHED_PALLET, entry, sizeof *entry);
    }
    bool getCurrentPalettlDepth(float *depth) const;
    bool recreateDatabase() const { return hhNone(HH_CMD_RECREATE_DATABASE); }
    // *state: the word at 12 of the answer, 0 when no answer came.
    bool getCurrentPalletHoleStatus(int row, int column, int *state) const;

public slots:
    bool receiveData(QVariant &data) override;

signals:
    // The six spectrum signals have the same parameter type, so the signal itself tells the
    // receiver which kind of spectrum came, and the compiler cannot notice a slot connected to the
    // wrong one.
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void assaySpectrumData(std::shared_ptr<Spectrum> spectrum);
    void identSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void csStabSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void bgCalibSpectrumData(std::shared_ptr<Spectrum> spectrum);
    // Receivers of a shared_ptr signal all point at the same record, so a change made in one slot
    // is seen by the others.
    void keyboardData(std::shared_ptr<P14_keyboard_data> key);
    void totalData(std::shared_ptr<P14_total_data> total);
    void total20HzData(int total20Hz);
    void pulseData(std::shared_ptr<P14_pulse_data> pulseData);
    void statusData(std::shared_ptr<P14_status> statusData);
    void connmanData(std::shared_ptr<P14_connman_data> connmanData);
    void lightSensorMonoData(int monochromatic);
    void alarmData(int alarm);
    void progressData(std::shared_ptr<P14_progress_indication> prog);
    void assayResultsData(std::shared_ptr<P14_assay_results> assay);
    void identifyResultsData(std::shared_ptr<P14_identify_results> identify);
    void csStabResultsData(int status);
    void messageData(std::shared_ptr<P14_message_event> message);
};

#endif
