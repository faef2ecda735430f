// The one `.spc` writer: the bytes each of its callers writes, whole files
// compared with the bytes the program wrote before the callers shared it.

#include "spectrum/simple_spectrum_serializer.h"
#include "spectrum/spc_file.h"
#include "spectrum/spec_graph.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

using testsupport::TempDir;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

struct GraphCase {
    const char *name;
    float fwhm;
    float a[3];
    long long live, clock;
    const char *trailer;
};

// Where the graph's own arithmetic differs from an export's: the FWHM divided
// in single precision (853.5 gives 8.53, an export's 8.54), times read as signed.
const GraphCase kGraphCases[] = {
    {"plain", 7.5f, {1.5f, 2.99f, 0.0001f}, 5000000123LL, 6000000456LL, "7.50 1.500000 2.990000 0.000100"},
    {"hundredths in single precision", 853.5f, {0, 3, 0}, 1, 2, "8.53 0.000000 3.000000 0.000000"},
    {"negative zeros", -0.0f, {-0.0f, 3, -0.0f}, 1, 2, "0.00 0.000000 3.000000 0.000000"},
    {"signed times", 0.0f, {0, 3, 0}, -5, -6, "0.00 0.000000 3.000000 0.000000"},
    {"not finite",
     std::numeric_limits<float>::quiet_NaN(),
     {std::numeric_limits<float>::infinity(), 1e20f, -1e-9f},
     1,
     2,
     "nan inf 100000002004087734272.000000 -0.000000"},
};

TEST(SpcFile, GraphSaveWritesItsOwnForm)
{
    testsupport::clearSettings();
    TempDir dir;
    for (const GraphCase &c : kGraphCases) {
        SCOPED_TRACE(c.name);
        specGraphWidget g(nullptr, 0, 1024, false, true);
        g.liveData(0, 0, QVector<int>{7, -8, std::numeric_limits<int>::min()}, 0);
        TGraphSpectrum &t = g.spect[0];
        t.liveTime = c.live;
        t.clockTime = c.clock;
        t.fwhm = c.fwhm;
        for (int k = 0; k < 3; ++k) t.a3[k] = c.a[k];
        g.currentSpect = 0;
        const QString path = QString::fromStdString(dir.file("g.spc"));
        ASSERT_TRUE(g.saveFile(path));
        EXPECT_EQ(fileBytes(path), QByteArray::number(c.live) + '\n' + QByteArray::number(c.clock) +
                                       "\n7\n-8\n-2147483648\n" + c.trailer + '\n');
    }
    // The value form: the counts alone.
    specGraphWidget values(nullptr, 0, 480, true, false);
    values.liveData(0, 0, QVector<float>{-1.5f, 2.5f}, 0);
    values.spect[0].fwhm = 7.5f;
    const QString path = QString::fromStdString(dir.file("v.dat"));
    ASSERT_TRUE(values.saveFile(path));
    EXPECT_EQ(fileBytes(path), QByteArray("-1\n2\n"));
}

TEST(SpcFile, SerializerWritesTheNominalCalibration)
{
    struct Case {
        QVector<int> counts;
        float fwhm;
        const char *text;
    } cases[] = {
        {{1, -2}, -0.0f, "4\n5\n1\n-2\n0.00 0.000000 1536.000000 0.000000\n"},
        // a1 in single precision: 3072 / 7 is 438.857147, not 438.857143.
        {QVector<int>(7, 0), 853.5f, "4\n5\n0\n0\n0\n0\n0\n0\n0\n853.50 0.000000 438.857147 0.000000\n"},
        {{}, 6.456f, "4\n5\n6.46 0.000000 inf 0.000000\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto s = std::make_shared<Spectrum>(c.counts, 4u, 5u, 0u, 0u, c.fwhm);
        QString text;
        QTextStream out(&text);
        out << SimpleSpectrumSerializer(s);
        out.flush();
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
}

// The styles the other callers choose, from the one writer.
TEST(SpcFile, StylesOfTheOtherCallers)
{
    const int32_t counts[] = {3, -1};
    SpcSpectrum s;
    s.liveTime = 3000000000ULL;
    s.clockTime = 12;
    s.counts = counts;
    s.channels = 2;
    s.fwhm = 853.5;
    s.a[1] = 3;

    SpcStyle method; // a method dialog's Download: unsigned counts, no trailer
    method.unsignedCounts = true;
    method.trailer = SpcStyle::NoTrailer;
    method.finalLineEnd = true; // the counts end the file whatever this says
    EXPECT_EQ(spcText(s, method), "3000000000\n12\n3\n4294967295\n");

    SpcStyle script; // a script file's fixed last line
    script.trailer = SpcStyle::FixedLine;
    script.calibration = QStringLiteral("0 8.5 0 3 0");
    script.finalLineEnd = true;
    EXPECT_EQ(spcText(s, script), "3000000000\n12\n3\n-1\n0 8.5 0 3 0\n");

    SpcStyle etalon; // the etalon page: the FWHM as measured, 6 decimals
    etalon.fwhm = SpcStyle::AsIs;
    etalon.fwhmDecimals = 6;
    etalon.finalLineEnd = true;
    EXPECT_EQ(spcText(s, etalon), "3000000000\n12\n3\n-1\n853.500000 0.000000 3.000000 0.000000\n");

    SpcStyle exported; // an export's default divides in double precision
    s.a[0] = -0.0;
    EXPECT_EQ(spcText(s, exported), "3000000000\n12\n3\n-1\n8.54 0.000000 3.000000 0.000000");
}

TEST(SpcFile, WriteSpcWritesTheTextWholeOrTellsWhy)
{
    TempDir dir;
    const int32_t counts[] = {1};
    SpcSpectrum s;
    s.counts = counts;
    s.channels = 1;
    const QString path = QString::fromStdString(dir.file("a.spc"));
    QString error;
    ASSERT_TRUE(writeSpc(path, s, SpcStyle(), &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), spcText(s).toUtf8());
    const QString missing = QString::fromStdString(dir.file("missing/a.spc"));
    EXPECT_FALSE(writeSpc(missing, s, SpcStyle(), &error));
    EXPECT_TRUE(error.startsWith("Could not write the file ")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
