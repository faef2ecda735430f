// The ORV-485 tab on a simulated adaptor: its summary and form, and the notice, the
// console lines and the buttons following the probe state the adaptor reports.
#include "instruments/orv485/orv485_device_ui.h"

#include "app/upg_firmware_wizard.h"
#include "tests/instruments/probes_fixture.h"
#include "tests/sim/sim_p19.h"
#include "tests/sim/sim_p3.h"

#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The tests compare the notice's whole text, markup included, so a change to the tab's wording,
// colour or line break has to be made here too.
const QString kConnected =
    "<font color=\"#FF0000\"><b>Probe connected.<br/>Please reconnect the device.</b></font>";
const QString kDisconnected = "<font color=\"#FF0000\"><b>Probe disconnected.</b></font>";

class Orv485Tab : public probetest::ProbeTest<Orv485DeviceUI> {
protected:
    // Both buttons have to be in the state asked for. If they differ, the result is false for
    // either argument, so buttonsEnabled(false) is stricter than !buttonsEnabled(true).
    bool buttonsEnabled(bool enabled) const
    {
        return command("Upload firmware")->isEnabled() == enabled && command("Restart")->isEnabled() == enabled;
    }
    // Reports the state and waits for the tab to show it.
    bool report(uint32_t state)
    {
        // Any value but zero counts as connected; the tests use 5 and 1.
        const bool connected = state != 0;
        orvsim::setProbeState(*sim, state);
        // Events keep running while this polls, and it gives false after 3000 ms. If the notice
        // already shows the wanted text it returns at once, so it can't tell that a repeated state
        // has arrived.
        return QTest::qWaitFor([&] { return tab->notice()->text() == (connected ? kConnected : kDisconnected); },
                               3000);
    }
};

TEST_F(Orv485Tab, ShowsItsSummaryAndTheStateItKnows)
{
    ASSERT_TRUE(open(72));
    EXPECT_EQ(summary(), (probetest::Rows{{"Model", "ORV-485"}, {"Serial no.", "ORV-485C"}, {"FW version", "3.14"}}));
    EXPECT_EQ(lines(), QStringList{"ORV-485: PROBE DISCONNECTED"});
    EXPECT_EQ(tab->notice()->text(), kDisconnected);
    EXPECT_EQ(tab->notice()->font().pointSize(), 32);
    EXPECT_TRUE(tab->notice()->wordWrap());
    EXPECT_EQ(tab->form()->splitter->indexOf(tab->notice()), tab->form()->splitter->count() - 1);
    EXPECT_TRUE(buttonsEnabled(true));
    QTabWidget *summaries = tab->form()->summary_tab_widget;
    EXPECT_FALSE(summaries->isTabEnabled(summaries->indexOf(tab->form()->spect_summary_tab)));
    // isVisibleTo asks whether the button would show if the tab did, so the answer doesn't depend
    // on the tab being on screen.
    EXPECT_FALSE(tab->form()->refresh_button->isVisibleTo(tab));
    EXPECT_EQ(tab->form()->tab_widget->count(), 1);
}

TEST_F(Orv485Tab, TheProbeStateDrivesTheNoticeAndTheButtons)
{
    ASSERT_TRUE(open(72));
    // Opening the tab already logs a PROBE DISCONNECTED line, which would otherwise head the list
    // compared at the end.
    logs->clear();
    // 5 5 0 5: the repeated state says nothing.
    ASSERT_TRUE(report(5));
    EXPECT_TRUE(buttonsEnabled(false));
    // Set directly, not through report(), as the notice already has the connected text and there
    // is no change to wait for.
    orvsim::setProbeState(*sim, 5);
    ASSERT_TRUE(report(0));
    EXPECT_TRUE(buttonsEnabled(true));
    ASSERT_TRUE(report(5));
    EXPECT_TRUE(buttonsEnabled(false));
    paneltest::drain();
    // Four states make three lines: 5 connects, the second 5 adds nothing, 0 disconnects and the
    // last 5 connects again.
    EXPECT_EQ(lines(), (QStringList{"ORV-485: PROBE CONNECTED", "ORV-485: PROBE DISCONNECTED", "ORV-485: PROBE CONNECTED"}));
}

TEST_F(Orv485Tab, AProbeAlreadyReportedDisablesTheButtonsFromTheStart)
{
    ASSERT_TRUE(open(72));
    ASSERT_TRUE(report(1));
    // A second tab on the same protocol object, as the panel would build after a restart.
    Orv485DeviceUI second(tab->p3Protocol(), std::dynamic_pointer_cast<P19Protocol>(panel->device()->protocols().back()));
    // The notice has to be right straight after construction, with no new report from the adaptor;
    // the buttons are looked at once createUI has run.
    EXPECT_EQ(second.notice()->text(), kConnected);
    second.createUI(*panel);
    for (QPushButton *b : second.form()->commands_box->findChildren<QPushButton *>()) EXPECT_FALSE(b->isEnabled());
}

TEST_F(Orv485Tab, TheWizardOpensOverTheTabAndRestartGoesOut)
{
    ASSERT_TRUE(open(72));
    bool wizard = false;
    // The handler has to be in place before the click that opens the dialog. A failed ASSERT_NE
    // leaves only this lambda, so the wizard flag stays false and the check after the click fails
    // as well.
    modal.handlers.push_back([&](QDialog *d) {
        auto *w = qobject_cast<UploadFirmwareWizard *>(d);
        ASSERT_NE(w, nullptr);
        wizard = true;
        EXPECT_EQ(w->parent(), tab);
        EXPECT_EQ(w->pageSize(), 64);
        w->reject();
    });
    click(command("Upload firmware"));
    EXPECT_TRUE(wizard);
    // Marked before the click, so that only requests sent from here on can satisfy the wait.
    const size_t from = mark();
    click(command("Restart"));
    EXPECT_TRUE(waitRequests(from, 8021, 1));
}

} // namespace
