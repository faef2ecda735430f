// The spectrometer board's parameter record and the BW-3x model revision word,
// as the tabs and pages read them.
#include "instruments/common/params/model_revision.h"
#include "instruments/common/params/p2_params_view.h"

#include <gtest/gtest.h>

#include <cstring>

using params::ModelRevision;

namespace {

// Builds a record whose two texts are known and whose other bytes are all 0xA5, so that a write
// outside the texts shows up.
P2_param_all withTexts(const char *defaults, const char *actual)
{
    P2_param_all p;
    std::memset(&p, 0xA5, sizeof p);
    std::memset(p.defaults.ident, 0, sizeof p.defaults.ident);
    std::memset(p.actual.ident, 0, sizeof p.actual.ident);
    // The copy stops at the field's size and leaves no terminator when the text fills it: of the
    // 19 characters in "BW35-SLAVE-V2A1B2XY" the first 18 are stored.
    std::memcpy(p.defaults.ident, defaults, std::min(std::strlen(defaults), sizeof p.defaults.ident));
    std::memcpy(p.actual.ident, actual, std::min(std::strlen(actual), sizeof p.actual.ident));
    return p;
}

TEST(P2ParamsView, ReadsTheTextWithinItsEighteenBytesAndTheCodeAtThirteen)
{
    struct Case {
        const char *text;
        const char *code;
        bool canHold;
    } cases[] = {
        {"BW35-SLAVE-V2A1B2", "A1B2", true},   // 17 characters and a terminator
        {"BW35-SLAVE-V2A1B2XY", "A1B2", true}, // 18 characters, no terminator
        {"BW35-SLAVE-V2A1B", "A1B", false},    // 16: too short for a code
        {"", "", false},
    };
    for (const Case &c : cases) {
        // The actual text is only "x" here, so canHoldMakerCode() can be true without a long
        // actual text. For the 16-character text makerCode() still returns the three characters it
        // finds from position 13.
        const P2_param_all p = withTexts(c.text, "x");
        EXPECT_EQ(params::blockText(p.defaults), QByteArray(c.text).left(18)) << c.text;
        EXPECT_EQ(params::makerCode(p.defaults), QString(c.code)) << c.text;
        EXPECT_EQ(params::canHoldMakerCode(p), c.canHold) << c.text;
    }
}

TEST(P2ParamsView, WritesTheCodeAtItsPlaceInBothTextsOnlyWhenTheTextHoldsOne)
{
    P2_param_all p = withTexts("A1B2-SLAVE-VA1B2", "other text");
    const P2_param_all before = p;
    EXPECT_FALSE(params::setMakerCode(p, QStringLiteral("C3D4"))) << "16 characters hold no code";
    // A refused write leaves the whole record as it was, byte for byte.
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);

    p = withTexts("A1B2-SLAVE-V2A1B2", "other text");
    // A code of three characters and one with a letter past F are refused. Lower case is accepted
    // and stored as given.
    EXPECT_FALSE(params::setMakerCode(p, QStringLiteral("C3D")));
    EXPECT_FALSE(params::setMakerCode(p, QStringLiteral("G3D4")));
    ASSERT_TRUE(params::setMakerCode(p, QStringLiteral("c3d4")));
    // Only characters 13 to 16 change, not the other "A1B2" of the text.
    EXPECT_EQ(params::blockText(p.defaults), QByteArray("A1B2-SLAVE-V2c3d4"));
    // The actual text was "other text" before: both blocks end up with the defaults text carrying
    // the new code.
    EXPECT_EQ(params::blockText(p.actual), QByteArray("A1B2-SLAVE-V2c3d4"));
    EXPECT_EQ(p.actual.ident[17], 0);
    EXPECT_EQ(p.defaults.Flags, 0xA5) << "nothing past the texts";

    // The text fills all 18 bytes. The code takes positions 13 to 16, and the final "8" gives way
    // to the terminator, leaving 17 characters.
    p = withTexts("123456789012345678", "");
    ASSERT_TRUE(params::setMakerCode(p, QStringLiteral("ABCD")));
    EXPECT_EQ(params::blockText(p.defaults), QByteArray("1234567890123ABCD")) << "zero-terminated in its 18 bytes";
}

TEST(P2ParamsView, ReadsTheActualBlocksChecksumAndFwhm)
{
    P2_param_all p;
    std::memset(&p, 0, sizeof p);
    const uint16_t sum = 0x6001, fwhm = 750;
    // The actual block starts at 64, so offsets 102 and 96 are its bytes 38 and 32. memcpy avoids
    // any demand on alignment.
    std::memcpy(reinterpret_cast<char *>(&p) + 102, &sum, 2);
    std::memcpy(reinterpret_cast<char *>(&p) + 96, &fwhm, 2);
    EXPECT_EQ(params::lutChecksum(p), 0x6001);
    // The field counts hundredths of a percent: 750 / 100 = 7.5.
    EXPECT_FLOAT_EQ(params::fwhmPercent(p), 7.5f);
    EXPECT_EQ(params::lutChecksumText(0x6001), QStringLiteral("0x6001 [Linear]"));
    EXPECT_EQ(params::lutChecksumText(0x00ab), QStringLiteral("0xab"));
    EXPECT_EQ(params::blockOffset(params::Actual), 64);
    EXPECT_EQ(params::blockName(params::Defaults), QStringLiteral("defaults"));
}

TEST(ModelRevision, ReadsModelFlagsAndTheTwoBoardRevisionsByByte)
{
    // From the low byte up: model 2, flags 0x05 (GM is 0x01, Hamamatsu 0x04), CPU revision 1, PWS
    // revision 2.
    const ModelRevision r = ModelRevision::decode(0x02010502);
    EXPECT_EQ(r.model, 2);
    EXPECT_TRUE(r.has(ModelRevision::HasGM));
    EXPECT_FALSE(r.has(ModelRevision::HasNeutrons));
    EXPECT_TRUE(r.has(ModelRevision::HasHamamatsu));
    EXPECT_EQ(r.cpu, 1);
    EXPECT_EQ(r.pws, 2);
    ModelRevision w = r;
    w.set(ModelRevision::HasGM, false);
    w.set(ModelRevision::HasNeutrons, true);
    // Clearing 0x01 and setting 0x02 turns the flags from 0x05 into 0x06; the other three bytes
    // stay.
    EXPECT_EQ(w.encode(), 0x02010602u);
    // Flag bits and revision numbers survive decoding and encoding even where the board has no
    // name for them.
    EXPECT_EQ(ModelRevision::decode(0xF8FFFFFF).encode(), 0xF8FFFFFFu);
    EXPECT_EQ(ModelRevision::cpuRevisions().size(), 5);
    EXPECT_EQ(ModelRevision::pwsRevisions().last(), QStringLiteral("Revision C"));
}

} // namespace
