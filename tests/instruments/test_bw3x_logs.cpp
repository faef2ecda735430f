// The BW-3x "Data" page against a simulated BW-3x: the layout by model, the four
// downloads (refused entries, cancel, counts clamped), positions, the record views
// after the log moved on, the detail tables and the clearing of logs.
#include "tests/instruments/bw3x_fixture.h"

#include "device/p4_protocol.h"
#include "instruments/bw3x/bw35_data.h"
#include "instruments/bw3x/bw35_log_text.h"
#include "spectrum/specpan.h"
#include "tests/app/box_answerer.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using orvsim::Bw3xSetup;
using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using testsupport::BoxAnswerer;

namespace {

// Shown as "Cs-137 IND" in the tables and as plain "Cs-137" on the graph's peak label.
const int kCs137Ind = 55 | (137 << 8) | (1 << 17);

// Reads the page as an operator sees it: widgets are found by object name, tables are compared
// through their display text, and rows are chosen with mouse clicks.
class Bw3xLogs : public bw3xtest::Bw3xTest {
protected:
    BW35Data *page() const { return tab->dataPage(); }
    template <class T>
    T *child(const char *name) const
    {
        T *c = page()->findChild<T *>(name);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. A wrong name is reported here, and the null then goes on to the caller.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void press(const char *button) { click(child<QPushButton>(button)); }
    // Asks the view each time, because a read gives the table a new model; a pointer kept from
    // before a read may point to a deleted one.
    QAbstractItemModel *model(const char *table) const
    {
        return child<QTableView>(table)->model();
    }
    // Gives -1 for a table that has no model yet, so that "never read" differs from a log read as
    // empty, which gives 0.
    int rows(const char *table) const { return model(table) ? model(table)->rowCount() : -1; }
    QString cell(const char *table, int row, int column) const
    {
        QAbstractItemModel *m = model(table);
        return m ? m->index(row, column).data().toString() : QStringLiteral("<no model>");
    }
    // Needs a table that already has a model, so check rows() first.
    QStringList row(const char *table, int r) const
    {
        QStringList out;
        for (int c = 0; c < model(table)->columnCount(); ++c) out << cell(table, r, c);
        return out;
    }
    QStringList headers(const char *table) const
    {
        QStringList out;
        QAbstractItemModel *m = model(table);
        for (int c = 0; c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // A real click in the middle of the first cell, so the page reacts through the same signals as
    // for an operator. The row must exist and be scrolled into view, or the click hits something
    // else.
    void clickRow(const char *table, int r)
    {
        QTableView *t = child<QTableView>(table);
        const QRect rect = t->visualRect(t->model()->index(r, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // Entries go in oldest first, while the tables list the newest first: with n entries, entry i
    // appears in row n - 1 - i.
    void setLog(const std::string &name, std::vector<Bytes> entries)
    {
        edit([&](Instrument &in) { in.state<orvsim::P4Records>().logs[name].entries = std::move(entries); });
    }
};

// Each channel holds base plus its number, so channel 0 alone tells which record a graph shows:
// base 200 gives 200 in channel 0 and 1223 in channel 1023. Give records different bases when a
// test must tell them apart.
orvsim::P4StabFields stab(uint32_t id, uint8_t result = 0, uint16_t base = 0)
{
    orvsim::P4StabFields f;
    f.id = id;
    f.result = result;
    f.counts.clear();
    for (int i = 0; i < 1024; ++i) f.counts.push_back(uint16_t(base + i));
    return f;
}

// One instrument model and the page expected for it. With refused set, the revision request is
// turned down and the page has to choose a layout without knowing the model.
struct LayoutCase {
    const char *name;
    uint32_t revision;
    bool refused;
    bool stabShown, profileShown, thirdShown;
    bool assay;
    QStringList tabs;
    const char *readText;
};

class Bw3xLayout : public Bw3xLogs, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Bw3xLayout, PanesAndThirdLogByModel)
{
    const LayoutCase &c = GetParam();
    Bw3xSetup s;
    s.revision = c.revision;
    // Must be in place before open(), as the revision is asked for while the page is being set up;
    // a fault added afterwards would come too late to affect the layout.
    if (c.refused) faultsBefore.push_back(Fault{FaultKind::Refuse, -1, 8008});
    ASSERT_TRUE(open(s));
    auto *split = child<QSplitter>("splitter");
    // isHidden() looks at the pane's own state, whereas isVisible() would also be false whenever a
    // parent window is not shown.
    EXPECT_EQ(!split->widget(0)->isHidden(), c.stabShown);
    EXPECT_EQ(!split->widget(1)->isHidden(), c.profileShown);
    EXPECT_EQ(!split->widget(2)->isHidden(), c.thirdShown);
    EXPECT_EQ(page()->assayPane(), c.assay);
    QStringList tabs;
    auto *tw = child<QTabWidget>("tab_assay_ident");
    for (int i = 0; i < tw->count(); ++i) tabs << tw->tabText(i);
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(child<QPushButton>("assay_ident_read_btn")->text(), QString(c.readText));
}

// A revision without a name and a refused one both fall back to the full BW-35 layout. Where the
// third pane is hidden, its tabs and button text are still checked: four tabs and a plain "Read".
// The names become part of the test names, so they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Models, Bw3xLayout,
    ::testing::Values(
        LayoutCase{"Bw30", 0x00000000, false, false, false, false, true, {"Spectrum", "Information", "Calibration", "Nuclides"}, "Read"},
        LayoutCase{"Vn6", 0x00000009, false, false, true, false, true, {"Spectrum", "Information", "Calibration", "Nuclides"}, "Read"},
        LayoutCase{"Bw35", 0x00010101, false, true, true, true, true, {"Spectrum", "Information", "Calibration"}, "Read assay log"},
        LayoutCase{"Vn7", 0x00000010, false, true, true, true, false, {"Spectrum", "Information", "Peaks", "Nuclides"}, "Read ident log"},
        LayoutCase{"Unnamed", 0x00000005, false, true, true, true, true, {"Spectrum", "Information", "Calibration"}, "Read assay log"},
        LayoutCase{"RevisionRefused", 0, true, true, true, true, true, {"Spectrum", "Information", "Calibration"}, "Read assay log"}),
    [](const ::testing::TestParamInfo<LayoutCase> &i) { return std::string(i.param.name); });

// One log's download: the button that starts it, the table it fills, the simulator's name for the
// log and the request code that fetches an entry.
struct RefusedCase {
    const char *name;
    uint32_t revision;
    const char *button, *table, *log;
    uint16_t entryCode;
    const char *line;  // the page's own line for the entry, if any
};

class Bw3xRefusedEntry : public Bw3xLogs, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Bw3xRefusedEntry, LeavesItsRowOutAndIsCounted)
{
    const RefusedCase &c = GetParam();
    Bw3xSetup s;
    s.revision = c.revision;
    ASSERT_TRUE(open(s));
    std::vector<Bytes> entries;
    // Ids 10 to 13 are stored and read back as 13, 12, 11, 10. The second request is refused, so
    // 12 is missing and rows 0 and 1 show 13 and 11.
    for (uint32_t i = 0; i < 4; ++i) {
        if (std::string(c.log) == "stab") entries.push_back(orvsim::p4StabEntry(stab(10 + i)));
        if (std::string(c.log) == "survey") {
            orvsim::P4SurveyFields f;
            f.id = 10 + i;
            entries.push_back(orvsim::p4SurveyEntry(f));
        }
        if (std::string(c.log) == "assay") {
            orvsim::P4AssayFields f;
            f.id = 10 + i;
            entries.push_back(orvsim::p4AssayEntry(f));
        }
        if (std::string(c.log) == "ident") {
            orvsim::P4IdentFields f;
            f.id = 10 + i;
            entries.push_back(orvsim::p4IdentEntry(f));
        }
    }
    setLog(c.log, entries);
    sim->addFault(Fault{FaultKind::Refuse, 1, c.entryCode, 0, 1});  // the second entry asked for
    BoxAnswerer boxes;
    press(c.button);
    EXPECT_EQ(rows(c.table), 3);
    const int idColumn = 0;
    // Compares the start only, since the survey table puts the group into the same cell, as in
    // "13/3".
    EXPECT_TRUE(cell(c.table, 0, idColumn).startsWith("13")) << "newest first";
    EXPECT_TRUE(cell(c.table, 1, idColumn).startsWith("11")) << "entry 2 was refused";
    EXPECT_TRUE(waitConsole("1 of 4 ")) << consoleText().toStdString();
    // One box for the whole download, however it went; the refused entry is counted in the summary
    // and does not stop the entries after it.
    EXPECT_EQ(boxes.texts().size(), 1);
    if (c.line) {
        EXPECT_TRUE(waitConsole(c.line));
    }
}

// For the ident log the table needs one request for each entry, so the second request is the
// second record; an export also fetches the spectrum part under the same code. The "no. 1" in its
// line counts requests from 0, starting at the newest, and is not the Id.
INSTANTIATE_TEST_SUITE_P(
    Logs, Bw3xRefusedEntry,
    ::testing::Values(RefusedCase{"Stab", 0x00010101, "stab_read_btn", "stab_table_view", "stab", 8010, nullptr},
                      RefusedCase{"Survey", 0x00010101, "profile_read_btn", "profile_table_view", "survey", 8015,
                                  "eror reading entry"},
                      RefusedCase{"Assay", 0x00010101, "assay_ident_read_btn", "assay_ident_table_view", "assay", 8012,
                                  nullptr},
                      RefusedCase{"Ident", 0x00000006, "assay_ident_read_btn", "assay_ident_table_view", "ident", 8024,
                                  "ERROR: retrieving identification log no. 1!"}),
    [](const ::testing::TestParamInfo<RefusedCase> &i) { return std::string(i.param.name); });

TEST_F(Bw3xLogs, ProfileRowsPositionsAndSamplesClampedToTheEntry)
{
    ASSERT_TRUE(open());
    orvsim::P4SurveyFields a, b, z;
    a.id = 7;
    a.group_id = 3;
    // Tenths of a degree: -55 is shown as "-5.5".
    a.temperature = -55;
    a.position.flags = 0x80 | 0x100 | (5u << 11);
    a.position.latitude = 5130;
    // The low 17 bits are ddmm, so 13 is 0°13'; the 4567 above them is 0.4567 of a minute, and
    // 0.4567 * 60 gives the 27.40 seconds expected below.
    a.position.longitude = 13u | (4567u << 17);
    a.position.altitude = 120;
    a.num_samples = 200;  // more than an entry holds: the count is cut to the 120 there are
    a.samples.clear();
    for (int i = 0; i < 120; ++i) a.samples.push_back(uint16_t(i + 1));
    // The copy keeps group 3, which puts both rows in one colour group; only the fields set below
    // differ.
    b = a;
    b.id = 8;
    // Bit 0x80 is clear, which turns the same latitude into a southern one.
    b.position.flags = 0x100;  // southern
    b.num_samples = 0;
    z.id = 9;
    z.group_id = 4;
    z.position = orvsim::P4Position();  // no fix: empty cells
    setLog("survey", {orvsim::p4SurveyEntry(a), orvsim::p4SurveyEntry(b), orvsim::p4SurveyEntry(z)});
    press("profile_read_btn");
    ASSERT_EQ(rows("profile_table_view"), 3);
    EXPECT_EQ(headers("profile_table_view"),
              (QStringList{"Id / GroupId", "Date", "Time", "Temperature", "Num. of samples", "Scan period", "Latitude",
                           "Longitude", "Altitude", "Num. of satellites"}));
    // Row 2 is the oldest entry, Id 7. Its six leading cells and its position all come from that
    // one entry, the satellite count 5 from bit 11 upwards of the flags.
    EXPECT_EQ(row("profile_table_view", 2),
              (QStringList{"7/3", "2024/05/17", "13:45:30", "-5.5", "120", "2", QString::fromUtf8("51°30'0.00N"),
                           QString::fromUtf8("0°13'27.40E"), "120m", "5"}));
    EXPECT_EQ(cell("profile_table_view", 1, 6), QString::fromUtf8("51°30'0.00S"));
    EXPECT_EQ(row("profile_table_view", 0).mid(6), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(waitConsole("Survey log num entries = 3"));
    // Rows of one group share their colour.
    QAbstractItemModel *m = model("profile_table_view");
    // The colour changes when the group does, going down from the newest: group 4 in row 0 is
    // white, and the two rows of group 3 share the highlight.
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), BW35Data::highlighted_color);
    EXPECT_EQ(m->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), BW35Data::highlighted_color);

    // samples() runs parallel to the table's rows, so index 2 belongs to Id 7 and index 1 to Id 8.
    // Sorting one without the other would draw the wrong curve.
    ASSERT_EQ(page()->samples().size(), 3);
    EXPECT_EQ(page()->samples()[2].size(), 120) << "200 samples clamped to the 120 the entry holds";
    EXPECT_EQ(page()->samples()[1].size(), 0);
    clickRow("profile_table_view", 2);
    specGraphWidget *g = page()->profileGraphWidget();
    // The 120 samples are drawn behind one extra point, which makes 121 channels; sample k sits in
    // channel k + 1, so the last value, 120, is in channel 120.
    EXPECT_EQ(g->spect[0].channels, 121);
    EXPECT_EQ(g->spect[0].data[0], 0) << "a leading 0";
    EXPECT_EQ(g->spect[0].data[120], 120);
    clickRow("profile_table_view", 1);
    // An entry without samples still leaves the one leading point, and it replaces the curve of
    // the row clicked before.
    EXPECT_EQ(g->spect[0].channels, 1);
}

TEST_F(Bw3xLogs, StabRowsDecodeResultsAndPatterns)
{
    ASSERT_TRUE(open());
    orvsim::P4StabFields ok = stab(12), none = stab(13, 252), hv = stab(14, 255);
    // One word feeds two columns: 0x0018 gives the pattern "Cs,K" and 0x0120 the nuclide "Th",
    // each read without disturbing the other.
    ok.pattern = 0x0018 | 0x0120;
    hv.pattern = 0x0005;
    setLog("stab", {orvsim::p4StabEntry(ok), orvsim::p4StabEntry(none), orvsim::p4StabEntry(hv)});
    press("stab_read_btn");
    ASSERT_EQ(rows("stab_table_view"), 3);
    EXPECT_EQ(row("stab_table_view", 2), (QStringList{"12", "2024/05/17", "13:45:30", "23.5", "700", "1000", "10", "OK",
                                                      "220.50", "221.25", "Cs,K", "Th"}));
    // With result 252 the peak, pattern and nuclide cells stay empty, so values left in the entry
    // are not mistaken for a measurement.
    EXPECT_EQ(row("stab_table_view", 1).mid(7), (QStringList{"No peaks found!", "", "", "", ""}));
    EXPECT_EQ(row("stab_table_view", 0).mid(7), (QStringList{"HV changed", "220.50", "221.25", "U/Th", ""}));
    QAbstractItemModel *m = model("stab_table_view");
    // Not every result other than OK is highlighted: the row with "HV changed" is, the one with
    // "No peaks found!" is not.
    EXPECT_EQ(m->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), BW35Data::highlighted_color);
    EXPECT_FALSE(m->index(1, 3).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(waitConsole("Stab log num entries = 3"));

    // Some bits belong to the pattern and others to the nuclide, so a word with bits of one kind
    // leaves the other text empty. The separator matters as well: 0x0005 reads "U/Th" and 0x0006
    // reads "U,Th".
    const struct {
        uint16_t flags;
        const char *pattern, *nuclide;
    } decodes[] = {{0x0005, "U/Th", ""}, {0x0006, "U,Th", ""}, {0x0018, "Cs,K", ""}, {0x0A00, "Fu,K/Po", ""},
                   {0x0120, "", "Th"},   {0x05C0, "", "Fu"}};
    for (const auto &d : decodes) {
        P4_stab_log_entry e;
        // Clears the whole entry, so the decoded texts depend on nothing but the two fields set
        // below.
        std::memset(&e, 0, sizeof e);
        e.pattern = d.flags;
        e.result = 249;
        QString pattern, nuclide, result;
        BW35Data::stabDecodeDetails(&e, &pattern, &nuclide, &result);
        EXPECT_EQ(pattern, QString(d.pattern)) << d.flags;
        EXPECT_EQ(nuclide, QString(d.nuclide)) << d.flags;
        EXPECT_EQ(result, "Temp. recovery");
    }
}

// Dates and times zero-padded to their widths, and every digit kept where a field
// holds more than its width.
TEST(Bw3xLogText, RowDatesAndTimesArePaddedNotCut)
{
    // Widths are minimums: year 7 becomes "0007" and month 1 "01", while 65535 and 255 keep all
    // their digits. The extreme rows are the largest values the field types hold or lie beyond any
    // real date, as a damaged entry might.
    const struct {
        uint16_t year;
        uint8_t month, day, hour, minute, second;
        const char *date, *time;
    } cases[] = {{2024, 5, 17, 13, 45, 30, "2024/05/17", "13:45:30"}, {0, 0, 0, 0, 0, 0, "0000/00/00", "00:00:00"},
                 {7, 1, 9, 9, 0, 59, "0007/01/09", "09:00:59"},         {999, 10, 31, 23, 59, 9, "0999/10/31", "23:59:09"},
                 {65535, 255, 100, 255, 199, 60, "65535/255/100", "255:199:60"}};
    for (const auto &c : cases) {
        P4_stab_log_entry e;
        std::memset(&e, 0, sizeof e);
        e.header.year = c.year;
        e.header.month = c.month;
        e.header.day = c.day;
        e.header.hour = c.hour;
        e.header.minute = c.minute;
        e.header.second = c.second;
        const QStringList row = bw35log::stabRow(e);
        // Stops before the two cells are indexed, as reading past the end of a short list would
        // crash the run.
        ASSERT_GE(row.size(), 3);
        EXPECT_EQ(row[1], c.date) << c.year;
        EXPECT_EQ(row[2], c.time) << c.year;
    }
}

TEST_F(Bw3xLogs, CancelKeepsTheRowsReadSoFar)
{
    ASSERT_TRUE(open());
    std::vector<Bytes> entries;
    for (uint32_t i = 0; i < 6; ++i) entries.push_back(orvsim::p4StabEntry(stab(20 + i)));
    setLog("stab", entries);
    // Entries slow enough that events run after each one, as on a slow line.
    slowEntries();
    const size_t from = mark();
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // Waits for two entry requests counted from the mark, so the cancel comes in the middle of
        // the download and at least two rows can be expected.
        if (requestsSince(from, 8010).size() < 2) return;
        for (auto *d : page()->findChildren<QProgressDialog *>())
            if (d->isVisible()) d->cancel();
    });
    cancel.start(1);
    press("stab_read_btn");
    cancel.stop();
    EXPECT_GE(rows("stab_table_view"), 2);
    EXPECT_LT(rows("stab_table_view"), 6);
    // Every entry that was asked for has its row: the cancel takes effect between entries and does
    // not throw away one already fetched.
    EXPECT_EQ(int(requestsSince(from, 8010).size()), rows("stab_table_view"));
    EXPECT_TRUE(waitConsole("Retreving stab log canceled by user"));
}

TEST_F(Bw3xLogs, ARowShowsItsOwnRecordAfterTheLogGrew)
{
    ASSERT_TRUE(open());
    // Bases 100 and 200 belong to Ids 1 and 2, so channel 0 names the record on the graph.
    setLog("stab", {orvsim::p4StabEntry(stab(1, 0, 100)), orvsim::p4StabEntry(stab(2, 0, 200))});
    press("stab_read_btn");
    ASSERT_EQ(rows("stab_table_view"), 2);
    // A newer entry arrives behind the two.
    edit([](Instrument &in) { in.state<orvsim::P4Records>().logs["stab"].entries.push_back(orvsim::p4StabEntry(stab(3, 0, 300))); });
    // The click fetches the record from the instrument again. Counted from the newest end, row 0
    // would now be Id 3 with 300 in channel 0; the row has to stay tied to the position its own
    // record was read from.
    clickRow("stab_table_view", 0);
    specGraphWidget *g = page()->stabilisationGraph();
    EXPECT_EQ(g->spect[0].data[0], 200) << "the row of Id 2 shows Id 2";
    EXPECT_EQ(g->spect[0].channels, 1024);
    EXPECT_FLOAT_EQ(g->spect[0].fwhm, 8.12f);
    EXPECT_EQ(qobject_cast<SpecPan *>(g->parent())->property("ID item").toString(), " - ID: 2");
    clickRow("stab_table_view", 1);
    EXPECT_EQ(g->spect[0].data[0], 100);

    // Entries that are others now: the graph stays and the operator is told.
    setLog("stab", {orvsim::p4StabEntry(stab(7, 0, 700)), orvsim::p4StabEntry(stab(8, 0, 800))});
    clickRow("stab_table_view", 0);
    // Still 100 from the click on Id 1 above; neither 200 nor the foreign 800 was drawn.
    EXPECT_EQ(g->spect[0].data[0], 100);
    EXPECT_TRUE(waitConsole("The stab log has changed since it was read; read it again."));
}

// Every read makes a new table model; the ones it replaced go once the read is
// back in the event loop, so repeated reads do not pile up their rows.
TEST_F(Bw3xLogs, AReadAgainLeavesOnlyTheNewTable)
{
    ASSERT_TRUE(open());
    setLog("stab", {orvsim::p4StabEntry(stab(1, 0, 100)), orvsim::p4StabEntry(stab(2, 0, 200))});
    // Counts the page's models shaped like this table, with its number of columns and two rows.
    // Replaced models would match too for as long as they live, so a leftover raises the count
    // above 1.
    auto models = [this] {
        int n = 0;
        for (QAbstractItemModel *m : page()->findChildren<QAbstractItemModel *>())
            if (m->columnCount() == model("stab_table_view")->columnCount() && m->rowCount() == 2) ++n;
        return n;
    };
    for (int read = 0; read < 3; ++read) {
        press("stab_read_btn");
        ASSERT_EQ(rows("stab_table_view"), 2);
        // Carries out pending deleteLater() deletions at once; the test body does not return to an
        // event loop that would do so.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(models(), 1) << "after read " << read + 1;
    }
    // The table must still work after the old models are gone, which would fail if the click
    // handling held on to one of them.
    clickRow("stab_table_view", 1);
    EXPECT_EQ(page()->stabilisationGraph()->spect[0].data[0], 100);
}

TEST_F(Bw3xLogs, ALogThatGrowsDuringTheDownloadKeepsEachRowOnItsRecord)
{
    ASSERT_TRUE(open());
    setLog("stab", {orvsim::p4StabEntry(stab(1, 0, 100)), orvsim::p4StabEntry(stab(2, 0, 200)),
                    orvsim::p4StabEntry(stab(3, 0, 300))});
    // The instrument stores a new entry while the second one is being read.
    edit([](Instrument &in) {
        // Runs as the simulator serves an entry. Index 1 is the middle one, so with newest-first
        // reading Id 3 has been read already and Id 1 has not. The size check lets the log grow
        // just once, even when index 1 is read again.
        in.state<orvsim::P4Records>().on_entry = [](orvsim::P4Records &r, const std::string &log, uint32_t index) {
            if (log == "stab" && index == 1 && r.logs["stab"].entries.size() == 3)
                r.logs["stab"].entries.push_back(orvsim::p4StabEntry(stab(4, 0, 400)));
        };
    });
    press("stab_read_btn");
    ASSERT_EQ(rows("stab_table_view"), 3) << "the count read at the start";
    EXPECT_EQ(cell("stab_table_view", 0, 0), "3");
    EXPECT_EQ(cell("stab_table_view", 2, 0), "1");
    clickRow("stab_table_view", 2);
    // If positions were counted back from the current end, the third read would have met Id 2
    // again, because the log had become 1, 2, 3, 4 by then. Both the table and the later click
    // must reach Id 1.
    EXPECT_EQ(page()->stabilisationGraph()->spect[0].data[0], 100) << "the row of Id 1 shows Id 1, not Id 2";
    clickRow("stab_table_view", 0);
    EXPECT_EQ(page()->stabilisationGraph()->spect[0].data[0], 300);
    edit([](Instrument &in) { in.state<orvsim::P4Records>().on_entry = nullptr; });
}

TEST_F(Bw3xLogs, AssayDetails)
{
    ASSERT_TRUE(open());
    orvsim::P4AssayFields f;
    f.id = 30;
    // Whole degrees in this log, shown as "-5°C", unlike the survey log with its tenths.
    f.temperature = -5;
    // Hundredths of a percent: 750 is "7.50%" in the table and 7.5 on the graph.
    f.fwhm = 750;
    f.highlight = 1;
    f.dose = 12.5f;
    f.dose_unit = 1;
    // Eighths are exact in a float, so the printed values cannot wobble in the last digit: C[14]
    // is 14 / 8 = 1.7500.
    for (int i = 0; i < 15; ++i) f.C[size_t(i)] = float(i) / 8.0f;
    setLog("assay", {orvsim::p4AssayEntry(f)});
    press("assay_ident_read_btn");
    ASSERT_EQ(rows("assay_ident_table_view"), 1);
    EXPECT_EQ(row("assay_ident_table_view", 0).mid(3, 5),
              (QStringList{"10.5ppm/1500.0cpm", "1.2ppm/120.0cpm", "2.3ppm/80.0cpm", "8.0ppm/60.0cpm", "12.500nSv/h"}));
    clickRow("assay_ident_table_view", 0);
    EXPECT_EQ(headers("assay_information_table"),
              (QStringList{"Stabilized", "Measure time", "Live time", "Clock time", "Temperature", "high voltage",
                           "ADC gain", "ADC offset", "Rel. fwhm"}));
    EXPECT_EQ(row("assay_information_table", 0),
              (QStringList{"Yes", "120s", "118000ms", "120000ms", QString::fromUtf8("-5°C"), "710V", "1200div", "30div",
                           "7.50%"}));
    // Six rows come before the 15 C values, so C[0] is row 6 and C[14] the last, row 20. Checking
    // rows 0, 4 and 20 catches a row added or lost in between.
    ASSERT_EQ(rows("assay_calibration_table"), 21);
    EXPECT_EQ(row("assay_calibration_table", 0), (QStringList{"ROI[K]", "400 -450ch", "1200 -1350keV"}));
    EXPECT_EQ(row("assay_calibration_table", 4), (QStringList{"a[1]", "3.0000", ""}));
    EXPECT_EQ(row("assay_calibration_table", 20), (QStringList{"C[14]", "1.7500", ""}));
    EXPECT_FLOAT_EQ(page()->assayIdentGraphWidget()->spect[0].fwhm, 7.5f);
}

TEST_F(Bw3xLogs, IdentDetailsLinkPeaksToTheirNuclides)
{
    Bw3xSetup s;
    s.revision = 0x00000002;  // BW-52: the identification log
    ASSERT_TRUE(open(s));
    orvsim::P4IdentFields f;
    f.id = 40;
    f.peaks.resize(3);
    f.peaks[1].fwhm = 0;
    f.peaks[2].channel = 0;  // no relative FWHM of a peak at channel 0
    orvsim::P4IdentNuclide n;
    n.code = kCs137Ind;
    n.amount = 2;
    n.peaks = {0, 2, 30};  // 30 names no peak
    f.nuclides = {n};
    // Starts as a copy, so the two bad values below are the only differences besides the Id. It is
    // stored first and is therefore the older one, in row 1.
    orvsim::P4IdentFields zero = f;
    zero.id = 41;
    zero.nuclides[0].amount = 0;  // the first nuclide's amount divides
    zero.num_peaks = 90;          // more than an entry holds
    orvsim::P4SpectFields sp;
    setLog("ident", {orvsim::p4IdentEntry(zero), orvsim::p4IdentEntry(f)});
    setLog("ident_spect", {orvsim::p4SpectEntry(sp), orvsim::p4SpectEntry(sp)});
    press("assay_ident_read_btn");
    ASSERT_EQ(rows("assay_ident_table_view"), 2);
    EXPECT_EQ(row("assay_ident_table_view", 0).mid(0, 6),
              (QStringList{"40", "2024/05/17", "13:45:30", "95.5nGy/h", "3", "Yes"}));
    clickRow("assay_ident_table_view", 0);
    EXPECT_EQ(row("assay_information_table", 0),
              (QStringList{"60s", "59000ms", "60000ms", QString::fromUtf8("-5°C"), "705V", "1100div", "25div"}));
    ASSERT_EQ(rows("assay_calibration_table"), 3);
    EXPECT_EQ(headers("assay_calibration_table").value(5), "Rel. Fwhm");
    // The nuclide cell is filled by the link from the nuclide to its peaks: the nuclide lists
    // peaks 0 and 2, so row 0 gets the name and row 1 stays without.
    EXPECT_EQ(row("assay_calibration_table", 0),
              (QStringList{"220.0", "661.7", "1000", "Cs-137 IND", "5000", "6.81818%", "200", "240", "10.000", "-0.01"}));
    EXPECT_EQ(cell("assay_calibration_table", 1, 3), "") << "no nuclide lists peak 1";
    // The relative width is divided by the peak's channel, so a peak at channel 0 gets an empty
    // cell instead of an infinite value.
    EXPECT_EQ(cell("assay_calibration_table", 2, 5), "") << "channel 0";
    QAbstractItemModel *peaks = model("assay_calibration_table");
    // Peaks claimed by a nuclide are highlighted, the others are not; index 30 in the nuclide's
    // list must not touch any row.
    EXPECT_EQ(peaks->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), BW35Data::highlighted_color);
    EXPECT_FALSE(peaks->index(1, 0).data(Qt::BackgroundRole).isValid());
    // The last column is the amount as a percentage of the first nuclide's, so the first one is
    // 100 whenever its own amount is not 0.
    EXPECT_EQ(row("nuclides_table", 0), (QStringList{"Cs-137 IND", "5000", "100"}));
    const graph_peaks &gp = page()->assayIdentGraphWidget()->peaks();
    EXPECT_EQ(gp.count, 3);
    EXPECT_STREQ(gp.peak[0].name, "Cs-137");

    clickRow("assay_ident_table_view", 1);
    // The count in the entry is not taken at its word: rows beyond the 25 peaks an entry has room
    // for would be read from outside the array.
    EXPECT_EQ(rows("assay_calibration_table"), 25) << "90 peaks clamped to 25";
    EXPECT_EQ(row("nuclides_table", 0), (QStringList{"Cs-137 IND", "5000", ""})) << "no division by a zero amount";
}

TEST_F(Bw3xLogs, ClearsAskFirstAndKeepRowsTheInstrumentDidNotErase)
{
    ASSERT_TRUE(open());
    setLog("stab", {orvsim::p4StabEntry(stab(1)), orvsim::p4StabEntry(stab(2))});
    orvsim::P4SurveyFields sv;
    setLog("survey", {orvsim::p4SurveyEntry(sv)});
    press("stab_read_btn");
    press("profile_read_btn");
    // Puts a spectrum on the graph, so that the blanking checked after the successful clear has
    // something to remove.
    clickRow("stab_table_view", 0);
    ASSERT_EQ(rows("stab_table_view"), 2);

    size_t from = mark();
    {
        // Each answerer lives only for its own click, so an answer cannot be used up by a box from
        // another step.
        BoxAnswerer boxes({QMessageBox::Cancel});
        press("stab_clear_btn");
        EXPECT_EQ(boxes.texts(), QStringList{"Do you really want to delete stab log?"});
    }
    // Nothing was sent, which matters more than the rows: a clear cannot be taken back.
    EXPECT_TRUE(requestsSince(from, 8013).empty());
    EXPECT_EQ(rows("stab_table_view"), 2);

    sim->addFault(Fault{FaultKind::Refuse, 1, 8013});
    {
        BoxAnswerer boxes({QMessageBox::Ok});
        press("stab_clear_btn");
    }
    EXPECT_EQ(rows("stab_table_view"), 2) << "refused: the rows stay";
    EXPECT_TRUE(waitConsole("The instrument refused to clear the log"));

    // Moves the mark past the refused request, so exactly one clear is expected from here on.
    from = mark();
    {
        BoxAnswerer boxes({QMessageBox::Ok});
        press("stab_clear_btn");
    }
    const auto clear = requestsSince(from, 8013);
    ASSERT_EQ(clear.size(), 1u);
    // The payload names the log to erase: 1 for the stab log here, 4 for the profile log below. A
    // mix-up would destroy the wrong records.
    EXPECT_EQ(orvsim::get32(clear[0].payload, 0), 1u);
    EXPECT_EQ(rows("stab_table_view"), 0);
    EXPECT_EQ(headers("stab_table_view").size(), 12) << "the columns stay";
    EXPECT_EQ(page()->stabilisationGraph()->spect[0].channels, 0) << "blanked";

    {
        BoxAnswerer boxes({QMessageBox::Ok});
        press("profile_clear_btn");
    }
    EXPECT_TRUE(page()->samples().isEmpty());
    // The mark still covers the stab clear, so back() picks the later request, the one for the
    // profile log.
    EXPECT_EQ(orvsim::get32(requestsSince(from, 8013).back().payload, 0), 4u);
    // Nothing to save until the profile log is read again: not even a dialog.
    bw3xtest::ModalLook<QDialog> any;
    press("profile_save_btn");
    EXPECT_EQ(any.seen, 0);
}

// "Clear log" tells its three failures apart, and each keeps the log's rows: a
// refusal erased nothing; a clear that went unanswered may have erased the log,
// which only a new read can say; a command that could not be sent (no line to
// send it on) erased nothing and never reached the instrument.
struct ClearFailure {
    const char *name;
    FaultKind fault; // on the clear (8013); unused where the line is not there
    bool lineless;   // the page's protocol has no line
    const char *says;
};

class Bw3xClearFailures : public Bw3xLogs, public ::testing::WithParamInterface<ClearFailure> {};

TEST_P(Bw3xClearFailures, SayWhatIsKnownOfTheLogAndKeepItsRows)
{
    const ClearFailure &c = GetParam();
    ASSERT_TRUE(open());
    setLog("stab", {orvsim::p4StabEntry(stab(1)), orvsim::p4StabEntry(stab(2))});
    press("stab_read_btn");
    ASSERT_EQ(rows("stab_table_view"), 2);
    const size_t from = mark();
    // All three messages are listed, so the test can also require that the two not expected stay
    // out of the console.
    const QStringList others = {
        "The instrument refused to clear the log; nothing was erased.",
        "The instrument did not answer; whether the log was erased is not known. Read it again.",
        "The command to clear the log could not be sent; nothing was erased."};
    if (c.lineless) {
        // The page over a protocol without a line, as a tab whose line is gone holds it.
        BW35Data lineless(nullptr, std::make_shared<P4Protocol>());
        BoxAnswerer boxes({QMessageBox::Ok});
        auto *clear = lineless.findChild<QPushButton *>("stab_clear_btn");
        ASSERT_NE(clear, nullptr);
        clear->click();
        // The question is asked even though nothing can be sent; the missing line shows only once
        // the operator has agreed.
        EXPECT_EQ(boxes.texts(), QStringList{"Do you really want to delete stab log?"});
    } else {
        sim->addFault(Fault{c.fault, 1, 8013});
        BoxAnswerer boxes({QMessageBox::Ok});
        press("stab_clear_btn");
    }
    // The long limit is for the unanswered clear, where the page can say nothing until it has
    // given up waiting for the reply.
    EXPECT_TRUE(waitConsole(QString::fromUtf8(c.says), 70000)) << consoleText().toStdString();
    for (const QString &other : others)
        if (other != QString::fromUtf8(c.says)) EXPECT_FALSE(consoleText().contains(other)) << other.toStdString();
    // An unanswered clear is sent once and not repeated: the first may have worked, and a second
    // could erase entries stored since.
    EXPECT_EQ(requestsSince(from, 8013).size(), c.lineless ? 0u : 1u);
    EXPECT_EQ(rows("stab_table_view"), 2) << "the rows stay";
}

INSTANTIATE_TEST_SUITE_P(
    Clears, Bw3xClearFailures,
    ::testing::Values(ClearFailure{"Refused", FaultKind::Refuse, false,
                                   "The instrument refused to clear the log; nothing was erased."},
                      ClearFailure{
                          "Unanswered", FaultKind::Silence, false,
                          "The instrument did not answer; whether the log was erased is not known. Read it again."},
                      ClearFailure{"NotSent", FaultKind::Silence, true,
                                   "The command to clear the log could not be sent; nothing was erased."}),
    [](const ::testing::TestParamInfo<ClearFailure> &i) { return std::string(i.param.name); });

} // namespace
