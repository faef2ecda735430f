#ifndef ORVANE_PROTOCOLS_P12_PROTOCOL_H
#define ORVANE_PROTOCOLS_P12_PROTOCOL_H

#include "protocols/p12_comm.h"
#include "protocols/p12_family.h"
#include "protocols/p12_records.h"

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<P12_spectrum_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P12_keyboard_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P12_total_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P12_pulse_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P12_status>)
Q_DECLARE_METATYPE(std::shared_ptr<P12_progress_indication>)
Q_DECLARE_METATYPE(std::shared_ptr<P12_assay_results>)
Q_DECLARE_METATYPE(std::shared_ptr<P12_identify_results>)
Q_DECLARE_METATYPE(std::shared_ptr<P12_message_event>)

namespace protocols_detail {
struct P12Records : HHNoRecords {
    typedef P12_params params;
    typedef P12_status status;
    typedef P12_versions versions;
    typedef P12_memory_usage memory_usage;
    typedef P12_date_time date_time;
    typedef P12_motion_sensor motion_sensor;
    typedef P12_ethernet_list ethernet_list;
    typedef P12_usb_gadget_list usb_gadget_list;
    typedef P12_wifi_ipv4_list wifi_ipv4_list;
    typedef P12_wifi_ipv6_list wifi_ipv6_list;
    typedef P12_bt_inquiry_results bt_inquiry_results;
    typedef P12_connect_code connect_code;
    typedef P12_core_info_entry core_info_entry;
    typedef P12_nuclib_entry nuclib_entry;
    typedef P12_virtual_components virtual_components;
    typedef P12_calibration_method_name calibration_method_name;
    typedef P12_calibration_methods calibration_methods;
    typedef P12_calib_spectrum calib_spectrum;
    typedef P12_spectrum_data spectrum_data;
    typedef P12_expanded_spectrum_data expanded_spectrum_data;
    typedef P12_check_calib check_calib;
    typedef P12_keyboard_data keyboard_data;
    typedef P12_total_data total_data;
    typedef P12_pulse_data pulse_data;
    typedef P12_progress_indication progress_indication;
    typedef P12_assay_results assay_results;
    typedef P12_identify_results identify_results;
    typedef P12_message_event message_event;
};
} // namespace protocols_detail

// The protocol object of device type 12 (HZ-8, BW-73, BW-74). Its command methods
// (protocols_detail::P12Family) run on the GUI thread and wait for the reply; its signals
// carry the instrument's events on the GUI thread, in arrival order. Events whose
// payload is shorter than their record are dropped (logged).
//
// Stored records: txBuffDownload(kind, option, id, count, aux1, aux2, &items,
// &counter2, &counter3, buf, capacity, &bytes) is true only when the whole buffer
// arrived (bytes = its size); P12_list and P12_kind name the lists and kinds.
class P12Protocol : public protocols_detail::HHProtocol, public protocols_detail::P12Family<protocols_detail::P12Records> {
    Q_OBJECT
public:
    P12Protocol();
    ~P12Protocol() override;

    void bind(int conn, QThread *thread) override;
    int type() const override { return 12; }

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void assaySpectrumData(std::shared_ptr<Spectrum> spectrum);
    void identSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void csStabSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void bgCalibSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void keyboardData(std::shared_ptr<P12_keyboard_data> key);
    void totalData(std::shared_ptr<P12_total_data> total);
    void total20HzData(int total20Hz);
    void pulseData(std::shared_ptr<P12_pulse_data> pulseData);
    void statusData(std::shared_ptr<P12_status> statusData);
    void connmanData(int eventNo);
    void lightSensorMonoData(int monochromatic);
    void alarmData(int alarm);
    void progressData(std::shared_ptr<P12_progress_indication> prog);
    void assayResultsData(std::shared_ptr<P12_assay_results> assay);
    void onflyAssayResultsData(std::shared_ptr<P12_assay_results> assay);
    void identifyResultsData(std::shared_ptr<P12_identify_results> identify);
    void csStabResultsData(int status);
    void messageData(std::shared_ptr<P12_message_event> message);
    void btManagerData(int eventNo);
};

#endif
