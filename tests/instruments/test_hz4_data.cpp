// The HZ-4 measure-log page on a simulated instrument: the listing, the profiles of
// a clicked entry, the file against its golden copy, and clearing the log.
#include "instruments/hz4/hz4_data.h"

#include "instruments/hz4/hz4_device_ui.h"
#include "tests/instruments/probes_fixture.h"
#include "tests/sim/sim_p7.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using orvsim::Bytes;
using orvsim::Instrument;
using orvsim::P7Entry;
using orvsim::P7Records;
using ::testing::Contains;

// Feeds two encoded log entries to a simulated unit, works the data page through its buttons and
// rows, and compares the table models, the console lines and the recorded requests. Reading the
// log takes the count with 8309 and the entries with 8310; a click on a listed row asks for that
// entry again and fills the profile table. The listing runs opposite to the log, so row 0 is the
// last entry of the vector. Faults are queued before the click that is to meet them. The golden
// text file holds the export of these two entries, so values changed here must be matched there.
std::vector<Bytes> goldenLog()
{
    P7Entry a;
    a.id = 500;
    a.user = "JONES";
    a.meas = "SITE1";
    // Each inner list is one profile and becomes a column. In the first, -1 has to show as a plain
    // number, while 6666666 shows as "-".
    a.profiles = {{42, -1, 6666666, 1234567, 5}, {1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}};
    P7Entry b;
    b.id = 501;
    // One Latin-1 byte, not UTF-8, so the listing has to decode it as Latin-1. The escape ends
    // before "l" because that is no hex digit.
    b.user = "M\xfcller";
    b.meas = "ABCDEFGH";  // fills its field without a zero byte
    return {orvsim::p7MeasEntry(a), orvsim::p7MeasEntry(b)};
}

class Hz4Data : public probetest::ProbeTest<HZ4DeviceUI> {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp only leaves that function; the wrapper makes this
        // one stop too, before it uses a tab that was not built.
        ASSERT_NO_FATAL_FAILURE(ProbeTest::SetUp());
        ASSERT_TRUE(open(6, [](Instrument &in) {
            in.state<P7Records>().log = goldenLog();
            in.state<P7Records>().spectrum.clear();
        }));
        page = tab->dataPage();
        ASSERT_NE(page, nullptr);
        panel->show();
        // clickRow aims at the place of a cell on screen, so the page has to be the current tab
        // and its window exposed before a test begins.
        tab->form()->tab_widget->setCurrentWidget(page);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void setLog(const std::vector<Bytes> &log)
    {
        // Changes the instrument alone; the tests click read_btn or save_btn afterwards to make
        // the page ask for the new log.
        edit([&](Instrument &in) { in.state<P7Records>().log = log; });
    }
    QPushButton *button(const char *name) const { return page->findChild<QPushButton *>(name); }
    std::vector<QStringList> listed() const { return probetest::modelRows(page->logTable()->model()); }
    std::vector<QStringList> points() const { return probetest::modelRows(page->recordTable()->model()); }
    QStringList profileHeaders() const
    {
        QStringList out;
        const QAbstractItemModel *m = page->recordTable()->model();
        // A table without a model gives an empty list here instead of a null access.
        for (int c = 0; m && c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    void clickRow(int r)
    {
        QTableView *t = page->logTable();
        const QModelIndex i = t->model()->index(r, 1);
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // table itself.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
    }

    HZ4Data *page = nullptr;
};

TEST_F(Hz4Data, TheListingShowsTheNewestEntryFirst)
{
    click(button("read_btn"));
    EXPECT_EQ(listed(), (std::vector<QStringList>{{"501", "2021/03/05", "07:04:09", QString::fromLatin1("M\xfcller"), "ABCDEFGH", "1"},
                                                  {"500", "2021/03/05", "07:04:09", "JONES", "SITE1", "1"}}));
    const QAbstractItemModel *m = page->logTable()->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c) headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Id", "Date", "Time", "User Id", "Measure Id", "Units"}));
    EXPECT_EQ(m->index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_THAT(lines(), Contains(QString("Measure log num entries  = 2")));
    // Every entry request hands back the tag of the count.
    for (const auto &r : requestsSince(0, 8310)) EXPECT_EQ(orvsim::get32(r.payload, 4), 4321u);

    // The rows of the first reading must not stay when the count is refused; only the six columns
    // remain.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8309});
    click(button("read_btn"));
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(page->logTable()->model()->columnCount(), 6);
    EXPECT_EQ(lines().last(), "Measure log reading error!");
}

TEST_F(Hz4Data, AClickShowsTheProfilesOfItsOwnEntry)
{
    P7Entry c;
    c.id = 502;
    c.profiles = {{7, 8}};
    std::vector<Bytes> log = goldenLog();
    log.push_back(orvsim::p7MeasEntry(c));
    setLog(log);
    // Entry 1 (the middle one) cannot be read: no row, and the rows after it still
    // read their own entries.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8310, 0, 1});
    click(button("read_btn"));
    ASSERT_EQ(listed().size(), 2u);
    EXPECT_EQ(listed()[0][0], "502");
    EXPECT_EQ(listed()[1][0], "500");
    EXPECT_THAT(lines(), Contains(QString("1 of 3 measure log entries are not shown: the instrument refused it.")));

    const size_t from = mark();
    // With 501 left out, row 1 is entry 500, at index 0 of the log. Counting back from the three
    // entries would give 3 - 1 - 1 = 1, the wrong one, so the request must carry 0.
    clickRow(1);
    const auto reads = requestsSince(from, 8310);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(orvsim::get32(reads[0].payload, 0), 0u);
    EXPECT_EQ(profileHeaders(), (QStringList{"Profile 1", "Profile 2", "Profile 3"}));
    // Points run down and profiles across: the first row is point 0 of the three profiles, 42, 1
    // and 10.
    EXPECT_EQ(points(), (std::vector<QStringList>{{"42", "1", "10"},
                                                  {"-1", "2", "20"},
                                                  {"-", "3", "30"},
                                                  {"1234567", "4", "40"},
                                                  {"5", "5", "50"}}));
    clickRow(0);
    EXPECT_EQ(points(), (std::vector<QStringList>{{"7"}, {"8"}}));

    // An entry that cannot be read now shows an empty table and is told.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8310});
    clickRow(1);
    EXPECT_TRUE(points().empty());
    EXPECT_EQ(page->recordTable()->model()->columnCount(), 0);
    // The number told is the index in the log, neither the row clicked (1) nor the id (500).
    EXPECT_EQ(lines().last(), "Measure log entry 0 could not be read.");
}

TEST_F(Hz4Data, CountsBeyondTheEntryAreClamped)
{
    P7Entry e;
    // The entry holds 8 profiles of 100 points but claims 9 and 101, one too many each way. The
    // table has to stop at 8 by 100, and its last cell must still be a real point, 3.
    e.profiles.assign(8, std::vector<int32_t>(100, 3));
    e.profile_num = 9;
    e.point_num = 101;
    setLog({orvsim::p7MeasEntry(e)});
    click(button("read_btn"));
    clickRow(0);
    EXPECT_EQ(page->recordTable()->model()->columnCount(), 8);
    EXPECT_EQ(points().size(), 100u);
    EXPECT_EQ(points().back().last(), "3");
}

TEST_F(Hz4Data, TheFileMatchesItsGoldenCopy)
{
    const QString file = path("log.txt");
    modal.files = {file};
    click(button("save_btn"));
    EXPECT_EQ(modal.offered.value(0), "60000006_meas.log");
    EXPECT_EQ(modal.dialogs.value(0), "Choose file to save measure log");
    const QString golden = QString::fromStdString(testsupport::sourceDir()) + "/tests/instruments/data/hz4_meas_log.txt";
    ASSERT_TRUE(QFileInfo::exists(golden));
    EXPECT_EQ(probetest::readText(file), probetest::readText(golden));
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QFileInfo(file).absolutePath());

    // Cancelled, the file does not appear; an entry that cannot be read is left out and told.
    const QString cancelled = path("cancelled.txt");
    modal.files = {cancelled};
    // The progress dialog is picked out by type, so other dialogs that reach this handler are left
    // alone.
    modal.handlers.push_back([](QDialog *d) {
        if (auto *p = qobject_cast<QProgressDialog *>(d)) p->cancel();
    });
    click(button("save_btn"));
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_THAT(lines(), Contains(QString("Saving meas log canceled by user")));

    const QString partial = path("partial.txt");
    modal.files = {partial};
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8310});
    click(button("save_btn"));
    // The single refusal hits the first entry asked for. That the text then begins with 500 shows
    // that the export, like the listing, starts from the newest, 501.
    EXPECT_TRUE(probetest::readText(partial).startsWith("500 "));
    EXPECT_THAT(lines(), Contains(QString("1 of 2 measure log entries were not exported: the instrument refused it.")));

    // An empty log asks no file.
    setLog({});
    // Emptied so that the check below speaks of this click only and not of the earlier saves.
    modal.dialogs.clear();
    click(button("save_btn"));
    EXPECT_TRUE(modal.dialogs.isEmpty());
}

TEST_F(Hz4Data, ClearingAsksAndKeepsTheTablesWhenRefused)
{
    click(button("read_btn"));
    clickRow(0);
    modal.answers = {QMessageBox::Cancel};
    click(button("clear_btn"));
    EXPECT_TRUE(requestsSince(0, 8308).empty());

    sim->addFault({orvsim::FaultKind::Refuse, 1, 8308});
    modal.answers = {QMessageBox::Ok};
    click(button("clear_btn"));
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(lines().last(), "Measure log could not be deleted!");

    modal.answers = {QMessageBox::Ok};
    click(button("clear_btn"));
    const auto clears = requestsSince(0, 8308);
    // The refused request is recorded as well, so the count is two: that one and the one that went
    // through.
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears.back().payload, orvsim::le32(0));
    EXPECT_TRUE(listed().empty());
    // The profiles of the row clicked earlier go together with the listing.
    EXPECT_TRUE(points().empty());
    EXPECT_EQ(page->logTable()->model()->columnCount(), 6);
    EXPECT_EQ(lines().last(), "Measure Log deleted.");
    EXPECT_THAT(modal.texts(), Contains(QString("Do you really want to delete measure log?")));
}

} // namespace
