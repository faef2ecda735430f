#ifndef ORVANE_INSTRUMENTS_BW3X_BW35_LOG_TEXT_H
#define ORVANE_INSTRUMENTS_BW3X_BW35_LOG_TEXT_H

// The texts of the BW-3x log entries: the cells of the stored-logs tables and
// detail views, and the lines of the log exports. Counts inside an entry
// (survey samples, identification peaks and nuclides) are clamped to the
// entry; a value divided by a zero gives an empty text.

#include "device/p4_comm.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace bw35log {

// Log table columns.
QStringList profileColumns();
QStringList stabColumns();
QStringList assayColumns();
QStringList identColumns();

// The cells of one entry in its table.
QStringList profileRow(const P4_survey_log_entry &e);
QStringList stabRow(const P4_stab_log_entry &e);
QStringList assayRow(const P4_assay_log_entry &e);
QStringList identRow(const P4_ident_log_entry &e);

// The samples the profile view plots: the first `number of samples` of the
// entry's, at most all it holds.
QVector<int> surveySamples(const P4_survey_log_entry &e);

// The pattern, nuclide and result texts of a stabilisation entry.
void stabDecodeDetails(const P4_stab_log_entry *e, QString *pattern, QString *nuclide, QString *result);
// Result codes 0 and 255 carry the found and selected peaks.
bool stabHasDetails(const P4_stab_log_entry &e);

// "nGy/h", "nSv/h", "uR/h"; empty for another unit code.
QString doseUnit(int code);
// "Latitude", "Longitude", "Altitude", "Num. of satellites" of a position:
// empty when the coordinate (the satellites: the longitude) is 0.
QStringList positionCells(const P4_gps_position &p);

// Detail views: the assay's "Information" (9 cells) and "Calibration" (21
// rows of 3 cells), the identification's "Information" (7 cells), "Peaks"
// (one row of 10 cells a peak) and nuclide labels with their "Area" and
// "Amount" (100 x amount / the first nuclide's).
QStringList assayInformationColumns();
QStringList assayInformation(const P4_assay_log_entry &e);
QVector<QStringList> assayCalibration(const P4_assay_log_entry &e);
QStringList identInformationColumns();
QStringList identInformation(const P4_spect_log_entry &s);
QStringList identPeakColumns();
QVector<QStringList> identPeaks(const P4_ident_log_entry &e);
QString nuclideLabel(const P4_ident_nuclide &n);
QStringList identNuclide(const P4_ident_log_entry &e, int k);
int peakCount(const P4_ident_log_entry &e);
int nuclideCount(const P4_ident_log_entry &e);

// Export lines (each ends in "\n"; an identification is a block of lines).
QString profileLine(const P4_survey_log_entry &e);
QString stabLine(const P4_stab_log_entry &e);
QString assayLine(const P4_assay_log_entry &e);
QString identBlock(const P4_ident_log_entry &e);

// A record's spectrum file name: the Id in 8 digits and ".spc".
QString spectrumFileName(uint32_t id);

} // namespace bw35log

#endif
