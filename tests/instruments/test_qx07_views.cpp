// The QX-07 detail view's borehole, three-frequency and induced-polarisation
// pages on a simulated instrument, in both storage schemes.
#include "instruments/qx07/qx07_data_3f.h"
#include "spectrum/specpan.h"
#include "tests/instruments/note_recorder.h"
#include "tests/instruments/qx07_export_fixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Each test builds records in a simulated instrument's memory, opens the tab on it, lists the
// records, clicks one and compares the pages that appear with the values put in. The fixtures
// derive from one another, so the borehole helpers and show() serve the three-frequency and
// induced-polarisation tests too. Tests that loop over "1.13" and "1.20" run the same records
// through both schemes, files on the instrument's disk for the first and numbered sequences and
// parts for the second. The firmware version has to be set before the listing. PrintTo stands
// outside the unnamed namespace because googletest finds it by argument lookup in QString's own,
// global namespace.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace qx07test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Helpers that find the borehole page's widgets by searching the tab anew at each call, so no
// pointer is kept from one record's pages to the next.
class Qx07Views : public Qx07ExportTest {
protected:
    // The borehole page's entry table.
    QTableView *boreholeTable() const
    {
        // The page is looked up by title because its position depends on the order of blocks in
        // the record. A record without a borehole gives null, which callers have to test before
        // using the table.
        for (int i = 0; i < pages()->count(); ++i)
            if (pages()->tabText(i) == "Borehole") return pages()->widget(i)->findChild<QTableView *>();
        return nullptr;
    }
    QStringList column(QAbstractItemModel *m, int c) const
    {
        // One string per row, empty where a cell has no data, so the list's length also checks the
        // row count.
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
        return out;
    }
    QLabel *boreholePicture() const
    {
        // The label is searched for under the table's parent, as it lies beside the table and not
        // inside it.
        return boreholeTable() ? boreholeTable()->parentWidget()->findChild<QLabel *>() : nullptr;
    }
    void clickBoreholeRow(int r)
    {
        QTableView *t = boreholeTable();
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the table itself. Row r must exist, or the index is invalid and its rectangle empty.
        const QModelIndex i = t->model()->index(r, 0);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
    }
    // Shows the record of list row 0 after a fresh listing.
    void show(const char *version)
    {
        // The version comes first so that the listing and the click that opens the record both run
        // under it.
        firmware(version);
        readRecords();
        clickRow(0);
    }
};

TEST_F(Qx07Views, ABoreholeInTheRecordSortsItsRowsAndShowsItsPicture)
{
    orvsim::qx07::Borehole b;
    b.name = "B1";
    // The entries come out of depth order and the picture follows the values, so the expected
    // order 0.75, 1.50 can only come from sorting. Type numbers are not column numbers: type 0
    // lands in column 1, type 1 in column 3, type 15 in column 15. The type 17 entry is the only
    // one at 9 m, so a row for it would show at once.
    b.entries = {entry(1.5f, 0, orvsim::qx07::discretePayload(values({0.25f, 0.5f}))),
                 entry(1.5f, 1, orvsim::qx07::discretePayload(values({1}))), entry(0.75f, 15, orvsim::qx07::demoJpeg()),
                 entry(0.75f, 14, Bytes(20, 0)), entry(9.0f, 17, Bytes(4, 0))};
    add(0, RecordBuilder(7).borehole(b).discrete(4, values({2})));
    open();
    show("1.13");
    EXPECT_THAT(pageTitles(), ElementsAre("Borehole", "Cond 10kHz")) << "the walk goes on after the entries";
    QTableView *t = boreholeTable();
    ASSERT_NE(t, nullptr);
    QAbstractItemModel *m = t->model();
    // An assertion, since the checks below address columns up to 17.
    ASSERT_EQ(m->columnCount(), 18);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Depth [m]");
    EXPECT_EQ(m->headerData(13, Qt::Horizontal).toString(), "Scanner");
    EXPECT_EQ(m->headerData(17, Qt::Horizontal).toString(), "Voice note");
    EXPECT_THAT(column(m, 0), ElementsAre("     0.75", "     1.50")) << "types 14 and 17 add no row";
    EXPECT_THAT(column(m, 15), ElementsAre("Yes", ""));
    // The samples 0.25 and 0.5 have the mean 0.375 and, dividing by n - 1, the standard deviation
    // sqrt(2 * 0.125^2 / 1) = 0.1768. A single sample, as in column 3, shows a deviation of zero.
    EXPECT_EQ(m->index(1, 1).data().toString(), "0.3750 +/- 0.1768 10-3SI");
    EXPECT_EQ(m->index(1, 3).data().toString(), "1.0000 +/- 0.0000 10-3SI");
    // Value columns that no row fills are hidden, and Qt reports a hidden column's width as 0.
    // Only columns 1 and 3 hold values here.
    for (int c = 1; c <= 13; ++c) EXPECT_EQ(t->columnWidth(c) == 0, c != 1 && c != 3) << c;
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);

    ASSERT_NE(boreholePicture(), nullptr);
    // The picture label stays hidden until a row with a picture is chosen, and choosing a row
    // without one hides it again.
    EXPECT_FALSE(boreholePicture()->isVisible());
    clickBoreholeRow(0);
    ASSERT_TRUE(boreholePicture()->isVisible());
    EXPECT_EQ(boreholePicture()->pixmap(Qt::ReturnByValue).height(), 300);
    clickBoreholeRow(1);
    EXPECT_FALSE(boreholePicture()->isVisible());
    EXPECT_TRUE(modal.boxes.isEmpty());
}

// A row's depth is compared through its two-decimal text. After 1.23 the row reads back as 1.23,
// which differs from 1.234, so a second row appears, and it also shows 1.23. In the reverse order
// 1.234 is already shown as 1.23, the later 1.23 equals it, and both entries share one row. The
// outcome therefore depends on the order of the entries.
TEST_F(Qx07Views, BoreholeRowsMergeByTheDepthTheirTextReadsBack)
{
    // The depth unit 0 gives a header in metres, 1 one in feet. Scans of types 6 and 7 at one
    // depth share the single scanner cell, their names joined by a comma.
    const struct {
        const char *what;
        std::vector<orvsim::qx07::BoreholeEntry> entries;
        int32_t unit;
        QStringList depths;
        QStringList scanner;
        const char *header;
    } cases[] = {
        {"1.23 then 1.234",
         {entry(1.23f, 0, orvsim::qx07::discretePayload(values({1}))),
          entry(1.234f, 1, orvsim::qx07::discretePayload(values({1})))},
         0,
         {"     1.23", "     1.23"},
         {"", ""},
         "Depth [m]"},
        {"1.234 then 1.23",
         {entry(1.234f, 0, orvsim::qx07::discretePayload(values({1}))),
          entry(1.23f, 1, orvsim::qx07::discretePayload(values({1})))},
         0,
         {"     1.23"},
         {""},
         "Depth [m]"},
        {"two scans at one depth",
         {entry(2, 6, orvsim::qx07::scannerPayload(values({1}))),
          entry(2, 7, orvsim::qx07::scannerPayload(values({1})))},
         1,
         {"     2.00"},
         {"Susc 1 khz, Susc 10 khz"},
         "Depth [ft]"},
        {"no entries", {}, 0, {}, {}, "Depth [m]"},
    };
    // The slot follows the case's index, so that list row i below shows cases[i]; the record
    // numbers start at 1.
    uint32_t slot = 0;
    for (const auto &c : cases) {
        orvsim::qx07::Borehole b;
        b.name = c.what;
        b.depthUnit = c.unit;
        b.entries = c.entries;
        add(slot, RecordBuilder(slot + 1).borehole(b).borehole(b));
        ++slot;
    }
    open("1.13");
    readRecords();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        clickRow(int(i));
        EXPECT_EQ(pageTitles(), QStringList{"Borehole"}) << "a second borehole adds nothing";
        // A borehole without entries still has its page and an empty table, so the table is
        // expected in every case.
        QAbstractItemModel *m = boreholeTable()->model();
        EXPECT_EQ(column(m, 0), cases[i].depths);
        EXPECT_EQ(column(m, 13), cases[i].scanner);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), cases[i].header);
    }
}

TEST_F(Qx07Views, ASecondLayoutBoreholeReadsItsEntriesAndLeavesOutWhatDoesNotCome)
{
    testsupport::NoteRecorder recorder;
    orvsim::qx07::Borehole b = boreholeB2();
    // These become entries 7 and 8, counted from 0. Entry 8, the one at 0.25 m, is removed below,
    // which is why no row at 0.25 is expected while the picture at 0.50 stays.
    b.entries.push_back(entry(0.5f, 15, orvsim::qx07::demoJpeg()));
    b.entries.push_back(entry(0.25f, 0, orvsim::qx07::discretePayload(values({7}))));
    add(0, RecordBuilder(11).borehole2(b, 3).discrete(0, values({1})));
    // Entry 8 is gone in both schemes.
    sim.withInstrument([](orvsim::Instrument &in) {
        // The file serves the disk scheme and the sequence the other one; with only one of them
        // erased, the two passes would expect different rows and messages.
        orvsim::deviceFiles(in).files.erase("2:/meas/b_11/8");
        in.state<orvsim::qx07::Store>().sequences.erase({8, 0});
    });
    open();
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        // Emptied for each version, so that the message about the missing entry has to come from
        // this pass and not from the one before.
        pane->clear();
        show(version);
        EXPECT_THAT(pageTitles(), ElementsAre("Borehole", "Susc 1kHz"));
        QTableView *t = boreholeTable();
        ASSERT_NE(t, nullptr);
        QAbstractItemModel *m = t->model();
        // A later entry joins a row only when the row's depth text reads back as
        // its depth: 1.009 does not join 1.00, the later 2.0 joins the last 2.00.
        EXPECT_THAT(column(m, 0),
                    ElementsAre("     0.50", "     1.00", "     1.01", "     2.00", "     2.00", "     3.00"));
        EXPECT_THAT(column(m, 14), ElementsAre("", "x;y", "b;c", "", "", ""));
        EXPECT_THAT(column(m, 2), ElementsAre("", "", "", "3.0000 +/- 1.4142 S/m", "1.0000 +/- 0.0000 S/m", ""));
        EXPECT_THAT(column(m, 13), ElementsAre("", "", "", "", "", "Susc 1 khz"));
        // Six characters, because the degree sign is two bytes in UTF-8 but one QChar: L, A, T,
        // colon, 1 and the sign.
        EXPECT_EQ(m->index(4, 16).data().toString().left(6), "LAT:1" + QString::fromUtf8("\xc2\xb0"));
        EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_THAT(consoleText().toStdString(),
                    HasSubstr("1 of 9 entries of the borehole B2 could not be read and are not shown."));

        // The picture is fetched when its row is clicked.
        clickBoreholeRow(0);
        ASSERT_TRUE(boreholePicture()->isVisible());
        EXPECT_EQ(boreholePicture()->pixmap(Qt::ReturnByValue).height(), 300);

        // Play reads the entry's note: the entry file, or the part its reference names.
        auto *play = qobject_cast<QPushButton *>(t->indexWidget(m->index(5, 17)));
        ASSERT_NE(play, nullptr);
        // The recorder outlives the loop's passes, so the previous version's note has to go before
        // the count of one is checked.
        recorder.played.clear();
        // Marks the end of the request log, so that only the requests Play itself causes are
        // compared.
        const size_t from = sim.requests().size();
        play->click();
        ASSERT_EQ(recorder.played.size(), 1u);
        EXPECT_TRUE(recorder.played[0].wav == qbytes(note));
        if (std::string(version) == "1.13") {
            // On disk the note is the entry file itself, read in one go. In the other scheme the
            // entry's sequence is read first, and then the multimedia part it refers to.
            EXPECT_EQ(fileRequests(3, from), std::vector<std::string>{"2:/meas/b_11/6"});
        } else {
            EXPECT_EQ(fileRequests(3, from), (std::vector<std::string>{"sequence 6", "multimedia 100"}));
        }
    }
    // An entry that does not come is told on the console only, without a message box.
    EXPECT_TRUE(modal.boxes.isEmpty()) << modal.texts().join('\n').toStdString();
}

TEST_F(Qx07Views, AnEntryNoteOfTheRecordPlaysFromItsBlock)
{
    testsupport::NoteRecorder recorder;
    orvsim::qx07::Borehole b;
    b.name = "N";
    // The note is the only entry at depth 2, so its Play button sits in row 1 of the voice note
    // column.
    b.entries = {entry(1, 0, orvsim::qx07::discretePayload(values({1}))), entry(2, 13, note)};
    add(0, RecordBuilder(5).borehole(b));
    open("1.13");
    show("1.13");
    QTableView *t = boreholeTable();
    ASSERT_NE(t, nullptr);
    auto *play = qobject_cast<QPushButton *>(t->indexWidget(t->model()->index(1, 17)));
    ASSERT_NE(play, nullptr);
    play->click();
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_TRUE(recorder.played[0].wav == qbytes(note));
}

class Qx07ThreeFrequencyView : public Qx07Views {
protected:
    QX07Data3f *view() const { return pages()->count() ? pages()->widget(0)->findChild<QX07Data3f *>() : nullptr; }
    QStringList cells(QTableWidget *t, int c) const
    {
        QStringList out;
        // A cell without an item counts as an empty text, so a gap shows up as a difference in the
        // list and not as a null access.
        for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return out;
    }
};

TEST_F(Qx07ThreeFrequencyView, RowsSamplesMarksAndPositions)
{
    // Sequences are shown in groups of two: 0 and 1 make the first row, 2 and 3 the second, and
    // the fifth has no partner and gets no row. The altitudes 230 and 231 differ on purpose, as
    // they tell which sequence a shown position was taken from.
    orvsim::qx07::ThreeFrequency t;
    t.group = 2;
    t.sequences = {sequence3f(32, 1000, {0.5f, 0.25f, 0.125f, 1, 2}, {0, 0, 3, 3, 0}, {10, 20, 30, 40, 50},
                              {{49.5f, 16.25f, 230}, {49.5f, 16.25f, 0}}),
                   sequence3f(35, 2000, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f}, {1, 2, 9, 3, 0}, {-5, -6, -7, -8, -9},
                              {{49.5f, 16.25f, 231}, {49.5f, 16.25f, 0}}),
                   sequence3f(34, 3000, {7}, {0}, {1}), sequence3f(37, 4000, {8}, {0}, {2}),
                   sequence3f(33, 5000, {9}, {0}, {3})};
    t.sequences[1].cName = true;
    add(0, RecordBuilder(9).discrete(0, values({1})).threeFrequency(t, 5));
    open();
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        show(version);
        ASSERT_THAT(pageTitles(), ElementsAre("Susc 1kHz", "3 Frequencies Scanner"));
        QX07Data3f *v = pages()->widget(1)->findChild<QX07Data3f *>();
        ASSERT_NE(v, nullptr);
        auto *records = v->findChild<QTableWidget *>("tableRecords");
        auto *values = v->findChild<QTableWidget *>("tableValues");
        EXPECT_THAT(cells(records, 0), ElementsAre("1 kHz", "100 kHz")) << "5 sequences in groups of 2: 2 rows";
        EXPECT_EQ(records->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
        // Row 0 shown: the conductivity sequence came last.
        EXPECT_THAT(cells(values, 0), ElementsAre("10", "20", "30", "40", "50"));
        EXPECT_THAT(cells(values, 1), ElementsAre("-5", "-6", "-7", "-8", "-9"));
        EXPECT_THAT(cells(values, 2), ElementsAre("0.500", "0.250", "0.125", "1.000", "2.000"));
        // The texts follow the second sequence's marks 1, 2, 9, 3, 0. The first sequence's 0, 0,
        // 3, 3, 0 would start with Measurement.
        EXPECT_THAT(cells(values, 4), ElementsAre("Zero start", "Zero end", "Zero end", "Invalid", "Measurement"));
        EXPECT_EQ(v->findChild<QLabel *>("label_freq")->text(), "1000");
        EXPECT_EQ(v->findChild<QLabel *>("label_ampl")->text(), "2000");
        // A position only where latitude, longitude and altitude are all set; the
        // FatFs view places the rows from the first GPS array it meets.
        const QString lat = QString::fromUtf8("49\xc2\xb0"
                                              "30'0.00N");
        if (std::string(version) == "1.13") {
            EXPECT_THAT(cells(values, 5), ElementsAre(lat, "-", "-", "-", "-"));
            EXPECT_EQ(values->item(0, 7)->text(), " 230m");
        } else {
            EXPECT_THAT(cells(values, 5), ElementsAre(lat, "-", "-", "-", "-"));
            EXPECT_EQ(values->item(0, 7)->text(), " 231m");
        }
        QVector<int> levels, marks;
        v->susceptibilityGraph()->graph->getCalibLines(&levels, &marks);
        EXPECT_THAT(marks, ElementsAre(2, 4));
        EXPECT_EQ(v->susceptibilityGraph()->graph->spect[0].channels, 5);
        EXPECT_EQ(v->conductivityGraph()->graph->spect[1].fdata[4], 5.5f);
        EXPECT_EQ(v->conductivityGraph()->graph->yCaption(1), "S/m");
        EXPECT_THAT(v->conductivityGraph()->graph->infoPanel(1), ElementsAre("Sample", "", "Sigma"));

        // Row 1: the group of sequences 2 and 3; nothing else on the page starts meanwhile.
        bool lockedWhileReading = false;
        QObject::connect(v, &QX07Data3f::reading, [&](bool on) {
            if (on) lockedWhileReading = !button("read_records_btn")->isEnabled() && !table()->isEnabled();
        });
        QTest::mouseClick(records->viewport(), Qt::LeftButton, {},
                          records->visualItemRect(records->item(1, 0)).center());
        // The second group has one sample, so the table has to shrink from five rows to one, with
        // nothing of the first group left.
        EXPECT_THAT(cells(values, 0), ElementsAre("1"));
        EXPECT_THAT(cells(values, 1), ElementsAre("2"));
        EXPECT_EQ(v->findChild<QLabel *>("label_freq")->text(), "3000");
        EXPECT_TRUE(lockedWhileReading);
        EXPECT_TRUE(button("read_records_btn")->isEnabled());
    }
    EXPECT_TRUE(modal.boxes.isEmpty());
}

class Qx07IpView : public Qx07Views {
protected:
    QStringList cells(QTabWidget *tabs, int tab, int c) const
    {
        // The tab has to hold a table view directly; the cast's result is used unchecked.
        auto *view = qobject_cast<QTableView *>(tabs->widget(tab));
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, c).data().toString();
        return out;
    }
};

TEST_F(Qx07IpView, TablesAndTheDecayCurveInBothSchemes)
{
    // The same measurement apart from the mode, so the missing third tab on the second page can
    // only be due to proMode.
    orvsim::qx07::Ip noPro = ipExample();
    noPro.proMode = 0;
    add(0, RecordBuilder(8).ip(ipExample()).ip(noPro));
    open();
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        show(version);
        ASSERT_THAT(pageTitles(), ElementsAre("IP", "IP"));
        auto *tabs = pages()->widget(0)->findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
        EXPECT_THAT(titles, ElementsAre("Standard", "Windows", "Pro Mode"));
        EXPECT_EQ(pages()->widget(1)->findChild<QTabWidget *>()->count(), 2) << "no Pro Mode tab without it";
        // value() gives an empty string beyond the end of the list, so a table that is too short
        // fails the comparison without an out-of-range access.
        EXPECT_EQ(cells(tabs, 0, 1).value(0), "12.25 +/- 0.125 mV/V");
        EXPECT_EQ(cells(tabs, 0, 1).value(6), "1.5 mA");
        EXPECT_THAT(cells(tabs, 1, 0),
                    ElementsAre("Delay time", "Window count", "Windows 1", "Windows 2", "Windows 3"));
        EXPECT_THAT(cells(tabs, 1, 1), ElementsAre("0.5 ms", "3", "1 ms", "2 ms", "4 ms"));
        EXPECT_TRUE(qobject_cast<QTableView *>(tabs->widget(1))->horizontalHeader()->isHidden());
        EXPECT_EQ(cells(tabs, 2, 1).value(2), "100.0 ms");
        auto *pan = pages()->widget(0)->findChild<SpecPan *>();
        ASSERT_NE(pan, nullptr);
        const TGraphSpectrum &s = pan->graph->spect[0];
        // Stops the test here if the curve has another length, as both points are read next.
        ASSERT_EQ(s.channels, 2);
        EXPECT_NEAR(s.fdata[0], 91.3706, 0.001);
        EXPECT_NEAR(s.fdata[1], 50.7614, 0.001);
        EXPECT_EQ(pan->graph->yCaption(0), "%");
        EXPECT_EQ(pan->graph->xCaption(0), "Samples");
        EXPECT_THAT(pan->graph->infoPanel(0), ElementsAre("Sample(s)", "", "Value[%]"));
    }
}

} // namespace
namespace {

// Counts and lengths beyond every limit, in the views and the export.
TEST_F(Qx07Views, HostileCountsAndLengthsStayInside)
{
    testsupport::NoteRecorder recorder;
    // The count claims 65535 entries where three follow, and each of the three has a payload of
    // only a few bytes.
    orvsim::qx07::Borehole many;
    many.name = std::string(200, 'n');
    many.count = 65535;
    many.entries = {entry(1, 0, Bytes(10, 0)), entry(2, 13, Bytes(3, 0)), entry(3, 15, Bytes(5, 1))};
    Bytes wild30(12092, 0xFF);
    orvsim::le::put32(wild30, 0, 5000);
    orvsim::qx07::ThreeFrequency huge;
    huge.group = 1;
    huge.count = 6;
    // Six sequences are announced and four kinds listed, but only one sequence is there, and that
    // one claims 0xFFFFFFFF samples while holding one.
    huge.kinds = {32, 35, 38, 0};
    huge.sequences = {sequence3f(32, 1, {1}, {7}, {1})};
    huge.sequences[0].count = 0xFFFFFFFF;
    orvsim::qx07::Ip ip;
    ip.raw = {1, 2};
    // The declared length and window count are at the top of their ranges, while raw holds two
    // values; the payload is then padded to 40000 bytes, so there is much more to read than was
    // measured.
    ip.dataLength = 0xFFFFFFFF;
    ip.windowCount = 0xFFFF;
    Bytes bigIp = orvsim::qx07::ipPayload(ip);
    bigIp.resize(40000, 0xAB);
    add(0, RecordBuilder(1).borehole(many).block(30, wild30).block(40, Bytes(3, 0)).borehole2(many, 9));
    add(1, RecordBuilder(2).threeFrequency(huge, 7).block(39, Bytes(100, 0)).block(47, Bytes(72, 0xFF)));
    add(2, RecordBuilder(3).block(31, bigIp).block(31, Bytes(3, 0)).ip(ip));
    sim.withInstrument([](orvsim::Instrument &in) {
        // Parts shorter than they should be, and one the names of which the instrument cannot take.
        orvsim::qx07::setPart(in, "sequence -10", Bytes(100, 0xFF));
        orvsim::qx07::setSequence(in, 0, 7, Bytes(5000, 0x7F));
        orvsim::qx07::setSequence(in, 1, 7, Bytes(20, 0));
        orvsim::deviceFiles(in).files["2:/meas/f_2/0"] = Bytes(40, 0x20);
        orvsim::deviceFiles(in).files["2:/meas/b_1/0"] = Bytes(30, 0);
    });
    open();
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        firmware(version);
        readRecords();
        ASSERT_EQ(rows(), 3);
        // The clicks have no expectations of their own: this part passes when every record opens
        // and every row and Play button can be clicked with control coming back. Only some records
        // have a borehole page and only some rows a button, hence the two tests for null.
        for (int r = 0; r < rows(); ++r) {
            clickRow(r);
            if (QTableView *t = boreholeTable()) {
                for (int b = 0; b < t->model()->rowCount(); ++b) {
                    clickBoreholeRow(b);
                    if (auto *play = qobject_cast<QPushButton *>(t->indexWidget(t->model()->index(b, 17))))
                        play->click();
                }
            }
        }
        // Each version exports to a folder of its own, so the paths and the raw data file examined
        // below belong to this pass.
        const QString chosen = QString::fromStdString(dir.file(version));
        ASSERT_TRUE(QDir().mkpath(chosen));
        // Boxes raised by the clicks above are dropped, so the message looked for afterwards has
        // to come from the export.
        modal.boxes.clear();
        exportInto(chosen);
        for (const QString &path : tree(folderIn(chosen))) EXPECT_FALSE(path.contains("..")) << path.toStdString();
        EXPECT_THAT(modal.texts().join('\n').toStdString(), HasSubstr("Parts of records that could not be read whole"));
        QFile raw(folderIn(chosen) + "ip_raw_data_record_3.csv");
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // The number of lines stays bounded although the block declares a length of 0xFFFFFFFF.
        EXPECT_LE(raw.readAll().count('\n'), 16000);
    }
}

} // namespace
