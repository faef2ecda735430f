// The VN-20A "Stored data" page against a simulated VN-20A: the pallet and log
// tables, their read loops with progress and Cancel, records that do not arrive
// whole, deletion and purge, and the log buttons that follow the user mode.
#include "instruments/common/storeddata/frame.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/vn20a_fixture.h"

#include "app/session_settings.h"
#include "spectrum/spec_graph.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using storeddata::StoredDataFrame;

namespace {

using orvsim::Vn20aPallet;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::ModalDriver;

// Fills the header fields alone and adds no holes. The number is the id plus 100, so id 5 has
// number 105 and a test that finds 5 in a cell has found the id. The defaults 3 and 4 come back as
// the last two cells of a row.
Vn20aPallet pallet(uint32_t id, uint32_t time, const std::string &location, const std::string &name, uint32_t rows = 3,
                   uint32_t columns = 4)
{
    Vn20aPallet p;
    p.id = id;
    p.number = int32_t(id) + 100;
    p.time = time;
    p.location = location;
    p.name = name;
    p.rows = rows;
    p.columns = columns;
    return p;
}

// Cancels the page's progress dialog once its label ends with `when`.
class CancelWhen {
public:
    // Must be built before the press it is to interrupt, because the press returns only when the
    // read is over. The timer is a member, so the connection that captures this object and the
    // frame ends with it.
    CancelWhen(StoredDataFrame *frame, QString when) : when_(std::move(when))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, frame] {
            QProgressDialog *d = frame->progressDialog();
            // The match is on the end of the label, so the wanted count must not end another label
            // of the same run: "3/10" is met once among 1/10 to 10/10.
            if (done_ || !d->isVisible() || !d->labelText().endsWith(when_)) return;
            // Set before the cancel, so a tick that runs inside cancel() finds the work done and
            // does not cancel twice.
            done_ = true;
            d->cancel();
        });
        timer_.start(1);
    }
    bool done() const { return done_; }

private:
    QString when_;
    QTimer timer_;
    bool done_ = false;
};

class Vn20aData : public vn20atest::Vn20aDataTest {};

TEST_F(Vn20aData, PalletRowsComeNewestIdFirstWithUtcCells)
{
    // The table's times are UTC whatever the computer's zone.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Pacific/Auckland");
    // The C library keeps the zone it has read, so a changed TZ counts only after tzset(). With
    // this zone a cell in local time would show: 86399 is 23:59:59 on 01/01/1970 in UTC but
    // 11:59:59 on the next day in Auckland.
    tzset();
    Vn20aPallet full = pallet(12, 86399, std::string(32, 'L'), "after");
    ASSERT_TRUE(openPage([&](orvsim::HandheldStore &s) {
        orvsim::addPallet(s, pallet(5, 0, "Quarry A", "First", 2, 3));
        orvsim::addPallet(s, pallet(9, 1700481600, "Quarry B", "Second"));
        orvsim::addPallet(s, full);
    }));
    press("btn_read_pallets");
    // Pallet 12 bears a time in 1970 and pallet 9 one in 2023, yet 12 stands first: the order does
    // not go by time.
    EXPECT_EQ(column("table_pallets_records", 0), (QStringList{"12", "9", "5"}));
    EXPECT_EQ(row("table_pallets_records", 0),
              (QStringList{"12", "01/01/1970", "23:59:59", QString(32, 'L'), "after", "3", "4"}));
    EXPECT_EQ(row("table_pallets_records", 1),
              (QStringList{"9", "11/20/2023", "12:00:00", "Quarry B", "Second", "3", "4"}));
    EXPECT_EQ(row("table_pallets_records", 2),
              (QStringList{"5", "01/01/1970", "00:00:00", "Quarry A", "First", "2", "3"}));
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(model("table_pallets_records")->index(1, c).data(Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignCenter));
    EXPECT_FALSE(data->frame()->progressDialog()->isVisible());
    EXPECT_TRUE(w<QWidget>("tab_data")->isEnabled());
    // A null value means TZ was not set at all, which is not the same as set to nothing, so it is
    // removed again instead of written back.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST_F(Vn20aData, AnEmptyPalletListShowsNothingAndAFailedListIsTold)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) { orvsim::addPallet(s, pallet(5, 0, "A", "B")); }));
    press("btn_read_pallets");
    // One row has to be there first; otherwise the zero rows after the second read would not show
    // that an empty list clears the table.
    ASSERT_EQ(model("table_pallets_records")->rowCount(), 1);
    store([](orvsim::HandheldStore &s) { s.lists[12].clear(); });
    bool shown = false;
    // The dialog could open and close within one press, so it is polled every millisecond while
    // the read runs events, and one sighting sticks in shown.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { shown = shown || data->frame()->progressDialog()->isVisible(); });
    watch.start(1);
    press("btn_read_pallets");
    EXPECT_EQ(model("table_pallets_records")->rowCount(), 0);
    EXPECT_FALSE(shown);

    // Added after the two good reads, so that the third read is the one to meet the refusal.
    store([](orvsim::HandheldStore &s) { s.faults.push_back({orvsim::TxStep::Prepare, 0, orvsim::TxFault::Refuse}); });
    ModalDriver driver;
    press("btn_read_pallets");
    EXPECT_EQ(driver.texts(), QStringList{"Could not read the list of pallets from the instrument!"});
    EXPECT_THAT(devices().join("|").toStdString(), HasSubstr("Could not read the list of pallets"));
}

TEST_F(Vn20aData, RecordsThatDoNotArriveWholeAreNoRowsAndAreTold)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
        for (uint32_t id = 1; id <= 3; ++id) orvsim::addPallet(s, pallet(id, 100 * id, "A", "B"));
        // Cuts the stored bytes of pallet 2 after the loop has added them whole. Its id stays in
        // the list, so the read still counts three records and can tell that one is lacking.
        s.records[{15, 2}].resize(100); // short
    }));
    ModalDriver driver;
    press("btn_read_pallets");
    EXPECT_EQ(column("table_pallets_records", 0), (QStringList{"3", "1"}));
    // One box sums up the whole read; there is none for a single record.
    ASSERT_EQ(driver.texts().size(), 1);
    // Answered, but cut short: not the line's fault.
    EXPECT_THAT(driver.texts()[0].toStdString(), HasSubstr("1 of 3 pallet records are not shown: "));
    EXPECT_THAT(driver.texts()[0].toStdString(), Not(HasSubstr("did not answer")));
}

TEST_F(Vn20aData, CancelDuringTheThirdOfTenPalletsKeepsThreeRows)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
        for (uint32_t id = 1; id <= 10; ++id) orvsim::addPallet(s, pallet(id, 0, "A", "B"));
        // Records slower than the frame's time slice: events run after each one.
        s.record_delay_ms = StoredDataFrame::kSliceMs + 20;
    }));
    // Events run between records: a Cancel pressed while the third is read is
    // taken once it is in, when the label has come to it.
    CancelWhen cancel(data->frame(), "3/10");
    press("btn_read_pallets");
    // Without this check a label that never matched would be seen only as ten rows instead of
    // three.
    EXPECT_TRUE(cancel.done());
    // The read starts at the newest id, so the third record of ten is pallet 8.
    EXPECT_EQ(column("table_pallets_records", 0), (QStringList{"10", "9", "8"}));
    EXPECT_TRUE(devices().contains("Retrieving pallet records canceled by user"));
    EXPECT_FALSE(data->frame()->progressDialog()->isVisible());
    for (const char *b : {"btn_read_pallets", "btn_delete_pallet", "btn_delete_all_pallets", "btn_download_pallets"})
        EXPECT_TRUE(button(b)->isEnabled()) << b;
    EXPECT_TRUE(w<QWidget>("tab_data")->isEnabled());
}

TEST_F(Vn20aData, SystemLogRowsAndTheirCancel)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
        orvsim::addLog(s, 1, 1700000000, "Unit started");
        // A text of 256 characters must reach its cell uncut, and the two bytes c3 a9 of the next
        // entry must be read as UTF-8 and become one letter.
        orvsim::addLog(s, 2, 1700000060, std::string(256, 'x'));
        orvsim::addLog(s, 3, 1700000120, "caf\xc3\xa9");
    }));
    press("btn_read_logs");
    EXPECT_EQ(row("table_logs_records", 0),
              (QStringList{"3", "11/14/2023", "22:15:20", QString::fromUtf8("caf\xc3\xa9")}));
    EXPECT_EQ(row("table_logs_records", 1), (QStringList{"2", "11/14/2023", "22:14:20", QString(256, 'x')}));
    EXPECT_EQ(row("table_logs_records", 2), (QStringList{"1", "11/14/2023", "22:13:20", "Unit started"}));
    // A model that gives no alignment returns an invalid value, which toInt() turns into 0. The
    // text column is thus left at the view's default, unlike the centred pallet cells.
    EXPECT_EQ(model("table_logs_records")->index(0, 3).data(Qt::TextAlignmentRole).toInt(), 0);

    // Cancelled while the first entry is read: that entry is completed and shown.
    CancelWhen cancel(data->frame(), "1/3");
    // The table still holds three rows from the first read, so the single row afterwards also
    // shows that a new read starts from an empty table.
    press("btn_read_logs");
    EXPECT_EQ(column("table_logs_records", 0), QStringList{"3"});
    EXPECT_TRUE(devices().contains("Retrieving system log records canceled by user"));
}

// One press of a delete button on a store with two pallets and two log entries. So rowsLeft is 2
// when nothing went, 1 when the selected row went and 0 when the list was emptied.
struct DeleteCase {
    const char *name;
    const char *button;
    const char *table;
    int list;
    bool select;
    QMessageBox::StandardButton answer; // of the purge question (a selected row's is answered Yes)
    bool refuse;
    std::vector<int> sent; // list, id, all, purge; empty: nothing
    int rowsLeft;
    const char *box; // the box after the question, or ""
};

// A selected row is sent by its id with the all flag at 0, as in {12, 7, 0, 0}; a whole list is
// sent with id 0 and the flag at 1, as in {12, 0, 1, 0}. The purge number stays 0 in each case,
// even for the whole log.
const DeleteCase kDeleteCases[] = {
    {"one pallet, no selection",
     "btn_delete_pallet",
     "table_pallets_records",
     12,
     false,
     QMessageBox::NoButton,
     false,
     {},
     2,
     ""},
    {"one pallet",
     "btn_delete_pallet",
     "table_pallets_records",
     12,
     true,
     QMessageBox::NoButton,
     false,
     {12, 7, 0, 0},
     1,
     ""},
    {"one pallet refused",
     "btn_delete_pallet",
     "table_pallets_records",
     12,
     true,
     QMessageBox::NoButton,
     true,
     {12, 7, 0, 0},
     2,
     "Could not delete record!"},
    {"all pallets answered No",
     "btn_delete_all_pallets",
     "table_pallets_records",
     12,
     false,
     QMessageBox::No,
     false,
     {},
     2,
     ""},
    {"all pallets",
     "btn_delete_all_pallets",
     "table_pallets_records",
     12,
     false,
     QMessageBox::Yes,
     false,
     {12, 0, 1, 0},
     0,
     ""},
    {"all pallets refused",
     "btn_delete_all_pallets",
     "table_pallets_records",
     12,
     false,
     QMessageBox::Yes,
     true,
     {12, 0, 1, 0},
     2,
     "Could not delete record!"},
    {"one log entry",
     "btn_delete_logs",
     "table_logs_records",
     3,
     true,
     QMessageBox::NoButton,
     false,
     {3, 31, 0, 0},
     1,
     ""},
    {"the whole log",
     "btn_delete_all_logs",
     "table_logs_records",
     3,
     false,
     QMessageBox::Yes,
     false,
     {3, 0, 1, 0},
     0,
     ""},
};

TEST_F(Vn20aData, DeleteAndPurgeTable)
{
    // The log delete buttons are hidden without such a mode, and the mode must stand before the
    // page is shown.
    SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), int(Permissions::MASTER));
    for (const DeleteCase &c : kDeleteCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
            orvsim::addPallet(s, pallet(5, 0, "A", "B"));
            orvsim::addPallet(s, pallet(7, 0, "A", "C"));
            orvsim::addLog(s, 30, 0, "first");
            orvsim::addLog(s, 31, 0, "second");
        }));
        press("btn_read_pallets");
        press("btn_read_logs");
        // Row 0 is the newest record, pallet 7 or log entry 31, which is the id expected in the
        // request.
        if (c.select) select(c.table, 0);
        // The fault is tied to request 8312, the deletion, and set once both tables are read.
        if (c.refuse) sim->addFault({orvsim::FaultKind::Refuse, 1, 8312});
        // Every question names what goes: a pallet holds its holes and assays.
        const bool all = QString::fromLatin1(c.button).contains("_all_"), pallets = c.list == 12;
        // Stays empty when a single deletion has no selected row; then no box is expected at all.
        QString question;
        if (all)
            question = pallets ? "Do you really want to delete all pallets?" : "Do you really want to purge records?";
        else if (c.select)
            question = pallets ? "Do you really want to delete the selected pallet?"
                               : "Do you really want to delete the selected record?";
        ModalDriver driver;
        if (c.answer != QMessageBox::NoButton) driver.answers.push_back(c.answer);
        if (!all && c.select) driver.answers.push_back(QMessageBox::Yes);
        // Requests are counted from here, so each case sees just what its own press sent.
        const size_t from = mark();
        press(c.button);
        const auto sent = requestsSince(from, 8312);
        if (c.sent.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            // The payload is two 32-bit numbers, list and id, then two 16-bit ones, low byte
            // first: bytes 1 and 0 at offset 8 give 1 | 0 << 8, which is 1.
            const auto &p = sent[0].payload;
            EXPECT_EQ((std::vector<int>{int(orvsim::getU32(p, 0)), int(orvsim::getU32(p, 4)), int(p[8] | p[9] << 8),
                                        int(p[10] | p[11] << 8)}),
                      c.sent);
        }
        EXPECT_EQ(model(c.table)->rowCount(), c.rowsLeft);
        QStringList expected;
        if (!question.isEmpty()) expected << question;
        if (*c.box) expected << c.box;
        EXPECT_EQ(driver.texts(), expected);
        // The panel goes before the simulator it talks to, with pending events drained in between;
        // the next case opens a new pair.
        panel.reset();
        paneltest::drain();
        sim.reset();
    }
    // The session settings outlive the test, and the next one expects to start without a mode.
    SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
}

TEST_F(Vn20aData, LogDeleteButtonsFollowTheUserMode)
{
    ASSERT_TRUE(openPage());
    // A widget on a tab that is not in front is never visible, so the log tab has to be current
    // before the hidden buttons mean anything. The read and save buttons, seen at the same time,
    // prove that it is.
    w<QTabWidget>("tab_data")->setCurrentIndex(1);
    EXPECT_FALSE(button("btn_delete_logs")->isVisible());
    EXPECT_FALSE(button("btn_delete_all_logs")->isVisible());
    EXPECT_TRUE(button("btn_read_logs")->isVisible());
    EXPECT_TRUE(button("btn_save_logs")->isVisible());

    // A change of mode shows when the page is shown again.
    SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), int(Permissions::UBERGURU));
    // Leaving the page and coming back is what shows it again; the setting alone is not expected
    // to move the buttons.
    tab->form()->tab_widget->setCurrentIndex(0);
    tab->form()->tab_widget->setCurrentIndex(1);
    EXPECT_TRUE(button("btn_delete_logs")->isVisible());
    EXPECT_TRUE(button("btn_delete_all_logs")->isVisible());
    SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
    tab->form()->tab_widget->setCurrentIndex(0);
    tab->form()->tab_widget->setCurrentIndex(1);
    EXPECT_FALSE(button("btn_delete_logs")->isVisible());
}

TEST_F(Vn20aData, TheSimulatorRunByHandHoldsTwoPalletsAndStreams)
{
    // This test opens the tab itself in place of openPage(), so it must also show the panel, turn
    // to the page and set data, which the fixture's helpers work on.
    ASSERT_TRUE(openTab(orvsim::configForType(14), {}, [](orvsim::Simulator &s) {
        orvsim::attachHandheld(s);
        orvsim::fillSamples(s, 14);
    }));
    panel->show();
    tab->form()->tab_widget->setCurrentIndex(1);
    data = tab->storedData();
    press("btn_read_pallets");
    EXPECT_EQ(column("table_pallets_records", 4), (QStringList{"Pallet 2", "Pallet 1"}));
    press("btn_read_logs");
    EXPECT_EQ(model("table_logs_records")->rowCount(), 3);
    // Its ticker streams a single spectrum, a total and an accumulation.
    const size_t from = mark();
    // Three ticks 1000 apart, one for each kind of data.
    for (long long t = 0; t < 3; ++t) orvsim::runTickers(*sim, 14, 1000000 + 1000 * t);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->history().size() >= 1026; }, 3000));
    EXPECT_EQ(tab->graph()->spect[1].channels, 1024);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->graph()->spect[0].channels == 1024; }, 3000));
    // The spectra must come in from the stream without one 8308 request going out.
    EXPECT_TRUE(requestsSince(from, 8308).empty());
}

} // namespace
