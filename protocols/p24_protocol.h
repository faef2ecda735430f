/*
 * Binds the shared P15 family code to the P24 record types and exposes the result as one Qt
 * object. P24Records is the compile-time map that the family templates take, so the command
 * methods and event handling come from P15Family while this class adds the type number, the
 * connection binding and the signals. Received data enters through receiveData, which hands the
 * object and the map to the family's receive routine.
 */
#ifndef ORVANE_PROTOCOLS_P24_PROTOCOL_H
#define ORVANE_PROTOCOLS_P24_PROTOCOL_H

#include "protocols/p15_family.h"
#include "protocols/p24_comm.h"
#include "protocols/p24_records.h"

#include <memory>

// These let the shared pointers travel in a QVariant. The macro must stand at global scope, so
// they come before the namespace opens.
Q_DECLARE_METATYPE(std::shared_ptr<P24_total_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P24_pulse_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P24_status_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P24_progress_indication>)
Q_DECLARE_METATYPE(std::shared_ptr<P24_connman_data>)
Q_DECLARE_METATYPE(std::shared_ptr<P24_assay_results>)
Q_DECLARE_METATYPE(std::shared_ptr<P24_identify_results>)

namespace protocols_detail {
// Maps the family's role names to P24 types; a typedef here hides one of the same name in
// HHNoRecords.
struct P24Records : HHNoRecords {
    typedef P24_params params;
    typedef P24_status_data status;
    typedef P24_versions versions;
    typedef P24_memory_usage memory_usage;
    typedef P24_date_time date_time;
    typedef P24_ethernet_list ethernet_list;
    typedef P24_usb_gadget_list usb_gadget_list;
    typedef P24_wifi_ipv4_list wifi_ipv4_list;
    typedef P24_wifi_ipv6_list wifi_ipv6_list;
    typedef P24_nuclib_entry nuclib_entry;
    typedef P24_calibration_method_name calibration_method_name;
    typedef P24_calibration_methods calibration_methods;
    typedef P24_calib_spectrum calib_spectrum;
    typedef P24_spectrum_data spectrum_data;
    typedef P24_expanded_spectrum_data expanded_spectrum_data;
    typedef P24_check_calib check_calib;
    typedef P24_effi_lookup_table effi_lookup_table;
    typedef P24_total_data total_data;
    typedef P24_pulse_data pulse_data;
    typedef P24_progress_indication progress_indication;
    typedef P24_connman_data connman_data;
    typedef P24_assay_results assay_results;
    typedef P24_identify_results identify_results;
};
} // namespace protocols_detail

// The protocol object of device type 21 (VN-17). Its command methods
// (protocols_detail::P15Family) wait for the reply on the GUI thread; the record store's steps
// wait up to 60, 80 and 50 s. Events arrive as its signals, in arrival order.
class P24Protocol : public protocols_detail::HHProtocol, public protocols_detail::P15Family<protocols_detail::P24Records> {
    Q_OBJECT
public:
    P24Protocol();
    ~P24Protocol() override;

    void bind(int conn, QThread *thread) override;
    // The same 21 is the template argument of p15FamilyEvents in bind, so change both together.
    int type() const override { return 21; }

public slots:
    bool receiveData(QVariant &data) override;

signals:
    // The six spectrum signals share one signature, so only the signal itself tells which kind of
    // spectrum arrived. Receivers of one emission share the object behind the pointer, and a
    // change made by one is seen by the others.
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void assaySpectrumData(std::shared_ptr<Spectrum> spectrum);
    void identSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void csStabSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void bgCalibSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void totalData(std::shared_ptr<P24_total_data> total);
    void pulseData(std::shared_ptr<P24_pulse_data> pulseData);
    void statusData(std::shared_ptr<P24_status_data> statusData);
    void connmanData(std::shared_ptr<P24_connman_data> connmanData);
    void progressData(std::shared_ptr<P24_progress_indication> prog);
    void assayResultsData(std::shared_ptr<P24_assay_results> assay);
    void identifyResultsData(std::shared_ptr<P24_identify_results> identify);
    void csStabResultsData(int status);
};

#endif
