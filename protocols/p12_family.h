#ifndef ORVANE_PROTOCOLS_P12_FAMILY_H
#define ORVANE_PROTOCOLS_P12_FAMILY_H

// The command methods of P12Protocol over a generation's records, so that the
// generations with P12's command set (P22, and P14 with its differences) are the
// same code on their own command tables. R names the generation's record types:
// params, status, versions, memory_usage, date_time, motion_sensor, ethernet_list,
// usb_gadget_list, wifi_ipv4_list, wifi_ipv6_list, bt_inquiry_results, connect_code,
// core_info_entry, nuclib_entry, virtual_components, calibration_method_name,
// calibration_methods, calib_spectrum, spectrum_data, expanded_spectrum_data,
// check_calib.

#include "protocols/hh_protocol.h"

namespace detail {

template <class R>
class P12Family : protected HHCommands {
public:
    using HHCommands::assayCalculation;
    using HHCommands::assignNote;
    using HHCommands::btConnect;
    using HHCommands::btInquiryStart;
    using HHCommands::btInquiryStop;
    using HHCommands::clearAccumulatedSpectrum;
    using HHCommands::confirmAlarms;
    using HHCommands::connectWifi;
    using HHCommands::deleteCloudRecords;
    using HHCommands::deleteRecord;
    using HHCommands::downloadJoblistFromCloud;
    using HHCommands::emulateKey;
    using HHCommands::getEventFilter;
    using HHCommands::getGpsPower;
    using HHCommands::getInhitibion;
    using HHCommands::getLeds;
    using HHCommands::identifyCalculation;
    using HHCommands::initCalibMethods;
    using HHCommands::linearizate;
    using HHCommands::loadDefaultParams;
    using HHCommands::loadGammaBackupParams;
    using HHCommands::playAudio;
    using HHCommands::powerOff;
    using HHCommands::prepareNoteDB;
    using HHCommands::reaquireBg;
    using HHCommands::recordSurvey;
    using HHCommands::removeWifi;
    using HHCommands::requestAssayResult;
    using HHCommands::restart;
    using HHCommands::saveCalibLog;
    using HHCommands::sessionToMaintainer;
    using HHCommands::setAdcParameter;
    using HHCommands::setAssayCoreDepth;
    using HHCommands::setAutoconnect;
    using HHCommands::setBgStab;
    using HHCommands::setDefaultParams;
    using HHCommands::setEventFilter;
    using HHCommands::setGpsPower;
    using HHCommands::setGuiSerial;
    using HHCommands::setHv;
    using HHCommands::setInhibition;
    using HHCommands::setIpv4;
    using HHCommands::setIpv6;
    using HHCommands::setLeds;
    using HHCommands::setLinearizationSpect;
    using HHCommands::setLookupTable;
    using HHCommands::setNameServers;
    using HHCommands::setRemoteControl;
    using HHCommands::setupDisplay;
    using HHCommands::setWifi;
    using HHCommands::startAccumulatedSpectrum;
    using HHCommands::startCsStab;
    using HHCommands::startIdent;
    using HHCommands::startRecordAudio;
    using HHCommands::stopAccumulatedSpectrum;
    using HHCommands::stopAssay;
    using HHCommands::stopAudio;
    using HHCommands::stopCsStab;
    using HHCommands::stopIdent;
    using HHCommands::stopRecordAudio;
    using HHCommands::storeAssay;
    using HHCommands::storeIdent;
    using HHCommands::txBuffDownload;
    using HHCommands::updateCloudAssayId;
    using HHCommands::welcome;
    using HHCommands::wifiScan;
    using HHCommands::writeLog;

    bool startAssay() const { return hhNone(HH_CMD_START_ASSAY_ACC_SPECTRUM); }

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
    // a at 0, the name at 2, b at 18.
    bool saveCalibSpect(const QString &name, int a, int b, int &status) const
    {
        return hhCalibSpect(HH_CMD_SAVE_CALIBRATION_SPECT, uint16_t(a), &name, uint16_t(b), 0, nullptr, 0,
                            status);
    }
    // The slot at 0, no name, the method's slot number at 18, the layout at 20
    // (0 = 1024 channels, 1 = 256 channels).
    bool downloadCalibSpect(int methodIndex, int slot, int layout, typename R::calib_spectrum &s, int &status) const
    {
        return hhCalibSpect(HH_CMD_DOWNLOAD_CALIBRATION_SPECTRUM, uint16_t(slot), nullptr, uint16_t(methodIndex),
                            uint16_t(layout), &s, sizeof s, status);
    }
    bool uploadCalibSpect(typename R::spectrum_data spectrum, const QString &name, int slot, int layout,
                          int &status) const
    {
        return hhUploadCalibSpect(&spectrum, sizeof spectrum, name, slot, layout, status);
    }

protected:
    P12Family(const Protocol *owner, const HH_command_set &set) : HHCommands(owner, set) {}
};

} // namespace detail

#endif
