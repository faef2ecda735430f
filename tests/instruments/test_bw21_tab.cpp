// The BW-21 tab against a simulated BW-21: its commands and their grid, the
// summary with single refusals, live spectra in the four layers up to the
// distribution's edge, the tests, search peaks, stabilisation, and the
// parameter page (an untouched OK writes back the bytes read).
#include "tests/instruments/console_fixture.h"

#include "app/upg_firmware_wizard.h"
#include "instruments/bw21/bw21_device_ui.h"
#include "instruments/bw21/bw21_params.h"
#include "instruments/bw21/bw21_stab_dialog.h"
#include "spectrum/specpan.h"
#include "tests/app/box_answerer.h"
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/sim/sim_p1.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using live::LiveSpectrumTab;

using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using orvsim::P1Records;

namespace {

// Adds to the console fixture what the live-spectrum tests need: spectrum events sent from the
// simulator and a wait until the tab has taken them in.
class Bw21Tab : public consoletest::ConsoleTest<BW21DeviceUI> {
protected:
    bool open(const std::function<void(Instrument &)> &setup = {}) { return openType(1, setup); }
    void push(uint32_t sequence, uint32_t live, uint32_t clock, uint32_t total, uint16_t base = 0)
    {
        // The base shifts the channel contents, so channel 5 holds base + 5. The total is passed
        // separately and need not equal the sum of the channels. Live and clock times are in
        // microseconds.
        sim->pushEvent(2020, orvsim::p1SpectrumEvent(sequence, live, clock, total, base));
    }
    bool waitSamples(unsigned long long n)
    {
        // Events arrive through the event loop, so a test must wait here before it reads a layer.
        // The count starts again from 0 at each "Start measure".
        return QTest::qWaitFor([&] { return tab->accumulator().samples() >= n; }, 3000);
    }
    Bytes block() { return orvsim::stateCopy<P1Records>(*sim).replies[1013]; }
};

TEST_F(Bw21Tab, CommandsSitInTheirCellsAndTheLayersOnTheirSlots)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(tab->devClass(), "BW-21");
    // Each cell is row, column, column span and text. Commands span both columns, except that
    // Start and Stop share row 9; "line" stands for a separator.
    EXPECT_EQ(handheldtest::commandGrid(tab->form()->commands_box),
              (std::vector<handheldtest::Cell>{{0, 0, 2, "Backlight test"}, {1, 0, 2, "Buzzer test"}, {2, 0, 2, "line"},
                                               {3, 0, 2, "Parameters"}, {4, 0, 2, "Firmware upload"},
                                               {5, 0, 2, "Stabilization"}, {6, 0, 2, "Search peaks"},
                                               {7, 0, 2, "Preferences"}, {8, 0, 2, "line"}, {9, 0, 1, "Start measure"},
                                               {9, 1, 1, "Stop measure"}}));
    for (QPushButton *b : tab->form()->commands_box->findChildren<QPushButton *>())
        EXPECT_TRUE(b->icon().isNull()) << b->text().toStdString();
    SpecPan *p = tab->spectrumPanel();
    EXPECT_EQ(p->label(), "BW-21");
    EXPECT_EQ(p->currentLayerName(), "Accumulated spectrum");
    // The other tests read the layers by these slot numbers: 0 is the sum, 1 the latest spectrum,
    // 2 the distribution, 3 the series of total counts.
    int slot = 0;
    for (const char *layer : {"Accumulated spectrum", "Single spectrum", "Total count distribution", "Total count"})
        EXPECT_EQ(p->layerId(layer), slot++) << layer;
}

// One refused command and the summary rows that must lose their value because of it.
struct SummaryCase {
    const char *name;
    int refused;         // the command refused, 0 none
    QStringList blanks;  // the rows left without a value
};

class Bw21Summary : public Bw21Tab, public ::testing::WithParamInterface<SummaryCase> {};

// Every reading in its row; a refused one leaves only its rows without a value.
TEST_P(Bw21Summary, ReadingsInOrder)
{
    const SummaryCase &c = GetParam();
    ASSERT_TRUE(open());
    // The tab has already been opened without this fault, so the refresh must clear the rows of
    // the refused command and not leave their earlier values standing.
    if (c.refused) {
        sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
        click(tab->form()->refresh_button);
    }
    // The serial number is blank even when nothing is refused.
    const instrumenttest::Rows expected = {
        {"Model", "BW-21"},          {"Serial number", ""},        {"SW revision", "BW21.4"},
        {"Temperature", "23.5"},     {"Voltage", "3710 mV"},       {"Current", "-45 mA"},
        {"Accum current", "1800 mAh"}, {"High voltage", "1000 V"}, {"+3 VAM", "3300 mV"},
        {"-3 VAM", "-3280 mV"},      {"+4 VM", "4010 mV"},         {"External Power", "12100 mV"}};
    instrumenttest::Rows want;
    // Blanked rows stay in the list with an empty value, so the comparison below also checks that
    // no row disappears or moves.
    for (auto r : expected) {
        if (c.blanks.contains(r.first)) r.second.clear();
        want.push_back(r);
    }
    EXPECT_EQ(summary(), want);
}

// The case names one command each. 1113 alone feeds four rows, so refusing it blanks all four.
INSTANTIATE_TEST_SUITE_P(Refusals, Bw21Summary,
                         ::testing::Values(SummaryCase{"None", 0, {}}, SummaryCase{"Voltage", 1116, {"Voltage"}},
                                           SummaryCase{"Temperature", 1115, {"Temperature"}},
                                           SummaryCase{"HighVoltage", 1109, {"High voltage"}},
                                           SummaryCase{"Firmware", 1001, {"SW revision"}},
                                           SummaryCase{"FourVoltages", 1113,
                                                       {"+3 VAM", "-3 VAM", "+4 VM", "External Power"}}),
                         testsupport::ByName());

// The result is the last four characters of the serial in a USB string: "B1234567" gives "4567",
// and what follows the next slash is ignored. Other connection kinds give nothing, and neither
// does "B12", which is too short.
TEST_F(Bw21Tab, SerialNumberOnlyFromAUsbString)
{
    const struct {
        const char *conn, *serial;
    } cases[] = {{"USBF/B1234567", "4567"},
                 {"USBU/B7654321/extra", "4321"},
                 {"NETW/127.0.0.1/4444/1000", ""},
                 {"USRT/COM3/115200/ABCDEFGHIJ", ""},
                 {"USBF/B12", ""}};
    for (const auto &c : cases) EXPECT_EQ(LiveSpectrumTab::usbSerialPart(c.conn), QString(c.serial)) << c.conn;
}

TEST_F(Bw21Tab, LiveSpectraFillTheLayersAndTheDistributionEndsAt255)
{
    ASSERT_TRUE(open());
    // With the simulator's own spectrum emptied, the test works with the spectra it pushes itself.
    edit([](Instrument &in) { in.state<P1Records>().spectrum.clear(); });
    const size_t from = mark();
    click(command("Start measure"));
    const auto start = requestsSince(from, 1019);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].payload, (Bytes{0, 0, 1, 0})) << "no time limit, the flag set";
    EXPECT_TRUE(waitConsole("Measure started."));

    // The first total sits exactly on the distribution's last bin, the second one past it.
    push(7, 1000000, 1100000, 255, 1);
    ASSERT_TRUE(waitSamples(1));
    EXPECT_EQ(slotData(0), slotData(1)) << "the first spectrum: the sum is the spectrum";
    push(8, 2000000, 2100000, 256, 2);
    ASSERT_TRUE(waitSamples(2));

    // The bin index is the total count, 0 to 255. The spectrum with 255 lands in the last bin and
    // the one with 256 in none, so the bins add up to 1.
    const std::vector<int> distribution = slotData(2);
    ASSERT_EQ(distribution.size(), 256u);
    EXPECT_EQ(distribution[255], 1) << "255 is counted";
    int counted = 0;
    for (int v : distribution) counted += v;
    EXPECT_EQ(counted, 1) << "256 is not";
    const std::vector<int> series = slotData(3);
    // The series starts with 256 entries and each spectrum adds one in front, which makes 258
    // after two.
    ASSERT_EQ(series.size(), 256u + 2);
    EXPECT_EQ(series[0], 256) << "but enters the series, newest first";
    EXPECT_EQ(series[1], 255);
    // The bases were 1 and 2, so channel 5 held 6 and then 7: the latest layer shows 7 and the sum
    // 13.
    EXPECT_EQ(slotData(1)[5], 2 + 5) << "the latest spectrum";
    EXPECT_EQ(slotData(0)[5], 1 + 5 + 2 + 5) << "the sum";
    EXPECT_EQ(tab->graph()->spect[1].liveTime, 2000000) << "the latest with its own time";
    EXPECT_EQ(tab->graph()->spect[0].liveTime, 3000000) << "the sum with the summed time";

    // Times and counts are those of the sum: live 1000 + 2000 ms, clock 1100 + 2100 ms, total 255
    // + 256 = 511. Dead time is 1 - 3000 / 3200 = 6.25%. Only the sequence number is the latest
    // spectrum's.
    EXPECT_EQ(spectrumSummary(), (instrumenttest::Rows{{"Live time", "3000 [ms]"},
                                                       {"Clock time", "3200 [ms]"},
                                                       {"Dead time", "6.25%"},
                                                       {"Total count", "511"},
                                                       {"Sequence number", "8"},
                                                       {"Number of channels", "256"}}));

    // "Start measure" zeroes everything and keeps the lengths.
    click(command("Start measure"));
    // Checked straight after the click, before another event: the 258 entries of the series
    // remain, now holding zeros.
    EXPECT_EQ(tab->accumulator().samples(), 0u);
    EXPECT_EQ(tab->accumulator().series().size(), 258);
    EXPECT_EQ(tab->accumulator().series().newest(), 0);
    push(9, 1000, 1000, 3);
    ASSERT_TRUE(waitSamples(1));
    // 3 and not 514, so nothing of the earlier sum is left.
    EXPECT_EQ(spectrumValue("Total count"), "3");
}

TEST_F(Bw21Tab, StartAndStopSayWhatTheInstrumentAnswered)
{
    ASSERT_TRUE(open());
    faultsBefore.clear();
    // The fault is used up by one refusal, which is why later commands in a test can succeed
    // without removing it.
    sim->addFault(Fault{FaultKind::Refuse, 1, 1019});
    click(command("Start measure"));
    EXPECT_TRUE(waitConsole("FAILED to start measure."));
    size_t from = mark();
    click(command("Stop measure"));
    // A stop is sent even though the start before it was refused, and it is a single command.
    EXPECT_EQ(codesSince(from), std::vector<int>{1026});
    EXPECT_TRUE(waitConsole("Measure stopped."));
    // The same button has just succeeded, so the failure line can only come from this second stop.
    sim->addFault(Fault{FaultKind::Refuse, 1, 1026});
    click(command("Stop measure"));
    EXPECT_TRUE(waitConsole("FAILED to stop measure."));
}

// A button, the fault in its way, the console line expected and the payload of each command that
// must be sent.
struct TestCase {
    const char *name;
    const char *button;
    Fault fault;
    const char *line;
    std::vector<Bytes> payloads; // of the test's commands
};

class Bw21Tests : public Bw21Tab, public ::testing::WithParamInterface<TestCase> {};

TEST_P(Bw21Tests, SucceedOnlyWhenEveryCommandDid)
{
    const TestCase &c = GetParam();
    ASSERT_TRUE(open());
    // The success cases pass an empty Fault; only one that names a command is given to the
    // simulator.
    if (c.fault.code > 0) sim->addFault(c.fault);
    const size_t from = mark();
    click(command(c.button));
    std::vector<Bytes> sent;
    for (const auto &r : requestsSince(from)) sent.push_back(r.payload);
    // The payloads are compared in full, so a command too many or too few fails as well.
    EXPECT_EQ(sent, c.payloads);
    EXPECT_TRUE(waitConsole(c.line)) << consoleText().toStdString();
}

// The backlight cases expect on ({1}) and then off ({0}) even when a command is refused, so a
// refused "on" does not keep the "off" from being sent. The buzzer's {{}} means one command with
// an empty payload, not no command. The backlight success line has no full stop, unlike the
// others.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bw21Tests,
    ::testing::Values(TestCase{"Backlight", "Backlight test", Fault{}, "BW-21: backlight test succeeded", {{1}, {0}}},
                      TestCase{"BacklightOnRefused", "Backlight test", Fault{FaultKind::Refuse, 1, 1110},
                               "BW-21: backlight test failed.", {{1}, {0}}},
                      TestCase{"BacklightOffRefused", "Backlight test", Fault{FaultKind::Refuse, 1, 1110, 0, 1},
                               "BW-21: backlight test failed.", {{1}, {0}}},
                      TestCase{"Buzzer", "Buzzer test", Fault{}, "BW-21: buzzer test succeeded.", {{}}},
                      TestCase{"BuzzerRefused", "Buzzer test", Fault{FaultKind::Refuse, 1, 1101},
                               "BW-21: buzzer test failed.", {{}}}),
    testsupport::ByName());

TEST_F(Bw21Tab, SearchPeaksOffersTheInstrumentsFwhmOrSaysWhyNot)
{
    // Bytes 42 and 43 of the parameter block hold the FWHM in tenths of a percent, so 75 is
    // offered as 7.5.
    ASSERT_TRUE(open([](Instrument &in) { orvsim::put16(in.state<P1Records>().replies[1013], 42, 75); }));
    // Starts at a value no reading gives, so the check below also fails if the dialog never
    // opened.
    double fwhm = -1;
    QString bgo;
    {
        // The block ends this driver before the second one is made for the refusal.
        testsupport::ModalDriver driver;
        driver.handlers.push_back([&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(pd, nullptr);
            fwhm = pd->value("FWHM Cs-137", "", 0.0).toDouble();
            // "none" is the fallback for a missing row; getting it back shows that the dialog has
            // no BGO entry.
            bgo = pd->value("BGO", "", QString("none")).toString();
            pd->reject();
        });
        // The click returns only once the modal dialog is closed. The handler has run by then and
        // its captured values can be checked.
        click(command("Search peaks"));
    }
    EXPECT_NEAR(fwhm, 7.5, 1e-6);
    EXPECT_EQ(bgo, "none");

    sim->addFault(Fault{FaultKind::Refuse, 1, 1013});
    testsupport::ModalDriver driver;
    click(command("Search peaks"));
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "Search peaks error");
    EXPECT_EQ(driver.boxes[0].text, "Can't get device parameters!");
    // After the error box the peak dialog must not open at all.
    EXPECT_TRUE(driver.dialogs.isEmpty());
}

TEST_F(Bw21Tab, StabilizationStaysOnTopWhileTheCommandsWait)
{
    ASSERT_TRUE(open());
    // Moves away from slot 0 first, so that the check below shows the dialog bringing the
    // accumulated spectrum back.
    tab->spectrumPanel()->switchToLayer(2);
    click(command("Stabilization"));
    // A QPointer turns null when the dialog is deleted, which is how the test notices that it is
    // gone.
    QPointer<BW21StabDialog> d = tab->findChild<BW21StabDialog *>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
    // The dialog is not modal and would not block the tab by itself, so the commands have to be
    // disabled while it is open.
    for (const char *text : {"Parameters", "Start measure", "Backlight test"}) EXPECT_FALSE(command(text)->isEnabled());
    EXPECT_TRUE(d->findChild<QRadioButton *>("cs137_stab")->isEnabled());
    // Of the stabilisation types, only the plain Cs-137 one can be chosen for this instrument.
    for (const char *type : {"cs137_2pt_stab", "cs137_am241_stab", "co60_stab", "natural_bg_stab"})
        EXPECT_FALSE(d->findChild<QRadioButton *>(type)->isEnabled()) << type;
    d->findChild<QPushButton *>("cancel_button_1")->click();
    // The dialog is deleted some time after the click, so the event loop must run before the
    // pointer turns null and the commands are checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 3000));
    EXPECT_TRUE(command("Parameters")->isEnabled());

    // Closing the panel with the dialog open takes the dialog along.
    click(command("Stabilization"));
    d = tab->findChild<BW21StabDialog *>();
    ASSERT_NE(d, nullptr);
    // Here the dialog is destroyed together with the tab, without a wait. tab must not be used
    // after this.
    panel.reset();
    EXPECT_TRUE(d.isNull());
}

TEST_F(Bw21Tab, FirmwareWizardForTheBw21Containers)
{
    ASSERT_TRUE(open());
    QString title;
    int pageSize = 0;
    testsupport::ModalDriver driver;
    driver.handlers.push_back([&](QDialog *d) {
        auto *w = qobject_cast<UploadFirmwareWizard *>(d);
        ASSERT_NE(w, nullptr);
        // Read inside the handler, as the wizard exists only while it is open. Rejecting it ends
        // the test before any upload.
        pageSize = w->pageSize();
        w->reject();
    });
    click(command("Firmware upload"));
    EXPECT_EQ(pageSize, 64);
}

// --- the parameter page

class Bw21Params : public Bw21Tab {
protected:
    // A block whose every byte is set: the reserved bytes, flags 0xF5 (bits 4
    // to 7 the instrument's own), an alarm index of 7, a peak position of 661.7.
    static Bytes fixture()
    {
        Bytes b = orvsim::pattern(44, 29);
        // The low four bits are the page's: loudness (bit 0) and backlight (bit 2) are on, buzzer
        // (bit 1) and button beep (bit 3) off.
        b[18] = 0xF5;
        b[20] = 200;
        b[23] = 17;
        b[24] = 7;
        b[25] = 33;
        // Three 16-bit fields: the high voltage potentiometer as a plain number, then the Cs peak
        // position and its FWHM in tenths, 6617 for 661.7 and 75 for 7.5.
        orvsim::put16(b, 34, 1234);
        orvsim::put16(b, 40, 6617);
        orvsim::put16(b, 42, 75);
        return b;
    }
    bool openWithFixture()
    {
        // The block becomes the simulator's answer to 1013, the command with which the page reads
        // its parameters.
        return open([](Instrument &in) { in.state<P1Records>().replies[1013] = fixture(); });
    }
    // Opens a fresh page, which reads the instrument again, lets `edit` work on the open dialog
    // and then closes it with OK or Cancel. The result is what show() returned: true only if the
    // write went through.
    bool run(const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        return runPage([&] { return BW21Params(tab->p1Protocol(), Permissions()).show(tab->devClass()); }, edit,
                       accept);
    }
    // The blocks sent with the write command 1022, in order; empty when the page wrote nothing.
    std::vector<Bytes> written(size_t from)
    {
        std::vector<Bytes> out;
        for (const auto &r : requestsSince(from, 1022)) out.push_back(r.payload);
        return out;
    }
};

TEST_F(Bw21Params, UntouchedOkWritesBackTheBytesRead)
{
    ASSERT_TRUE(openWithFixture());
    QString file;
    QStringList shown, expected;
    const size_t from = mark();
    EXPECT_TRUE(run([&](ParamsDialog *d) {
        file = proposedFile(d);
        const std::pair<const char *, const char *> rows[] = {
            {"Gain ADC", "200"},       {"Peak position Cs", "661.7"},
            {"FWHM of Cs-137", "7.5"}, {"Gamma false alarm rate", "1E-1"},
            {"High loudness", "1"},    {"Buzzer enabled", "0"},
            {"Button beep", "0"},      {"Backlight enabled", "1"}};
        // Both lists are filled while the dialog is open, since its editors are gone once run()
        // returns.
        for (const auto &r : rows) {
            shown << paramstest::shown(d, r.first);
            expected << paramstest::shownNumber(d, r.first, r.second);
        }
    }));
    EXPECT_EQ(title, "BW-21 params");
    EXPECT_EQ(file, "bw-21_params.txt");
    EXPECT_EQ(buttons, (QStringList{"OK", "Cancel", "Save", "Load"}));
    EXPECT_EQ(paths, (QStringList{"Gain ADC", "Offset ADC", "Low level discriminator", "High voltage potentiometer",
                                  "Peak position Cs", "FWHM of Cs-137", "Gamma false alarm rate", "High loudness",
                                  "Buzzer enabled", "Button beep", "Backlight enabled"}));
    EXPECT_EQ(shown, expected);
    // Two empty lists would also be equal; the size shows that the rows really were read.
    EXPECT_EQ(shown.size(), 8);
    EXPECT_EQ(codesSince(from), (std::vector<int>{1013, 1022}));
    // All 44 bytes must come back, including the reserved ones and flag bits 4 to 7, which no row
    // of the page shows.
    EXPECT_EQ(written(from), std::vector<Bytes>{fixture()});
    EXPECT_TRUE(waitConsole("BW-21 params set correctly."));
}

TEST_F(Bw21Params, EditedRowsReachTheirFieldsAndOnlyThose)
{
    ASSERT_TRUE(openWithFixture());
    int gainMaximum = 0;
    double peakMaximum = 0;
    const size_t from = mark();
    EXPECT_TRUE(run([&](ParamsDialog *d) {
        // The editors' limits must come from the width of the fields, so that no value entered can
        // overflow on the way back into the block.
        gainMaximum = qobject_cast<QSpinBox *>(paramstest::editorOf(d, "Gain ADC"))->maximum();
        peakMaximum = qobject_cast<QDoubleSpinBox *>(paramstest::editorOf(d, "Peak position Cs"))->maximum();
        paramstest::set(d, "Peak position Cs", 12.3);
        paramstest::set(d, "Gamma false alarm rate", 5);
        paramstest::set(d, "High loudness", 0u);
        paramstest::set(d, "Button beep", 1u);
        paramstest::set(d, "High voltage potentiometer", 65535);
    }));
    EXPECT_EQ(gainMaximum, 255) << "an 8-bit field";
    EXPECT_DOUBLE_EQ(peakMaximum, 6553.5) << "tenths of a 16-bit field";
    // The expected block is the one read with just the edited fields changed; any other difference
    // means that a row wrote outside its field.
    Bytes want = fixture();
    orvsim::put16(want, 40, 123);
    want[24] = 5;
    // Loudness off clears bit 0, 0xF5 to 0xF4, and button beep on sets bit 3, giving 0xFC. The
    // upper four bits stay set.
    want[18] = 0xF5 & ~0x01;
    want[18] |= 0x08;
    orvsim::put16(want, 34, 65535);
    EXPECT_EQ(written(from), std::vector<Bytes>{want});
}

TEST_F(Bw21Params, ReadAndWriteFailuresAndCancel)
{
    ASSERT_TRUE(openWithFixture());
    size_t from = mark();
    // Cancel still costs the one read, but nothing is written and the console stays silent about
    // it.
    EXPECT_FALSE(run({}, false));
    EXPECT_EQ(codesSince(from), std::vector<int>{1013});
    EXPECT_FALSE(consoleText().contains("params"));

    sim->addFault(Fault{FaultKind::Refuse, 1, 1013});
    EXPECT_FALSE(run());
    // With the read refused there is nothing to show, so the page never opens.
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(waitConsole("params read error!"));

    // This time the read succeeds and the page opens; the refusal meets the write after OK, and
    // show() reports it as false.
    sim->addFault(Fault{FaultKind::Refuse, 1, 1022});
    EXPECT_FALSE(run());
    EXPECT_TRUE(waitConsole("Error in setting params for BW-21."));
}

TEST_F(Bw21Params, TheTabOpensItsPage)
{
    ASSERT_TRUE(openWithFixture());
    QString name;
    {
        testsupport::ModalDriver driver;
        driver.handlers.push_back([&](QDialog *d) {
            // Taken from the dialog that the tab's own button opens, where the other tests here
            // construct BW21Params themselves.
            name = qobject_cast<ParamsDialog *>(d)->name();
            d->reject();
        });
        click(command("Parameters"));
    }
    EXPECT_EQ(name, "BW-21 params");
}

} // namespace
