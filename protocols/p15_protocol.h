/*
 * Gives the P15 command family its concrete record layouts and its Qt signals. P15Records maps the
 * generic record names onto P15 types, and P15Protocol joins that family to HHProtocol. Received
 * data enters through receiveData, which hands the object itself to a family template together
 * with P15Records. The signals are declared in this plain class because moc does not support
 * Q_OBJECT in class templates.
 */
#ifndef ORVANE_PROTOCOLS_P15_PROTOCOL_H
#define ORVANE_PROTOCOLS_P15_PROTOCOL_H

#include "protocols/p15_family.h"
#include "protocols/p15_comm.h"
#include "protocols/p15_records.h"

#include <memory>

// A QVariant can hold such a pointer only after its type is declared, at global scope and once per
// type. The constructor registers the same seven records.
Q_DECLARE_METATYPE(std::shared_ptr<P15_total_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P15_pulse_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P15_status_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P15_progress_indication>)
Q_DECLARE_METATYPE(std::shared_ptr<P15_connman_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P15_assay_results>)
Q_DECLARE_METATYPE(std::shared_ptr<P15_identify_results>)

namespace protocols_detail {
// A typedef here hides one of the same name in HHNoRecords; a name left out resolves to whatever
// that base declares.
struct P15Records : HHNoRecords {
    typedef P15_params params;
    typedef P15_status_data status;
    typedef P15_versions versions;
    typedef P15_memory_usage memory_usage;
    typedef P15_date_time date_time;
    typedef P15_ethernet_list ethernet_list;
    typedef P15_usb_gadget_list usb_gadget_list;
    typedef P15_wifi_ipv4_list wifi_ipv4_list;
    typedef P15_wifi_ipv6_list wifi_ipv6_list;
    typedef P15_nuclib_entry nuclib_entry;
    typedef P15_calibration_method_name calibration_method_name;
    typedef P15_calibration_methods calibration_methods;
    typedef P15_calib_spectrum calib_spectrum;
    typedef P15_spectrum_data spectrum_data;
    typedef P15_expanded_spectrum_data expanded_spectrum_data;
    typedef P15_check_calib check_calib;
    typedef P15_effi_lookup_table effi_lookup_table;
    typedef P15_total_data total_data;
    typedef P15_pulse_data pulse_data;
    typedef P15_progress_indication progress_indication;
    typedef P15_connman_data connman_data;
    typedef P15_assay_results assay_results;
    typedef P15_identify_results identify_results;
};
} // namespace protocols_detail

// The protocol object of device type 15 (VN-16). Its command methods
// (protocols_detail::P15Family) wait for the reply on the GUI thread; the record store's steps
// wait up to 60, 80 and 50 s. Events arrive as its signals, in arrival order.
class P15Protocol : public protocols_detail::HHProtocol, public protocols_detail::P15Family<protocols_detail::P15Records> {
    Q_OBJECT
public:
    P15Protocol();
    ~P15Protocol() override;

    void bind(int conn, QThread *thread) override;
    // Must stay equal to the literal 15 that bind passes to p15FamilyEvents.
    int type() const override { return 15; }

public slots:
    bool receiveData(QVariant &data) override;

signals:
    // The six spectrum signals have the same argument type, so only the signal tells the receiver
    // which kind of spectrum arrived. Receivers share one Spectrum object, and a change made by
    // one is seen by the others.
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void assaySpectrumData(std::shared_ptr<Spectrum> spectrum);
    void identSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void csStabSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void bgCalibSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void totalData(std::shared_ptr<P15_total_data> total);
    void pulseData(std::shared_ptr<P15_pulse_data> pulseData);
    void statusData(std::shared_ptr<P15_status_data> statusData);
    void connmanData(std::shared_ptr<P15_connman_data> connmanData);
    void progressData(std::shared_ptr<P15_progress_indication> prog);
    void assayResultsData(std::shared_ptr<P15_assay_results> assay);
    void identifyResultsData(std::shared_ptr<P15_identify_results> identify);
    void csStabResultsData(int status);
};

#endif
