// The look-up-table block shared by the BW-3x and VN-12 wizards: its layout,
// the packed table against a decoder of its own, the checksum, and which
// files it takes and writes.
#include "instruments/common/calibration/lut_block.h"
#include "tests/instruments/lut_test_util.h"
#include "tests/support/param_name.h"

#include <QBuffer>
#include <QDataStream>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using calibration::LutBlock;

namespace {

QByteArray saved(const LutBlock &b, bool *ok = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    const bool r = b.save(out);
    if (ok) *ok = r;
    return bytes;
}

bool loadInto(LutBlock &b, const QByteArray &file)
{
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    return b.load(in);
}

int int32At(const QByteArray &b, int offset) { return qFromLittleEndian<qint32>(b.constData() + offset); }

TEST(LutBlock, IdentityCurveMapsEachStepToItsNearestChannel)
{
    LutBlock b;
    ASSERT_TRUE(b.generate(luttest::identityCurve()));
    ASSERT_EQ(b.bytes().size(), 331776);
    // The first group: A = B = 1, steps 0 and 1 both on channel 0.
    EXPECT_EQ(uint8_t(b.bytes()[0x3FFFC]), 0x00);
    EXPECT_EQ(uint8_t(b.bytes()[0x3FFFD]), 0x10);
    EXPECT_EQ(uint8_t(b.bytes()[0x3FFFE]), 0x01);
    for (int k : {0, 15, 16, 17, 47, 48, 7040, 32735, 32751, 32752, 32767}) {
        const int want = std::min(1023, int(std::lround(k / 32.0)));
        EXPECT_EQ(b.stepChannel(k), want) << k;
        EXPECT_EQ(int32At(b.bytes(), 4 * k), want) << k;
    }
    // Every channel but the first and the last takes 32 steps.
    long long steps = 0;
    for (int c = 0; c < 1024; ++c) steps += b.histogram(c);
    EXPECT_EQ(steps, 32768);
    EXPECT_EQ(b.histogram(0), 16);
    EXPECT_EQ(b.histogram(500), 32);
    EXPECT_EQ(b.histogram(1023), 48);
    EXPECT_EQ(int32At(b.bytes(), 0x4FFFC + 4 * 500), 32);
}

TEST(LutBlock, PackedTableAndChecksumAgainstAnIndependentDecoder)
{
    for (const lin_curve &curve :
         {luttest::identityCurve(), luttest::curveOf(luttest::referenceSet({{1332, 2.5}, {31.6, 0.8}}))}) {
        LutBlock b;
        ASSERT_TRUE(b.generate(curve));
        const auto *packed = reinterpret_cast<const uint8_t *>(b.bytes().constData()) + 0x3FFFC;
        const std::vector<int> steps = luttest::decodePacked(packed, 0xC000);
        ASSERT_EQ(steps.size(), 32768u);
        for (int k = 0; k < 32768; ++k) {
            ASSERT_EQ(steps[size_t(k)], b.stepChannel(k)) << k;
            // lin_calc at the step's raw position, rounded and clamped.
            const float y = float(lin_calc(&curve, k / 32.0));
            ASSERT_EQ(steps[size_t(k)], std::max(0, std::min(1023, int(std::lround(y))))) << k;
        }
        const uint16_t sum = luttest::byteSum(packed, 0xC000);
        EXPECT_EQ(b.checksum(), sum);
        EXPECT_EQ(qFromLittleEndian<quint16>(b.bytes().constData() + 0x50FFC), sum);
        EXPECT_TRUE(b.consistent());
        // Nothing outside the four regions.
        for (int i = 0x20000; i < 0x3FFFC; i += 97) ASSERT_EQ(b.bytes()[i], '\0') << i;
        for (int i = 0x50FFE; i < 0x51000; ++i) ASSERT_EQ(b.bytes()[i], '\0') << i;
    }
}

struct FileCase {
    const char *name;
    int size;       // bytes of the file
    int flipAt;     // a byte changed after saving; -1 none
    bool zeroTable; // a block without a table
    bool loads;
};

class LutFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(LutFile, OnlyAWholeConsistentBlockLoads)
{
    const FileCase &c = GetParam();
    LutBlock source;
    ASSERT_TRUE(source.generate(luttest::curveOf(luttest::referenceSet({{1332, 1.5}}))));
    QByteArray file = c.zeroTable ? QByteArray(331776, '\0') : saved(source);
    ASSERT_EQ(file.size(), 331776);
    if (c.flipAt >= 0) file[c.flipAt] = char(file[c.flipAt] ^ 0x5a);
    file.resize(c.size);
    if (c.size > 331776) file[331776] = 'x';

    LutBlock b;
    ASSERT_TRUE(b.generate(luttest::identityCurve())); // something to lose
    EXPECT_EQ(loadInto(b, file), c.loads);
    if (c.loads) {
        EXPECT_EQ(b.bytes(), file.left(331776));
    } else {
        EXPECT_EQ(b.bytes(), QByteArray(331776, '\0')) << "a failed load leaves no table";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LutFile,
    ::testing::Values(FileCase{"Whole", 331776, -1, false, true}, FileCase{"OneByteShort", 331775, -1, false, false},
                      FileCase{"Empty", 0, -1, false, false}, FileCase{"OneByteLong", 331777, -1, false, false},
                      FileCase{"PackedByteChanged", 331776, 0x3FFFC + 777, false, false},
                      FileCase{"ChecksumChanged", 331776, 0x50FFC, false, false},
                      // The step table and histogram are the console's own: a change there still loads.
                      FileCase{"StepTableChanged", 331776, 4 * 100, false, true},
                      FileCase{"NoTable", 331776, -1, true, false}),
    testsupport::ByName());

TEST(LutBlock, SavesOnlyATable)
{
    LutBlock empty;
    bool ok = true;
    EXPECT_TRUE(saved(empty, &ok).isEmpty());
    EXPECT_FALSE(ok);

    LutBlock b;
    ASSERT_TRUE(b.generate(luttest::identityCurve()));
    const QByteArray bytes = saved(b, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, b.bytes());
}

} // namespace
