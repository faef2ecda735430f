// The HZ-8 tab's commands against a simulated HZ-8: deletions with their questions,
// the method calibration dialog, the peak search, the dialogs and the wizard it opens.
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/instruments/hz8_fixture.h"

#include "app/upg_firmware_wizard.h"
#include "deviceui/params_dialog.h"
#include "instruments/hz8/hz8_method_calib_widget.h"
#include "instruments/hz8/user_nuclib_widget.h"
#include "spectrum/specpan.h"
#include "tests/app/modal_driver.h"
#include "tests/sim/sim_p3.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using orvsim::Bytes;
using orvsim::Hz8Setup;
using orvsim::Instrument;
using testsupport::BoxSeen;
using testsupport::ModalDriver;

namespace {

using handheldtest::DialogCloser;

class Hz8Commands : public handheldtest::CommandProbe<hz8test::Hz8Test> {};

TEST_F(Hz8Commands, DeleteDatabaseAsksAndTellsOnlyWhatTheInstrumentDid)
{
    ASSERT_TRUE(open());
    expectDeleteDatabase();
}

TEST_F(Hz8Commands, PurgeAsksFirstAndSendsThePurgeFlag)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    // One queued answer for two boxes: the Yes goes to the question, and the restart notice comes
    // up after the queue has run out.
    driver.answers = {QMessageBox::Yes};
    const size_t from = mark();
    // No button offers it; the slot is there all the same.
    ASSERT_TRUE(QMetaObject::invokeMethod(tab, "purgeRecords"));
    ASSERT_EQ(driver.boxes.size(), 2);
    EXPECT_EQ(driver.boxes[0].title, "Purge records");
    EXPECT_EQ(driver.boxes[0].text, "Do you really want to purge records?");
    EXPECT_EQ(driver.boxes[1].text, "Unit restart is required!");
    const auto sent = requestsSince(from, 8312);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}));
    // An ASSERT in a lambda leaves only the lambda, so the index into the list has to stay inside
    // it, behind the size check.
    edit([](Instrument &in) {
        const auto &d = orvsim::handheldState(in).store.deletions;
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].purge, 1);
    });
}

TEST_F(Hz8Commands, DeleteCloudRecordsAsksFirstAndTellsARefusal)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    driver.answers = {QMessageBox::No};
    size_t from = mark();
    click(command("Delete cloud records"));
    EXPECT_TRUE(codesSince(from).empty());
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "Delete cloud records");
    EXPECT_EQ(driver.boxes[0].text, "Do you really want to delete the cloud records on the instrument?");

    // The boxes pile up in the driver, so they are cleared before each round to let the indices
    // start from 0 again.
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes};
    from = mark();
    click(command("Delete cloud records"));
    EXPECT_EQ(codesSince(from), std::vector<int>{8567});
    // The question is the only box: a deletion that worked is not announced.
    EXPECT_EQ(driver.boxes.size(), 1);

    sim->addFault({orvsim::FaultKind::Refuse, 1, 8567});
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
    click(command("Delete cloud records"));
    ASSERT_EQ(driver.boxes.size(), 2);
    EXPECT_EQ(driver.boxes[1].text, "Could not delete cloud records!");
}

TEST_F(Hz8Commands, MethodCalibrationOpensOnlyWhenTheNamesCouldBeRead)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    size_t from = mark();
    click(command("Method calibration"));
    // The tab's check, then the list page's own read.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8345, 8345}));
    // A QPointer turns null when its widget is destroyed, so the test can ask whether a dialog is
    // gone without touching freed memory.
    QPointer<MethodCalibrationWidget> first = tab->methodDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parent(), tab);
    EXPECT_TRUE(driver.boxes.isEmpty());

    // The dialog asks for a fresh one of itself: the old one goes once control is back.
    emit first->method_calib(1);
    QPointer<MethodCalibrationWidget> second = tab->methodDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    // The replaced dialog was still emitting its own signal, so it can only be deleted later, from
    // the event loop. Before this drain both dialogs may exist.
    paneltest::drain();
    EXPECT_TRUE(first.isNull());

    // A refusal and a non-zero status both fail the read.
    for (orvsim::FaultKind k : {orvsim::FaultKind::Refuse, orvsim::FaultKind::Status}) {
        sim->addFault({k, 1, 8345, 4});
        click(command("Method calibration"));
        paneltest::drain();
        EXPECT_TRUE(second.isNull());
        // A failed read still replaces the old dialog, but the new one stays hidden. A non-null
        // methodDialog() therefore does not mean that a dialog is open.
        ASSERT_NE(tab->methodDialog(), nullptr);
        EXPECT_FALSE(tab->methodDialog()->isVisible());
    }
    // One box for each fault; the two openings that worked added none.
    ASSERT_EQ(driver.boxes.size(), 2);
    for (const BoxSeen &b : driver.boxes) {
        EXPECT_EQ(b.title, "Database error");
        EXPECT_EQ(b.text, "Could not read from unit!\n Please wait...");
        EXPECT_EQ(b.icon, QMessageBox::Critical);
    }
}

// The first three fields set up the instrument, the last two are what the dialog must then offer.
struct PeakCase {
    uint8_t detector;
    bool identification;
    bool refuseSecond;
    bool bgo;
    double fwhm;
};

TEST_F(Hz8Commands, SearchPeaksOffersBgoForItsDetectorsAndTheInstrumentsFwhm)
{
    // Detector 2 comes with identification on and off because BGO must depend on the detector
    // alone. In the last case a read is refused, and the dialog offers 8.0 in place of the
    // instrument's 7.2.
    const PeakCase cases[] = {
        {1, true, false, false, 7.2}, {2, true, false, true, 7.2}, {2, false, false, true, 7.2},
        {3, false, false, true, 7.2}, {0, false, true, false, 8.0},
    };
    ASSERT_TRUE(open());
    tab->spectrumPanel()->switchToLayer(3);
    for (const PeakCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.detector) + (c.refuseSecond ? " refused" : ""));
        Hz8Setup s;
        s.detector = c.detector;
        s.identification = c.identification;
        // The setup changes under a tab that is already open, so the command passes only if it
        // reads the parameters at each click.
        edit([&](Instrument &in) { orvsim::installHz8(in, s); });
        if (c.refuseSecond) sim->addFault({orvsim::FaultKind::Refuse, 1, 8201, 0, 1});
        QVariant bgo, fwhm;
        DialogCloser closer([&](QDialog *d) {
            auto *p = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(p, nullptr);
            // The fallback text tells a missing BGO entry from one that is merely false, and -1.0
            // can match neither expected width.
            bgo = p->value("BGO", QString(), QString("absent"));
            fwhm = p->value("FWHM Cs-137", QString(), -1.0);
        });
        const size_t from = mark();
        click(command("Search peaks"));
        EXPECT_EQ(codesSince(from), (std::vector<int>{8201, 8201}));
        EXPECT_EQ(closer.seen, QStringList{"ParamsDialog"});
        EXPECT_EQ(bgo.toString() != "absent", c.bgo);
        if (c.bgo) {
            EXPECT_TRUE(bgo.toBool());
        }
        // The tolerance lets a single-precision 7.2 pass, which is about 7.1999998 as a double.
        EXPECT_NEAR(fwhm.toDouble(), c.fwhm, 1e-4);
    }
}

TEST_F(Hz8Commands, DialogsAndTheWizardOpenWithTheTabsProtocols)
{
    Hz8Setup s;
    s.branding = 1;
    s.detector = 2;
    ASSERT_TRUE(open([&](Instrument &in) { orvsim::installHz8(in, s); }));
    ASSERT_EQ(tab->devClass(), "BW-74");

    // One closer serves every dialog of this test. A cast to the wrong class gives null, so each
    // dialog meets only its own checks.
    DialogCloser closer([&](QDialog *d) {
        if (auto *w = qobject_cast<UploadFirmwareWizard *>(d)) {
            EXPECT_EQ(w->parent(), tab);
            EXPECT_EQ(w->pageSize(), 64);
        }
        if (qobject_cast<UserNuclibWidget *>(d)) {
            EXPECT_EQ(d->parent(), nullptr);
        }
    });
    click(command("Upgrade firmware"));
    click(command("User nuclide library"));
    EXPECT_EQ(closer.seen, (QStringList{"UploadFirmwareWizard", "UserNuclibWidget"}));
    // The wizard is a child of the tab, so without its own deletion it would stay until the tab
    // goes. The drain lets a deferred deletion run before the children are counted.
    paneltest::drain();
    EXPECT_TRUE(tab->findChildren<UploadFirmwareWizard *>().isEmpty());

    // A parameter page that was not accepted leaves the model as it was.
    click(command("Parameters"));
    EXPECT_EQ(tab->devClass(), "BW-74");

    // Restart goes through the shared command set.
    EXPECT_TRUE(restartedByButton());
}

} // namespace
