/*
 * Writes N42 XML documents for spectra and for identification records. The save functions choose a
 * file wrapper and hand it a callback; the callback lays out the document through N42Document, and
 * the file replaces its target only after the callback and the commit both succeed. Identification
 * records of both instruments are first copied into an IdDocument, which a single layout function
 * then writes, with a flag switching on the partner extension. The plain spectrum export has a
 * layout of its own. Automatic formatting is off, so the indents and line ends in the output come
 * from these layouts, and the order of open and close calls alone decides the nesting.
 */
#include "spectrum/xml.h"
#include "spectrum/gps_coords.h"
#include "spectrum/n42_document.h"
#include "spectrum/whole_file.h"

#include "analysis/nucname.h"
#include "protocols/p11_records.h"
#include "protocols/p22_records.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// The writer matches namespaces by this exact string: startRoot() declares it as the default and
// ns() hands it out for each element. Were the two to differ, the elements would come out with a
// made-up prefix.
const char *const N42_NAMESPACE = "http://physics.nist.gov/Divisions/Div846/Gp4/ANSIN4242/2005/ANSIN4242";
// The attribute holds a pair, a namespace and the place of its schema, parted by one space. The
// first half has to stay equal to N42_NAMESPACE.
const char *const N42_SCHEMA_LOCATION =
    "http://physics.nist.gov/Divisions/Div846/Gp4/ANSIN4242/2005/ANSIN4242 "
    "http://physics.nist.gov/Divisions/Div846/Gp4/ANSIN4242/2005/ANSIN4242.xsd";
const char *const XSI_NAMESPACE = "http://www.w3.org/2001/XMLSchema-instance";
const char *const NVIN42O_NAMESPACE = "http://www.northvale.example/2010/nvin42o";

namespace {

// Writes the counts with each run of zeros replaced by a 0 and the run's length, so 0 0 0 5 7 0
// becomes "0 3 5 7 0 1". Other counts stand as they are, each followed by a space. One body serves
// signed and unsigned counts, so large unsigned values are not turned negative.
template <class Count>
void writeChannels(int n, const Count *counts, QTextStream *out)
{
    // Nothing at all is written for an empty or null array, not even the indent.
    if (n <= 0 || !counts || !out) return;
    const QString indent(17, QLatin1Char(' '));
    const QString lineBreak = QStringLiteral("\r\n") + indent;
    long long zeros = 0;
    // Counts written numbers, not channels: a zero run adds two whatever its length. Lines are
    // broken by this count.
    long long items = 0;
    for (int i = 0; i < n; ++i) {
        const Count c = counts[i];
        if (c == 0) {
            ++zeros;
            continue;
        }
        // Only the very first item needs this indent; later lines get theirs as part of lineBreak.
        if (items == 0) *out << indent;
        if (zeros > 0) {
            *out << "0 " << zeros << ' ';
            // A run stays on one line: when its "0" is the 40th item the break
            // follows the run length.
            if ((items + 1) % 40 == 0) *out << lineBreak;
            // With 39 items written, a run makes 41: the test above sees 40 and breaks after the
            // run length, the test below sees 41 and does not break again. With 38 written, the
            // run ends exactly on 40 and only the test below breaks.
            items += 2;
            if (items % 40 == 0) *out << lineBreak;
        }
        *out << c << ' ';
        ++items;
        if (items % 40 == 0) *out << lineBreak;
        zeros = 0;
    }
    // The loop writes a run only when a nonzero count follows it, so a run reaching the last
    // channel is still pending here. For 1024 zeros nothing has been written yet, and the result
    // is the indent and "0 1024".
    if (zeros > 0) {
        if (items == 0) *out << indent;
        *out << "0 " << zeros << ' ';
    }
}

} // namespace

void write_channels(int n, const int *counts, QTextStream *out) { writeChannels(n, counts, out); }

void write_channels(int n, const uint32_t *counts, QTextStream *out) { writeChannels(n, counts, out); }

QString n42Duration(unsigned long long microseconds)
{
    // Double precision: in single precision a record's 64-bit time of 4500 s
    // would read 4499.99951 s.
    const double seconds = static_cast<double>(microseconds) / 1000000.0;
    // Five decimals, rounded: 1234567 microseconds give PT1.23457S and 4500000000 give
    // PT4500.00000S. QString::number takes no notice of the system's locale, so the decimal sign
    // is a point everywhere.
    return QStringLiteral("PT") + QString::number(seconds, 'f', 5) + QLatin1Char('S');
}

// The time is in UTC either way; zulu only decides whether the text says so with a closing Z. Zero
// gives 1970-01-01T00:00:00.
QString n42StartTime(long long secondsSince1970, bool zulu)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC);
    // In the C locale: QDateTime::toString follows the system's (its digits).
    return QLocale::c().toString(t, zulu ? QStringLiteral("yyyy-MM-dd'T'hh:mm:ss'Z'")
                                         : QStringLiteral("yyyy-MM-dd'T'hh:mm:ss"));
}

namespace spectrum_detail {

// Drops what XML cannot hold, without a substitute: a control character 0x01 between A and B
// leaves "AB". Markup characters such as < and & pass through, because the stream writer escapes
// them itself.
QString xmlSafe(const QString &text)
{
    // XML 1.0 admits tab, line feed, carriage return and the characters from
    // U+0020 on, except unpaired surrogates and U+FFFE/U+FFFF.
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // A proper pair has to be taken whole before the next test, which throws out any surrogate
        // it meets. The extra ++i steps over the low half so that it is not seen again as a lone
        // one.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate()) continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
        out += c;
    }
    return out;
}

// Reads a fixed-width field of a record. A text that fills the field has no terminator, so the
// width bounds the search; a shorter one ends at its first zero byte and whatever follows is
// ignored.
QString recordText(const char *field, int width)
{
    int len = 0;
    while (len < width && field[len] != '\0') ++len;
    return xmlSafe(QString::fromUtf8(field, len));
}

// Automatic formatting would add its own line breaks and indents to those of the layouts. The
// codec is set before startDocument() because the XML declaration names the encoding.
N42Document::N42Document(QIODevice *device) : m_xml(device)
{
    m_xml.setAutoFormatting(false);
    m_xml.setCodec("UTF-8");
}

void N42Document::startDocument(const QString &eol)
{
    m_xml.writeStartDocument();
    m_xml.writeCharacters(eol);
}

// Begins the root element and leaves it open; the layout ends it with its last close() or
// endElement().
void N42Document::startRoot(bool partnerNamespace, const QString &eol)
{
    // Declarations made before an element is started apply to that element, so these land on the
    // root and cover everything inside it. Made later, the root itself would already need a prefix
    // for a namespace not yet declared.
    m_xml.writeDefaultNamespace(QString::fromLatin1(N42_NAMESPACE));
    m_xml.writeNamespace(QString::fromLatin1(XSI_NAMESPACE), QStringLiteral("xsi"));
    if (partnerNamespace) m_xml.writeNamespace(QString::fromLatin1(NVIN42O_NAMESPACE), QStringLiteral("nvin42o"));
    m_xml.writeStartElement(QString::fromLatin1(N42_NAMESPACE), QStringLiteral("N42InstrumentData"));
    m_xml.writeAttribute(QString::fromLatin1(XSI_NAMESPACE), QStringLiteral("schemaLocation"),
                         QString::fromLatin1(N42_SCHEMA_LOCATION));
    m_xml.writeCharacters(eol);
}

// The text goes out as given, without xmlSafe(). XML forbids two hyphens in a row inside a comment
// and a hyphen at its end, so callers must pass neither.
void N42Document::comment(int indent, const QString &text, const QString &eol)
{
    raw(QString(indent, QLatin1Char(' ')));
    m_xml.writeComment(text);
    raw(eol);
}

// Starts an element that will hold other elements and puts the line end right behind its start
// tag. Attribute values are cleaned here; the name is not and has to be a valid XML name.
void N42Document::open(int indent, const QString &name, const Attributes &attributes, const QString &eol,
                       bool partner)
{
    raw(QString(indent, QLatin1Char(' ')));
    m_xml.writeStartElement(ns(partner), name);
    for (const auto &a : attributes) m_xml.writeAttribute(a.first, xmlSafe(a.second));
    raw(eol);
}

// Ends the innermost open element, whichever that is: no name is given and nothing checks it. The
// indent is only white space in the output and need not match the one given to open(), so a
// missing or extra call shifts the nesting of all that follows.
void N42Document::close(int indent, const QString &eol)
{
    raw(QString(indent, QLatin1Char(' ')));
    m_xml.writeEndElement();
    raw(eol);
}

void N42Document::text(int indent, const QString &name, const QString &value, const QString &eol, bool partner)
{
    raw(QString(indent, QLatin1Char(' ')));
    m_xml.writeTextElement(ns(partner), name, xmlSafe(value));
    raw(eol);
}

// For an element whose content begins right after the start tag, such as channel data. Unlike
// open(), it writes no line end, since that would become part of the content.
void N42Document::startElement(int indent, const QString &name, const Attributes &attributes, bool partner)
{
    raw(QString(indent, QLatin1Char(' ')));
    m_xml.writeStartElement(ns(partner), name);
    for (const auto &a : attributes) m_xml.writeAttribute(a.first, xmlSafe(a.second));
}

// The counterpart of startElement(): it puts no indent before the end tag. A caller wanting the
// tag on its own line writes the break with raw() first.
void N42Document::endElement(const QString &eol)
{
    m_xml.writeEndElement();
    raw(eol);
}

void N42Document::channels(int n, const int *counts)
{
    QString buffer;
    {
        // The inner scope ends the stream before the string is read, so the result does not depend
        // on when the stream flushes.
        QTextStream ts(&buffer);
        write_channels(n, counts, &ts);
    }
    raw(buffer);
}

void N42Document::channels(int n, const uint32_t *counts)
{
    QString buffer;
    {
        QTextStream ts(&buffer);
        write_channels(n, counts, &ts);
    }
    raw(buffer);
}

// For layout white space and plain numbers only, as nothing is cleaned here. An empty string, such
// as an indent of 0, makes no call to the writer.
void N42Document::raw(const QString &whitespaceOrDigits)
{
    if (!whitespaceOrDigits.isEmpty()) m_xml.writeCharacters(whitespaceOrDigits);
}

bool N42Document::finish()
{
    // Every element is closed by the layout; the writer passes each piece
    // straight to the device, so its error flag covers every write.
    return !m_xml.hasError();
}

// Gives the namespace from which the writer derives the prefix: none for the standard's elements,
// nvin42o for the partner's. Partner elements therefore need a root started with partnerNamespace
// set.
QString N42Document::ns(bool partner)
{
    return QString::fromLatin1(partner ? NVIN42O_NAMESPACE : N42_NAMESPACE);
}

// Returns 0 on success or one of the caller's two codes, which lets exports with different error
// numbers share this path. The callback runs only once the file is open, and must return false if
// anything went wrong, because its true leads to the commit.
int saveThroughFile(const QString &path, int openFailure, int writeFailure,
                    const std::function<bool(QIODevice *)> &write)
{
    QSaveFile file(path);
    // In text mode the line feeds of the layout become the platform's own line end.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return openFailure;
    // Not committed, the temporary file goes and an older file stays as it was.
    if (!write(&file)) return writeFailure;
    return file.commit() ? 0 : writeFailure;
}

// The same contract as saveThroughFile(), but through WholeFile, which does not sync to disk and
// so suits exports of very many files. The callback only borrows the device; the file object here
// keeps it.
int saveThroughWholeFile(const QString &path, int openFailure, int writeFailure,
                         const std::function<bool(QIODevice *)> &write)
{
    WholeFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return openFailure;
    // Not committed, the hidden file goes and an older file stays as it was.
    if (!write(file.device())) return writeFailure;
    return file.commit() ? 0 : writeFailure;
}

// The five indents are, in order, for the start of Calibration, the start of Equation,
// Coefficients, the end of Equation and the end of Calibration. They let both layouts share the
// content and keep their own white space.
void calibrationBlocks(N42Document &doc, const std::array<int, 5> &indents, const QString &eol)
{
    // These IDs are what the CalibrationIDs attribute of each Spectrum refers to, so a change here
    // must be made in every layout that names them.
    static const char *const ids[2] = {"LinEnCal", "CmpEnCal"};
    // Coefficients in rising powers of the channel. The linear scale has 3 keV a channel, so
    // channel 1023 is at 3069 keV. The compressed scale grows with the square: channel 255 is at
    // 0.046136 * 65025, about 3000 keV.
    static const char *const coefficients[2] = {"0 3", "0 0 0.046136"};
    for (int i = 0; i < 2; ++i) {
        doc.open(indents[0], QStringLiteral("Calibration"),
                 {{QStringLiteral("Type"), QStringLiteral("Energy")},
                  {QStringLiteral("EnergyUnits"), QStringLiteral("keV")},
                  {QStringLiteral("ID"), QString::fromLatin1(ids[i])}},
                 eol);
        doc.open(indents[1], QStringLiteral("Equation"), {{QStringLiteral("Model"), QStringLiteral("Polynomial")}}, eol);
        doc.text(indents[2], QStringLiteral("Coefficients"), QString::fromLatin1(coefficients[i]), eol);
        doc.close(indents[3], eol);
        doc.close(indents[4], eol);
    }
}

// Lays out a plain spectrum with bare line feeds. The two count arrays are treated differently
// when null: without counts1024 the linear spectrum is still written, filled with zeros, while
// without counts256 the compressed one is left out. Nonnull arrays must hold 1024 and 256 values.
bool writeSpectAnsiN42(QIODevice *device, unsigned long long realTimeUs, unsigned long long liveTimeUs,
                       const int *counts1024, const int *counts256, const QString &serial,
                       const QList<QStringList> &nuclides, long long startTime)
{
    static const std::array<int, 1024> zeros{};
    const int *counts = counts1024 ? counts1024 : zeros.data();
    const QString nl = QStringLiteral("\n");
    const QString real = n42Duration(realTimeUs);
    const QString live = n42Duration(liveTimeUs);

    N42Document doc(device);
    doc.startDocument(nl);
    doc.startRoot(true, nl);
    doc.raw(nl);
    doc.comment(0, QStringLiteral(" Produce by Orvane "), nl + nl);
    doc.open(0, QStringLiteral("Measurement"), {}, nl);
    doc.open(2, QStringLiteral("InstrumentInformation"), {}, nl);
    doc.text(5, QStringLiteral("InstrumentType"), QStringLiteral("Spectrometer"), nl);
    doc.text(5, QStringLiteral("Manufacturer"), QStringLiteral("Northvale Inc."), nl);
    doc.text(5, QStringLiteral("InstrumentModel"), QStringLiteral("PL-2"), nl);
    if (!serial.isEmpty()) {
        // Characters 5 to 8 of the serial text carry the instrument number.
        bool ok = false;
        // "ABCD0042" gives 42, the leading zeros lost in the conversion. A serial too short or
        // with something other than a number there gives 0, while an empty serial leaves the
        // element out altogether.
        const int id = serial.mid(4, 4).toInt(&ok);
        doc.text(5, QStringLiteral("InstrumentID"), QString::number(ok ? id : 0), nl);
    }
    doc.close(2, nl);
    doc.open(2, QStringLiteral("DetectorData"), {}, nl);
    doc.text(4, QStringLiteral("StartTime"), n42StartTime(startTime, true), nl);
    doc.text(4, QStringLiteral("SampleRealTime"), real, nl);
    doc.open(4, QStringLiteral("DetectorMeasurement"),
             {{QStringLiteral("Detector"), QStringLiteral("VD1")}, {QStringLiteral("DetectorType"), QStringLiteral("Gamma")}},
             nl);
    doc.open(8, QStringLiteral("SpectrumMeasurement"), {}, nl);
    doc.text(8, QStringLiteral("SpectrumAvailable"), QStringLiteral("true"), nl);

    // The two spectra differ only in these values. closeIndent is the white space before the end
    // tag of ChannelData.
    struct Block {
        const char *calibration;
        const int *counts;
        int n;
        int closeIndent;
    };
    const Block blocks[2] = {{"LinEnCal", counts, 1024, 11}, {"CmpEnCal", counts256, 256, 12}};
    for (const Block &b : blocks) {
        if (!b.counts) continue;  // no compressed-scale counts: no such spectrum
        doc.open(11, QStringLiteral("Spectrum"), {{QStringLiteral("CalibrationIDs"), QString::fromLatin1(b.calibration)}}, nl);
        doc.text(12, QStringLiteral("RealTime"), real, nl);
        doc.text(12, QStringLiteral("LiveTime"), live, nl);
        doc.text(12, QStringLiteral("SourceType"), QStringLiteral("Item"), nl);
        doc.startElement(12, QStringLiteral("ChannelData"), {{QStringLiteral("Compression"), QStringLiteral("CountedZeroes")}});
        doc.channels(b.n, b.counts);
        // This break still belongs to the content of ChannelData, which is open until the next
        // line; it only moves the end tag to a line of its own.
        doc.raw(nl + QString(b.closeIndent, QLatin1Char(' ')));
        doc.endElement(nl);
        doc.close(9, nl);
    }
    doc.close(7, nl);  // SpectrumMeasurement
    doc.close(5, nl);  // DetectorMeasurement
    doc.close(2, nl);  // DetectorData

    if (!nuclides.isEmpty()) {
        doc.open(2, QStringLiteral("AnalysisResults"), {}, nl);
        doc.open(4, QStringLiteral("NuclideAnalysis"), {{QStringLiteral("ActivityUnits"), QStringLiteral("Bq")}}, nl);
        static const char *const fields[4] = {"NuclideName", "NuclideType", "NuclideIDConfidenceIndication",
                                              "NuclideIDConfidenceDescription"};
        for (const QStringList &row : nuclides) {
            doc.open(7, QStringLiteral("Nuclide"), {}, nl);
            // value() gives an empty string for a column the row does not have, so a short row
            // yields empty elements instead of reading past its end. The columns must come in the
            // order of fields.
            for (int f = 0; f < 4; ++f) doc.text(11, QString::fromLatin1(fields[f]), row.value(f), nl);
            doc.close(7, nl);
        }
        doc.close(4, nl);
        doc.close(2, nl);
    }
    doc.close(0, nl);  // Measurement
    calibrationBlocks(doc, {2, 5, 8, 5, 2}, nl);
    doc.endElement(nl);  // N42InstrumentData
    return doc.finish();
}

} // namespace spectrum_detail

// Returns 0, -1 when the file cannot be opened, or -2 when writing or committing fails. The
// callback may capture by reference because it is run before saveThroughFile() returns.
int saveSpectAnsiN42(const QString &path, unsigned long long realTimeUs, unsigned long long liveTimeUs,
                     const int *counts1024, const int *counts256, const QString &serial,
                     const QList<QStringList> &nuclides, long long startTime, int)
{
    return spectrum_detail::saveThroughFile(path, -1, -2, [&](QIODevice *device) {
        return spectrum_detail::writeSpectAnsiN42(device, realTimeUs, liveTimeUs, counts1024, counts256, serial, nuclides,
                                         startTime);
    });
}

// Fits a graph of any length into the 1024 channels the document needs. No compressed spectrum and
// no InstrumentID are written, and the start time is 0, which reads 1970-01-01T00:00:00Z.
int saveGraphSpectAnsiN42(const QString &path, unsigned long long clockTimeUs, unsigned long long liveTimeUs,
                          const int *counts, int channels)
{
    std::array<int, 1024> first{};
    // Limits the copy to both arrays: 2048 channels are cut to the first 1024, 256 leave the other
    // 768 at zero, and a negative number or null counts copy nothing.
    const int n = counts ? std::min(std::max(channels, 0), 1024) : 0;
    for (int i = 0; i < n; ++i) first[static_cast<size_t>(i)] = counts[i];
    return saveSpectAnsiN42(path, clockTimeUs, liveTimeUs, first.data(), nullptr, QString(), {}, 0, 0);
}

// ---------------------------------------------------------------------------
// Identification documents

namespace {

using spectrum_detail::N42Document;

// Identification documents end their lines with this, apart from StartTime and the channel data of
// calibration spectra, which end with kLf.
const QString kCrLf = QStringLiteral("\r\n");
const QString kLf = QStringLiteral("\n");

// One Spectrum element. The counts are a copy, so it does not depend on the record once built; the
// times are in microseconds, as n42Duration() takes them.
struct IdSpectrum {
    const char *calibration;       // "LinEnCal" or "CmpEnCal"
    std::vector<uint32_t> counts;  // 1024 or 256, as the records hold them
    unsigned long long realTimeUs;
    unsigned long long liveTimeUs;
    const char *source;            // "Item", "Background", "Calibration"
    QString closingEol;            // after "</ChannelData>"
};

// Texts ready for output, already cleaned. The confidence is text too because the two instruments
// format it differently.
struct IdNuclide {
    QString name, type, confidence;
};

struct IdTemplate {
    QString name;
    unsigned used;
    double threshold;
};

// Everything one identification document shows.
struct IdDocument {
    // Switches on all that only a PL-2 document has: the partner namespace, the neutron
    // measurement, the confidence description and the elements after the calibrations. When false,
    // the extension fields below are not read.
    bool pl2 = false;
    QString comment, manufacturer, model, serial;
    bool located = false; // the record holds a fix
    double longitude = 0, latitude = 0, altitude = 0;
    // Seconds since 1970 in UTC; the sample time below is in microseconds.
    long long startTime = 0;
    unsigned long long sampleRealTimeUs = 0;
    std::vector<IdSpectrum> spectra;
    unsigned neutronCounts = 0;
    std::vector<IdNuclide> nuclides;
    // PL-2 extension
    QString userName, phone, distance, shielding;
    unsigned char analysisVersion[4] = {}, templatesVersion[4] = {};
    float gain = 0, highVoltage = 0;
    std::vector<IdTemplate> templates;
};

// The array's length N is deduced from the field, and n cannot push the copy beyond it: asking for
// 1024 of a 256-value field gives 256.
template <size_t N>
std::vector<uint32_t> countsOf(const uint32_t (&field)[N], size_t n)
{
    // Copied out of the packed record: the field may sit at any address.
    std::vector<uint32_t> out(std::min(n, N));
    memcpy(out.data(), field, out.size() * sizeof(uint32_t));
    return out;
}

// Six significant digits without trailing zeros: 5.25 stays 5.25, and 1234567 becomes 1.23457e+06.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// The standard's Coordinates: latitude, longitude, altitude.
QString coordinates(const IdDocument &d)
{
    return QStringLiteral("%1 %2 %3").arg(degreesText(d.latitude), degreesText(d.longitude), g6(d.altitude));
}

// The partner extension's own Coordinates keep the order its readers know:
// longitude, latitude, altitude.
QString partnerCoordinates(const IdDocument &d)
{
    return QStringLiteral("%1 %2 %3").arg(degreesText(d.longitude), degreesText(d.latitude), g6(d.altitude));
}

// The bytes are promoted to int and so print as numbers, not characters: 1, 0, 12, 3 gives
// 1.0.12.3.
QString versionText(const unsigned char v[4])
{
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

void spectrumBlock(N42Document &doc, const IdSpectrum &s)
{
    doc.open(15, QStringLiteral("Spectrum"), {{QStringLiteral("CalibrationIDs"), QString::fromLatin1(s.calibration)}}, kCrLf);
    doc.text(15, QStringLiteral("RealTime"), n42Duration(s.realTimeUs), kCrLf);
    doc.text(15, QStringLiteral("LiveTime"), n42Duration(s.liveTimeUs), kCrLf);
    doc.text(15, QStringLiteral("SourceType"), QString::fromLatin1(s.source), kCrLf);
    doc.startElement(15, QStringLiteral("ChannelData"), {{QStringLiteral("Compression"), QStringLiteral("CountedZeroes")}});
    doc.raw(kCrLf);
    doc.channels(static_cast<int>(s.counts.size()), s.counts.data());
    doc.raw(kCrLf + QString(15, QLatin1Char(' ')));
    doc.endElement(s.closingEol);
    doc.close(15, kCrLf);
}

// The one layout for both instruments. It reads only the IdDocument, so clamping, cleaning of
// names and the choice of spectra are settled before the call. The result is false when any write
// to the device failed.
bool writeIdDocument(QIODevice *device, const IdDocument &d)
{
    N42Document doc(device);
    doc.startDocument(kCrLf);
    doc.startRoot(d.pl2, kCrLf);
    doc.comment(0, d.comment, kCrLf);
    // A new UUID is drawn on each call, so exporting the same record twice gives files that differ
    // here.
    doc.open(2, QStringLiteral("Measurement"), {{QStringLiteral("UUID"), QUuid::createUuid().toString()}}, kCrLf);
    doc.open(5, QStringLiteral("InstrumentInformation"), {}, kCrLf);
    doc.text(5, QStringLiteral("InstrumentType"), QStringLiteral("RadionuclideIdentifier"), kCrLf);
    doc.text(5, QStringLiteral("Manufacturer"), d.manufacturer, kCrLf);
    doc.text(5, QStringLiteral("InstrumentModel"), d.model, kCrLf);
    doc.text(5, QStringLiteral("InstrumentID"), d.serial, kCrLf);
    doc.close(5, kCrLf);
    // Without a fix the record's position is no place at all (0 0 0 in practice,
    // which every map reader plots off Africa): the location is left out.
    if (d.located) {
        doc.open(5, QStringLiteral("MeasuredItemInformation"), {}, kCrLf);
        doc.open(8, QStringLiteral("MeasurementLocation"), {}, kCrLf);
        doc.text(11, QStringLiteral("Coordinates"), coordinates(d), kCrLf);
        doc.close(8, kCrLf);
        doc.close(5, kCrLf);
    }
    doc.open(5, QStringLiteral("DetectorData"), {}, kCrLf);
    doc.text(7, QStringLiteral("StartTime"), n42StartTime(d.startTime, false), kLf);
    doc.text(7, QStringLiteral("SampleRealTime"), n42Duration(d.sampleRealTimeUs), kCrLf);
    doc.open(7, QStringLiteral("DetectorMeasurement"),
             {{QStringLiteral("Detector"), QStringLiteral("VD1")}, {QStringLiteral("DetectorType"), QStringLiteral("Gamma")}},
             kCrLf);
    doc.open(12, QStringLiteral("SpectrumMeasurement"), {}, kCrLf);
    doc.text(15, QStringLiteral("SpectrumAvailable"), QStringLiteral("true"), kCrLf);
    // Spectra appear in the order in which the caller appended them.
    for (const IdSpectrum &s : d.spectra) spectrumBlock(doc, s);
    doc.close(7, kCrLf);  // SpectrumMeasurement
    doc.close(5, kCrLf);  // DetectorMeasurement
    if (d.pl2) {
        doc.open(5, QStringLiteral("DetectorMeasurement"),
                 {{QStringLiteral("Detector"), QStringLiteral("VD1")},
                  {QStringLiteral("DetectorType"), QStringLiteral("Neutron")}},
                 kCrLf);
        doc.open(10, QStringLiteral("GrossCountMeasurement"), {}, kCrLf);
        doc.text(15, QStringLiteral("GrossCounts"), QString::number(d.neutronCounts), kCrLf);
        doc.text(15, QStringLiteral("BackgroundCounts"), QStringLiteral("0"), kCrLf);
        doc.close(10, kCrLf);
        doc.close(5, kCrLf);
    }
    doc.close(5, kCrLf);  // DetectorData
    // Without nuclides there is no AnalysisResults element at all, rather than an empty one.
    if (!d.nuclides.empty()) {
        doc.open(5, QStringLiteral("AnalysisResults"), {}, kCrLf);
        doc.open(8, QStringLiteral("NuclideAnalysis"), {{QStringLiteral("ActivityUnits"), QStringLiteral("Bq")}}, kCrLf);
        for (const IdNuclide &n : d.nuclides) {
            doc.open(11, QStringLiteral("Nuclide"), {}, kCrLf);
            doc.text(15, QStringLiteral("NuclideName"), n.name, kCrLf);
            doc.text(15, QStringLiteral("NuclideType"), n.type, kCrLf);
            doc.text(15, QStringLiteral("NuclideIDConfidenceIndication"), n.confidence, kCrLf);
            if (d.pl2) doc.text(15, QStringLiteral("NuclideIDConfidenceDescription"), QStringLiteral("Unknown"), kCrLf);
            doc.close(11, kCrLf);
        }
        doc.close(8, kCrLf);
        doc.close(5, kCrLf);
    }
    doc.close(2, kCrLf);  // Measurement
    spectrum_detail::calibrationBlocks(doc, {2, 2, 2, 2, 2}, kCrLf);

    // The extension stands beside Measurement, directly under the root. Only calls that start an
    // element pass nv; the closing ones need no namespace, since they end whatever is open.
    if (d.pl2) {
        const bool nv = true;
        doc.open(2, QStringLiteral("NviMeasurement"), {}, kCrLf, nv);
        doc.open(5, QStringLiteral("ScanMetaData"), {}, kCrLf, nv);
        const std::pair<const char *, QString> items[4] = {
            {"User Name", d.userName}, {"Phone Number", d.phone}, {"Distance", d.distance}, {"Shielding", d.shielding}};
        for (const auto &item : items) {
            doc.open(9, QStringLiteral("ScanMetaDataItem"), {}, kCrLf, nv);
            doc.text(12, QStringLiteral("ScanMetaDataFieldName"), QString::fromLatin1(item.first), kCrLf, nv);
            doc.text(12, QStringLiteral("ScanMetaDataFieldValue"), item.second, kCrLf, nv);
            doc.close(9, kCrLf);
        }
        doc.close(4, kCrLf);  // ScanMetaData
        doc.close(2, kCrLf);  // NviMeasurement
        doc.text(2, QStringLiteral("TempLibVers"), versionText(d.templatesVersion), kCrLf, nv);
        doc.text(2, QStringLiteral("SpAnDllVers"), versionText(d.analysisVersion), kCrLf, nv);
        doc.text(2, QStringLiteral("Gain"), QString::number(static_cast<double>(d.gain), 'f', 5), kCrLf, nv);
        doc.text(2, QStringLiteral("HV"), QString::number(static_cast<double>(d.highVoltage), 'f', 6), kCrLf, nv);
        doc.open(2, QStringLiteral("SpanTemplate"), {}, kCrLf, nv);
        for (size_t i = 0; i < d.templates.size(); ++i) {
            const IdTemplate &t = d.templates[i];
            doc.startElement(6, QStringLiteral("IsoTemplate"),
                             {{QStringLiteral("Name"), t.name},
                              {QStringLiteral("Used"), QString::number(t.used)},
                              {QStringLiteral("Threshold"), g6(t.threshold)}},
                             nv);
            // The element's content is the template's position counted from 1, while its data are
            // in the attributes.
            doc.raw(QString::number(i + 1));
            doc.endElement(kCrLf);
        }
        doc.close(2, kCrLf);  // SpanTemplate
        if (d.located) {
            doc.open(2, QStringLiteral("SampleExList"), {}, kCrLf, nv);
            doc.open(5, QStringLiteral("SampleEx"), {}, kCrLf, nv);
            doc.text(8, QStringLiteral("Coordinates"), partnerCoordinates(d), kCrLf, nv);
            doc.close(5, kCrLf);
            doc.close(2, kCrLf);
        }
    }
    doc.close(2, kCrLf);  // N42InstrumentData
    return doc.finish();
}

// Codes start at 1: 1 is SNM, 5 is NORM, and 0 or anything above 6 is Unknown. The bound 6 is the
// length of the table and has to change with it.
QString pl2Category(uint32_t code)
{
    static const char *const names[] = {"SNM", "Industrial", "Medical", "Suspicious", "NORM", "Fission product"};
    return code >= 1 && code <= 6 ? QString::fromLatin1(names[code - 1]) : QStringLiteral("Unknown");
}

// Fills everything but the spectra, which addPl2Spectra() appends afterwards, since how many there
// are depends on the kind of document. metadata and user may be null.
IdDocument pl2Document(const P11_identify_entry &r, const P11_ident_metadata_entry *metadata,
                       const P11_users_entry *user, const QString &serial)
{
    IdDocument d;
    d.pl2 = true;
    d.comment = QStringLiteral(" Produced by PL2 - Northvale Inc. ");
    d.manufacturer = QStringLiteral("Northvale Inc.");
    d.model = QStringLiteral("PL-2");
    d.serial = serial;
    d.longitude = static_cast<double>(r.longitude);
    d.latitude = static_cast<double>(r.latitude);
    d.altitude = static_cast<double>(r.altitude);
    // A fix of no satellites is a stale position.
    d.located = r.gps_satellites != 0 && hasPosition(d.latitude, d.longitude);
    d.startTime = r.time;
    d.sampleRealTimeUs = r.clock_time;
    d.neutronCounts = r.neutrons_total;

    // The count comes from the record and may exceed the array it describes, so it is capped
    // before it is used as an index; the templates below are treated the same way.
    const uint32_t nuclides = std::min<uint32_t>(r.nuclides_count, P11_IDENTIFY_MAX_NUCLIDES);
    for (uint32_t i = 0; i < nuclides; ++i) {
        const P11_ident_nuclide &n = r.nuclides[i];
        // Three decimals, padded on the left to six characters: 5.25 gives " 5.250" and 12.5 gives
        // "12.500".
        d.nuclides.push_back({spectrum_detail::recordText(n.name, sizeof n.name), pl2Category(n.category),
                              QStringLiteral("%1").arg(static_cast<double>(n.confidence), 6, 'f', 3)});
    }

    // The user's texts only when the metadata names a user; never the password.
    const bool haveUser = metadata && metadata->user_id != 0 && user;
    // "Not defined" stands for three cases: no metadata, a user_id of 0, and a null user. Distance
    // and shielding need only the metadata and stay empty without it.
    d.userName = haveUser ? spectrum_detail::recordText(user->name, sizeof user->name) : QStringLiteral("Not defined");
    d.phone = haveUser ? spectrum_detail::recordText(user->phone, sizeof user->phone) : QStringLiteral("Not defined");
    if (metadata) {
        d.distance = spectrum_detail::recordText(metadata->distance, sizeof metadata->distance);
        d.shielding = spectrum_detail::recordText(metadata->shielding, sizeof metadata->shielding);
    }
    memcpy(d.analysisVersion, r.analysis_version, 4);
    memcpy(d.templatesVersion, r.templates_version, 4);
    d.gain = r.gain;
    d.highVoltage = r.high_voltage;
    const uint32_t templates = std::min<uint32_t>(r.templates_count, P11_IDENTIFY_MAX_TEMPLATES);
    for (uint32_t i = 0; i < templates; ++i) {
        const P11_ident_template &t = r.templates[i];
        d.templates.push_back({spectrum_detail::recordText(t.name, sizeof t.name), t.used, t.threshold});
    }
    return d;
}

// Appends the linear spectrum and then the compressed one of a single record. Both carry that
// record's own times, so a background keeps its measuring time next to the sample's.
void addPl2Spectra(IdDocument &d, const P11_identify_entry &r, const char *source, const QString &closingEol)
{
    d.spectra.push_back({"LinEnCal", countsOf(r.counts_1024, 1024), r.clock_time, r.live_time, source, closingEol});
    d.spectra.push_back({"CmpEnCal", countsOf(r.counts_256, 256), r.clock_time, r.live_time, source, closingEol});
}

} // namespace

namespace spectrum_detail {

// Leaves pl2 false, so the document has only the standard's elements. It holds three spectra: the
// item on both scales and the background on the linear one.
bool writeSpectN42VN8Mk2(QIODevice *device, const P22_identify_entry &r, const QString &serial)
{
    IdDocument d;
    d.comment = QStringLiteral(" Produced by Orvane v%1 - Maltrove ").arg(QStringLiteral(ORVANE_VERSION));
    d.manufacturer = QStringLiteral("Maltrove");
    d.model = QStringLiteral("VN-8 Mk2");
    d.serial = serial;
    d.longitude = r.longitude;
    d.latitude = r.latitude;
    d.altitude = r.altitude;
    d.located = r.gps_satellites != 0 && hasPosition(d.latitude, d.longitude);
    d.startTime = r.time;
    d.sampleRealTimeUs = r.spectrum_1024.clock_time;
    const P22_spectrum_data &item = r.spectrum_1024;
    d.spectra.push_back({"LinEnCal", countsOf(item.counts, 1024), item.clock_time, item.live_time, "Item", kCrLf});
    // The compressed spectrum is given the times of the 1024-channel one.
    d.spectra.push_back(
        {"CmpEnCal", countsOf(r.spectrum_256.counts, 256), item.clock_time, item.live_time, "Item", kCrLf});
    d.spectra.push_back({"LinEnCal", countsOf(r.background.counts, 1024), r.background.clock_time,
                         r.background.live_time, "Background", kCrLf});

    const uint32_t nuclides = std::min<uint32_t>(r.results.nuclides_count, P22_IDENTIFY_MAX_NUCLIDES);
    for (uint32_t i = 0; i < nuclides; ++i) {
        const P22_identify_nuclide &n = r.results.nuclides[i];
        // This record holds nuclide codes rather than names, so name and type are looked up. The
        // buffers start zeroed and thus read as empty text if a lookup puts nothing in them.
        char name[32] = {};
        char type[8] = {};
        get_nuclide_name(static_cast<int>(n.code), name, sizeof name);
        get_nuclide_type(static_cast<int>(n.code), type, sizeof type);
        d.nuclides.push_back({xmlSafe(QString::fromLatin1(name)), xmlSafe(QString::fromLatin1(type)),
                              g6(static_cast<double>(n.confidence))});
    }
    return writeIdDocument(device, d);
}

bool writeSpectN42(QIODevice *device, const P11_identify_entry &record, const P11_ident_metadata_entry *metadata,
                   const P11_users_entry *user, const QString &serial)
{
    IdDocument d = pl2Document(record, metadata, user, serial);
    addPl2Spectra(d, record, "Item", kCrLf);
    return writeIdDocument(device, d);
}

// Merges up to three records into one document. Position, start time, nuclides, neutron counts and
// versions are the sample's; background and calibration add only their spectra, two each, after
// the sample's. Either may be null here and is then skipped.
bool writeFirstRespondN42(QIODevice *device, const P11_identify_entry *background, const P11_identify_entry *calibration,
                          const P11_identify_entry &sample, const P11_ident_metadata_entry *metadata,
                          const P11_users_entry *user, const QString &serial)
{
    IdDocument d = pl2Document(sample, metadata, user, serial);
    addPl2Spectra(d, sample, "Item", kCrLf);
    if (background) addPl2Spectra(d, *background, "Background", kCrLf);
    // The calibration spectra close their channel data with a bare line feed.
    if (calibration) addPl2Spectra(d, *calibration, "Calibration", kLf);
    return writeIdDocument(device, d);
}

} // namespace spectrum_detail

// Returns 0 on success, 1 when there is no record or the file cannot be opened, and 2 when writing
// fails. A null record is turned away before any file is created.
int saveSpectN42VN8Mk2(const QString &path, const P22_identify_entry *record, const QString &serial)
{
    if (!record) return 1;
    return spectrum_detail::saveThroughWholeFile(
        path, 1, 2, [&](QIODevice *device) { return spectrum_detail::writeSpectN42VN8Mk2(device, *record, serial); });
}

int saveSpectN42(const QString &path, const P11_identify_entry *record, const P11_ident_metadata_entry *metadata,
                 const P11_users_entry *user, const QString &serial)
{
    if (!record) return 1;
    return spectrum_detail::saveThroughWholeFile(path, 1, 2, [&](QIODevice *device) {
        return spectrum_detail::writeSpectN42(device, *record, metadata, user, serial);
    });
}

int saveFirstRespondN42(const char *path, const P11_identify_entry *background, const P11_identify_entry *calibration,
                        const P11_identify_entry *sample, const P11_ident_metadata_entry *metadata,
                        const P11_users_entry *user, const QString &serial)
{
    // Stricter than the writer it calls: all three records are required here, and a missing one
    // returns 1 with no file touched. metadata and user may still be null.
    if (!path || !background || !calibration || !sample) return 1;
    // The path arrives as bytes in the file system's encoding, and decodeName() turns it into the
    // QString that WholeFile needs.
    return spectrum_detail::saveThroughWholeFile(QFile::decodeName(path), 1, 2, [&](QIODevice *device) {
        return spectrum_detail::writeFirstRespondN42(device, background, calibration, *sample, metadata, user, serial);
    });
}
