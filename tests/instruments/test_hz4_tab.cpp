// The HZ-4 tab on a simulated instrument: building it, its summary, the live spectra
// and running totals, the detector choice, measurements, and the flash protection.
#include "instruments/hz4/hz4_device_ui.h"

#include "app/upg_firmware_wizard.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/instruments/probes_fixture.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p7.h"

#include <QComboBox>
#include <QTabWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using orvsim::Bytes;
using orvsim::Instrument;
using orvsim::P7Records;
using probetest::Rows;
using ::testing::Contains;

// Opens the whole tab on a simulated unit and checks what it shows, what it sends and in which
// order. Spectrum events pushed as 8350 pass through the tab into running totals, four graph
// layers and the summary rows, and the tests read all three. For commands, a test takes a mark,
// clicks, and compares the request codes recorded since. The calibration factors come from the
// 8301 record, read when the tab is built and again at each start. Simulator state changed during
// a test reaches the tab only when the tab next asks for it.
class Hz4Tab : public probetest::ProbeTest<HZ4DeviceUI> {
protected:
    bool openHz4(const std::function<void(P7Records &)> &more = {})
    {
        return open(6, [&](Instrument &in) {
            P7Records &s = orvsim::p7State(in);
            s.replies[8303] = orvsim::p7Status(orvsim::P7StatusValues());
            s.replies[8304] = orvsim::p7McaRecord(0x66, 0);
            s.wp = 0;
            s.spectrum.clear();
            setFactors(s, 2.0f, 0.5f);
            // Runs last, so a test can override the defaults above, and before the tab reads them,
            // so the first build already sees the change.
            if (more) more(s);
        });
    }
    static void setFactors(P7Records &s, float res, float bg)
    {
        // Patches two floats inside the 8301 reply and leaves the rest of the record alone. Mind
        // the order: res is the first argument but lies behind bg, at 36 against 32.
        orvsim::putf(s.replies[8301], 32, bg);
        orvsim::putf(s.replies[8301], 36, res);
    }
    Rows spectrumSummary() const { return rowsOf(tab->form()->spectrum_summary); }
    // Pushes spectrum events and waits until the tab has counted them.
    bool push(const std::vector<Bytes> &events)
    {
        // Taken before the first event goes out, so events counted while later ones are still
        // being pushed are included.
        const uint64_t before = tab->spectrumCount();
        for (const Bytes &e : events) sim->pushEvent(8350, e);
        // Runs the event loop until the tab has caught up. After 3 seconds without that it returns
        // false, which the tests assert on.
        return QTest::qWaitFor([&] { return tab->spectrumCount() >= before + events.size(); }, 3000);
    }
    // The index is the layer id: 0 accumulated, 1 single, 2 distribution, 3 total count.
    const TGraphSpectrum &slot(int i) const { return tab->graph()->spect[i]; }
};

TEST_F(Hz4Tab, BuildingTheTabPreselectsTheDetectorWithoutWriting)
{
    for (uint8_t adc : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(adc));
        ASSERT_TRUE(openHz4([&](P7Records &s) { s.replies[8304] = orvsim::p7McaRecord(0x66, adc); }));
        EXPECT_EQ(tab->detectorCombo()->currentIndex(), int(adc));
        EXPECT_EQ(tab->detectorCombo()->currentText(), adc ? "Detector B" : "Detector A");
        // Preselecting moves the same combo box that writes the record when a user changes it, so
        // building the tab must not look like a choice and send 8305.
        EXPECT_TRUE(requestsSince(0, 8305).empty());
        EXPECT_TRUE(lines().filter("Set detector").isEmpty());
        EXPECT_FLOAT_EQ(tab->factorR(), 2.0f);
        EXPECT_FLOAT_EQ(tab->factorB(), 0.5f);
        EXPECT_EQ(summary().size(), 11u);
        EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
        const char *layers[] = {"Accumulated spectrum", "Single spectrum", "Total count distribution", "Total count"};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(tab->spectrumPanel()->layerId(layers[i]), i);
        EXPECT_EQ(tab->form()->tab_widget->tabText(1), "Data");
        // The panel is destroyed within the loop, before the next pass opens another one.
        panel.reset();
        paneltest::drain();
    }
}

TEST_F(Hz4Tab, ChoosingADetectorWritesItIntoTheMcaRecordAlone)
{
    ASSERT_TRUE(openHz4());
    const Bytes before = orvsim::p7McaRecord(0x66, 0);
    const size_t from = mark();
    // Changing the index from code emits the same signal as a choice by hand, so this stands for
    // the user.
    tab->detectorCombo()->setCurrentIndex(1);
    EXPECT_EQ(codesSince(from), (std::vector<int>{8304, 8305}));
    // The record is read first and written back with only byte 1 replaced; the other eleven bytes
    // must be those the instrument just gave.
    Bytes want(before.begin(), before.begin() + 12);
    want[1] = 1;
    EXPECT_EQ(requestsSince(from, 8305).at(0).payload, want);
    EXPECT_THAT(lines(), Contains(QString("Set detector B: OK")));

    sim->addFault({orvsim::FaultKind::Refuse, 1, 8305});
    tab->detectorCombo()->setCurrentIndex(0);
    EXPECT_THAT(lines(), Contains(QString("Set detector A: FAILED")));
    // Without the current record there is nothing to put the detector into, so a refused read must
    // not be followed by a write.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8304});
    const size_t again = mark();
    tab->detectorCombo()->setCurrentIndex(1);
    EXPECT_TRUE(requestsSince(again, 8305).empty());
    EXPECT_EQ(lines().last(), "params read error!");
}

TEST_F(Hz4Tab, TheSummaryRowsOfTheStatus)
{
    // The values sit at the edges of the formatting. Memory is cut to whole megabytes of 1000000
    // bytes: 999999 gives 0, 1500000 gives 1, and 4000000000, past the signed 32-bit range, must
    // not turn negative. The gauge is rounded instead, 87.46 to 87.5% and 99.99 to 100.0%. A
    // protection word of 7 counts as protected just like 1, and charger value 32 leaves its text
    // blank.
    struct Case {
        uint32_t msd, charger;
        float gauge, temperature;
        uint32_t wp;
        const char *memory, *chargerText, *gaugeText, *temperatureText, *flash, *button;
    } cases[] = {
        {999999, 0, 87.46f, 21.0f, 0, "0 MB", "OFF ", "87.5%", "21.0 oC ", "Not protected", "Set flash write protection"},
        {1500000, 24, 50.0f, -3.2f, 1, "1 MB", "CE ", "50.0%", "-3.2 oC ", "Protected", "Unblock flash write protection"},
        {4000000000u, 32, 0.0f, 0.0f, 7, "4000 MB", "", "0.0%", "0.0 oC ", "Protected", "Unblock flash write protection"},
        {0, 10, 99.99f, 40.04f, 0, "0 MB", "CH ", "100.0%", "40.0 oC ", "Not protected", "Set flash write protection"},
        {0, 5, 0.0f, 0.0f, 0, "0 MB", "CF ", "0.0%", "0.0 oC ", "Not protected", "Set flash write protection"},
    };
    ASSERT_TRUE(openHz4());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.memory);
        orvsim::P7StatusValues st;
        st.msd_size = c.msd;
        st.charger = c.charger;
        st.battery_gauge = c.gauge;
        st.temperature = c.temperature;
        edit([&](Instrument &in) {
            orvsim::p7State(in).replies[8303] = orvsim::p7Status(st);
            orvsim::p7State(in).wp = c.wp;
        });
        const size_t from = mark();
        click(tab->form()->refresh_button);
        // A refresh makes exactly these four reads, in this order; one read more or a changed
        // order fails here.
        EXPECT_EQ(codesSince(from), (std::vector<int>{8313, 8007, 8303, 8001}));
        // Row order and the blanks at the end of some values are part of the comparison.
        const Rows want = {{"Model", "HZ-4"},
                           {"Serial number", "0006"},
                           {"Version", "3.14"},
                           {"MSD memory size", c.memory},
                           {"Charger state", c.chargerText},
                           {"Temperature", c.temperatureText},
                           {"Voltage", "3950.2 mV"},
                           {"Current", "120.5 mA"},
                           {"Charge", "1850.0 mAHr"},
                           {"Battery gauge", c.gaugeText},
                           {"Flash status", c.flash}};
        EXPECT_EQ(summary(), want);
        // The caption of the command follows the protection state just read, so it has to change
        // together with the "Flash status" row.
        EXPECT_NE(command(c.button), nullptr);
    }

    // Emptied so that the exact list below holds only what this refresh says.
    logs->clear();
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8313});
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8303});
    click(tab->form()->refresh_button);
    // Said once, with the rows that were not refreshed.
    EXPECT_EQ(lines(), (QStringList{"Cannot read flash status!", "Cannot read status log!",
                                    "These summary rows were not refreshed (their reads failed): MSD memory size, "
                                    "Charger state, Temperature, Voltage, Current, Charge, Battery gauge, Flash "
                                    "status."}));
    // What was not read is not shown as if it had been.
    for (const char *row : {"Flash status", "MSD memory size", "Charger state", "Temperature", "Voltage", "Current",
                            "Charge", "Battery gauge"})
        EXPECT_EQ(summaryValue(row), "") << row;
    // Its read was not refused, so the row keeps its value while the eight others go blank.
    EXPECT_EQ(summaryValue("Version"), "3.14");
    EXPECT_NE(command("Set flash write protection"), nullptr);
}

TEST_F(Hz4Tab, LiveSpectraFeedTheLayersAndTheRunningTotals)
{
    ASSERT_TRUE(openHz4());
    // Detector B (any adc_num but 0) feeds its total into the distribution and the series.
    ASSERT_TRUE(push({orvsim::p7SpectrumEvent(3, 4, 2, 10), orvsim::p7SpectrumEvent(4, 5, 0, 20)}));
    // Both events count at 4: the first has adc_num 2 and gives its second total, 4; the other has
    // adc_num 0 and gives its first, also 4.
    EXPECT_EQ(tab->live().distribution()[4], 2);
    EXPECT_EQ(tab->live().series().at(0), 4);
    EXPECT_EQ(tab->live().series().at(1), 4);
    // The series starts with 512 values and grows by one per event, the newest in front, so two
    // events make 514.
    EXPECT_EQ(tab->live().series().size(), 514);
    // Channel 5 of an event holds its last argument plus 5: 15 and 25 here. The accumulated layer
    // has their sum, 40, and the single layer only the later 25.
    EXPECT_EQ(slot(0).data[5], 10 + 5 + 20 + 5);
    EXPECT_EQ(slot(1).data[5], 25);
    // The last channel stays 0 although both events carry a count there.
    EXPECT_EQ(slot(0).data[511], 0);
    EXPECT_EQ(slot(3).data[0], 4);
    EXPECT_EQ(slot(2).data[4], 2);
    const Rows two = spectrumSummary();
    // With factors 2.0 and 0.5, first totals are multiplied by both and second totals by 2.0 only:
    // 7 * 0.5 * 2 = 7.00 and 9 * 2 = 18.00. Averages lose their fraction before that, 7 / 2 giving
    // 3 and 9 / 2 giving 4. "Result" is the difference of the calibrated averages, 8.00 - 3.00 =
    // 5.00. The "Sec." rows and the detector are those of the latest event.
    const Rows want = {{"Sec. Total 1", "4"},          {"Sec. Total 2", "5"},         {"Total 1", "7"},
                       {"Total 2", "9"},               {"Avg. Total 1", "3"},         {"Avg. Total 2", "4"},
                       {"Cal. Sec. Total 1", "4.00"},  {"Cal. Sec. Total 2", "10.00"}, {"Cal. Total 1", "7.00"},
                       {"Cal. Total 2", "18.00"},      {"Cal. Avg. Total 1", "3.00"}, {"Cal. Avg. Total 2", "8.00"},
                       {"Result", "5.00"},             {"Detector ", "A"},            {"Number of channels", "512"}};
    EXPECT_EQ(two, want);

    // A total past the distribution is not counted there, but it leads the series.
    ASSERT_TRUE(push({orvsim::p7SpectrumEvent(600, 1, 0, 0)}));
    EXPECT_EQ(tab->live().series().at(0), 600);
    int counted = 0;
    for (int v : tab->live().distribution()) counted += v;
    // Still the two earlier events: 600 has no place in the distribution. The running total does
    // take it, 7 + 600 = 607.
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(probetest::rowValue(spectrumSummary(), "Total 1"), "607");

    // Start: everything from zero, the series keeping its length.
    click(command("Start measure"));
    EXPECT_EQ(tab->spectrumCount(), 0u);
    // Two events and the 600 made it 515 long; a start sets the values to zero without shortening
    // it.
    EXPECT_EQ(tab->live().series().size(), 515);
    EXPECT_EQ(tab->live().series().at(0), 0);
    ASSERT_TRUE(push({orvsim::p7SpectrumEvent(1234567, 0, 0, 0)}));
    // Averages are printed with six significant digits, so 1234567 comes out in exponent form.
    EXPECT_EQ(probetest::rowValue(spectrumSummary(), "Avg. Total 1"), "1.23457e+06");
    EXPECT_EQ(probetest::rowValue(spectrumSummary(), "Detector "), "A");
}

TEST_F(Hz4Tab, TotalsPastTwoToTheThirtyFirstStayPositive)
{
    ASSERT_TRUE(openHz4([](P7Records &s) { setFactors(s, 0.0f, 1.0f); }));
    // A single total already exceeds 2^31 - 1, and the sum of two, 6000000000, exceeds unsigned 32
    // bits as well, so the running totals need a wider type.
    ASSERT_TRUE(push({orvsim::p7SpectrumEvent(3000000000u, 4000000000u, 1, 0),
                      orvsim::p7SpectrumEvent(3000000000u, 4000000000u, 1, 0)}));
    const Rows rows = spectrumSummary();
    EXPECT_EQ(probetest::rowValue(rows, "Total 1"), "6000000000");
    EXPECT_EQ(probetest::rowValue(rows, "Total 2"), "8000000000");
    EXPECT_EQ(probetest::rowValue(rows, "Avg. Total 1"), "3e+09");
    EXPECT_EQ(probetest::rowValue(rows, "Sec. Total 2"), "4000000000");
    EXPECT_EQ(probetest::rowValue(rows, "Detector "), "B");
    // Without a calibration factor every calibrated value is 0.
    for (const char *r : {"Cal. Sec. Total 1", "Cal. Sec. Total 2", "Cal. Total 1", "Cal. Total 2", "Cal. Avg. Total 1",
                          "Cal. Avg. Total 2", "Result"})
        EXPECT_EQ(probetest::rowValue(rows, r), "0.00") << r;
    // The series takes the second total here because adc_num is 1, and 4000000000 is held at the
    // largest int instead of wrapping to a negative value.
    EXPECT_EQ(tab->live().series().at(0), 2147483647);
}

TEST_F(Hz4Tab, StartAndStopDriveTheDetectorChoice)
{
    ASSERT_TRUE(openHz4());
    // Changed after the tab was built with 2.0 and 0.5, so finding 3.0 and 0.25 later proves that
    // the start read 8301 again.
    edit([](Instrument &in) { setFactors(orvsim::p7State(in), 3.0f, 0.25f); });
    size_t from = mark();
    click(command("Start measure"));
    // The factors are read before the measurement is switched on, so the first spectrum already
    // meets the new ones.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8301, 8306}));
    EXPECT_EQ(requestsSince(from, 8306)[0].payload, Bytes{1});
    EXPECT_FALSE(tab->detectorCombo()->isEnabled());
    EXPECT_FLOAT_EQ(tab->factorR(), 3.0f);
    EXPECT_FLOAT_EQ(tab->factorB(), 0.25f);
    EXPECT_EQ(lines().last(), "Measure started.");
    from = mark();
    click(command("Stop measure"));
    EXPECT_EQ(requestsSince(from, 8306)[0].payload, Bytes{0});
    EXPECT_TRUE(tab->detectorCombo()->isEnabled());
    EXPECT_EQ(lines().last(), "Measure stopped.");

    sim->addFault({orvsim::FaultKind::Refuse, 1, 8301});
    from = mark();
    click(command("Start measure"));
    // With the factors unread, the start is given up and 8306 is not sent.
    EXPECT_TRUE(requestsSince(from, 8306).empty());
    EXPECT_EQ(lines().last(), "params read error!");
    EXPECT_FALSE(tab->detectorCombo()->isEnabled());
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8306});
    click(command("Stop measure"));
    EXPECT_EQ(lines().last(), "FAILED to stop measure.");
    // A refused stop still gives the detector choice back; otherwise the user would stay locked
    // out of it.
    EXPECT_TRUE(tab->detectorCombo()->isEnabled());
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8306});
    click(command("Start measure"));
    EXPECT_EQ(lines().last(), "FAILED to start measure.");
}

TEST_F(Hz4Tab, TheFlashProtectionIsToggledAndTheUnitRestarted)
{
    ASSERT_TRUE(openHz4());
    int restarts = 0;
    // The restart goes out without waiting for a reply.
    const auto restarted = [&] {
        const int before = restarts;
        // Polls the counter in the simulator until it rises. Where no restart is expected, this
        // waits out the 500 ms and returns the old count, so the check for an unchanged number is
        // not made too early.
        QTest::qWaitFor(
            [&] {
                edit([&](Instrument &in) { restarts = orvsim::p3State(in).restart_count; });
                return restarts > before;
            },
            500);
        return restarts;
    };
    size_t from = mark();
    click(command("Set flash write protection"));
    // The word written is the new state: 1 protects, 0 unblocks.
    EXPECT_EQ(requestsSince(from, 8314).at(0).payload, orvsim::le32(1));
    EXPECT_THAT(modal.texts(), Contains(QString("Unit will be restarted.")));
    EXPECT_EQ(restarted(), 1);

    // A refused write says so and restarts nothing.
    edit([](Instrument &in) { orvsim::p7State(in).wp = 1; });
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8314});
    // Emptied so that the box checks from here on do not count the restart notice of the first
    // toggle.
    modal.boxes.clear();
    click(command("Set flash write protection"));
    EXPECT_TRUE(modal.boxes.isEmpty());
    EXPECT_EQ(lines().last(), "Cannot change flash write protection!");
    EXPECT_EQ(restarted(), 1);

    // A state that could not be read is not switched: which way would be a guess.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8313});
    from = mark();
    click(command("Set flash write protection"));
    EXPECT_TRUE(requestsSince(from, 8314).empty());
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].text, "The flash write protection could not be read; it was left as it is.");
    EXPECT_EQ(restarted(), 1);
}

TEST_F(Hz4Tab, AnUnreadProtectionKeepsTheFirmwareWizardClosed)
{
    ASSERT_TRUE(openHz4());
    bool wizard = false;
    // Notes whether the dialog was the wizard, then rejects it so that the click can return and
    // the test goes on.
    modal.handlers.push_back([&](QDialog *d) {
        wizard = qobject_cast<UploadFirmwareWizard *>(d) != nullptr;
        d->reject();
    });
    // Lost twice: a read is asked again once the line answers.
    sim->addFault({orvsim::FaultKind::Silence, 2, 8313});
    const size_t from = mark();
    click(command("Upgrade firmware"));
    EXPECT_FALSE(wizard);
    // The tab must not try to lift the protection either while its state is unknown.
    EXPECT_TRUE(requestsSince(from, 8314).empty());
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].text, "The flash write protection could not be read; no firmware was uploaded.");
    EXPECT_EQ(lines().last(), "Cannot read flash status!");
}

TEST_F(Hz4Tab, AProtectedFlashKeepsTheFirmwareWizardClosed)
{
    ASSERT_TRUE(openHz4([](P7Records &s) { s.wp = 1; }));
    bool wizard = false;
    modal.handlers.push_back([&](QDialog *d) {
        wizard = qobject_cast<UploadFirmwareWizard *>(d) != nullptr;
        d->reject();
    });
    size_t from = mark();
    modal.answers = {QMessageBox::Cancel};
    click(command("Upgrade firmware"));
    EXPECT_TRUE(requestsSince(from, 8314).empty());
    EXPECT_THAT(modal.texts(), Contains(QString("Flash is write-protected.\nDo you want to unblock the flash?")));
    EXPECT_FALSE(wizard);

    // Answers are queued ahead because the boxes open inside the click; the first Ok goes to the
    // question on unblocking.
    modal.answers = {QMessageBox::Ok, QMessageBox::Ok};
    click(command("Upgrade firmware"));
    // Index 0 is the write of this second click, although the mark is older: the cancelled attempt
    // sent no 8314.
    EXPECT_EQ(requestsSince(from, 8314).at(0).payload, orvsim::le32(0));
    EXPECT_TRUE(waitRequests(from, 8021, 1));
    // Unblocking ends in a restart and not in the wizard; the upgrade has to be asked for again.
    EXPECT_FALSE(wizard);

    // Unprotected, the wizard opens over the tab and the summary is read after it.
    from = mark();
    click(command("Upgrade firmware"));
    EXPECT_TRUE(wizard);
    // 8303 is the status read of the summary, so finding it shows that the refresh took place.
    EXPECT_THAT(codesSince(from), Contains(8303));
}

// The shared restart, as every tab has: the restart command, its result on the
// console, and the tab reconnected.
TEST_F(Hz4Tab, RestartIsTheSharedOne)
{
    ASSERT_TRUE(openHz4());
    const size_t from = mark();
    click(command("Restart"));
    EXPECT_TRUE(waitRequests(from, 8021, 1));
    // The restart is the only request up to this point; no read is sent ahead of it.
    EXPECT_EQ(codesSince(from), std::vector<int>{8021});
    EXPECT_THAT(lines(), Contains(QString("Restart device: OK")));
    EXPECT_EQ(lines().filter("Restart device: ").size(), 2) << "the result and the string reconnected to";
}

} // namespace
