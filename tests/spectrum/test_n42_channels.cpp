/*
 * Checks how spectra are written as N42 XML, from the run-length text of the channel counts and
 * the time texts up to whole documents. The count texts are compared literally or turned back into
 * counts by a separate decoder. Documents are saved into the fixture's temporary directory, then
 * queried with XPath for their content and read as plain text for their layout. Failures are
 * provoked with a path that can't be opened and with a device that runs out of room.
 */
#include "spectrum/xml.h"
#include "tests/spectrum/n42_check.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kIndent(17, ' ');
// A break carries the next line's indent with it, so a text that stops right after a break ends in
// 17 blanks.
const QString kBreak = QStringLiteral("\r\n") + kIndent;

// Returns what the writer puts between the ChannelData tags, leading indent and trailing blank
// included, so the tests can compare it literally.
QString channels(const std::vector<int> &counts)
{
    QString text;
    QTextStream out(&text);
    write_channels(static_cast<int>(counts.size()), counts.data(), &out);
    out.flush();
    return text;
}

// The vector is taken by value, so the caller's stays as it was. {5, 0, 0, 7} filled to 1024 gains
// 1020 zeros.
std::vector<int> withZerosTo(std::vector<int> head, size_t n)
{
    head.resize(n, 0);
    return head;
}

// Both ends are included and each number is followed by a blank, as in the written text: items(1,
// 3) is "1 2 3 ".
QString items(int from, int to)
{
    QString s;
    for (int i = from; i <= to; ++i) s += QString::number(i) + ' ';
    return s;
}

TEST(CountedZeroes, Table)
{
    std::vector<int> forty(40);
    for (int i = 0; i < 40; ++i) forty[i] = i + 1;
    // The 39 counts put the run's 0 in the 40th place of the line. Its length 3 must still follow
    // on that line as a 41st item, because a break between the two would split the pair.
    std::vector<int> runAt40(39);
    for (int i = 0; i < 39; ++i) runAt40[i] = i + 1;
    runAt40.insert(runAt40.end(), {0, 0, 0, 99});

    // A run of zeros becomes a 0 and its length, and both numbers count as items of the line. {5,
    // 0, 0, 7} filled to 1024 gives 5, then "0 2", 7, and "0 1020" for the 1024 - 4 channels left.
    struct Case {
        const char *name;
        std::vector<int> counts;
        QString expected;
    } cases[] = {
        {"all zero", std::vector<int>(1024, 0), kIndent + "0 1024 "},
        {"runs between counts", withZerosTo({5, 0, 0, 7}, 1024), kIndent + "5 0 2 7 0 1020 "},
        {"single zero is a run of one", {3, 0, 4}, kIndent + "3 0 1 4 "},
        {"negative counts as they are", {-2, 0, -7}, kIndent + "-2 0 1 -7 "},
        {"break after the 40th count", withZerosTo(forty, 1024), kIndent + items(1, 40) + kBreak + "0 984 "},
        {"ending on 40 items ends with a break", forty, kIndent + items(1, 40) + kBreak},
        {"a run whose 0 is the 40th item stays whole", runAt40,
         kIndent + items(1, 39) + "0 3 " + kBreak + "99 "},
        {"leading zeros", {0, 0, 0, 1}, kIndent + "0 3 1 "},
    };
    for (const Case &c : cases) EXPECT_EQ(channels(c.counts), c.expected) << c.name;
}

// Zero or negative channel counts, null counts and a null stream must each return without output.
// All but the last call share one stream, so a single stray character fails the test.
TEST(CountedZeroes, WritesNothingForNoChannels)
{
    int one = 1;
    QString text;
    QTextStream out(&text);
    write_channels(0, &one, &out);
    write_channels(-3, &one, &out);
    write_channels(1, static_cast<const int *>(nullptr), &out);
    // The cast names the element type, which a bare nullptr would leave open; unsigned counts need
    // the same null check as signed ones.
    write_channels(1, static_cast<const uint32_t *>(nullptr), &out);
    write_channels(1, &one, nullptr);
    out.flush();
    EXPECT_TRUE(text.isEmpty());
}

TEST(CountedZeroes, IndependentDecoderGetsTheCountsBack)
{
    // The fixed seed repeats the same data on each run, so the round number in a failure is enough
    // to reproduce it.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 200; ++round) {
        const int n = round % 2 ? 1024 : 256;
        std::vector<int> counts(static_cast<size_t>(n));
        // The upper bound is exclusive, so the density is 1 to 9 and between a tenth and nine
        // tenths of the channels are forced to zero. That covers long runs as well as isolated
        // zeros.
        const int density = rng.bounded(1, 10);
        for (int &c : counts) c = rng.bounded(10) < density ? 0 : rng.bounded(-5, 100000);
        const QString text = channels(counts);
        bool ok = false;
        const QVector<int> back = n42check::decodeCountedZeroes(text, &ok);
        ASSERT_TRUE(ok) << round;
        ASSERT_EQ(std::vector<int>(back.begin(), back.end()), counts) << round;

        // Every line: 17 blanks, at most 40 items (41 when a run straddles), "\r\n" breaks only.
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // When the text ends with a break, the last piece is the bare indent with no items, which
        // passes these checks too.
        for (const QString &line : lines) {
            ASSERT_TRUE(line.startsWith(kIndent)) << round;
            // The split has removed the full "\r\n" pairs, so a CR or LF found here stands alone.
            ASSERT_FALSE(line.contains('\n') || line.contains('\r'));
            const int itemsOnLine = line.mid(17).split(' ', Qt::SkipEmptyParts).size();
            ASSERT_LE(itemsOnLine, 41) << round;
        }
    }
}

TEST(N42Texts, DurationAndStartTime)
{
    // The argument is in microseconds and the text in seconds with five decimals: 1500000 gives
    // 1.50000.
    EXPECT_EQ(n42Duration(120000000ull), "PT120.00000S");
    EXPECT_EQ(n42Duration(1500000ull), "PT1.50000S");
    EXPECT_EQ(n42Duration(0), "PT0.00000S");
    // Past 32 bits of microseconds (71 minutes) the whole value counts.
    EXPECT_EQ(n42Duration(10000000000ull), "PT10000.00000S");
    EXPECT_EQ(n42StartTime(0, true), "1970-01-01T00:00:00Z");
    EXPECT_EQ(n42StartTime(1700000000, true), "2023-11-14T22:13:20Z");
    // The flag adds the "Z" but doesn't shift the time.
    EXPECT_EQ(n42StartTime(1700000000, false), "2023-11-14T22:13:20");
    // The largest unsigned 32-bit second falls in 2106; held in a signed 32-bit value it would be
    // -1, a moment before 1970.
    EXPECT_EQ(n42StartTime(0xFFFFFFFFll, false), "2106-02-07T06:28:15");
}

// The test framework builds a new fixture for each test, so each has its own directory and file
// names can repeat between tests.
class GraphExport : public ::testing::Test {
protected:
    QString path(const char *name) const { return QString::fromStdString(dir.file(name)); }
    QString read(const QString &p) const { return QString::fromStdString(testsupport::readFile(p.toStdString())); }
    testsupport::TempDir dir;
};

using n42check::n42;
using n42check::xpath;

TEST_F(GraphExport, DocumentIsWellFormedAndInTheN42Namespace)
{
    std::vector<int> counts(1024, 0);
    for (int i = 100; i < 300; ++i) counts[static_cast<size_t>(i)] = i * 7;
    std::vector<int> compressed(256, 0);
    compressed[20] = 55;
    // The first description holds characters that XML reserves, which must read back unchanged.
    // The second entry stops after two fields, and its missing confidence must read as empty text.
    const QList<QStringList> nuclides = {{"Cs-137", "IND", "0.95", "High <&> \"sure\""}, {"K-40", "NAT"}};
    const QString p = path("doc.n42");
    ASSERT_EQ(saveSpectAnsiN42(p, 120000000ull, 1500000ull, counts.data(), compressed.data(), "AB12345678",
                               nuclides, 1700000000, 77),
              0);
    QString error;
    ASSERT_TRUE(n42check::wellFormed(p, &error)) << error.toStdString();

    EXPECT_EQ(xpath(p, "string(" + n42("") + "/@*[local-name()='schemaLocation'])"),
              QString::fromLatin1(N42_SCHEMA_LOCATION));
    // The id is the four characters of the serial from index 4: "AB12345678" gives "3456".
    EXPECT_EQ(xpath(p, "string(" + n42("Measurement/InstrumentInformation/InstrumentID") + ")"), "3456");
    EXPECT_EQ(xpath(p, "string(" + n42("Measurement/InstrumentInformation/InstrumentModel") + ")"), "PL-2");
    EXPECT_EQ(xpath(p, "string(" + n42("Measurement/InstrumentInformation/InstrumentType") + ")"), "Spectrometer");
    EXPECT_EQ(xpath(p, "string(" + n42("Measurement/DetectorData/StartTime") + ")"), "2023-11-14T22:13:20Z");
    EXPECT_EQ(xpath(p, "string(" + n42("Measurement/DetectorData/SampleRealTime") + ")"), "PT120.00000S");
    const QString spectra = n42("Measurement/DetectorData/DetectorMeasurement/SpectrumMeasurement/Spectrum");
    EXPECT_EQ(xpath(p, "count(" + spectra + ")"), "2");
    // The order is fixed: the full spectrum comes first and the compressed one second, each naming
    // its own calibration.
    EXPECT_EQ(xpath(p, "string(" + spectra + "[1]/@CalibrationIDs)"), "LinEnCal");
    EXPECT_EQ(xpath(p, "string(" + spectra + "[2]/@CalibrationIDs)"), "CmpEnCal");
    EXPECT_EQ(xpath(p, "string(" + spectra + "[1]/*[local-name()='LiveTime'])"), "PT1.50000S");

    bool ok = false;
    const QVector<int> back =
        n42check::decodeCountedZeroes(xpath(p, "string(" + spectra + "[1]/*[local-name()='ChannelData'])"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::vector<int>(back.begin(), back.end()), counts);
    const QVector<int> back256 =
        n42check::decodeCountedZeroes(xpath(p, "string(" + spectra + "[2]/*[local-name()='ChannelData'])"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::vector<int>(back256.begin(), back256.end()), compressed);

    const QString nuclide = n42("Measurement/AnalysisResults/NuclideAnalysis/Nuclide");
    EXPECT_EQ(xpath(p, "count(" + nuclide + ")"), "2");
    EXPECT_EQ(xpath(p, "string(" + nuclide + "[1]/*[local-name()='NuclideIDConfidenceDescription'])"),
              "High <&> \"sure\"");
    EXPECT_EQ(xpath(p, "string(" + nuclide + "[2]/*[local-name()='NuclideIDConfidenceIndication'])"), "");
    EXPECT_EQ(xpath(p, "count(" + n42("Calibration") + ")"), "2");
    EXPECT_EQ(xpath(p, "string(" + n42("Calibration[@ID='CmpEnCal']/Equation/Coefficients") + ")"), "0 0 0.046136");
    EXPECT_EQ(xpath(p, "string(" + n42("Calibration[@ID='LinEnCal']/Equation/Coefficients") + ")"), "0 3");
}

// Compares the text itself, because an XML parser would accept other indents and line ends.
TEST_F(GraphExport, LayoutLines)
{
    std::vector<int> counts(1024, 0);
    counts[0] = 5;
    const QString p = path("layout.n42");
    ASSERT_EQ(saveSpectAnsiN42(p, 1000000, 1000000, counts.data(), nullptr, QString(), {}, 0), 0);
    const QString text = read(p);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<N42InstrumentData xmlns=\""));
    EXPECT_TRUE(text.contains("\n\n<!-- Produce by Orvane -->\n\n<Measurement>\n  <InstrumentInformation>\n"
                              "     <InstrumentType>Spectrometer</InstrumentType>\n"));
    // Channel 0 holds 5 and the other 1023 are one run. The closing tag follows a single line
    // feed, unlike the breaks inside the counts.
    EXPECT_TRUE(text.contains("            <ChannelData Compression=\"CountedZeroes\">" + kIndent +
                              "5 0 1023 \n           </ChannelData>\n         </Spectrum>\n"));
    EXPECT_TRUE(text.endsWith("  </Calibration>\n</N42InstrumentData>\n"));
    EXPECT_FALSE(text.contains("InstrumentID")) << "no serial, no instrument id";
    EXPECT_FALSE(text.contains("AnalysisResults")) << "no nuclides, no analysis results";
    EXPECT_FALSE(text.contains("CalibrationIDs=\"CmpEnCal\"")) << "no compressed counts, no compressed spectrum";
    EXPECT_TRUE(text.contains("ID=\"CmpEnCal\"")) << "its calibration block stays";
    EXPECT_TRUE(n42check::wellFormed(p));
}

TEST_F(GraphExport, SerialWithoutDigitsGivesInstrumentIdZero)
{
    const QString p = path("id.n42");
    // The characters taken for the id are "xyzw", which are no number, so it becomes 0; the digits
    // at the end of the serial don't count.
    ASSERT_EQ(saveSpectAnsiN42(p, 0, 0, nullptr, nullptr, "ABCDxyzw12", {}, 0), 0);
    EXPECT_EQ(xpath(p, "string(" + n42("Measurement/InstrumentInformation/InstrumentID") + ")"), "0");
    bool ok = false;
    const QString spectra = n42("Measurement/DetectorData/DetectorMeasurement/SpectrumMeasurement/Spectrum");
    const QVector<int> back =
        n42check::decodeCountedZeroes(xpath(p, "string(" + spectra + "/*[local-name()='ChannelData'])"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back, QVector<int>(1024, 0)) << "absent counts are written as zeros";
}

TEST_F(GraphExport, SlotsOfOtherSizesBecome1024Channels)
{
    struct Case {
        int channels;
    } cases[] = {{256}, {512}, {1024}, {2000}, {0}};
    for (const Case &c : cases) {
        // The extra element sits just past the slot's channels and makes a read one too far
        // visible in the output.
        std::vector<int> counts(static_cast<size_t>(c.channels) + 1, 0);
        for (int i = 0; i < c.channels; ++i) counts[static_cast<size_t>(i)] = i + 1;
        counts.back() = 424242;  // beyond the slot's channel count: never exported
        const QString p = path("slot.n42");
        ASSERT_EQ(saveGraphSpectAnsiN42(p, 5000000, 4000000, counts.data(), c.channels), 0);
        ASSERT_TRUE(n42check::wellFormed(p));
        EXPECT_EQ(xpath(p, "string(" + n42("Measurement/DetectorData/StartTime") + ")"), "1970-01-01T00:00:00Z");
        const QString spectra = n42("Measurement/DetectorData/DetectorMeasurement/SpectrumMeasurement/Spectrum");
        EXPECT_EQ(xpath(p, "count(" + spectra + ")"), "1");
        bool ok = false;
        const QVector<int> back =
            n42check::decodeCountedZeroes(xpath(p, "string(" + spectra + "/*[local-name()='ChannelData'])"), &ok);
        ASSERT_TRUE(ok);
        // Stops here on a wrong size, since the loop below indexes all 1024 entries. Short slots
        // are padded with zeros and the slot of 2000 is cut after 1024.
        ASSERT_EQ(back.size(), 1024);
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(back[i], i < c.channels ? i + 1 : 0) << c.channels << " " << i;
        EXPECT_EQ(xpath(p, "string(" + spectra + "/*[local-name()='RealTime'])"), "PT5.00000S");
        EXPECT_EQ(xpath(p, "string(" + spectra + "/*[local-name()='LiveTime'])"), "PT4.00000S");
    }
}

TEST_F(GraphExport, UnopenableFileFailsAndWritesNothing)
{
    const QString p = path("missing/dir/doc.n42");
    EXPECT_EQ(saveSpectAnsiN42(p, 0, 0, nullptr, nullptr, QString(), {}, 0), -1);
    EXPECT_FALSE(QFile::exists(p));
}

TEST_F(GraphExport, ReplacesAnExistingFile)
{
    const QString p = path("old.n42");
    // The old content is far longer than the new document, so writing over it without discarding
    // it would leave a tail of x behind.
    ASSERT_TRUE(testsupport::writeFile(p.toStdString(), std::string(100000, 'x')));
    ASSERT_EQ(saveGraphSpectAnsiN42(p, 1, 1, nullptr, 0), 0);
    EXPECT_TRUE(read(p).startsWith("<?xml"));
    EXPECT_FALSE(read(p).contains("xxxx"));
    EXPECT_TRUE(n42check::wellFormed(p));
}

// A device that takes the first `room` bytes and then refuses.
class FullDevice : public QIODevice {
public:
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        // A block that doesn't fit is refused whole, so the count holds accepted bytes and stops
        // at or below the room.
        if (written + len > m_room) return -1;
        written += len;
        return len;
    }

private:
    qint64 m_room;
};

TEST_F(GraphExport, WriteErrorsAreReported)
{
    std::vector<int> counts(1024, 3);
    // The first run has ample room and measures the document. The runs after it pass the same
    // arguments, so their size is known, and a room of size - 1 makes the very end of the writing
    // fail.
    FullDevice roomy(1 << 20);
    ASSERT_TRUE(spectrum_detail::writeSpectAnsiN42(&roomy, 1, 1, counts.data(), nullptr, "X", {}, 0));
    const qint64 size = roomy.written;
    for (qint64 room : {qint64(0), qint64(10), size / 2, size - 1}) {
        FullDevice dev(room);
        EXPECT_FALSE(spectrum_detail::writeSpectAnsiN42(&dev, 1, 1, counts.data(), nullptr, "X", {}, 0)) << room;
    }
}

} // namespace
