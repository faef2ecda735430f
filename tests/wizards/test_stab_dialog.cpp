// The stabilisation dialog through a scripted subclass: the offered types,
// the settings, the iterations, every outcome and the fit test.

#include "device/p9_comm.h"
#include "spectrum/spec_graph.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/wizards/wizard_test_util.h"
#include "wizards/stab_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

using namespace wiztest;

namespace {

// The arguments of one calibrateDevice() call, copied because they arrive as references. Positions
// are in channels; the second pair is 0 when the chosen type uses one line only.
struct Calibration {
    float expected1, found1, expected2, found2, fwhm;
};

// Stands in for the device behind the dialog. The dialog calls the four virtual methods; each
// notes its name in calls, so tests can compare the order, and the answers come from the script
// fields.
class FakeStabDialog : public StabDialog {
public:
    FakeStabDialog(specGraphWidget &graph, int types, const QString &model = QStringLiteral("VN-20"))
        : StabDialog(nullptr, graph, model, types)
    {}

    // Script.
    int channels = 1024;
    float smoothingParam = 220;
    float instrumentFwhm = 7.5f;
    int flags = 0;
    // The dialog takes 1 as a correction that needs another iteration, 2 as calibrated and 3 as a
    // device error. Other values let the measurement go on without raising the iteration counter.
    std::deque<int> answers; // calibrateDevice's results; 2 when they run out

    // Record.
    QStringList calls;
    QList<Calibration> calibrations;

    // Called when the measurement is about to start, so a test has to set the script fields after
    // make() and before the last next().
    void getDeviceSpectrumParams(int &ch, float &sm, float &fw, int &fl) override
    {
        calls << "getDeviceSpectrumParams";
        ch = channels;
        sm = smoothingParam;
        fw = instrumentFwhm;
        fl = flags;
    }
    int calibrateDevice(float &e1, float &f1, float &e2, float &f2, float &fw) override
    {
        calls << "calibrateDevice";
        calibrations << Calibration{e1, f1, e2, f2, fw};
        if (answers.empty()) return 2;
        const int r = answers.front();
        answers.pop_front();
        return r;
    }
    void startMeasure() override { calls << "startMeasure"; }
    void stopMeasure() override { calls << "stopMeasure"; }

    using StabDialog::fwhm;
    using StabDialog::iteration;
    using StabDialog::maxDuration;
    using StabDialog::minArea1;
    using StabDialog::minArea2;
    using StabDialog::searchFlags;
};

// A caesium spectrum whose 662 keV line is moved by the gain. With 1024 channels and a gain of
// 1.03 it lies at 662 / 3 * 1.03 = 227.3 instead of 220.7.
QVector<int> cesium(double gain, double counts = 3000, int channels = 1024)
{
    return linesAt({{662, counts}}, gain, channels);
}

// Takes the dialog through its pages: make() shows it, choose() picks a type, next() goes on and
// feed() plays the device. Stored settings are written before make().
class Stab : public ::testing::Test {
protected:
    void SetUp() override { testsupport::clearSettings(); }

    // May be called again within a test. The new dialog starts with an empty record and script,
    // but the graph, the log and the seen message boxes carry over.
    void make(int types)
    {
        dialog = std::make_unique<FakeStabDialog>(graph, types);
        dialog->show();
        settle();
    }
    template <class T>
    T *child(const char *name) const
    {
        return dialog->findChild<T *>(name);
    }
    void choose(const char *radio) { child<QRadioButton>(radio)->setChecked(true); }
    // Natural background alone needs the second button, as it has a page of its own for the
    // duration.
    void next(int page)
    {
        QTest::mouseClick(child<QPushButton>(page == 1 ? "next_button_1" : "next_button_2"), Qt::LeftButton);
    }
    // Delivers up to n spectra of one second each and stops as soon as the dialog has closed, so n
    // may be generous when the test only cares about the end.
    void feed(const QVector<int> &counts, int n)
    {
        for (int i = 0; i < n && dialog->isVisible(); ++i) {
            dialog->spectrumData(live(counts, 1000000, 1050000, 7.5f));
            // The end is told once the spectrum's handler returned.
            QCoreApplication::sendPostedEvents(&*dialog, QEvent::MetaCall);
        }
    }
    // The path begins with the model name that FakeStabDialog uses by default; for another model
    // the dialog would not find these values.
    void store(const QString &key, const QVariant &v)
    {
        QSettings().setValue(QStringLiteral("VN-20 preferences/Stabilization/") + key, v);
    }
    QStringList mainLines() const { return log.lines("MAIN"); }

    // Held apart: the graph's slots are too large for a fixture with a parameter.
    std::unique_ptr<specGraphWidget> graphHolder = std::make_unique<specGraphWidget>(nullptr, 0, 1024, false, false);
    // Bound to the holder above, which must therefore be declared first.
    specGraphWidget &graph = *graphHolder;
    testsupport::LogCapture log;
    testsupport::ModalDriver modal;
    // Declared last and so destroyed first: the dialog refers to the graph, which has to outlive
    // it.
    std::unique_ptr<FakeStabDialog> dialog;
};

} // namespace

// A set of types given as bits, 1, 2, 4, 8 and 16 in the order of the radio buttons, and the type
// that must be checked at the start.
struct Offered {
    int types;
    std::vector<bool> enabled; // Cs-137 gain, + offset, + Am-241, Co-60, natural
    int checked;
};

class OfferedTypes : public Stab, public ::testing::WithParamInterface<Offered> {};

TEST_P(OfferedTypes, EnableAndCheck)
{
    const Offered o = GetParam();
    make(o.types);
    const char *radios[] = {"cs137_stab", "cs137_2pt_stab", "cs137_am241_stab", "co60_stab", "natural_bg_stab"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(child<QRadioButton>(radios[i])->isEnabled(), o.enabled[i]) << radios[i];
    EXPECT_EQ(dialog->stabType(), o.checked);
    EXPECT_EQ(dialog->windowTitle(), "Stabilization");
    EXPECT_EQ(child<QStackedWidget>("stacked_widget")->currentWidget()->objectName(), "choose_stab_page");
}

// The lowest offered type is the one checked. For 24 = 8 + 16 the last two buttons are enabled and
// 8 is chosen; 31 offers all five.
INSTANTIATE_TEST_SUITE_P(Types, OfferedTypes,
                         ::testing::Values(Offered{1, {true, false, false, false, false}, 1},
                                           Offered{4, {false, false, true, false, false}, 4},
                                           Offered{31, {true, true, true, true, true}, 1},
                                           Offered{24, {false, false, false, true, true}, 8}));

// A radio button, its type bit, the three settings keys it reads and the defaults that hold when
// nothing is stored.
struct TypeSettings {
    const char *radio;
    int type;
    const char *durationKey;
    const char *area1Key;
    const char *area2Key;
    int duration;
    float area1, area2;
};

class StabSettings : public Stab, public ::testing::WithParamInterface<TypeSettings> {};

// Runs twice for each type, first with empty settings and then with stored ones. The stored values
// equal none of the defaults, so a wrong key cannot go unnoticed.
TEST_P(StabSettings, DefaultsAndStoredValues)
{
    const TypeSettings t = GetParam();
    for (bool stored : {false, true}) {
        testsupport::clearSettings();
        if (stored) {
            store(QStringLiteral("Durations [s]/") + t.durationKey, 42);
            store(QStringLiteral("Search area criteria/") + t.area1Key, 123.5);
            store(QStringLiteral("Search area criteria/") + t.area2Key, 7);
        }
        make(31);
        choose(t.radio);
        ASSERT_EQ(dialog->stabType(), t.type);
        log.clear();
        next(1);
        EXPECT_EQ(dialog->maxDuration, stored ? 42 : t.duration);
        EXPECT_FLOAT_EQ(dialog->minArea1, stored ? 123.5f : t.area1);
        EXPECT_FLOAT_EQ(dialog->minArea2, stored ? 7.0f : t.area2);
        // The parameters must be fetched before the start, because the search is set up from them.
        EXPECT_EQ(dialog->calls, (QStringList{"getDeviceSpectrumParams", "startMeasure"}));
        EXPECT_EQ(child<QStackedWidget>("stacked_widget")->currentWidget()->objectName(), "stabilization_page");
        EXPECT_EQ(child<QProgressBar>("progress_bar")->maximum(), dialog->maxDuration);
        EXPECT_EQ(child<QLabel>("iteration_counter")->text(), "0");
        const QStringList lines = mainLines();
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0], "Stabilization settings:");
        EXPECT_EQ(lines[1], QStringLiteral("Max. duration of one iteration: %1 [s]").arg(dialog->maxDuration));
        EXPECT_EQ(lines[2], "Min. search peak area 1: " + QString::number(stored ? 123.5 : t.area1));
        EXPECT_EQ(lines[3], "Min. search peak area 2: " + QString::number(stored ? 7.0 : t.area2));
    }
}

// Only the Am-241 type wants large areas, 20000 and 8000. Co-60 has 0 as its second minimum, which
// sets no demand.
INSTANTIATE_TEST_SUITE_P(
    Types, StabSettings,
    ::testing::Values(TypeSettings{"cs137_stab", 1, "Cs-137 gain", "Cs-137 min1", "Cs-137 min2", 180, 2000, 200},
                      TypeSettings{"cs137_2pt_stab", 2, "Cs-137 gain + offset", "Cs-137 gain + offset min1",
                                   "Cs-137 gain + offset min2", 180, 2000, 200},
                      TypeSettings{"cs137_am241_stab", 4, "Cs-137 gain + Am-241 offset", "Cs-137 + Am-241 min1",
                                   "Cs-137 + Am-241 min2", 180, 20000, 8000},
                      TypeSettings{"co60_stab", 8, "Co-60 gain", "Co-60 min1", "Co-60 min2", 180, 1000, 0}));

TEST_F(Stab, NaturalBackgroundAsksForTheDuration)
{
    store("Durations [s]/Natural background", 900);
    make(31);
    choose("natural_bg_stab");
    next(1);
    EXPECT_EQ(child<QStackedWidget>("stacked_widget")->currentWidget()->objectName(), "set_duration_page");
    EXPECT_EQ(child<QSpinBox>("duration")->value(), 600); // the spin box's most
    // The first Next only leads to the duration page. The device is not asked for anything until
    // the second one.
    EXPECT_TRUE(dialog->calls.isEmpty());
    EXPECT_TRUE(dialog->searchFlags & 2);
    child<QSpinBox>("duration")->setValue(3);
    log.clear();
    next(2);
    EXPECT_EQ(dialog->maxDuration, 3);
    // The whole log is compared: this type has no area criteria, so the two lines about them must
    // be absent.
    EXPECT_EQ(mainLines(), (QStringList{"Stabilization settings:", "Max. duration of one iteration: 3 [s]"}));
    EXPECT_EQ(dialog->calls, (QStringList{"getDeviceSpectrumParams", "startMeasure"}));

    // Three spectra without the natural lines: each analysed, then nothing found.
    feed(flat(1024, 10), 3);
    EXPECT_EQ(modal.texts(), QStringList{"Nothing found!"});
    // The result 3 marks a failure and differs from both Rejected (0) and Accepted (1).
    EXPECT_EQ(dialog->result(), 3);
}

// With the default duration the first four spectra are only summed and shown; the fifth is the
// first to be analysed and calibrates at once, as the fake answers 2 when it has no script.
TEST_F(Stab, FifthSpectrumOfACaesiumLineCalibrates)
{
    make(1);
    dialog->flags = 8;
    next(1);
    EXPECT_EQ(dialog->searchFlags, 8);
    const QVector<int> c = cesium(1.03);
    feed(c, 4);
    EXPECT_EQ(dialog->calls.count("calibrateDevice"), 0);
    EXPECT_EQ(child<QProgressBar>("progress_bar")->value(), 4);
    // Shown as accumulated, with its peaks.
    EXPECT_EQ(graph.spect[graph.currentSpect].data[227], 4 * c[227]);
    EXPECT_FLOAT_EQ(graph.spect[graph.currentSpect].fwhm, 7.5f);
    EXPECT_GE(graph.peaks().count, 1);
    EXPECT_TRUE(graph.params().peakDisplay);

    // Leaves just the calls of the fifth spectrum to be compared.
    dialog->calls.clear();
    log.clear();
    feed(c, 1);
    // The correction is made between a stop and a start, although it turns out to be the last. The
    // end then stops the measurement, and hiding the dialog stops it once more.
    EXPECT_EQ(dialog->calls,
              (QStringList{"stopMeasure", "calibrateDevice", "startMeasure", "stopMeasure", "stopMeasure"}));
    ASSERT_EQ(dialog->calibrations.size(), 1);
    const Calibration k = dialog->calibrations[0];
    EXPECT_NEAR(k.expected1, 662.0 / 3, 0.01);
    EXPECT_NEAR(k.found1, 662.0 / 3 * 1.03, 0.5);
    // The gain type uses one line, so the second pair is passed as zeros.
    EXPECT_EQ(k.expected2, 0);
    EXPECT_EQ(k.found2, 0);
    EXPECT_GT(k.fwhm, 5);
    EXPECT_LT(k.fwhm, 10);
    EXPECT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "Energy calibration complete");
    EXPECT_EQ(modal.boxes[0].text, "Device succesfully calibrated.");
    EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());

    const QStringList lines = mainLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Spectrum analysis:");
    EXPECT_TRUE(lines[1].startsWith("Found peaks: "));
    EXPECT_TRUE(lines.last().startsWith("Cs-137 662kev found, selected 220.7ch peak, found on 227."))
        << lines.last().toStdString();
}

// The scripted answers and what they must lead to: the message, the dialog's result, the number of
// corrections tried and the iteration counter as last shown.
struct Outcome {
    const char *name;
    std::vector<int> answers;
    const char *box; // nullptr: none
    int result;      // QDialog result
    int calibrations;
    int iterationShown;
};

class StabOutcomes : public Stab, public ::testing::WithParamInterface<Outcome> {};

TEST_P(StabOutcomes, EndsAsTheSubclassSays)
{
    const Outcome o = GetParam();
    make(1);
    dialog->answers.assign(o.answers.begin(), o.answers.end());
    next(1);
    // 200 is only an upper limit, enough for eleven corrections; feed() stops when the dialog
    // closes.
    feed(cesium(1.03), 200);
    EXPECT_EQ(dialog->calibrations.size(), o.calibrations);
    EXPECT_EQ(child<QLabel>("iteration_counter")->text(), QString::number(o.iterationShown));
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].text, o.box);
    EXPECT_EQ(dialog->result(), o.result);
    // Every correction is bracketed by a stop and a start; the end stops once more.
    const QStringList c = dialog->calls;
    for (int i = 0; i < c.size(); ++i)
        if (c[i] == "calibrateDevice") {
            ASSERT_GT(i, 0);
            EXPECT_EQ(c[i - 1], "stopMeasure");
            // value() gives an empty string past the end, where an index would fail, so a missing
            // start shows up as a plain mismatch.
            EXPECT_EQ(c.value(i + 1), "startMeasure");
        }
    EXPECT_EQ(c.last(), "stopMeasure");
}

// The counter rises with each answer of 1 that leads to another iteration: 1, 1, 2 ends at 2.
// Eleven times 1 stops at 10, because the eleventh correction ends the search with nothing found.
// After 0 and 7 it is still 0.
INSTANTIATE_TEST_SUITE_P(
    Results, StabOutcomes,
    ::testing::Values(
        Outcome{"DeviceError", {3}, "Failed due to internal device error!", 3, 1, 0},
        Outcome{"CalibratedInTheThirdIteration", {1, 1, 2}, "Device succesfully calibrated.", QDialog::Accepted, 3, 2},
        Outcome{"ElevenCorrections", std::vector<int>(11, 1), "Nothing found!", 3, 11, 10},
        Outcome{"OtherValuesGoOn", {0, 7, 2}, "Device succesfully calibrated.", QDialog::Accepted, 3, 0}),
    [](const ::testing::TestParamInfo<Outcome> &i) { return std::string(i.param.name); });

// An iteration lasts as many spectra as its duration has seconds. With 8 nothing may be reported
// after the seventh, and the eighth ends it.
TEST_F(Stab, IterationWithoutPeaksEndsWithNothingFound)
{
    store("Durations [s]/Cs-137 gain", 8);
    make(1);
    next(1);
    feed(flat(1024, 0), 7);
    EXPECT_TRUE(modal.boxes.isEmpty());
    feed(flat(1024, 0), 1);
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "Energy calibration error");
    EXPECT_EQ(modal.boxes[0].text, "Nothing found!");
    EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(dialog->result(), 3);
    EXPECT_TRUE(dialog->calibrations.isEmpty());
}

TEST_F(Stab, ZeroDurationHasNoLimit)
{
    store("Durations [s]/Cs-137 gain", 0);
    // No peak reaches an area of 1e9, so the line is never accepted and the measurement can only
    // be ended by hand.
    store("Search area criteria/Cs-137 min1", 1e9);
    make(1);
    next(1);
    // Every spectrum is analysed; none passes the area check.
    feed(cesium(1.0, 300), 100);
    // A progress bar with 0 as both ends shows a busy indicator, which suits a measurement without
    // a limit.
    EXPECT_EQ(child<QProgressBar>("progress_bar")->maximum(), 0);
    EXPECT_TRUE(modal.boxes.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(child<QLabel>("iteration_counter")->text(), "0");
    // Still measuring; Cancel ends it.
    dialog->calls.clear();
    QTest::mouseClick(child<QPushButton>("cancel_button_3"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Cancelling leads to a single stop, unlike the two at the end of a calibration.
    EXPECT_EQ(dialog->calls, QStringList{"stopMeasure"});
}

// A duration of 5 does not wait for the fifth spectrum as the default does: the first one is
// already analysed and calibrates.
TEST_F(Stab, ShortIterationsAnalyseEverySpectrum)
{
    store("Durations [s]/Cs-137 gain", 5);
    make(1);
    next(1);
    feed(cesium(1.03), 1);
    EXPECT_EQ(dialog->calibrations.size(), 1);
}

TEST_F(Stab, OffsetLinesAreLoggedInTheirOrder)
{
    // Cs-137 with its 32 keV line, then Am-241 with Cs-137.
    make(31);
    // The log names the 32 keV line first for this type, but the caesium line first for the one
    // with Am-241 below.
    choose("cs137_2pt_stab");
    next(1);
    log.clear();
    feed(linesAt({{662, 4000}, {32.4, 2000}}, 1.03), 5);
    ASSERT_EQ(dialog->calibrations.size(), 1);
    // The second line is expected at 32.4 / 3 = 10.8, the channel that also appears in the log.
    EXPECT_NEAR(dialog->calibrations[0].expected2, 32.4 / 3, 0.01);
    QStringList lines = mainLines().filter("kev found");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Cs-137 32kev found, selected 10.8ch peak, found on "));
    EXPECT_TRUE(lines[1].startsWith("Cs-137 662kev found"));

    make(31);
    choose("cs137_am241_stab");
    next(1);
    log.clear();
    feed(linesAt({{662, 8000}, {59.5, 4000}}, 1.03), 5);
    ASSERT_EQ(dialog->calibrations.size(), 1);
    // The dialog expects the line at 59.7 / 3 = 19.9, while the spectrum was made with 59.5 keV.
    // The found position is therefore checked against 59.5 / 3 * 1.03 = 20.4.
    EXPECT_NEAR(dialog->calibrations[0].expected2, 59.7 / 3, 0.01);
    EXPECT_NEAR(dialog->calibrations[0].found2, 59.5 / 3 * 1.03, 0.6);
    lines = mainLines().filter("kev found");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Cs-137 662kev found"));
    EXPECT_TRUE(lines[1].startsWith("Am-241 59kev found, selected 19.9ch peak, found on "));
}

// Of the two cobalt lines the upper one is used: expected at 1332 / 3 = 444 and found near 444 *
// 0.98 = 435. The resolution handed on is the instrument's 6.25 and not one taken from the peak.
TEST_F(Stab, CobaltTakesTheInstrumentsResolution)
{
    make(31);
    choose("co60_stab");
    dialog->instrumentFwhm = 6.25f;
    next(1);
    log.clear();
    feed(linesAt({{1173, 3000}, {1332, 2800}}, 0.98), 5);
    ASSERT_EQ(dialog->calibrations.size(), 1);
    EXPECT_NEAR(dialog->calibrations[0].expected1, 1332.0 / 3, 0.01);
    EXPECT_NEAR(dialog->calibrations[0].found1, 1332.0 / 3 * 0.98, 1.0);
    EXPECT_FLOAT_EQ(dialog->calibrations[0].fwhm, 6.25f);
    EXPECT_TRUE(mainLines().filter("kev found").isEmpty());
}

// Both limits belong to the range: 2 and 20 are kept, while 1.9 and 20.5 are replaced by 8.
TEST_F(Stab, ResolutionOutsideTwoToTwentyBecomesEight)
{
    const std::pair<float, float> cases[] = {{1.9f, 8}, {2, 2}, {20, 20}, {20.5f, 8}};
    for (const auto &c : cases) {
        make(1);
        dialog->instrumentFwhm = c.first;
        next(1);
        EXPECT_FLOAT_EQ(dialog->fwhm, c.second) << c.first;
    }
}

TEST_F(Stab, ChannelCountTheSearchCannotTakeIsADeviceError)
{
    // The values just outside what is accepted at either end; 1024 channels are used by the other
    // tests.
    for (int channels : {0, 1025}) {
        modal.boxes.clear();
        make(1);
        dialog->channels = channels;
        next(1);
        // The end is posted rather than told directly, and no spectrum is fed here, so the event
        // has to be delivered by hand.
        QCoreApplication::sendPostedEvents(&*dialog, QEvent::MetaCall);
        ASSERT_EQ(modal.boxes.size(), 1) << channels;
        EXPECT_EQ(modal.boxes[0].text, "Failed due to internal device error!");
        EXPECT_EQ(dialog->result(), 3);
        // The error is found before the device is started.
        EXPECT_EQ(dialog->calls.count("startMeasure"), 0);
        feed(cesium(1.0), 5);
    }
}

TEST_F(Stab, LongSpectraAndFullPeakListsStayInBounds)
{
    make(1);
    next(1);
    // 2048 counts into the 1024 of the instrument, and far more lines than the 25 peaks the search keeps.
    synth::Spectrum model;
    model.channels = 2048;
    model.noise = false;
    // Thirty lines, from 50 to 1500 keV in steps of 50, which is five more than the list can hold.
    for (int e = 50; e <= 1500; e += 50) model.lines.push_back(synth::line_at(e, 900, 4.0, 1.5, 0, 2048));
    const QVector<int> wide = toVector(synth::make(model));
    feed(wide, 4);
    EXPECT_LE(graph.peaks().count, 25);
    EXPECT_EQ(graph.spect[graph.currentSpect].channels, 1024);
    // The first 1024 counts are taken channel by channel and the rest is left out; channels are
    // not merged to make 2048 fit.
    EXPECT_EQ(graph.spect[graph.currentSpect].data[100], 4 * wide[100]);
    feed(wide, 3);
}

TEST_F(Stab, VnThreeRecordsAccumulate)
{
    make(1);
    // With 512 channels each is 6 keV wide, so the line is expected at 662 / 6 = 110.3 and, with
    // the gain, found at 113.6.
    dialog->channels = 512;
    dialog->smoothingParam = 110;
    next(1);
    const QVector<int> c = cesium(1.03, 3000, 512);
    auto rec = std::make_shared<P9_mca_spect>();
    std::memset(rec.get(), 0, sizeof *rec);
    rec->live_time = 1000000;
    rec->clock_time = 1000000;
    for (int i = 0; i < 512; ++i) rec->counts[i] = static_cast<uint16_t>(c[i]);
    // Fed directly, as feed() builds the other kind of spectrum. The fifth one calls
    // calibrateDevice() before it returns, so no events need to be delivered for the check.
    for (int i = 0; i < 4; ++i) dialog->spectrumData(rec);
    EXPECT_EQ(graph.spect[graph.currentSpect].data[113], 4 * c[113]);
    dialog->spectrumData(rec);
    ASSERT_EQ(dialog->calibrations.size(), 1);
    EXPECT_NEAR(dialog->calibrations[0].expected1, 662.0 / 6, 0.01);
    EXPECT_NEAR(dialog->calibrations[0].found1, 662.0 / 6 * 1.03, 0.5);
}

// The record has 512 counts but the instrument reports 256 channels. The last one used holds 2 *
// 255 = 510, and channel 256 must remain untouched.
TEST_F(Stab, VnThreeRecordIntoAShorterSpectrum)
{
    make(1);
    dialog->channels = 256;
    next(1);
    auto rec = std::make_shared<P9_mca_spect>();
    std::memset(rec.get(), 0, sizeof *rec);
    for (int i = 0; i < 512; ++i) rec->counts[i] = static_cast<uint16_t>(i);
    dialog->spectrumData(rec);
    dialog->spectrumData(rec);
    const TGraphSpectrum &shown = graph.spect[graph.currentSpect];
    EXPECT_EQ(shown.channels, 256);
    EXPECT_EQ(shown.data[255], 510);
    EXPECT_EQ(shown.data[256], 0);
}

TEST_F(Stab, SpectraBeforeTheMeasurementAndHidesChangeNothing)
{
    make(1);
    dialog->spectrumData(live(cesium(1.0)));
    dialog->spectrumData(std::shared_ptr<Spectrum>());
    dialog->spectrumData(std::shared_ptr<P9_mca_spect>());
    EXPECT_TRUE(dialog->calls.isEmpty());
    // The iteration is -1 until a measurement has started.
    EXPECT_EQ(dialog->iteration, -1);
    // Every hide stops the measurement, also before one ran.
    dialog->hide();
    EXPECT_EQ(dialog->calls, QStringList{"stopMeasure"});
    dialog->show();
    QTest::mouseClick(child<QPushButton>("cancel_button_1"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->calls, (QStringList{"stopMeasure", "stopMeasure"}));
}

// Expected and found positions of two lines, whether they fit, and how many ratios get logged on
// the way.
struct Fit {
    float e1, f1, e2, f2;
    bool pass;
    int logged;
};

class FitTest : public Stab, public ::testing::WithParamInterface<Fit> {};

TEST_P(FitTest, HalfAPercent)
{
    const Fit f = GetParam();
    make(1);
    log.clear();
    EXPECT_EQ(dialog->pposFitTest(f.e1, f.f1, f.e2, f.f2), f.pass);
    const QStringList lines = mainLines();
    ASSERT_EQ(lines.size(), f.logged);
    if (f.logged >= 1) {
        EXPECT_TRUE(lines[0].startsWith("ratio1 = "));
    }
    if (f.logged == 2) {
        EXPECT_TRUE(lines[1].startsWith("ratio2 = "));
    }
}

// The second line is looked at only if the first one fits and an expected position is given, so
// 220 against 230 logs one ratio. A found position of 0 fails before the division, without logging
// its ratio.
INSTANTIATE_TEST_SUITE_P(Ratios, FitTest,
                         ::testing::Values(Fit{220, 221.1f, 0, 0, true, 1}, Fit{220, 221.2f, 0, 0, false, 1},
                                           Fit{220, 220, 19.9f, 19.95f, true, 2}, Fit{220, 220, 19.9f, 20.2f, false, 2},
                                           Fit{220, 230, 19.9f, 19.9f, false, 1}, Fit{220, 0, 0, 0, false, 0},
                                           Fit{220, 220, 19.9f, 0, false, 1}));

TEST_F(Stab, FitTestLogsTheRatio)
{
    make(1);
    log.clear();
    // The deviation is relative to the found position, 1 - 200 / 201. The expected text is
    // computed in float as well, since six digits of a double result could differ in the last one.
    dialog->pposFitTest(200, 201, 0, 0);
    EXPECT_EQ(mainLines(),
              QStringList{QStringLiteral("ratio1 = ") +
                          QString::number(static_cast<double>(std::fabs(1.0f - 200.0f / 201.0f)), 'g', 6)});
}
