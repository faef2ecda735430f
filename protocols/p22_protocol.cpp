/*
 * Sets up the protocol object of device type 23, registering its records and joining the P12
 * family templates to the P22 layouts and command set.
 */
#include "protocols/p22_protocol.h"

using namespace protocols_detail;

P22Protocol::P22Protocol() : P12Family<P22Records>(this, P22_command_set())
{
    // No signal of the class carries this record; spectra are emitted as Spectrum objects.
    registerRecord<P22_spectrum_data>("P22_spectrum_data");
    registerRecord<P22_keyboard_data>("P22_keyboard_data");
    registerRecord<P22_total_data>("P22_total_data");
    registerRecord<P22_pulse_data>("P22_pulse_data");
    registerRecord<P22_status>("P22_status");
    registerRecord<P22_progress_indication>("P22_progress_indication");
    registerRecord<P22_assay_results>("P22_assay_results");
    registerRecord<P22_identify_results>("P22_identify_results");
    registerRecord<P22_message_event>("P22_message_event");
}

P22Protocol::~P22Protocol() = default;

void P22Protocol::bind(int conn, QThread *)
{
    Protocol::bind(conn, nullptr);
    int n = 0;
    const HHEventHook *hooks = p12FamilyEvents<P22Records, PDB_TYPE_P22>(n);
    hookEvents(hooks, n);
}

// Passes the concrete class because the signals are declared there, not in the family template.
bool P22Protocol::receiveData(QVariant &data) { return p12FamilyReceive<P22Protocol, P22Records>(*this, data); }
