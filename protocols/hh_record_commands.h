#ifndef ORVANE_PROTOCOLS_HH_RECORD_COMMANDS_H
#define ORVANE_PROTOCOLS_HH_RECORD_COMMANDS_H

// The command methods that move a generation's records, over its record types. R
// names them: params, status, versions, memory_usage, date_time, motion_sensor,
// ethernet_list, usb_gadget_list, wifi_ipv4_list, wifi_ipv6_list, bt_inquiry_results,
// connect_code, core_info_entry, nuclib_entry, virtual_components,
// calibration_method_name, calibration_methods, calib_spectrum, spectrum_data,
// expanded_spectrum_data, check_calib. A generation derives its names from
// HHNoRecords, where every type is Absent, and a generation's class exposes only the
// methods of the records it has.

#include "protocols/hh_protocol.h"

namespace protocols_detail {

struct Absent;  // a record the generation does not have

struct HHNoRecords {
    typedef Absent params, status, versions, memory_usage, date_time, motion_sensor, ethernet_list,
        usb_gadget_list, wifi_ipv4_list, wifi_ipv6_list, bt_inquiry_results, connect_code, core_info_entry,
        nuclib_entry, virtual_components, calibration_method_name, calibration_methods, calib_spectrum,
        spectrum_data, expanded_spectrum_data, check_calib;
};

template <class R>
class HHRecordCommands : protected HHCommands {
protected:
    HHRecordCommands(const Protocol *owner, const HH_command_set &set) : HHCommands(owner, set) {}

    // The caller's record is the reply or the request, whole.
    bool getParams(typename R::params &p) const { return hhGet(HH_CMD_GET_PARAMS, &p, sizeof p); }
    bool setParams(typename R::params &p) const { return hhPut(HH_CMD_SET_PARAMS, &p, sizeof p); }
    bool getStatus(typename R::status &s) const { return hhGet(HH_CMD_GET_STATUS, &s, sizeof s); }
    bool getVersions(typename R::versions &v) const { return hhGet(HH_CMD_GET_VERSIONS, &v, sizeof v); }
    bool getMemoryUsage(typename R::memory_usage &m) const
    {
        return hhGet(HH_CMD_GET_MEMORY_USAGE, &m, sizeof m);
    }
    bool getDateTime(typename R::date_time &t) const { return hhGet(HH_CMD_GET_DATE_TIME, &t, sizeof t); }
    bool setDateTime(typename R::date_time &t) const { return hhPut(HH_CMD_SET_DATE_TIME, &t, sizeof t); }
    bool getMotionSensorData(typename R::motion_sensor &m) const
    {
        return hhGet(HH_CMD_GET_MOTION_SENSOR_DATA, &m, sizeof m);
    }
    bool getEthernetList(typename R::ethernet_list *l) const
    {
        return l && hhGet(HH_CMD_GET_ETHERNET_LIST, l, sizeof *l);
    }
    bool getUsbGadgetList(typename R::usb_gadget_list *l) const
    {
        return l && hhGet(HH_CMD_GET_USB_GADGET_LIST, l, sizeof *l);
    }
    bool btInquiryResults(typename R::bt_inquiry_results *r) const
    {
        return r && hhGet(HH_CMD_BT_INQUIRY_GET_RESULTS, r, sizeof *r);
    }
    bool setConnectCode(typename R::connect_code *c) const
    {
        return c && hhPut(HH_CMD_SET_CONNECT_CODE, c, sizeof *c);
    }
    bool setCoreInfo(typename R::core_info_entry *e) const { return e && hhPut(HH_CMD_SET_CORE_INFO, e, sizeof *e); }
    bool setNuclideLibrary(typename R::nuclib_entry *e) const
    {
        return e && hhPut(HH_CMD_SET_NUCLIDE_LIBRARY, e, sizeof *e);
    }
    bool setVirtualComponents(typename R::virtual_components *v) const
    {
        return v && hhPut(HH_CMD_SET_VIRTUAL_COMPONENTS, v, sizeof *v);
    }
    bool getCalibrationMethodNames(typename R::calibration_method_name &n, int &status) const
    {
        return hhGet(HH_CMD_GET_CALIBRATION_METHOD_NAMES, &n, sizeof n, &status);
    }
    bool saveCalibMethods(typename R::calibration_methods &m, int &status) const
    {
        return hhPut(HH_CMD_SAVE_CALIBRATION_METHODS, &m, sizeof m, &status);
    }

    // A 32-bit request, the reply into the caller's record.
    bool getExpandedStabSpect(int n, typename R::expanded_spectrum_data *d) const
    {
        return d && hhValueGet(HH_CMD_GET_EXPANDED_STAB_SPECT, uint32_t(n), d, sizeof *d);
    }
    bool getVirtualComponents(int n, typename R::virtual_components *v) const
    {
        return v && hhValueGet(HH_CMD_GET_VIRTUAL_COMPONENTS, uint32_t(n), v, sizeof *v);
    }
    bool getNuclideLibrary(typename R::nuclib_entry *e, int id) const
    {
        return e && hhValueGet(HH_CMD_GET_NUCLIDE_LIBRARY, uint32_t(id), e, sizeof *e);
    }
    bool checkCalibDate(int v, typename R::check_calib *c) const
    {
        return c && hhValueGet(HH_CMD_CHECK_CALIB_DATE, uint32_t(v), c, sizeof *c);
    }

    // The text in the 255-byte field, the reply into the caller's record.
    bool getWifiIpv4List(const QString &service, typename R::wifi_ipv4_list *l) const
    {
        return l && hhTextGet(HH_CMD_GET_WIFI_IPV4_LIST, service, l, sizeof *l);
    }
    bool getWifiIpv6List(const QString &service, typename R::wifi_ipv6_list *l) const
    {
        return l && hhTextGet(HH_CMD_GET_WIFI_IPV6_LIST, service, l, sizeof *l);
    }

    // Calibration methods and their spectra.
    bool getCalibMethods(const QString &name, typename R::calibration_methods &m, int &status) const
    {
        return hhTextGet(HH_CMD_GET_CALIBRATION_METHODS, name, &m, sizeof m, &status);
    }
    bool uploadCalibSpect(typename R::spectrum_data spectrum, const QString &name, int slot, int layout,
                          int &status) const
    {
        return hhUploadCalibSpect(&spectrum, sizeof spectrum, name, slot, layout, status);
    }

};

} // namespace protocols_detail

#endif
