// The VN-12 tab against a simulated VN-12: its commands, the summary with
// single refusals, live spectra up to the distribution's edge, measurements,
// search peaks, the histogram, stabilisation, the linearisation sequence, and
// the parameter page (an untouched OK writes back the bytes read).
#include "tests/instruments/console_fixture.h"

#include "instruments/common/params/p2_params_view.h"
#include "instruments/vn12/vn12_device_ui.h"
#include "instruments/vn12/vn12_lin_wizard.h"
#include "instruments/vn12/vn12_params.h"
#include "instruments/vn12/vn12_stab_dialog.h"
#include "spectrum/specpan.h"
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/sim/sim_p2.h"
#include "wizards/histogram_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using orvsim::P2Records;

namespace {

// Opens the tab on a simulated VN-12 and adds the helpers its tests share. Spectra are pushed as
// events and arrive asynchronously, so a test waits for them before it reads a layer; requests are
// judged by taking mark() before an action and asking for the codes sent since.
class Vn12Tab : public consoletest::ConsoleTest<VN12DeviceUI> {
protected:
    bool open(const std::function<void(Instrument &)> &setup = {}) { return openType(2, setup); }
    // Sends one live spectrum of 1024 channels, where channel i holds base + i counts. The total
    // is passed separately and need not equal their sum. Times are in microseconds and the FWHM in
    // hundredths, so 700 reads as 7.0.
    void push(uint32_t live, uint32_t clock, uint32_t total, int16_t fwhm, int16_t sequence, uint16_t base = 0)
    {
        sim->pushEvent(2020, orvsim::p2SpectrumEvent(live, clock, total, 1024, fwhm, sequence, base));
    }
    bool waitSamples(unsigned long long n)
    {
        return QTest::qWaitFor([&] { return tab->accumulator().samples() >= n; }, 3000);
    }
    // Scales a raw reading by 2430 / 1024 and then by the factor, to two decimals: 1300 with 2.0 /
    // 1000 gives 3084.96 * 0.002, shown as "6.17 V".
    static QString volts(double raw, double factor) { return QString("%1 V").arg(raw * 2430 / 1024 * factor, 0, 'f', 2); }
};

TEST_F(Vn12Tab, CommandsSitInTheirCells)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(tab->devClass(), "VN-12");
    // Row 2 stays empty.
    EXPECT_EQ(handheldtest::commandGrid(tab->form()->commands_box),
              (std::vector<handheldtest::Cell>{{0, 0, 2, "Parameters"}, {1, 0, 2, "Preferences"}, {3, 0, 2, "line"},
                                               {4, 0, 1, "Start measure"}, {4, 1, 1, "Stop measure"},
                                               {5, 0, 1, "Search peaks"}, {5, 1, 1, "Spectrum histogram"},
                                               {6, 0, 2, "Stabilization"}, {7, 0, 1, "Linearization"},
                                               {7, 1, 1, "Test linearization"}}));
    EXPECT_EQ(tab->spectrumPanel()->label(), "VN-12");
    // The tests below read this layer by its number, as slotData(3), so the id has to stay in step
    // with them.
    EXPECT_EQ(tab->spectrumPanel()->layerId("Total count"), 3);
    EXPECT_EQ(tab->spectrumPanel()->currentLayerName(), "Accumulated spectrum");
}

// One refused request and the summary rows it must leave blank. A refused code of 0 means that
// nothing is refused.
struct SummaryCase {
    const char *name;
    int refused;
    QStringList blanks;
};

class Vn12Summary : public Vn12Tab, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(Vn12Summary, ReadingsInOrder)
{
    const SummaryCase &c = GetParam();
    ASSERT_TRUE(open());
    // The tab has already read its summary on opening, so the fault shows only after a refresh
    // asks again.
    if (c.refused) {
        sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
        click(tab->form()->refresh_button);
    }
    // The high voltage is read first and shown last.
    instrumenttest::Rows want = {{"Model", "VN-12"},
                                 {"Serial number", ""},
                                 {"SW revision", "2.10"},
                                 {"Temperature", "31.2"},
                                 {"+3V", volts(1300, 2.0 / 1000)},
                                 {"-3V", volts(1250, 2.0 / 1000)},
                                 {"High voltage", volts(500, 1 / 1.21)}};
    // A refusal empties the values but keeps the rows and their order. Refusing 1018 blanks all
    // three voltages together, while the readings from the other requests still appear.
    for (auto &r : want)
        if (c.blanks.contains(r.first)) r.second.clear();
    EXPECT_EQ(summary(), want);
}

INSTANTIATE_TEST_SUITE_P(Refusals, Vn12Summary,
                         ::testing::Values(SummaryCase{"None", 0, {}},
                                           SummaryCase{"Voltages", 1018, {"+3V", "-3V", "High voltage"}},
                                           SummaryCase{"Temperature", 1017, {"Temperature"}},
                                           SummaryCase{"Firmware", 1001, {"SW revision"}}),
                         testsupport::ByName());

TEST_F(Vn12Tab, LiveSpectraFillTheLayersAndTheDistributionEndsAt1023)
{
    // The simulator's own spectrum is removed so that only the two pushed below reach the layers
    // and the sums.
    ASSERT_TRUE(open([](Instrument &in) { in.state<P2Records>().spectrum.clear(); }));
    const size_t from = mark();
    click(command("Start measure"));
    // Starting takes two requests in this order, the second with two zero bytes as payload.
    EXPECT_EQ(codesSince(from), (std::vector<int>{1026, 1019}));
    EXPECT_EQ(requestsSince(from, 1019)[0].payload, (Bytes{0, 0}));
    EXPECT_TRUE(waitConsole("Measure started."));

    // The totals 1023 and 1024 lie on either side of the distribution's last bin. Different times,
    // FWHM and sequence numbers show which summary values are added up and which come from the
    // newest spectrum.
    push(1000000, 1250000, 1023, 650, 41, 1);
    push(3000000, 3750000, 1024, 700, 42, 2);
    ASSERT_TRUE(waitSamples(2));
    const std::vector<int> distribution = slotData(2);
    ASSERT_EQ(distribution.size(), 1024u);
    // The distribution has bins 0 to 1023, indexed by total count. The total of 1023 falls in the
    // last bin, and 1024 must be dropped rather than written past the end or folded into that bin.
    EXPECT_EQ(distribution[1023], 1);
    int counted = 0;
    for (int v : distribution) counted += v;
    EXPECT_EQ(counted, 1) << "1024 is not counted";
    const std::vector<int> series = slotData(3);
    // The series puts new totals in front of its 1024 entries, so two spectra make 1026, with the
    // newest at index 0.
    ASSERT_EQ(series.size(), 1024u + 2);
    EXPECT_EQ(series[0], 1024);
    EXPECT_EQ(series[1], 1023);
    // Slot 0 carries the live spectrum's FWHM, as slot 1 does.
    EXPECT_FLOAT_EQ(tab->graph()->spect[0].fwhm, 7.0f);
    EXPECT_FLOAT_EQ(tab->graph()->spect[1].fwhm, 7.0f);

    // Spec count is the sum of the summed counts (base + i twice), not of the totals.
    const long long spec = 1024LL * 1023 + 3 * 1024;
    // Live time is 1000 + 3000 ms and clock time 1250 + 3750 ms, so dead time is 1 - 4000 / 5000,
    // or 20 %. The total is 1023 + 1024 = 2047, while the sequence number is the latest one and is
    // not summed.
    EXPECT_EQ(spectrumSummary(), (instrumenttest::Rows{{"Live time", "4000 [ms]"},
                                                       {"Clock time", "5000 [ms]"},
                                                       {"Dead time", "20.00%"},
                                                       {"Total count", "2047"},
                                                       {"Spec count", QString::number(spec)},
                                                       {"Sequence number", "42"},
                                                       {"Number of channels", "1024"}}));

    // One refusal is used up by the start. Stop sends the same code 1026 right after and has to
    // succeed.
    sim->addFault(Fault{FaultKind::Refuse, 1, 1026});
    click(command("Start measure"));
    EXPECT_TRUE(waitConsole("FAILED to start measure."));
    const size_t stop = mark();
    click(command("Stop measure"));
    EXPECT_EQ(codesSince(stop), std::vector<int>{1026});
    EXPECT_TRUE(waitConsole("Measure stopped."));
}

// The peak search offers a FWHM read from the parameter record at the moment of the click, and
// falls back to 8 when that read is refused.
TEST_F(Vn12Tab, SearchPeaksTakesTheActualFwhmOrEight)
{
    // Byte 96 is offset 32 of the second 64-byte set, the actual one. The value is in hundredths,
    // so 750 must be offered as 7.5.
    ASSERT_TRUE(open([](Instrument &in) { orvsim::put16(in.state<P2Records>().replies[1012], 96, 750); }));
    auto offered = [&] {
        // Stays at -1 if no dialog opens, which neither expectation accepts.
        double fwhm = -1;
        testsupport::ModalDriver driver;
        driver.handlers.push_back([&](QDialog *d) {
            fwhm = qobject_cast<ParamsDialog *>(d)->value("FWHM Cs-137", "", 0.0).toDouble();
            d->reject();
        });
        // The click returns only once the modal dialog is closed, so the handler has already
        // stored the value when it is returned.
        click(command("Search peaks"));
        return fwhm;
    };
    EXPECT_NEAR(offered(), 7.5, 1e-6);
    sim->addFault(Fault{FaultKind::Refuse, 1, 1012});
    EXPECT_NEAR(offered(), 8.0, 1e-6) << "an unreadable record, no message";
}

TEST_F(Vn12Tab, HistogramListsTheLiveSpectra)
{
    ASSERT_TRUE(open());
    QString channel, count;
    int rows = 0;
    testsupport::ModalDriver driver;
    driver.handlers.push_back([&](QDialog *d) {
        auto *table = d->findChild<QTableWidget *>("table");
        rows = table->rowCount();
        // Pushed from inside the handler because the click below blocks until the dialog closes.
        // With base 0 channel 1 holds one count, which is what the first row must show.
        push(1000, 1000, 5, 700, 1, 0);
        // The 20 rows exist before any data, but their cells are null until a spectrum arrives.
        // The null checks that follow keep a timeout from becoming a crash.
        EXPECT_TRUE(QTest::qWaitFor([&] { return table->item(0, 0) != nullptr; }, 3000));
        if (table->item(0, 0)) channel = table->item(0, 0)->text();
        if (table->item(0, 1)) count = table->item(0, 1)->text();
        d->reject();
    });
    click(command("Spectrum histogram"));
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(channel, "1");
    EXPECT_EQ(count, "1");
}

TEST_F(Vn12Tab, StabilizationOffersEveryTypeAndHoldsTheCommands)
{
    ASSERT_TRUE(open());
    click(command("Stabilization"));
    // The dialog is not modal, so the click returns while it is open and it can be looked up as a
    // child of the tab. The QPointer turns null when the dialog deletes itself.
    QPointer<VN12StabDialog> d = tab->findChild<VN12StabDialog *>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isModal());
    EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    for (const char *type : {"cs137_stab", "cs137_2pt_stab", "cs137_am241_stab", "co60_stab", "natural_bg_stab"})
        EXPECT_TRUE(d->findChild<QRadioButton *>(type)->isEnabled()) << type;
    // The dialog and the linearisation must not run side by side, so the command stays disabled
    // until the dialog is gone.
    EXPECT_FALSE(command("Linearization")->isEnabled());
    d->findChild<QPushButton *>("cancel_button_1")->click();
    // WA_DeleteOnClose deletes the dialog later from the event loop, so its end has to be waited
    // for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 3000));
    EXPECT_TRUE(command("Linearization")->isEnabled());
}

// One run of the linearisation command: the answers given to its message boxes in order, an
// optional refused request, and the boxes, dialogs and wizards that must follow.
struct SequenceCase {
    const char *name;
    std::deque<QMessageBox::StandardButton> answers;
    int refused;
    QStringList boxes;
    int stabDialogs, wizards;
    // True when the erase request is sent, even if the device refuses it, as in EraseRefused.
    bool erased;
};

class Vn12Sequence : public Vn12Tab, public ::testing::WithParamInterface<SequenceCase> {};

// Every stabilisation is cancelled and every wizard rejected: what is asked and sent.
TEST_P(Vn12Sequence, StopsWhereTheOperatorSays)
{
    const SequenceCase &c = GetParam();
    ASSERT_TRUE(open());
    if (c.refused) sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
    int stabs = 0, wizards = 0;
    testsupport::ModalDriver driver;
    driver.answers = c.answers;
    // Handles whichever dialog comes next and counts it by type, so a run that goes on too long
    // shows as a wrong count.
    std::function<void(QDialog *)> answer = [&](QDialog *d) {
        if (auto *s = qobject_cast<VN12StabDialog *>(d)) {
            ++stabs;
            // Within the sequence the dialog comes with cs137_am241_stab preselected and
            // cs137_stab disabled, whereas the dialog opened by its own command offers all five
            // types.
            EXPECT_TRUE(s->findChild<QRadioButton *>("cs137_am241_stab")->isChecked());
            EXPECT_FALSE(s->findChild<QRadioButton *>("cs137_stab")->isEnabled());
            s->findChild<QPushButton *>("cancel_button_1")->click();
        } else if (auto *w = qobject_cast<VN12LinWizard *>(d)) {
            ++wizards;
            EXPECT_NE(w->windowTitle(), "Test linearization");
            w->reject();
        }
    };
    driver.handlers = {answer, answer, answer};
    const size_t from = mark();
    click(command("Linearization"));
    EXPECT_EQ(driver.texts(), c.boxes);
    EXPECT_EQ(stabs, c.stabDialogs);
    EXPECT_EQ(wizards, c.wizards);
    const auto codes = codesSince(from);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1023), c.erased ? 1 : 0);
    // Declining the first question must leave the device untouched, so not even a read may go out.
    if (c.answers.front() == QMessageBox::No) EXPECT_TRUE(codes.empty());
    if (c.refused == 1023) EXPECT_TRUE(waitConsole("Failed to erase LUT!"));
    // No case here completes a stabilisation or a wizard, so code 1027 must not be sent in any of
    // them.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1027), 0);
}

// Compared with the boxes as whole strings, so a change of wording in the tab has to be made here
// too.
const QString kErase = "The device LUT will be erased. Do you want to continue?";
const QString kContinue = "Stabilization was not succesfull. Continue with linearization?";

// In StabCancelledThenNo, Yes erases the LUT, the cancelled stabilisation brings the second
// question, and No ends the run before a wizard opens. Answering Yes there opens one wizard, and
// rejecting it ends the sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, Vn12Sequence,
    ::testing::Values(SequenceCase{"DeclinedSendsNothing", {QMessageBox::No}, 0, {kErase}, 0, 0, false},
                      SequenceCase{"EraseRefused", {QMessageBox::Yes}, 1023, {kErase}, 0, 0, true},
                      SequenceCase{"StabCancelledThenNo", {QMessageBox::Yes, QMessageBox::No}, 0,
                                   {kErase, kContinue}, 1, 0, true},
                      SequenceCase{"WizardRejectedRunsNoMore", {QMessageBox::Yes, QMessageBox::Yes}, 0,
                                   {kErase, kContinue}, 1, 1, true}),
    testsupport::ByName());

TEST_F(Vn12Tab, TestLinearizationRunsTheWizardInTestMode)
{
    ASSERT_TRUE(open());
    QString title;
    testsupport::ModalDriver driver;
    driver.handlers.push_back([&](QDialog *d) {
        title = d->windowTitle();
        d->reject();
    });
    // Taken just before the click, so the check for 1023 covers all that the command sends: test
    // mode must not erase the LUT.
    const size_t from = mark();
    click(command("Test linearization"));
    EXPECT_EQ(title, "Test linearization");
    const auto codes = codesSince(from);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1023), 0);
}

// --- the parameter page

class Vn12Params : public Vn12Tab {
protected:
    // Both sets filled, the texts "VN12-PROBE-1-ABCD" (code "ABCD" at 13 to
    // 16), the bytes the page does not show non-zero.
    static Bytes fixture(const char *text = "VN12-PROBE-1-ABCD")
    {
        // The record is two sets of 64 bytes, defaults at 0 and actual at 64. The pattern fills
        // the bytes the page doesn't show, so a write that cleared or rebuilt them would differ
        // from the record read.
        Bytes b = orvsim::pattern(128, 57);
        for (size_t set : {0, 64}) {
            // Each text field is 18 bytes, cleared first so that no pattern follows the text. The
            // default text has 17 characters, which leaves a zero at the end.
            std::fill(b.begin() + long(set), b.begin() + long(set) + 18, 0);
            std::memcpy(b.data() + set, text, std::strlen(text));
        }
        return b;
    }
    bool openWith(const Bytes &record)
    {
        return open([&](Instrument &in) { in.state<P2Records>().replies[1012] = record; });
    }
    // Shows a fresh page with the given rights, lets edit change it while it is open, then accepts
    // or cancels it. The result is that of show(): true only when the parameters were written.
    bool run(Permissions::Mode mode, const QString &serial, const std::function<void(ParamsDialog *)> &edit = {},
             bool accept = true)
    {
        return runPage([&] { return VN12Params(tab->p2Protocol(), Permissions(mode)).show(tab->devClass(), serial); },
                       edit, accept);
    }
    // The payloads sent with one code since the mark. By default that is 1021, which carries the
    // whole record; 1022 is the command that follows it.
    std::vector<Bytes> written(size_t from, int code = 1021)
    {
        std::vector<Bytes> out;
        for (const auto &r : requestsSince(from, code)) out.push_back(r.payload);
        return out;
    }
};

TEST_F(Vn12Params, UntouchedOkWritesBackTheBytesReadInEveryMode)
{
    ASSERT_TRUE(openWith(fixture()));
    for (Permissions::Mode mode : {Permissions::USER, Permissions::MASTER, Permissions::UBERGURU}) {
        // A new mark in each round, so each mode has to account for exactly one write of its own.
        const size_t from = mark();
        EXPECT_TRUE(run(mode, "4567"));
        EXPECT_EQ(written(from), std::vector<Bytes>{fixture()}) << mode;
    }
    EXPECT_EQ(title, "VN-12 params");
    EXPECT_TRUE(waitConsole("VN-12 params set correctly."));
}

TEST_F(Vn12Params, RowsBySetAndTheMakersCode)
{
    ASSERT_TRUE(openWith(fixture()));
    QString code, file;
    // The page is cancelled, so the record stays as the fixture made it for the runs below.
    EXPECT_FALSE(run(Permissions::UBERGURU, "45/7", [&](ParamsDialog *d) {
        code = paramstest::shown(d, "Maltrove serial number");
        file = proposedFile(d);
    }, false));
    EXPECT_EQ(code, "ABCD");
    EXPECT_EQ(file, "vn-12_45_7_params.txt") << "the serial made safe";
    const QStringList set = {"Flags", "Oscillator", "Low level discriminator", "Potentiometer high voltage",
                             "Offset ADC0", "Gain ADC0", "Offset ADC1", "Gain ADC1", "Number of channels",
                             "Peak position of Cs137", "FWHM of Cs137", "Calibration offset ADC0",
                             "Calibration gain ADC0"};
    QStringList want = {"Maltrove serial number", "defaults"};
    for (const QString &r : set) want << "defaults/" + r;
    want << "actual";
    for (const QString &r : set) want << "actual/" + r;
    want << "Set as default";
    EXPECT_EQ(paths, want);

    run(Permissions::MASTER, "4567", {}, false);
    EXPECT_FALSE(paths.contains("Maltrove serial number")) << "the maker's row is UBERGURU's";

    // A new code lands at 13 to 16 of both texts; the rest stays.
    size_t from = mark();
    EXPECT_TRUE(run(Permissions::UBERGURU, "4567", [](ParamsDialog *d) {
        paramstest::set(d, "Maltrove serial number", QString("12ef"));
        paramstest::set(d, "Oscillator", 9, "actual");
    }));
    Bytes want1 = fixture("VN12-PROBE-1-12ef");
    // Oscillator is a single byte at offset 19 of its set. Only the actual set was edited, so byte
    // 19 of the defaults keeps its old value.
    want1[64 + 19] = 9;
    EXPECT_EQ(written(from), std::vector<Bytes>{want1});
    // The second command carries the actual set and 64 zero bytes.
    Bytes second(want1.begin() + 64, want1.end());
    // The 64 bytes of the actual set are padded back to the full record length of 128 with zeros.
    second.resize(128, 0);
    EXPECT_EQ(written(from, 1022), std::vector<Bytes>{second});
}

TEST_F(Vn12Params, ShortTextKeepsItsCodeAndSetAsDefaultCopiesTheActualSet)
{
    ASSERT_TRUE(openWith(fixture("VN12-SHORT")));
    bool readOnly = false;
    size_t from = mark();
    EXPECT_TRUE(run(Permissions::UBERGURU, "", [&](ParamsDialog *d) {
        // "VN12-SHORT" has 10 characters and ends before position 13, where the code would begin,
        // so the editor must be disabled.
        readOnly = !paramstest::editorOf(d, "Maltrove serial number")->isEnabled();
        paramstest::set(d, "Gain ADC0", 4321, "actual");
        // Given a different value from the actual set on purpose: if the copy were made before the
        // edits were applied, 1111 would survive in the defaults.
        paramstest::set(d, "Gain ADC0", 1111, "defaults");
        paramstest::set(d, "Set as default", 1u);
    }));
    EXPECT_TRUE(readOnly) << "a text without room for the code";
    Bytes want = fixture("VN12-SHORT");
    // Gain ADC0 is a 16-bit value at offset 26. The edit goes into the actual set first, and then
    // all 64 bytes are copied over the defaults, so 4321 is expected in both.
    orvsim::put16(want, 64 + 26, 4321);
    std::copy(want.begin() + 64, want.end(), want.begin());
    EXPECT_EQ(written(from), std::vector<Bytes>{want}) << "the edited defaults give way to the copy";
}

TEST_F(Vn12Params, ReadAndWriteFailuresAndCancel)
{
    ASSERT_TRUE(openWith(fixture()));
    size_t from = mark();
    EXPECT_FALSE(run(Permissions::USER, "", {}, false));
    // Cancelling costs one read of the record and no write.
    EXPECT_EQ(codesSince(from), std::vector<int>{1012});

    sim->addFault(Fault{FaultKind::Refuse, 1, 1012});
    EXPECT_FALSE(run(Permissions::USER, ""));
    // When the record can't be read no page opens at all, so there is nothing to accept and
    // nothing stale to write back.
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(waitConsole("params read error!"));

    // Here the read succeeds and the page is accepted, but the write is refused: show() has to
    // report false although the operator pressed OK.
    sim->addFault(Fault{FaultKind::Refuse, 1, 1021});
    EXPECT_FALSE(run(Permissions::USER, ""));
    EXPECT_TRUE(waitConsole("Error in setting params for VN-12."));
}

TEST_F(Vn12Params, TheTabPassesItsSerialPart)
{
    ASSERT_TRUE(openWith(fixture()));
    QString file;
    testsupport::ModalDriver driver;
    driver.handlers.push_back([&](QDialog *d) {
        file = proposedFile(qobject_cast<ParamsDialog *>(d));
        d->reject();
    });
    // Goes through the tab's own command instead of run(), so the serial comes from the tab. An
    // empty one leaves the two underscores of the file name side by side.
    click(command("Parameters"));
    EXPECT_EQ(file, "vn-12__params.txt") << "a network connection carries no serial";
}

} // namespace
