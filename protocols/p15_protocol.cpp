/*
 * Sets up the protocol object of device type 15 by registering the record types its signals carry;
 * event hooks and reception come from the P15 family templates.
 */
#include "protocols/p15_protocol.h"

using namespace protocols_detail;

P15Protocol::P15Protocol() : P15Family<P15Records>(this, P15_command_set())
{
    registerRecord<P15_pulse_data>("P15_pulse_data");
    registerRecord<P15_status_data>("P15_status_data");
    registerRecord<P15_progress_indication>("P15_progress_indication");
    registerRecord<P15_connman_data>("P15_connman_data");
    registerRecord<P15_assay_results>("P15_assay_results");
    registerRecord<P15_identify_results>("P15_identify_results");
    registerRecord<P15_total_data>("P15_total_data");
}

P15Protocol::~P15Protocol() = default;

void P15Protocol::bind(int conn, QThread *)
{
    // The thread argument is ignored: the base gets nullptr whatever the caller passes.
    Protocol::bind(conn, nullptr);
    int n = 0;
    const HHEventHook *hooks = p15FamilyEvents<P15Records, 15>(n);
    hookEvents(hooks, n);
}

bool P15Protocol::receiveData(QVariant &data) { return p15FamilyReceive<P15Protocol, P15Records>(*this, data); }
