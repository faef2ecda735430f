/*
 * Turns the events of a VN-19BG into typed Qt signals. The constructor registers the four record
 * types, bind hooks one event number to each, and receiveData finds out which type a QVariant
 * holds and emits the matching signal.
 */
#include "protocols/p25_protocol.h"

using namespace protocols_detail;

P25Protocol::P25Protocol() : Base(this, P25_command_set())
{
    registerRecord<P25_status>("P25_status");
    registerRecord<P25_spectra>("P25_spectra");
    registerRecord<P25_spectrum>("P25_spectrum");
    registerRecord<P25_identify_results>("P25_identify_results");
}

P25Protocol::~P25Protocol() = default;

void P25Protocol::bind(int conn, QThread *)
{
    // The caller's thread is not used; the base gets a null one.
    Protocol::bind(conn, nullptr);
    static const HHEventHook hooks[] = {
        {10001, &HHProtocol::recordEvent<P25_status, PDB_TYPE_P25>},
        {10005, &HHProtocol::recordEvent<P25_spectra, PDB_TYPE_P25>},
        {10002, &HHProtocol::recordEvent<P25_spectrum, PDB_TYPE_P25>},
        {10009, &HHProtocol::recordEvent<P25_identify_results, PDB_TYPE_P25>},
    };
    hookEvents(hooks, int(sizeof hooks / sizeof hooks[0]));
}

bool P25Protocol::receiveData(QVariant &data)
{
    // At most one signal goes out per call, and none when no type matches.
    if (auto r = recordIn<P25_status>(data))
        emit statusData(r);
    else if (auto r = recordIn<P25_spectra>(data))
        emit spectraData(r);
    else if (auto r = recordIn<P25_spectrum>(data))
        emit spectrumData(r);
    else if (auto r = recordIn<P25_identify_results>(data))
        emit identifyResultsData(r);
    return false;
}
