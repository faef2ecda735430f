// The VN-20 tab through a DevicePanel on a simulated running VN-20: what it is
// built of, what it sends on connecting, its summaries, the live status, where
// the live spectra go idle and during an assay, and every button of its grid.

#include "app/fw_utils.h"
#include "app/upg_firmware_wizard.h"
#include "deviceui/params_dialog.h"
#include "instruments/vn20/vn20_data.h"
#include "instruments/vn20/vn20_measure_results.h"
#include "spectrum/specpan.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/vn20_fixture.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"
#include "tests/support/temp_dir.h"
#include "wizards/histogram_dialog.h"

#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWizard>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vn20test;
using testsupport::ModalDriver;

namespace {

// Drives a simulated VN-20 through the device tab and compares what the tab shows with what the
// instrument holds. A test normally calls open(), which takes an optional hook that prepares the
// instrument before connecting, then lets time pass with seconds(n) and reads the tab back. The
// helpers here cover the three places results land: the request log of the simulator, the two
// summary trees and the graph's numbered slots. They read through the current sim and tab, so a
// test that replaces those by hand can go on using them.
class Vn20Tab : public Vn20Test {
protected:
    // The opens of a device file the tab asked for (operation 3 of 8402).
    int opens(const std::string &name) const
    {
        int n = 0;
        for (const orvsim::Request &r : sim->requests()) {
            // The operation word takes the first 4 of the 44 payload bytes. The name starts at
            // byte 4 and is read up to its terminating zero, so the length check comes before
            // either read.
            if (r.code != 8402 || r.payload.size() != 44 || orvsim::le::get32(r.payload, 0) != 3) continue;
            if (std::string(reinterpret_cast<const char *>(&r.payload[4])) == name) ++n;
        }
        return n;
    }
    QString device(const QString &param) const { return summaryValue(tab->form()->device_summary, param); }
    QString spectrumRow(const QString &param) const { return summaryValue(tab->form()->spectrum_summary, param); }
    // The state is a widget laid over column 1 rather than item text, so it has to be fetched as a
    // QLabel. Null means the row or its label does not exist yet.
    QLabel *stabLabel() const
    {
        auto found = tab->form()->device_summary->findItems("Stab. state", Qt::MatchExactly, 0);
        if (found.isEmpty()) return nullptr;
        return qobject_cast<QLabel *>(tab->form()->device_summary->itemWidget(found.first(), 1));
    }
    long long slotSum(int slot) const
    {
        const TGraphSpectrum &t = tab->graph()->spect[slot];
        // Summed in 64 bits, since the counts of many channels can exceed what one int holds.
        long long sum = 0;
        for (int i = 0; i < t.channels; ++i) sum += t.data[i];
        return sum;
    }
    // The counts of one second's LIN (or RAW) spectrum as the instrument holds it now.
    long long fileSum(const std::string &name)
    {
        const Bytes f = file(name);
        // The total is taken from the first little-endian 32-bit word of the file; the channels
        // are not added up here.
        return orvsim::le::get32(f, 0);
    }
};

TEST_F(Vn20Tab, IsBuiltWithItsPagesAndSendsItsConnectSequence)
{
    // Taken before open(), so the 2 s tolerance checked below also has to cover the time that
    // connecting takes.
    const QDateTime before = QDateTime::currentDateTime();
    open();
    EXPECT_STREQ(tab->metaObject()->className(), "VN20DeviceUI");
    EXPECT_EQ(tab->devClass(), "VN-20");
    QTabWidget *summaries = tab->form()->summary_tab_widget;
    ASSERT_EQ(summaries->count(), 3);
    EXPECT_EQ(summaries->tabText(2), "Assay");
    EXPECT_EQ(summaries->widget(2), tab->assayPanel());
    ASSERT_EQ(tab->form()->tab_widget->count(), 2);
    EXPECT_EQ(tab->form()->tab_widget->tabText(1), "Data");
    EXPECT_EQ(tab->form()->tab_widget->widget(1), tab->dataPage());
    EXPECT_TRUE(tab->isAncestorOf(tab->dataPage()));
    // isVisibleTo() asks whether the button would show if the tab did, so the check does not
    // depend on the panel being on screen.
    EXPECT_FALSE(tab->form()->refresh_button->isVisibleTo(tab));
    EXPECT_EQ(commandTexts(), (QStringList{"Start assay", "Start survey", "Parameters", "Upload firmware",
                                           "Preferences", "Restart", "Search peaks", "Spectrum histogram",
                                           "Stabilization", "Linearization", "Test linearization", "Pad calibration"}));

    // Both records read, the clock set within 2 s of the computer's, the stabilisation on.
    EXPECT_GE(opens("etc/params"), 1);
    EXPECT_GE(opens("etc/mca_params"), 1);
    std::array<int32_t, 6> clock{};
    // The clock is copied out inside withInstrument() and examined afterwards. Its six fields run
    // year, month, day, hour, minute, second.
    sim->withInstrument([&](orvsim::Instrument &in) { clock = orvsim::p3State(in).clock; });
    const QDateTime set(QDate(clock[0], clock[1], clock[2]), QTime(clock[3], clock[4], clock[5]));
    EXPECT_LE(std::abs(set.secsTo(before)), 2) << set.toString().toStdString();
    // Comparing the whole list also proves that connecting sends the stabilisation command once,
    // not repeatedly.
    EXPECT_EQ(stabStates(), std::vector<uint32_t>{1});

    // The seven layers, the LIN sum current.
    SpecPan *pan = tab->spectrumPanel();
    EXPECT_EQ(pan->currentLayerId(), 0);
    EXPECT_EQ(pan->layerId("Stabilization spectrum"), 6);
    EXPECT_EQ(pan->layerId("Total count"), 5);
    EXPECT_EQ(tab->graph()->spect[3].channels, 1024);
    EXPECT_EQ(tab->graph()->spect[6].channels, 512);
}

TEST_F(Vn20Tab, OrvaneSimPlaysARunningVn20WithALog)
{
    // What orvane-sim does for type 9: its samples, and its ticker once a second.
    open([](orvsim::Instrument &) {}, false);
    close();
    sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(9));
    orvsim::fillSamples(*sim, 9);
    panel = new DevicePanel();
    ASSERT_TRUE(paneltest::connectPanel(*panel, *sim));
    tab = qobject_cast<VN20DeviceUI *>(panel->deviceUI());
    ASSERT_NE(tab, nullptr);
    // The spy has to be made anew because it is bound to the protocol object of the tab just
    // created.
    statuses = std::make_unique<QSignalSpy>(tab->p10Protocol().get(), &P10Protocol::statusChanged);
    const long long t0 = 1000000;
    // The ticker runs at most once per 1000 ms of the time passed in: t0 runs it, t0 + 500 is too
    // early and returns 0, t0 + 1000 runs it again. The times are plain numbers, so no real
    // waiting is involved.
    EXPECT_EQ(orvsim::runTickers(*sim, 9, t0), 1);
    EXPECT_EQ(orvsim::runTickers(*sim, 9, t0 + 500), 0);
    EXPECT_EQ(orvsim::runTickers(*sim, 9, t0 + 1000), 1);
    // Two seconds told at once may reach the tab as one status.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses->count() >= 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->dataPage()->stabLogsReady(); }, 5000));
    EXPECT_EQ(tab->dataPage()->rowCount(), 6);
    EXPECT_EQ(device("Stab. peak position"), "220.67 ch");
}

TEST_F(Vn20Tab, SimulationButtonFollowsTheCs137ModeOfTheStore)
{
    // Stored before open() so that the tab finds the mode while it is being built. Without it the
    // grid ends with "Pad calibration", as the connect test shows.
    QSettings().setValue("VN-20 preferences/Cs-137 mode", 1);
    open();
    EXPECT_EQ(commandTexts().last(), "Simulation");
    EXPECT_TRUE(tab->assayPanel()->cs137Mode());
}

TEST_F(Vn20Tab, SummaryRowsAndTheirFailedReads)
{
    open();
    EXPECT_EQ(device("Serial no."), "80000009");
    EXPECT_EQ(device("FW version"), "3.14");
    EXPECT_EQ(device("Model"), "VN-20");
    EXPECT_FALSE(device("Time").isEmpty());
    EXPECT_EQ(device("Stab. peak position"), "220.67 ch");
    // These rows exist from the start but stay empty until a status arrives; only the values read
    // while connecting are filled in.
    for (const char *row : {"Temperature", "LUT checksum", "Stab. state", "Status", "Next", "Acc", "Expired"})
        EXPECT_EQ(device(row), "") << row;
    EXPECT_EQ(device("FWHM Cs-137"), "<none>");
    close();

    // A refused clock leaves "Time" empty, a refused analyser read the peak position.
    open([](orvsim::Instrument &in) { orvsim::deviceFiles(in).files.erase("etc/mca_params"); });
    EXPECT_EQ(device("Stab. peak position"), "");
    close();
    sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(9));
    sim->withInstrument([](orvsim::Instrument &in) { orvsim::installVn20(in); });
    // The fault must be in place before connectPanel(), because the clock is read during
    // connecting. The peak position still being filled in afterwards shows that one refused read
    // does not stop the others.
    sim->addFault({orvsim::FaultKind::Refuse, -1, 8002});
    panel = new DevicePanel();
    ASSERT_TRUE(paneltest::connectPanel(*panel, *sim));
    tab = qobject_cast<VN20DeviceUI *>(panel->deviceUI());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(device("Time"), "");
    EXPECT_EQ(device("Stab. peak position"), "220.67 ch");
}

// One status word with the text and verdict expected for it. Bit 0 gives "Enabled" and wins over
// bit 1, so 3 reads "Enabled" and 2 "Supressed". Bit 2 appends "|Pending" even to an empty word,
// so 4 gives "|Pending" and 6 "Supressed|Pending". Bit 3 alone decides the verdict: 8 is
// stabilised with an empty word, while "Disabled" appears for 0 only.
struct FlagCase {
    uint32_t flags;
    const char *word;
    bool stabilised;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one inherited through Vn20Tab.
class Vn20Status : public Vn20Tab, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(Vn20Status, StateWordAndLabel)
{
    const FlagCase &c = GetParam();
    open([&](orvsim::Instrument &in) {
        orvsim::Vn20Status s;
        s.stab_flags = c.flags;
        s.lut_checksum = 255;
        // Shown with one decimal, so 23.46 must come out rounded as 23.5.
        s.temperature = 23.46f;
        s.stab_next = 7;
        // The largest 16-bit value; it would appear as -1 if it were handled as a signed 16-bit
        // number.
        s.stab_acc = 65535;
        s.stab_expired = 0;
        orvsim::vn20SetStatus(in, s);
    });
    seconds(1);
    EXPECT_EQ(device("Status"), c.word);
    ASSERT_NE(stabLabel(), nullptr);
    EXPECT_EQ(stabLabel()->text(),
              c.stabilised ? "<font color=#00FF00>Stabilized</font>" : "<font color=#FF0000>NOT Stabilized</font>");
    EXPECT_EQ(device("LUT checksum"), "0xff");
    EXPECT_EQ(device("Temperature"), QString("23.5") + QChar(0x00B0) + "C");
    EXPECT_EQ(device("Next"), "7 [s]");
    EXPECT_EQ(device("Acc"), "65535 [s]");
    EXPECT_EQ(device("Expired"), "0 [s]");
    EXPECT_EQ(tab->assayPanel()->stabilisationText(), c.stabilised ? "STABILIZED" : "NOT STABILIZED!");
    // The label is made once and then changed.
    QLabel *label = stabLabel();
    seconds(1);
    EXPECT_EQ(stabLabel(), label);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FlagCase. Without it a failing case would be printed as raw bytes, including a pointer value
// that can differ between runs.
void PrintTo(const FlagCase &c, std::ostream *os) { *os << c.flags; }

INSTANTIATE_TEST_SUITE_P(Flags, Vn20Status,
                         ::testing::Values(FlagCase{0, "Disabled", false}, FlagCase{1, "Enabled", false},
                                           FlagCase{2, "Supressed", false}, FlagCase{3, "Enabled", false},
                                           FlagCase{4, "|Pending", false}, FlagCase{5, "Enabled|Pending", false},
                                           FlagCase{6, "Supressed|Pending", false},
                                           FlagCase{7, "Enabled|Pending", false}, FlagCase{8, "", true},
                                           FlagCase{9, "Enabled", true}));

TEST_F(Vn20Tab, IdleSecondsReachOnlyTheStabilisationLayer)
{
    open();
    seconds(3);
    for (int slot : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(slotSum(slot), 0) << slot;
    // After three seconds the slot equals the file as it stands now, so this layer shows the
    // latest second and does not add seconds up.
    EXPECT_EQ(slotSum(6), fileSum("run/spec/stab512"));
    EXPECT_EQ(tab->form()->spectrum_summary->topLevelItemCount(), 0);
    EXPECT_EQ(tab->linAccumulator().samples(), 0u);

    // The stabilisation layer's own spectrum feeds the summary even when idle.
    tab->spectrumPanel()->switchToLayer(6);
    // Switching the layer alone is not relied on to fill the summary; the rows are checked after
    // the next second has arrived.
    seconds(1);
    EXPECT_EQ(spectrumRow("Number of channels"), "512");
    EXPECT_EQ(spectrumRow("Pileup"), "1");
}

TEST_F(Vn20Tab, AnAssayRoutesEachResolutionToItsLayers)
{
    open();
    tab->startMeasure();
    // The 1 comes from connecting and the 2 from starting the assay.
    EXPECT_EQ(stabStates(), (std::vector<uint32_t>{1, 2}));
    seconds(3);
    // Held as references so that the later checks see the running values; samples() moves from 3
    // to 6 through the same object.
    const auto &lin = tab->linAccumulator();
    const auto &raw = tab->rawAccumulator();
    EXPECT_EQ(lin.samples(), 3u);
    EXPECT_EQ(raw.samples(), 3u);
    EXPECT_EQ(slotSum(0), lin.channelSum());
    EXPECT_EQ(slotSum(2), raw.channelSum());
    EXPECT_EQ(tab->graph()->spect[0].liveTime, 3 * 990000);
    // Slots 0 and 2 hold sums over the assay, whereas 1 and 3 are replaced every second and so
    // match the instrument's current files.
    EXPECT_EQ(slotSum(1), fileSum("run/spec/sec512"));
    EXPECT_EQ(slotSum(3), fileSum("run/spec/sec1024"));
    // LIN and RAW totals both enter the series and, below 1024, the distribution.
    EXPECT_EQ(lin.series().size(), 1024 + 6);
    // Entry 0 is the newest total. The RAW one is expected there because it enters after the LIN
    // one of the same second.
    EXPECT_EQ(tab->graph()->spect[5].data[0], int(fileSum("run/spec/sec1024")));
    EXPECT_EQ(tab->form()->meas_progress->value(), 3);
    EXPECT_EQ(tab->form()->meas_progress->format(), "%v/%m s");
    EXPECT_EQ(button("Stop Assay") != nullptr, true);

    // The summary shows the LIN sum on layer 0, the RAW sum on layer 2.
    EXPECT_EQ(spectrumRow("Number of channels"), "512");
    // The slot counts live time in units a thousand times finer than the row: 3 * 990000 is shown
    // as 2970 ms.
    EXPECT_EQ(spectrumRow("Live time"), QString("%1 [ms]").arg(3 * 990));
    EXPECT_EQ(spectrumRow("Spec count"), QString::number(lin.channelSum()));
    tab->spectrumPanel()->switchToLayer(2);
    seconds(1);
    EXPECT_EQ(spectrumRow("Number of channels"), "1024");
    EXPECT_EQ(spectrumRow("Total count"), QString::number(raw.totalCount()));

    // A survey during the assay takes the seconds; the assay's progress stands still.
    tab->survey();
    EXPECT_TRUE(tab->surveyRunning());
    // Starting a survey leaves the series at its length but with 0 as its newest entry: four assay
    // seconds gave 8 entries, and 1024 + 8 is still the size.
    EXPECT_EQ(lin.series().newest(), 0);
    EXPECT_EQ(lin.series().size(), 1024 + 8);
    seconds(2);
    // Progress stays at the 4 s reached before the survey, while the LIN accumulator goes on to 4
    // + 2 = 6 samples. The second survey() call ends the survey, and the next second brings
    // progress to 5.
    EXPECT_EQ(tab->form()->meas_progress->value(), 4);
    EXPECT_EQ(lin.samples(), 6u);
    EXPECT_EQ(tab->graph()->spect[5].data[0], int(fileSum("run/spec/sec1024")));
    tab->survey();
    seconds(1);
    EXPECT_EQ(tab->form()->meas_progress->value(), 5);
}

TEST_F(Vn20Tab, MeasuredPeaksStayOnTheLayerOnDisplay)
{
    QSettings().setValue("VN-20 preferences/Measure peaks", 1);
    open();
    tab->startMeasure();
    seconds(3);
    // Searched on the LIN sum; the RAW and stabilisation seconds after it leave them.
    EXPECT_GT(tab->graph()->peaks().count, 0);
    EXPECT_TRUE(log->lines("DEVICES").contains("Peak analysis results:"));
    // The stabilisation layer's own peaks, searched on its own slot.
    tab->spectrumPanel()->switchToLayer(6);
    // Cleared so that the line looked for below can only come from the search on the stabilisation
    // layer.
    log->clear();
    seconds(1);
    EXPECT_GT(tab->graph()->peaks().count, 0);
    EXPECT_TRUE(log->lines("DEVICES").contains("Peak analysis results:"));
    ModalDriver modal;
    // Queued before stopMeasure(), so that the answer is ready when a dialog opens inside that
    // call.
    modal.inputs = {ModalDriver::kCancel};
    tab->stopMeasure();
}

TEST_F(Vn20Tab, EveryButtonOfTheGridOpensItsWindow)
{
    setMode(Permissions::MASTER);
    testsupport::TempDir dir;
    const QString bin = QString::fromStdString(dir.file("fw.bin"));
    QFile f(bin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4000, 'x'));
    // Closed before createMFW() opens the file by its path; otherwise buffered bytes might not be
    // on disk yet.
    f.close();
    const QString good = QString::fromStdString(dir.file("good.mfw"));
    const QString other = QString::fromStdString(dir.file("other.mfw"));
    const QString longer = QString::fromStdString(dir.file("long.mfw"));
    ASSERT_TRUE(createMFW(good, bin, 8, "VN-20", 1, 2, false, -1));
    // Differs from the accepted file only in the 9 where that one has 8, so the refusal can have
    // no other cause.
    ASSERT_TRUE(createMFW(other, bin, 9, "VN-20", 1, 2, false, -1));
    // One byte more than the 0x1E000 the instrument takes.
    const QString bigBin = QString::fromStdString(dir.file("big.bin"));
    QFile big(bigBin);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(0x1E001, 'y'));
    big.close();
    ASSERT_TRUE(createMFW(longer, bigBin, 8, "VN-20", 1, 2, false, -1));
    open();
    ModalDriver modal;
    QStringList seen;
    // The driver's own timer cannot run again inside its handler: the wizard is
    // driven from a timer of its own, so that its file dialogs get answered.
    bool nextOffOther = true, nextOnGood = false;
    modal.handlers.push_back([&](QDialog *d) {
        auto *w = qobject_cast<UploadFirmwareWizard *>(d);
        // A fatal assertion in a handler leaves only the lambda; the test itself runs on after it.
        ASSERT_NE(w, nullptr);
        seen << "firmware";
        EXPECT_EQ(w->parent(), tab);
        EXPECT_EQ(w->pageSize(), 64);
        // The wizard is the timer's context object, so the call is dropped if the wizard is
        // destroyed first. The locals captured by reference stay alive, since they belong to the
        // test body.
        QTimer::singleShot(0, w, [&, w] {
            w->findChild<QRadioButton *>("radio_file")->setChecked(true);
            click(w->button(QWizard::NextButton));
            modal.files.push_back(other);
            click(w->findChild<QPushButton *>("browse_btn"));
            nextOffOther = w->button(QWizard::NextButton)->isEnabled();
            modal.files.push_back(longer);
            click(w->findChild<QPushButton *>("browse_btn"));
            // Or-ed with the earlier result, so that the second file cannot hide a Next button
            // left enabled by the first.
            nextOffOther = nextOffOther || w->button(QWizard::NextButton)->isEnabled();
            modal.files.push_back(good);
            click(w->findChild<QPushButton *>("browse_btn"));
            nextOnGood = w->button(QWizard::NextButton)->isEnabled();
            w->reject();
        });
    });
    click(button("Upload firmware"));
    ASSERT_EQ(seen, QStringList{"firmware"});
    EXPECT_TRUE(modal.offered.contains("vn20.mfw")) << modal.offered.join(",").toStdString();
    // The order follows the browsing: the first message answers the file with the 9, the second
    // the one that is a byte too long. The good file adds none.
    EXPECT_EQ(modal.texts(),
              (QStringList{"Firmware is not suitable for this kind of device!", "Wrong firmware file!"}));
    EXPECT_FALSE(nextOffOther);
    EXPECT_TRUE(nextOnGood);

    // Search peaks: its settings dialog on the current layer's slot with 8 %.
    modal.handlers.push_back([&](QDialog *d) {
        seen << d->windowTitle();
        auto *fwhm = d->findChild<QDoubleSpinBox *>();
        ASSERT_NE(fwhm, nullptr);
        EXPECT_DOUBLE_EQ(fwhm->value(), 8.0);
        d->reject();
    });
    click(button("Search peaks"));
    EXPECT_EQ(seen.size(), 2);

    // The histogram on layer 3 lists the RAW seconds.
    tab->spectrumPanel()->switchToLayer(3);
    // Stays at -1 if no table is found, which tells that failure apart from an empty table.
    int rows = -1;
    QString firstChannel;
    modal.handlers.push_back([&](QDialog *d) {
        seen << "histogram";
        EXPECT_NE(qobject_cast<HistogramDialog *>(d), nullptr);
        // Deferred until the dialog's own event loop runs, because a second has to pass while the
        // dialog is open for its table to be checked with live data.
        QTimer::singleShot(0, d, [&, d] {
            seconds(1);
            auto *table = d->findChild<QTableWidget *>();
            if (table) {
                rows = table->rowCount();
                firstChannel = table->item(0, 0) ? table->item(0, 0)->text() : QString();
            }
            d->reject();
        });
    });
    click(button("Spectrum histogram"));
    EXPECT_EQ(rows, 20);
    EXPECT_FALSE(firstChannel.isEmpty());

    // The parameter page and the preferences, cancelled.
    modal.handlers.push_back([&](QDialog *d) {
        seen << d->windowTitle();
        d->reject();
    });
    modal.handlers.push_back([&](QDialog *d) {
        seen << d->windowTitle();
        d->reject();
    });
    // The assay record is read again once the parameter page is gone.
    orvsim::Vn20Params changed;
    changed.cal_vect[0] = 1234.5f;
    setFile("etc/params", orvsim::vn20Params(changed));
    click(button("Parameters"));
    EXPECT_FLOAT_EQ(tab->assayPanel()->params().cal_vect[0], 1234.5f);
    click(button("Preferences"));
    // The first three entries are the firmware wizard, the peak search and the histogram, so these
    // two titles start at index 3.
    EXPECT_EQ(seen.mid(3), (QStringList{"VN-20 params", "Preferences"}));

    // Restart goes through the shared command set.
    int restarts = 0;
    click(button("Restart"));
    // The click may return before the instrument has handled the command, so the count is polled
    // for up to 3 s while events keep running.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            sim->withInstrument([&](orvsim::Instrument &in) { restarts = orvsim::p3State(in).restart_count; });
            return restarts == 1;
        },
        3000));
}

} // namespace
