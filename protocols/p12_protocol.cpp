/*
 * Registers the P12 record types, hooks the family's events once a connection is bound, and turns
 * recognised variants into signals.
 */
#include "protocols/p12_protocol.h"

using namespace protocols_detail;

// HHProtocol is the earlier base, so it is already constructed when P12Family receives this.
P12Protocol::P12Protocol() : P12Family<P12Records>(this, P12_command_set())
{
    registerRecord<P12_spectrum_data>("P12_spectrum_data");
    registerRecord<P12_keyboard_data>("P12_keyboard_data");
    registerRecord<P12_total_data>("P12_total_data");
    registerRecord<P12_pulse_data>("P12_pulse_data");
    registerRecord<P12_status>("P12_status");
    registerRecord<P12_progress_indication>("P12_progress_indication");
    registerRecord<P12_assay_results>("P12_assay_results");
    registerRecord<P12_identify_results>("P12_identify_results");
    registerRecord<P12_message_event>("P12_message_event");
}

P12Protocol::~P12Protocol() = default;

void P12Protocol::bind(int conn, QThread *)
{
    Protocol::bind(conn, nullptr);
    int n = 0;
    // Sets n to 16; the table is static, so the pointer stays valid.
    const HHEventHook *hooks = p12FamilyEvents<P12Records, PDB_TYPE_P12>(n);
    hookEvents(hooks, n);
}

// Returns false, emitting nothing, when no known key, spectrum or record matches.
bool P12Protocol::receiveData(QVariant &data) { return p12FamilyReceive<P12Protocol, P12Records>(*this, data); }
