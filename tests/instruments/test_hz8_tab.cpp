// The HZ-8 device tab against a simulated HZ-8: its class and model name, the command
// column, the summary and the background-stabilisation colours.
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/instruments/hz8_fixture.h"

#include "app/device_panel.h"
#include "deviceui/summary_refresh.h"
#include "instruments/hz8/hz8_data.h"
#include "instruments/hz8/hz8_live_screen.h"
#include "spectrum/specpan.h"

#include <QDateTime>
#include <QFrame>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using hz8test::Rows;
using orvsim::Hz8Setup;
using orvsim::Instrument;

namespace {

// Opens the tab on an instrument built from an Hz8Setup. A test that goes through several setups
// reuses the one fixture object, so each pass ends by dropping the panel, draining its events
// while the simulator still exists, and only then dropping the simulator.
class Hz8Tab : public hz8test::Hz8Test {
protected:
    bool openWith(const Hz8Setup &s)
    {
        return open([s](Instrument &in) { orvsim::installHz8(in, s); });
    }
};

// One row of the naming table: branding and detector go into the setup, refuseParams makes the
// parameters read (8201) fail, and model is both the expected devClass() and the start of the
// summary's Model value.
struct ModelCase {
    uint32_t branding;
    uint8_t detector;
    bool refuseParams;
    const char *model;
};

TEST_F(Hz8Tab, TabClassAndModelNameFollowTheBrandingAndDetector)
{
    // Branding 0 gives HZ-8 for both detectors tried; a non-zero branding gives BW-73 for detector
    // 0 and BW-74 for detectors 1 and 2, and 5 counts like 1. The last row repeats {1, 1}, but
    // with the record refused the name falls back to HZ-8.
    const ModelCase cases[] = {
        {0, 0, false, "HZ-8"}, {0, 2, false, "HZ-8"},  {1, 0, false, "BW-73"},
        {1, 1, false, "BW-74"}, {5, 2, false, "BW-74"}, {1, 1, true, "HZ-8"},
    };
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(c.model);
        Hz8Setup s;
        s.branding = c.branding;
        s.detector = c.detector;
        // Refused from the start: a zeroed record with every flag clear.
        faultsBefore.clear();
        // faultsBefore belongs to the fixture and keeps its entries from pass to pass, hence the
        // clear() first. The refusal has to be queued before openWith(), as the tab already reads
        // 8201 while it opens.
        if (c.refuseParams) faultsBefore.push_back({orvsim::FaultKind::Refuse, -1, 8201});
        ASSERT_TRUE(openWith(s));
        EXPECT_STREQ(tab->metaObject()->className(), "HZ8DeviceUI");
        EXPECT_EQ(tab->devClass(), QString::fromLatin1(c.model));
        // Only the start is compared, because the summary adds letters of its own: devClass()
        // "HZ-8" can stand beside a Model row of "HZ-8SNI".
        EXPECT_EQ(summaryValue("Model").left(int(std::strlen(c.model))), QString::fromLatin1(c.model));
        // A refused record leaves its rows in place with empty values, while the identification
        // row and the library button, which depend on a flag in that record, are not there at all.
        if (c.refuseParams) {
            EXPECT_EQ(summaryValue("Model"), "HZ-8");
            EXPECT_EQ(summaryValue("Detector"), "");
            EXPECT_EQ(summaryValue("High voltage"), "");
            EXPECT_EQ(summaryValue("Identify rec."), "<missing>");
            EXPECT_EQ(command("User nuclide library"), nullptr);
        }
        panel.reset();
        paneltest::drain();
        sim.reset();
    }
}

using handheldtest::Cell;

TEST_F(Hz8Tab, CommandColumnFollowsTheIdentificationAndCloudOptions)
{
    // Each cell is row, column, columns spanned and text. These rows are the same for every setup;
    // the two BG stab buttons share row 6, one column each.
    const std::vector<Cell> head = {{0, 0, 2, "Parameters"},     {1, 0, 2, "Restart"},
                                    {2, 0, 2, "Upgrade firmware"}, {3, 0, 2, "Method calibration"},
                                    {4, 0, 2, "line"},           {5, 0, 2, "Search peaks"},
                                    {6, 0, 1, "BG stab ON"},     {6, 1, 1, "BG stab OFF"}};
    // The optional buttons push "Delete database" down so that it stays last: row 7 with neither
    // option, row 8 with one, row 9 with both.
    const struct {
        bool ident, cloud;
        std::vector<Cell> tail;
    } cases[] = {
        {false, false, {{7, 0, 2, "Delete database"}}},
        {true, false, {{7, 0, 2, "User nuclide library"}, {8, 0, 2, "Delete database"}}},
        {false, true, {{7, 0, 2, "Delete cloud records"}, {8, 0, 2, "Delete database"}}},
        {true, true,
         {{7, 0, 2, "User nuclide library"}, {8, 0, 2, "Delete cloud records"}, {9, 0, 2, "Delete database"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("ident ") + (c.ident ? "1" : "0") + " cloud " + (c.cloud ? "1" : "0"));
        Hz8Setup s;
        s.identification = c.ident;
        s.cloud = c.cloud;
        ASSERT_TRUE(openWith(s));
        std::vector<Cell> want = head;
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(handheldtest::commandGrid(tab->form()->commands_box), want);
        // Purge and Preferences are never offered.
        for (QPushButton *b : tab->findChildren<QPushButton *>()) {
            // The buttons may exist as long as they are hidden. isVisibleTo(tab) does not depend
            // on the tab itself being on screen.
            if (b->text() == "Purge records" || b->text() == "Preferences") {
                EXPECT_FALSE(b->isVisibleTo(tab));
            }
        }
        panel.reset();
        paneltest::drain();
        sim.reset();
    }
}

TEST_F(Hz8Tab, PageHoldsTheSpectrumPanelAndBothPages)
{
    ASSERT_TRUE(open());
    Ui_DevicePanel *f = tab->form();
    ASSERT_EQ(f->tab_widget->count(), 3);
    EXPECT_EQ(f->tab_widget->tabText(1), "Stored data");
    EXPECT_EQ(f->tab_widget->tabText(2), "Live screen");
    EXPECT_EQ(f->tab_widget->widget(1), tab->storedData());
    EXPECT_EQ(f->tab_widget->widget(2), tab->liveScreen());
    EXPECT_EQ(f->summary_tab_widget->count(), 1);
    EXPECT_EQ(f->splitter->indexOf(tab->spectrumPanel()), 1);
    EXPECT_FALSE(f->meas_progress->isVisibleTo(tab));
    EXPECT_EQ(f->meas_progress->format(), "%p%");
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
    for (const char *layer : {"Accumulated 1024 channel spectrum", "Accumulated 256 channel spectrum",
                              "Single 1024 channel spectrum", "Single 256 channel spectrum", "Counts"})
        EXPECT_GE(tab->spectrumPanel()->layerId(layer), 0) << layer;
    EXPECT_EQ(tab->spectrumPanel()->layerId("Counts"), 4);
    EXPECT_EQ(tab->graph()->yCaption(7), "value");
    EXPECT_EQ(tab->graph()->xCaption(4), "time");
}

// ---- Summary ---------------------------------------------------------------------------

Rows fullSummary(const QString &model, const QString &detector, const QString &method, bool ident)
{
    // The rows stand in display order, since the tests compare the whole list and a row out of
    // place fails too. Values not passed in are what a default Hz8Setup yields; the time goes
    // through Qt's own text format so that both sides are worded alike.
    Rows rows = {{"Model", model},
                 {"Detector", detector},
                 {"Serial no.", "0012"},
                 {"FW version", "0.50"},
                 {"Time", QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30)).toString(Qt::TextDate)},
                 {"Stabilized", "Yes"},
                 {"High voltage", "1085.5 V"},
                 {"Gain", "1"},
                 {"Method", method}};
    if (ident) rows.push_back({"Identify rec.", "12/500"});
    Rows tail = {{"Assay rec.", "7/500"},
                 {"Survey rec.", "340/10000"},
                 {"Stab rec.", "5/200"},
                 {"Log rec.", "120/2000"},
                 {"Alarm rec.", "3/500"}};
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

TEST_F(Hz8Tab, SummaryRowsFromTheInstrumentsRecords)
{
    // The model letters add up: with branding 0, detector 1 gives S and N, detector 2 gives S,
    // detector 0 none, and identification adds I, so {0, 1, true} reads HZ-8SNI. With branding 1,
    // detector 1 adds N alone. Detector 7 and method 25 have no text and show an empty value,
    // though detector 7 still makes a BW-74.
    const struct {
        uint32_t branding;
        uint8_t detector;
        bool ident;
        uint32_t method;
        Rows rows;
    } cases[] = {
        {0, 1, true, 0, fullSummary("HZ-8SNI", "NaI S (2x2)", "None", true)},
        {0, 2, false, 3, fullSummary("HZ-8S", "BGO S (2x2)", "Ore", false)},
        {0, 0, true, 1, fullSummary("HZ-8I", "NaI (3x3)", "Soil KUTh", true)},
        {1, 1, false, 2, fullSummary("BW-74N", "NaI S (2x2)", "-", false)},
        {1, 2, false, 25, fullSummary("BW-74", "BGO S (2x2)", "", false)},
        {1, 7, false, 0, fullSummary("BW-74", "", "None", false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows.front().second.toStdString());
        Hz8Setup s;
        s.branding = c.branding;
        s.detector = c.detector;
        s.identification = c.ident;
        s.active_method = c.method;
        ASSERT_TRUE(openWith(s));
        EXPECT_EQ(summary(), c.rows);
        panel.reset();
        paneltest::drain();
        sim.reset();
    }
}

TEST_F(Hz8Tab, SummaryNumbersInTheGeneralFormat)
{
    // Six significant digits without trailing zeros, as printf's %g gives: 0.1234567 becomes
    // 0.123457 and 400.0 becomes 400.
    Hz8Setup s;
    s.gain = 0.1234567f;
    s.hv = 400.0f;
    ASSERT_TRUE(openWith(s));
    EXPECT_EQ(summaryValue("Gain"), "0.123457");
    EXPECT_EQ(summaryValue("High voltage"), "400 V");
}

TEST_F(Hz8Tab, RefreshReadsInOrderAndAFailedReadShowsNoValueAndIsNamed)
{
    ASSERT_TRUE(open([](Instrument &in) { orvsim::installHz8(in); }));
    const Rows all = fullSummary("HZ-8SNI", "NaI S (2x2)", "Soil KUTh", true);
    // The rows of the failed read show no value (the model only what the
    // identification says), so nothing of the mark is left; the others read again;
    // without the parameters no list row goes or comes.
    const auto unread = [&](const QStringList &labels) {
        Rows rows;
        for (auto r : all) {
            if (labels.contains(r.first)) r.second = r.first == "Model" ? tab->devClass() : QString();
            rows.push_back(r);
        }
        return rows;
    };
    // Each code is listed with the rows that depend on it. Method stands under both 8201 and 8345,
    // since it takes the parameters as well as the method read to show it.
    const struct {
        int code;
        QStringList labels;
    } cases[] = {
        {8201, {"Model", "Detector", "High voltage", "Gain", "Method"}},
        {8007, {"Serial no."}},
        {8001, {"FW version"}},
        {8002, {"Time"}},
        {8345, {"Method"}},
        {8319, {"Identify rec.", "Assay rec.", "Survey rec.", "Stab rec.", "Log rec.", "Alarm rec."}},
        {8203, {"Stabilized"}},
    };
    // All seven reads go out in this order in each pass, so a refused one must not stop those
    // after it.
    const std::vector<int> order = {8201, 8007, 8001, 8002, 8345, 8319, 8203};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The mark overwrites the values on show, so a row that the refresh failed to touch would
        // give itself away.
        markSummary("shown");
        // The fault is used up by one request, so the next pass starts with all reads answered.
        sim->addFault({orvsim::FaultKind::Refuse, 1, c.code});
        const size_t from = mark();
        // The console text builds up over the passes, so the line is counted before and after the
        // click instead of just being looked for.
        const QString line = SummaryRefresh::rowsNotReadText(c.labels);
        const int told = consoleText().count(line);
        click(tab->form()->refresh_button);
        EXPECT_EQ(codesSince(from), order);
        EXPECT_EQ(summary(), unread(c.labels));
        EXPECT_EQ(consoleText().count(line), told + 1) << line.toStdString();
    }
    // A method read answered with a non-zero status fails like a refusal.
    markSummary("shown");
    sim->addFault({orvsim::FaultKind::Status, 1, 8345, 3});
    click(tab->form()->refresh_button);
    EXPECT_EQ(summaryValue("Method"), "");
    click(tab->form()->refresh_button);
    EXPECT_EQ(summary(), all);
}

TEST_F(Hz8Tab, BackgroundStabilisationColoursFollowTheStatus)
{
    Hz8Setup s;
    s.bg_stab = 1;
    ASSERT_TRUE(openWith(s));
    QPushButton *on = command("BG stab ON"), *off = command("BG stab OFF");
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    const QString green = "background-color:green";
    EXPECT_EQ(on->styleSheet(), green);
    EXPECT_EQ(off->styleSheet(), "");

    // The button sends 8211 with 0; the instrument's status event follows.
    size_t from = mark();
    click(off);
    EXPECT_EQ(wordsSince(from, 8211), std::vector<uint32_t>{0});
    EXPECT_EQ(off->styleSheet(), green);
    EXPECT_EQ(on->styleSheet(), "");

    // A status event of its own (-1 counts as on) turns "BG stab ON" green.
    sim->pushEvent(10007, orvsim::hz8Status(false, -1));
    // The pushed event reaches the tab through the event loop, so the colour is waited for, up to
    // 3 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return on->styleSheet() == green; }, 3000));
    EXPECT_EQ(off->styleSheet(), "");

    from = mark();
    click(on);
    EXPECT_EQ(wordsSince(from, 8211), std::vector<uint32_t>{1});
    edit([](Instrument &in) {
        // The switch must also have reached the instrument's own state: 8203 is the record a
        // refresh reads, and the word at byte 274 holds the stabilisation setting.
        EXPECT_EQ(orvsim::getU32(orvsim::handheldState(in).records[8203], 274), 1u);
    });
    // Refresh reads the status the instrument now holds.
    click(off);
    click(tab->form()->refresh_button);
    EXPECT_EQ(off->styleSheet(), green);
}

// A switch the instrument refused (or did not answer) leaves the colours as they
// were, and says so.
TEST_F(Hz8Tab, BackgroundStabilisationRefusedKeepsItsColours)
{
    Hz8Setup s;
    s.bg_stab = 0;
    ASSERT_TRUE(openWith(s));
    QPushButton *on = command("BG stab ON"), *off = command("BG stab OFF");
    const QString green = "background-color:green";
    ASSERT_EQ(off->styleSheet(), green);
    for (orvsim::FaultKind kind : {orvsim::FaultKind::Refuse, orvsim::FaultKind::Silence}) {
        // A new answerer for each pass, so seen() holds just the one box of this click.
        testsupport::BoxAnswerer boxes;
        sim->addFault({kind, 1, 8211});
        click(on);
        // The clicked button stays uncoloured: green follows an accepted switch, not the click.
        EXPECT_EQ(on->styleSheet(), "");
        EXPECT_EQ(off->styleSheet(), green);
        ASSERT_EQ(boxes.seen().size(), 1);
        EXPECT_EQ(boxes.seen()[0].title, "BG stab ON");
        EXPECT_EQ(boxes.seen()[0].text, "The instrument did not switch the background stabilization on.");
    }
    EXPECT_EQ(consoleText().count("BG stab ON: FAILED"), 2);
    // Accepted: the colours follow.
    click(on);
    EXPECT_EQ(on->styleSheet(), green);
    EXPECT_EQ(off->styleSheet(), "");
}

} // namespace
