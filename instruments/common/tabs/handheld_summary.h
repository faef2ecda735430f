#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_SUMMARY_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_SUMMARY_H

// What the device summaries of the handheld instruments (the HZ-8, the VN-8 Mk2
// family, the PL-2, the VN-16 and VN-17, the VN-20A and VN-19BG) read and show
// alike: the refresh over the instrument's line, the rows it shows, the
// summary's numbers and its record-list rows, the firmware version text and the
// parameter record.
//
// A refresh reads one record after the other and then fills the list:
//
//     tabs::SummaryRefresh refresh(p3.get());
//     QDateTime time;
//     const bool haveTime = refresh.read([&] { return p3->getTime(time); });
//     ...
//     tabs::SummaryRows rows;
//     rows.add(tr("Time"), haveTime, time.toString(Qt::TextDate));
//     refresh.show(ui->device_summary, rows);
//
// Once the line went silent (two commands in a row unanswered, as the frame
// layer counts them) no further read goes out, and show() leaves the list as it
// was and says on "DEVICES": "The instrument did not answer; the summary was not
// refreshed." On a live line a read that failed keeps the value its row shows.

#include "protocols/hh_protocol.h"
#include "protocols/p12_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstring>

class P3Protocol;
class Protocol;
class QTreeWidget;

namespace tabs {

// Whether a row is shown: as its read says, or, when the read that decides it
// failed, as the list shows it now.
enum class Shown { No, Yes, AsBefore };
inline Shown shownIf(bool known, bool shown) { return !known ? Shown::AsBefore : shown ? Shown::Yes : Shown::No; }

// The rows one refresh shows, in order.
class SummaryRows {
public:
    // A row whose read gave `value` (and `hidden`, a text in a column the list does
    // not show); when `read` is false it keeps what the list shows under its label,
    // or `fallback` where the list has no such row.
    void add(const QString &label, bool read, const QString &value, const QString &hidden = QString(),
             const QString &fallback = QString(), Shown shown = Shown::Yes);
    // A row only some instruments show (Shown::AsBefore: the read that decides
    // failed).
    void addIf(Shown shown, const QString &label, bool read, const QString &value)
    {
        add(label, read, value, QString(), QString(), shown);
    }
    // Fills `list` with the rows (its columns fitted to them).
    void fill(QTreeWidget *list) const;

private:
    struct Row {
        QString label;
        bool read;
        QStringList texts; // the value, then the hidden text
        QString fallback;
        Shown shown;
    };
    QVector<Row> rows_;
};

// One refresh of a summary over the line of `line` (the reads of every protocol
// on the connection count alike). Its silence ends with it.
class SummaryRefresh {
public:
    explicit SummaryRefresh(const Protocol *line);
    // One read, unless the line went silent during this refresh (then false
    // without asking): whether it succeeded.
    template <class Read>
    bool read(Read &&r)
    {
        if (silent_) return false;
        const bool ok = r();
        look();
        return ok;
    }
    // Fills `list` with `rows`, unless the line went silent: then the list stays
    // as it was and the console says so. A refresh whose last command went
    // unanswered asks the line once to tell a silent line from a failed read.
    // True when the list was filled.
    bool show(QTreeWidget *list, const SummaryRows &rows);
    bool silent() const { return silent_; }

    static QString notRefreshedText();

private:
    void look();

    const Protocol *line_;
    unsigned sent_; // the commands sent on the line when the refresh began
    bool silent_ = false;
};

// A float as printf's %g writes it (six significant digits).
QString generalNumber(float value);

// The fill state of the six record lists, "<used>/<capacity>", in the summary's
// order: identify (when `identify` says so), assay (when `assay` does), survey,
// stabilisation, log and alarm records; null `memory`: the read failed.
void addUsageRows(SummaryRows &rows, const P12_memory_usage *memory, Shown identify, Shown assay);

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
