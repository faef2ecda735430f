#ifndef ORVANE_INSTRUMENTS_VN19BG_VN19BG_RECORDS_H
#define ORVANE_INSTRUMENTS_VN19BG_VN19BG_RECORDS_H

// What the VN-19BG's stored records read as: the cells of the stored-data page's
// tables and the lines and spectra of its exports. Pure functions of a record
// (and of the export settings), so that every field the instrument sends is
// read within its record whatever its bytes say.
//
// Times are the instrument's milliseconds since 1970, shown in local time; a
// Date cell in the page's date format ("MM/dd/yyyy" or "dd/MM/yyyy").

#include "protocols/p25_records.h"

#include <QString>
#include <QStringList>

namespace vn19bgrecords {

// The id from the list, as the instrument numbers it (unsigned).
QString idText(int id);

// The texts of a stabilisation's result code and pattern bits.
void stabResults(int result, int pattern, QString &results, QString &patternText);
// "Spectrum A" to "Spectrum E" for detectors 0 to 4, else empty.
QString detectorName(uint32_t detector);

// Table rows.
QStringList surveyCells(int id, const P25_survey_entry &e, const QString &dateFormat);
// Beta, the three dose rates (A, B + C + D, E), latitude and longitude in the
// GPS format (0 degrees-minutes-seconds, 1 decimal degrees), altitude,
// satellites, flags.
QStringList surveyInfoCells(const P25_survey_entry &e, int gpsFormat);
QStringList stabCells(int id, const P25_stab_log_entry &e, const QString &dateFormat);
QStringList logCells(int id, const P25_log_entry &e, const QString &dateFormat);
QString logText(const P25_log_entry &e);

// Exports. Every line ends with a line feed; fields holding the delimiter, a
// quote or a line end are quoted.
QString logHeader(const QString &delimiter);
QString logLine(int id, const P25_log_entry &e, const QString &delimiter, const QString &dateFormat);
QString stabHeader(const QString &delimiter);
QString stabLine(int id, const P25_stab_log_entry &e, const QString &delimiter, const QString &dateFormat);

// Beta with six significant digits, trailing zeros removed; exponent form below
// 1e-4 and from 1e7 on.
QString betaText(double beta);

// survey.csv, record by record: the header comes with the first record (in the
// unit of that record), every line ends with the delimiter, and the flag says
// whether the five dose rates changed since the record before.
class SurveyLines {
public:
    SurveyLines(QString delimiter, QString dateFormat);
    // The header (with the first record only) and the record's line.
    QString next(int id, const P25_survey_entry &e);

private:
    QString delimiter_, dateFormat_;
    float last_[P25_DETECTORS];
    bool first_ = true;
};

// The .spc texts: live time, clock time, the counts (at most 16001), "FWHM 0 3 0"
// (the FWHM divided by 100 from 100 on).
QString spectrumText(uint32_t live, uint32_t clock, const uint16_t *counts, int channels, float fwhm);
QString surveySpc(const P25_spectrum &block);
QString stabLinearSpc(const P25_stab_log_entry &e);
QString stabCompressedSpc(const P25_stab_log_entry &e);
// The names of a record's spectrum files.
QString surveySpcName(int detector);
QString stabLinearName(int id);
QString stabCompressedName(int id);

} // namespace vn19bgrecords

#endif
