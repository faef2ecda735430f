// The BW-3x parameter page against a simulated BW-3x: an untouched OK writes back
// the bytes read in every mode, edits reach their fields and commands in their
// order and only where the page may write them, files and converters.
#include "tests/instruments/bw3x_fixture.h"

#include "deviceui/params_dialog.h"
#include "instruments/bw3x/bw35_params.h"
#include "tests/app/box_answerer.h"
#include "tests/support/shown_number.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidgetItem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using orvsim::Bw3xSetup;
using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using testsupport::BoxAnswerer;
using testsupport::localNumber;
using testsupport::TempDir;

namespace {

// The editor of the first row labelled `label` below a row labelled `section`
// (anywhere for an empty section).
QWidget *editorOf(ParamsDialog *d, const QString &label, const QString &section = QString())
{
    // Depth-first search in display order. `inside` becomes true at the section row and is handed
    // down to the whole subtree. A row whose text matches but which has no widget in column 1 does
    // not end the search, because a heading may share its label with an editor further down. The
    // result is null when nothing matches.
    std::function<QWidget *(QTreeWidgetItem *, bool)> walk = [&](QTreeWidgetItem *item, bool inside) -> QWidget * {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *c = item->child(i);
            const bool in = inside || c->text(0) == section;
            if (in && c->text(0) == label)
                if (QWidget *w = d->tree()->itemWidget(c, 1)) return w;
            if (QWidget *w = walk(c, in)) return w;
        }
        return nullptr;
    };
    // An empty section starts the walk already inside, so the first editor with that label
    // anywhere in the tree wins. Name a section for labels that occur in more than one block, such
    // as "Segments" or "mV".
    return walk(d->tree()->invisibleRootItem(), section.isEmpty());
}

QStringList labels(ParamsDialog *d)
{
    QStringList out;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            // A hidden row is left out of the list, but its children are still walked and appear
            // unless they are hidden themselves.
            if (!item->child(i)->isHidden()) out << item->child(i)->text(0);
            walk(item->child(i));
        }
    };
    walk(d->tree()->invisibleRootItem());
    return out;
}

template <class T>
T *as(QWidget *w)
{
    // qobject_cast yields null both for a missing editor and for one of another class. The check
    // has to be an EXPECT, since gtest's ASSERT macros need a function returning void. Callers use
    // the pointer at once, so the label must exist with the expected editor type.
    auto *t = qobject_cast<T *>(w);
    EXPECT_NE(t, nullptr);
    return t;
}

class Bw3xParams : public bw3xtest::Bw3xTest {
protected:
    // Runs the page as `mode` with `edit` applied to the dialog, accepted
    // (or cancelled); returns what show() returned.
    bool run(Permissions::Mode mode, bool standby, const std::function<void(ParamsDialog *)> &edit = {},
             bool accept = true)
    {
        // The page is built anew for each run, so nothing carries over between two runs in one
        // test except what the simulator holds.
        BW35Params page(tab->p2Protocol(), tab->p3Protocol(), tab->p4Protocol(), Permissions(mode));
        bw3xtest::ModalLook<ParamsDialog> look(
            [&](ParamsDialog *d) {
                dialog = d;
                // The labels are taken before `edit` runs, so they describe the page as it opened
                // and not as the edits left it.
                seenLabels = labels(d);
                flags = (d->findChild<QPushButton *>("save_button") ? 1 : 0);
                // `edit` is the parameter here and hides the fixture's edit(), which reply() and
                // revision() call to reach the simulator. It may be empty, and calling an empty
                // std::function would throw.
                if (edit) edit(d);
            },
            accept);
        const bool shown = page.show("BW-3x", standby);
        dialogs = look.seen;
        return shown;
    }
    Bytes reply(int code)
    {
        // Codes below 8000 are looked up in the P2 records and the rest in the P4 records, so 1012
        // comes from the first and 8004 from the second. The bytes are copied out inside edit(),
        // and the result does not follow later changes to the simulator.
        Bytes b;
        edit([&](Instrument &in) {
            b = code < 8000 ? in.state<orvsim::P2Records>().replies[uint16_t(code)]
                            : in.state<orvsim::P4Records>().replies[uint16_t(code)];
        });
        return b;
    }
    uint32_t revision()
    {
        uint32_t r = 0;
        edit([&](Instrument &in) { r = orvsim::p3State(in).model_rev; });
        return r;
    }

    ParamsDialog *dialog = nullptr;
    // Filled only when a dialog opens, so after a run that fails to read it still holds the labels
    // of an earlier one. `dialogs` is set on every run and tells the two situations apart.
    QStringList seenLabels;
    int flags = 0;
    int dialogs = 0;
};

// `standby` goes both to the simulator and to the page, which keeps the two in agreement. `name`
// becomes part of the test name, so it must be unique and made of letters and digits.
struct ModeCase {
    const char *name;
    Permissions::Mode mode;
    bool standby;
};

class Bw3xUntouched : public Bw3xParams, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(Bw3xUntouched, OkWritesBackTheBytesReadAndNoIdentity)
{
    const ModeCase &c = GetParam();
    Bw3xSetup s;
    s.standby = c.standby;
    ASSERT_TRUE(open(s));
    // The replies are kept before the page runs, as the reference for what it has to send back.
    // The mark comes after opening, so traffic from connecting is not counted.
    const Bytes p4 = reply(8004), p2 = reply(1012);
    const size_t from = mark();
    EXPECT_TRUE(run(c.mode, c.standby));
    EXPECT_EQ(dialogs, 1);
    // The P4 block is written in either state, the slave board only in standby. A standby case
    // therefore expects 8005, 1021, 1022 in that order, and the others 8005 alone.
    std::vector<int> expected = {8005};
    if (c.standby) expected.insert(expected.end(), {1021, 1022});
    std::vector<int> writes;
    // Only the four known reads are dropped. Whatever else was sent stays in the list, so an
    // unexpected request of any kind fails the comparison.
    for (int code : codesSince(from))
        if (code != 8007 && code != 8008 && code != 8004 && code != 1012) writes.push_back(code);
    EXPECT_EQ(writes, expected) << "no 8105, 8104 or 8003";
    const auto set = requestsSince(from, 8005);
    ASSERT_EQ(set.size(), 1u);
    // 8005 carries the first 488 bytes of the 8004 reply. Comparing whole vectors checks the
    // length as well as the content.
    EXPECT_EQ(set[0].payload, Bytes(p4.begin(), p4.begin() + 488)) << "0xA5 in every gap";
    if (c.standby) {
        EXPECT_EQ(requestsSince(from, 1021).at(0).payload, p2);
        EXPECT_TRUE(waitConsole("Slave parameters set: OK"));
    }
    EXPECT_TRUE(waitConsole("Parameters set: OK"));

    // Relies on the order of the modes: MASTER and UBERGURU both pass, USER does not. The identity
    // rows need this level, while the maker's row needs UBERGURU itself and the password needs
    // standby on top of that.
    const bool master = c.mode >= Permissions::MASTER;
    EXPECT_EQ(seenLabels.contains("Serial number"), master);
    EXPECT_EQ(seenLabels.contains("CPU revision"), master);
    EXPECT_EQ(seenLabels.contains("BW-35"), master);
    EXPECT_EQ(seenLabels.contains("Maltrove serial number"), c.mode == Permissions::UBERGURU);
    EXPECT_EQ(seenLabels.contains("Password"), c.mode == Permissions::UBERGURU && c.standby);
    EXPECT_EQ(seenLabels.contains("Slave"), c.standby);
    // contains() compares whole strings, so the long notice does not count as "Slave". Exactly one
    // of the two headings is expected in each case.
    EXPECT_EQ(seenLabels.contains("Slave - ONLY IN STANDBY\nPLEASE TURN OFF THE DEVICE"), !c.standby);
    EXPECT_TRUE(seenLabels.contains("Display live time instead neutrons"));
}

INSTANTIATE_TEST_SUITE_P(Modes, Bw3xUntouched,
                         ::testing::Values(ModeCase{"User", Permissions::USER, true},
                                           ModeCase{"Master", Permissions::MASTER, true},
                                           ModeCase{"Guru", Permissions::UBERGURU, true},
                                           ModeCase{"GuruNotInStandby", Permissions::UBERGURU, false},
                                           ModeCase{"MasterNotInStandby", Permissions::MASTER, false}),
                         [](const ::testing::TestParamInfo<ModeCase> &i) { return std::string(i.param.name); });

// One edit of the page and everything it should cause. `answers` are handed to the message boxes
// that follow the OK, and `revision` uses 0 to mean that the value read before the run must still
// be there.
struct WriteCase {
    const char *name;
    Permissions::Mode mode;
    std::function<void(ParamsDialog *)> edit;
    std::deque<QMessageBox::StandardButton> answers;
    // The test removes 8004 and 1012 before comparing, so these lists hold 8007 and 8008 but not
    // the two parameter reads.
    std::vector<int> writes;  // request codes after the dialog, reads included
    uint32_t revision;        // the instrument's revision after OK (0: unchanged)
    const char *line;         // a console line expected (null: none)
};

void tick(ParamsDialog *d, const char *label, const char *section = "")
{
    // setChecked() also works on a disabled box, so a tick by itself does not prove that the user
    // could have made it.
    as<QCheckBox>(editorOf(d, label, section))->setChecked(true);
}
void text(ParamsDialog *d, const char *label, const QString &t)
{
    QLineEdit *e = as<QLineEdit>(editorOf(d, label));
    e->selectAll();
    e->clear();
    e->setText(t);
}

class Bw3xWrites : public Bw3xParams, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Bw3xWrites, InTheirOrderAndOnlyWhereThePageMayWrite)
{
    const WriteCase &c = GetParam();
    ASSERT_TRUE(open());  // revision 0x00010101: BW-35, GM, CPU revision B
    orvsim::useWrittenSerial(*sim);
    const uint32_t before = revision();
    // Must exist before the page runs, because the boxes it answers come up while run() is still
    // under way.
    BoxAnswerer boxes(c.answers);
    const size_t from = mark();
    EXPECT_TRUE(run(c.mode, true, c.edit));
    std::vector<int> codes;
    for (int code : codesSince(from))
        if (code != 8004 && code != 1012) codes.push_back(code);
    EXPECT_EQ(codes, c.writes);
    // The cancelled cases give 0 and so compare with `before`, which proves that a refused model
    // change leaves the instrument's revision as it was.
    EXPECT_EQ(revision(), c.revision ? c.revision : before);
    if (c.line) {
        EXPECT_TRUE(waitConsole(c.line)) << c.line;
    }
}

// How to read the code lists: the leading 8007, 8008 are the page's opening reads. A second 8008
// or 8007 is the re-read ahead of a model or serial change, and 8105 or 8104 follows only if the
// box is answered with Ok. Cancel drops that one write, and the ordinary writes still go out.
// Identity comes before 8005 and the clock (8003) comes last. A serial of three characters causes
// neither a re-read nor a write.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bw3xWrites,
    ::testing::Values(
        // The model: re-read, the "Erasing memory" notice, the write; bits no row owns stay.
        WriteCase{"Model", Permissions::MASTER, [](ParamsDialog *d) { tick(d, "BW-53"); },
                  {QMessageBox::Ok}, {8007, 8008, 8008, 8105, 8005, 1021, 1022}, 0x00010103, "Model revision set: OK"},
        WriteCase{"ModelCancelled", Permissions::MASTER, [](ParamsDialog *d) { tick(d, "BW-53"); },
                  {QMessageBox::Cancel}, {8007, 8008, 8008, 8005, 1021, 1022}, 0, nullptr},
        // The VN-8's own detector rows own the counter and neutron bits.
        WriteCase{"Vn8WithNeutrons", Permissions::MASTER,
                  [](ParamsDialog *d) {
                      tick(d, "VN-8");
                      // The section picks the row below VN-8 and not the first one of that name.
                      // From 0x00010101 the two ticks give 0x00010206: the low two bytes change
                      // and the board byte 0x01 above them stays.
                      tick(d, "Has neutrons", "VN-8");
                  },
                  {QMessageBox::Ok}, {8007, 8008, 8008, 8105, 8005, 1021, 1022}, 0x00010206, nullptr},
        WriteCase{"Boards", Permissions::MASTER,
                  [](ParamsDialog *d) {
                      // From 0x00010101 the result is 0x02040501. Index 4 replaces the CPU byte
                      // 0x01 with 0x04, index 2 puts 0x02 in the top byte, and the Hamamatsu tick
                      // turns 0x01 into 0x05. The model byte 0x01 is kept.
                      as<QComboBox>(editorOf(d, "CPU revision"))->setCurrentIndex(4);
                      as<QComboBox>(editorOf(d, "PWS revision"))->setCurrentIndex(2);
                      tick(d, "Has Hamamatsu");
                  },
                  {QMessageBox::Ok}, {8007, 8008, 8008, 8105, 8005, 1021, 1022}, 0x02040501, nullptr},
        WriteCase{"Serial", Permissions::MASTER, [](ParamsDialog *d) { text(d, "Serial number", "9ABC"); },
                  {QMessageBox::Ok}, {8007, 8008, 8007, 8104, 8005, 1021, 1022}, 0, "Master serial number set: OK"},
        WriteCase{"SerialCancelled", Permissions::MASTER, [](ParamsDialog *d) { text(d, "Serial number", "9ABC"); },
                  {QMessageBox::Cancel}, {8007, 8008, 8007, 8005, 1021, 1022}, 0, nullptr},
        // Model and serial in one dialog: the model only; the serial needs a second OK.
        WriteCase{"ModelAndSerial", Permissions::MASTER,
                  [](ParamsDialog *d) {
                      // Both edits are made, yet the expected codes equal those of the plain model
                      // case: no second 8007 and no 8104. One answer is enough, as only the
                      // model's box comes up.
                      tick(d, "BW-53");
                      text(d, "Serial number", "9ABC");
                  },
                  {QMessageBox::Ok}, {8007, 8008, 8008, 8105, 8005, 1021, 1022}, 0x00010103, nullptr},
        WriteCase{"ShortSerial", Permissions::MASTER, [](ParamsDialog *d) { text(d, "Serial number", "9AB"); }, {},
                  {8007, 8008, 8005, 1021, 1022}, 0, "Invalid Master serial number!"},
        WriteCase{"Clock", Permissions::USER, [](ParamsDialog *d) { tick(d, "Set current time"); }, {},
                  {8007, 8008, 8005, 1021, 1022, 8003}, 0, "Time: OK"},
        WriteCase{"SaveAsDefaults", Permissions::USER, [](ParamsDialog *d) { tick(d, "Save as defaults", "actual"); },
                  {}, {8007, 8008, 8005, 1021, 1022}, 0, "Slave parameters actual -> defaults set: OK"}),
    [](const ::testing::TestParamInfo<WriteCase> &i) { return std::string(i.param.name); });

TEST_F(Bw3xParams, EditedFieldsReachTheirBytesAndOnlyThose)
{
    ASSERT_TRUE(open({}, [](Instrument &in) {
        Bytes &p = in.state<orvsim::P4Records>().replies[8004];
        std::memcpy(p.data() + 346, "12345\0\0\0\0\0\0\0", 12);  // a GPS pin of five digits
        orvsim::put16(p, 460, 0xFFF0);                            // bits the page has no row for
    }));
    // Read after open(), so it already contains the patched pin and the 0xFFF0.
    const Bytes read = reply(8004);
    const size_t from = mark();
    EXPECT_TRUE(run(Permissions::MASTER, true, [](ParamsDialog *d) {
        // The row pads the five stored digits to ten. Since the pin is not edited, the bytes
        // written back must remain the stored "12345" and not the padded text, which the
        // comparison with `expected` checks.
        EXPECT_EQ(as<QLineEdit>(editorOf(d, "GPS pin"))->text(), "0000012345");
        EXPECT_EQ(as<QLineEdit>(editorOf(d, "GPS pin"))->echoMode(), QLineEdit::Password);
        tick(d, "Display area instead amplitude");
        as<QDoubleSpinBox>(editorOf(d, "2", "lin_params"))->setValue(-0.125);
        text(d, "BT HF address", "01:02::04:05:06");
        as<QSpinBox>(editorOf(d, "Segments", "actual"))->setValue(1234);
        as<QDoubleSpinBox>(editorOf(d, "Peak position of Cs137", "defaults"))->setValue(0.53);
    }));
    Bytes expected(read.begin(), read.begin() + 488);
    // The tick sets the lowest bit only: 0xFFF0 becomes 0xFFF1. Rebuilding the word from the
    // visible rows alone would lose the upper bits.
    orvsim::put16(expected, 460, 0xFFF1);
    // Row "2" counts from zero, so it is the third four-byte float: 388 + 2 * 4 = 396. The value
    // -0.125 is exact in a float, which lets the bytes be compared directly.
    orvsim::putf(expected, 388 + 8, -0.125f);
    // The empty group in "01:02::04:05:06" is written as 0, and the groups after it keep their
    // places.
    const uint8_t hf[6] = {1, 2, 0, 4, 5, 6};
    std::memcpy(expected.data() + 280, hf, 6);
    EXPECT_EQ(requestsSince(from, 8005).at(0).payload, expected);
    const Bytes slave = requestsSince(from, 1021).at(0).payload;
    // The slave payload holds the defaults block at 0 and the actual block at 64. "Segments" of
    // the actual block is thus at 64 + 20, while the Cs137 position edited in the defaults block
    // is at 30.
    EXPECT_EQ(orvsim::get16(slave, 64 + 20), 1234);
    EXPECT_EQ(orvsim::get16(slave, 30), 53) << "0.53 is 53 hundredths";
    Bytes slaveExpected = reply(1012);
    orvsim::put16(slaveExpected, 64 + 20, 1234);
    orvsim::put16(slaveExpected, 30, 53);
    EXPECT_EQ(slave, slaveExpected);
}

TEST_F(Bw3xParams, NewPinIsWrittenAsItsTenCharacters)
{
    ASSERT_TRUE(open());
    const size_t from = mark();
    EXPECT_TRUE(run(Permissions::USER, false, [](ParamsDialog *d) { text(d, "GPS pin", "987654"); }));
    const Bytes sent = requestsSince(from, 8005).at(0).payload;
    // The pin field is 12 bytes at 346. A new pin goes out as typed and zero-filled, without the
    // leading zeros an existing one is shown with. The explicit length keeps the zero bytes in the
    // expected string.
    EXPECT_EQ(std::string(sent.begin() + 346, sent.begin() + 358), std::string("987654\0\0\0\0\0\0", 12));
    // The pin must not show up in the console, which otherwise reports what the page does.
    EXPECT_THAT(consoleText().toStdString(), ::testing::Not(::testing::HasSubstr("987654")));
}

TEST_F(Bw3xParams, MakerCodeInBothTextsOnlyWhenTheTextHoldsOne)
{
    Bw3xSetup s;
    // This text has 17 characters, the last four being the code: "BW35-SLAVE-V2" followed by
    // "A1B2". The actual text is deliberately a different one without a code.
    s.defaults.text = "BW35-SLAVE-V2A1B2";
    s.actual.text = "other";
    ASSERT_TRUE(open(s));
    size_t from = mark();
    EXPECT_TRUE(run(Permissions::UBERGURU, true, [](ParamsDialog *d) {
        EXPECT_EQ(as<QLineEdit>(editorOf(d, "Maltrove serial number"))->text(), "A1B2");
        EXPECT_EQ(as<QLineEdit>(editorOf(d, "Password", "actual"))->text(), "");
        text(d, "Maltrove serial number", "C3D4");
    }));
    Bytes sent = requestsSince(from, 1021).at(0).payload;
    EXPECT_EQ(std::string(sent.begin(), sent.begin() + 18), std::string("BW35-SLAVE-V2C3D4\0", 18));
    // The actual text was "other" and now equals the defaults text with the new code, so the edit
    // replaces the whole text and not only four characters. The 18th byte is the terminating zero.
    EXPECT_EQ(std::string(sent.begin() + 64, sent.begin() + 82), std::string("BW35-SLAVE-V2C3D4\0", 18));

    // A text of 16 characters holds no code: the row is read-only.
    edit([](Instrument &in) { std::memcpy(in.state<orvsim::P2Records>().replies[1012].data(), "SHORT-TEXT-16CHR\0\0", 18); });
    const Bytes before = reply(1012);
    from = mark();
    EXPECT_TRUE(run(Permissions::UBERGURU, true, [](ParamsDialog *d) {
        EXPECT_FALSE(editorOf(d, "Maltrove serial number")->isEnabled());
    }));
    // With the row disabled neither text is touched, so the slave block goes back exactly as it
    // was read.
    EXPECT_EQ(requestsSince(from, 1021).at(0).payload, before);

    // Not in standby the row says so, read-only.
    EXPECT_TRUE(run(Permissions::UBERGURU, false, [](ParamsDialog *d) {
        QWidget *row = editorOf(d, "Maltrove serial number");
        EXPECT_FALSE(row->isEnabled());
        EXPECT_EQ(as<QLineEdit>(row)->text(), "ONLY IN STANDBY (CHR)");
    }));
}

TEST_F(Bw3xParams, NoIdentityWithoutAGoodRevisionOrAnEightCharacterSerial)
{
    // Queued before open(), so that 8008 is already being refused when the session starts.
    faultsBefore.push_back(Fault{FaultKind::Refuse, -1, 8008});
    ASSERT_TRUE(open());
    // The reply is eight bytes long but holds only four characters, which is not enough for the
    // serial row to be editable.
    sim->setHandler(8007, [](Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(orvsim::text("2ABC", 8)); });
    BoxAnswerer boxes;
    const size_t from = mark();
    EXPECT_TRUE(run(Permissions::UBERGURU, true, [](ParamsDialog *d) {
        for (const char *row : {"BW-35", "Has Hamamatsu", "CPU revision", "Serial number"})
            EXPECT_FALSE(editorOf(d, row)->isEnabled()) << row;
        // Read-only editors that changed anyway (a file, a slip) are not written.
        as<QCheckBox>(editorOf(d, "BW-53"))->setChecked(true);
        as<QLineEdit>(editorOf(d, "Serial number"))->setText("XY");
    }));
    for (int code : codesSince(from)) {
        EXPECT_NE(code, 8105);
        EXPECT_NE(code, 8104);
    }
    // No answers were supplied because no box may appear: the page has to drop these changes
    // before it asks about them.
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(Bw3xParams, ReadFailureShowsNoDialogAndCancelWritesNothing)
{
    ASSERT_TRUE(open());
    sim->addFault(Fault{FaultKind::Refuse, 1, 8004});
    EXPECT_FALSE(run(Permissions::MASTER, true));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(waitConsole("Params read error!"));
    // A failed slave read stops the page just as a failed 8004 does, even though the main
    // parameters could be read.
    sim->addFault(Fault{FaultKind::Refuse, 1, 1012});
    EXPECT_FALSE(run(Permissions::MASTER, true));
    EXPECT_EQ(dialogs, 0);

    const size_t from = mark();
    EXPECT_FALSE(run(Permissions::MASTER, true, [](ParamsDialog *d) { tick(d, "Set current time"); }, false));
    // The full list of requests, reads included. The ticked clock sends no 8003, since edits take
    // effect only after OK.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8007, 8008, 8004, 1012}));
}

TEST_F(Bw3xParams, ConvertersShowMillivoltsAndVoltsOfTheirOwnBlock)
{
    using instruments_detail::HVSeg2V;
    using instruments_detail::LLDSeg2mV;
    // The low level scale is proportional: 1000 * 2430 / 4096 = 593.26. The high voltage scale has
    // an offset, so 0 segments give 13.10 V and 1000 give 956.50 + 13.10 = 969.60 V.
    const struct {
        unsigned short seg;
        const char *mV, *V;
    } cases[] = {{4096, "2430.00", "3930.92"}, {1000, "593.26", "969.60"}, {0, "0.00", "13.10"}};
    for (const auto &c : cases) {
        EXPECT_EQ(QString::number(LLDSeg2mV::seg2mV(c.seg), 'f', 2), c.mV);
        EXPECT_EQ(QString::number(HVSeg2V::seg2V(c.seg), 'f', 2), c.V);
    }

    ASSERT_TRUE(open());
    QString actualmV, defaultsmV, actualV, defaultsV;
    QLocale shownIn;
    EXPECT_FALSE(run(
        Permissions::MASTER, true,
        [&](ParamsDialog *d) {
            // The editors show numbers in their own locale, possibly with a decimal comma. The
            // expected text is therefore formed with the editor's locale and not with a fixed
            // point.
            shownIn = editorOf(d, "mV", "actual")->locale();
            auto mv = [&](const char *section) { return as<QDoubleSpinBox>(editorOf(d, "mV", section))->text(); };
            const QString before = mv("defaults");
            as<QSpinBox>(editorOf(d, "Segments", "actual"))->setValue(4096);
            // The neutron discriminator is changed after "Segments" to show that mV follows the
            // latter alone: it must still read 2430.00, the value for 4096.
            as<QSpinBox>(editorOf(d, "Neutron low level discriminator", "actual"))->setValue(7);
            as<QSpinBox>(editorOf(d, "Segments HV", "actual"))->setValue(1000);
            // The texts are copied out here because the editors can be relied on only while the
            // dialog is open. The dialog is then cancelled, which is why run() returns false.
            actualmV = mv("actual");
            defaultsmV = mv("defaults");
            EXPECT_EQ(defaultsmV, before);
            actualV = as<QDoubleSpinBox>(editorOf(d, "V", "actual"))->text();
            defaultsV = as<QDoubleSpinBox>(editorOf(d, "V", "defaults"))->text();
        },
        false));
    EXPECT_EQ(actualmV, localNumber(shownIn, "2430.00"));
    EXPECT_EQ(defaultsmV, localNumber(shownIn, QString::number(LLDSeg2mV::seg2mV(1000), 'f', 2)))
        << "the defaults block: 1000 segments";
    EXPECT_EQ(actualV, localNumber(shownIn, "969.60"));
    // The defaults block has 800 segments, about 778.30 V, and must not follow the 1000 set in the
    // actual block.
    EXPECT_EQ(defaultsV, localNumber(shownIn, QString::number(HVSeg2V::seg2V(800), 'f', 2)));
}

TEST_F(Bw3xParams, SaveAndLoadKeepWhatWasReadAndLeaveReadOnlyRowsAlone)
{
    TempDir dir;
    ASSERT_TRUE(open());
    const QString file = QString::fromStdString(dir.file("params.txt"));
    const QString report = QString::fromStdString(dir.file("slave.asc"));
    const Bytes p4 = reply(8004), p2 = reply(1012);
    QString defaultFile;
    size_t from = mark();
    EXPECT_TRUE(run(Permissions::MASTER, true, [&](ParamsDialog *d) {
        EXPECT_TRUE(d->saveToFile(file));
        // The two calls differ only in the path, and that decides the format: "name = value" lines
        // for the first file, a report with aligned labels for the second.
        EXPECT_TRUE(d->saveToFile(report));
    }));
    ASSERT_TRUE(QFile::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString saved = QString::fromLatin1(f.readAll());
    f.close();
    EXPECT_TRUE(saved.contains("SlaveParams.actual.LLDiscr = 1000"));
    EXPECT_TRUE(saved.contains("SlaveParams.actual.ppCs137 = 22050"));
    EXPECT_FALSE(saved.contains("gps_pin")) << "a secret row stays out of files";
    EXPECT_FALSE(saved.contains("Params.model")) << "no identity in a file another instrument may load";
    QFile r(report);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_TRUE(QString::fromLatin1(r.readAll()).startsWith("Flags:              18\n"));

    // Loaded back, nothing differs from what was read; a value for a read-only row is not taken.
    ASSERT_TRUE(f.open(QIODevice::Append | QIODevice::Text));
    // Added after the saved lines. mV is derived from the segments, so the row must go on showing
    // 593.26 for 1000 segments and not 5.
    f.write("SlaveParams.actual.mv = 5\n");
    f.close();
    from = mark();
    QString mv;
    QLocale shownIn;
    EXPECT_TRUE(run(Permissions::MASTER, true, [&](ParamsDialog *d) {
        EXPECT_TRUE(d->loadFromFile(file));
        mv = as<QDoubleSpinBox>(editorOf(d, "mV", "actual"))->text();
        shownIn = editorOf(d, "mV", "actual")->locale();
    }));
    EXPECT_EQ(mv, localNumber(shownIn, QString::number(instruments_detail::LLDSeg2mV::seg2mV(1000), 'f', 2)));
    EXPECT_EQ(requestsSince(from, 8005).at(0).payload, Bytes(p4.begin(), p4.begin() + 488));
    // The round trip through text must not alter a single byte, whether by rounding, by
    // reformatting or by the rows left out of the file.
    EXPECT_EQ(requestsSince(from, 1021).at(0).payload, p2);
}

TEST_F(Bw3xParams, DialogTitleAndButtonsByMode)
{
    ASSERT_TRUE(open());
    QString title, name;
    bool save = false;
    run(Permissions::MASTER, true, [&](ParamsDialog *d) {
        title = d->windowTitle();
        name = d->name();
        // Counts every push button in the dialog: a master gets more than two, a user at most two.
        save = d->findChildren<QPushButton *>().size() > 2;
    });
    EXPECT_EQ(title, "BW-3x params");
    EXPECT_EQ(name, "BW-3x params");
    EXPECT_TRUE(save);
    run(Permissions::USER, true, [&](ParamsDialog *d) { save = d->findChildren<QPushButton *>().size() > 2; });
    EXPECT_FALSE(save);
}

TEST_F(Bw3xParams, TheTabAsksForStandbyAtEveryPress)
{
    Bw3xSetup s;
    s.standby = false;
    ASSERT_TRUE(open(s));
    QStringList seen;
    {
        // This test presses the tab's own button and does not use run(), because run() is told the
        // standby state while the tab has to ask for it. The inner scope ends this look before the
        // next one is created.
        bw3xtest::ModalLook<ParamsDialog> look([&](ParamsDialog *d) { seen = labels(d); });
        click(command("Parameters"));
    }
    EXPECT_TRUE(seen.contains("Slave - ONLY IN STANDBY\nPLEASE TURN OFF THE DEVICE"));
    // Switched off since: the slave board shows, and is written on OK.
    edit([](Instrument &in) { orvsim::put32(in.state<orvsim::P4Records>().replies[8006], 4, 0); });
    const size_t from = mark();
    {
        bw3xtest::ModalLook<ParamsDialog> look([&](ParamsDialog *d) { seen = labels(d); }, true);
        click(command("Parameters"));
    }
    EXPECT_TRUE(seen.contains("Slave"));
    // One 8006 after the mark shows that the state is asked for at this press and not remembered
    // from the first, which had found the device switched on.
    EXPECT_EQ(requestsSince(from, 8006).size(), 1u);
    EXPECT_EQ(requestsSince(from, 1021).size(), 1u);
    // Switched on again: the notice, and the slave board is left alone.
    edit([](Instrument &in) { orvsim::put32(in.state<orvsim::P4Records>().replies[8006], 4, 0x1000); });
    const size_t again = mark();
    {
        // No callback is needed: the dialog is simply accepted, and the requests tell whether the
        // slave board was written.
        bw3xtest::ModalLook<ParamsDialog> look({}, true);
        click(command("Parameters"));
    }
    EXPECT_TRUE(requestsSince(again, 1021).empty());
}

} // namespace
