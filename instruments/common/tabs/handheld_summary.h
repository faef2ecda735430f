#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_SUMMARY_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_SUMMARY_H

// What the device summaries of the handheld instruments (the HZ-8, the VN-8 Mk2
// family, the PL-2, the VN-16 and VN-17, the VN-20A and VN-19BG) read and show
// alike: the summary's numbers and its record-list rows, the firmware version
// text and the parameter record. The refresh over the instrument's line and the
// rows it shows are every tab's (SummaryRefresh, SummaryRows:
// deviceui/summary_refresh.h).

#include "deviceui/summary_refresh.h"
#include "protocols/hh_protocol.h"
#include "protocols/p12_records.h"

#include <QDateTime>
#include <QString>

#include <cstring>

class P3Protocol;

namespace tabs {

// A float as printf's %g writes it (six significant digits).
QString generalNumber(float value);

// The fill state of the six record lists, "<used>/<capacity>", in the summary's
// order: identify (when `identify` says so), assay (when `assay` does), survey,
// stabilisation, log and alarm records; null `memory`: the read failed.
void addUsageRows(SummaryRows &rows, const P12_memory_usage *memory, SummaryRows::Shown identify,
                  SummaryRows::Shown assay);

// The firmware version text at the start of the versions record into `text`
// (empty when it cannot be read): whether it was read.
template <class Versions, class Protocol>
bool readFirmwareVersion(const Protocol &protocol, QString &text)
{
    Versions v;
    std::memset(static_cast<void *>(&v), 0, sizeof v);
    text.clear();
    if (!protocol.getVersions(v)) return false;
    // The record holds no terminator of its own when the text fills it.
    text = hh::readText(v.text, sizeof v.text);
    return true;
}
// The same text alone; empty when it cannot be read.
template <class Versions, class Protocol>
QString firmwareVersion(const Protocol &protocol)
{
    QString text;
    readFirmwareVersion<Versions>(protocol, text);
    return text;
}

// The serial number into `serial` (empty when it cannot be read, or there is no
// protocol): whether it was read.
bool readSerial(const P3Protocol *p3, QString &serial);
// The instrument's clock into `time`: whether it was read.
bool readTime(const P3Protocol *p3, QDateTime &time);

// The instrument's parameter record into `params` (all zeros when it could not
// be read, or there is no protocol): whether it was read.
template <class Params, class Protocol>
bool readParams(Protocol *protocol, Params &params)
{
    std::memset(static_cast<void *>(&params), 0, sizeof params);
    const bool read = protocol && protocol->getParams(params);
    if (!read) std::memset(static_cast<void *>(&params), 0, sizeof params);
    return read;
}
// The same record returned; *ok says whether it was read.
template <class Params, class Protocol>
Params readParams(Protocol *protocol, bool *ok = nullptr)
{
    Params p;
    const bool read = readParams(protocol, p);
    if (ok) *ok = read;
    return p;
}

// A record all zeros, for the reads of a refresh that may not go out.
template <class Record>
Record zeroed()
{
    Record r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    return r;
}

// The reads a spectrometer's summary begins with, in its order: the parameter
// record, the serial number, the firmware version and the clock; each one's
// value and whether it was read.
template <class Params, class Versions>
struct IdentityReads {
    template <class Protocol>
    IdentityReads(SummaryRefresh &refresh, Protocol *protocol, const P3Protocol *p3)
    {
        haveParams = refresh.read([&] { return readParams(protocol, params); });
        haveSerial = refresh.read([&] { return readSerial(p3, serial); });
        haveVersion = refresh.read([&] { return protocol && readFirmwareVersion<Versions>(*protocol, version); });
        haveTime = refresh.read([&] { return readTime(p3, time); });
    }
    Params params = zeroed<Params>();
    QString serial, version;
    QDateTime time;
    bool haveParams = false, haveSerial = false, haveVersion = false, haveTime = false;
};

} // namespace tabs

#endif
