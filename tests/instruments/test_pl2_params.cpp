// The PL-2 parameter page against a simulated PL-2: an untouched OK writes back the
// bytes read, the unit couplings of the thresholds and etalon values, the Master
// serial number, and the exit passphrase: masked, UTF-8, cut on a character
// boundary, never in a parameter file, still taken from one.
#include "tests/instruments/pl2_fixture.h"

#include "instruments/pl2/pl2_params.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/master_serial_cases.h"
#include "tests/instruments/params_dialog_driver.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using orvsim::Bytes;
using orvsim::Instrument;
using testsupport::ModalDriver;
using namespace paramstest;
using ::testing::HasSubstr;

namespace {

// Parameter fields lie at offsets such as 554 and 962, which are not multiples of four, so the
// float is copied out bytewise instead of read through a cast pointer. The caller must make sure
// that four bytes exist at the offset.
float f32At(const Bytes &b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}
void putF32(Bytes &b, size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
// Low byte first, as putU16 stores it: unit code 2 is 02 00.
uint16_t u16At(const Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

class Pl2Params : public pl2test::Pl2Test {
protected:
    void SetUp() override
    {
        pl2test::Pl2Test::SetUp();
        record = orvsim::pl2Params(orvsim::Pl2Setup());
        // The record is placed under 8201, the code the page reads its parameters with, and a copy
        // stays in the fixture for comparison.
        ASSERT_TRUE(openPl2([&](Instrument &in) { orvsim::handheldState(in).records[8201] = record; }));
        // Capturing starts after the connection is open, so the lines of connecting do not mix
        // with those the tests compare exactly.
        log = std::make_unique<testsupport::LogCapture>();
    }
    void TearDown() override
    {
        // The capture ends before the base class takes the connection down, the reverse of the
        // order in SetUp.
        log.reset();
        pl2test::Pl2Test::TearDown();
    }
    // Changes the simulator and the fixture's copy together; tests that compare "everything else
    // as read" rely on the two being equal.
    void setRecord(const Bytes &b)
    {
        record = b;
        edit([&](Instrument &in) { orvsim::handheldState(in).records[8201] = b; });
    }
    // Shows the page once and returns what show returned: true after an accepted dialog, false
    // after a rejected one or a failed read. The dialog is modal, so its answer has to be
    // registered with the driver before show is called. An empty edit leaves the rows as they are.
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        PL2Params page(tab->p3Protocol(), tab->p11Protocol(), Permissions(mode));
        ModalDriver driver;
        driver.handlers = {answerParams(edit, accept)};
        // Marked directly before the page opens, so sent() and written() see this run alone even
        // when a test runs the page several times.
        from = mark();
        return page.show("PL-2");
    }
    std::vector<Bytes> sent(int code) const
    {
        std::vector<Bytes> out;
        for (const auto &r : requestsSince(from, code)) out.push_back(r.payload);
        return out;
    }
    // The last record written, or empty bytes if there was none. Tests check the size of 1408
    // before they read at fixed offsets.
    Bytes written() const
    {
        const auto s = sent(8202);
        return s.empty() ? Bytes() : s.back();
    }
    QStringList devices() const { return log->lines("DEVICES"); }

    Bytes record;
    size_t from = 0;
    std::unique_ptr<testsupport::LogCapture> log;
};

// Runs in both modes because the user's dialog lacks the Master rows, and the bytes behind rows
// that are not shown must survive as well.
class Pl2ParamsUntouched : public Pl2Params, public ::testing::WithParamInterface<Permissions::Mode> {};

TEST_P(Pl2ParamsUntouched, WritesBackTheBytesReadAndNoOtherCommand)
{
    // Values the editors cannot show as stored: all come back as they were.
    Bytes b = orvsim::pl2Params(orvsim::Pl2Setup());
    orvsim::putU16(b, 0, 0);             // identify time below its range
    orvsim::putU32(b, 268, 500);         // background constant above its range
    orvsim::putU16(b, 136, 9);           // USB mode beyond its list
    orvsim::putU32(b, 548, 12);          // dose unit beyond its list
    orvsim::putU32(b, 10, 2);            // a check box holding 2
    orvsim::putU16(b, 1112, 3);          // an etalon unit code the list has not
    putF32(b, 976, 0.123456f);           // more decimals than shown
    orvsim::putU32(b, 1400, 5400);       // 1.5 hours
    setRecord(b);
    ASSERT_TRUE(run(GetParam(), [](ParamsDialog *d) {
        // The dialog shows a nearest acceptable value: 0 appears as 1, 5400 seconds as 1 hour and
        // USB mode 9 as "Direct". None of these may reach the record unless the row is changed.
        EXPECT_EQ(shown(d, "GM dead time"), shownNumber(d, "GM dead time", "2.70"));
        EXPECT_EQ(shown(d, "Reference spectra expirate time [h]"),
                  shownNumber(d, "Reference spectra expirate time [h]", "1"));
        EXPECT_EQ(shown(d, "Identify time"), shownNumber(d, "Identify time", "1"));
        EXPECT_EQ(shown(d, "USB mode"), "Direct");
        EXPECT_EQ(shown(d, "min_neg_ampl"), shownNumber(d, "min_neg_ampl", "-10"));
    }));
    ASSERT_EQ(sent(8202).size(), 1u);
    // The whole record is compared, so a value normalised on its way through an editor shows up
    // wherever it lies.
    EXPECT_EQ(written(), b);
    EXPECT_FLOAT_EQ(f32At(written(), 962), 2.7f);
    // Neither the serial number (8104) nor the clock (8003) may be sent when their rows were left
    // alone.
    EXPECT_TRUE(sent(8104).empty());
    EXPECT_TRUE(sent(8003).empty());
    EXPECT_EQ(devices(), QStringList{"Parameters set: OK"});
}

INSTANTIATE_TEST_SUITE_P(Modes, Pl2ParamsUntouched, ::testing::Values(Permissions::USER, Permissions::MASTER));

TEST_F(Pl2Params, TheMasterSectionsAndFileButtonsOnlyFromMaster)
{
    for (Permissions::Mode mode : {Permissions::USER, Permissions::MASTER, Permissions::UBERGURU}) {
        SCOPED_TRACE(int(mode));
        // The third mode counts as Master here: it gets the same sections and the same file
        // buttons.
        const bool master = mode != Permissions::USER;
        QStringList top, buttons;
        EXPECT_FALSE(run(mode, [&](ParamsDialog *d) {
            // Top-level rows without text are passed over, so the comparison covers the named
            // sections and their order.
            for (int i = 0; i < d->tree()->topLevelItemCount(); ++i)
                if (!d->tree()->topLevelItem(i)->text(0).isEmpty()) top << d->tree()->topLevelItem(i)->text(0);
            buttons = buttonsOf(d);
            if (master) {
                auto *pass = qobject_cast<QLineEdit *>(editorOf(d, "Passphrase for exit user mode"));
                ASSERT_NE(pass, nullptr);
                EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
                // Masking concerns the display alone; text() still returns the phrase, which is
                // how the test sees that the row was filled from the record.
                EXPECT_EQ(pass->text(), "exit-user-mode");
                EXPECT_EQ(shown(d, "Serial number"), "12345");
            }
        }, false));
        // The dialogs of this loop are rejected, which is why run returns false and no 8202 may
        // follow.
        QStringList want = {"Set current date/time", "Connections", "Measurement", "Alarms", "Audio", "Display",
                            "Calibration", "Password protection mode", "First responder"};
        if (master) want = QStringList{"Master", "User mode"} + want;
        EXPECT_EQ(top, want);
        EXPECT_EQ(buttons.contains("Save"), master);
        EXPECT_EQ(buttons.contains("Load"), master);
        EXPECT_TRUE(sent(8202).empty());
    }
}

TEST_F(Pl2Params, ThresholdsAreRewrittenOnlyWhenTheyOrTheirUnitChanged)
{
    // Dose rate stored 2500 nano-units in unit 4 (micro-sievert per hour).
    const struct {
        const char *name;
        std::function<void(ParamsDialog *)> edit;
        float l1, l2;   // dose-rate thresholds 1 and 2 written
        float dose1;    // dose threshold 1 written
    } cases[] = {
        {"nothing", {}, 2500, 10000, 5000},
        {"unit 4 to 5", [](ParamsDialog *d) { set(d, "Dose rate alarm unit", 5); }, 3e6f, 1e7f, 5000},
        {"unit to R/hr", [](ParamsDialog *d) { set(d, "Dose rate alarm unit", 9); }, 3e9f, 1e10f, 5000},
        {"level 1 only", [](ParamsDialog *d) { set(d, "Dose rate threshold level 1", 7.0); }, 7000, 10000, 5000},
        {"dose unit to nGy", [](ParamsDialog *d) { set(d, "Dose alarm unit", 0); }, 2500, 10000, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the default record, so an edit from the case before has no
        // influence.
        setRecord(orvsim::pl2Params(orvsim::Pl2Setup()));
        ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
            // 2.5 shown without decimals.
            EXPECT_THAT(shown(d, "Dose rate threshold level 1").toStdString(),
                        ::testing::AnyOf(shownNumber(d, "Dose rate threshold level 1", "2").toStdString(),
                                         shownNumber(d, "Dose rate threshold level 1", "3").toStdString()));
            EXPECT_EQ(shown(d, "Dose rate alarm unit"), QString("%1Sv/hr").arg(QChar(0x00B5)));
            if (c.edit) c.edit(d);
        }));
        const Bytes w = written();
        ASSERT_EQ(w.size(), 1408u);
        // Level 2 is checked beside level 1 to show that editing one leaves the other alone, while
        // a new unit rewrites both. The dose threshold has its own unit and must not follow the
        // dose rate unit.
        EXPECT_FLOAT_EQ(f32At(w, 554), c.l1);
        EXPECT_FLOAT_EQ(f32At(w, 578), c.l2);
        EXPECT_FLOAT_EQ(f32At(w, 544), c.dose1);
    }
}

TEST_F(Pl2Params, EtalonValuesShowInTheirScaleAndOfferNineUnits)
{
    // The record holds a nano value and a code for the kind of unit, and the scale shown follows
    // from the size: 750.5 stays in nano, exactly 1000 already moves to micro, and 2500000 appears
    // as 2.50 milli. Choosing entry 8, mR/hr, keeps the shown 1.00 and stores 1 x 1000000 with
    // code 2.
    const struct {
        const char *name;
        float value;
        uint16_t unit;
        QString shownValue, shownUnit;
        std::function<void(ParamsDialog *)> edit;
        float wantValue;
        uint16_t wantUnit;
    } cases[] = {
        {"2.5 mGy/h untouched", 2500000, 0, "2.50", "mGy/hr", {}, 2500000, 0},
        {"750.5 nSv/h", 750.5f, 1, "750.50", "nSv/hr", {}, 750.5f, 1},
        {"1000 nSv/h", 1000, 1, "1.00", QString("%1Sv/hr").arg(QChar(0x00B5)), {}, 1000, 1},
        {"unit to mR/hr", 1000, 1, "1.00", QString("%1Sv/hr").arg(QChar(0x00B5)),
         [](ParamsDialog *d) { set(d, "NaI etalon units", 8); }, 1e6f, 2},
        {"value 3.25 in nGy", 100, 0, "100.00", "nGy/hr", [](ParamsDialog *d) { set(d, "NaI etalon value", 3.25); },
         3.25f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = orvsim::pl2Params(orvsim::Pl2Setup());
        // The NaI value is a float at 970, and its unit code follows directly at 974.
        putF32(b, 970, c.value);
        orvsim::putU16(b, 974, c.unit);
        setRecord(b);
        ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
            EXPECT_EQ(shown(d, "NaI etalon value"), shownNumber(d, "NaI etalon value", c.shownValue));
            EXPECT_EQ(shown(d, "NaI etalon units"), c.shownUnit);
            auto *units = qobject_cast<QComboBox *>(editorOf(d, "GM etalon units"));
            ASSERT_NE(units, nullptr);
            // Three kinds of unit in three scales make nine. The alarm units have R/hr as a tenth
            // entry, and it must not appear here.
            EXPECT_EQ(units->count(), 9);
            EXPECT_EQ(units->findText("R/hr"), -1);
            if (c.edit) c.edit(d);
        }));
        const Bytes w = written();
        ASSERT_EQ(w.size(), 1408u);
        EXPECT_FLOAT_EQ(f32At(w, 970), c.wantValue);
        EXPECT_EQ(u16At(w, 974), c.wantUnit);
    }
}

TEST_F(Pl2Params, TheMasterSerialNumberTakesFiveCharactersOfAnEightCharacterSerial)
{
    orvsim::useWrittenSerial(*sim);
    for (const auto &c : masterSerialCases('B', false)) {
        SCOPED_TRACE(c.name);
        // The serial is put back before each case, since the case before may have written another
        // one to the simulator.
        edit([&](Instrument &in) {
            orvsim::p3State(in).serial = c.serial;
            orvsim::p3State(in).serial_set = true;
        });
        log->clear();
        ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
            // An empty entry stands for a row left untouched, not for one that was cleared.
            if (!c.entered.isEmpty()) set(d, "Serial number", c.entered);
        }));
        expectMasterSerial(c, sent(8104), devices());
    }
}

TEST_F(Pl2Params, TheClockIsSetAfterTheRecordWhenAsked)
{
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) { set(d, "Set current date/time", 1); }));
    // The exact list fixes the order: the clock command comes last, after the record is written,
    // and nothing else is sent.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8201, 8007, 8202, 8003}));
    EXPECT_EQ(devices(), (QStringList{"Parameters set: OK", "Time: OK"}));
}

TEST_F(Pl2Params, APassphraseIsWrittenAsUtf8CutOnACharacterBoundary)
{
    const QString umlauts = QString::fromUtf8("Grüße-€-Straße");
    const QString forty(40, QLatin1Char('p'));
    // 31 ASCII bytes and a two-byte character: the character does not fit.
    const QString split = QString(31, QLatin1Char('a')) + QString::fromUtf8("ä");
    // The field has 32 bytes, and the limit counts bytes, not characters. Forty letters are cut to
    // 32 and fill it with no terminator. In the third case 31 + 2 = 33 bytes do not fit, so the
    // whole last character goes and 31 remain, since half of it would be invalid UTF-8.
    const struct {
        QString typed;
        QByteArray stored;
    } cases[] = {
        {umlauts, umlauts.toUtf8()},
        {forty, QByteArray(32, 'p')},
        {split, QByteArray(31, 'a')},
        {QString(), QByteArray("exit-user-mode")},  // emptied: kept as read
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        setRecord(orvsim::pl2Params(orvsim::Pl2Setup()));
        ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) { set(d, "Passphrase for exit user mode", c.typed); }));
        const Bytes w = written();
        ASSERT_EQ(w.size(), 1408u);
        QByteArray field(reinterpret_cast<const char *>(w.data()) + 1364, 32);
        QByteArray want = c.stored;
        // The unused part must be zero. "exit-user-mode" has 14 bytes, so 18 zeros follow it.
        want.append(QByteArray(32 - want.size(), '\0'));
        // Hex makes zero bytes and halves of characters visible when the comparison fails.
        EXPECT_EQ(field.toHex(), want.toHex());
        // Everything else as read.
        Bytes rest = w;
        Bytes read = record;
        // The passphrase field is blanked in both copies, so the rest of the records can be
        // compared in one step.
        std::fill(rest.begin() + 1364, rest.begin() + 1396, 0);
        std::fill(read.begin() + 1364, read.begin() + 1396, 0);
        EXPECT_EQ(rest, read);
        // The passphrase is in no console line.
        EXPECT_THAT(log->all().toStdString(), ::testing::Not(HasSubstr("exit-user-mode")));
        // An empty text is contained in any string, so the check would fail for the emptied row.
        if (!c.typed.isEmpty())
            EXPECT_THAT(log->all().toStdString(), ::testing::Not(HasSubstr(c.typed.toStdString())));
    }
}

TEST_F(Pl2Params, SavedFilesHoldNoPassphraseAndALoadedOneFillsTheMaskedRow)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file("pl2.txt"));
    EXPECT_FALSE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        set(d, "Passphrase for exit user mode", "typed-phrase");
        // The file dialog opens on top of the parameter dialog, so it gets a driver of its own
        // that lives until the button press returns.
        ModalDriver save;
        save.files = {file};
        pressButton(d, "Save");
    }, false));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string saved = f.readAll().toStdString();
    f.close();
    EXPECT_THAT(saved, HasSubstr("Params.ident_time = 300"));
    EXPECT_THAT(saved, HasSubstr("Params.password_protection = 0"));
    // Neither the key, the typed phrase nor the stored one may appear. The first check also rules
    // out a line that has the key and no value.
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("passphrase")));
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("typed-phrase")));
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("exit-user-mode")));

    // A file from elsewhere with a passphrase line: Load puts it into the masked row.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Params.manual_mode_passphrase = from file\n");
    f.close();
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        ModalDriver load;
        load.files = {file};
        pressButton(d, "Load");
        auto *pass = qobject_cast<QLineEdit *>(editorOf(d, "Passphrase for exit user mode"));
        ASSERT_NE(pass, nullptr);
        // The loaded phrase has to reach the editor in full, with the row still masked.
        EXPECT_EQ(pass->text(), "from file");
        EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    }));
    const Bytes w = written();
    ASSERT_EQ(w.size(), 1408u);
    // The string ends at the first zero byte. The phrase replaced is longer, 14 bytes against 9,
    // so leftovers of it would show behind "from file".
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(w.data()) + 1364), "from file");
}

// The GM dead time keeps its decimals through a parameter file: 2.7 comes back as
// 2.7, not as the whole number 2.
TEST_F(Pl2Params, AFileKeepsTheGmDeadTimesDecimals)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file("pl2.txt"));
    // Makes sure that the default record really holds a value with a fraction; the test would
    // prove nothing with a whole number.
    ASSERT_FLOAT_EQ(f32At(record, 962), 2.7f);
    EXPECT_FALSE(run(
        Permissions::MASTER, [&](ParamsDialog *d) { saveTo(d, file); }, false));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line break belongs to the check: it rules out a longer number such as 2.70000005.
    EXPECT_THAT(f.readAll().toStdString(), HasSubstr("gm_dead_time = 2.7\n"));
    f.close();

    // The instrument now holds 1.0, so a 2.7 in the written record can only come from the loaded
    // file.
    Bytes other = record;
    putF32(other, 962, 1.0f);
    setRecord(other);
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        ModalDriver load;
        load.files = {file};
        pressButton(d, "Load");
        EXPECT_EQ(shown(d, "GM dead time"), shownNumber(d, "GM dead time", "2.70"));
    }));
    EXPECT_FLOAT_EQ(f32At(written(), 962), 2.7f);
}

TEST_F(Pl2Params, AFailedReadShowsNoDialog)
{
    // The single refusal hits the read of the parameters. The page gives up on it, so the edit
    // callback must not run, and with nothing read there must be nothing written.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8201, 0});
    bool opened = false;
    EXPECT_FALSE(run(Permissions::MASTER, [&](ParamsDialog *) { opened = true; }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(devices(), QStringList{"Params read error!"});
    EXPECT_TRUE(sent(8202).empty());
}

} // namespace
