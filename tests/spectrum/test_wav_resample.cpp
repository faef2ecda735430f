/*
 * Checks WAV::resample, which reads an 8-bit WAV from one stream and writes it at a new rate to
 * another. Small inputs built by wav8 go through convert, and the output is taken apart at the
 * fixed offsets of a 44-byte header by get32 and samplesOf. The last test converts a tone made by
 * sox and has sox and soxi judge the result, so both must be installed.
 */
#include "spectrum/wav_resample.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Writes the lowest byte first, as WAV fields are stored, whatever the byte order of the host. The
// four bytes must already exist in b.
void put32(QByteArray &b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t get32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    // Going through unsigned char keeps a byte such as 0x80 from being sign-extended to 0xFFFFFF80
    // and spoiling the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// The announced size may differ from the samples really present. UINT32_MAX means "use the real
// count" and so cannot itself be announced.
QByteArray wav8(uint32_t rate, const std::vector<unsigned char> &samples, uint32_t announced = UINT32_MAX)
{
    if (announced == UINT32_MAX) announced = static_cast<uint32_t>(samples.size());
    QByteArray h(44, '\0');
    h.replace(0, 4, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 header bytes plus the
    // samples.
    put32(h, 4, announced + 36);
    h.replace(8, 8, "WAVEfmt ");
    put32(h, 16, 16);
    h[20] = 1;
    h[22] = 1;
    put32(h, 24, rate);
    put32(h, 28, rate);
    h[32] = 1;
    h[34] = 8;
    h.replace(36, 4, "data");
    put32(h, 40, announced);
    h.append(reinterpret_cast<const char *>(samples.data()), static_cast<int>(samples.size()));
    return h;
}

QByteArray convert(const QByteArray &input, unsigned rate, bool *ok = nullptr)
{
    QDataStream in(input);
    QByteArray out;
    QDataStream os(&out, QIODevice::WriteOnly);
    const bool r = WAV::resample(in, os, rate);
    if (ok) *ok = r;
    return out;
}

std::vector<unsigned char> samplesOf(const QByteArray &file)
{
    // The file must have at least its 44 header bytes, or the range would start past its end.
    return std::vector<unsigned char>(file.begin() + 44, file.end());
}

TEST(WavResample, DoublingTheRateInterpolates)
{
    const QByteArray out = convert(wav8(8000, {0, 100, 200, 250}), 16000);
    ASSERT_EQ(out.size(), 44 + 8);
    // Each output step is half an input sample. Output 3 lies at 1.5, between 100 and 200, and
    // gives 150; output 7 lies at 3.5, past the last sample, and repeats 250.
    EXPECT_EQ(samplesOf(out), (std::vector<unsigned char>{0, 50, 100, 150, 200, 225, 250, 250}));
    EXPECT_EQ(get32(out, 24), 16000u);
    EXPECT_EQ(get32(out, 28), 16000u);
    EXPECT_EQ(get32(out, 40), 8u);
    EXPECT_EQ(get32(out, 4), 8u + 36);
}

TEST(WavResample, SameRateCopiesAndOtherHeaderBytesStay)
{
    std::vector<unsigned char> s(1000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>(i * 37);
    QByteArray in = wav8(11025, s);
    in[22] = 2;  // a channel count the converter neither checks nor changes
    const QByteArray out = convert(in, 11025);
    EXPECT_EQ(samplesOf(out), s);
    // Bytes 24 to 31 hold the rates and are left out of both comparisons. The RIFF size at 4
    // matches because the sample count is unchanged.
    EXPECT_EQ(out.left(24), in.left(24));
    EXPECT_EQ(out.mid(32, 8), in.mid(32, 8));
}

TEST(WavResample, EmptyShortAndBadInputs)
{
    const QByteArray empty = convert(wav8(8000, {}), 44100);
    ASSERT_EQ(empty.size(), 44);
    EXPECT_EQ(get32(empty, 40), 0u);
    EXPECT_EQ(get32(empty, 4), 36u);

    // Announced 1000 bytes, 4 present: converted from the 4.
    const QByteArray cut = convert(wav8(8000, {10, 20, 30, 40}, 1000), 16000);
    EXPECT_EQ(get32(cut, 40), 8u);
    EXPECT_EQ(cut.size(), 52);

    // A zero sample rate gives no samples.
    EXPECT_EQ(convert(wav8(0, {1, 2, 3}), 44100).size(), 44);

    bool ok = true;
    // With 20 of the 44 header bytes the conversion fails before anything is written.
    EXPECT_TRUE(convert(QByteArray(20, 'R'), 44100, &ok).isEmpty());
    EXPECT_FALSE(ok) << "no complete header";
}

TEST(WavResample, AHeaderCannotAskForEndlessOutput)
{
    // Rate 1 Hz, 100 kB of samples, to 44.1 kHz: 4.4 GB asked for.
    bool ok = true;
    // 100000 * 44100 is 4410000000, more than a 32-bit size field can hold. The refusal must come
    // before the header is written.
    const QByteArray out = convert(wav8(1, std::vector<unsigned char>(100000, 128)), 44100, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out.isEmpty());
    // A data size field of 4 GB with nothing behind it allocates nothing of the kind.
    const QByteArray none = convert(wav8(8000, {}, 0xFFFFFF00u), 44100, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(none.size(), 44);
}

// Both output channels are joined because sox prints its stat report on standard error. A program
// that does not start also gives "<hung>".
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return QStringLiteral("<hung>");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The key must match the report's spacing exactly. If it is not found, the NaN makes EXPECT_NEAR
// fail.
double statValue(const QString &stat, const QString &key)
{
    const QRegularExpression re(QRegularExpression::escape(key) + QStringLiteral(":\\s*(-?[0-9.eE+-]+)"));
    const auto m = re.match(stat);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

TEST(WavResample, AgreesWithSox)
{
    testsupport::TempDir dir;
    const QString in = QString::fromStdString(dir.file("in.wav"));
    const QString out = QString::fromStdString(dir.file("out.wav"));
    // Half a second at 8000 Hz gives 4000 samples.
    run("sox", {"-n", "-r", "8000", "-b", "8", "-c", "1", "-e", "unsigned-integer", in, "synth", "0.5", "sine", "300",
                "vol", "0.5"});
    QFile fin(in);
    ASSERT_TRUE(fin.open(QIODevice::ReadOnly));
    const QByteArray input = fin.readAll();
    ASSERT_EQ(get32(input, 40) + 44, static_cast<uint32_t>(input.size())) << "sox wrote a canonical 44-byte header";

    const QByteArray converted = convert(input, 44100);
    {
        // The inner block closes the file, and so flushes it, before soxi opens it.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(converted);
    }
    EXPECT_EQ(run("soxi", {"-r", out}).trimmed(), "44100");
    EXPECT_EQ(run("soxi", {"-c", out}).trimmed(), "1");
    EXPECT_EQ(run("soxi", {"-b", out}).trimmed(), "8");
    // 44100 / 8000 * 4000 is 22050 samples, which at the new rate is again half a second.
    EXPECT_EQ(run("soxi", {"-s", out}).trimmed(), QString::number(std::lround(44100.0 / 8000 * 4000)));
    EXPECT_EQ(run("soxi", {"-D", out}).trimmed().toDouble(), run("soxi", {"-D", in}).trimmed().toDouble());

    // The converted tone has the loudness and pitch of the original.
    const QString before = run("sox", {in, "-n", "stat"});
    const QString after = run("sox", {out, "-n", "stat"});
    EXPECT_NEAR(statValue(after, "RMS     amplitude"), statValue(before, "RMS     amplitude"), 0.01);
    EXPECT_NEAR(statValue(after, "Rough   frequency"), 300, 15);
    EXPECT_NEAR(statValue(before, "Rough   frequency"), 300, 15);
}

} // namespace
