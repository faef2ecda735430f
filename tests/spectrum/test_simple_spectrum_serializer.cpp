/*
 * Checks the two forms in which a spectrum is stored and read back: text with one value per line,
 * and the binary stream of the DragForm tests. Small helpers bind a serializer to a spectrum and
 * stream it, and the tests then look at the text, the bytes or the spectrum itself. The forms
 * treat bad input differently: a refused text leaves the bound spectrum unchanged, while a short
 * binary stream keeps the fields that arrived whole. In both, the slope is 3072 divided by the
 * number of channels.
 */
#include "spectrum/simple_spectrum_serializer.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <sys/stat.h>

namespace {

std::shared_ptr<Spectrum> makeSpectrum(const QVector<int> &counts, unsigned live, unsigned clock, float fwhm)
{
    return std::make_shared<Spectrum>(counts, live, clock, 0, 0, fwhm);
}

QString writeSpc(const std::shared_ptr<Spectrum> &s)
{
    QString text;
    QTextStream out(&text);
    out << SimpleSpectrumSerializer(s);
    out.flush();
    return text;
}

// Reads text into a spectrum that starts with known contents, so that an
// unchanged spectrum can be told from a changed one.
struct ReadResult {
    // The serializer's isOk() after the read; the spectrum beside it is the one that was bound,
    // whether the read succeeded or not.
    bool ok;
    std::shared_ptr<Spectrum> spectrum;
};

// The text is taken by value because QTextStream needs a QString it may modify, and a copy lets
// callers pass temporaries.
ReadResult readSpc(QString text)
{
    // These starting values are repeated in untouched() and in the picked-file test; change them
    // in all places together.
    auto s = makeSpectrum({9, 9, 9}, 111, 222, 1.25f);
    SimpleSpectrumSerializer ser(s);
    QTextStream in(&text);
    in >> ser;
    return {ser.isOk(), s};
}

// Exact comparison of the FWHM works because 1.25 has an exact binary form, so no rounding can
// make an unchanged value differ.
bool untouched(const Spectrum &s)
{
    return s.data() == QVector<int>({9, 9, 9}) && s.liveTime() == 111 && s.clockTime() == 222 &&
           s.fwhmCs137() == 1.25f;
}

TEST(SpcText, WritesTimesCountsAndTrailer)
{
    QVector<int> counts(1024, 0);
    counts[0] = 12;
    counts[1] = -3;
    counts[1023] = 2147483647;
    const QString text = writeSpc(makeSpectrum(counts, 300, 310, 7.5f));
    const QStringList lines = text.split('\n');
    // 1024 counts, two times and the trailer make 1027 lines; split() adds an empty piece after
    // the last line feed, hence 1028.
    ASSERT_EQ(lines.size(), 1024 + 3 + 1);
    EXPECT_EQ(lines[0], "300");
    EXPECT_EQ(lines[1], "310");
    EXPECT_EQ(lines[2], "12");
    EXPECT_EQ(lines[3], "-3");
    // Channel i stands on line i + 2, after the two times, so channel 1023 is at index 1025.
    EXPECT_EQ(lines[1025], "2147483647");
    // The FWHM has two decimals, the other three numbers six. The slope is 3072 / 1024 = 3.
    EXPECT_EQ(lines[1026], "7.50 0.000000 3.000000 0.000000");
    EXPECT_EQ(lines[1027], "") << "the trailer ends with a line feed too";
}

TEST(SpcText, TrailerFormats)
{
    EXPECT_TRUE(writeSpc(makeSpectrum(QVector<int>(256), 1, 1, 0.0f)).endsWith("0.00 0.000000 12.000000 0.000000\n"));
    // The line feed at the start of the expected ending matters: without it, "-0.00" would match
    // too, and a negative zero must be written without its sign.
    EXPECT_TRUE(writeSpc(makeSpectrum(QVector<int>(256), 1, 1, -0.0f)).endsWith("\n0.00 0.000000 12.000000 0.000000\n"));
    // 6.456 is rounded to 6.46, not cut to 6.45, and 3072 / 2048 gives 1.5.
    EXPECT_TRUE(writeSpc(makeSpectrum(QVector<int>(2048), 1, 1, 6.456f)).endsWith("\n6.46 0.000000 1.500000 0.000000\n"));
    // Without channels the slope is infinite.
    const QString empty = writeSpc(makeSpectrum({}, 4, 5, 7.0f));
    // With no counts the trailer follows the two times directly.
    EXPECT_EQ(empty, "4\n5\n7.00 0.000000 inf 0.000000\n");
}

TEST(SpcText, RoundTripKeepsNegativeCountsAndWideTimes)
{
    // The lowest int is spelled as a subtraction because 2147483648 alone does not fit an int.
    // Together with the highest int it covers both ends of the range of a count.
    auto s = makeSpectrum({0, -5, 17, -2147483647 - 1, 2147483647, 3}, 0, 0, 8.25f);
    // Both times need more than 32 bits, which the unsigned parameters of makeSpectrum() cannot
    // carry, so they are set afterwards. A reader that cut them to 32 bits would fail here.
    s->setLiveTime64(0x1234567890ull);
    s->setClockTime64(0xFFFFFFFFFFFull);
    const ReadResult r = readSpc(writeSpc(s));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.spectrum->data(), s->data());
    EXPECT_EQ(r.spectrum->channels(), 6);
    EXPECT_EQ(r.spectrum->liveTime(), 0x1234567890ull);
    EXPECT_EQ(r.spectrum->clockTime(), 0xFFFFFFFFFFFull);
    EXPECT_FLOAT_EQ(r.spectrum->fwhmCs137(), 8.25f);
}

TEST(SpcText, RoundTripThroughATextModeFile)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("a.spc"));
    auto s = makeSpectrum({1, 2, 3, 0, 5}, 60, 61, 7.0f);
    {
        // The inner scope closes the file before it is read back from the disk.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&f);
        out << SimpleSpectrumSerializer(s);
        // The stream buffers its output, so only after the flush does status() also cover the last
        // write to the file.
        out.flush();
        EXPECT_EQ(out.status(), QTextStream::Ok);
    }
    // 3072 / 5 is 614.4; the float nearest to it prints as 614.400024 with six decimals, so the
    // slope is calculated in single precision.
    EXPECT_EQ(testsupport::readFile(path.toStdString()), "60\n61\n1\n2\n3\n0\n5\n7.00 0.000000 614.400024 0.000000\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    auto back = std::make_shared<Spectrum>();
    SimpleSpectrumSerializer ser(back);
    in >> ser;
    ASSERT_TRUE(ser.isOk());
    EXPECT_EQ(back->data(), s->data());
    EXPECT_EQ(back->liveTime(), 60u);
    EXPECT_EQ(back->clockTime(), 61u);
}

TEST(SpcText, ReadsWhatTheTableSays)
{
    // After the two times, a line of one piece is a count and a line of four pieces is the
    // trailer, which ends the read. Any other number of pieces, or an end of input before the
    // trailer, refuses the whole text. Numbers are treated more leniently than the structure: what
    // cannot be parsed becomes 0 and the read still succeeds.
    struct Case {
        const char *name;
        const char *text;
        bool ok;
        // The expected values from here on are compared only in rows with ok set; refused rows
        // carry fillers.
        QVector<int> counts;
        unsigned long long live;
        float fwhm;
    } cases[] = {
        {"plain", "10\n20\n1\n2\n7.50 0.000000 3.000000 0.000000\n", true, {1, 2}, 10, 7.5f},
        {"short trailer numbers", "10\n20\n4\n7.5 0 3 0\n", true, {4}, 10, 7.5f},
        {"no final line end", "10\n20\n4\n7.5 0 3 0", true, {4}, 10, 7.5f},
        {"CR LF line ends", "10\r\n20\r\n4\r\n5\r\n7.5 0 3 0\r\n", true, {4, 5}, 10, 7.5f},
        {"count with blanks around it", "10\n20\n  42  \n7.5 0 3 0\n", true, {42}, 10, 7.5f},
        {"negative count kept", "10\n20\n-5\n7.5 0 3 0\n", true, {-5}, 10, 7.5f},
        {"unsigned count above 2^31 wraps", "10\n20\n4294967295\n7.5 0 3 0\n", true, {-1}, 10, 7.5f},
        {"letters read as 0", "10\n20\nabc\n7.5 0 3 0\n", true, {0}, 10, 7.5f},
        {"overflow reads as 0", "10\n20\n99999999999\n7.5 0 3 0\n", true, {0}, 10, 7.5f},
        {"time that is no number", "x\n20\n1\n7.5 0 3 0\n", true, {1}, 0, 7.5f},
        {"FWHM that is no number", "10\n20\n1\nfw 0 3 0\n", true, {1}, 10, 0.0f},
        {"trailer only", "10\n20\n7 0 3 0\n", true, {}, 10, 7.0f},
        {"lines after the trailer ignored", "10\n20\n1\n7 0 3 0\n99\n", true, {1}, 10, 7.0f},
        {"empty input", "", false, {}, 0, 0},
        {"times only", "10\n20\n", false, {}, 0, 0},
        {"live time only", "10\n", false, {}, 0, 0},
        {"missing trailer", "10\n20\n1\n2\n3\n", false, {}, 0, 0},
        {"two pieces", "10\n20\n12 34\n7 0 3 0\n", false, {}, 0, 0},
        {"empty line", "10\n20\n1\n\n7 0 3 0\n", false, {}, 0, 0},
        {"five pieces", "10\n20\n1\n7 0 3 0 1\n", false, {}, 0, 0},
        {"three pieces", "10\n20\n1\n7 0 3\n", false, {}, 0, 0},
    };
    for (const Case &c : cases) {
        const ReadResult r = readSpc(QString::fromLatin1(c.text));
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(r.spectrum->data(), c.counts) << c.name;
            EXPECT_EQ(r.spectrum->channels(), c.counts.size()) << c.name;
            EXPECT_EQ(r.spectrum->liveTime(), c.live) << c.name;
            // Each accepted row has 20 as its second line, so the clock time needs no column of
            // its own.
            EXPECT_EQ(r.spectrum->clockTime(), 20u) << c.name;
            EXPECT_FLOAT_EQ(r.spectrum->fwhmCs137(), c.fwhm) << c.name;
        } else {
            EXPECT_TRUE(untouched(*r.spectrum)) << c.name << ": a failed read leaves the spectrum as it was";
        }
    }
}

// A picked file reads as the text does, through the gate: what is not a regular
// file and a file larger than its channels' lines leave the spectrum as it was,
// and a line past its bound is a bad format.
TEST(SpcText, APickedFileReadsThroughTheGate)
{
    testsupport::TempDir dir;
    QVector<int> counts(1024);
    // The counts run from -7 to 3062, so the file has negative values and no two channels are
    // alike.
    for (int i = 0; i < counts.size(); ++i) counts[i] = i * 3 - 7;
    ASSERT_TRUE(
        testsupport::writeFile(dir.file("whole.spc"), writeSpc(makeSpectrum(counts, 300, 310, 7.5f)).toStdString()));
    // One gibibyte by length, far above the limit that 1024 channels allow.
    ASSERT_TRUE(testsupport::writeSparseFile(dir.file("disk.spc"), 1LL << 30));
    ASSERT_TRUE(testsupport::writeFile(dir.file("long.spc"), "300\n310\n1\n" + std::string(129, '2') + "\n7 0 3 0\n"));
    // Opening a named pipe for reading waits until a writer comes, and none does here, so a reader
    // that opened it would hang.
    ASSERT_EQ(::mkfifo(dir.file("pipe.spc").c_str(), 0600), 0);

    auto s = makeSpectrum({9, 9, 9}, 111, 222, 1.25f);
    SimpleSpectrumSerializer ser(s);
    // Starts non-empty so that the check below shows a successful read clears the message.
    QString why = "unset";
    ASSERT_EQ(ser.readPicked(QString::fromStdString(dir.file("whole.spc")), 1024, &why), PickedRead::Read);
    EXPECT_TRUE(ser.isOk());
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(s->data(), counts);
    EXPECT_EQ(s->liveTime(), 300u);

    const struct {
        const char *name;
        std::string path;
        int channels;
        // Read means only that the gate let the file through and its text was read. Whether the
        // format was good is told by isOk(): the line past its bound gives Read and still fails.
        PickedRead result;
        QString why;
    } refused[] = {
        {"a disk image", dir.file("disk.spc"), 1024, PickedRead::TooLarge,
         "This is not a spectrum file: the file is larger than 129 kB."},
        {"a named pipe", dir.file("pipe.spc"), 1024, PickedRead::NotAFile,
         "This is not a spectrum file: \"pipe.spc\" is a named pipe."},
        {"a device", "/dev/zero", 1024, PickedRead::NotAFile, "This is not a spectrum file: \"zero\" is a device."},
        {"a line past its bound", dir.file("long.spc"), 1024, PickedRead::Read,
         "This is not a spectrum file: line 4 is longer than 128 bytes."},
    };
    for (const auto &c : refused) {
        // Each row gets a fresh spectrum, so a change made by one row cannot show up in the next.
        auto kept = makeSpectrum({9, 9, 9}, 111, 222, 1.25f);
        SimpleSpectrumSerializer reader(kept);
        EXPECT_EQ(reader.readPicked(QString::fromStdString(c.path), c.channels, &why), c.result) << c.name;
        EXPECT_FALSE(reader.isOk()) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_TRUE(untouched(*kept)) << c.name;
    }
}

// A serializer without a spectrum starts out as ok, turns not ok once something is read into it,
// and writes nothing at all, in text or in binary.
TEST(SpcText, NothingBoundDoesNothing)
{
    SimpleSpectrumSerializer none;
    EXPECT_TRUE(none.isOk());
    QString text = "1\n2\n3\n7 0 3 0\n";
    QTextStream in(&text);
    in >> none;
    EXPECT_FALSE(none.isOk());

    QString out;
    QTextStream os(&out);
    os << none;
    os.flush();
    EXPECT_TRUE(out.isEmpty());

    QByteArray bytes;
    QDataStream ds(&bytes, QIODevice::WriteOnly);
    ds << none;
    EXPECT_TRUE(bytes.isEmpty());
}

// The stream keeps QDataStream's default byte order and version, as readDrag() does; the two must
// stay the same.
QByteArray writeDrag(const std::shared_ptr<Spectrum> &s)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << SimpleSpectrumSerializer(s);
    return bytes;
}

// Starts from a default spectrum and returns it whatever came of the read, so that tests of short
// input can see which fields were set.
std::shared_ptr<Spectrum> readDrag(const QByteArray &bytes)
{
    auto s = std::make_shared<Spectrum>();
    QDataStream in(bytes);
    SimpleSpectrumSerializer ser(s);
    in >> ser;
    return s;
}

TEST(DragForm, FieldLayout)
{
    auto s = makeSpectrum({7, -8, 9}, 0, 0, 6.5f);
    s->setLiveTime64(0x100000001ull);
    s->setClockTime64(42);
    s->setProperty("neutrons", 17);
    s->setProperty("label", QStringLiteral("Sample \u00e9"));
    s->setProperty("negative_values", 5);

    QDataStream in(writeDrag(s));
    // The types decide how many bytes each extraction takes, so they must match the written fields
    // in width and order; the FWHM, for one, travels as a double.
    quint64 live, clock;
    double a0, a1, a2, fwhm;
    qint32 neutrons, negative;
    QString label;
    in >> live >> clock >> a0 >> a1 >> a2 >> fwhm >> neutrons >> label >> negative;
    EXPECT_EQ(live, 0x100000001ull);
    EXPECT_EQ(clock, 42u);
    EXPECT_EQ(a0, 0.0);
    // 3072 / 3 = 1024: the three coefficients have the order of the trailer's last three numbers,
    // with the slope in the middle.
    EXPECT_EQ(a1, static_cast<double>(3072.0f / 3.0f));
    EXPECT_EQ(a2, 0.0);
    EXPECT_EQ(fwhm, 6.5);
    EXPECT_EQ(neutrons, 17);
    EXPECT_EQ(label, QStringLiteral("Sample \u00e9"));
    EXPECT_EQ(negative, 1) << "the flag is written as 0 or 1";
    QVector<int> counts;
    // No channel count is stored: the counts are simply the rest of the stream, four bytes each.
    while (!in.atEnd()) {
        qint32 c;
        in >> c;
        counts << c;
    }
    EXPECT_EQ(counts, QVector<int>({7, -8, 9}));
}

TEST(DragForm, RoundTripKeepsEveryChannelAndTheProperties)
{
    QVector<int> counts(4096);
    for (int i = 0; i < counts.size(); ++i) counts[i] = i * 3 - 100;
    auto s = makeSpectrum(counts, 1000, 1100, 7.25f);
    s->setProperty("neutrons", 3);
    s->setProperty("label", QStringLiteral("Pad U"));
    s->setProperty("negative_values", 1);
    auto back = readDrag(writeDrag(s));
    EXPECT_EQ(back->data(), counts) << "the last channel included";
    EXPECT_EQ(back->channels(), 4096);
    EXPECT_EQ(back->liveTime(), 1000u);
    EXPECT_EQ(back->clockTime(), 1100u);
    EXPECT_FLOAT_EQ(back->fwhmCs137(), 7.25f);
    EXPECT_EQ(back->property("neutrons").toInt(), 3);
    EXPECT_EQ(back->property("label").toString(), QStringLiteral("Pad U"));
    EXPECT_EQ(back->property("negative_values").toInt(), 1);
}

TEST(DragForm, MissingPropertiesTravelAsDefaults)
{
    auto back = readDrag(writeDrag(makeSpectrum({1}, 1, 1, 1)));
    EXPECT_EQ(back->property("neutrons").toInt(), 0);
    // A null string, not just an empty one: QDataStream marks the two differently, so the
    // difference survives the trip.
    EXPECT_TRUE(back->property("label").toString().isNull());
    EXPECT_EQ(back->property("negative_values").toInt(), 0);
}

TEST(DragForm, ShortStreamsKeepWhatWasRead)
{
    auto s = makeSpectrum({5, 6, 7}, 10, 20, 3.5f);
    s->setProperty("neutrons", 4);
    s->setProperty("label", QStringLiteral("L"));
    const QByteArray full = writeDrag(s);
    // Two times of 8 bytes, four doubles, the neutrons, the label (a 4-byte length and one 2-byte
    // character) and the flag: 62 bytes. The torn stream below has 72, which is two whole counts
    // and half of the third.
    const int header = 8 + 8 + 4 * 8 + 4 + (4 + 2) + 4;

    // Ends right after the flag: no counts.
    auto noCounts = readDrag(full.left(header));
    EXPECT_TRUE(noCounts->data().isEmpty());
    EXPECT_EQ(noCounts->property("label").toString(), QStringLiteral("L"));
    EXPECT_EQ(noCounts->liveTime(), 10u);

    // A torn last count is dropped, the others kept.
    auto torn = readDrag(full.left(header + 4 * 2 + 2));
    EXPECT_EQ(torn->data(), QVector<int>({5, 6}));

    // Ends inside the doubles: only the times are set.
    auto early = readDrag(full.left(20));
    // 20 bytes hold the two times and only half of the first double.
    EXPECT_EQ(early->liveTime(), 10u);
    EXPECT_EQ(early->clockTime(), 20u);
    EXPECT_EQ(early->fwhmCs137(), 0.0f);
    EXPECT_FALSE(early->property("label").isValid());

    auto nothing = readDrag(QByteArray());
    EXPECT_EQ(nothing->liveTime(), 0u);
    EXPECT_TRUE(nothing->data().isEmpty());
}

// The stream stops right after a label length of nearly 2 GiB. The read must give up there, keep
// the times that came before and leave the label property unset.
TEST(DragForm, HugeLabelLengthDoesNotAllocateBeyondTheInput)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The length is even because QDataStream counts a string in bytes, two for each character;
        // an odd one would be malformed for another reason.
        out << quint64(1) << quint64(2) << 0.0 << 3.0 << 0.0 << 7.0 << qint32(0) << quint32(0x7FFFFFFE);
    }
    auto s = readDrag(bytes);
    EXPECT_EQ(s->liveTime(), 1u);
    EXPECT_FALSE(s->property("label").isValid());
    EXPECT_TRUE(s->data().isEmpty());
}

} // namespace
