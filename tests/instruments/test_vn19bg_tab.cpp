// The VN-19BG device tab against a simulated VN-19BG: what the factory builds, the
// summary from the instrument's memory words, the five live spectra, and the
// deletion of the whole record store.
#include "tests/instruments/vn19bg_fixture.h"

#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vn19bgtest;
using orvsim::FaultKind;
using testsupport::ModalDriver;

namespace {

// Drives the tab as an operator would, by clicks and layer switches, while the simulated
// instrument supplies the data. A test may seed the instrument's records or store through the
// callback given to open(), which must happen before the tab first reads them. Later changes reach
// the tab by a refresh or a pushed event, and the results are read back from the summary rows, the
// graph slots, the console log and the message boxes. Taking mark() just before a click limits
// requestsSince() to what that click sent.
class Vn19bgTab : public Vn19bgTest {
protected:
    // Returns a reference into the live graph, so a wait that calls it again sees new data. The
    // index is not checked; the tests use 0 to 4.
    const TGraphSpectrum &slot(int i) const { return tab->graph()->spect[i]; }
    QStringList commands() const
    {
        QStringList out;
        auto *grid = qobject_cast<QGridLayout *>(tab->form()->commands_box->layout());
        // A missing or different layout gives a null grid and so an empty list, which fails the
        // comparison instead of crashing. Items that are not push buttons are skipped.
        for (int i = 0; grid && i < grid->count(); ++i)
            if (auto *b = qobject_cast<QPushButton *>(grid->itemAt(i)->widget())) out << b->text();
        return out;
    }
};

TEST_F(Vn19bgTab, TheFactoryBuildsTheTabWithItsThreeCommandsAndStoredData)
{
    ASSERT_TRUE(open());
    EXPECT_STREQ(tab->metaObject()->className(), "VN19BGDeviceUI");
    EXPECT_EQ(tab->devClass(), "VN-19BG");
    EXPECT_EQ(commands(), (QStringList{"Parameters", "Restart", "Delete database"}));
    QTabWidget *tabs = tab->form()->tab_widget;
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Commands");
    EXPECT_EQ(tabs->tabText(1), "Stored data");
    EXPECT_EQ(tabs->widget(1), tab->storedData());
    QTabWidget *summaries = tab->form()->summary_tab_widget;
    ASSERT_EQ(summaries->count(), 1);
    EXPECT_EQ(summaries->tabText(0), "Summary");
    EXPECT_FALSE(tab->form()->meas_progress->isVisible());
    // The five layers, "Spectrum A" current.
    auto *layers = tab->spectrumPanel()->findChild<QComboBox *>();
    ASSERT_NE(layers, nullptr);
    QStringList names;
    for (int i = 0; i < layers->count(); ++i) names << layers->itemText(i);
    EXPECT_EQ(names, (QStringList{"Spectrum A", "Spectrum B", "Spectrum C", "Spectrum D", "Spectrum E"}));
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
    EXPECT_TRUE(restartedByButton());
}

TEST_F(Vn19bgTab, TheSummaryShowsTheRecordWordsOfTheThreeLogs)
{
    ASSERT_TRUE(open([](orvsim::HandheldState &h) {
        // The version ends at its first zero byte; what follows is not shown.
        Bytes v = vn19bg::versions("VN19BG 1.07");
        // The version has 11 characters, so writing from byte 12 leaves byte 11 as the zero that
        // ends it.
        std::memcpy(v.data() + 12, "garbage", 7);
        h.records[8221] = v;
        // Words 0 to 2 are the capacities and words 10 to 12 the counts: 12 with 1000 gives
        // "12/1000", 34 with 2000 "34/2000", 56 with 3000 "56/3000". The seven words between must
        // not reach the summary.
        h.records[8222] = vn19bg::memoryUsage({1000, 2000, 3000, 7, 8, 9, 10, 11, 12, 13, 12, 34, 56});
    }));
    EXPECT_EQ(summaryValue("Model"), "VN-19BG");
    EXPECT_EQ(summaryValue("Serial no."), "4567");
    EXPECT_EQ(summaryValue("FW version"), "VN19BG 1.07");
    EXPECT_FALSE(summaryValue("Time").isEmpty());
    EXPECT_EQ(summaryValue("Survey rec."), "12/1000");
    EXPECT_EQ(summaryValue("Stab rec."), "34/2000");
    EXPECT_EQ(summaryValue("Log rec."), "56/3000");
    QStringList labels;
    for (const auto &r : summary()) labels << r.first;
    EXPECT_EQ(labels,
              (QStringList{"Model", "Serial no.", "FW version", "Time", "Survey rec.", "Stab rec.", "Log rec."}));

    // Refused queries show no value, and the console names their rows; the others
    // show what they read.
    sim->withInstrument([](orvsim::Instrument &in) {
        orvsim::HandheldState &h = orvsim::handheldState(in);
        h.records[8221] = vn19bg::versions("VN19BG 2.00");
        // The counts differ from the first ones, so a row that kept its old text can be told from
        // one read again.
        h.records[8222] = vn19bg::memoryUsage({1000, 2000, 3000, 7, 8, 9, 10, 11, 12, 13, 99, 98, 97});
    });
    // Each fault covers one request, so the first refresh meets both refusals and the second reads
    // normally.
    sim->addFault({FaultKind::Refuse, 1, 8221});
    sim->addFault({FaultKind::Refuse, 1, 8222});
    const size_t from = mark();
    click(tab->form()->refresh_button);
    // One read serves all three record rows, and a refusal is not followed by another try within
    // the same refresh.
    EXPECT_EQ(requestsSince(from, 8222).size(), 1u);
    // The rows go blank; keeping "12/1000" would pass off an old reading as a current one.
    for (const char *row : {"FW version", "Survey rec.", "Stab rec.", "Log rec."})
        EXPECT_EQ(summaryValue(row), "") << row;
    EXPECT_EQ(summaryValue("Serial no."), "4567");
    // Both refusals are gathered into a single line that names the rows in summary order.
    EXPECT_EQ(log->lines("DEVICES").count(
                  "These summary rows were not refreshed (their reads failed): FW version, Survey rec., Stab rec., Log "
                  "rec."),
              1);
    click(tab->form()->refresh_button);
    EXPECT_EQ(summaryValue("FW version"), "VN19BG 2.00");
    EXPECT_EQ(summaryValue("Survey rec."), "99/1000");
}

TEST_F(Vn19bgTab, ASpectraEventFillsTheFiveSlotsAndAShortOneChangesNothing)
{
    ASSERT_TRUE(open());
    // Leaves the default layer 0, so the check after the event can show that new data does not
    // move the operator's choice.
    tab->spectrumPanel()->switchToLayer(3);
    const auto detectors = vn19bg::liveDetectors(4);
    sim->pushEvent(10005, vn19bg::spectraEvent(detectors));
    // The event arrives while the Qt event loop runs, which the wait provides for up to 3 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(4).liveTime == detectors[4].live; }, 3000));
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(slot(k).channels, 1024);
        EXPECT_EQ(slot(k).liveTime, detectors[size_t(k)].live);
        EXPECT_EQ(slot(k).clockTime, detectors[size_t(k)].clock);
        // Samples the first, an inner and the last of the 1024 channels.
        for (int i : {0, 300, 1023}) EXPECT_EQ(slot(k).data[i], detectors[size_t(k)].counts[size_t(i)]);
    }
    // Guards the loop above: if the detectors all held equal counts, a mix-up of slots would go
    // unseen.
    EXPECT_NE(slot(0).data[180], slot(1).data[180]);
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 3);

    // 100 bytes are no spectra record: dropped, the slots keep what they show.
    const int before = slot(2).data[460];
    sim->pushEvent(10005, Bytes(100, 0x55));
    // The good event follows the short one and ends the wait, so no fixed pause is needed to show
    // that nothing came of the short one.
    sim->pushEvent(10005, vn19bg::spectraEvent(vn19bg::liveDetectors(9)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(2).data[460] != before; }, 3000));
    EXPECT_EQ(slot(2).data[460], vn19bg::liveDetectors(9)[2].counts[460]);
    // Two of the 0x55 filler bytes taken as one 16-bit count would read 0x5555.
    EXPECT_NE(slot(2).data[460], 0x5555);
}

TEST_F(Vn19bgTab, DeleteDatabaseDeletesTheWholeStoreOnlyOnYes)
{
    ASSERT_TRUE(open([](orvsim::HandheldState &h) {
        // The store must hold something first, or the checks that it is empty after the deletion
        // would prove nothing.
        vn19bg::addLog(h.store, 7, {kT0, "kept until deleted"});
        vn19bg::addSurvey(h.store, 8, survey(kT0));
    }));
    QPushButton *del = command("Delete database");
    ASSERT_NE(del, nullptr);
    {
        ModalDriver driver;
        driver.answers = {QMessageBox::No};
        const size_t from = mark();
        click(del);
        EXPECT_TRUE(requestsSince(from, 8220).empty());
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_EQ(driver.boxes[0].title, "Delete database");
        EXPECT_EQ(driver.boxes[0].text, "Do you really want to delete records?");
    }
    {
        ModalDriver driver;
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        const size_t from = mark();
        click(del);
        const auto sent = requestsSince(from, 8220);
        ASSERT_EQ(sent.size(), 1u);
        // Twelve bytes, which as little-endian 32-bit words are 0, 0 and 1.
        EXPECT_EQ(sent[0].payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
        ASSERT_EQ(driver.boxes.size(), 2);
        EXPECT_EQ(driver.boxes[1].title, "Data write protection");
        EXPECT_EQ(driver.boxes[1].text, "Unit restart is required!");
        store([](orvsim::HandheldStore &s) {
            EXPECT_TRUE(s.records.empty());
            EXPECT_TRUE(s.lists.empty());
        });
        // The box tells the operator that a restart is required, but the tab sends none by itself.
        EXPECT_EQ(restarts(), 0);
    }
    {
        // With the request refused after Yes, the second box must report the failure in place of
        // the restart notice.
        sim->addFault({FaultKind::Refuse, 1, 8220});
        ModalDriver driver;
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        click(del);
        ASSERT_EQ(driver.boxes.size(), 2);
        EXPECT_EQ(driver.boxes[1].text, "Could not delete records!");
        EXPECT_NE(driver.boxes[1].text, "Unit restart is required!");
    }
}

} // namespace
