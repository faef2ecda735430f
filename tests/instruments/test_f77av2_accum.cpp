// The F77-A V2 accumulated-spectrum tool over folders of spectrum files: what counts
// as a complete spectrum, the sum it writes, and what it tells.
#include "instruments/f77av2/f77av2_accum.h"

#include "instruments/f77av2/f77av2_data.h"
#include "instruments/f77av2/f77av2_device_ui.h"
#include "tests/instruments/probes_fixture.h"
#include "tests/sim/sim_p17.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;

// A spectrum text: the times, the counts (count(i) for channel i) and a last line.
QByteArray spectrumText(quint64 live, quint64 clock, int channels, const std::function<quint64(int)> &count,
                        const QByteArray &last)
{
    // Layout: live time, clock time, one count per line, then `last` exactly as given. No line end
    // is added after it, so the caller decides whether the text ends with one.
    QByteArray t = QByteArray::number(live) + "\n" + QByteArray::number(clock) + "\n";
    for (int i = 0; i < channels; ++i) t += QByteArray::number(count(i)) + "\n";
    return t + last;
}

// The same count in each of 1024 channels. The default last line has the four fields a complete
// spectrum needs.
QByteArray flat(quint64 live, quint64 clock, quint64 value, const QByteArray &last = "7.5 0 3 0")
{
    return spectrumText(live, clock, 1024, [value](int) { return value; }, last);
}

TEST(F77AccumParse, OnlyCompleteSpectraCount)
{
    // Channel i holds i, so the line "500" occurs exactly once and each replacement below damages
    // a single count.
    const QByteArray ramp = spectrumText(300, 310, 1024, [](int i) { return quint64(i); }, "7.5 0 3 0\n");
    QByteArray emptyLine = ramp;
    // The number of lines stays the same and just the value is lost, so a check of the line count
    // alone would not notice.
    emptyLine.replace("\n500\n", "\n\n");
    // Each incomplete case departs from a good text in one respect. 4294967296 is 2^32, one more
    // than an unsigned 32-bit count can hold.
    struct Case {
        const char *name;
        QByteArray text;
        bool complete;
    } cases[] = {
        {"the export's form", ramp, true},
        {"the program's form", flat(1, 2, 3, "7.50 0.000000 3.000000 0.000000"), true},
        {"CR LF line ends", QByteArray(ramp).replace("\n", "\r\n"), true},
        {"later lines", ramp + "extra\n", true},
        {"no last line", spectrumText(1, 2, 1024, [](int) { return 1; }, ""), false},
        {"fewer counts", spectrumText(1, 2, 1000, [](int) { return 1; }, "7.5 0 3 0"), false},
        {"more counts", spectrumText(1, 2, 2048, [](int) { return 1; }, "7.5 0 3 0"), false},
        {"an empty line among the counts", emptyLine, false},
        {"a last line of three fields", flat(1, 2, 3, "7.5 0 3"), false},
        {"a last line beginning with a blank", flat(1, 2, 3, " 7.5 0 3 0"), false},
        {"a count that is no number", QByteArray(ramp).replace("\n500\n", "\nfive\n"), false},
        {"a negative count", QByteArray(ramp).replace("\n500\n", "\n-5\n"), false},
        {"a count above 32 bits", QByteArray(ramp).replace("\n500\n", "\n4294967296\n"), false},
        {"nothing", "", false},
    };
    for (const Case &c : cases) {
        f77av2::AccumInput in;
        EXPECT_EQ(f77av2::parseAccumInput(c.text, in), c.complete) << c.name;
        // After a refusal the contents of `in` are not looked at; the result alone counts.
        if (!c.complete) continue;
        EXPECT_EQ(in.counts.size(), 1024) << c.name;
    }
    f77av2::AccumInput in;
    ASSERT_TRUE(f77av2::parseAccumInput(ramp, in));
    EXPECT_EQ(in.live, 300u);
    EXPECT_EQ(in.clock, 310u);
    // The last channel is checked because a shift by one line would show there: the ramp must end
    // on 1023.
    EXPECT_EQ(in.counts[1023], 1023u);
    EXPECT_DOUBLE_EQ(in.fwhm, 7.5);
}

class F77Accum : public probetest::ProbeTest<F77AV2DeviceUI> {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp() returns from that function alone, so the macro
        // is needed to stop here as well.
        ASSERT_NO_FATAL_FAILURE(ProbeTest::SetUp());
        ASSERT_TRUE(open(17, [](orvsim::Instrument &in) { orvsim::p17State(in).live.clear(); }));
        folder = path("spectra");
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // The QFile closes when it goes out of scope, so the text is on disk before the tool runs.
    void put(const QString &name, const QByteArray &text)
    {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // `chosen` answers the folder dialog, and an empty string cancels it. Log lines and message
    // boxes are cleared first, so the checks afterwards see this run's messages alone.
    void runTool(const QString &chosen)
    {
        modal.files = {chosen};
        logs->clear();
        modal.boxes.clear();
        click(command("Create accum. spectrum"));
    }
    // The sum lies in the same folder as its inputs, so the tool has to leave it out when it runs
    // there again.
    QString accum() const { return folder + "/accum.spc"; }

    QString folder;
};

TEST_F(F77Accum, TwoSpectraSumIntoAccumSpcAndASecondRunDoesNotCountIt)
{
    // Channel i sums to i + (2i + 1) = 3i + 1, which is 1 in channel 0 and 3070 in channel 1023.
    // The times add up to 500 and 515, while the widths are averaged: (7.5 + 8.0) / 2 = 7.75.
    put("a.spc", spectrumText(300, 310, 1024, [](int i) { return quint64(i); }, "7.5 0 3 0\n"));
    put("b.spc", spectrumText(200, 205, 1024, [](int i) { return quint64(2 * i + 1); }, "8.0 0 3 0"));
    put("notes.txt", "not a spectrum");
    // The second run finds accum.spc from the first. Were it counted, the live time would be 1000
    // and the message would speak of 3 spectra.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        runTool(folder);
        const QString text = probetest::readText(accum());
        const QStringList rows = text.split('\n');
        // Two times, 1024 counts and the last line make 1027; a line end after the last line would
        // make it 1028.
        ASSERT_EQ(rows.size(), 1027);
        EXPECT_EQ(rows[0], "500");
        EXPECT_EQ(rows[1], "515");
        EXPECT_EQ(rows[2], "1");
        EXPECT_EQ(rows[1025], QString::number(3 * 1023 + 1));
        EXPECT_EQ(rows[1026], "7.75 0 3 0");  // no line end after it
        const QString told = QString("Created acummulated spectrum '%1' from 2 spectra").arg(accum());
        // The exact list also shows that neither notes.txt nor the earlier accum.spc is reported
        // as an incomplete spectrum.
        EXPECT_EQ(lines(), QStringList{told});
        ASSERT_EQ(modal.boxes.size(), 1);
        EXPECT_EQ(modal.boxes[0].title, "SUCCESS");
        EXPECT_EQ(modal.boxes[0].text, told);
    }
    EXPECT_EQ(QSettings().value("LastCumDir").toString(), folder);
}

TEST_F(F77Accum, TheExportsSpectraCountAndIncompleteFilesAreNamed)
{
    // SpcSpectrum holds a bare pointer to the counts, so this vector has to live until
    // saveSpectrum() has returned.
    QVector<int32_t> counts(1024, 4);
    exports::SpcSpectrum s;
    s.liveTime = 10;
    s.clockTime = 11;
    s.counts = counts.constData();
    s.channels = 1024;
    s.fwhm = 750;  // written as 7.5
    ASSERT_TRUE(F77AV2Data::saveSpectrum(folder + "/spect_000001.spc", s));
    put("short.spc", spectrumText(1, 2, 1000, [](int) { return 1; }, "7.5 0 3 0"));
    put("nolast.spc", spectrumText(1, 2, 1024, [](int) { return 1; }, ""));
    put("blank.spc", flat(1, 2, 3, " 7.5 0 3 0"));
    runTool(folder);
    EXPECT_THAT(lines(), Contains(QString("Not a complete spectrum, left out of the sum: 'short.spc'")));
    EXPECT_THAT(lines(), Contains(QString("Not a complete spectrum, left out of the sum: 'nolast.spc'")));
    EXPECT_THAT(lines(), Contains(QString("Not a complete spectrum, left out of the sum: 'blank.spc'")));
    // The three refused files do not stop the run: the one complete spectrum is still summed, and
    // the number told leaves them out.
    EXPECT_THAT(lines(), Contains(QString("Created acummulated spectrum '%1' from 1 spectra").arg(accum())));
    const QStringList text = probetest::readText(accum()).split('\n');
    EXPECT_EQ(text.value(0), "10");
    EXPECT_EQ(text.value(2), "4");
    // The averaged width is written with two decimals, so a single 7.5 comes out as 7.50.
    EXPECT_EQ(text.value(1026), "7.50 0 3 0");
}

TEST_F(F77Accum, NothingToSumOrASumTooLargeWritesNothing)
{
    runTool(folder);
    EXPECT_FALSE(QFileInfo::exists(accum()));
    const QString none = QString("No complete spectrum in %1; nothing was written.").arg(folder);
    EXPECT_EQ(lines(), QStringList{none});
    EXPECT_EQ(modal.texts(), QStringList{none});

    // An earlier sum alone is no input either, and it stays as it was.
    put("accum.spc", flat(1, 2, 3));
    runTool(folder);
    EXPECT_EQ(probetest::readText(accum()).toUtf8(), flat(1, 2, 3));
    EXPECT_EQ(lines(), QStringList{none});

    // Each count fits on its own, but 2000000000 + 2000000000 = 4000000000 is above the limit of
    // 2147483647. Channel 0 is the first to exceed it and is the one named.
    put("a.spc", flat(1, 1, 2000000000));
    put("b.spc", flat(1, 1, 2000000000));
    runTool(folder);
    EXPECT_EQ(lines(), QStringList{"The sum of channel 0 is above 2147483647; nothing was written."});
    // The earlier sum is still intact, so the limit has to be checked before accum.spc is opened
    // for writing.
    EXPECT_EQ(probetest::readText(accum()).toUtf8(), flat(1, 2, 3));
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_NE(modal.boxes[0].title, "SUCCESS");
}

TEST_F(F77Accum, ACancelledFolderDialogChangesNothing)
{
    QSettings().setValue("LastCumDir", folder);
    // A complete spectrum is present, so the cancel alone accounts for nothing being written or
    // said.
    put("a.spc", flat(1, 1, 1));
    runTool(QString());
    EXPECT_FALSE(QFileInfo::exists(accum()));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(QSettings().value("LastCumDir").toString(), folder);
}

} // namespace
