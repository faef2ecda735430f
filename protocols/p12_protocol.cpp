#include "protocols/p12_protocol.h"

namespace detail {

const int kP12 = 12;

const PXX_async_handler P12SpectrumEvent = &HHProtocol::spectrumEvent<kP12, HH_SPECTRUM_P12>;
const PXX_async_handler P12KeyboardEvent = &HHProtocol::recordEvent<P12_keyboard_data, kP12>;
const PXX_async_handler P12Gamma20HzEvent = &HHProtocol::intEvent<kP12, hh::kGamma20Hz>;
const PXX_async_handler P12TotalEvent = &HHProtocol::recordEvent<P12_total_data, kP12>;
const PXX_async_handler P12PulseDataEvent = &HHProtocol::recordEvent<P12_pulse_data, kP12>;
const PXX_async_handler P12StatusEvent = &HHProtocol::recordEvent<P12_status, kP12>;
const PXX_async_handler P12IdentifyResultsEvent = &HHProtocol::recordEvent<P12_identify_results, kP12>;
const PXX_async_handler P12LightSensorEvent = &HHProtocol::intEvent<kP12, hh::kLightSensor>;
const PXX_async_handler P12AlarmEvent = &HHProtocol::intEvent<kP12, hh::kAlarms>;
const PXX_async_handler P12ProgressIndicationEvent = &HHProtocol::recordEvent<P12_progress_indication, kP12>;
const PXX_async_handler P12ConnmanEvent = &HHProtocol::intEvent<kP12, hh::kConnman>;
const PXX_async_handler P12AssayResultsEvent = &HHProtocol::recordEvent<P12_assay_results, kP12>;
const PXX_async_handler P12CsStabResultsEvent = &HHProtocol::intEvent<kP12, hh::kCsStabResults>;
const PXX_async_handler P12MessageEvent = &HHProtocol::recordEvent<P12_message_event, kP12>;
const PXX_async_handler P12OnAssayResultsEvent = &HHProtocol::onflyEvent<P12_assay_results, kP12>;
const PXX_async_handler P12BTManagerEvent = &HHProtocol::intEvent<kP12, hh::kBtManager>;

} // namespace detail

using namespace detail;

P12Protocol::P12Protocol() : P12Family<P12Records>(this, P12_command_set())
{
    registerRecordType<P12_spectrum_data>("std::shared_ptr<P12_spectrum_data>");
    registerRecordType<P12_keyboard_data>("std::shared_ptr<P12_keyboard_data>");
    registerRecordType<P12_total_data>("std::shared_ptr<P12_total_data>");
    registerRecordType<P12_pulse_data>("std::shared_ptr<P12_pulse_data>");
    registerRecordType<P12_status>("std::shared_ptr<P12_status>");
    registerRecordType<P12_progress_indication>("std::shared_ptr<P12_progress_indication>");
    registerRecordType<P12_assay_results>("std::shared_ptr<P12_assay_results>");
    registerRecordType<P12_identify_results>("std::shared_ptr<P12_identify_results>");
    registerRecordType<P12_message_event>("std::shared_ptr<P12_message_event>");
}

P12Protocol::~P12Protocol() = default;

void P12Protocol::bind(int conn, QThread *)
{
    Protocol::bind(conn, nullptr);
    static const HHEventHook hooks[] = {
        {10002, P12SpectrumEvent},       {10003, P12KeyboardEvent},       {10005, P12TotalEvent},
        {10004, P12Gamma20HzEvent},      {10006, P12PulseDataEvent},      {10007, P12StatusEvent},
        {10010, P12LightSensorEvent},    {10011, P12AlarmEvent},          {10012, P12ProgressIndicationEvent},
        {10013, P12ConnmanEvent},        {10014, P12AssayResultsEvent},   {10017, P12OnAssayResultsEvent},
        {10009, P12IdentifyResultsEvent}, {10015, P12CsStabResultsEvent}, {10016, P12MessageEvent},
        {10018, P12BTManagerEvent},
    };
    hookEvents(hooks, int(sizeof hooks / sizeof hooks[0]));
}

bool P12Protocol::receiveData(QVariant &data)
{
    if (isNumberList(data)) {
        // Every key is tried; an instrument's list carries one.
        int v = 0;
        bool known = false;
        if (numberOf(data, hh::kAlarms, v)) { known = true; emit alarmData(v); }
        if (numberOf(data, hh::kGamma20Hz, v)) { known = true; emit total20HzData(v); }
        if (numberOf(data, hh::kLightSensor, v)) { known = true; emit lightSensorMonoData(v); }
        if (numberOf(data, hh::kCsStabResults, v)) { known = true; emit csStabResultsData(v); }
        if (numberOf(data, hh::kBtManager, v)) { known = true; emit btManagerData(v); }
        if (numberOf(data, hh::kConnman, v)) { known = true; emit connmanData(v); }
        return known;
    }
    if (auto s = spectrumOf(data)) {
        switch (s->type()) {
        case 1: emit spectrumData(s); break;
        case 3: emit assaySpectrumData(s); break;
        case 6: emit identSpectrumData(s); break;
        case 4: emit csStabSpectrumData(s); break;
        case 2: emit accumulatedSpectrumData(s); break;
        case 5: emit bgCalibSpectrumData(s); break;
        default: break;
        }
        return true;
    }
    if (auto r = recordOf<P12_assay_results>(data)) {
        if (takeOnflyMark(r.get()))
            emit onflyAssayResultsData(r);
        else
            emit assayResultsData(r);
        return true;
    }
    if (auto r = recordOf<P12_total_data>(data)) {
        emit totalData(r);
    } else if (auto r = recordOf<P12_keyboard_data>(data)) {
        emit keyboardData(r);
    } else if (auto r = recordOf<P12_pulse_data>(data)) {
        emit pulseData(r);
    } else if (auto r = recordOf<P12_status>(data)) {
        emit statusData(r);
    } else if (auto r = recordOf<P12_progress_indication>(data)) {
        emit progressData(r);
    } else if (auto r = recordOf<P12_message_event>(data)) {
        emit messageData(r);
    } else if (auto r = recordOf<P12_identify_results>(data)) {
        emit identifyResultsData(r);
    } else {
        return false;
    }
    return true;
}
