#include "spectrum/xml.h"
#include "spectrum/n42_document.h"

#include <QDateTime>
#include <QIODevice>
#include <QSaveFile>
#include <QTextStream>

#include <array>

const char *const N42_NAMESPACE = "http://physics.nist.gov/Divisions/Div846/Gp4/ANSIN4242/2005/ANSIN4242";
const char *const N42_SCHEMA_LOCATION =
    "http://physics.nist.gov/Divisions/Div846/Gp4/ANSIN4242/2005/ANSIN4242 "
    "http://physics.nist.gov/Divisions/Div846/Gp4/ANSIN4242/2005/ANSIN4242.xsd";
const char *const XSI_NAMESPACE = "http://www.w3.org/2001/XMLSchema-instance";
const char *const NVIN42O_NAMESPACE = "http://www.northvale.example/2010/nvin42o";

void write_channels(int n, const int *counts, QTextStream *out)
{
    if (n <= 0 || !counts || !out) return;
    const QString indent(17, QLatin1Char(' '));
    const QString lineBreak = QStringLiteral("\r\n") + indent;
    long long zeros = 0;
    long long items = 0;
    for (int i = 0; i < n; ++i) {
        const int c = counts[i];
        if (c == 0) {
            ++zeros;
            continue;
        }
        if (items == 0) *out << indent;
        if (zeros > 0) {
            *out << "0 " << zeros << ' ';
            // A run stays on one line: when its "0" is the 40th item the break
            // follows the run length.
            if ((items + 1) % 40 == 0) *out << lineBreak;
            items += 2;
            if (items % 40 == 0) *out << lineBreak;
        }
        *out << c << ' ';
        ++items;
        if (items % 40 == 0) *out << lineBreak;
        zeros = 0;
    }
    if (zeros > 0) {
        if (items == 0) *out << indent;
        *out << "0 " << zeros << ' ';
    }
}

QString n42Duration(unsigned long long microseconds)
{
    const float seconds = static_cast<float>(microseconds) / 1000000.0f;
    return QStringLiteral("PT") + QString::number(static_cast<double>(seconds), 'f', 5) + QLatin1Char('S');
}

QString n42StartTime(long long secondsSince1970, bool zulu)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC);
    return t.toString(zulu ? QStringLiteral("yyyy-MM-dd'T'hh:mm:ss'Z'") : QStringLiteral("yyyy-MM-dd'T'hh:mm:ss"));
}

namespace detail {

QString xmlSafe(const QString &text)
{
    // XML 1.0 admits tab, line feed, carriage return and the characters from
    // U+0020 on, except unpaired surrogates and U+FFFE/U+FFFF.
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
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

QString recordText(const char *field, int width)
{
    int len = 0;
    while (len < width && field[len] != '\0') ++len;
    return xmlSafe(QString::fromUtf8(field, len));
}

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

void N42Document::startRoot(bool partnerNamespace, const QString &eol)
{
    m_xml.writeDefaultNamespace(QString::fromLatin1(N42_NAMESPACE));
    m_xml.writeNamespace(QString::fromLatin1(XSI_NAMESPACE), QStringLiteral("xsi"));
    if (partnerNamespace) m_xml.writeNamespace(QString::fromLatin1(NVIN42O_NAMESPACE), QStringLiteral("nvin42o"));
    m_xml.writeStartElement(QString::fromLatin1(N42_NAMESPACE), QStringLiteral("N42InstrumentData"));
    m_xml.writeAttribute(QString::fromLatin1(XSI_NAMESPACE), QStringLiteral("schemaLocation"),
                         QString::fromLatin1(N42_SCHEMA_LOCATION));
    m_xml.writeCharacters(eol);
}

void N42Document::comment(int indent, const QString &text, const QString &eol)
{
    raw(QString(indent, QLatin1Char(' ')));
    m_xml.writeComment(text);
    raw(eol);
}

void N42Document::open(int indent, const QString &name, const Attributes &attributes, const QString &eol,
                       bool partner)
{
    raw(QString(indent, QLatin1Char(' ')));
    m_xml.writeStartElement(ns(partner), name);
    for (const auto &a : attributes) m_xml.writeAttribute(a.first, xmlSafe(a.second));
    raw(eol);
}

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

void N42Document::startElement(int indent, const QString &name, const Attributes &attributes, bool partner)
{
    raw(QString(indent, QLatin1Char(' ')));
    m_xml.writeStartElement(ns(partner), name);
    for (const auto &a : attributes) m_xml.writeAttribute(a.first, xmlSafe(a.second));
}

void N42Document::endElement(const QString &eol)
{
    m_xml.writeEndElement();
    raw(eol);
}

void N42Document::channels(int n, const int *counts)
{
    QString buffer;
    {
        QTextStream ts(&buffer);
        write_channels(n, counts, &ts);
    }
    raw(buffer);
}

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

QString N42Document::ns(bool partner)
{
    return QString::fromLatin1(partner ? NVIN42O_NAMESPACE : N42_NAMESPACE);
}

int saveThroughFile(const QString &path, int openFailure, int writeFailure,
                    const std::function<bool(QIODevice *)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return openFailure;
    // Not committed, the temporary file goes and an older file stays as it was.
    if (!write(&file)) return writeFailure;
    return file.commit() ? 0 : writeFailure;
}

void calibrationBlocks(N42Document &doc, const std::array<int, 5> &indents, const QString &eol)
{
    static const char *const ids[2] = {"LinEnCal", "CmpEnCal"};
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

} // namespace detail

int saveSpectAnsiN42(const QString &path, unsigned long long realTimeUs, unsigned long long liveTimeUs,
                     const int *counts1024, const int *counts256, const QString &serial,
                     const QList<QStringList> &nuclides, long long startTime, int)
{
    return detail::saveThroughFile(path, -1, -2, [&](QIODevice *device) {
        return detail::writeSpectAnsiN42(device, realTimeUs, liveTimeUs, counts1024, counts256, serial, nuclides,
                                         startTime);
    });
}

int saveGraphSpectAnsiN42(const QString &path, unsigned long long clockTimeUs, unsigned long long liveTimeUs,
                          const int *counts, int channels)
{
    std::array<int, 1024> first{};
    const int n = counts ? std::min(std::max(channels, 0), 1024) : 0;
    for (int i = 0; i < n; ++i) first[static_cast<size_t>(i)] = counts[i];
    return saveSpectAnsiN42(path, clockTimeUs, liveTimeUs, first.data(), nullptr, QString(), {}, 0, 0);
}
