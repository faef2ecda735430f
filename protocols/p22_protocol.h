/*
 * Adapts the P12 command family to the P22 instruments by exchanging the record types and the
 * command set while reusing the family's methods. P22Records supplies the layouts as a template
 * argument, and P22Protocol combines the result with HHProtocol and declares the signals. A
 * connection is attached with bind, which also installs the event hooks, and received data goes
 * through receiveData into the family's shared handler.
 */
#ifndef ORVANE_PROTOCOLS_P22_PROTOCOL_H
#define ORVANE_PROTOCOLS_P22_PROTOCOL_H

#include "protocols/p12_family.h"
#include "protocols/p22_comm.h"
#include "protocols/p22_records.h"

#include <memory>

// Has to list each record that is to travel in a QVariant as a shared pointer; the constructor
// registers the same nine types.
Q_DECLARE_METATYPE(std::shared_ptr<P22_spectrum_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P22_keyboard_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P22_total_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P22_pulse_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P22_status>)
Q_DECLARE_METATYPE(std::shared_ptr<P22_progress_indication>)
Q_DECLARE_METATYPE(std::shared_ptr<P22_assay_results>)
Q_DECLARE_METATYPE(std::shared_ptr<P22_identify_results>)
Q_DECLARE_METATYPE(std::shared_ptr<P22_message_event>)

namespace protocols_detail {
// The family finds each layout by its member name, so the names on the right are fixed and only
// the types on the left are specific to P22. There is no ethernet_list, in step with the deleted
// getEthernetList below.
struct P22Records : HHNoRecords {
    typedef P22_params params;
    typedef P22_status status;
    typedef P22_versions versions;
    typedef P22_memory_usage memory_usage;
    typedef P22_date_time date_time;
    typedef P22_motion_sensor motion_sensor;
    typedef P22_usb_gadget_list usb_gadget_list;
    typedef P22_wifi_ipv4_list wifi_ipv4_list;
    typedef P22_wifi_ipv6_list wifi_ipv6_list;
    typedef P22_bt_inquiry_results bt_inquiry_results;
    typedef P22_connect_code connect_code;
    typedef P22_core_info_entry core_info_entry;
    typedef P22_nuclib_entry nuclib_entry;
    typedef P22_virtual_components virtual_components;
    typedef P22_calibration_method_name calibration_method_name;
    typedef P22_calibration_methods calibration_methods;
    typedef P22_calib_spectrum calib_spectrum;
    typedef P22_spectrum_data spectrum_data;
    typedef P22_expanded_spectrum_data expanded_spectrum_data;
    typedef P22_check_calib check_calib;
    typedef P22_keyboard_data keyboard_data;
    typedef P22_total_data total_data;
    typedef P22_pulse_data pulse_data;
    typedef P22_progress_indication progress_indication;
    typedef P22_assay_results assay_results;
    typedef P22_identify_results identify_results;
    typedef P22_message_event message_event;
};
} // namespace protocols_detail

// The protocol object of device type 23 (the VN-8 Mk2 family): P12Protocol's methods,
// events and signals over the P22 records, without the wired-network list and the
// background-stabilisation switch.
class P22Protocol : public protocols_detail::HHProtocol, public protocols_detail::P12Family<protocols_detail::P22Records> {
    Q_OBJECT
public:
    P22Protocol();
    ~P22Protocol() override;

    // The thread parameter exists for the overridden signature; the implementation does not use
    // it.
    void bind(int conn, QThread *thread) override;
    int type() const override { return 23; }

    // A name declared here hides every overload of that name in the base, so a call on a
    // P22Protocol fails to compile whatever its arguments. A call through a reference to the
    // P12Family base is not stopped by this.
    void getEthernetList() = delete;
    void setBgStab() = delete;

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void assaySpectrumData(std::shared_ptr<Spectrum> spectrum);
    void identSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void csStabSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void bgCalibSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void keyboardData(std::shared_ptr<P22_keyboard_data> key);
    void totalData(std::shared_ptr<P22_total_data> total);
    void total20HzData(int total20Hz);
    void pulseData(std::shared_ptr<P22_pulse_data> pulseData);
    void statusData(std::shared_ptr<P22_status> statusData);
    // Carries just an event number, whereas the P15 signal of the same name carries a whole
    // record, so a slot cannot be shared between the two.
    void connmanData(int eventNo);
    void lightSensorMonoData(int monochromatic);
    void alarmData(int alarm);
    void progressData(std::shared_ptr<P22_progress_indication> prog);
    void assayResultsData(std::shared_ptr<P22_assay_results> assay);
    // Has the same argument type as assayResultsData, so a slot connected to both cannot tell from
    // the argument which signal called it.
    void onflyAssayResultsData(std::shared_ptr<P22_assay_results> assay);
    void identifyResultsData(std::shared_ptr<P22_identify_results> identify);
    void csStabResultsData(int status);
    void messageData(std::shared_ptr<P22_message_event> message);
    void btManagerData(int eventNo);
};

#endif
