// The VN-16 and VN-17 parameter pages against the simulator: what the dialog shows,
// that an untouched OK writes back the bytes read, which bytes an edited row
// changes, a failed read, the master serial number, the network hand-back and the
// tab's Parameters command. Every test runs once per model.
#include "instruments/vn16/vn16_device_ui.h"
#include "instruments/vn16/vn16_params.h"
#include "instruments/vn16/vn17_device_ui.h"

#include "deviceui/params_dialog.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/instruments/params_dialog_driver.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_vn16_records.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

using orvsim::Bytes;
using namespace paramstest;
using testsupport::ModalDriver;
namespace vn16 = orvsim::vn16;

const QChar kMicro(0x00B5);

// Stores the value low byte first, one byte at a time, because record fields sit at offsets such
// as 190 or 322 that are not multiples of four. 0xABCD0202 at 12 becomes 02 02 CD AB in bytes 12
// to 15. There is no bounds check, so at + 4 must not exceed the buffer size.
void putU32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void putU16(Bytes &b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Copies the bit pattern instead of converting the number, so f32At gives back exactly the float
// stored and tests may compare with ==.
void putF32(Bytes &b, size_t at, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    putU32(b, at, u);
}
uint32_t u32At(const Bytes &b, size_t at)
{
    // Each byte is widened to uint32_t before the shift; a plain uint8_t would be promoted to
    // signed int, and a byte of 0x80 or more shifted by 24 would run into the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
float f32At(const Bytes &b, size_t at)
{
    const uint32_t u = u32At(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// Needs s.size() + 1 bytes from at, since a closing zero follows the text.
void putText(Bytes &b, size_t at, const std::string &s)
{
    for (size_t i = 0; i < s.size(); ++i) b[at + i] = uint8_t(s[i]);
    b[at + s.size()] = 0;
}

// The test parameter is the instrument type code passed to configForType. Tests that loop over
// cases open and close a tab per pass, while the log capture lives for the whole test.
class Vn16Params : public instrumenttest::TabTest<VN16TabBase>, public ::testing::WithParamInterface<int> {
protected:
    bool vn17() const { return GetParam() == 21; }
    QString model() const { return vn17() ? "VN-17" : "VN-16"; }

    void SetUp() override
    {
        TabTest::SetUp();
        log = std::make_unique<testsupport::LogCapture>();
    }
    void TearDown() override
    {
        log.reset();
        TabTest::TearDown();
    }
    // The seeded record with values no editor can show as stored.
    static Bytes awkward()
    {
        vn16::TabParams t;
        t.hv = 120.25f;   // below the VN-17's 400 V
        t.gain = 0.5f;    // below the VN-17's 0.85
        t.method = 9;     // no such method
        Bytes b = vn16::tabParams(t);
        putU32(b, 0, 0);            // identification time below 1
        // Identify is bit 8, the lowest bit of byte 13. That byte holds 0x02 here, so a page that
        // rebuilt the word from its two rows alone would lose bit 9 and the ABCD half.
        putU32(b, 12, 0xABCD0202u); // model 2, identify bit clear, bits 9-31 set
        putU32(b, 16, 40);          // a time zone outside the list
        putU32(b, 20, 777);         // a library the list does not have
        putF32(b, 190, 12.7f);      // a3 with a fraction
        putF32(b, 202, 0.25f);      // amplitude below 1
        putU32(b, 186, 500);        // discriminator below 1000
        // 100000 s is 86400 + 13600. The row counts whole days, so a write taken from the editor
        // would store 86400 and lose the remainder.
        putU32(b, 322, 100000);     // 1 day and a bit
        putU32(b, 494, 0);          // GPS interval below 1
        return b;
    }
    // Keeps b as the baseline for changedBytes, then seeds the simulator's records. extra runs
    // last, so it can add to or replace the records set here. An empty serial leaves the one from
    // the type's default configuration.
    bool openWith(const Bytes &b, const std::string &serial = std::string(),
                  const std::function<void(orvsim::Instrument &)> &extra = {})
    {
        record = b;
        orvsim::Config c = orvsim::configForType(GetParam());
        if (!serial.empty()) c.serial = serial;
        return openTab(c, [&](orvsim::Instrument &in) {
            auto &r = orvsim::handheldState(in).records;
            r[8201] = b;
            r[8203] = vn16::status(vn16::Status());
            r[8001] = vn16::versions("2.04.17");
            r[8345] = orvsim::hz8MethodNames({"Soil", "Ore", "Concrete"});
            if (extra) extra(in);
        });
    }
    // Ends one pass of a looped test so that openWith can be called again. The panel is destroyed
    // and the event queue drained while the simulator still exists; the simulator goes last.
    void closeTab()
    {
        panel.reset();
        paneltest::drain();
        sim.reset();
    }
    // Runs the page in `mode`; `edit` sees the dialog before OK (or Cancel).
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        // show() does not return until the dialog is closed, so the handler has to be in place
        // beforehand; it runs edit and then closes the dialog by OK or Cancel.
        ModalDriver a;
        dialogOpened = false;
        a.handlers = {[&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(pd, nullptr);
            dialogOpened = true;
            if (edit) edit(pd);
            finish(pd, accept);
        }};
        // The mark is taken after the tab has opened and just before the page is shown, so
        // requests made while opening are not counted by sentSince.
        from = mark();
        // A marker that tells two outcomes apart: a page that fails to read leaves it alone, while
        // an accepted page without an address to hand back replaces it with an empty string.
        ip = QStringLiteral("unchanged");
        bool result = false;
        // The tab's real class decides which page is built and which second protocol it gets: P15
        // for the VN-16, P24 for the VN-17. If neither cast succeeds, result stays false.
        if (auto *v16 = qobject_cast<VN16DeviceUI *>(tab))
            result = VN16Params(v16->p3Protocol(), v16->p15Protocol(), Permissions(mode)).show(model(), &ip);
        else if (auto *v17 = qobject_cast<VN17DeviceUI *>(tab))
            result = VN17Params(v17->p3Protocol(), v17->p24Protocol(), Permissions(mode)).show(model(), &ip);
        boxes = a.texts();
        return result;
    }
    std::vector<orvsim::Request> sentSince(int code) const { return requestsSince(from, code); }
    // Payload of the last record write since the mark, or empty if there was none, so comparing it
    // with record also fails when nothing was sent.
    Bytes sent() const
    {
        const auto w = sentSince(8202);
        return w.empty() ? Bytes() : w.back().payload;
    }
    // Offsets at which the written record differs from the one read. Only the common length is
    // compared and no write gives an empty set, so callers check the size and for emptiness
    // themselves.
    std::set<size_t> changedBytes() const
    {
        std::set<size_t> out;
        const Bytes s = sent();
        for (size_t i = 0; i < s.size() && i < record.size(); ++i)
            if (s[i] != record[i]) out.insert(i);
        return out;
    }
    QStringList devices() const { return log->lines("DEVICES"); }

    std::unique_ptr<testsupport::LogCapture> log;
    Bytes record;
    QStringList boxes;
    QString ip;
    bool dialogOpened = false;
    size_t from = 0;
};

// Test name suffixes may hold only letters, digits and underscores, so the hyphenated text from
// model() cannot be used here.
std::string modelName(const ::testing::TestParamInfo<int> &info) { return info.param == 15 ? "VN16" : "VN17"; }

// The awkward record gives this test its force: a page that wrote back what its editors display
// would alter the clamped, rounded or unlisted values.
TEST_P(Vn16Params, UntouchedOkWritesBackTheBytesReadInEveryMode)
{
    for (Permissions::Mode mode : {Permissions::USER, Permissions::MASTER}) {
        SCOPED_TRACE(int(mode));
        ASSERT_TRUE(openWith(awkward()));
        ASSERT_TRUE(run(mode));
        // sent() looks at the last write only, so the count is checked first to rule out an
        // earlier, different one.
        ASSERT_EQ(sentSince(8202).size(), 1u);
        EXPECT_EQ(sent(), record);
        EXPECT_TRUE(sentSince(8104).empty()) << "no serial number";
        EXPECT_TRUE(sentSince(8003).empty()) << "no clock";
        EXPECT_TRUE(sentSince(8435).empty()) << "no network";
        EXPECT_TRUE(ip.isEmpty());
        EXPECT_TRUE(devices().contains("Parameters set: OK"));
        closeTab();
    }
}

TEST_P(Vn16Params, ShowsTheRecordsValuesAndTheModelsSections)
{
    Bytes b = vn16::tabParams(vn16::TabParams());
    putU32(b, 0, 45);
    putU16(b, 4, 1);
    // The low byte 3 selects the model and 0x100 is the identify bit, so one word feeds two rows.
    putU32(b, 12, 0x103);   // BGO (3x3), identify module
    putU32(b, 16, 13);
    putU32(b, 24, 2);
    putU32(b, 122, 7);
    putU16(b, 128, 1);
    // 259205 s, expected as 3 days with the 5 s left out.
    putU32(b, 322, 3 * 86400 + 5);
    // Expected as 2.50 in mSv/hr, a millionth of the stored number.
    putF32(b, 338, 2500000.f);
    putU16(b, 342, 1);
    putU32(b, 486, 2);
    putF32(b, 190, 12.7f);
    putU32(b, 494, 0);
    // Below the VN-17's minimum, so that model is expected to show 400.00 and the VN-16 the stored
    // 120.00.
    putF32(b, 162, 120.f);
    // The Serial number row shows just the last five characters: 12345 of J1212345.
    ASSERT_TRUE(openWith(b, vn17() ? "J1212345" : "F1212345"));
    // What the rows show, numbers as written in C.
    const std::map<QString, QString> common = {
        {"Serial number", "12345"},
        {"Model", "BGO (3x3)"},
        {"Identify modul", "1"},
        {"Timezone", "UTC 1"},
        {"Store 1s spectra", "Automatically - saving now"},
        {"Measurement method", "Ore"},
        {"User nuclide library", "Default"},
        {"Identify time", "45"},
        {"Dose units", "Sv"},
        {"Floating background", "1"},
        {"Background constant [min]", "7"},
        {"Calib. date check interval [days]", "3"},
        {"NaI etalon value", "2.50"},
        {"NaI etalon units", "mSv/hr"},
        {"Method", "DHCP"},
        {"High voltage [V]", vn17() ? "400.00" : "120.00"},
    };
    const std::map<QString, QString> vn17Only = {{"a3[0]", "13"}, {"GPS time update interval[s]", "1"}};
    std::map<QString, QString> seen, expected;
    QStringList paths, buttons;
    const QStringList labels = {"Serial number", "Model", "Identify modul", "Timezone", "Store 1s spectra",
                                "Measurement method", "User nuclide library", "Identify time", "Dose units",
                                "Floating background", "Background constant [min]",
                                "Calib. date check interval [days]", "NaI etalon value", "NaI etalon units",
                                "High voltage [V]", "a3[0]", "GPS time update interval[s]", "Method"};
    // Everything is copied out while the dialog is open, since its editors cannot be read after
    // show() returns. Rows the model lacks are skipped and so get no entry in seen. Cancel makes
    // run return false.
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        for (const QString &l : labels)
            if (editorOf(d, l)) seen[l] = shown(d, l);
        for (const auto &table : {common, vn17Only})
            for (const auto &e : table) expected[e.first] = shownNumber(d, e.first, e.second);
        paths = pathsUnder(d->tree()->invisibleRootItem());
        buttons = buttonsOf(d);
    }, false) == false);
    // Shows that the handler really ran. Otherwise both maps would be empty, and the [] lookups
    // below would compare empty strings with each other and pass.
    ASSERT_EQ(expected.size(), common.size() + vn17Only.size());
    for (const auto &e : common) EXPECT_EQ(seen[e.first], expected[e.first]) << e.first.toStdString();
    // Uses count because [] would insert the missing key.
    EXPECT_EQ(seen.count("a3[0]"), vn17() ? 1u : 0u);
    if (vn17()) {
        for (const auto &e : vn17Only) EXPECT_EQ(seen[e.first], expected[e.first]) << e.first.toStdString();
    }
    const QStringList sections = {"Master", "IP4 address settings", "Measurement", "Calibration", "Gamma"};
    for (const QString &s : sections) EXPECT_TRUE(paths.contains(s)) << s.toStdString();
    EXPECT_EQ(paths.contains("Stab"), vn17());
    EXPECT_EQ(paths.contains("Pulse grabber"), vn17());
    // The same field, bytes 186 to 189, has a different row title on each model.
    EXPECT_EQ(paths.contains(vn17() ? "Gamma/lld long" : "Gamma/Low level discrim."), true);
    EXPECT_TRUE(buttons.contains("Save"));
    EXPECT_TRUE(sentSince(8202).empty()) << "Cancel sends nothing";
}

TEST_P(Vn16Params, AnEditedRowWritesItsFieldAndNothingElse)
{
    enum Only { Both, Vn16, Vn17 };
    // bytes is an upper limit, not an exact list: a new value may share some bytes with the old
    // one. check then proves the value itself.
    struct Case {
        const char *label;
        QVariant value;
        std::set<size_t> bytes;  // the bytes that may change
        std::function<bool(const Bytes &)> check;
        Only only;
    };
    // Values are picked against awkward(). Model 3 turns ABCD0202 into ABCD0203, touching byte 12
    // alone; identify turns it into ABCD0302, touching byte 13 alone. Two days replace 100000 with
    // 172800, so an edited row does drop the odd seconds that an untouched one keeps.
    const std::vector<Case> cases = {
        {"Identify time", 321, {0, 1, 2, 3}, [](const Bytes &s) { return u32At(s, 0) == 321; }, Both},
        {"Timezone", 3, {16}, [](const Bytes &s) { return u32At(s, 16) == 3; }, Both},
        {"Model", 3, {12}, [](const Bytes &s) { return u32At(s, 12) == 0xABCD0203u; }, Both},
        {"Identify modul", 1, {13}, [](const Bytes &s) { return u32At(s, 12) == 0xABCD0302u; }, Both},
        {"Calib. date check interval [days]", 2, {322, 323, 324, 325},
         [](const Bytes &s) { return u32At(s, 322) == 2 * 86400; }, Both},
        {"High voltage [V]", 900.5, {162, 163, 164, 165}, [](const Bytes &s) { return f32At(s, 162) == 900.5f; },
         Both},
        {"lld long", 2000, {186, 187, 188, 189}, [](const Bytes &s) { return u32At(s, 186) == 2000; }, Vn17},
        {"Low level discrim.", 2000, {186, 187, 188, 189}, [](const Bytes &s) { return u32At(s, 186) == 2000; },
         Vn16},
        {"a3[1]", 31.0, {194, 195, 196, 197}, [](const Bytes &s) { return f32At(s, 194) == 31.f; }, Vn17},
        {"Control", 42, {210, 211, 212, 213}, [](const Bytes &s) { return u32At(s, 210) == 42; }, Vn17},
        {"Cosmic spectrum enabled", 1, {490, 491, 492, 493}, [](const Bytes &s) { return u32At(s, 490) == 1; },
         Vn17},
    };
    for (const Case &c : cases) {
        if ((c.only == Vn16 && vn17()) || (c.only == Vn17 && !vn17())) continue;
        SCOPED_TRACE(c.label);
        Bytes b = awkward();
        // Fixes the starting values of two edited fields, so that entering 1 and 42 is sure to
        // change them.
        putU32(b, 490, 0);
        putU32(b, 210, 7);
        ASSERT_TRUE(openWith(b));
        ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) { set(d, c.label, c.value); }));
        ASSERT_EQ(sent().size(), record.size());
        EXPECT_TRUE(c.check(sent()));
        // Only the field's bytes may differ from the record read.
        for (size_t at : changedBytes()) EXPECT_TRUE(c.bytes.count(at)) << at;
        // Without this, a write identical to the record would pass the loop above, which then has
        // nothing to look at.
        EXPECT_FALSE(changedBytes().empty());
        closeTab();
    }
}

TEST_P(Vn16Params, AFailedReadShowsNoDialog)
{
    // Both reads come before the dialog, but their failures are reported differently: 8201 by a
    // log line, 8345 by one message box.
    for (int code : {8201, 8345}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(openWith(awkward()));
        sim->addFault({orvsim::FaultKind::Refuse, 1, code});
        EXPECT_FALSE(run(Permissions::MASTER));
        EXPECT_FALSE(dialogOpened);
        EXPECT_TRUE(sentSince(8202).empty());
        EXPECT_EQ(devices().contains("Params read error!"), code == 8201);
        EXPECT_EQ(boxes.size(), code == 8345 ? 1 : 0);
        EXPECT_EQ(ip, "unchanged");
        closeTab();
        // The capture outlasts the pass; the read error logged for 8201 would otherwise be found
        // again when 8345 is checked.
        log->clear();
    }
}

TEST_P(Vn16Params, ANewSerialNumberOnlyOverTheModelsOwnSerial)
{
    const char own = vn17() ? 'J' : 'F', other = vn17() ? 'F' : 'J';
    const struct {
        std::string serial;
        const char *entered;
        std::string written; // empty: nothing sent
        // The written serial is the model's letter, two zeros and the five characters entered:
        // 99a01 over J1234567 gives J0099a01. Entering 34567 matches what is shown and sends
        // nothing. Two characters are too few, and a serial with the other model's letter is
        // refused even for a well-formed entry.
        const char *line;    // nullptr: no line about it
    } cases[] = {
        {std::string(1, own) + "1234567", "34567", "", nullptr},
        {std::string(1, own) + "1234567", "99a01", std::string(1, own) + "0099a01", "Master serial number set: OK"},
        {std::string(1, own) + "1234567", "34", "", "Invalid Master serial number!"},
        {std::string(1, other) + "1234567", "99001", "", "Invalid Master serial number!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial + " " + c.entered);
        log->clear();
        ASSERT_TRUE(openWith(awkward()));
        // The number the instrument reports from now on (the tab was chosen by its own).
        edit([&](orvsim::Instrument &in) {
            orvsim::p3State(in).serial = c.serial;
            orvsim::p3State(in).serial_set = true;
        });
        orvsim::useWrittenSerial(*sim);
        ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) { set(d, "Serial number", QString(c.entered)); }));
        const auto writes = sentSince(8104);
        if (!c.written.empty()) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(std::string(writes[0].payload.begin(), writes[0].payload.begin() + 8), c.written);
        } else {
            EXPECT_TRUE(writes.empty());
        }
        // With no line expected, this checks that the refusal is absent; with one, that it is
        // present.
        EXPECT_EQ(devices().contains(c.line ? c.line : "Invalid Master serial number!"), c.line != nullptr);
        EXPECT_EQ(sent(), record) << "the record is written as read";
        closeTab();
    }
}

TEST_P(Vn16Params, TheNetworkIsSentAndHandedBackByTheRules)
{
    const struct {
        const char *method; // as the instrument lists it
        int chosen;         // the Method row
        const char *address;
        const char *nameserver;
        bool ipv4Sent;
        const char *handed;
    } cases[] = {
        {"dhcp", 0, nullptr, "9.9.9.9", false, ""},
        {"manual", 0, nullptr, nullptr, true, ""},
        {"Manual", 1, "10.0.0.9", nullptr, true, "10.0.0.9"},
        {"manual", 1, nullptr, "9.9.9.9", false, "10.0.0.5"},
        {"manual", 1, "10.0.0.x", nullptr, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.chosen));
        // Zero-filled, so the text fields not set below read as empty strings.
        Bytes net(2117, 0);
        putText(net, 533, c.method);
        putText(net, 549, "10.0.0.5");
        putText(net, 569, "255.255.255.0");
        putText(net, 589, "10.0.0.1");
        putText(net, 1597, "8.8.8.8");
        ASSERT_TRUE(openWith(awkward(), std::string(), [&](orvsim::Instrument &in) {
            orvsim::handheldState(in).records[8423] = net;
        }));
        ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
            set(d, "Method", c.chosen);
            // Unmasked, so that a text no address mask takes can be entered.
            const auto type = [&](const char *label, const char *text) {
                auto *e = qobject_cast<QLineEdit *>(editorOf(d, label));
                ASSERT_NE(e, nullptr);
                e->setInputMask(QString());
                e->setText(text);
            };
            if (c.address) type("Ip address", c.address);
            if (c.nameserver) type("Nameserver", c.nameserver);
        }));
        EXPECT_EQ(sentSince(8435).size(), c.ipv4Sent ? 1u : 0u);
        EXPECT_EQ(ip, QString(c.handed));
        // The parameter record goes out unchanged in every case, including the one with the
        // malformed address.
        EXPECT_EQ(sent(), record);
        closeTab();
    }
}

TEST_P(Vn16Params, TheTabsParametersButtonOpensThePage)
{
    ASSERT_TRUE(openWith(awkward()));
    QPushButton *b = command("Parameters");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled());
    ModalDriver a;
    a.handlers = {answerParams({}, true)};
    // This test bypasses run(), so it must set the mark itself before the click; sentSince and
    // sent() count from it.
    from = mark();
    click(b);
    EXPECT_EQ(sentSince(8202).size(), 1u);
    EXPECT_EQ(sent(), record);
}

// 15 is the VN-16 and 21 the VN-17. A further code needs changes above: vn17() takes anything but
// 21 for a VN-16, while modelName takes anything but 15 for a VN17.
INSTANTIATE_TEST_SUITE_P(Models, Vn16Params, ::testing::Values(15, 21), modelName);

} // namespace
