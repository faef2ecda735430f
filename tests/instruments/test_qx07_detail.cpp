// The QX-07 "Data" page's detail view and voice notes on a simulated
// instrument, in both storage schemes, and records that lie about themselves.
#include "instruments/common/storeddata/note_player.h"
#include "spectrum/specpan.h"
#include "tests/instruments/note_recorder.h"
#include "tests/instruments/qx07_fixture.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace qx07test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Copies the bytes, so the result does not depend on how long b lives. It lets a note held as a
// byte vector be compared with the wav data the recorder keeps.
QByteArray qbytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())); }

// Reads the detail view through its widgets: pages() holds one outer page for each block shown,
// and a measurement's page holds an inner tab widget with its tables. A test clicks a row first,
// because the helpers look at whatever the last click built.
class Qx07Detail : public Qx07Test {
protected:
    // The cells of a table on page `page`, inner tab `tab`.
    QStringList cells(int pageIndex, int tab, int column)
    {
        // The first tab widget below the page is taken and used unchecked, so the page must be one
        // that has inner tabs, and the tab asked for must itself be a table view.
        auto *inner = pages()->widget(pageIndex)->findChild<QTabWidget *>();
        auto *view = qobject_cast<QTableView *>(inner->widget(tab));
        QStringList out;
        // The text comes from the model and not from the painted view, so rows scrolled out of
        // sight count too and an empty cell gives an empty string.
        for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, column).data().toString();
        return out;
    }
    QStringList innerTitles(int pageIndex)
    {
        auto *inner = pages()->widget(pageIndex)->findChild<QTabWidget *>();
        QStringList t;
        for (int i = 0; i < inner->count(); ++i) t << inner->tabText(i);
        return t;
    }
};

TEST_F(Qx07Detail, PagesFollowTheBlocksInBothForms)
{
    Measurement percent = values({1.5f, 2, 2.5f});
    percent.percent = 1;
    Measurement split = values({});
    // Set on a measurement without samples: the checks on page 2 expect 2.54 Split for 0x82 and 3
    // for the pin, where the untouched values on page 0 show as None and 0.
    split.diamCorr = 0x82;
    split.pin = 3;
    // Eight blocks go in and five pages are expected: types 50 and 2 and the GPS position get no
    // page, and the remaining blocks keep their order in the record.
    add(0, RecordBuilder(7)
               .discrete(0, values({1, 2, 4}))
               .block(50, Bytes(100, 1))
               .block(2, Bytes(187, 0))
               .scanner(6, percent)
               .discrete(21, split)
               .gps(1, 2, 3)
               .picture(orvsim::qx07::demoJpeg())
               .picture(Bytes(50, 'x')));
    open();
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        firmware(version);
        // Rows belong to the listing that made them, so a change of scheme is followed by a new
        // listing before any click.
        readRecords();
        ASSERT_EQ(rows(), 1);
        clickRow(0);
        ASSERT_THAT(pageTitles(), ElementsAre("Susc 1kHz", "Susc 1kHz", "Cond 1kHz PIN", "Picture", "Picture"));

        EXPECT_THAT(innerTitles(0), ElementsAre("Values", "Info"));
        EXPECT_THAT(cells(0, 0, 0), ElementsAre("1 10-3SI", "2 10-3SI", "4 10-3SI", ""));
        // Mean and sample deviation of 1, 2 and 4: 7 / 3 = 2.3333; the squared distances add up to
        // 4.6667, and divided by n - 1 = 2 their root is 1.5275. Dividing by n would give 1.2472.
        EXPECT_THAT(cells(0, 0, 1), ElementsAre("", "", "", "2.3333 +/- 1.5275 10-3SI"));
        EXPECT_THAT(cells(0, 1, 0), ElementsAre("Diameter corr.", "Pin"));
        EXPECT_THAT(cells(0, 1, 1), ElementsAre("None ", "0"));

        // The scanner's tables say percent, its graph the physical unit.
        EXPECT_THAT(cells(1, 0, 0), ElementsAre("1.5 %", "2 %", "2.5 %"));
        EXPECT_THAT(cells(1, 1, 1), ElementsAre("None ", "No"));
        auto *pan = pages()->widget(1)->findChild<SpecPan *>();
        ASSERT_NE(pan, nullptr);
        EXPECT_EQ(pan->graph->yCaption(0), "10-3SI");
        EXPECT_EQ(pan->graph->xCaption(0), "Sample");
        EXPECT_THAT(pan->graph->infoPanel(0), ElementsAre("Sample", "", "Kappa"));
        EXPECT_EQ(pan->graph->spect[0].channels, 3);

        // No samples leave only the average row, and it reads zero: an empty block must not end in
        // a division by zero.
        EXPECT_THAT(cells(2, 0, 1), ElementsAre("0.0000 +/- 0.0000 S/m"));
        EXPECT_THAT(cells(2, 1, 1), ElementsAre("2.54 Split", "3"));

        auto *picture = pages()->widget(3)->findChild<QLabel *>();
        ASSERT_NE(picture, nullptr);
        ASSERT_FALSE(picture->pixmap(Qt::ReturnByValue).isNull());
        // The stored picture is 32 by 24 pixels, so it has been scaled up for the view.
        EXPECT_EQ(picture->pixmap(Qt::ReturnByValue).height(), 300);
        // Fifty letters are no picture, yet the block keeps its page: the label is there without a
        // pixmap, so a damaged picture does not vanish from the titles.
        EXPECT_TRUE(pages()->widget(4)->findChild<QLabel *>()->pixmap(Qt::ReturnByValue).isNull());
    }
    EXPECT_TRUE(modal.boxes.isEmpty());
}

TEST_F(Qx07Detail, WhatAClickReadsAndWhenItShowsNothing)
{
    add(0, RecordBuilder(7).discrete(0, values({1})));
    add(1, RecordBuilder(8));
    add(2, RecordBuilder(9).headerLength(27).discrete(0, values({1})));
    open("0.93");
    readRecords();
    ASSERT_EQ(rows(), 2) << "the record with a header length of 27 is no record here";
    EXPECT_EQ(modal.texts(), QStringList{"1 of 3 records could not be read."});
    // The listing's own box is dropped here, so the empty list at the end of the test speaks for
    // the clicks alone.
    modal.boxes.clear();

    // A text that is no number changes nothing, not even the panes.
    firmware("abc");
    const QList<int> sizes = splitter()->sizes();
    ASSERT_EQ(sizes.value(1), 0);
    // The number of requests so far marks where the click begins, so what the listing asked for is
    // left out of the check.
    size_t from = sim.requests().size();
    clickRow(0);
    EXPECT_TRUE(fileRequests(2, from).empty());
    EXPECT_EQ(splitter()->sizes(), sizes);

    firmware("0.93");
    from = sim.requests().size();
    clickRow(0);
    // Under 0.93 the record lies on drive 0:, while the tests with 0.95 and 1.13 read from 2:. The
    // click opens the file once.
    EXPECT_EQ(fileRequests(3, from), std::vector<std::string>{"0:/meas/meas0007.dat"});
    EXPECT_EQ(pageTitles(), QStringList{"Susc 1kHz"});
    // The first record shown opens the detail pane: four tenths for the list.
    const QList<int> open = splitter()->sizes();
    ASSERT_GT(open.value(1), 0);
    EXPECT_NEAR(double(open.value(0)) / (open.value(0) + open.value(1)), 0.4, 0.02);

    // A header alone shows no page.
    clickRow(1);
    // The page of record 7 is still up when this row is clicked, so the click has to clear it
    // although the new record has nothing to put in its place.
    EXPECT_TRUE(pageTitles().isEmpty());

    // A circle-buffer click on a row that no circle-buffer listing made opens nothing.
    clickRow(0);
    // The rows still come from the 0.93 listing, since no readRecords() follows. The click before
    // this put a page up again, so the checks can tell a view left alone from one that was
    // emptied.
    firmware("1.20");
    from = sim.requests().size();
    clickRow(0);
    EXPECT_TRUE(fileRequests(2, from).empty());
    EXPECT_EQ(pageTitles(), QStringList{"Susc 1kHz"});
    EXPECT_TRUE(modal.boxes.isEmpty());
}

// About 400,000 bytes: a hundred scanner profiles.
RecordBuilder hundredScans(uint32_t id)
{
    RecordBuilder r(id);
    // Each profile has its own number as its only sample, so no two blocks are alike.
    for (int i = 0; i < 100; ++i) r.scanner(6, values({float(i)}));
    return r;
}

// A refused read ends in a view of the blocks that arrived whole, and a box. The table shows that
// a refused chunk is asked for once more on FatFs and not in the circle buffer: one refusal does
// no harm under 1.13 and cuts the record under 1.20.
TEST_F(Qx07Detail, ARecordThatDidNotArriveWholeIsCorruptedAndShowsWhatArrived)
{
    add(0, hundredScans(7));
    open("1.13");
    readRecords();
    ASSERT_EQ(rows(), 1);
    // 196,608 bytes hold the header and 49 whole profiles; chunks are 16384 bytes.
    struct Case {
        const char *version;
        int refusals;
        int pages;
        bool corrupted;
    } cases[] = {
        {"1.13", 2, 49, true},    // the chunk and its repeat
        {"1.13", 1, 100, false},  // the repeat brings the rest
        {"1.20", 1, 49, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " refused " + std::to_string(c.refusals));
        firmware(c.version);
        readRecords();
        modal.boxes.clear();
        // The fault lets twelve chunks pass, 12 * 16384 = 196,608 bytes, and then refuses as often
        // as the case says. It is set after the listing, whose own reads could otherwise use up
        // some of the twelve.
        sim.addFault({orvsim::FaultKind::Refuse, c.refusals, 8404, 0, 12});
        clickRow(0);
        // Takes away whatever is left of the fault before the next case lists the records again.
        sim.clearFaults();
        EXPECT_EQ(pages()->count(), c.pages);
        EXPECT_EQ(modal.texts(), c.corrupted ? QStringList{"Record is corrupted!"} : QStringList());
        if (c.corrupted) {
            EXPECT_EQ(modal.boxes.value(0).title, "Error");
        }
    }
}

// A chunk of the record whose reply is lost once is asked again as soon as the
// line answers: the record whole, no box. Lost again, it is no corruption: the
// view shows what came and asks no more of a line that did not answer, and once
// the click has returned a warning box says that the record is cut, and why.
TEST_F(Qx07Detail, ARecordWhoseChunkWentUnansweredIsShownCutAndSaysSo)
{
    add(0, hundredScans(7));
    open("1.13");
    readRecords();
    ASSERT_EQ(rows(), 1);
    modal.boxes.clear();
    QImage grabbed;
    // The hook only photographs the box; the checks below still find its entry in modal.boxes. It
    // holds a reference to the local image, so it is taken out again before a later ASSERT can
    // leave the test.
    modal.takeBox = [&grabbed](QMessageBox *box) {
        grabbed = box->grab().toImage();
        // ORVANE_GRAB_DIR=<folder>: the box as the operator sees it.
        if (const QString grabs = qEnvironmentVariable("ORVANE_GRAB_DIR"); !grabs.isEmpty())
            grabbed.save(grabs + QStringLiteral("/qx07_cut_record.png"));
        return false;
    };
    int before = sim.requestCount(8404);
    sim.addFault({orvsim::FaultKind::Silence, 1, 8404, 0, 12});
    clickRow(0);
    // The warning comes only after the click has returned, so events must run for a while before
    // an empty list of boxes means anything.
    QTest::qWait(100);
    sim.clearFaults();
    EXPECT_EQ(pages()->count(), 100) << "lost once, the chunk was asked again";
    EXPECT_TRUE(modal.boxes.isEmpty()) << modal.texts().join(", ").toStdString();
    const int whole = sim.requestCount(8404) - before;

    before = sim.requestCount(8404);
    sim.addFault({orvsim::FaultKind::Silence, 2, 8404, 0, 12});
    clickRow(0);
    EXPECT_TRUE(modal.boxes.isEmpty()) << "a box over the click that is still running";
    // Waits at most 200 * 10 ms = 2 s and stops as soon as the box is there.
    for (int i = 0; i < 200 && modal.boxes.isEmpty(); ++i) QTest::qWait(10);
    sim.clearFaults();
    modal.takeBox = nullptr;
    // About 400,000 bytes need 25 chunks of 16384, and the lost one is asked for twice: 25 + 1 =
    // 26.
    EXPECT_EQ(whole, 26) << "the lost chunk was asked for again, and every one after it";
    // Twelve answered chunks, the lost one and its repeat: 12 + 1 + 1 = 14.
    EXPECT_EQ(sim.requestCount(8404) - before, 14) << "the chunk lost twice was asked for no more";
    EXPECT_EQ(pages()->count(), 49) << "what arrived is shown";
    ASSERT_EQ(modal.boxes.size(), 1) << modal.texts().join(", ").toStdString();
    EXPECT_EQ(modal.boxes[0].title, "Error");
    EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Warning);
    // The name is captured, not spelled out, and must turn up again in the console line, so both
    // messages speak of the same file.
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral("^The instrument did not answer: (\\S+) could not be read whole; what arrived is shown\\.$"))
            .match(modal.boxes[0].text);
    ASSERT_TRUE(m.hasMatch()) << modal.boxes[0].text.toStdString();
    EXPECT_THAT(consoleText().toStdString(),
                HasSubstr("The instrument did not answer: " + m.captured(1).toStdString() + " could not be read."));
    EXPECT_FALSE(grabbed.isNull());

    // Read whole, the record shows with no box.
    modal.boxes.clear();
    clickRow(0);
    QTest::qWait(100);
    EXPECT_EQ(pages()->count(), 100);
    EXPECT_TRUE(modal.boxes.isEmpty()) << modal.texts().join(", ").toStdString();
}

TEST_F(Qx07Detail, CancelStopsTheDetailRead)
{
    add(0, hundredScans(7));
    // Small chunks turn this record into about 400 requests instead of 25, which gives the timer
    // time to meet the progress dialog.
    sim.withInstrument([](orvsim::Instrument &in) { orvsim::deviceFiles(in).read_chunk = 1024; });
    open("1.13");
    readRecords();
    clickRow(0);
    ASSERT_EQ(pages()->count(), 100);
    QTimer cancel;
    // Runs inside clickRow(), whenever the download lets events through. The label tells this
    // dialog from others the page may own.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto *d = page->findChild<QProgressDialog *>();
        if (d && d->isVisible() && d->labelText() == "Downloading record...") d->cancel();
    });
    cancel.start(1);
    const size_t from = sim.requests().size();
    clickRow(0);
    cancel.stop();
    // A cancelled read shows nothing, not even what had come by then, and raises no box. That sets
    // it apart from a refused or unanswered one.
    EXPECT_EQ(pages()->count(), 0);
    EXPECT_TRUE(modal.boxes.isEmpty());
    EXPECT_EQ(fileRequests(3, from).size(), 1u) << "no chunk is asked after the cancel";
}

// A short tone made by the outside tool, read back by soxi.
class Qx07Notes : public Qx07Detail {
protected:
    // The frequency is part of the file name, so two tones of one test do not overwrite each other
    // in the shared folder. An empty result means that sox did not make the tone, which the tests
    // check first.
    Bytes tone(double seconds, int frequency)
    {
        return soxTone(QString::fromStdString(dir.file("tone" + std::to_string(frequency) + ".wav")), seconds,
                       frequency);
    }

    testsupport::TempDir dir;
    testsupport::NoteRecorder recorder;
};

TEST_F(Qx07Notes, PlayWritesTheNoteWholeAndPlaysIt)
{
    // The notes differ in length and pitch, so a swapped or repeated one cannot pass the byte
    // comparison.
    const Bytes a = tone(0.4, 440), b = tone(0.3, 880);
    ASSERT_FALSE(a.empty()) << "sox makes the fixture";
    add(0, RecordBuilder(5).discrete(0, values({1})).voiceNote(a).picture(orvsim::qx07::demoJpeg()).voiceNote(b));
    open();
    struct Case {
        const char *version;
        std::vector<Bytes> played;
    } cases[] = {
        {"0.95", {a}},     // the first note of a record file
        {"1.20", {a, b}},  // every note of a part
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        firmware(c.version);
        readRecords();
        ASSERT_NE(playButton(0), nullptr);
        recorder.played.clear();
        const size_t from = sim.requests().size();
        playButton(0)->click();
        ASSERT_EQ(recorder.played.size(), c.played.size());
        for (size_t i = 0; i < c.played.size(); ++i) {
            // Compared as a plain truth value: a mismatch then reports one line instead of dumping
            // two sound files.
            EXPECT_TRUE(recorder.played[i].wav == qbytes(c.played[i]));
            EXPECT_TRUE(soxiReads(recorder.played[i].path));
            EXPECT_EQ(QFileInfo(recorder.played[i].path).absolutePath(), storeddata::noteFolder());
            EXPECT_THAT(consoleText().toStdString(), HasSubstr("playing " + recorder.played[i].path.toStdString()));
        }
        // With one name for both, the second note would overwrite the first.
        if (c.played.size() == 2) {
            EXPECT_NE(recorder.played[0].path, recorder.played[1].path);
        }
        if (std::string(c.version) == "0.95") {
            EXPECT_EQ(fileRequests(3, from), std::vector<std::string>{"2:/meas/meas0005.dat"});
        } else {
            const auto o = fileRequests(3, from);
            // The record part is opened once, then the multimedia part once for each note, as both
            // notes lie in part 100.
            EXPECT_EQ(o, (std::vector<std::string>{"record 0", "multimedia 100", "multimedia 100"}));
            // The second note lies after the first and the picture in the part.
            const auto refs = opens("multimedia 100");
            ASSERT_GE(refs.size(), 2u);
            EXPECT_EQ(refs.back().second, uint32_t(a.size() + orvsim::qx07::demoJpeg().size()));
        }
    }
    EXPECT_TRUE(modal.boxes.isEmpty());
}

TEST_F(Qx07Notes, ANoteThatDidNotArriveWholeIsNotPlayed)
{
    const Bytes a = tone(0.4, 440);
    ASSERT_FALSE(a.empty());
    add(0, RecordBuilder(5).voiceNote(a));
    open();
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        firmware(version);
        readRecords();
        modal.boxes.clear();
        recorder.played.clear();
        // The record's read (FatFs) or the note's (circle buffer) is refused.
        sim.addFault({orvsim::FaultKind::Refuse, 1, 8404, 0, std::string(version) == "1.13" ? 0 : 1});
        // One refusal is enough in both schemes: Play does not ask again for the refused chunk,
        // unlike a click on the row under 1.13. In the circle buffer one read is let through
        // first, the record's own.
        playButton(0)->click();
        sim.clearFaults();
        EXPECT_TRUE(recorder.played.empty());
        EXPECT_EQ(modal.texts(), QStringList{"Voice note is corrupted"});
    }
    // A reference to more bytes than its part holds.
    sim.withInstrument([&](orvsim::Instrument &in) {
        orvsim::qx07::setPart(in, "multimedia 100", Bytes(a.begin(), a.begin() + 1000));
    });
    // Still under 1.20: the record's reference keeps the length of the whole note while its part
    // now ends after 1000 bytes, so the note comes up short without any fault on the line.
    modal.boxes.clear();
    playButton(0)->click();
    EXPECT_TRUE(recorder.played.empty());
    EXPECT_EQ(modal.texts(), QStringList{"Voice note is corrupted"});
}

TEST_F(Qx07Notes, ABoreholeEntryNotePlaysFromItsBlockPosition)
{
    const Bytes a = tone(0.2, 660);
    ASSERT_FALSE(a.empty());
    RecordBuilder r(6);
    r.picture(orvsim::qx07::demoJpeg()).voiceNote(a);
    add(0, r);
    open("1.13");
    readRecords();
    clickRow(0);
    // Offsets count from the start of the record file: a 28-byte header, then blocks that each put
    // 28 bytes before their payload. The picture block thus starts at 28 and the note at 28 + 28 +
    // the size of the picture.
    const int picture = 28, note = picture + 28 + int(orvsim::qx07::demoJpeg().size());
    // A block of another type, the note itself, a place inside the file header and one far beyond
    // the end. Only the start of the voice note's block may play.
    for (int position : {picture, note, 3, 1 << 30}) {
        SCOPED_TRACE(position);
        recorder.played.clear();
        ASSERT_TRUE(QMetaObject::invokeMethod(page, "playButtonClickedBorehole", Q_ARG(int, position)));
        EXPECT_EQ(recorder.played.size(), position == note ? 1u : 0u);
    }
}

class Qx07Hostile : public Qx07Detail {
protected:
    // Holds no check of its own. The page has to get through each listing, click and Play in both
    // schemes; the test then judges the console and the boxes.
    void listClickAndPlayEverything()
    {
        for (const char *version : {"1.13", "1.20"}) {
            firmware(version);
            readRecords();
            for (int r = 0; r < rows(); ++r) {
                clickRow(r);
                // A row without a note to play has no button, hence the test for null.
                if (QPushButton *play = playButton(r)) play->click();
            }
        }
    }
    testsupport::NoteRecorder recorder;
};

TEST_F(Qx07Hostile, CountsLengthsAndSizesStayInsideTheRecord)
{
    Measurement many = values(std::vector<float>(20, 1));
    // The block claims a million samples and carries twenty; the next one claims minus three and
    // carries two.
    many.count = 1000000;
    Measurement negative = values({1, 2});
    negative.count = -3;
    Bytes ip(40, 0);
    Bytes borehole(12092, 0);
    orvsim::le::put32(borehole, 0, 5000);
    add(0, RecordBuilder(1).discrete(0, many).scanner(6, many).discrete(1, negative).block(30, borehole));
    // The optional third argument is the length a block claims: -40 over 10 bytes here, and 1 <<
    // 30 over 188 bytes in the next record.
    add(1, RecordBuilder(2).gps(1, 2, 3).block(16, Bytes(10, 'x')).block(14, Bytes(3, 0)).block(9, Bytes(10), -40));
    add(2, RecordBuilder(3).discrete(0, values({1})).block(4, Bytes(188, 0), 1 << 30));
    // References to parts whose names the instrument cannot take, to more bytes
    // than the console holds and to offsets beyond any part.
    add(3, RecordBuilder(4)
               .block(13, orvsim::qx07::mediaRefPayload(100, INT32_MIN, 0))
               .block(15, orvsim::qx07::mediaRefPayload(0xFFFFFFFF, 103, 0))
               .block(13, orvsim::qx07::mediaRefPayload(10, 103, 0xFFFFFFF0ULL))
               .block(15, orvsim::qx07::mediaRefPayload(10, 999, 5))
               .block(13, Bytes(3, 0)));
    add(4, RecordBuilder(5).text("large"));
    // Six digits make the file name 2:/meas/meas100000.dat 22 characters long, one over the limit
    // of 21. In the circle buffer the same record is called record 5 and fits.
    add(5, RecordBuilder(100000).text("long name"));
    add(6, RecordBuilder(7).text("short"));
    sim.withInstrument([](orvsim::Instrument &in) {
        // The instrument says more than the console holds, or more than it sends.
        orvsim::qx07::reportSize(in, "record 4", 0x7FFFFFFF);
        // FatFs files are named by record ID and circle-buffer parts by slot: ID 5 lies in slot 4,
        // so this line and the one before it give the same record a false size in both schemes.
        orvsim::qx07::reportSize(in, orvsim::qx07::recordFile("2:", 5), 0x7FFFFFFF);
        orvsim::qx07::reportSize(in, "record 6", 5000);
        orvsim::qx07::reportSize(in, orvsim::qx07::recordFile("2:", 7), 5000);
    });
    open();
    listClickAndPlayEverything();
    const std::string text = consoleText().toStdString();
    EXPECT_THAT(text, HasSubstr("Cannot read record 4: 2147483647 bytes is more than the console holds."));
    EXPECT_THAT(text, HasSubstr("Cannot read 2:/meas/meas0005.dat: 2147483647 bytes is more than the console holds."));
    EXPECT_THAT(text, HasSubstr("Cannot read 2:/meas/meas100000.dat: the instrument takes names of at most 21 "
                                "characters."));
    // The lowest 32-bit number takes eleven characters, which brings this name to 22 as well.
    EXPECT_THAT(text, HasSubstr("Cannot read multimedia -2147483648: the instrument takes names of at most 21 "
                                "characters."));
    // The length has to stay unsigned on its way here: taken as a signed 32-bit number it would be
    // -1 and pass a check for too many bytes.
    EXPECT_THAT(text, HasSubstr("Cannot read multimedia 103: 4294967295 bytes is more than the console holds."));
    EXPECT_THAT(text, HasSubstr("Cannot read record 6: the transfer failed."));
    // Every listing said what it could not read.
    for (const QString &t : modal.texts()) EXPECT_TRUE(t.endsWith("records could not be read.") ||
                                                       t == "Voice note is corrupted")
        << t.toStdString();
}

} // namespace
