/*
 * Checks the writers that turn stored identification records into N42 documents. A fixture keeps
 * the input values as fields and lays them out as raw bytes at fixed offsets, which are then
 * copied into the record structure. The record goes to a writer, and the document is read back
 * through XPath, the decoder of zero runs and, for line ends, the plain text. Tests change the
 * fixture's fields before make(), because the record is a copy, and compare the document with
 * those same fields.
 */
#include "protocols/p11_records.h"
#include "protocols/p22_records.h"
#include "spectrum/xml.h"
#include "tests/spectrum/n42_check.h"
#include "tests/spectrum/sync_counter.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using n42check::n42;
using n42check::xpath;

// A record image built byte by byte at the offsets the instruments use, so that
// the record structures are checked against them too.
class Image {
public:
    // The image starts as zeros, so a field that no test sets reads as 0 or as empty text.
    explicit Image(size_t size) : m_bytes(size, 0) {}
    void u32(size_t at, uint32_t v) { put(at, &v, 4); }
    void u64(size_t at, uint64_t v) { put(at, &v, 8); }
    void f32(size_t at, float v) { put(at, &v, 4); }
    void f64(size_t at, double v) { put(at, &v, 8); }
    void bytes(size_t at, const std::string &s) { put(at, s.data(), s.size()); }
    template <typename T>
    std::unique_ptr<T> as() const
    {
        // Ties the structure to the record's length in bytes: a missing field or padding between
        // fields shows up here. The structure must be plain data, as the bytes are copied straight
        // over it.
        EXPECT_EQ(sizeof(T), m_bytes.size());
        auto r = std::make_unique<T>();
        memcpy(r.get(), m_bytes.data(), sizeof(T));
        return r;
    }

private:
    void put(size_t at, const void *v, size_t n)
    {
        // A write may end exactly at the last byte. On failure the assertion returns before the
        // copy, which is why this helper has to return void.
        ASSERT_LE(at + n, m_bytes.size());
        memcpy(m_bytes.data() + at, v, n);  // little-endian host, as the records
    }
    std::vector<uint8_t> m_bytes;
};

const uint32_t kStart = 1700000000;  // 2023-11-14 22:13:20 UTC

// Every seventh channel is zero for the seeds used here, as none is a multiple of 7, so the
// run-length text gets both runs and counts. Seed 3 starts 0, 3, 6, 9, 12, 15, 18, 0. Different
// seeds make swapped spectra visible.
std::vector<int> pattern(int n, int seed)
{
    std::vector<int> v(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        if ((i * seed) % 7 != 0) v[static_cast<size_t>(i)] = (i * seed) % 1000;
    return v;
}

// Count i lands at at + 4 * i. The cast keeps the bits, so a -1 in the vector becomes 0xFFFFFFFF
// in the record.
void putCounts(Image &img, size_t at, const std::vector<int> &counts)
{
    for (size_t i = 0; i < counts.size(); ++i) img.u32(at + 4 * i, static_cast<uint32_t>(counts[i]));
}

struct P22Fixture {
    std::vector<int> item = pattern(1024, 3), item256 = pattern(256, 5), background = pattern(1024, 11);
    double latitude = 49.2096123, longitude = 16.5833333, altitude = 245.5;
    uint32_t satellites = 7;
    // The argument is the number of nuclides the record claims. The ten slots are filled whatever
    // it says, so a writer that ignores the count is caught.
    std::unique_ptr<P22_identify_entry> make(uint32_t nuclides = 2) const
    {
        // The ten nuclide entries of 53 bytes start at 13821 and end at 13821 + 530 = 14351,
        // exactly the record's end; reading an eleventh would leave the record.
        Image img(14351);
        img.u32(4, kStart);
        img.u32(172, satellites);
        img.f64(176, latitude);
        img.f64(184, longitude);
        img.f64(192, altitude);
        // The value exceeds 4294967295, so a writer that went through 32 bits would not give the
        // 5000 seconds expected later.
        img.u64(334, 5000000000ull);  // item real time, past 32 bits
        img.u64(342, 4500000000ull);
        putCounts(img, 352, item);
        putCounts(img, 4572, item256);
        img.u32(4572 + 4 * 300, 777777);  // beyond the 256 channels used
        img.u64(8774, 600000000ull);
        img.u64(8782, 590000000ull);
        putCounts(img, 8792, background);
        img.u32(12892, nuclides);
        // Code and confidence share an index. The document tests rely on entries 0 and 1 reading
        // as Cs-137 and Tc-99m, and on entry 4, code 128, reading as "Unidentified".
        const uint32_t codes[10] = {0x28937, 0x14632B, 0x2813, 0x23C1B, 128, 0x2F15F, 0x2160B, 0x2C04D, 0x2391B, 0x48335};
        const float conf[10] = {0.85f, 95.5f, 1, 2, 3, 4, 5, 6, 7, 8};
        for (int i = 0; i < 10; ++i) {
            // Entries are 53 bytes apart with the confidence 20 bytes after the code, so entry 1
            // has them at 13874 and 13894. These are unaligned offsets, which is why values are
            // copied bytewise.
            img.u32(13821 + 53 * i, codes[i]);
            img.f32(13821 + 53 * i + 20, conf[i]);
        }
        return img.as<P22_identify_entry>();
    }
};

class IdentifyExport : public ::testing::Test {
protected:
    QString path(const QString &name) const { return QString::fromStdString(dir.file(name.toStdString())); }
    QString read(const QString &p) const { return QString::fromUtf8(testsupport::readFile(p.toStdString()).c_str()); }
    QString spectra() const
    {
        // Names the spectra of the first detector; callers append an index to pick one. The [1]
        // keeps the path fixed when a second DetectorMeasurement, the neutron one, follows.
        return n42("Measurement/DetectorData/DetectorMeasurement[1]/SpectrumMeasurement/Spectrum");
    }
    // The index counts from 1, as in XPath. Decoding trouble is reported with EXPECT, because
    // ASSERT can't be used in a function that returns a value.
    std::vector<int> channelData(const QString &p, int index) const
    {
        bool ok = false;
        const QVector<int> v = n42check::decodeCountedZeroes(
            xpath(p, QStringLiteral("string(%1[%2]/*[local-name()='ChannelData'])").arg(spectra()).arg(index)), &ok);
        EXPECT_TRUE(ok);
        return std::vector<int>(v.begin(), v.end());
    }
    // XPath's string() gives the first match, or an empty string when nothing matches, so an empty
    // result doesn't tell a missing element from an empty one. Tests of absence use count() or
    // search the text.
    QString value(const QString &p, const QString &steps) const { return xpath(p, "string(" + n42(steps) + ")"); }
    QString spectrumField(const QString &p, int index, const char *field) const
    {
        return xpath(p, QStringLiteral("string(%1[%2]/*[local-name()='%3'])").arg(spectra()).arg(index).arg(field));
    }
    // Lines (split at "\n") that do not end in "\r".
    static QStringList bareLines(const QString &text)
    {
        QStringList out;
        const QStringList lines = text.split('\n');
        // The piece after the last line feed is not a finished line, so the loop stops before it.
        // "a\r\nb\nc" gives just "b".
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (!lines[i].endsWith('\r')) out << lines[i].trimmed();
        return out;
    }

    testsupport::TempDir dir;
};

TEST_F(IdentifyExport, Vn8Mk2Document)
{
    P22Fixture f;
    // With the default of two nuclides, the eight filled slots behind them must stay out of the
    // document.
    const auto rec = f.make();
    const QString p = path("spectrum_id_1.N42");
    ASSERT_EQ(saveSpectN42VN8Mk2(p, rec.get(), "2345"), 0);
    QString error;
    ASSERT_TRUE(n42check::wellFormed(p, &error)) << error.toStdString();
    const QString text = read(p);

    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<N42InstrumentData xmlns="));
    EXPECT_FALSE(text.contains("nvin42o")) << "no partner namespace";
    EXPECT_TRUE(text.contains("\r\n<!-- Produced by Orvane v" ORVANE_VERSION " - Maltrove -->\r\n"));
    // The UUID is written in braces, with lower-case hexadecimal digits in groups of 8, 4, 4, 4
    // and 12.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$")
                    .match(xpath(p, "string(" + n42("Measurement") + "/@UUID)"))
                    .hasMatch());
    EXPECT_EQ(value(p, "Measurement/InstrumentInformation/InstrumentType"), "RadionuclideIdentifier");
    EXPECT_EQ(value(p, "Measurement/InstrumentInformation/Manufacturer"), "Maltrove");
    EXPECT_EQ(value(p, "Measurement/InstrumentInformation/InstrumentModel"), "VN-8 Mk2");
    EXPECT_EQ(value(p, "Measurement/InstrumentInformation/InstrumentID"), "2345");
    // Degrees are written with six decimals, so 49.2096123 becomes 49.209612, while the altitude
    // drops its trailing zeros.
    EXPECT_EQ(value(p, "Measurement/MeasuredItemInformation/MeasurementLocation/Coordinates"),
              "49.209612 16.583333 245.5");
    EXPECT_EQ(value(p, "Measurement/DetectorData/StartTime"), "2023-11-14T22:13:20");
    EXPECT_EQ(value(p, "Measurement/DetectorData/SampleRealTime"), "PT5000.00000S");

    // The order is item, compressed item, background. The background has no compressed form here,
    // and both item spectra carry the same pair of times.
    EXPECT_EQ(xpath(p, "count(" + spectra() + ")"), "3");
    const char *calibrations[3] = {"LinEnCal", "CmpEnCal", "LinEnCal"};
    const char *sources[3] = {"Item", "Item", "Background"};
    const char *real[3] = {"PT5000.00000S", "PT5000.00000S", "PT600.00000S"};
    const char *live[3] = {"PT4500.00000S", "PT4500.00000S", "PT590.00000S"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(xpath(p, QStringLiteral("string(%1[%2]/@CalibrationIDs)").arg(spectra()).arg(i + 1)), calibrations[i]);
        EXPECT_EQ(spectrumField(p, i + 1, "SourceType"), sources[i]);
        EXPECT_EQ(spectrumField(p, i + 1, "RealTime"), real[i]);
        EXPECT_EQ(spectrumField(p, i + 1, "LiveTime"), live[i]);
    }
    EXPECT_EQ(channelData(p, 1), f.item);
    // This also shows that the spectrum stops after 256 channels, since the 777777 stored at
    // channel 300 would lengthen the decoded counts.
    EXPECT_EQ(channelData(p, 2), f.item256);
    EXPECT_EQ(channelData(p, 3), f.background);

    const QString nuclide = n42("Measurement/AnalysisResults/NuclideAnalysis/Nuclide");
    EXPECT_EQ(xpath(p, "count(" + nuclide + ")"), "2");
    EXPECT_EQ(xpath(p, "string(" + nuclide + "[1]/*[local-name()='NuclideName'])"), "Cs-137");
    EXPECT_EQ(xpath(p, "string(" + nuclide + "[1]/*[local-name()='NuclideType'])"), "IND");
    // The stored float is not exactly 0.85, so the writer must round it to a short form instead of
    // printing all its digits.
    EXPECT_EQ(xpath(p, "string(" + nuclide + "[1]/*[local-name()='NuclideIDConfidenceIndication'])"), "0.85");
    EXPECT_EQ(xpath(p, "string(" + nuclide + "[2]/*[local-name()='NuclideName'])"), "Tc-99m");
    EXPECT_EQ(xpath(p, "string(" + nuclide + "[2]/*[local-name()='NuclideType'])"), "MED");
    EXPECT_EQ(xpath(p, "string(" + nuclide + "[2]/*[local-name()='NuclideIDConfidenceIndication'])"), "95.5");
    EXPECT_EQ(xpath(p, "count(" + nuclide + "/*[local-name()='NuclideIDConfidenceDescription'])"), "0");
    EXPECT_EQ(xpath(p, "count(" + n42("Calibration") + ")"), "2");

    EXPECT_EQ(bareLines(text), QStringList({"<StartTime>2023-11-14T22:13:20</StartTime>"}))
        << "only the StartTime line ends with a bare line feed";
    EXPECT_TRUE(text.contains("\r\n               <Spectrum CalibrationIDs=\"LinEnCal\">\r\n"
                              "               <RealTime>PT5000.00000S</RealTime>\r\n"
                              "               <LiveTime>PT4500.00000S</LiveTime>\r\n"
                              "               <SourceType>Item</SourceType>\r\n"
                              "               <ChannelData Compression=\"CountedZeroes\">\r\n"
                              "                 "));
    EXPECT_TRUE(text.endsWith("\r\n  </Calibration>\r\n  </N42InstrumentData>\r\n"));

    // Every export is a new measurement.
    const QString p2 = path("again.N42");
    ASSERT_EQ(saveSpectN42VN8Mk2(p2, rec.get(), "2345"), 0);
    // The same record exported twice must get two UUIDs, so the id can't be derived from the
    // record's content alone.
    EXPECT_NE(xpath(p, "string(" + n42("Measurement") + "/@UUID)"), xpath(p2, "string(" + n42("Measurement") + "/@UUID)"));
}

TEST_F(IdentifyExport, Vn8Mk2NuclideCountsAreClamped)
{
    P22Fixture f;
    // A background of zeros tells an empty spectrum apart from a missing one: it must still be
    // written, as a single run of 1024.
    f.background.assign(1024, 0);
    const QString none = path("none.N42");
    ASSERT_EQ(saveSpectN42VN8Mk2(none, f.make(0).get(), "1"), 0);
    EXPECT_FALSE(read(none).contains("AnalysisResults"));
    EXPECT_TRUE(read(none).contains("  </Measurement>\r\n  <Calibration"));
    EXPECT_EQ(xpath(none, "count(" + spectra() + ")"), "3") << "the background stays, zero or not";
    EXPECT_EQ(channelData(none, 3), std::vector<int>(1024, 0));

    const QString many = path("many.N42");
    // As a signed number this count would be -1 and could pass for no nuclides. It must be taken
    // as unsigned and cut to the ten slots the record has.
    ASSERT_EQ(saveSpectN42VN8Mk2(many, f.make(0xFFFFFFFFu).get(), "1"), 0);
    ASSERT_TRUE(n42check::wellFormed(many));
    EXPECT_EQ(xpath(many, "count(" + n42("Measurement/AnalysisResults/NuclideAnalysis/Nuclide") + ")"), "10");
    // The fifth element is the entry at index 4, whose code has no nuclide name; it keeps its
    // place in the list under this text.
    EXPECT_EQ(xpath(many, "string(" + n42("Measurement/AnalysisResults/NuclideAnalysis/Nuclide[5]/NuclideName") + ")"),
              "Unidentified");
}

// The counts of nuclides and templates are fields of their own, apart from the filled slots, so a
// test can make the record claim none or far too many.
struct P11Fixture {
    std::vector<int> counts = pattern(1024, 13), counts256 = pattern(256, 17);
    uint32_t nuclides = 3, templates = 3;
    uint32_t realUs = 120000000, liveUs = 118500000, neutrons = 42;
    float latitude = 51.5f, longitude = -0.125f, altitude = 35.0f;
    uint32_t satellites = 7;
    std::unique_ptr<P11_identify_entry> make() const
    {
        // The 64 template entries of 52 bytes start at 13936 and end at 17264, the record's last
        // byte, so a count above 64 would lead out of the record.
        Image img(17264);
        img.u32(0, 9);
        img.u32(4, kStart);
        img.u32(100, satellites);
        img.u32(24, neutrons);
        img.f32(104, latitude);
        img.f32(108, longitude);
        img.f32(112, altitude);
        img.u32(238, realUs);
        img.u32(242, liveUs);
        putCounts(img, 356, counts);
        putCounts(img, 5704, counts256);
        img.u32(10840, nuclides);
        // The second name mixes XML's reserved characters with the control character 0x01. The
        // reserved ones must be escaped and come back; the control character is not allowed in XML
        // 1.0 and must be dropped.
        const char *names[3] = {"Cs-137", "Pu-239 <&>\x01", "Xx"};
        // The document test expects "Fission product" for 6 and "Unknown" for both 0 and 7.
        const uint32_t categories[3] = {6, 0, 7};
        const float conf[3] = {0.85f, 95.5f, 100.0f};
        // All 32 slots get data although the default count is 3, so the entries from index 3 on
        // would appear if the count were ignored. Each field repeats every 96 bytes.
        for (int i = 0; i < 32; ++i) {
            img.bytes(10848 + 96 * i, i < 3 ? names[i] : "N" + std::to_string(i));
            img.u32(10880 + 96 * i, i < 3 ? categories[i] : 1);
            img.f32(10936 + 96 * i, i < 3 ? conf[i] : 1.0f);
        }
        img.f32(13916, 1.5f);
        img.f32(13920, 650.25f);
        img.bytes(13924, std::string("\x01\x02\x03\x04", 4));
        // The length is passed because the second byte is zero and would otherwise end the string
        // after one byte. The bytes are read as unsigned, one per part of the version: 10.0.255.7.
        img.bytes(13928, std::string("\x0a\x00\xff\x07", 4));
        img.u32(13932, templates);
        for (int i = 0; i < 64; ++i) {
            img.u32(13936 + 52 * i, static_cast<uint32_t>(i % 2));
            // Name 0 fills its 36 bytes up to the threshold with no terminating zero, so a reader
            // that looks for one would run into the next field. The other names hold a quote,
            // which must be escaped inside an attribute.
            img.bytes(13936 + 52 * i + 8, i == 0 ? std::string(36, 'T') : "tpl\"" + std::to_string(i));
            // Multiples of 0.125 are exact in binary, so the text is predictable: the third entry
            // gives 0.375.
            img.f64(13936 + 52 * i + 44, 0.125 * (i + 1));
        }
        return img.as<P11_identify_entry>();
    }
};

// The distance has the 32 bytes from 12 to 44 and the shielding the 38 bytes from 44 to the end. A
// text that fills its field has no terminating zero behind it.
std::unique_ptr<P11_ident_metadata_entry> metadata(uint32_t user, const std::string &distance, const std::string &shielding)
{
    Image img(82);
    img.u32(8, user);
    img.bytes(12, distance);
    img.bytes(44, shielding);
    return img.as<P11_ident_metadata_entry>();
}

// Name, phone and password lie directly behind one another, 32 bytes apart. A name of 32
// characters therefore touches the phone number, and reading on to the next zero would join the
// two.
std::unique_ptr<P11_users_entry> user(const std::string &name, const std::string &phone, const std::string &password)
{
    Image img(108);
    img.u32(0, 5);
    img.bytes(8, name);
    img.bytes(40, phone);
    img.bytes(72, password);
    return img.as<P11_users_entry>();
}

TEST_F(IdentifyExport, Pl2Document)
{
    P11Fixture f;
    const auto rec = f.make();
    // The 38 characters reach the record's last byte, so the field's width has to bound the read.
    const auto meta = metadata(5, "2 m", std::string(38, 'S'));
    const auto u = user(std::string(32, 'U'), "+44 20 7946 0000", "hunter2-secret");
    const QString p = path("spectrum_id_9.N42");
    ASSERT_EQ(saveSpectN42(p, rec.get(), meta.get(), u.get(), "6789"), 0);
    QString error;
    ASSERT_TRUE(n42check::wellFormed(p, &error)) << error.toStdString();
    const QString text = read(p);

    EXPECT_TRUE(text.contains("\r\n<!-- Produced by PL2 - Northvale Inc. -->\r\n"));
    EXPECT_EQ(value(p, "Measurement/InstrumentInformation/Manufacturer"), "Northvale Inc.");
    EXPECT_EQ(value(p, "Measurement/InstrumentInformation/InstrumentModel"), "PL-2");
    EXPECT_EQ(value(p, "Measurement/InstrumentInformation/InstrumentID"), "6789");
    // The altitude is written without trailing zeros, unlike the degrees with their six decimals.
    EXPECT_EQ(value(p, "Measurement/MeasuredItemInformation/MeasurementLocation/Coordinates"),
              "51.500000 -0.125000 35");
    EXPECT_EQ(value(p, "Measurement/DetectorData/SampleRealTime"), "PT120.00000S");
    EXPECT_EQ(xpath(p, "count(" + spectra() + ")"), "2");
    EXPECT_EQ(channelData(p, 1), f.counts);
    EXPECT_EQ(channelData(p, 2), f.counts256);
    EXPECT_EQ(spectrumField(p, 2, "LiveTime"), "PT118.50000S");
    EXPECT_EQ(xpath(p, "string(" + n42("Measurement/DetectorData/DetectorMeasurement[2]") + "/@DetectorType)"), "Neutron");
    // The neutron count sits in a second DetectorMeasurement, which is why it doesn't show among
    // the two spectra counted above.
    EXPECT_EQ(value(p, "Measurement/DetectorData/DetectorMeasurement[2]/GrossCountMeasurement/GrossCounts"), "42");
    EXPECT_EQ(value(p, "Measurement/DetectorData/DetectorMeasurement[2]/GrossCountMeasurement/BackgroundCounts"), "0");

    const QString nuclide = n42("Measurement/AnalysisResults/NuclideAnalysis/Nuclide");
    EXPECT_EQ(xpath(p, "count(" + nuclide + ")"), "3");
    const char *names[3] = {"Cs-137", "Pu-239 <&>", "Xx"};
    const char *types[3] = {"Fission product", "Unknown", "Unknown"};
    // The confidence has three decimals in a field at least six characters wide: 0.85 gets a
    // leading blank, and 100.000, with seven characters, is written in full.
    const char *conf[3] = {" 0.850", "95.500", "100.000"};
    for (int i = 0; i < 3; ++i) {
        const QString n = nuclide + QStringLiteral("[%1]").arg(i + 1);
        EXPECT_EQ(xpath(p, "string(" + n + "/*[local-name()='NuclideName'])"), names[i]);
        EXPECT_EQ(xpath(p, "string(" + n + "/*[local-name()='NuclideType'])"), types[i]);
        EXPECT_EQ(xpath(p, "string(" + n + "/*[local-name()='NuclideIDConfidenceIndication'])"), conf[i]);
        EXPECT_EQ(xpath(p, "string(" + n + "/*[local-name()='NuclideIDConfidenceDescription'])"), "Unknown");
    }

    const QString item = n42("nvin42o:NviMeasurement/nvin42o:ScanMetaData/nvin42o:ScanMetaDataItem");
    EXPECT_EQ(xpath(p, "count(" + item + ")"), "4");
    const char *fields[4] = {"User Name", "Phone Number", "Distance", "Shielding"};
    // The name and the shielding fill their fields in the records and must come back at full
    // length, with nothing of the neighbouring field attached.
    const QString values[4] = {QString(32, 'U'), "+44 20 7946 0000", "2 m", QString(38, 'S')};
    for (int i = 0; i < 4; ++i) {
        const QString it = item + QStringLiteral("[%1]").arg(i + 1);
        EXPECT_EQ(xpath(p, "string(" + it + "/*[local-name()='ScanMetaDataFieldName'])"), fields[i]);
        EXPECT_EQ(xpath(p, "string(" + it + "/*[local-name()='ScanMetaDataFieldValue'])"), values[i]);
    }
    EXPECT_FALSE(text.contains("hunter2")) << "the user's password is never exported";
    // This version comes from the four bytes at 13928, and the one checked next from those at
    // 13924, so swapped fields would show.
    EXPECT_EQ(value(p, "nvin42o:TempLibVers"), "10.0.255.7");
    EXPECT_EQ(value(p, "nvin42o:SpAnDllVers"), "1.2.3.4");
    // The gain is written with five decimals and the HV with six.
    EXPECT_EQ(value(p, "nvin42o:Gain"), "1.50000");
    EXPECT_EQ(value(p, "nvin42o:HV"), "650.250000");
    const QString tpl = n42("nvin42o:SpanTemplate/nvin42o:IsoTemplate");
    EXPECT_EQ(xpath(p, "count(" + tpl + ")"), "3");
    EXPECT_EQ(xpath(p, "string(" + tpl + "[1]/@Name)"), QString(36, 'T'));
    EXPECT_EQ(xpath(p, "string(" + tpl + "[2]/@Name)"), "tpl\"1");
    EXPECT_EQ(xpath(p, "string(" + tpl + "[2]/@Used)"), "1");
    EXPECT_EQ(xpath(p, "string(" + tpl + "[3]/@Threshold)"), "0.375");
    // The element's text is its position counted from 1, whereas the template names in the fixture
    // count from 0.
    EXPECT_EQ(xpath(p, "string(" + tpl + "[3])"), "3");
    EXPECT_EQ(value(p, "nvin42o:SampleExList/nvin42o:SampleEx/nvin42o:Coordinates"), "-0.125000 51.500000 35");
    EXPECT_TRUE(text.contains("\r\n    </nvin42o:ScanMetaData>\r\n  </nvin42o:NviMeasurement>\r\n"));
    // One line ends with a bare line feed in this document too; each of the others needs "\r\n".
    EXPECT_EQ(bareLines(text), QStringList({"<StartTime>2023-11-14T22:13:20</StartTime>"}));
}

TEST_F(IdentifyExport, Pl2WithoutUserOrTemplates)
{
    P11Fixture f;
    f.templates = 0;
    f.nuclides = 0;
    const auto rec = f.make();
    // User number 0 stands for no user, so the name and phone must read "Not defined" even though
    // a user record is passed along. Distance and shielding don't depend on the user and stay.
    const auto meta = metadata(0, "1.5 m", "lead");
    const auto u = user("Somebody", "12345", "pw");
    const QString p = path("nouser.N42");
    ASSERT_EQ(saveSpectN42(p, rec.get(), meta.get(), u.get(), "1"), 0);
    ASSERT_TRUE(n42check::wellFormed(p));
    const QString item = n42("nvin42o:NviMeasurement/nvin42o:ScanMetaData/nvin42o:ScanMetaDataItem");
    EXPECT_EQ(xpath(p, "string(" + item + "[1]/*[local-name()='ScanMetaDataFieldValue'])"), "Not defined");
    EXPECT_EQ(xpath(p, "string(" + item + "[2]/*[local-name()='ScanMetaDataFieldValue'])"), "Not defined");
    EXPECT_EQ(xpath(p, "string(" + item + "[3]/*[local-name()='ScanMetaDataFieldValue'])"), "1.5 m");
    EXPECT_EQ(xpath(p, "string(" + item + "[4]/*[local-name()='ScanMetaDataFieldValue'])"), "lead");
    EXPECT_FALSE(read(p).contains("AnalysisResults"));
    // Unlike the analysis results, which vanish when there are no nuclides, the template element
    // is written even when it is empty.
    EXPECT_TRUE(read(p).contains("  <nvin42o:SpanTemplate>\r\n  </nvin42o:SpanTemplate>\r\n"));

    // No metadata and no user records at all.
    const QString q = path("nometa.N42");
    // Both pointers may be null: the metadata items are still written, and the user's name falls
    // back to the same text.
    ASSERT_EQ(saveSpectN42(q, rec.get(), nullptr, nullptr, "1"), 0);
    ASSERT_TRUE(n42check::wellFormed(q));
    EXPECT_EQ(xpath(q, "string(" + item + "[1]/*[local-name()='ScanMetaDataFieldValue'])"), "Not defined");
}

TEST_F(IdentifyExport, Pl2CountsAreClamped)
{
    P11Fixture f;
    // Both counts go far beyond the record's arrays. They must be cut to the 32 nuclide and 64
    // template slots, as following them would read outside the record.
    f.nuclides = 1000000;
    f.templates = 0x7FFFFFFF;
    const QString p = path("clamped.N42");
    ASSERT_EQ(saveSpectN42(p, f.make().get(), nullptr, nullptr, "1"), 0);
    ASSERT_TRUE(n42check::wellFormed(p));
    EXPECT_EQ(xpath(p, "count(" + n42("Measurement/AnalysisResults/NuclideAnalysis/Nuclide") + ")"), "32");
    EXPECT_EQ(xpath(p, "count(" + n42("nvin42o:SpanTemplate/nvin42o:IsoTemplate") + ")"), "64");
}

// The three records differ in counts and times, so each of the six spectra can be traced to the
// record it came from.
TEST_F(IdentifyExport, FirstResponderDocument)
{
    P11Fixture sampleF, backgroundF, calibrationF;
    backgroundF.counts = pattern(1024, 19);
    backgroundF.counts256 = pattern(256, 23);
    backgroundF.realUs = 300000000;
    backgroundF.liveUs = 299000000;
    calibrationF.counts = pattern(1024, 29);
    calibrationF.counts256 = pattern(256, 31);
    calibrationF.realUs = 60000000;
    calibrationF.liveUs = 59500000;
    sampleF.nuclides = 0;  // the other records' nuclides are never written
    const auto sample = sampleF.make();
    const auto background = backgroundF.make();
    const auto calibration = calibrationF.make();
    const auto meta = metadata(0, "d", "s");

    // The path arrives in the local 8-bit form; a folder name with an accent must survive.
    QDir().mkpath(path(QString::fromUtf8("first_respond_\xc3\xa9")));
    const QString p = path(QString::fromUtf8("first_respond_\xc3\xa9/PL2_identify_1_9.N42"));
    const QByteArray local = QFile::encodeName(p);
    // The records are passed as background, calibration, sample, but the document lists the sample
    // first as "Item", then background, then calibration. Swapped arguments would show in the
    // source types and times below.
    ASSERT_EQ(saveFirstRespondN42(local.constData(), background.get(), calibration.get(), sample.get(), meta.get(),
                                  nullptr, "6789"),
              0);
    ASSERT_TRUE(QFile::exists(p));
    QString error;
    ASSERT_TRUE(n42check::wellFormed(p, &error)) << error.toStdString();

    EXPECT_EQ(xpath(p, "count(" + spectra() + ")"), "6");
    const char *calibrations[6] = {"LinEnCal", "CmpEnCal", "LinEnCal", "CmpEnCal", "LinEnCal", "CmpEnCal"};
    const char *sources[6] = {"Item", "Item", "Background", "Background", "Calibration", "Calibration"};
    const char *real[6] = {"PT120.00000S", "PT120.00000S", "PT300.00000S", "PT300.00000S", "PT60.00000S", "PT60.00000S"};
    const char *live[6] = {"PT118.50000S", "PT118.50000S", "PT299.00000S", "PT299.00000S", "PT59.50000S", "PT59.50000S"};
    // Pointers into the fixtures, in the order the document lists the spectra; each record gives
    // its full spectrum and then its compressed one.
    const std::vector<int> *counts[6] = {&sampleF.counts,      &sampleF.counts256,      &backgroundF.counts,
                                         &backgroundF.counts256, &calibrationF.counts, &calibrationF.counts256};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(xpath(p, QStringLiteral("string(%1[%2]/@CalibrationIDs)").arg(spectra()).arg(i + 1)), calibrations[i]);
        EXPECT_EQ(spectrumField(p, i + 1, "SourceType"), sources[i]);
        EXPECT_EQ(spectrumField(p, i + 1, "RealTime"), real[i]);
        EXPECT_EQ(spectrumField(p, i + 1, "LiveTime"), live[i]);
        EXPECT_EQ(channelData(p, i + 1), *counts[i]);
    }
    // The detector's overall real time is the sample's, not a sum over the three records.
    EXPECT_EQ(value(p, "Measurement/DetectorData/SampleRealTime"), "PT120.00000S");
    const QString text = read(p);
    EXPECT_FALSE(text.contains("AnalysisResults"));
    EXPECT_EQ(text.count("</ChannelData>\n               </Spectrum>"), 2) << "calibration spectra close with a bare LF";
    EXPECT_EQ(text.count("</ChannelData>\r\n"), 4);
    // Two calibration spectra plus the StartTime line make three bare line feeds.
    EXPECT_EQ(bareLines(text).size(), 3);
    EXPECT_EQ(value(p, "nvin42o:NviMeasurement/nvin42o:ScanMetaData/nvin42o:ScanMetaDataItem[1]/"
                       "nvin42o:ScanMetaDataFieldValue"),
              "Not defined");
    EXPECT_EQ(xpath(p, "count(" + n42("nvin42o:SpanTemplate/nvin42o:IsoTemplate") + ")"), "3");
}

// The standard's Coordinates list the latitude first; a reader that goes by the
// standard must get a position east of 90 degrees back as it was. The partner
// extension keeps its own order, longitude first.
TEST_F(IdentifyExport, StandardCoordinatesPutTheLatitudeFirst)
{
    const QString location = QStringLiteral("Measurement/MeasuredItemInformation/MeasurementLocation/Coordinates");
    const QString extension = QStringLiteral("nvin42o:SampleExList/nvin42o:SampleEx/nvin42o:Coordinates");
    P22Fixture f22;
    f22.latitude = -33.865;
    // The longitude is beyond 90, so it can't be taken for a latitude and a swapped pair stands
    // out.
    f22.longitude = 151.2094;
    P11Fixture f11;
    f11.latitude = 35.6762f;
    f11.longitude = 139.6503f;
    const auto r22 = f22.make();
    const auto r11 = f11.make();
    const auto meta = metadata(0, "d", "s");
    const QString vn8 = path("vn8.N42"), pl2 = path("pl2.N42"), first = path("first.N42");
    ASSERT_EQ(saveSpectN42VN8Mk2(vn8, r22.get(), "1"), 0);
    ASSERT_EQ(saveSpectN42(pl2, r11.get(), meta.get(), nullptr, "1"), 0);
    // One record serves in all three roles, because this test looks at nothing but the position.
    ASSERT_EQ(saveFirstRespondN42(QFile::encodeName(first).constData(), r11.get(), r11.get(), r11.get(), meta.get(),
                                  nullptr, "1"),
              0);
    struct Case {
        QString file;
        double latitude, longitude, altitude;
        bool extension;
    } cases[] = {
        {vn8, -33.865, 151.2094, 245.5, false},
        {pl2, 35.6762, 139.6503, 35, true},
        {first, 35.6762, 139.6503, 35, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QStringList standard = value(c.file, location).split(' ');
        ASSERT_EQ(standard.size(), 3);
        // The tolerance absorbs the rounding of the P11 records, which hold their positions as
        // floats, yet is far too small to hide a swap.
        EXPECT_NEAR(standard[0].toDouble(), c.latitude, 1e-3);
        EXPECT_NEAR(standard[1].toDouble(), c.longitude, 1e-3);
        EXPECT_NEAR(standard[2].toDouble(), c.altitude, 1e-3);
        // The P22 document has no partner extension, so there is no second position to compare.
        if (!c.extension) continue;
        const QStringList partner = value(c.file, extension).split(' ');
        ASSERT_EQ(partner.size(), 3);
        EXPECT_NEAR(partner[0].toDouble(), c.longitude, 1e-3);
        EXPECT_NEAR(partner[1].toDouble(), c.latitude, 1e-3);
    }
}

// What a record holds reads back from every identification writer: counts of
// 2^31 and more as the unsigned values they are (never negative), positions
// with 6 decimals (a position with 9 decimals keeps 6) and altitudes to at
// least 0.1 m, and no location at all for a record without a fix (a 0, 0
// position, none, or a stale one whose fix has no satellites).
TEST_F(IdentifyExport, EveryWriterKeepsTheRecordsCountsAndPosition)
{
    const QString location = QStringLiteral("Measurement/MeasuredItemInformation/MeasurementLocation/Coordinates");
    const QString extension = QStringLiteral("nvin42o:SampleExList/nvin42o:SampleEx/nvin42o:Coordinates");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fix flag is the expected outcome, not an input: the writer has to reach it from the
    // position and the satellites. A single zero coordinate is a valid place; NaN, a longitude of
    // 200, the pair 0, 0 and zero satellites are not.
    struct Position {
        double latitude, longitude, altitude;
        bool fix;
        uint32_t satellites;
    } positions[] = {
        {48.123456789, 16.987654321, 245.56, true, 7},
        {-33.8650001, -151.2094009, -12.25, true, 4},
        {0.0, 10.5, 3, true, 5},   // on the equator
        {0.0, 0.0, 0.0, false, 0}, // what a record without a fix holds
        {nan, 16.5, 0.0, false, 6},
        {48.5, 200.0, 0.0, false, 6},
        {48.5, 16.5, 310.0, false, 0}, // the last position kept after the fix was lost
    };
    // Writer 0 is the P22 one, 1 takes a single P11 record and 2 takes three. The file names
    // repeat for each position, so later rounds overwrite earlier documents.
    const int writers = 3;
    for (const Position &pos : positions) {
        for (int w = 0; w < writers; ++w) {
            SCOPED_TRACE(QStringLiteral("%1 %2 writer %3").arg(pos.latitude).arg(pos.longitude).arg(w).toStdString());
            const QString p = path(QStringLiteral("w%1.N42").arg(w));
            double lat = pos.latitude, lon = pos.longitude, alt = pos.altitude;
            if (w == 0) {
                P22Fixture f;
                f.latitude = lat;
                f.longitude = lon;
                f.altitude = alt;
                f.satellites = pos.satellites;
                // The int carries the bit pattern, and putCounts stores it as 2147483648. Channels
                // 5 and 6 are neighbours and both non-zero, so they stand side by side in the
                // text, which the check below relies on.
                f.item[5] = int(0x80000000u);
                f.item[6] = -1; // 0xFFFFFFFF in the record
                f.item256[0] = 0x7FFFFFFF;
                // The last channel is non-zero, so it isn't swallowed by a run and becomes the
                // last item of the text.
                f.background[1023] = int(0x80000001u);
                ASSERT_EQ(saveSpectN42VN8Mk2(p, f.make().get(), "1"), 0);
            } else {
                P11Fixture f;
                f.latitude = float(lat);
                f.longitude = float(lon);
                f.altitude = float(alt);
                f.satellites = pos.satellites;
                f.counts[5] = int(0x80000000u);
                f.counts[6] = -1;
                f.counts256[0] = 0x7FFFFFFF;
                // The expected values are taken back from the floats, since those are what the
                // record holds. Near 48 degrees neighbouring floats are about 3.8e-6 apart, so
                // comparing with the original double could miss the 5e-7 tolerance.
                lat = double(f.latitude), lon = double(f.longitude), alt = double(f.altitude);
                const auto r = f.make();
                if (w == 1)
                    ASSERT_EQ(saveSpectN42(p, r.get(), nullptr, nullptr, "1"), 0);
                else
                    ASSERT_EQ(saveFirstRespondN42(QFile::encodeName(p).constData(), r.get(), r.get(), r.get(), nullptr,
                                                  nullptr, "1"),
                              0);
            }
            QString error;
            ASSERT_TRUE(n42check::wellFormed(p, &error)) << error.toStdString();
            const QString text = read(p);
            // Splits the raw text instead of decoding it, because the decoder returns ints, which
            // can't hold 2^31 and above. Runs of zeros stay as pairs, so a position in this list
            // is not a channel number.
            const auto items = [&](int spectrum) {
                return xpath(
                           p,
                           QStringLiteral("string(%1[%2]/*[local-name()='ChannelData'])").arg(spectra()).arg(spectrum))
                    .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            };
            const QStringList item1024 = items(1);
            // Finds the count of channel 5 and takes the item after it. If it were missing,
            // indexOf gives -1 and the first item is compared, which is the 0 of a run, so the
            // check still fails.
            EXPECT_EQ(item1024.value(item1024.indexOf("2147483648") + 1), "4294967295") << "2^31 and 2^32 - 1";
            EXPECT_EQ(items(2).value(0), "2147483647");
            // The third spectrum of this writer is the 1024-channel background, whose last channel
            // was set above.
            if (w == 0) EXPECT_EQ(items(3).value(items(3).size() - 1), "2147483649");
            // Looks for a minus sign between the opening tag and the next tag, that is, inside the
            // counts alone; a negative longitude elsewhere doesn't disturb it.
            EXPECT_FALSE(text.contains(QRegularExpression("Compression=\"CountedZeroes\">[^<]*-")))
                << "no count is written negative";

            if (!pos.fix) {
                // Without a fix the whole location element has to go, and so does the extension's
                // list. An empty or zero position would read as a real place.
                EXPECT_FALSE(text.contains("MeasuredItemInformation"));
                EXPECT_FALSE(text.contains("Coordinates"));
                EXPECT_FALSE(text.contains("SampleExList"));
                continue;
            }
            // Rebuilds the text from the record's values, six decimals for the degrees and six
            // significant digits for the altitude: 48.123456789 gives "48.123457" and 245.56 stays
            // "245.56".
            const QString degrees = QString::number(lat, 'f', 6), east = QString::number(lon, 'f', 6);
            const QString metres = QString::number(alt, 'g', 6);
            EXPECT_EQ(value(p, location), degrees + " " + east + " " + metres);
            // Six decimals: within 0.1 m of what the record holds.
            const QStringList read = value(p, location).split(' ');
            ASSERT_EQ(read.size(), 3);
            // Half a unit of the sixth decimal, the most that correct rounding can lose: 48.123457
            // is about 2.1e-7 away from 48.123456789.
            EXPECT_NEAR(read[0].toDouble(), lat, 5e-7);
            EXPECT_NEAR(read[1].toDouble(), lon, 5e-7);
            EXPECT_NEAR(read[2].toDouble(), alt, 0.05);
            // The extension repeats the same three texts with the longitude first.
            if (w > 0) EXPECT_EQ(value(p, extension), east + " " + degrees + " " + metres);
        }
    }
}

// The stored-data pages write one document per record, a thousand in a row:
// no sync to disk per file (each one made an export many times slower), and
// still no half file or temporary file left beside the documents.
TEST_F(IdentifyExport, TheRecordWritersDoNotSyncEachFile)
{
    P22Fixture f22;
    P11Fixture f11;
    const auto r22 = f22.make();
    const auto r11 = f11.make();
    // The counter is compared as a difference, so syncs made earlier in the same process don't
    // count.
    const int before = synccounter::syncs();
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(saveSpectN42VN8Mk2(path(QStringLiteral("vn8_%1.N42").arg(i)), r22.get(), "1"), 0);
        ASSERT_EQ(saveSpectN42(path(QStringLiteral("pl2_%1.N42").arg(i)), r11.get(), nullptr, nullptr, "1"), 0);
        ASSERT_EQ(saveFirstRespondN42(QFile::encodeName(path(QStringLiteral("first_%1.N42").arg(i))).constData(),
                                      r11.get(), r11.get(), r11.get(), nullptr, nullptr, "1"),
                  0);
    }
    EXPECT_EQ(synccounter::syncs() - before, 0);
    // Hidden files are listed as well, because a temporary file whose name starts with a dot would
    // otherwise go unseen. Ten rounds of three writers leave 30 files, and one leftover changes
    // that number.
    const QStringList files = QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 30);
    EXPECT_TRUE(files.filter(QRegularExpression("^\\.|part")).isEmpty()) << files.join(' ').toStdString();
    // An earlier document of the name stays whole until the new one is.
    ASSERT_EQ(saveSpectN42VN8Mk2(path("vn8_0.N42"), r22.get(), "2"), 0);
    // The second export used serial "2" over a file written with "1", so reading "2" shows that
    // the old document was replaced.
    EXPECT_EQ(value(path("vn8_0.N42"), "Measurement/InstrumentInformation/InstrumentID"), "2");
}

TEST_F(IdentifyExport, FailuresAreReported)
{
    P22Fixture f22;
    P11Fixture f11;
    const auto r22 = f22.make();
    const auto r11 = f11.make();
    const QString bad = path("missing/dir/x.N42");
    // These three functions return 1 on failure and 0 on success.
    EXPECT_EQ(saveSpectN42VN8Mk2(bad, r22.get(), "1"), 1);
    EXPECT_EQ(saveSpectN42(bad, r11.get(), nullptr, nullptr, "1"), 1);
    EXPECT_EQ(saveFirstRespondN42(QFile::encodeName(bad).constData(), r11.get(), r11.get(), r11.get(), nullptr,
                                  nullptr, "1"),
              1);
    EXPECT_FALSE(QFile::exists(bad));
    // The path is usable here, so the null record itself must cause the failure, before a file
    // comes into being; the check after these calls looks for one.
    EXPECT_EQ(saveSpectN42VN8Mk2(path("n.N42"), nullptr, "1"), 1);
    EXPECT_EQ(saveSpectN42(path("n.N42"), nullptr, nullptr, nullptr, "1"), 1);
    EXPECT_EQ(saveFirstRespondN42(nullptr, r11.get(), r11.get(), r11.get(), nullptr, nullptr, "1"), 1);
    EXPECT_FALSE(QFile::exists(path("n.N42")));

    class Full : public QIODevice {
    public:
        explicit Full(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
        qint64 room() const { return m_room; }

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *, qint64 len) override
        {
            // A block larger than the remaining room is refused whole and the room stays
            // unchanged, so what is missing from the start value is exactly what was accepted.
            if (m_room < len) return -1;
            m_room -= len;
            return len;
        }

    private:
        qint64 m_room;
    };
    // Both devices start with 16 MiB, far more than a document needs, so the first pass succeeds
    // and the room left over gives the document's size.
    Full big22(1 << 24), big11(1 << 24);
    ASSERT_TRUE(spectrum_detail::writeSpectN42VN8Mk2(&big22, *r22, "1"));
    // The sample is passed by reference and so must exist, while background and calibration go in
    // as pointers.
    ASSERT_TRUE(spectrum_detail::writeFirstRespondN42(&big11, r11.get(), r11.get(), *r11, nullptr, nullptr, "1"));
    const qint64 size22 = (1 << 24) - big22.room(), size11 = (1 << 24) - big11.room();
    // The product is cut to a whole number, so each room stays below the full size. The shares
    // make the writing fail at once, near the start, in the middle and shortly before the end.
    for (double part : {0.0, 0.01, 0.5, 0.999}) {
        Full d22(static_cast<qint64>(part * size22));
        EXPECT_FALSE(spectrum_detail::writeSpectN42VN8Mk2(&d22, *r22, "1")) << part;
        Full d11(static_cast<qint64>(part * size11));
        EXPECT_FALSE(spectrum_detail::writeFirstRespondN42(&d11, r11.get(), r11.get(), *r11, nullptr, nullptr, "1")) << part;
    }
}

} // namespace
