#ifndef ORVANE_INSTRUMENTS_VN16_VN16_RECORDS_H
#define ORVANE_INSTRUMENTS_VN16_VN16_RECORDS_H

// The texts the VN-16 and VN-17 stored-data pages make of the instrument's stored
// records: table cells, detail rows and the lines of the export files. The VN-17's
// P24 records derive from these P15 ones and are passed as they are.
//
// Every count inside a record is clamped to the record's arrays (seconds to 60,
// peaks to 25, nuclides to 10, results to 20, energy entries to 4096, a spectrum
// block's channels to 1024 and to its layer), texts end at their field, and no
// instrument text is ever substituted into again: a "%1" in a record stays "%1".

#include "protocols/p15_records.h"

class QIODevice;

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vn16records {

typedef QList<QStringList> Rows;

// Ids are unsigned 32-bit values however they are carried.
QString idText(int id);

// Record times: the table's UTC "MM/dd/yyyy" and "hh:mm:ss", the exports' UTC
// "MM/dd/yyyy hh:mm:ss" and the same in the computer's time zone.
QString dateCell(uint32_t seconds);
QString timeCell(uint32_t seconds);
QString utcText(uint32_t seconds);
QString localText(uint32_t seconds);

// The channels of a block that are used: its count, at most 1024 and `layer`.
int blockChannels(const P15_spectrum_data &block, int layer);
// "%1 %2" with formatDose's texts, and "%1 %2/hr" for a rate.
QString doseText(float value, int unit);
QString doseRateText(float value, int unit);
// A fixed field's text up to its zero byte.
QString fieldText(const char *field, int width);

// ---- Survey (kind 3) ----------------------------------------------------------------
int surveySeconds(const P15_survey_entry &e);
// "NaI", "GM", "Dose", "Dose rate", "Flags" of each second.
Rows surveyRows(const P15_survey_entry &e);
QString surveyHeader();
// survey.dat: one line per second.
QString surveyLines(int id, const P15_survey_entry &e);

// ---- Identification (kind 2) --------------------------------------------------------
int peakCount(const P15_identify_results &r);
int nuclideCount(const P15_identify_results &r);
Rows identifyInfoRows(const P15_identify_entry &e);
Rows nuclideRows(const P15_identify_results &r);
Rows peakRows(const P15_identify_results &r);
// identify.dat: the record's block of lines, its empty line included.
QString identifyBlock(int id, const P15_identify_entry &e);

// ---- Assay (kind 11) ----------------------------------------------------------------
int resultCount(const P15_assay_results &r);
Rows assayInfoRows(const P15_assay_log_entry &e);
Rows assayResultRows(const P15_assay_results &r);
QString assayBlock(int id, const P15_assay_log_entry &e);

// ---- System log (kind 5) and calibration log (kind 10) -------------------------------
QStringList logCells(int id, const P15_system_log_entry &e);
QString logHeader();
// logs.dat: local time; the text is quoted when it holds ";", a quote or a line end.
QString logLine(int id, const P15_system_log_entry &e);
QStringList calibCells(int id, const P15_calibration_log_entry &e);
QString calibHeader();
QString calibLine(int id, const P15_calibration_log_entry &e);

// ---- Stabilisation (kind 9) ---------------------------------------------------------
void stabResults(int result, int pattern, QString &results, QString &patternText);
QStringList stabCells(int id, const P15_stab_log_entry &e);
QString stabHeader();
QString stabLine(int id, const P15_stab_log_entry &e);

// ---- One-second spectra (kind 19) and energy records (kind 20) -----------------------
bool hasPosition(uint32_t satellites, float latitude, float longitude);
int energyCount(const P15_energy_entry &e);
// "Id" ... "RTC time".
QStringList oneSecondCells(int id, const P15_1s_spectrum_entry &e);
QString oneSecondHeader();
// 1s_spectra.csv
QString oneSecondLine(int id, const P15_1s_spectrum_entry &e);
// The two per-second spectrum file names (without their folder).
QString oneSecondSpcName(int id, uint32_t seconds, bool linear);
// A per-second .spc file: live and clock time, the block's counts (at most `layer`),
// and the line "<FWHM> 0 3 0". *sum (if given) receives the counts' 32-bit sum.
QString oneSecondSpc(const P15_spectrum_data &block, int layer, int32_t *sum);
// debug_1s_spectra.csv and debug_energy.csv
QString oneSecondDebugLine(int id, uint32_t seconds, int32_t sum);
QString energyDebugLine(int id, const P15_energy_entry &e);
// energy_detail.csv: one line per entry, the last entry first.
QString energyDetailLines(const P15_energy_entry &e);

// The efficiency look-up table file: its first 3000 lines (ended by "\n" or
// "\r\n"), each a finite, non-negative decimal number in the C locale with white
// space around it; the rest of the file is not read. Fills `table` (count and
// values) and returns true only for such a file; a shorter one, or a line that is
// empty, text, a decimal comma, nan, inf or negative, gives false.
bool readEffiTable(QIODevice &file, P15_effi_lookup_table *table);

} // namespace vn16records

#endif
