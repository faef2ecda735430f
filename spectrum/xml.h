#ifndef ORVANE_SPECTRUM_XML_H
#define ORVANE_SPECTRUM_XML_H

// ANSI N42.42-2006 spectrum documents.
//
// Every writer builds its document with QXmlStreamWriter, so texts taken from
// records or callers are escaped and the result is well-formed XML in the
// N42.42 namespace; line ends and indentation follow the fixed layouts the
// instruments' other software expects. A failed write leaves any earlier file
// untouched and no partial one behind: the identification writers, which the
// stored-data exports call once per record, write through WholeFile
// (whole_file.h, no sync per file), the graph's one document through QSaveFile.
// Counts of the records are written as the unsigned values they are; a record
// without a fix has no location element; positions have 6 decimals of a
// degree.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;
class QTextStream;

struct P11_identify_entry;
struct P11_ident_metadata_entry;
struct P11_users_entry;
struct P22_identify_entry;

// Namespaces the documents declare.
extern const char *const N42_NAMESPACE;          // ANSI N42.42-2006
extern const char *const N42_SCHEMA_LOCATION;    // namespace URI, a blank, the schema file URL
extern const char *const XSI_NAMESPACE;          // XML Schema instance
extern const char *const NVIN42O_NAMESPACE;      // the partner firm's extension, prefix "nvin42o"

// Writes `n` counts in counted-zeroes form: each item a number and a blank, a
// run of zeros as "0 <length>", a line break ("\r\n" and 17 blanks) after every
// 40 items without splitting a run; the first line starts with 17 blanks.
// Writes nothing when n <= 0 or counts or out is null.
void write_channels(int n, const int *counts, QTextStream *out);
// The same for a record's unsigned 32-bit counts.
void write_channels(int n, const uint32_t *counts, QTextStream *out);

// "PT<seconds>S", the seconds with 5 decimals.
QString n42Duration(unsigned long long microseconds);
// The start time as UTC, "yyyy-MM-ddThh:mm:ss" with a trailing "Z" when asked.
QString n42StartTime(long long secondsSince1970, bool zulu);

// One-measurement document of a "Spectrometer" (model PL-2) built from bare
// counts. counts1024 holds 1024 counts (all zero when null); counts256 holds
// 256 counts of the compressed scale or is null, and then the document has no
// compressed-scale spectrum. Nuclide rows: name, type, confidence indication,
// confidence description (missing strings are written empty). The last
// argument is not used.
// Returns 0 when written, -1 when the file cannot be opened, -2 when writing fails.
int saveSpectAnsiN42(const QString &path, unsigned long long realTimeUs, unsigned long long liveTimeUs,
                     const int *counts1024, const int *counts256, const QString &serial,
                     const QList<QStringList> &nuclides, long long startTime, int unused = 0);

// The spectrum graph's export of one slot, from the slot's plain data: its
// clock and live time in microseconds and its counts, of which the first 1024
// are written (zeros above the slot's own channel count). Start time 0, no
// serial, no nuclides. Same results as saveSpectAnsiN42; the graph shows
// "Can't save spectrum to file." under "Save spectrum" when it is not 0.
int saveGraphSpectAnsiN42(const QString &path, unsigned long long clockTimeUs,
                          unsigned long long liveTimeUs, const int *counts, int channels);

// Identification documents of one stored identification record ("Radionuclide
// Identifier" layout). Counts of nuclides and templates in the records are
// clamped to the records' arrays; texts are read up to their first zero byte
// and never beyond their fields. Each returns 0 when written, 1 when the file
// cannot be opened or a record is missing (nothing written), 2 when writing
// fails (no partial file left).

// VN-8 Mk2: item spectra of 1024 and 256 channels, the background spectrum and
// the nuclides named from their codes.
int saveSpectN42VN8Mk2(const QString &path, const P22_identify_entry *record, const QString &serial);

// PL-2: item spectra, neutron gross counts, nuclides, and the partner
// extension with the user (or "Not defined" when the metadata names none), the
// scan metadata, versions, gain, high voltage and templates. metadata and user
// may be null (no metadata, no user).
int saveSpectN42(const QString &path, const P11_identify_entry *record, const P11_ident_metadata_entry *metadata,
                 const P11_users_entry *user, const QString &serial);

// PL-2 first responder: the PL-2 document of the sample record with the item,
// background and calibration spectra of the three records. The path is the
// program's local 8-bit form of the file name.
int saveFirstRespondN42(const char *path, const P11_identify_entry *background, const P11_identify_entry *calibration,
                        const P11_identify_entry *sample, const P11_ident_metadata_entry *metadata,
                        const P11_users_entry *user, const QString &serial);

namespace spectrum_detail {
// The same documents onto an opened device; false when a write failed.
bool writeSpectAnsiN42(QIODevice *device, unsigned long long realTimeUs, unsigned long long liveTimeUs,
                       const int *counts1024, const int *counts256, const QString &serial,
                       const QList<QStringList> &nuclides, long long startTime);
bool writeSpectN42VN8Mk2(QIODevice *device, const P22_identify_entry &record, const QString &serial);
bool writeSpectN42(QIODevice *device, const P11_identify_entry &record, const P11_ident_metadata_entry *metadata,
                   const P11_users_entry *user, const QString &serial);
bool writeFirstRespondN42(QIODevice *device, const P11_identify_entry *background,
                          const P11_identify_entry *calibration, const P11_identify_entry &sample,
                          const P11_ident_metadata_entry *metadata, const P11_users_entry *user,
                          const QString &serial);
} // namespace spectrum_detail

#endif
