#ifndef ORVANE_INSTRUMENTS_COMMON_PARAMS_HANDHELD_PARAMS_H
#define ORVANE_INSTRUMENTS_COMMON_PARAMS_HANDHELD_PARAMS_H

// What the parameter pages of the handheld gamma spectrometers of the P12 layouts
// (HZ-8, VN-8 Mk2) build alike on their row tables (params/rows.h): the unit and
// time-zone lists, the dose-threshold and etalon conversions, the user library
// choices, the master serial number and the lines and box that tell what the
// instrument did not accept.

#include "instruments/common/params/rows.h"
#include "protocols/p12_records.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class P3Protocol;

namespace params {

// "nGy", micro-gray, "mGy", "nSv" ... "mrem": 3 x quantity + step.
QStringList doseUnitItems();
// The same per hour: "nGy/hr" ... "mrem/hr".
QStringList doseRateUnitItems();
// "UTC -12" ... "UTC" ... "UTC 12".
QStringList timeZoneItems();

// A dose threshold held in the smallest unit of its quantity: shown by its size
// (a millionth from a million on, a thousandth from a thousand on), cut to a whole
// number; written in the unit the unit row chose.
params::Conversion doseThreshold(int unitRow);
// An etalon value the same way, its fraction kept.
params::Conversion etalonValue(int unitRow);
// Its unit row: 3 x the stored quantity + the step of the etalon value in `nominal`;
// written back as the quantity (index / 3).
params::Conversion etalonUnits(const params::Field &nominal);

// A combo's items and the field values behind them.
struct Choices {
    QStringList items;
    QVector<qlonglong> values;
};
// "Default" (id 0) and the user libraries of a kind-13 table of `bytes` bytes, by id.
Choices libraryChoices(const char *table, int bytes);
// The table downloaded through a handheld protocol; "Default" alone when it fails.
template <class Protocol>
Choices readLibraries(const Protocol &protocol)
{
    std::vector<char> buf(sizeof(P12_nuclib_list), 0);
    int bytes = 0;
    if (!protocol.txBuffDownload(P12_KIND_NUCLIB_LIST, 0, 0, P12_NUCLIB_LIST_MAX, 0, 0, nullptr, nullptr, nullptr,
                                 buf.data(), int(buf.size()), &bytes))
        bytes = 0;
    return libraryChoices(buf.data(), bytes);
}

// The text of a fixed-width field up to its first zero byte, as Latin-1.
QString latin1Field(const char *field, int width);

// What the write-back told: "<what>OK" or "<what>FAILED" on "DEVICES", and the
// failures for the operator's box.
class Outcome {
public:
    void log(const QString &text) const;
    void result(const QString &what, bool ok, const QString &failure);
    // The master serial number: `first` (read when the page opened) with "00" at
    // positions 1 and 2 and the five characters entered at 3 to 7, sent only when
    // `first` has 8 characters beginning with `family` and the instrument's number
    // now differs there from what was entered; otherwise "Invalid Master serial
    // number!" (nothing sent) or nothing at all.
    void masterSerial(P3Protocol &p3, const QString &first, QChar family, const QString &entered);
    // One critical box titled "<model> params" naming what was not accepted.
    void tell(const QString &model) const;

private:
    QStringList m_failures;
};

} // namespace params

#endif
