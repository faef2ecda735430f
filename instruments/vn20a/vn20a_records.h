#ifndef ORVANE_INSTRUMENTS_VN20A_VN20A_RECORDS_H
#define ORVANE_INSTRUMENTS_VN20A_VN20A_RECORDS_H

// The texts the VN-20A stored-data page makes of its records: table cells and
// the lines of the pallet exports and the log export. Every text is read within
// its field, every count within its record (720 survey samples, 1024 channels).
//
// The export files separate their values with ";" whatever the export settings
// say; a value that holds ";", a quote or a line end is quoted.

#include "instruments/common/exports/files.h"
#include "protocols/p14_records.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vn20arecords {

// Fixed point with `decimals` decimals in the Swedish (Sweden) number form:
// ",", groups of three set apart by U+00A0, U+2212 as minus sign.
QString float2Str(float value, int decimals);
// The float as C's "%g" writes it ("0.5", "49.1235", "1e-05").
QString gForm(float value);
// UTC "MM/dd/yyyy hh:mm:ss", and the assay files' "yyyy/MM/dd hh:mm:ss".
QString dateTime(qint64 seconds);
QString assayDateTime(qint64 seconds);

QString palletLocation(const P14_pallet_entry &p);
QString palletName(const P14_pallet_entry &p);
QString logText(const P14_log_entry &e);

// Table rows: "RecordId", "Date", "Time", "Location", "Name", "Rows", "Columns";
// and "RecordId", "Date", "Time", "Text".
QStringList palletCells(int id, const P14_pallet_entry &p);
QStringList logCells(int id, const P14_log_entry &e);

// ---- Export lines (without their line end) ---------------------------------------

extern const char kHolesHeader[];
extern const char kPalletAssayHeader[];
extern const char kHoleAssayHeader[];
extern const char kSurveyHeader[];
extern const char kLogsHeader[];

QString palletLine(int id, const P14_pallet_entry &p);
// The name of the pallet's folder: number, location and name, one safe component.
QString palletFolder(const P14_pallet_entry &p);
QString holeLine(int id, const P14_hole_entry &h, const QString &location, const QString &name);
bool holeMeasured(const P14_hole_entry &h);
// "row-<row + 1>_col-<column + 1>".
QString holeFolder(const P14_hole_entry &h);
// ="<row + 1>-<column + 1>", the hole as the assay lines show it.
QString holeCell(const P14_hole_entry &h);
// The serial line of a pallet's assay.csv: "VN-20 - S/N:" and the serial's 5th to 8th characters.
QString serialLine(const QString &serial);

// The lines of one survey entry: the running count goes on from *count, the time
// of sample c is t0 + c - 1.
QStringList surveyLines(int id, const P14_survey_entry &s, qint64 t0, int *count);

// The hole's main assay: its hole key and pallet number, at depth 0 exactly.
bool isMainAssay(const P14_assay_entry &a, int holeKey, int pallet);
float aIndex(float k, float u, float th);
float effectiveDoseRate(float k, float u, float th);
// The twelve values of the main row, joined by ";".
QString mainRow(int id, const P14_assay_entry &a, const QString &location, const QString &name, const QString &holeCell,
                float holeDepth);
// ";depth:<d>m K[%]:<k> U[ppm]:<u> Th[ppm]:<th>".
QString depthText(const P14_assay_entry &a);
QString elementText(const P14_assay_element &e);
// The file a depth assay's spectrum goes to: "assay_spect_depth_<d>m.spc".
QString depthSpectrumFile(const P14_assay_entry &a);
// The assay line of a hole: "<main row>;;<depth texts>".
QString assayLine(const QString &mainRow, const QString &depthTexts);

QString logLine(int id, const P14_log_entry &e);

// ---- Spectra ------------------------------------------------------------------------

// A .spc file of the pallet exports, 1027 lines: the live and clock time
// (signed), 1024 counts (unsigned) and "FWHM a0 a1 a2" with the FWHM's
// hundredths divided by 100, every line ended.
QString spectrumText(const P14_hole_spectrum &s);

// The channel-wise sum of a hole's spectra: times and counts added (counts
// wrapping at 32 bits), FWHM and calibration those of the last one added.
struct SpectrumSum {
    P14_hole_spectrum sum;
    SpectrumSum();
    void add(const P14_hole_spectrum &s);
};

} // namespace vn20arecords

#endif
