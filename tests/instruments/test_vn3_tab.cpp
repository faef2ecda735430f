// The VN-3 tab against a simulated VN-3, which streams its analyser spectrum
// all the time: the commands with their icons, the summary, the accumulation
// window (nothing before Start or after Stop, 64-bit sums over 2500 records),
// the histogram, the preferences, and the parameter page.
#include "tests/instruments/console_fixture.h"

#include "instruments/vn3/vn3_device_ui.h"
#include "instruments/vn3/vn3_params.h"
#include "spectrum/specpan.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p9.h"
#include "tests/support/progress_wait.h"

#include <QFrame>
#include <QGridLayout>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using orvsim::P9Records;

namespace {

// Runs the tab on the console fixture with a type 8 simulator. The analyser stream reaches the tab
// as P9 spectrumData; Start opens and Stop closes an accumulation window inside the tab, and the
// tests read the graph slots, the summary rows and the accumulator behind them.
class Vn3Tab : public consoletest::ConsoleTest<VN3DeviceUI> {
protected:
    bool open(const char *serial = "70000008", const std::function<void(Instrument &)> &setup = {})
    {
        orvsim::Config c = orvsim::configForType(8);
        c.serial = serial;
        return openTab(c, setup);
    }
    // Sends the records and waits until each has reached the tab; `streamed` is
    // how many records the simulated analyser streams first (stepP9), so no
    // record is still on its way when this returns. However long a burst takes on
    // a busy machine, the wait fails only when no record came for a while.
    void push(const std::vector<Bytes> &records, int streamed = 0)
    {
        long long seen = 0;
        // The count rises on the same signal that feeds the tab. Qt calls slots in the order they
        // were connected, so slots connected when the tab opened run before this one.
        QMetaObject::Connection c = QObject::connect(tab->p9Protocol().get(), &P9Protocol::spectrumData,
                                                     [&](std::shared_ptr<P9_mca_spect>) { ++seen; });
        for (int i = 0; i < streamed; ++i) orvsim::stepP9(*sim);
        for (const Bytes &r : records) sim->pushEvent(8601, r);
        EXPECT_TRUE(testsupport::waitWhileMoving([&] { return seen; }, streamed + (long long)records.size()))
            << seen << " of " << streamed + records.size() << " records reached the tab";
        // The lambda holds a reference to the local seen, so it must be gone before this returns;
        // a later record would write to a dead variable.
        QObject::disconnect(c);
    }
    QPushButton *cell(int row, int column) const
    {
        auto *grid = qobject_cast<QGridLayout *>(tab->form()->commands_box->layout());
        QLayoutItem *item = grid ? grid->itemAtPosition(row, column) : nullptr;
        return item ? qobject_cast<QPushButton *>(item->widget()) : nullptr;
    }
};

TEST_F(Vn3Tab, IconCommandsAndTheFourLayers)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(tab->devClass(), "VN-3");
    // Each icon says what it does, as a tool tip and to a screen reader.
    const struct {
        int row, column;
        const char *name;
    } icons[] = {{0, 0, "Parameters"}, {0, 1, "Restart instrument"}, {3, 0, "Start measure"}, {3, 1, "Stop measure"}};
    for (const auto &at : icons) {
        QPushButton *b = cell(at.row, at.column);
        ASSERT_NE(b, nullptr) << at.name;
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_FALSE(b->icon().isNull()) << "the icon resource is there";
        EXPECT_EQ(b->iconSize(), QSize(30, 30));
        EXPECT_EQ(b->toolTip(), at.name);
        EXPECT_EQ(b->accessibleName(), at.name);
    }
    EXPECT_EQ(command("Preferences"), cell(1, 0));
    EXPECT_EQ(command("Search peaks"), cell(4, 0));
    EXPECT_EQ(command("Spectrum histogram"), cell(4, 1));
    auto *grid = qobject_cast<QGridLayout *>(tab->form()->commands_box->layout());
    auto *line = qobject_cast<QFrame *>(grid->itemAtPosition(2, 0)->widget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    EXPECT_EQ(tab->form()->commands_box->findChildren<QPushButton *>().size(), 7);
    EXPECT_EQ(tab->spectrumPanel()->layerId(VN3DeviceUI::COUNT_HISTOGRAM_NAME), 3);
    EXPECT_EQ(tab->graph()->spect[0].channels, 512);
    EXPECT_EQ(tab->graph()->spect[1].channels, 512);
    EXPECT_EQ(tab->graph()->spect[2].channels, 1024);

    // The restart icon restarts.
    const int before = restarts();
    click(cell(0, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return restarts() == before + 1; }, 3000));
}

TEST_F(Vn3Tab, SummaryNamesTheOneModelAndLeavesAFailedClockEmpty)
{
    ASSERT_TRUE(open("70000008", [](Instrument &in) { orvsim::p3State(in).model_rev = 0x0000002a; }));
    const QString time = QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30)).toString(Qt::TextDate);
    EXPECT_EQ(summary(), (instrumenttest::Rows{
                             {"Serial no.", "70000008"}, {"FW version", "3.14"}, {"Model", "VN-3"}, {"Time", time}}));
    sim->addFault(Fault{FaultKind::Refuse, -1, 8002});
    // Two different reads are refused, but only the Time row loses its text; the old time must not
    // stay on show after a failed refresh.
    sim->addFault(Fault{FaultKind::Refuse, -1, 8008});
    click(tab->form()->refresh_button);
    EXPECT_EQ(summary(), (instrumenttest::Rows{
                             {"Serial no.", "70000008"}, {"FW version", "3.14"}, {"Model", "VN-3"}, {"Time", ""}}));
}

TEST_F(Vn3Tab, OnlyRecordsInsideTheWindowCount)
{
    ASSERT_TRUE(open());
    // The analyser streams before any start: nothing changes.
    push({orvsim::p9SpectrumEvent(7, 1000000, 1000000, 3)}, 1);
    // The two records did arrive, as push waits for both, so zero samples means they were turned
    // away and not merely late.
    EXPECT_EQ(tab->accumulator().samples(), 0u);
    EXPECT_TRUE(spectrumSummary().empty());
    EXPECT_EQ(slotData(0), std::vector<int>(512, 0));

    const size_t from = mark();
    click(cell(3, 0));
    EXPECT_TRUE(codesSince(from).empty()) << "the window is the console's own";
    EXPECT_TRUE(waitConsole("Measure started."));
    EXPECT_TRUE(tab->isMeasuring());
    // The first argument is the record's total, the next two its live and clock time in
    // microseconds, and the last a base to which each channel adds its own index. Totals 1023 and
    // 1024 lie on either side of the distribution's upper end.
    push({orvsim::p9SpectrumEvent(1023, 1000000, 2000000, 1), orvsim::p9SpectrumEvent(1024, 2000000, 2000000, 2)});
    EXPECT_EQ(slotData(1)[10], 2 + 10) << "the latest record";
    EXPECT_EQ(slotData(0)[10], 1 + 10 + 2 + 10) << "the sum";
    // Every layer carries the latest record's times; only the summary sums them.
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(tab->graph()->spect[slot].liveTime, 2000000) << slot;
        EXPECT_EQ(tab->graph()->spect[slot].clockTime, 2000000) << slot;
    }
    const std::vector<int> distribution = slotData(2);
    ASSERT_EQ(distribution.size(), 1024u);
    // The distribution has bins 0 to 1023: the total 1023 falls in the last one, and 1024 has no
    // bin.
    EXPECT_EQ(distribution[1023], 1);
    EXPECT_EQ(slotData(3)[0], 1024) << "not counted, but in the series";
    EXPECT_EQ(slotData(3)[1], 1023);
    // Channels 0 to 511 add up to 511 * 512 / 2 = 130816 per record, and the bases 1 and 2 add 3
    // over 512 channels: 261632 + 1536 = 263168.
    const long long spec = 2LL * (511 * 512 / 2) + 3 * 512;
    // The sums are 1 + 2 s live and 2 + 2 s clock, so the dead time is 1 - 3/4 = 25 %. Total count
    // adds the records' totals, 1023 + 1024, and includes the one the distribution left out.
    EXPECT_EQ(spectrumSummary(), (instrumenttest::Rows{{"Live time", "3000 [ms]"},
                                                       {"Clock time", "4000 [ms]"},
                                                       {"Dead time", "25.00 [%]"},
                                                       {"Total count", "2047"},
                                                       {"Spec count", QString::number(spec)}}));

    click(cell(3, 1));
    EXPECT_TRUE(waitConsole("Measure stopped."));
    push({orvsim::p9SpectrumEvent(5, 1000000, 1000000, 9)});
    EXPECT_EQ(spectrumValue("Spec count"), QString::number(spec)) << "after Stop nothing changes";
    EXPECT_EQ(tab->accumulator().samples(), 2u);
}

TEST_F(Vn3Tab, FortyMinutesOfOneSecondRecordsKeepTheirSums)
{
    ASSERT_TRUE(open());
    click(cell(3, 0));
    // The clock times add up to 2,500,000,000 microseconds and the live times to 2,462,500,000,
    // both above the signed 32-bit limit of 2,147,483,647, so narrower sums would overflow and
    // show here. Dead time is 1 - 0.985 = 1.5 %.
    std::vector<Bytes> records(2500, orvsim::p9SpectrumEvent(100, 985000, 1000000, 0));
    push(records);
    EXPECT_EQ(spectrumValue("Live time"), "2462500 [ms]");
    EXPECT_EQ(spectrumValue("Clock time"), "2500000 [ms]");
    EXPECT_EQ(spectrumValue("Dead time"), "1.50 [%]");
    EXPECT_EQ(spectrumValue("Total count"), "250000");
    EXPECT_EQ(tab->accumulator().series().size(), 1024 + 2500);

    // A record without clock time: no dead time to show.
    click(cell(3, 0));
    // Start was pressed again and cleared the old sums, or 1.50 would remain. With a clock sum of
    // zero the ratio has no value, so the row stays empty rather than showing a number.
    push({orvsim::p9SpectrumEvent(1, 0, 0, 0)});
    EXPECT_EQ(spectrumValue("Dead time"), "");
}

// A burst of records (a buffer read on connecting, a reconnect) leaves no work of
// the summaries queued ahead of the next event: the instrument sends one more as
// soon as the burst's last record was taken, and until it is shown each summary
// list runs at most its one pending column fit, and nothing queued per record.
TEST_F(Vn3Tab, AnEventAfterABurstOfRecordsWaitsBehindNoQueuedWork)
{
    ASSERT_TRUE(open());
    click(cell(3, 0));
    // Installed on the application, so it sees events for main-thread objects before their
    // receivers do. MetaCall is what Qt posts for a queued slot or invocation; fits counts those
    // sent to objects named summary_fit.
    struct QueuedCalls : QObject {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::MetaCall) {
                ++all;
                if (watched->objectName() == QLatin1String("summary_fit")) ++fits;
            }
            return QObject::eventFilter(watched, event);
        }
        int all = 0, fits = 0;
    } calls;
    qApp->installEventFilter(&calls);
    const int burst = 2500;
    long long seen = 0;
    int fitsAtBurstEnd = -1, allAtBurstEnd = -1, fitsAtEvent = -1, allAtEvent = -1;
    QMetaObject::Connection c =
        QObject::connect(tab->p9Protocol().get(), &P9Protocol::spectrumData, [&](std::shared_ptr<P9_mca_spect>) {
            if (++seen == burst) {
                fitsAtBurstEnd = calls.fits;
                allAtBurstEnd = calls.all;
                // Sent from inside the slot of the burst's last record, so calls already queued by
                // the burst stand ahead of it and run between the two snapshots.
                sim->pushEvent(8601, orvsim::p9SpectrumEvent(7, 990000, 1000000, 0));
            } else if (seen == burst + 1) {
                fitsAtEvent = calls.fits;
                allAtEvent = calls.all;
            }
        });
    for (int i = 0; i < burst; ++i) sim->pushEvent(8601, orvsim::p9SpectrumEvent(100, 985000, 1000000, 0));
    EXPECT_TRUE(testsupport::waitWhileMoving([&] { return seen; }, burst + 1)) << seen << " records came";
    QObject::disconnect(c);
    qApp->removeEventFilter(&calls);
    ASSERT_GE(fitsAtEvent, 0);
    // Of the two summary lists each may run one pending fit. A fit queued per record would put up
    // to 2500 of them here.
    EXPECT_LE(fitsAtEvent - fitsAtBurstEnd, 2) << "fits ahead of the event";
    // The lists' own layout may still queue a call or two; nothing for each record.
    EXPECT_LT(allAtEvent - allAtBurstEnd, 20) << "queued calls ahead of the event";
    // The event is shown with the burst's sums.
    EXPECT_EQ(spectrumValue("Total count"), QString::number(burst * 100 + 7));
}

TEST_F(Vn3Tab, HistogramListsRecordsWithTheWindowClosed)
{
    ASSERT_TRUE(open());
    QString channel;
    testsupport::ModalDriver driver;
    // The handler runs while the dialog's own event loop is active, so the record must be pushed
    // and awaited in here; Start was never pressed, and the list has to fill all the same.
    driver.handlers.push_back([&](QDialog *d) {
        auto *table = d->findChild<QTableWidget *>("table");
        sim->pushEvent(8601, orvsim::p9SpectrumEvent(5, 1000, 1000, 0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return table->item(0, 0) != nullptr; }, 3000));
        if (table->item(0, 0)) channel = table->item(0, 0)->text();
        d->reject();
    });
    click(command("Spectrum histogram"));
    EXPECT_EQ(channel, "1");
    EXPECT_FALSE(tab->isMeasuring());
}

// --- the parameter page

class Vn3Params : public Vn3Tab {
protected:
    static Bytes base() { return orvsim::pattern(16, 211); }
    // Offset -37 is stored as two's complement in 16 bits. The bytes after the first six keep the
    // pattern, so that a page that rewrites the whole buffer from its own fields shows up as a
    // difference.
    static Bytes mca()
    {
        Bytes b = orvsim::pattern(12, 77);
        orvsim::put16(b, 0, 3000);
        orvsim::put16(b, 2, 120);
        orvsim::put16(b, 4, uint16_t(-37));
        return b;
    }
    // Buffer 2 holds the base parameters and buffer 4 the MCA ones. The serial has letters in its
    // last four characters, the part the page lets the user edit.
    bool openWith(const char *serial = "7000ABCD")
    {
        return open(serial, [](Instrument &in) {
            P9Records &s = in.state<P9Records>();
            s.buffers[2] = base();
            s.buffers[4] = mca();
        });
    }
    // edit acts on the open dialog, which is then accepted or cancelled by accept; the result is
    // what show() returns, false also when no dialog came up.
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        return runPage([&] { return VN3Params(tab->p3Protocol(), tab->p9Protocol(), Permissions(mode)).show("VN-3"); },
                       edit, accept);
    }
    P9Records records() { return orvsim::stateCopy<P9Records>(*sim); }
    std::vector<std::string> serialsSince(size_t from)
    {
        std::vector<std::string> out;
        for (const auto &r : requestsSince(from, 8104)) out.emplace_back(r.payload.begin(), r.payload.end());
        return out;
    }
};

TEST_F(Vn3Params, UntouchedOkWritesBackTheBytesReadAndNoSerial)
{
    ASSERT_TRUE(openWith());
    QString serialShown, file;
    const size_t from = mark();
    EXPECT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        serialShown = paramstest::shown(d, "Serial number");
        file = proposedFile(d);
    }));
    EXPECT_EQ(title, "VN-3 params");
    EXPECT_EQ(file, "vn-3_7000abcd_params.txt");
    EXPECT_EQ(serialShown, "ABCD");
    EXPECT_EQ(paths, (QStringList{"Serial number", "Base params", "Base params/Use low power", "Base params/Language id",
                                  "MCA Params", "MCA Params/LLD", "MCA Params/HV", "MCA Params/Offset",
                                  "MCA Params/Save as defaults"}));
    const P9Records r = records();
    EXPECT_EQ(r.applied, (std::vector<uint32_t>{5, 3})) << "the MCA parameters first";
    // Comparing whole buffers covers bytes the page has no row for; they must go back as they were
    // read.
    EXPECT_EQ(r.buffers.at(2), base());
    EXPECT_EQ(r.buffers.at(4), mca());
    EXPECT_TRUE(serialsSince(from).empty()) << "an unchanged serial is not sent";
    EXPECT_TRUE(waitConsole("VN-3 MCA params set correctly."));
    EXPECT_TRUE(waitConsole("VN-3 params set correctly."));
}

TEST_F(Vn3Params, SerialAndDefaults)
{
    ASSERT_TRUE(openWith());
    size_t from = mark();
    int offsetMinimum = 0, offsetMaximum = 0;
    EXPECT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        auto *offset = qobject_cast<QSpinBox *>(paramstest::editorOf(d, "Offset"));
        offsetMinimum = offset->minimum();
        offsetMaximum = offset->maximum();
        paramstest::set(d, "Serial number", QString("12XY"));
        paramstest::set(d, "HV", 2500);
        paramstest::set(d, "Offset", -2048);
        paramstest::set(d, "Save as defaults", 1u);
    }));
    EXPECT_EQ(offsetMinimum, -2048);
    EXPECT_EQ(offsetMaximum, 2048);
    // The four typed characters replace the end of 7000ABCD; the first four are kept.
    EXPECT_EQ(serialsSince(from), std::vector<std::string>{"700012XY"});
    EXPECT_TRUE(waitConsole("VN-3 serial number set correctly."));
    Bytes wantMca = mca();
    orvsim::put16(wantMca, 0, 2500);
    orvsim::put16(wantMca, 4, uint16_t(-2048));
    // The two buffers order these fields differently: LLD is at byte 2 in both, but high voltage
    // is at 0 and the offset at 4 in the MCA buffer, against 4 and 6 here. LLD was not edited, so
    // its old 120 is what gets copied.
    Bytes wantBase = base();
    orvsim::put16(wantBase, 2, 120);   // LLD
    orvsim::put16(wantBase, 4, 2500);  // high voltage
    orvsim::put16(wantBase, 6, uint16_t(-2048));
    const P9Records r = records();
    EXPECT_EQ(r.buffers.at(4), wantMca);
    EXPECT_EQ(r.buffers.at(2), wantBase);

    // USER mode: no serial row, no serial written; an unticked box keeps the defaults.
    from = mark();
    EXPECT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) { paramstest::set(d, "LLD", 99); }));
    EXPECT_FALSE(paths.contains("Serial number"));
    EXPECT_TRUE(serialsSince(from).empty());
    // The base buffer still has LLD 120 from the run before, not 99, because the defaults box was
    // left alone.
    EXPECT_EQ(records().buffers.at(2), wantBase);
}

TEST_F(Vn3Params, AFailedBufferReadShowsNoDialog)
{
    ASSERT_TRUE(openWith());
    // One refusal uses itself up, so the second run below gets its buffers and does open the
    // dialog.
    sim->addFault(Fault{FaultKind::Refuse, 1, 8402});
    EXPECT_FALSE(run(Permissions::MASTER));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(waitConsole("params read error!"));
    EXPECT_TRUE(records().applied.empty());

    const size_t from = mark();
    EXPECT_FALSE(run(Permissions::MASTER, {}, false));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(records().applied.empty()) << "Cancel writes nothing";
    EXPECT_TRUE(serialsSince(from).empty());
}

TEST_F(Vn3Params, AnUnreadSerialIsNeverWritten)
{
    ASSERT_TRUE(openWith());
    sim->addFault(Fault{FaultKind::Refuse, -1, 8007});
    bool enabled = true;
    QString file;
    const size_t from = mark();
    EXPECT_TRUE(run(Permissions::UBERGURU, [&](ParamsDialog *d) {
        enabled = paramstest::editorOf(d, "Serial number")->isEnabled();
        file = proposedFile(d);
    }));
    EXPECT_FALSE(enabled);
    // With no serial read its part of the name is empty, which leaves two underscores in a row.
    EXPECT_EQ(file, "vn-3__params.txt");
    EXPECT_TRUE(serialsSince(from).empty());
}

} // namespace
