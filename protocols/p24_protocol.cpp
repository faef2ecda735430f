/*
 * Sets up the device type 21 protocol object: the constructor registers the record types its
 * signals carry, bind attaches the connection and then the event hooks, and receiving is left to
 * the shared P15 family code.
 */
#include "protocols/p24_protocol.h"

using namespace protocols_detail;

P24Protocol::P24Protocol() : P15Family<P24Records>(this, P24_command_set())
{
    registerRecord<P24_pulse_data>("P24_pulse_data");
    registerRecord<P24_status_data>("P24_status_data");
    registerRecord<P24_progress_indication>("P24_progress_indication");
    registerRecord<P24_connman_data>("P24_connman_data");
    registerRecord<P24_assay_results>("P24_assay_results");
    registerRecord<P24_identify_results>("P24_identify_results");
    registerRecord<P24_total_data>("P24_total_data");
}

P24Protocol::~P24Protocol() = default;

void P24Protocol::bind(int conn, QThread *)
{
    // The caller's thread is ignored; the base gets null.
    Protocol::bind(conn, nullptr);
    int n = 0;
    const HHEventHook *hooks = p15FamilyEvents<P24Records, 21>(n);
    hookEvents(hooks, n);
}

bool P24Protocol::receiveData(QVariant &data) { return p15FamilyReceive<P24Protocol, P24Records>(*this, data); }
