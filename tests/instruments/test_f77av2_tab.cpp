// The F77-A V2 tab on a simulated probe: what building it sends and shows, the status
// rows of Refresh, the live records in the graph and the summary, and the
// measurement and logging buttons.
#include "instruments/f77av2/f77av2_device_ui.h"

#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/instruments/probes_fixture.h"
#include "tests/sim/sim_p17.h"
#include "tests/sim/sim_p3.h"

#include <QComboBox>
#include <QProgressBar>
#include <QTabWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using orvsim::Bytes;
using orvsim::Instrument;
using orvsim::P17Live;
using probetest::Rows;
using probetest::rowValue;

// Tests set the simulator's replies first and then let the tab act, by a button or by a record
// pushed as event 9000. They check the rows, the graph slots and the requests that were sent.
class F77Tab : public probetest::ProbeTest<F77AV2DeviceUI> {
protected:
    // A probe with coherent records that sends no record of its own at the start.
    bool openProbe(const std::function<void(orvsim::P17Records &)> &more = {})
    {
        return open(17, [&](Instrument &in) {
            orvsim::P17Records &s = orvsim::p17State(in);
            s.replies[8201] = orvsim::p17Params(orvsim::P17ParamValues());
            s.replies[8203] = orvsim::p17Status(orvsim::P17StatusValues());
            s.live.clear();
            // `more` runs last, so a test can replace any of the replies set above before the tab
            // is built and reads them.
            if (more) more(s);
        });
    }
    // The slot numbers are the layer ids: 0 and 1 hold the live spectra, 2 the dose rate trend, 3
    // and 4 the accumulated spectra.
    const TGraphSpectrum &slot(int i) const { return tab->graph()->spect[i]; }
    // Pushes the records and waits until the trend has taken one sample for each.
    bool push(const std::vector<Bytes> &records, int handled)
    {
        // The size is taken before the first push because the records arrive while the event loop
        // runs. The wait ends at `handled` new samples or after 3 s; drain() then lets late events
        // in, and the exact comparison fails if there were more samples than expected. `handled`
        // is separate from the number of records so that a test can push some that should be
        // ignored.
        const int before = tab->doseTrend().size();
        for (const Bytes &r : records) sim->pushEvent(9000, r);
        const bool got = QTest::qWaitFor([&] { return tab->doseTrend().size() >= before + handled; }, 3000);
        paneltest::drain();
        return got && tab->doseTrend().size() == before + handled;
    }
    static P17Live record(uint16_t a, uint16_t b, float dose)
    {
        // Each spectrum is flat, with one count in all 1024 channels, so checking any single
        // channel is enough. Live time, clock time and the remaining fields keep the simulator's
        // defaults.
        P17Live l;
        l.det[0].counts.assign(1024, a);
        l.det[1].counts.assign(1024, b);
        l.dose_rate = dose;
        return l;
    }
    bool enabled(const char *text) const { return command(QString::fromLatin1(text))->isEnabled(); }
};

TEST_F(F77Tab, BuildingTheTabStartsTheMeasurementAndShowsItsLayers)
{
    ASSERT_TRUE(openProbe());
    // Counting from request 0 takes in everything sent while the tab was being built, and the
    // single 8011 shows that the measurement was started once.
    const auto starts = requestsSince(0, 8011);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].payload, orvsim::le32(999999));
    // The status record is not read until Refresh, which is why the summary below is still empty.
    EXPECT_TRUE(requestsSince(0, 8203).empty());

    EXPECT_TRUE(summary().empty());
    EXPECT_FALSE(enabled("Start meas"));
    EXPECT_TRUE(enabled("Stop meas"));
    // Neither a status nor a live record has told the tab whether the probe is logging, so both
    // logging buttons are offered.
    EXPECT_TRUE(enabled("Start logging"));
    EXPECT_TRUE(enabled("Stop logging"));
    QStringList texts;
    for (const char *t : {"Params", "Upload firmware", "Restart", "Start meas", "Stop meas", "Start logging",
                          "Stop logging", "Create accum. spectrum"})
        if (command(QString::fromLatin1(t))) texts << t;
    EXPECT_EQ(texts.size(), 8);

    SpecPan *pan = tab->spectrumPanel();
    EXPECT_EQ(pan->currentLayerId(), 0);
    const char *layers[] = {"Spectrum A", "Spectrum B", "Dose rate", "Accum Spect A", "Accum Spect B"};
    // The ids have to follow this order, because the graph slots are addressed by the same
    // numbers.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pan->layerId(QString::fromLatin1(layers[i])), i) << layers[i];
    specGraphWidget *g = tab->graph();
    // The unit comes from the parameter record; with DRDoseUnits at 1 the caption would be nSv/hr.
    EXPECT_EQ(g->yCaption(2), "nGy/hr");
    EXPECT_EQ(g->xCaption(2), "sample");
    EXPECT_EQ(g->infoPanel(2), (QStringList{"sample", "", "dose"}));
    for (int s : {0, 1, 3, 4}) {
        EXPECT_EQ(g->yCaption(s), "cnts");
        EXPECT_EQ(g->infoPanel(s), (QStringList{"channel", "energy", "counts"}));
    }
    EXPECT_EQ(tab->form()->summary_tab_widget->count(), 1);
    EXPECT_EQ(tab->form()->tab_widget->tabText(1), "Data");
    // The trend is filled to a fixed length before any record arrives, and later samples add to
    // that length.
    EXPECT_EQ(tab->doseTrend().size(), F77AV2DeviceUI::kTrendStart);
}

TEST_F(F77Tab, RefreshShowsTheStatusRows)
{
    orvsim::P17StatusValues st;
    // These values differ from the usual ones to exercise the formatting: 0x2a is padded to eight
    // hex digits, 4180.46 becomes 4180.5mV and 76.44 becomes 76.4%. For the FPGA and GPP words 0
    // means Error. One detector is given -1 and the other 1, so swapped rows would be noticed.
    st.error = 0x2a;
    st.battery_voltage = 4180.46f;
    st.battery_capacity = 76.44f;
    st.fpga_cfg[1] = 0;
    st.gpp_status[0] = 0;
    st.stab_status[0] = -1;
    st.stab_status[1] = 1;
    st.logging = 1;
    st.logging_time = 3600;
    ASSERT_TRUE(openProbe([&](orvsim::P17Records &s) { s.replies[8203] = orvsim::p17Status(st); }));
    // The Revision row shows just the low byte of this word, 0x1a.
    edit([](Instrument &in) { orvsim::p3State(in).model_rev = 0x0102031a; });
    // Marked after the tab is built, so that the list below has the requests of Refresh alone, in
    // their exact order.
    const size_t from = mark();
    click(tab->form()->refresh_button);
    EXPECT_EQ(codesSince(from), (std::vector<int>{8008, 8203, 8007, 8001, 8002, 8201}));
    const Rows want = {{"Model", "F77-A V2"},
                       {"Revision", "0x1a"},
                       {"Serial no.", "0017"},
                       {"FW version", "3.14"},
                       {"Error", "0x0000002a"},
                       {"Battery voltage", "4180.5mV"},
                       {"Battery capacity", "76.4%"},
                       {"Back battery voltage", "3012.0mV"},
                       {"PWS1V05", "1050.0mV"},
                       {"PWS1V8", "1800.0mV"},
                       {"PWS2V5", "2500.0mV"},
                       {"PWS3V3", "3300.0mV"},
                       {"PWS6V0", "6000.0mV"},
                       {"FPGA1 cfg", "Configured"},
                       {"FPGA2 cfg", "Error"},
                       {"GPP1 status", "Error"},
                       {"GPP2 status", "Ok"},
                       {"Stab det1 status", "Stab. disabled"},
                       {"Stab det2 status", "Stabilized"},
                       {"High voltage 1", "905.2V"},
                       {"High voltage 2", "921.8V"},
                       {"Logging", "Yes"},
                       {"Logging time", "3600s"},
                       {"Time", "Fri May 17 13:45:30 2024"}};
    // Rows are compared as an ordered list, so a row that is missing, added or moved fails as well
    // as a wrong value.
    EXPECT_EQ(summary(), want);
    // The status record says that the probe is logging, and Refresh sets the buttons from it
    // without a click on either.
    EXPECT_FALSE(enabled("Start logging"));
    EXPECT_TRUE(enabled("Stop logging"));
}

TEST_F(F77Tab, StabilisationStatesAndWordsAsTheRowsShowThem)
{
    // States outside -1, 0 and 1 have no text, and their row stays empty. The two detectors differ
    // in each case, so reading one of them for both cannot pass.
    struct Case {
        int32_t det1, det2;
        const char *text1, *text2;
    } cases[] = {{0, 1, "Stabilizing", "Stabilized"}, {2, -1, "", "Stab. disabled"}, {-2, 0, "", "Stabilizing"}};
    ASSERT_TRUE(openProbe());
    for (const Case &c : cases) {
        orvsim::P17StatusValues st;
        st.stab_status[0] = c.det1;
        st.stab_status[1] = c.det2;
        edit([&](Instrument &in) { orvsim::p17State(in).replies[8203] = orvsim::p17Status(st); });
        click(tab->form()->refresh_button);
        EXPECT_EQ(summaryValue("Stab det1 status"), c.text1) << c.det1;
        EXPECT_EQ(summaryValue("Stab det2 status"), c.text2) << c.det2;
    }
}

TEST_F(F77Tab, ReadsThatFailLeaveTheirRowsEmpty)
{
    ASSERT_TRUE(openProbe([](orvsim::P17Records &s) {
        orvsim::P17ParamValues p;
        // Units of 1 make the caption nSv/hr, which can be told from the nGy/hr of the default
        // record when the reads fail later.
        p.DRDoseUnits = 1;
        s.replies[8201] = orvsim::p17Params(p);
    }));
    click(tab->form()->refresh_button);
    EXPECT_EQ(tab->graph()->yCaption(2), "nSv/hr");
    // Leaves Start logging enabled and Stop logging disabled. Both were offered at first, so this
    // state shows whether the failed Refresh touches the buttons.
    click(command("Stop logging"));
    ASSERT_TRUE(enabled("Start logging"));

    // Each fault refuses one request. The serial number, firmware and time reads still succeed, so
    // their rows have to be filled in spite of the failures around them.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8203});
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8008});
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8201});
    click(tab->form()->refresh_button);
    const Rows rows = summary();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rowValue(rows, "Model"), "F77-A V2");
    EXPECT_EQ(rowValue(rows, "Revision"), "");
    EXPECT_EQ(rowValue(rows, "Serial no."), "0017");
    EXPECT_EQ(rowValue(rows, "FW version"), "3.14");
    EXPECT_EQ(rowValue(rows, "Time"), "Fri May 17 13:45:30 2024");
    // Rows 0 to 3 are Model, Revision, serial number and firmware, and row 23 is Time. The 19
    // between them come from the status record and are kept, empty, when it cannot be read.
    for (size_t i = 4; i < 23; ++i) EXPECT_EQ(rows[i].second, "") << rows[i].first.toStdString();
    // The buttons and the caption stay as they were.
    EXPECT_TRUE(enabled("Start logging"));
    EXPECT_FALSE(enabled("Stop logging"));
    EXPECT_EQ(tab->graph()->yCaption(2), "nSv/hr");
}

TEST_F(F77Tab, LiveRecordsFillTheLayersTheSumsAndTheTrend)
{
    ASSERT_TRUE(openProbe());
    // 65535 is the largest count a 16-bit channel can carry, so the second record takes the sum
    // past that range.
    P17Live first = record(65535, 7, 95.44f);
    first.det[0].live = 290;
    first.det[0].clock = 300;
    first.det[1].live = 100;
    first.det[1].clock = 110;
    first.fwhm[0] = 7.25f;
    P17Live second = record(65535, 1, 12.5f);
    second.det[0].live = 5;
    second.det[0].clock = 6;
    second.fwhm[0] = 9.75f;
    // A payload short of the record is no record.
    const int serialsBefore = int(requestsSince(0, 8007).size());
    // Nothing waits for this event by itself. If it were taken for a record, the push below would
    // find two new samples instead of one and fail.
    sim->pushEvent(9000, Bytes(1000, 3));
    ASSERT_TRUE(push({orvsim::p17LiveRecord(first)}, 1));

    // First record: the sums equal the live spectra.
    EXPECT_EQ(slot(0).data[5], 65535);
    EXPECT_EQ(slot(1).data[5], 7);
    EXPECT_EQ(slot(3).data[5], 65535);
    EXPECT_EQ(slot(4).data[1023], 7);
    EXPECT_EQ(slot(3).liveTime, 290);
    EXPECT_EQ(slot(3).clockTime, 300);
    EXPECT_EQ(slot(4).liveTime, 100);
    // The trend had 1024 samples at the start and each record adds one. The newest is at index 0
    // and the older ones move up, so index 1 still holds one of the zeros it began with.
    EXPECT_EQ(slot(2).channels, 1025);
    EXPECT_FLOAT_EQ(slot(2).fdata[0], 95.44f);
    EXPECT_FLOAT_EQ(slot(2).fdata[1], 0.0f);

    ASSERT_TRUE(push({orvsim::p17LiveRecord(second)}, 1));
    EXPECT_EQ(slot(0).data[0], 65535);
    // 65535 + 65535 = 131070, while the live layer in slot 0 shows the last record alone. The
    // other sums follow the same way: 7 + 1 = 8 counts, 290 + 5 = 295 of live time and 300 + 6 =
    // 306 of clock time.
    EXPECT_EQ(slot(3).data[0], 131070);
    EXPECT_EQ(slot(4).data[0], 8);
    EXPECT_EQ(slot(3).liveTime, 295);
    EXPECT_EQ(slot(3).clockTime, 306);
    EXPECT_EQ(slot(0).liveTime, 5);
    EXPECT_FLOAT_EQ(slot(3).fwhm, 9.75f);  // the latest, not a mean
    EXPECT_EQ(tab->accumulated(0).liveTime(), 295u);
    EXPECT_FLOAT_EQ(slot(2).fdata[0], 12.5f);
    EXPECT_FLOAT_EQ(slot(2).fdata[1], 95.44f);
    EXPECT_EQ(slot(2).channels, 1026);
    // The serial number was read when the tab was built, not for each record.
    EXPECT_EQ(int(requestsSince(0, 8007).size()), serialsBefore);

    // Stop and start: the sums begin again, the trend keeps its samples.
    click(command("Stop meas"));
    click(command("Start meas"));
    ASSERT_TRUE(push({orvsim::p17LiveRecord(record(3, 4, 1.0f))}, 1));
    EXPECT_EQ(slot(3).data[0], 3);
    EXPECT_EQ(slot(4).data[0], 4);
    // This is the default live time of the new record alone; without the reset it would be 295 +
    // 290 = 585.
    EXPECT_EQ(slot(3).liveTime, 290);
    EXPECT_EQ(slot(2).channels, 1027);
    // Three samples have been taken by now, so the first dose, 95.44, has moved to index 2 and was
    // not cleared by the restart.
    EXPECT_FLOAT_EQ(slot(2).fdata[2], 95.44f);
}

TEST_F(F77Tab, LiveRowsShowTheRecord)
{
    ASSERT_TRUE(openProbe());
    // Fields not set here come from the simulator's defaults, and the expected rows below rely on
    // them.
    P17Live l = record(1, 1, 95.44f);
    l.logging = 1;
    l.logging_time = 77;
    ASSERT_TRUE(push({orvsim::p17LiveRecord(l)}, 1));
    const Rows want = {{"Model", "F77-A V2"},
                       {"Serial", "H0000017"},
                       {"Time", "13:45:02"},
                       {"Stabilized", "Yes"},
                       {"Dose rate", "95.4 nGy/hr"},
                       {"GPS status", "Fix"},
                       {"Logging", "Yes"},
                       {"Logging time", "77"},
                       {"ID", "1"},
                       {"Group ID", "1"},
                       {"RF Online", "Yes"},
                       {"RF RSSI", "-67"},
                       {"RF LQI", "200"},
                       {"Latitude", "49.123457"},
                       {"Longitude", "16.987654"},
                       {"Altitude", "412.5 m"},
                       {"Bar. altitude", "305.2"},
                       {"Battery voltage", "4.20"},
                       {"Battery capacity", "87.5"},
                       {"Battery charging", "No"},
                       {"DC IN", "No"},
                       {"USB connected", "Yes"},
                       {"Meas HV", "910.0V / 925.5V"},
                       {"Temperature", "21.5"},
                       {"Pressure", "1013.2"},
                       {"FWHM Cs137", "7.50% / 8.00%"}};
    EXPECT_EQ(summary(), want);
    // Logging follows the record without a click.
    EXPECT_FALSE(enabled("Start logging"));
    EXPECT_TRUE(enabled("Stop logging"));

    // The coordinates are still in the record, but without a fix they must not be shown as a
    // position.
    l.gps_status = 2;
    l.logging = 0;
    l.dose_unit = 1;
    ASSERT_TRUE(push({orvsim::p17LiveRecord(l)}, 1));
    EXPECT_EQ(summaryValue("GPS status"), "No fix");
    for (const char *r : {"Latitude", "Longitude", "Altitude"}) EXPECT_EQ(summaryValue(r), "-") << r;
    // The unit follows the record's own dose_unit; the parameter record in the probe has not
    // changed.
    EXPECT_EQ(summaryValue("Dose rate"), "95.4 nSv/hr");
    EXPECT_TRUE(enabled("Start logging"));
    EXPECT_FALSE(enabled("Stop logging"));

    // Refresh puts the status rows back until the next record.
    click(tab->form()->refresh_button);
    // The number of rows tells the two tables apart: 24 come from Refresh and 26 from a live
    // record.
    EXPECT_EQ(summary().size(), 24u);
    ASSERT_TRUE(push({orvsim::p17LiveRecord(l)}, 1));
    EXPECT_EQ(summary().size(), 26u);
}

TEST_F(F77Tab, CommandsTheProbeRefusesLeaveTheButtons)
{
    struct Case {
        const char *button;
        int code;
    } cases[] = {{"Stop meas", 8012}, {"Start logging", 8018}, {"Stop logging", 8018}};
    // After the tab is built all three buttons are enabled, so a refused command has to leave its
    // button as it was.
    ASSERT_TRUE(openProbe());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        sim->addFault({orvsim::FaultKind::Refuse, 1, c.code});
        // Cleared for each case, so that the FAILED line found below belongs to this click.
        logs->clear();
        click(command(c.button));
        EXPECT_TRUE(enabled(c.button));
        EXPECT_THAT(lines().join("\n").toStdString(), ::testing::HasSubstr(std::string(c.button) + ": FAILED"));
    }
    // A refused start after an accepted stop.
    click(command("Stop meas"));
    ASSERT_TRUE(enabled("Start meas"));
    ASSERT_FALSE(enabled("Stop meas"));
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8011});
    click(command("Start meas"));
    EXPECT_TRUE(enabled("Start meas"));
    EXPECT_FALSE(enabled("Stop meas"));
    // The fault was used up by the click before, so the same button now works and the pair of
    // buttons changes over.
    click(command("Start meas"));
    EXPECT_FALSE(enabled("Start meas"));
    EXPECT_TRUE(enabled("Stop meas"));
    edit([](Instrument &in) {
        EXPECT_TRUE(orvsim::p17State(in).measuring);
        // Both logging commands were refused, so the simulator's own state must be unchanged,
        // while the last start did reach it.
        EXPECT_EQ(orvsim::p17State(in).logging, 0u);
    });
}

TEST_F(F77Tab, TheSimulatorStreamsWhileTheProbeMeasures)
{
    ASSERT_TRUE(openProbe());
    // Building the tab has started the measurement, so both steps send a record: the trend grows
    // from 1024 to 1026 and the ID row shows the second one.
    ASSERT_EQ(orvsim::stepP17(*sim, 2), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(2).channels == 1026; }, 3000));
    EXPECT_EQ(summaryValue("ID"), "2");
    click(command("Stop meas"));
    // Stop has to reach the simulator and not just change the buttons: with the measurement off,
    // the same call sends nothing.
    EXPECT_EQ(orvsim::stepP17(*sim, 2), 0);
}

} // namespace
