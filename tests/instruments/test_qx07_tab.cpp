// The QX-07 and QX-03v2 tabs on simulated instruments, and the QX-07 "Data"
// page's listing and deletion under both storage schemes.
#include "device/p13_protocol.h"
#include "device/p3_protocol.h"
#include "device/p6_protocol.h"
#include "device/pxx_device.h"
#include "instruments/qx03/qx03v2_device_ui.h"
#include "instruments/qx07/qx07_storage.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/qx07_fixture.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qx07test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The types come in the order in which the device holds its protocols, and the comparison below
// depends on that order.
std::vector<int> protocolTypes(const PXXDevice &device)
{
    std::vector<int> types;
    for (const auto &p : device.protocols()) types.push_back(p->type());
    return types;
}

class Qx07Tabs : public Qx07Test {};

// Types 5 and 10 lead to the same tab and the same protocols, so the tab cannot be told from the
// type number alone, and the model text comes from the tab.
TEST_F(Qx07Tabs, EachMeterGetsItsTabWithTheSharedSummary)
{
    struct Case {
        int type;
        const char *tabClass, *model;
        std::vector<int> protocols;
        QStringList pages;
    } cases[] = {
        {13, "QX07DeviceUI", "QX-07", {3, 13}, {"Commands", "Data"}},
        {5, "QX03V2DeviceUI", "QX-03v2", {3, 10}, {"Commands"}},
        {10, "QX03V2DeviceUI", "QX-03v2", {3, 10}, {"Commands"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Each case gets its own simulator, declared before the panel. The panel uses it while
        // connected and has to go first.
        orvsim::Simulator s(orvsim::configForType(c.type));
        auto p = std::make_unique<DevicePanel>();
        ASSERT_TRUE(paneltest::connectPanel(*p, s));
        auto *t = qobject_cast<P3BaseDeviceUI *>(p->deviceUI());
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->metaObject()->className(), c.tabClass);
        EXPECT_EQ(t->devClass(), c.model);
        EXPECT_EQ(protocolTypes(*p->device()), c.protocols);
        QStringList pages;
        for (int i = 0; i < t->form()->tab_widget->count(); ++i) pages << t->form()->tab_widget->tabText(i);
        EXPECT_EQ(pages, c.pages);
        QTreeWidget *summary = t->form()->device_summary;
        ASSERT_EQ(summary->topLevelItemCount(), 4);
        EXPECT_EQ(summary->topLevelItem(0)->text(1), c.model);
        EXPECT_EQ(summary->topLevelItem(1)->text(1), QString::fromStdString(orvsim::configForType(c.type).serial));
        EXPECT_EQ(summary->topLevelItem(2)->text(1), "3.14");
        EXPECT_EQ(summary->topLevelItem(3)->text(1), "17.05.2024 13:45:30");
        QStringList commands;
        for (QPushButton *b : t->form()->commands_box->findChildren<QPushButton *>()) commands << b->text();
        EXPECT_THAT(commands, ElementsAre("Restart", "Disconnect"));
        EXPECT_EQ(t->form()->summary_tab_widget->count(), 1);
        // The page asks nothing of the instrument until it is told to.
        EXPECT_EQ(s.requestCount(8402), 0);
        // The panel is destroyed explicitly and the pending events are run while the simulator
        // still exists; otherwise deferred deletions could run only in the next case, against a
        // different simulator.
        p.reset();
        paneltest::drain();
    }
}

TEST_F(Qx07Tabs, ConstructionSendsNothing)
{
    PXXDevice device;
    ASSERT_TRUE(devicetest::connectDevice(device, sim));
    auto p3 = std::make_shared<P3Protocol>();
    auto p13 = std::make_shared<P13Protocol>();
    auto p6 = std::make_shared<P6Protocol>();
    ASSERT_TRUE(device.registerProtocol(p3));
    ASSERT_TRUE(device.registerProtocol(p13));
    // Registering protocols may leave events behind. They are run before the count is taken, so
    // that their requests are not blamed on the tabs.
    paneltest::drain();
    const int before = sim.requestCount();
    {
        QX07DeviceUI qx07(p3, p13);
        QX03V2DeviceUI qx03(p3, p6);
        // Run inside the block, so that anything the constructors queued is delivered while both
        // tabs are alive. The drain after the block does the same for what their destruction
        // leaves.
        paneltest::drain();
    }
    paneltest::drain();
    EXPECT_EQ(sim.requestCount(), before);
}

class Qx07Listing : public Qx07Test {
protected:
    // Three records as the instrument keeps them in every scheme.
    void addFixture()
    {
        // The first argument is the slot in the instrument's table, the builder's argument the id
        // in the record. They differ on purpose: slot 4 holds id 12. A name such as record 4 is
        // built from the slot and one such as meas0012.dat from the id, so a mix-up of the two
        // shows in the requests.
        add(4, RecordBuilder(12, {2023, 1, 2, 3, 4, 5})
                   .discrete(0, values({1, 2, 4}))
                   .discrete(4, values({0.5f}))
                   .gps(49.5f, 16.25f, 231.5f)
                   .text("Outcrop"));
        add(1, RecordBuilder(7, {2024, 11, 30, 23, 59, 58}).scanner(11, values({1, 2, 3})).density(2.6f).voiceNote(
                   orvsim::qx07::demoWav()));
        // Gives no date, so the row expected below shows the builder's default one.
        add(9, RecordBuilder(30).block(31, Bytes(2000, 0)).discrete(0, values({1})).picture(orvsim::qx07::demoJpeg()));
    }
};

// The scheme only decides where a record is read from; the rows must not differ. They are sorted
// by id, although the slots were filled in another order.
TEST_F(Qx07Listing, TheFixtureRecordsGiveTheSameRowsUnderEveryFirmware)
{
    addFixture();
    open("0.93");
    const std::vector<QStringList> want = {
        {"7", "2024/11/30", "23:59:58", "Scanner Cond 100kHz", "2.60 g/cm3", "", "", "", "", ""},
        {"12", "2023/01/02", "03:04:05", "Meas Susc 1kHz, Meas Cond 10kHz", "", "",
         QString::fromUtf8("49\xc2\xb0" "30'0.00N"), QString::fromUtf8("16\xc2\xb0" "15'0.00E"), "231.5m", "Outcrop"},
        {"30", "2024/05/17", "13:45:30", "IP, Meas Susc 1kHz", "", "", "", "", "", ""},
    };
    struct Case {
        const char *firmware;
        std::vector<std::string> files;
    } cases[] = {
        {"0.93", {"0:/meas/meas0007.dat", "0:/meas/meas0012.dat", "0:/meas/meas0030.dat"}},
        {"1.13", {"2:/meas/meas0007.dat", "2:/meas/meas0012.dat", "2:/meas/meas0030.dat"}},
        {"1.20", {"record 1", "record 4", "record 9"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firmware);
        firmware(c.firmware);
        // The simulator keeps the requests of the whole test, so the position is noted and only
        // what follows it belongs to this case.
        const size_t from = sim.requests().size();
        readRecords();
        EXPECT_EQ(fileRequests(2, from), c.files);
        EXPECT_EQ(allRows(), want);
        // Row 0 is id 7, the one record with a voice note. Its cell text is empty because the
        // column holds a button, so the button has to be looked for separately.
        EXPECT_NE(playButton(0), nullptr);
        EXPECT_EQ(playButton(1), nullptr);
        EXPECT_EQ(model()->headerData(5, Qt::Horizontal).toString(), "Voice note");
    }
    EXPECT_TRUE(modal.boxes.isEmpty());
    EXPECT_EQ(table()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table()->selectionMode(), QAbstractItemView::SingleSelection);
}

// A version is not ordered as a decimal fraction: 0.114 is numerically below 0.93 and yet reads by
// slot, as 1.15 does. The step from drive 0: to drive 2: lies between 0.93 and 0.94, and the step
// to slots between 1.14 and 1.15.
TEST_F(Qx07Listing, TheFirmwareVersionChoosesTheFirstFileAsked)
{
    // Slot 0 and id 7 differ, so the first name asked for shows which of the two was used.
    add(0, RecordBuilder(7).discrete(0, values({1})));
    open();
    struct Case {
        const char *firmware;
        const char *first;  // null: nothing asked
    } cases[] = {
        {"1.14", "2:/meas/meas0007.dat"}, {"1.15", "record 0"}, {"0.93", "0:/meas/meas0007.dat"},
        {"0.94", "2:/meas/meas0007.dat"}, {"0.114", "record 0"}, {"", nullptr}, {"abc", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firmware);
        firmware(c.firmware);
        const size_t from = sim.requests().size();
        readRecords();
        const auto sizes = fileRequests(2, from);
        if (!c.first) {
            EXPECT_TRUE(sizes.empty());
            EXPECT_TRUE(fileRequests(3, from).empty());
            // The case before left one row, so an unusable version must also clear the old list
            // and not merely skip the reading.
            EXPECT_EQ(rows(), 0);
            continue;
        }
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes[0], c.first);
        EXPECT_EQ(rows(), 1);
    }
    EXPECT_THAT(consoleText().toStdString(), HasSubstr("Firmware version 'abc' is not a number; no records are read."));
}

TEST_F(Qx07Listing, RecordsComeInAscendingIdsAndTheLargeIdsAreCountedOnly)
{
    // Two records share id 5 and are added with slot 3 before slot 1. Equal ids are listed by
    // slot, so slot 1 comes first.
    add(3, RecordBuilder(5).text("third"));
    add(7, RecordBuilder(2).text("first"));
    add(1, RecordBuilder(5).text("second"));
    // The largest id used here is never requested, while the one below it is read as usual. It
    // still counts towards the total in the message further down.
    add(0, RecordBuilder(1048575).text("never"));
    add(9, RecordBuilder(1048574).text("last"));
    sim.withInstrument([](orvsim::Instrument &in) {
        orvsim::p13State(in).records[5] = {3, 0};  // deleted
        orvsim::p13State(in).records[6] = {0, 1};  // empty
    });
    open("1.20");
    const size_t from = sim.requests().size();
    readRecords();
    // Slots 0, 5 and 6 are missing: the large id, the deleted entry and the empty one.
    EXPECT_EQ(fileRequests(2, from), (std::vector<std::string>{"record 7", "record 1", "record 3", "record 9"}));
    std::vector<QString> texts;
    for (int r = 0; r < rows(); ++r) texts.push_back(row(r)[9]);
    EXPECT_THAT(texts, ElementsAre("first", "second", "third", "last"));

    // On a FatFs instrument the last record's file name is longer than the
    // instrument takes: it is not asked for, and it counts as not read.
    firmware("1.13");
    const size_t fatFrom = sim.requests().size();
    readRecords();
    // Both records with id 5 map to the same file name, so that file is asked for twice and still
    // gives two rows.
    EXPECT_EQ(fileRequests(2, fatFrom),
              (std::vector<std::string>{"2:/meas/meas0002.dat", "2:/meas/meas0005.dat", "2:/meas/meas0005.dat"}));
    EXPECT_EQ(rows(), 3);
    const std::string text = consoleText().toStdString();
    EXPECT_THAT(text, HasSubstr("Cannot read 2:/meas/meas1048574.dat: the instrument takes names of at most 21 "
                                "characters."));
    // The name with 1048574 has 23 characters, two over the limit, whereas four digits make 20.
    // The total of 5 is made up of ids 2, 5, 5, 1048574 and 1048575; deleted and empty entries are
    // not in it. Only 1048574 counts as unread, since 1048575 was never meant to be read.
    EXPECT_THAT(text, HasSubstr("1 of 5 records could not be read."));
    EXPECT_EQ(modal.texts(), QStringList{"1 of 5 records could not be read."});
}

// A record of about 450,000 bytes: one hundred and fourteen scanner profiles.
RecordBuilder largeRecord(uint32_t id)
{
    RecordBuilder r(id);
    for (int i = 0; i < 114; ++i) {
        Measurement m;
        // The value tells profile and position apart, since k stays below 1000, and all values are
        // small enough for a float to hold exactly. A chunk that is swapped, repeated or shifted
        // therefore cannot go unnoticed.
        for (int k = 0; k < 480; ++k) m.values.push_back(float(i * 1000 + k));
        // Cycles through the types 6 to 11.
        r.scanner(6 + i % 6, m);
    }
    return r;
}

TEST_F(Qx07Listing, ALargeRecordArrivesWholeInSmallChunksAndAFailedChunkLeavesItOut)
{
    const RecordBuilder big = largeRecord(2);
    add(0, RecordBuilder(1).text("small"));
    add(1, big);
    add(2, RecordBuilder(3).text("small too"));
    // Small chunks turn one transfer into more than a hundred requests, which gives the fault
    // below a place in the middle of a record.
    sim.withInstrument([](orvsim::Instrument &in) { orvsim::deviceFiles(in).read_chunk = 4096; });
    open("1.20");
    std::map<int32_t, Bytes> media;
    const Bytes circle = big.circle(media, 101);
    const Bytes fat = big.fatfs();
    ASSERT_GT(fat.size(), 450000u);

    // Reads through the tab's own protocols but past the page, so the raw bytes can be compared
    // before anything is parsed.
    qx07::Storage storage(tab->p3Protocol(), tab->p13Protocol());
    struct Case {
        const char *name;
        qx07::Form form;
        const Bytes &want;
    } reads[] = {{"record 1", qx07::Form::CircleBuffer, circle}, {"2:/meas/meas0002.dat", qx07::Form::FatFs, fat}};
    for (const auto &c : reads) {
        SCOPED_TRACE(c.name);
        QByteArray got;
        ASSERT_EQ(storage.readWhole(c.name, c.form, got), qx07::Storage::Whole);
        // On a mismatch this reports only that the comparison was false, not two arrays of 450,000
        // bytes.
        EXPECT_TRUE(got == QByteArray(reinterpret_cast<const char *>(c.want.data()), int(c.want.size())));
    }
    // Each request of a part names its chunk's length and offset.
    const auto o = opens("record 1");
    // The record is fetched in parts of 196608 bytes, which is 48 chunks of 4096, and the last
    // part asks only for the remainder. The offsets must follow on without a gap: 0, 196608,
    // 393216.
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0], std::make_pair(196608u, 0u));
    EXPECT_EQ(o[1], std::make_pair(196608u, 196608u));
    EXPECT_EQ(o[2], std::make_pair(uint32_t(circle.size() - 393216), 393216u));

    for (const char *version : {"1.20", "1.13"}) {
        SCOPED_TRACE(version);
        firmware(version);
        readRecords();
        EXPECT_EQ(rows(), 3);
        // The 60th chunk of the large record is refused (the table comes in 30
        // chunks, the small record before it in one).
        sim.addFault({orvsim::FaultKind::Refuse, 1, 8404, 0, 30 + 1 + 59});
        // Messages collect over the whole test, so the list is emptied before the run whose single
        // message is checked.
        modal.boxes.clear();
        readRecords();
        // A record with a missing chunk is left out entirely instead of being shown in part, and
        // the record after it is still read.
        ASSERT_EQ(rows(), 2);
        EXPECT_EQ(row(0)[9], "small");
        EXPECT_EQ(row(1)[9], "small too");
        EXPECT_EQ(modal.texts(), QStringList{"1 of 3 records could not be read."});
        // Removes the fault so that the next version starts with a clean first reading.
        sim.clearFaults();
    }
}

TEST_F(Qx07Listing, ReadRecordsDuringAListingChangesNothing)
{
    // Enough records to keep the listing busy while the timer fires several times.
    for (uint32_t i = 0; i < 80; ++i) add(i, RecordBuilder(i + 1).text("r" + std::to_string(i)));
    open("1.20");
    int tries = 0;
    QTimer poke;
    // Runs inside readRecords(), because the listing lets events through while it works. That is
    // what makes a second start possible in the first place.
    QObject::connect(&poke, &QTimer::timeout, [&] {
        auto *d = page->findChild<QProgressDialog *>();
        // Waits until the progress dialog is up and some records are done, so the pokes hit a
        // listing under way.
        if (!d || !d->isVisible() || d->value() < 2) return;
        ++tries;
        button("read_records_btn")->click();
        button("delete_all_records_btn")->click();
        // Emitted directly, because a disabled table would not pass on a real mouse click; the
        // page has to withstand the signal itself.
        emit table()->clicked(model()->index(0, 0));
    });
    poke.start(2);
    const size_t from = sim.requests().size();
    readRecords();
    poke.stop();
    // Without this check the test would also pass if the timer had never fired during the listing.
    ASSERT_GT(tries, 0) << "the listing ran long enough to be poked";
    EXPECT_EQ(rows(), 80);
    const auto o = fileRequests(3, from);
    // The table file opened once means one listing, and record 0 opened once means the click did
    // not load its details. No request 8206 means nothing was deleted.
    EXPECT_EQ(std::count(o.begin(), o.end(), "log/info"), 1);
    EXPECT_EQ(std::count(o.begin(), o.end(), "record 0"), 1) << "no detail read in between";
    EXPECT_EQ(sim.requestCount(8206), 0);
    EXPECT_TRUE(modal.boxes.isEmpty());
    // What is locked during the listing has to be released at its end, or the page would stay
    // unusable.
    EXPECT_TRUE(button("read_records_btn")->isEnabled());
    EXPECT_TRUE(table()->isEnabled());
}

TEST_F(Qx07Listing, CancelStopsTheListingPastTheHundredthRecord)
{
    for (uint32_t i = 0; i < 140; ++i) add(i, RecordBuilder(i + 1));
    open("1.20");
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto *d = page->findChild<QProgressDialog *>();
        if (d && d->isVisible() && d->value() >= 101) d->cancel();
    });
    cancel.start(2);
    readRecords();
    cancel.stop();
    // The timer fires between records, so the exact stopping point varies and only a range can be
    // checked. The records read before the cancel stay in the list.
    EXPECT_GE(rows(), 101);
    EXPECT_LT(rows(), 140);
}

class Qx07Delete : public Qx07Test {
protected:
    void SetUp() override
    {
        Qx07Test::SetUp();
        add(2, RecordBuilder(10).text("a"));
        add(5, RecordBuilder(20).text("b"));
        add(8, RecordBuilder(30).text("c"));
    }
    // The ids the simulator was told to delete, in order. An id of 0 stands for the request to
    // delete all records.
    std::vector<uint32_t> deleted()
    {
        std::vector<uint32_t> d;
        sim.withInstrument([&](orvsim::Instrument &in) { d = orvsim::p13State(in).deleted; });
        return d;
    }
    // Moves the current row without a mouse click, so the clicked signal is not emitted.
    void select(int r) { table()->setCurrentIndex(model()->index(r, 0)); }
};

// After a removal the rows below move up, and the link from row to slot has to move with them.
TEST_F(Qx07Delete, TheSecondOfThreeRowsGoesAndTheNewSecondRowOpensTheThirdRecord)
{
    open("1.20");
    readRecords();
    ASSERT_EQ(rows(), 3);
    select(1);
    const size_t from = sim.requests().size();
    button("delete_record_btn")->click();
    EXPECT_EQ(modal.texts(), QStringList{"Do you really want to delete this record?"});
    // The request carries the id 20, not the slot 5.
    EXPECT_EQ(deleted(), std::vector<uint32_t>{20});
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(row(0)[0], "10");
    EXPECT_EQ(row(1)[0], "30");
    // The row now current is shown right away.
    EXPECT_EQ(fileRequests(3, from), std::vector<std::string>{"record 8"});
    const size_t click = sim.requests().size();
    // Row 1 was slot 5 before the removal. A link from row to slot that had not been updated would
    // open the deleted record here.
    clickRow(1);
    EXPECT_EQ(fileRequests(3, click), std::vector<std::string>{"record 8"});
}

TEST_F(Qx07Delete, TheTableOfDeleteCases)
{
    open("1.13");
    // No row: nothing asked, nothing sent.
    button("delete_record_btn")->click();
    EXPECT_TRUE(modal.boxes.isEmpty());
    EXPECT_TRUE(deleted().empty());

    readRecords();
    // Cancel in the question sends nothing.
    select(0);
    // Answers only the next question. Later ones are accepted again, which is why the refused
    // delete below gets as far as the instrument.
    modal.answers = {QMessageBox::Cancel};
    button("delete_record_btn")->click();
    EXPECT_TRUE(deleted().empty());
    EXPECT_EQ(rows(), 3);

    // A refused delete keeps its row.
    sim.addFault({orvsim::FaultKind::Refuse, 1, 8206});
    // The row may go only after the instrument has agreed, otherwise the list would hide a record
    // that still exists.
    button("delete_record_btn")->click();
    EXPECT_EQ(rows(), 3);
    EXPECT_THAT(consoleText().toStdString(), HasSubstr("Cannot delete record: 10"));

    // A refused delete of all records keeps the list.
    {
        testsupport::LogCapture capture;
        sim.addFault({orvsim::FaultKind::Refuse, 1, 8206});
        button("delete_all_records_btn")->click();
        EXPECT_EQ(rows(), 3);
        EXPECT_THAT(capture.lines("DEVICES"), Contains(QString("Error  - could not delete logs.")));
    }

    // Deleting all empties the list and collapses the detail pane.
    clickRow(0);
    // The pane must be open first, or the zero width checked after the deletion would prove
    // nothing.
    ASSERT_GT(splitter()->sizes().value(1), 0);
    button("delete_all_records_btn")->click();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(splitter()->sizes().value(1), 0);
    // On an empty list it is still sent.
    button("delete_all_records_btn")->click();
    // Two zeros for the two requests that went through. The refused requests and the cancelled one
    // leave no entry.
    EXPECT_EQ(deleted(), (std::vector<uint32_t>{0, 0}));
    // Asked three times: for the refused attempt, the successful one and the one on the empty
    // list.
    EXPECT_EQ(modal.texts().count("Do you really want to delete all records?"), 3);
}

// Since an id of 0 asks the instrument to delete everything, a row showing 0 must be turned down
// by the page before anything is sent.
TEST_F(Qx07Delete, ARowOfRecordZeroNeverDeletesEverything)
{
    // The table entry is replaced afterwards because an entry with id 0 counts as empty and would
    // not be listed. The row shows the id from the record's header, which is how a 0 can get into
    // the list.
    add(1, RecordBuilder(0).text("zero"));
    // The table entry names the record 4; its header says 0.
    sim.withInstrument([](orvsim::Instrument &in) { orvsim::p13State(in).records[1] = {4, 1}; });
    open("1.20");
    readRecords();
    ASSERT_EQ(rows(), 4);
    ASSERT_EQ(row(0)[0], "0");
    select(0);
    button("delete_record_btn")->click();
    // Both the request and the removal of the row must be missing, and the console names the id
    // that was turned down.
    EXPECT_TRUE(deleted().empty());
    EXPECT_EQ(rows(), 4);
    EXPECT_THAT(consoleText().toStdString(), HasSubstr("Cannot delete record: 0"));
}

TEST_F(Qx07Delete, ListCellsTakeNoEdits)
{
    open("1.20");
    readRecords();
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QRect cell = table()->visualRect(model()->index(0, 0));
    // Double click and F2 are the usual ways to open a cell editor. Besides the setting itself,
    // the test checks that neither leaves a line edit in the table.
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(table(), Qt::Key_F2);
    EXPECT_EQ(row(0)[0], "10");
    EXPECT_TRUE(table()->viewport()->findChildren<QLineEdit *>().isEmpty());
}

} // namespace
