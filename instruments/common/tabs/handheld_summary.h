#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_SUMMARY_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_SUMMARY_H

// What the device summaries of the handheld gamma spectrometers (the HZ-8, the
// VN-8 Mk2 family, the VN-16 and VN-17) read and show alike: the summary's
// numbers and its record-list rows, the firmware version text and the parameter
// record.

#include "protocols/hh_protocol.h"
#include "protocols/p12_records.h"

#include <QString>

#include <cstring>

class QTreeWidget;

namespace tabs {

// A float as printf's %g writes it (six significant digits).
QString generalNumber(float value);

// The fill state of the six record lists, "<used>/<capacity>", in the summary's
// order: identify (when `identify`), assay (when `assay`), survey, stabilisation,
// log and alarm records; the values empty when `memory` is null (the read failed).
void addUsageRows(QTreeWidget *list, const P12_memory_usage *memory, bool identify, bool assay);

// The firmware version text at the start of the versions record; empty when it
// cannot be read.
template <class Versions, class Protocol>
QString firmwareVersion(const Protocol &protocol)
{
    Versions v;
    std::memset(static_cast<void *>(&v), 0, sizeof v);
    if (!protocol.getVersions(v)) return QString();
    // The record holds no terminator of its own when the text fills it.
    return hh::readText(v.text, sizeof v.text);
}

// The instrument's parameter record; all zeros when it could not be read (or
// there is no protocol), and *ok says which.
template <class Params, class Protocol>
Params readParams(Protocol *protocol, bool *ok = nullptr)
{
    Params p;
    std::memset(static_cast<void *>(&p), 0, sizeof p);
    const bool read = protocol && protocol->getParams(p);
    if (!read) std::memset(static_cast<void *>(&p), 0, sizeof p);
    if (ok) *ok = read;
    return p;
}

} // namespace tabs

#endif
