#ifndef ORVANE_INSTRUMENTS_PL2_PL2_RECORDS_H
#define ORVANE_INSTRUMENTS_PL2_PL2_RECORDS_H

// The texts the PL-2 stored-data page makes of its records (identifications,
// first-responder identifications, surveys, alarms, the stabilisation, system and
// calibration logs, users): table cells, detail rows and export lines, and the
// stabilisation file's header and records. Every count and text is read within
// its record: nuclides 32, survey samples 0 to 60, alarm samples 240, texts to
// their field's end. Times are in UTC.

#include "instruments/common/exports/files.h"
#include "protocols/p11_records.h"
#include "spectrum/stabilization_log_serializer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace pl2records {

// A text field: its bytes up to the first zero or the field's end, as UTF-8.
QString text(const char *field, int width);
template <size_t N>
QString text(const char (&field)[N])
{
    return text(field, int(N));
}

// Record times: "MM/dd/yyyy" and "hh:mm:ss" in tables, "MM/dd/yyyy hh:mm:ss" in exports.
QString dateCell(uint32_t seconds);
QString timeCell(uint32_t seconds);
QString dateTimeField(uint32_t seconds);

// ---- Identifications ----

// "UNK", "SNM", "IND", "MED", "SUS", "NOR", "FIS" for 0 to 6, else empty.
QString categoryText(uint32_t code);
// The nuclide names in entry order, joined by ", ".
QString nuclideNames(const P11_identify_entry &e);
// "Name", "Category", "Confidence" ("%1%", 1 decimal in 3 characters) per nuclide.
QList<QStringList> nuclideRows(const P11_identify_entry &e);
// "Latitude", "Longitude", "Altitude", "Satellites": "-" for a zero, else the
// position in degrees, minutes and seconds, the altitude in 6 significant digits.
QList<QStringList> gpsRows(double latitude, double longitude, float altitude, uint32_t satellites);
QList<QStringList> gpsRows(const P11_identify_entry &e);
// "Live time", "Clock time", "GM total", "Neutron total", "Dose".
QList<QStringList> identifyInfoRows(const P11_identify_entry &e);
// The three lines of a record in "identify.dat".
QString identifyLines(int id, const P11_identify_entry &e);
// The two spectrum blocks as `.spc` spectra, and the style the page writes them in.
exports::SpcSpectrum spectrum1024(const P11_identify_entry &e);
exports::SpcSpectrum spectrum256(const P11_identify_entry &e);
exports::SpcStyle spcStyle();

// ---- First-responder identifications ----

// The meta data rows: "User name" and "Phone" when the metadata names a user
// (user null: it did not arrive; "Not defined" for an empty text), then
// "Distance" and "Shielding". Null metadata: no rows.
QList<QStringList> metadataRows(const P11_ident_metadata_entry *metadata, const P11_users_entry *user);
// "Sample live time", "Sample clock time", "GM total", "Neutron total", "Dose".
QList<QStringList> firstRespondInfoRows(const P11_identify_entry &sample);
// "<prefix> live time" and "<prefix> clock time" of a background or calibration.
QList<QStringList> measurementRows(const QString &prefix, const P11_identify_entry &e);

// ---- Surveys ----

// The twelve cells of sample i of the detail table (the "Note" cell empty).
QStringList surveySampleCells(const P11_survey_entry &s, int i);
QString surveyHeader();
// The line of sample i in "survey.dat".
QString surveyLine(int id, const P11_survey_entry &s, int i);

// ---- Alarms ----

QList<QStringList> alarmGpsRows(const P11_alarm_entry &a);
QString alarmsHeader();
// The record line and a line per sample in "alarms.dat".
QString alarmLines(int id, const P11_alarm_entry &a);

// ---- Stabilisation log ----

QString stabEnabledText(uint32_t flags);
QString stabStateText(int32_t state);
QString stabEventsText(uint32_t flags);
// "Date", "Time", "Stabilization", "Stab. state", "Result".
QStringList stabCells(const P11_stab_log_entry &e);
// The file's header: serial characters 5 to 8, at most 5 bytes of the versions
// text at byte 128, `count` records.
Tovin_pl2_stab_hdr stabFileHeader(const QString &serial, const P11_versions &versions, int count);
// The entry's time (UTC, Monday 1 to Sunday 7) and its body.
Tovin_pl2_stab_record stabFileRecord(const P11_stab_log_entry &e);

// ---- System and calibration logs ----

// "Date", "Time", text.
QStringList logCells(uint32_t time, const QString &text);
// "<id>;<MM/dd/yyyy hh:mm:ss>;<text>" with the text quoted when it holds the
// delimiter, a quote or a line end.
QString logHeader(const QString &last);
QString logLine(int id, uint32_t time, const QString &text);

// ---- Users ----

// The record the console sends: id, operation, the three texts cut to their
// 32-byte fields at a character boundary.
void fillUser(P11_users_entry *user, uint32_t id, uint32_t operation, const QString &name, const QString &phone,
              const QString &password);

} // namespace pl2records

#endif
