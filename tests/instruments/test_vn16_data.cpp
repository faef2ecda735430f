// The VN-16 and VN-17 "Stored data" pages against the simulated instruments: the
// forms, reads and their progress, detail views, deletion and purge, the user mode
// and the one-second buttons.
#include "app/session_settings.h"
#include "spectrum/specpan.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/vn16_data_fixture.h"
#include "tests/sim/sim_samples.h"

#include <QFrame>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace vn16test;
using testing::ElementsAre;
using testing::HasSubstr;

// The mode is set through a static call and so outlives the page and the test; Vn16Data::TearDown
// puts it back to 1 for that reason.
void setMode(int mode) { SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), mode); }

// Fixture for the tests both models run. Its helpers find a spectrum pane through the name of the
// widget that holds it, and read the counts straight from the pane's graph, so a test checks what
// would be drawn and not what the simulator sent.
class Vn16Data : public DataPage {
protected:
    void TearDown() override
    {
        // Tests that raise the mode to 2 do not lower it themselves, so the reset here keeps the
        // next test's starting state the same in any run order.
        setMode(1);
        DataPage::TearDown();
    }
    SpecPan *pane(const char *holder) const { return w(holder)->findChild<SpecPan *>(); }
    // Returns a reference into the live graph, not a copy: a reference taken before a click shows
    // the data of after it. The pane must exist and s must be one of the graph's spectra, as
    // nothing is checked here.
    const TGraphSpectrum &slot(const char *holder, int s) const { return pane(holder)->graph->spect[s]; }
    // Copies the first n counts whatever the spectrum's channel number says, so n must stay within
    // the data array.
    std::vector<int> counts(const char *holder, int s, int n) const
    {
        const TGraphSpectrum &g = slot(holder, s);
        return std::vector<int>(g.data, g.data + n);
    }
};

// ---- The form ------------------------------------------------------------------------

TEST_P(Vn16Data, FormHasItsPagesTextsAndFirstPage)
{
    ASSERT_TRUE(open());
    auto *tabs = w<QTabWidget>("tab_data");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
    // The order counts, not just the set: the page opened first is checked by index below, and 6
    // is the seventh title, which only the VN-17 has.
    QStringList want = {"Identify", "Assay", "Survey", "Stabilization", "Calibration", "Logs"};
    if (vn17()) want << "1 second spectra";
    EXPECT_EQ(titles, want);
    EXPECT_EQ(tabs->currentIndex(), vn17() ? 6 : 0);
    // Across the top: down the side the captions do not fit a laptop screen.
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);
    for (const char *inner : {"tabWidget_3", "tabWidget_2", "tab_survey_info"})
        EXPECT_EQ(w<QTabWidget>(inner)->currentIndex(), 0) << inner;
    EXPECT_EQ(page->objectName(), vn17() ? "VN17Data" : "VN16Data");
    const struct {
        const char *button, *text;
    } buttons[] = {{"btn_read_ident", "Read Identify"},     {"btn_delete_all_ident", "Purge records"},
                   {"btn_read_assay", "Read Assay"},        {"btn_read_survey", "Read Survey"},
                   {"btn_read_stab", "Read stab log"},      {"btn_delete_all_stab", "Delete all records"},
                   {"btn_read_calib", "Read calibration"},  {"btn_delete_all_calib", "Delete all records"},
                   {"btn_read_logs", "Read system log"},    {"btn_delete_all_logs", "Purge records"},
                   {"btn_save_logs", "Save records"},       {"btn_delete_logs", "Delete record"}};
    for (const auto &b : buttons) EXPECT_EQ(w<QPushButton>(b.button)->text(), b.text) << b.button;
    // The lookup must give a null pointer on the VN-16: the button has to be absent there, not
    // merely hidden.
    EXPECT_EQ(bool(w<QPushButton>("btn_read_1s")), vn17());
    EXPECT_THAT(column("table_stab_records", 0), testing::IsEmpty());
    auto *stab = model("table_stab_records");
    // Columns count from 0, so 10 is the eleventh and last, the one that holds "1.001" in the
    // stabilization case of readCases.
    EXPECT_EQ(stab->headerData(10, Qt::Horizontal).toString(), "Gain new");
    if (vn17()) {
        EXPECT_EQ(model("table_1s_spectra")->headerData(6, Qt::Horizontal).toString(), "Satelittes");
    }
}

TEST_P(Vn16Data, EveryNamedSlotFindsItsSignal)
{
    // Static because a Qt message handler is a plain function pointer: the lambda may capture
    // nothing, yet can still reach a static. It also survives from one model's run to the next,
    // hence the clear.
    static QStringList warnings;
    warnings.clear();
    QtMessageHandler old = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
        if (t == QtWarningMsg) warnings << m;
    });
    const bool opened = open();
    // The old handler goes back before the assertion, since a failed ASSERT returns at once and
    // would leave the test's handler installed for later tests.
    qInstallMessageHandler(old);
    ASSERT_TRUE(opened);
    // Qt warns with this text when a slot named on_<object>_<signal> finds no partner while slots
    // are connected by name. Other warnings are let through.
    for (const QString &m : warnings) EXPECT_THAT(m.toStdString(), testing::Not(HasSubstr("No matching signal")));
}

// ---- Reads -----------------------------------------------------------------------------

struct ReadCase {
    // The widget names a read needs: the button that starts it, the table it fills and the tab
    // that must be in front for the click.
    const char *name, *button, *table, *tab;
    // Two separate numberings: list names the log whose indices are asked for, kind the record
    // type of each download. The survey has list 1 and kind 3, the system log list 3 and kind 5.
    uint32_t list, kind;
    // Puts one record with this id and time into the simulator's state, so that the tests can loop
    // over all logs without knowing their record types.
    std::function<void(orvsim::HandheldState &, uint32_t id, uint32_t time)> add;
    // The cells of the record with id 7 at kT0 + 7.
    QStringList cells;
};

// One entry for each log the model has. Tests that loop over this table cover a new log as soon as
// it gets an entry here.
std::vector<ReadCase> readCases(bool vn17)
{
    // These are the texts for kT0 + 7, the time given to id 7, so they must change together with
    // kT0.
    const QString date = "03/14/2024", time = "09:27:00";
    std::vector<ReadCase> c = {
        {"survey", "btn_read_survey", "table_survey_records", "tab_survey", 1, 3,
         [](orvsim::HandheldState &h, uint32_t id, uint32_t t) { vn16::addSurvey(h.store, id, survey(t, 3)); },
         {"7", date, time}},
        {"identify", "btn_read_ident", "table_ident_records", "tab_ident", 2, 2,
         [](orvsim::HandheldState &h, uint32_t id, uint32_t t) { vn16::addIdentify(h.store, id, identification(t)); },
         {"7", date, time}},
        {"assay", "btn_read_assay", "table_assay_records", "tab_assay", 8, 11,
         [](orvsim::HandheldState &h, uint32_t id, uint32_t t) { vn16::addAssay(h.store, id, assay(t)); },
         {"7", date, time}},
        {"system log", "btn_read_logs", "table_logs_records", "tab_logs", 3, 5,
         [](orvsim::HandheldState &h, uint32_t id, uint32_t t) {
             // The text holds a letter of two UTF-8 bytes and a literal %1. Decoding it as
             // Latin-1, or filling in a QString::arg on a string that already contains it, would
             // change the cell.
             vn16::addLog(h.store, id, {t, "Ch\xc3\xa1nged %1 ; HV"});
         },
         {"7", date, time, QString::fromUtf8("Ch\xc3\xa1nged %1 ; HV")}},
        {"calibration", "btn_read_calib", "table_calib_records", "tab_calib", 7, 10,
         [](orvsim::HandheldState &h, uint32_t id, uint32_t t) {
             // A text of 256 characters has to reach the cell in full length.
             vn16::addCalib(h.store, id, {t, std::string(256, 'c')});
         },
         {"7", date, time, QString(256, 'c')}},
        {"stabilization", "btn_read_stab", "table_stab_records", "tab_stab", 6, 9,
         [](orvsim::HandheldState &h, uint32_t id, uint32_t t) { vn16::addStab(h, id, stabRun(t)); },
         {"7", date, time, "Ok", "found U,Th, stab Th", "512.3", "511.8", "812", "815", "0.999", "1.001"}},
    };
    if (vn17)
        c.push_back({"one-second", "btn_read_1s", "table_1s_spectra", "tab", 14, 19,
                     [](orvsim::HandheldState &h, uint32_t id, uint32_t t) {
                         vn16::addOneSecond(h.store, id, oneSecond(t, true));
                     },
                     {"7", date, time, "49.19506073", "16.60683632", "275.3 m", "7", date, "09:27:01"}});
    return c;
}

TEST_P(Vn16Data, ReadsEveryLogFromItsLastIdWithItsCells)
{
    for (const ReadCase &c : readCases(vn17())) {
        // The records go in from the lowest id to the highest, while the read is expected to fetch
        // and show them from the highest down: 7, 6, 5.
        handheld([&](orvsim::HandheldState &h) {
            for (uint32_t id : {5u, 6u, 7u}) c.add(h, id, kT0 + id);
        });
        ASSERT_TRUE(open());
        showTab(c.tab);
        // Marks the place in the request record, so that downloads made before the click are not
        // counted.
        const size_t from = requestCount();
        click(c.button);
        // Checks the downloads, and the next line the rows: fetching in the right order but
        // inserting at the wrong end would pass here and fail there.
        EXPECT_THAT(prepared(c.kind, from), ElementsAre(7u, 6u, 5u)) << c.name;
        EXPECT_EQ(column(c.table, 0), QStringList({"7", "6", "5"})) << c.name;
        EXPECT_EQ(rowCells(c.table, 0), c.cells) << c.name;
        EXPECT_EQ(listCount(c.list), c.list == 14 ? 605000u : 10000u) << c.name;
        auto *m = model(c.table);
        EXPECT_EQ(m->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter)) << c.name;
        const int last = m->columnCount() - 1;
        // The texts of the system and calibration logs keep their alignment.
        const bool lastCentred = c.list != 3 && c.list != 7;
        // Comparing two booleans tests both directions. For list 3 the last column is 3, the log
        // text, and it must not be centred; for list 1 it is column 2, the time, and it must be.
        EXPECT_EQ(m->index(0, last).data(Qt::TextAlignmentRole).toInt() == int(Qt::AlignCenter), lastCentred)
            << c.name;
        for (const char *b : {"btn_read_", "btn_save_"}) {
            // Derives the neighbour's name from the read button: "btn_read_ident" gives
            // "btn_save_ident". With the first prefix the name stays as it is, so the read button
            // itself is checked too.
            const QString name = QString::fromLatin1(c.button).replace("btn_read_", b);
            EXPECT_TRUE(page->findChild<QPushButton *>(name)->isEnabled()) << name.toStdString();
        }
        // Ends this case's page so that the next one opens afresh. The simulator keeps the
        // records, which does no harm as each case reads a list of its own.
        host.reset();
        sim->clearFaults();
    }
}

// The rows of a read go into the table in batches, put in whenever events run
// (the speed work the page's benchmark measures). Records slower than the
// frame's time slice put every row in a batch of its own: the table is cell for
// cell (texts and alignment) the table of a read whose rows went in at once.
TEST_P(Vn16Data, RowsPutInAcrossTimeSlicesAreTheRowsOfOneBatch)
{
    // Takes a copy of every cell's text and alignment, so the first read's table can still be
    // compared after the second read has replaced the rows.
    const auto table = [this](const char *name) {
        std::vector<std::vector<std::pair<QString, int>>> rows;
        QAbstractItemModel *m = model(name);
        for (int r = 0; r < m->rowCount(); ++r) {
            std::vector<std::pair<QString, int>> row;
            for (int c = 0; c < m->columnCount(); ++c)
                row.emplace_back(m->index(r, c).data().toString(), m->index(r, c).data(Qt::TextAlignmentRole).toInt());
            rows.push_back(row);
        }
        return rows;
    };
    for (const ReadCase &c : readCases(vn17())) {
        handheld([&](orvsim::HandheldState &h) {
            // The times lie 61 apart, so no two rows have the same one and a row in the wrong
            // place shows up in the comparison.
            for (uint32_t id = 1; id <= 5; ++id) c.add(h, id, kT0 + id * 61);
        });
        ASSERT_TRUE(open());
        showTab(c.tab);
        click(c.button);
        // The reference comes from a read without any delay, made on the same page and from the
        // same records.
        const auto atOnce = table(c.table);
        ASSERT_EQ(atOnce.size(), 5u) << c.name;
        int inserts = 0;
        // Connected after the first read so that only the second is counted. It needs the page to
        // keep its model object between reads; with a new model the count would stay 0.
        const auto counting =
            QObject::connect(model(c.table), &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
        // Built from the frame's own slice constant, so the delay remains longer than a slice if
        // that constant changes.
        handheld([](orvsim::HandheldState &h) { h.store.record_delay_ms = storeddata::StoredDataFrame::kSliceMs + 20; });
        click(c.button);
        // The lambda holds a reference to the local counter, so the connection is cut before that
        // counter goes out of scope.
        QObject::disconnect(counting);
        // Without this the next case's reference read would be slow as well, and two batched reads
        // would be compared.
        handheld([](orvsim::HandheldState &h) { h.store.record_delay_ms = 0; });
        // Five rows in batches of their own would make five inserts. Three are enough to prove
        // that the table filled during the read, and leave room for rows that share a batch.
        EXPECT_GE(inserts, 3) << c.name << ": the rows went in as the read went";
        EXPECT_EQ(table(c.table), atOnce) << c.name;
        host.reset();
    }
}

TEST_P(Vn16Data, ProgressRunsFrom30To100OverTheRecords)
{
    handheld([](orvsim::HandheldState &h) {
        for (uint32_t id = 1; id <= 4; ++id) vn16::addSurvey(h.store, id, survey(kT0, 1));
    });
    ASSERT_TRUE(open());
    watchProgress();
    click("btn_read_survey");
    // The records share the 70 points above 30, rounded down: after one of four, 30 + 17.5 gives
    // 47, after three, 30 + 52.5 gives 82.
    EXPECT_THAT(values, ElementsAre(30, 47, 65, 82, 100));
    // Each value meets the label of the record before it: 1/4 first, then 0/4 to 3/4.
    EXPECT_EQ(labels, QStringList({"Retrieving survey log 1/4", "Retrieving survey log 0/4",
                                   "Retrieving survey log 1/4", "Retrieving survey log 2/4",
                                   "Retrieving survey log 3/4"}));

    // An empty list: the label says 1/0, the bar ends at 100, the buttons come back.
    store([](orvsim::HandheldStore &s) { s.lists[3].clear(); });
    // Both lists start again, so the second run is judged on its own values and labels.
    values.clear();
    labels.clear();
    // Each run has a dialog of its own, gone with it.
    watchProgress();
    // A QPointer turns null when its object is destroyed, so the check at the end proves that the
    // dialog was deleted and not just closed.
    QPointer<QProgressDialog> d = frame->progressDialog();
    showTab("tab_logs");
    click("btn_read_logs");
    EXPECT_EQ(rows("table_logs_records"), 0);
    // With no records the value 30 is never set; the bar goes straight to its end.
    EXPECT_THAT(values, ElementsAre(100));
    EXPECT_EQ(labels, QStringList({"Retrieving system log record 1/0"}));
    EXPECT_TRUE(w<QPushButton>("btn_read_logs")->isEnabled());
    EXPECT_TRUE(d.isNull());
}

TEST_P(Vn16Data, ListPreparationFillsTheFirstThirtyPercent)
{
    handheld([](orvsim::HandheldState &h) {
        vn16::addIdentify(h.store, 1, identification(kT0));
        // The events are filed under 2, the identify list. The first has kind 2 and 90 %: if it
        // were counted, the first value would be 27 and not 15.
        h.store.index_events[2] = {{10012, orvsim::hz8::progressEvent(2, 90, 0)},
                                   {10012, orvsim::hz8::progressEvent(1, 50, 1)},
                                   {10012, orvsim::hz8::progressEvent(1, 100, 0)}};
    });
    ASSERT_TRUE(open());
    watchProgress();
    click("btn_read_ident");
    // Kind 2 changes nothing; kind 1 at 50 % sets 15 without showing; 100 % gives 30.
    ASSERT_GE(values.size(), 3u);
    // List preparation is scaled by 30/100: 50 % gives 15 and 100 % gives 30, which is where the
    // records take over.
    EXPECT_EQ(values[0], 15);
    EXPECT_EQ(labels[0], "Retrieving indices 50");
    EXPECT_EQ(values[1], 30);
    EXPECT_EQ(values.back(), 100);
    EXPECT_EQ(rows("table_ident_records"), 1);
}

// ---- Detail views --------------------------------------------------------------------------

TEST_P(Vn16Data, IdentifyDetailsShowTheRecord)
{
    handheld([](orvsim::HandheldState &h) { vn16::addIdentify(h.store, 9, identification(kT0)); });
    ASSERT_TRUE(open());
    showTab("tab_ident");
    click("btn_read_ident");
    // The second layer is put in front before any details are loaded, so that a load which goes
    // back to the first layer is noticed.
    pane("frame_12")->switchToLayer(1);
    // Taken after the table was read, because that read has already downloaded record 9 once.
    const size_t from = requestCount();
    clickRow("table_ident_records", 0);
    EXPECT_THAT(prepared(2, from), ElementsAre(9u)) << "one download for the press and the click";
    EXPECT_EQ(pane("frame_12")->currentLayerId(), 1) << "the layer in front stays";
    const TGraphSpectrum &s1024 = slot("frame_12", 0), &s256 = slot("frame_12", 1);
    EXPECT_EQ(s1024.channels, 1024);
    // One channel fewer than the 256 counts of the block; the drawn ones are 0 to 254.
    EXPECT_EQ(s256.channels, 255);
    EXPECT_EQ(s256.data[255], 2 + 7 * 255) << "the last count is copied though not drawn";
    EXPECT_EQ(counts("frame_12", 0, 3), std::vector<int>({1, 4, 7}));
    EXPECT_FLOAT_EQ(s1024.fwhm, 7.0f) << "751 hundredths show as 7";
    EXPECT_FLOAT_EQ(s256.fwhm, 7.0f);
    EXPECT_FLOAT_EQ(s256.a3[1], 2.987654f) << "both with the 1024 block's calibration";
    // Live times are in microseconds, so this is 1.5 s, and the same number stands in the
    // information table below.
    EXPECT_EQ(s256.liveTime, 1500000);
    EXPECT_EQ(column("table_ident_info", 0), QStringList({"Live time", "Clock time", "Dose", "Dose rate"}));
    EXPECT_EQ(cell("table_ident_info", 0, 1), QString::fromUtf8("1500000 \xc2\xb5s"));
    EXPECT_EQ(rowCells("table_ident_nuclides", 0), QStringList({"Cs-137", "IND"}));
    EXPECT_EQ(rowCells("table_ident_peaks", 0), QStringList({"512.3", "661.7", " 7.50%", " 1235"}));
    EXPECT_EQ(rows("table_ident_peaks"), 2);

    // A second click on the shown row reads it again; a record the instrument no
    // longer holds leaves the details as they are.
    store([](orvsim::HandheldStore &s) { s.records.erase({2, 9}); });
    // Must exist before the click, since the message is written while the click is being handled.
    testsupport::LogCapture log;
    clickRow("table_ident_records", 0);
    // The count runs from the same mark: one download for the first click and one for this. A copy
    // kept from the first would have left it at 1.
    EXPECT_EQ(prepared(2, from).size(), 2u);
    EXPECT_EQ(rows("table_ident_peaks"), 2);
    EXPECT_EQ(slot("frame_12", 0).data[2], 7);
    EXPECT_THAT(log.lines("DEVICES").join("|").toStdString(), HasSubstr("Could not read identify record 9!"));
}

TEST_P(Vn16Data, AssayDetailsShowMethodResultsAndSpectra)
{
    handheld([](orvsim::HandheldState &h) { vn16::addAssay(h.store, 4, assay(kT0)); });
    ASSERT_TRUE(open());
    showTab("tab_assay");
    click("btn_read_assay");
    clickRow("table_assay_records", 0);
    EXPECT_EQ(column("table_assay_info", 0),
              QStringList({"Live time", "Clock time", "Dose rate", "Dose", "Method name"}));
    EXPECT_EQ(cell("table_assay_info", 4, 1), "Soil");
    // Microseconds again: 300 seconds of live time, shown undivided.
    EXPECT_EQ(cell("table_assay_info", 0, 1), QString::fromUtf8("300000000 \xc2\xb5s"));
    // The two rows cover both forms of a result: a value with its uncertainty, and an upper limit
    // marked with "<".
    EXPECT_EQ(column("table_assay_results", 1), QStringList({" 1.500 +/-  0.250 %", "<  2.100 ppm"}));
    EXPECT_EQ(slot("frame_7", 1).channels, 255);
    // The hundredths are kept here, unlike in the identify details, where 7.51 is cut to 7.
    EXPECT_FLOAT_EQ(slot("frame_7", 0).fwhm, 7.12f);
    EXPECT_EQ(slot("frame_7", 1).liveTime, 300000000) << "the 1024 block's times";
    EXPECT_EQ(counts("frame_7", 1, 2), std::vector<int>({3, 5}));
}

TEST_P(Vn16Data, SurveyDetailsShowTheSecondsAsCurvesAndRows)
{
    handheld([](orvsim::HandheldState &h) {
        // One record with three seconds and one with none. Rows run from the highest id down, so
        // 43 is row 0 and 42 is row 1.
        vn16::addSurvey(h.store, 42, survey(1600000000, 3, 1));
        vn16::addSurvey(h.store, 43, survey(1600000000, 0, 1));
    });
    ASSERT_TRUE(open());
    showTab("tab_survey");
    click("btn_read_survey");
    // The filled record is shown first; otherwise the empty one would only find a view that was
    // empty already.
    clickRow("table_survey_records", 1);
    // The number of channels is the number of seconds, one point for each.
    EXPECT_EQ(slot("widget", 0).channels, 3);
    EXPECT_EQ(counts("widget", 0, 3), std::vector<int>({100, 101, 102}));
    EXPECT_EQ(counts("widget", 1, 3), std::vector<int>({10, 11, 12}));
    ASSERT_EQ(rows("table_info_survey"), 3);
    // Row 2 is the third second and repeats the third count of the first curve, 100 + 2.
    EXPECT_EQ(cell("table_info_survey", 2, 0), "102");
    EXPECT_EQ(cell("table_info_survey", 2, 4), "2");
    EXPECT_THAT(cell("table_info_survey", 0, 3).toStdString(), testing::EndsWith("/hr"));
    // n = 0: empty curves and an empty table.
    clickRow("table_survey_records", 0);
    EXPECT_EQ(slot("widget", 0).channels, 0);
    EXPECT_EQ(rows("table_info_survey"), 0);
}

TEST_P(Vn16Data, StabDetailsShowThreeSpectra)
{
    handheld([](orvsim::HandheldState &h) {
        vn16::Expanded e = expanded();
        vn16::addStab(h, 17, stabRun(kT0), &e);
    });
    ASSERT_TRUE(open());
    showTab("tab_stab");
    click("btn_read_stab");
    clickRow("table_stab_records", 0);
    EXPECT_EQ(slot("frame_9", 0).channels, 1024);
    EXPECT_FLOAT_EQ(slot("frame_9", 0).fwhm, 7.35f);
    // All 256 channels are drawn here, where the identify and assay details draw 255.
    EXPECT_EQ(slot("frame_9", 1).channels, 256);
    EXPECT_FLOAT_EQ(slot("frame_9", 1).fwhm, 7.35f) << "the linear block's FWHM";
    EXPECT_EQ(slot("frame_9", 1).data[255], 6 + 5 * 255);
    EXPECT_EQ(slot("frame_9", 1).data[256], 0) << "nothing past the compressed channels";
    EXPECT_EQ(slot("frame_9", 2).channels, 1500);
    // The last of 1500 channels, index 1499, must hold 1508: proof that the block arrives to its
    // end.
    EXPECT_EQ(slot("frame_9", 2).data[1499], 9 + 1499);
    EXPECT_FLOAT_EQ(slot("frame_9", 2).fwhm, 7.6f);
    // The VN-17 draws all three with the linear block's calibration.
    for (int s = 0; s < 3; ++s)
        EXPECT_FLOAT_EQ(slot("frame_9", s).a3[0], vn17() ? 1.5f : 0.0f) << s;
}

// What only the VN-17 has: its rows run on the VN-17 alone.
class Vn17Data : public Vn16Data {};

TEST_P(Vn17Data, OneSecondDetailsJoinTheLinearChannels)
{
    // Stops at once if the suite is ever instantiated with another model, instead of failing on
    // widgets that model lacks.
    ASSERT_TRUE(vn17());
    handheld([](orvsim::HandheldState &h) { vn16::addOneSecond(h.store, 3, oneSecond(kT0, true)); });
    ASSERT_TRUE(open());
    EXPECT_EQ(pane("verticalLayoutWidget")->currentLayerId(), 0) << "the pane starts on its first layer";
    click("btn_read_1s");
    clickRow("table_1s_spectra", 0);
    const TGraphSpectrum &lin = slot("verticalLayoutWidget", 0), &s256 = slot("verticalLayoutWidget", 1);
    EXPECT_EQ(lin.channels, 1500);
    // The first block counts up from 1, so its thousandth channel, index 999, holds 1000.
    EXPECT_EQ(lin.data[999], 1000);
    EXPECT_EQ(lin.data[1000], 0) << "channels past the block's count stay zero";
    EXPECT_EQ(lin.data[1023], 0);
    // The second block starts at 1024 whatever the first one's length, and counts up from 5000:
    // index 1499 is 475 further on and holds 5475.
    EXPECT_EQ(lin.data[1024], 5000);
    EXPECT_EQ(lin.data[1499], 5475);
    EXPECT_FLOAT_EQ(lin.fwhm, 7.5f);
    EXPECT_EQ(s256.channels, 256);
    EXPECT_FLOAT_EQ(s256.fwhm, 8.2f);
}

TEST_P(Vn16Data, IdsAboveTheSignedRangeStayUnsigned)
{
    // As signed 32-bit numbers these would be -2147483647 and -16. Their order would be the same,
    // so the test looks at the texts and at the ids sent, not at the order alone.
    const uint32_t big = 0x80000001u, top = 0xFFFFFFF0u;
    handheld([&](orvsim::HandheldState &h) {
        vn16::addIdentify(h.store, big, identification(kT0));
        vn16::addIdentify(h.store, top, identification(kT0));
    });
    ASSERT_TRUE(open());
    showTab("tab_ident");
    click("btn_read_ident");
    EXPECT_EQ(column("table_ident_records", 0), QStringList({"4294967280", "2147483649"}));
    const size_t from = requestCount();
    clickRow("table_ident_records", 1);
    EXPECT_THAT(prepared(2, from), ElementsAre(big));
    EXPECT_EQ(rows("table_ident_peaks"), 2);
    testsupport::ModalDriver driver;
    // Answers are queued before the click, because a message box is modal and the click does not
    // return until it has been answered.
    driver.answers = {QMessageBox::Yes};
    click("btn_delete_ident");
    // Guards the call of back() below, which needs a deletion to be there.
    ASSERT_FALSE(deletions().empty());
    EXPECT_EQ(deletions().back().id, big);
    EXPECT_EQ(column("table_ident_records", 0), QStringList({"4294967280"}));
}

// ---- Deletion and purge -----------------------------------------------------------------------

TEST_P(Vn16Data, DeleteAndPurgeSendTheirListsAndCleanUp)
{
    struct Case {
        const char *tab, *read, *del, *purge, *table;
        // The lists a deletion has to reach, in the order it is sent. Only the one-second page has
        // two, 14 for the spectra and 15 for the energy records.
        std::vector<uint32_t> lists;
        // Null for pages where no detail table is checked.
        const char *emptied;  // a detail table the clean-up empties
    };
    std::vector<Case> cases = {
        {"tab_ident", "btn_read_ident", "btn_delete_ident", "btn_delete_all_ident", "table_ident_records", {2},
         "table_ident_peaks"},
        {"tab_assay", "btn_read_assay", "btn_delete_assay", "btn_delete_all_assay", "table_assay_records", {8},
         "table_assay_results"},
        {"tab_survey", "btn_read_survey", "btn_delete_survey", "btn_delete_all_survey", "table_survey_records",
         {1}, "table_info_survey"},
        {"tab_logs", "btn_read_logs", "btn_delete_logs", "btn_delete_all_logs", "table_logs_records", {3}, nullptr},
        {"tab_stab", "btn_read_stab", "btn_delete_stab", "btn_delete_all_stab", "table_stab_records", {6},
         nullptr},
        {"tab_calib", "btn_read_calib", "btn_delete_calib", "btn_delete_all_calib", "table_calib_records", {7},
         nullptr},
    };
    if (vn17())
        cases.push_back({"tab", "btn_read_1s", "btn_delete_1s", "btn_delete_all_1s", "table_1s_spectra", {14, 15},
                         nullptr});
    // Needed for the system log case: its two delete buttons are hidden in mode 1.
    setMode(2);
    // Two records in each log, so that after one deletion a row is left for the purge. Spectrum
    // and energy records share their ids, as a one-second deletion sends the same id to both
    // lists.
    handheld([](orvsim::HandheldState &h) {
        for (uint32_t id : {1u, 2u}) {
            vn16::addIdentify(h.store, id, identification(kT0));
            vn16::addAssay(h.store, id, assay(kT0));
            vn16::addSurvey(h.store, id, survey(kT0, 2));
            vn16::addLog(h.store, id, {kT0, "line"});
            vn16::addStab(h, id, stabRun(kT0));
            vn16::addCalib(h.store, id, {kT0, "calib"});
            vn16::addOneSecond(h.store, id, oneSecond(kT0, true));
            vn16::addEnergy(h.store, id, energy(kT0, true));
        }
    });
    ASSERT_TRUE(open());
    // All cases run on one page and the deletions add up, so each case counts from its own
    // starting point.
    for (const Case &c : cases) {
        testsupport::ModalDriver driver;
        showTab(c.tab);
        click(c.read);
        ASSERT_EQ(rows(c.table), 2) << c.tab;
        clickRow(c.table, 0);
        const size_t before = deletions().size();
        // One of two rows, once asked: the details stay.
        driver.answers = {QMessageBox::Yes};
        click(c.del);
        ASSERT_EQ(driver.boxes.size(), 1) << c.tab;
        EXPECT_EQ(driver.boxes[0].text, "Do you really want to delete the selected record?");
        driver.boxes.clear();
        auto d = deletions();
        // An assertion and not an expectation, because the loop below indexes up to this size.
        ASSERT_EQ(d.size(), before + c.lists.size()) << c.tab;
        for (size_t k = 0; k < c.lists.size(); ++k) {
            EXPECT_EQ(d[before + k].list, c.lists[k]) << c.tab;
            // Row 0 was clicked, and the highest id, 2, stands there.
            EXPECT_EQ(d[before + k].id, 2u) << c.tab;
            EXPECT_EQ(d[before + k].all, 0) << c.tab;
            EXPECT_EQ(d[before + k].purge, 0) << c.tab;
        }
        EXPECT_EQ(column(c.table, 0), QStringList({"1"})) << c.tab;
        if (c.emptied) {
            // The details are emptied only when the table has no row left, and id 1 is still in
            // it.
            EXPECT_GT(rows(c.emptied), 0) << c.tab;
        }
        // A purge answered No sends nothing; Yes purges every list and cleans up.
        driver.answers = {QMessageBox::No, QMessageBox::Yes};
        click(c.purge);
        EXPECT_EQ(deletions().size(), before + c.lists.size()) << c.tab;
        EXPECT_EQ(rows(c.table), 1) << c.tab;
        click(c.purge);
        d = deletions();
        ASSERT_EQ(d.size(), before + 2 * c.lists.size()) << c.tab;
        for (size_t k = 0; k < c.lists.size(); ++k) {
            // Skips the earlier cases and this case's single deletions. For the one-second page
            // before is 12, from six cases with two deletions each: its deletions are 12 and 13,
            // its purges 14 and 15.
            const auto &p = d[before + c.lists.size() + k];
            EXPECT_EQ(p.list, c.lists[k]) << c.tab;
            EXPECT_EQ(p.id, 0u) << c.tab;
            // A purge goes out as a deletion with id 0 and the all flag set; the field named purge
            // stays 0 in both forms.
            EXPECT_EQ(p.all, 1) << c.tab;
            EXPECT_EQ(p.purge, 0) << c.tab;
        }
        EXPECT_EQ(rows(c.table), 0) << c.tab;
        if (c.emptied) {
            EXPECT_EQ(rows(c.emptied), 0) << c.tab;
        }
        // The box of the single deletion was cleared above, so these two belong to the purge
        // clicks, the one answered No included.
        ASSERT_EQ(driver.boxes.size(), 2) << c.tab;
        EXPECT_EQ(driver.boxes[0].title, "Purge records");
        EXPECT_EQ(driver.boxes[0].text, "Do you really want to purge records?");
    }
}

TEST_P(Vn16Data, RefusedDeleteKeepsItsRowAndSaysSo)
{
    handheld([](orvsim::HandheldState &h) {
        vn16::addIdentify(h.store, 1, identification(kT0));
        vn16::addIdentify(h.store, 2, identification(kT0));
        vn16::addOneSecond(h.store, 1, oneSecond(kT0, true));
    });
    ASSERT_TRUE(open());
    showTab("tab_ident");
    click("btn_read_ident");
    clickRow("table_ident_records", 1);
    testsupport::ModalDriver driver;
    // Refuses one request 8312, the deletion. The table must then keep both rows, as a row may go
    // only when the instrument has accepted.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8312});
    // One answer for the question and one for the error box that follows the refusal.
    driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
    click("btn_delete_ident");
    EXPECT_EQ(column("table_ident_records", 0), QStringList({"2", "1"}));
    ASSERT_EQ(driver.boxes.size(), 2);
    driver.boxes.removeFirst(); // the question
    EXPECT_EQ(driver.boxes[0].title, "Database error");
    EXPECT_EQ(driver.boxes[0].text, "Could not delete record!");
    if (vn17()) {
        // The second of the two deletions refused: the row stays as well.
        showTab("tab");
        click("btn_read_1s");
        clickRow("table_1s_spectra", 0);
        // The last field lets one matching request pass first, so the spectrum's deletion is
        // accepted and the energy record's is refused.
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8312, 0, 1});
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        click("btn_delete_1s");
        EXPECT_EQ(rows("table_1s_spectra"), 1);
        // One box is left from the identify part, and this click adds a question and an error. The
        // next click adds two more, which makes 5.
        EXPECT_EQ(driver.boxes.size(), 3);
        // The spectrum's deletion refused: its second's energy record is kept.
        sim->clearFaults();
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8312});
        // The simulator counts requests from its start, so only the difference tells what this
        // click sent.
        const int before = sim->requestCount(8312);
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        click("btn_delete_1s");
        EXPECT_EQ(sim->requestCount(8312) - before, 1) << "no energy deletion after a refused spectrum deletion";
        EXPECT_EQ(rows("table_1s_spectra"), 1);
        EXPECT_EQ(driver.boxes.size(), 5);
    }
}

TEST_P(Vn16Data, SystemLogDeleteButtonsFollowTheUserMode)
{
    ASSERT_TRUE(open());
    // isVisible() is false for anything on a tab that is not in front, so without this step the
    // two checks below would pass for the wrong reason.
    showTab("tab_logs");
    EXPECT_FALSE(w("btn_delete_logs")->isVisible());
    EXPECT_FALSE(w("btn_delete_all_logs")->isVisible());
    setMode(2);
    // Leaving the page and coming back makes it look at the mode again. Further down a change of
    // tab has to do the same.
    host->setCurrentIndex(0);
    host->setCurrentIndex(1);
    EXPECT_TRUE(w("btn_delete_logs")->isVisible());
    EXPECT_TRUE(w("btn_delete_all_logs")->isVisible());
    setMode(1);
    showTab("tab_ident");
    showTab("tab_logs");
    EXPECT_FALSE(w("btn_delete_logs")->isVisible());
}

TEST_P(Vn17Data, OneSecondButtonsFollowTheStoringMode)
{
    ASSERT_TRUE(vn17());
    ASSERT_TRUE(open());
    const char *buttons[] = {"btn_read_1s", "btn_delete_1s", "btn_delete_all_1s", "btn_save_1s"};
    // The order matters, because a refused read keeps the state of the case before. Mode 2
    // disables the buttons and modes 1 and 0 enable them; each silent case carries the mode that
    // would give the opposite of what is expected.
    struct Case {
        uint32_t mode;
        bool silent;
        bool enabled;
    } cases[] = {{2, false, false}, {1, false, true}, {2, true, true}, {2, false, false}, {0, true, false},
                 {0, false, true}};
    for (const Case &c : cases) {
        handheld([&](orvsim::HandheldState &h) { h.records[8201] = vn16::params(c.mode); });
        // Lasts for one request, so the refusal is used up by this visit and the next case reads
        // the mode normally.
        if (c.silent) sim->addFault({orvsim::FaultKind::Refuse, 1, 8201});
        // Returning to the page is what triggers the read of the storing mode, so the state and
        // the fault have to be in place before.
        host->setCurrentIndex(0);
        host->setCurrentIndex(1);
        for (const char *b : buttons) EXPECT_EQ(w(b)->isEnabled(), c.enabled) << c.mode << " " << b;
    }
}

TEST_P(Vn16Data, SimulatorProgramServesRecordsInEveryLog)
{
    orvsim::fillSamples(*sim, type);
    ASSERT_TRUE(open());
    // Lives through all the reads, so an error box from any of them is recorded; none is expected
    // and no answers are queued.
    testsupport::ModalDriver driver;
    for (const ReadCase &c : readCases(vn17())) {
        showTab(c.tab);
        click(c.button);
        EXPECT_GT(rows(c.table), 0) << c.name;
    }
    EXPECT_TRUE(driver.boxes.isEmpty()) << "every sample arrives whole";
}

INSTANTIATE_TEST_SUITE_P(Models, Vn16Data, kModels, modelName);
// Only the tests written for Vn17Data run here; deriving from Vn16Data brings its helpers, not its
// tests. 21 has to be the model for which vn17() is true, which both tests assert first.
INSTANTIATE_TEST_SUITE_P(Models, Vn17Data, ::testing::Values(21), modelName);

} // namespace
