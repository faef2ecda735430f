/*
 * Drives the firmware upgrade wizard through real mouse clicks against a simulated instrument,
 * then checks what the user sees, what reaches the instrument's flash and what is logged. A
 * fixture owns the simulator, the connected device, the wizard and a log capture; a test calls
 * start() first when it needs an instrument, then makeWizard(), then clicks from page to page. The
 * click that starts an upload returns only when the upload has ended, so answers to message boxes
 * are queued beforehand and timers observe or disturb the run from inside its event loop.
 * Downloads run asynchronously and are waited for, with a local HTTP server playing the firmware
 * site.
 */
#include "app/fw_utils.h"
#include "app/permissions.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "device/pxx_device.h"
#include "tests/app/http_server.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/app/shown_whole.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/qt_events.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>

using testsupport::HttpServer;
using testsupport::LogCapture;
using testsupport::ModalDriver;
using testsupport::TempDir;

namespace {

// The largest unsigned value, passed as the wizard's maximum length by tests in which length must
// not be a reason to refuse a container.
const unsigned long long kAnyLength = ~0ULL;

// Builds repeatable image data in which one 256-byte block differs from the next. The product
// alone repeats every 256 bytes, so the block number is mixed in: byte 0 is 7, while byte 256 is 7
// ^ 1 = 6. Swapped or repeated pages therefore show up when the flash is compared with the file.
QByteArray pattern(int n)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i) b[i] = char((i * 131 + 7) ^ (i >> 8));
    return b;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers notice
// a missing file only through their later checks.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces existing content. A short write counts as failure too, because the number of bytes
// written is compared with the size of the data.
bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Copies the header bytes out instead of casting the pointer, which avoids alignment trouble. The
// caller must pass at least sizeof(MFWHeader) bytes, as the size is not checked here.
MFWHeader headerOf(const QByteArray &file)
{
    MFWHeader h;
    std::memcpy(&h, file.constData(), sizeof h);
    return h;
}

// The button states seen while an upload runs (sampled from the event loop that
// the upload itself keeps turning).
struct ButtonWatch {
    // The timer callback captures this and the wizard is held by reference, so the watch has to
    // stay where it was built and the wizard must outlive it. Tests keep it as a local variable,
    // and the fixture destroys the wizard only after the test body.
    explicit ButtonWatch(UploadFirmwareWizard &w) : wizard(w)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Ticks outside an upload are ignored; buttons are legitimately enabled before it
            // starts and after it ends.
            if (!wizard.uploadRunning()) return;
            ++samples;
            for (auto b : {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton, QWizard::FinishButton})
                if (wizard.button(b) && wizard.button(b)->isEnabled()) ++enabled;
        });
        timer.start(1);
    }
    UploadFirmwareWizard &wizard;
    QTimer timer;
    // Tests that expect no enabled button should also look at this count: with zero samples, an
    // enabled count of zero proves nothing.
    int samples = 0;
    // Adds one per enabled button per tick, so a single button left on for three ticks counts as
    // 3.
    int enabled = 0;
};

// Members are destroyed in reverse order of declaration, so the wizard goes before the protocol,
// the device before the simulator it talks to, and the tab widget last. Keep that order when
// adding members.
class WizardTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        testsupport::clearSettings();
        // Keeps requests to the local test server from being sent through a proxy configured on
        // the machine that runs the tests.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        log = std::make_unique<LogCapture>();
        setMode(Permissions::USER);
    }
    void TearDown() override
    {
        // The wizard goes first, while the log capture, the protocol and the device it was working
        // with still exist.
        wizard.reset();
        log.reset();
        DeviceTest::TearDown();
    }

    // Stores the permissions as a dynamic property on the tab widget that is handed to the wizard.
    // Tests that need another mode than USER set it before makeWizard().
    void setMode(Permissions::Mode mode) { tab.setProperty("perm", QVariant::fromValue(Permissions(mode))); }

    // Must run before makeWizard(), which passes on the protocol created here, and before
    // p3State() or changeP3(), which dereference the simulator. A failed assertion leaves only
    // this function; the calling test is marked failed but carries on.
    void start(orvsim::Config config = orvsim::configForType(12))
    {
        sim = std::make_unique<orvsim::Simulator>(config);
        ASSERT_TRUE(devicetest::connectDevice(dev, *sim));
        p3 = std::make_shared<P3Protocol>();
        ASSERT_TRUE(dev.registerProtocol(p3));
    }

    // Replaces the previous wizard, but the new one is constructed before the old one is deleted.
    // A test that must not have two alive at once resets the pointer itself first. Without start()
    // the protocol passed is null, which is enough for looking at the pages.
    UploadFirmwareWizard &makeWizard(unsigned deviceId = 12, unsigned long long maxLength = kAnyLength,
                                     int scrambling = 1)
    {
        wizard = std::make_unique<UploadFirmwareWizard>(&tab, p3, "hz8.mfw", deviceId, maxLength, "HZ-8", scrambling, 64);
        wizard->show();
        return *wizard;
    }

    // Writes a patterned image and wraps it into a container with the fixed description "HZ-8
    // test" and version 2.7, which later checks rely on. The name must be unique within a test,
    // since it forms both file names. Failures are EXPECTs because an ASSERT cannot be used in a
    // function that returns a value.
    QString container(const QString &name, int size, unsigned deviceId = 12, bool scramble = true,
                      int maxLength = -1)
    {
        const QString bin = QString::fromStdString(dir.file((name + ".bin").toStdString()));
        const QString mfw = QString::fromStdString(dir.file((name + ".mfw").toStdString()));
        EXPECT_TRUE(writeAll(bin, pattern(size)));
        EXPECT_TRUE(createMFW(mfw, bin, deviceId, "HZ-8 test", 2, 7, scramble, maxLength));
        return mfw;
    }

    template <class T> T *child(const char *name) { return wizard->findChild<T *>(name); }
    QAbstractButton *button(QWizard::WizardButton b) { return wizard->button(b); }
    // Refuses to click a disabled button: Qt would swallow such a click silently and the test
    // would fail later in a confusing place. If the click opens a modal dialog or starts an
    // upload, this returns only after that is over.
    void click(QAbstractButton *b)
    {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString uploadLabel() { return child<QLabel>("upload_label")->text(); }

    // Page 0 "from a file", Next, Browse with the path answered.
    void chooseFile(ModalDriver &modal, const QString &path)
    {
        click(child<QRadioButton>("radio_file"));
        click(button(QWizard::NextButton));
        ASSERT_EQ(wizard->currentId(), 1);
        // Queued before the click, because the file dialog is modal and the click does not return
        // until the dialog has been answered.
        modal.files.push_back(path);
        click(child<QPushButton>("browse_btn"));
    }

    // Maps the first column of the tree to the second, for top-level rows only. If a row name
    // occurred twice, the later row would win.
    QMap<QString, QString> details()
    {
        QMap<QString, QString> out;
        auto *tree = child<QTreeWidget>("details_tree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out[tree->topLevelItem(i)->text(0)] = tree->topLevelItem(i)->text(1);
        return out;
    }

    // Returns a copy, so a test examines a fixed snapshot; call it again after further traffic to
    // see newer values.
    orvsim::P3State p3State()
    {
        orvsim::P3State s;
        sim->withInstrument([&](orvsim::Instrument &in) { s = orvsim::p3State(in); });
        return s;
    }
    // Edits the simulator's own state in place, unlike p3State(). Tests use it before the upload
    // to set up what the instrument will report or refuse.
    void changeP3(const std::function<void(orvsim::P3State &)> &fn)
    {
        sim->withInstrument([&](orvsim::Instrument &in) { fn(orvsim::p3State(in)); });
    }

    QWidget tab;
    TempDir dir;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<orvsim::Simulator> sim;
    PXXDevice dev;
    std::shared_ptr<P3Protocol> p3;
    std::unique_ptr<UploadFirmwareWizard> wizard;
};

// Runs without start(), so the wizard gets a null protocol; showing the first two pages must work
// without a connected instrument. Pending events are processed before each measurement so that the
// layout has settled.
TEST_F(WizardTest, PagesAreShownWhole)
{
    makeWizard();
    testsupport::drain();
    testsupport::expectShownWhole(wizard->currentPage());
    click(child<QRadioButton>("radio_file"));
    click(button(QWizard::NextButton));
    ASSERT_EQ(wizard->currentId(), 1);
    testsupport::drain();
    EXPECT_EQ(child<QLabel>("label_title")->text(), "Select firmware file for device upgrade");
    testsupport::expectShownWhole(wizard->currentPage());
}

// An image size, the page size the instrument reports and the page sizes that must result. The
// device id goes into both the container and the wizard, so the two match.
struct PageCase {
    const char *name;
    int image;
    uint16_t instrumentPage;
    unsigned deviceId;
    std::vector<int> pages;
};

class WizardPages : public WizardTest, public ::testing::WithParamInterface<PageCase> {};

// Follows one upload from file selection to programming. The simulated instrument stays type 12 in
// each case; what varies is its reported page size and the device id given to the container and
// the wizard.
TEST_P(WizardPages, ContainerFromAFileIsWrittenPageByPageAndProgrammed)
{
    const PageCase c = GetParam();
    start();
    changeP3([&](orvsim::P3State &s) { s.flash_page_size = c.instrumentPage; });
    const QString path = container("fw", c.image, c.deviceId);
    makeWizard(c.deviceId);

    ModalDriver modal;
    chooseFile(modal, path);
    EXPECT_TRUE(child<QTreeWidget>("details_tree")->isVisible());
    const auto rows = details();
    EXPECT_EQ(rows.value("Description:"), QString("HZ-8 test"));
    EXPECT_EQ(rows.value("Version:"), QString("2.7"));
    EXPECT_EQ(rows.value("Encrypted:"), QString("Yes"));
    // Only the form of date and time is checked, since the container is stamped when the test
    // creates it.
    EXPECT_TRUE(QRegularExpression("^\\d{1,2}\\.\\d{1,2} \\d{4}$").match(rows.value("Create date:")).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(rows.value("Create time:")).hasMatch());

    // The question appears while the Next click below is still running, so the answer has to be
    // waiting by then.
    modal.answers = {QMessageBox::Yes};
    ButtonWatch watch(*wizard);
    click(button(QWizard::NextButton));  // runs the upload to its end

    EXPECT_EQ(modal.texts(), QStringList{"Do you really want to install the new firmware?"});
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    EXPECT_FALSE(wizard->isVisible());
    // Guards the next check: it shows that the timer really fired during the upload, so zero
    // enabled buttons is a finding and not a lack of samples.
    EXPECT_GT(watch.samples, 0);
    EXPECT_EQ(watch.enabled, 0) << "a wizard button was enabled during the upload";

    const QByteArray file = readAll(path);
    const MFWHeader h = headerOf(file);
    const orvsim::P3State s = p3State();
    EXPECT_EQ(s.erase_count, 1);
    // An ASSERT, because the loop below indexes the expected sizes by page and would run past
    // their end if the flash held more pages.
    ASSERT_EQ(s.flash.size(), c.pages.size());
    QByteArray written;
    int page = 0;
    for (const auto &p : s.flash) {
        // Page keys must count up from 0 without gaps. Together with the size check this shows
        // that the joined bytes are in the right order and complete.
        EXPECT_EQ(p.first, page);
        EXPECT_EQ(int(p.second.size()), c.pages[page]) << "page " << page;
        written.append(reinterpret_cast<const char *>(p.second.data()), int(p.second.size()));
        ++page;
    }
    // The 72 header bytes stay behind in the file; only the image data after them is sent to
    // flash.
    EXPECT_EQ(written, file.mid(72));  // the stored (scrambled) form
    EXPECT_EQ(s.flash_fw_count, 1);
    EXPECT_EQ(s.flash_fw_scrambled, 1u);
    // The checksum handed over with the programming command is the header's raw_checksum, even
    // though the bytes in flash are the scrambled ones.
    EXPECT_EQ(s.flash_fw_checksum, h.raw_checksum);
    EXPECT_TRUE(log->lines("DEVICES").contains("Firmware install: SUCCESS")) << log->all().toStdString();
}

// Worked out: 1000 bytes at 256 make three full pages (768) and 232 left over. A reported 60000 is
// cut to 48000, so 130000 gives 96000 in two pages and 34000 more. A reported 32 is too small and
// 64 is used: 3 * 64 = 192, then 8. Device id 16 gets 256 although 1024 is reported: 512, then 88.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WizardPages,
    ::testing::Values(PageCase{"PartialLastPage", 1000, 256, 12, {256, 256, 256, 232}},
                      PageCase{"CappedAt48000", 130000, 60000, 12, {48000, 48000, 34000}},
                      PageCase{"SmallReplyKeeps64", 200, 32, 12, {64, 64, 64, 8}},
                      PageCase{"ShorterThanAPage", 50, 256, 12, {50}},
                      PageCase{"Family16Uses256", 600, 1024, 16, {256, 256, 88}}),
    [](const ::testing::TestParamInfo<PageCase> &i) { return std::string(i.param.name); });

TEST_F(WizardTest, RefusedPageEndsInAVisibleFailure)
{
    start();
    // Page 1 is refused however often it is sent, so the retries run out. Page 0 is accepted,
    // which puts the failure in the middle of the transfer.
    changeP3([](orvsim::P3State &s) { s.refused_pages = {1}; });
    const QString path = container("fw", 1000);
    makeWizard();
    ModalDriver modal;
    chooseFile(modal, path);
    ButtonWatch watch(*wizard);
    click(button(QWizard::NextButton));

    // One box only, the error itself: the question about installing is not asked after a failed
    // transfer.
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, QString("Firmware upload error"));
    EXPECT_EQ(modal.boxes[0].text, QString("Error while writing firmware to device!"));
    EXPECT_EQ(watch.enabled, 0);

    // Still there, on the upload page, saying what happened.
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->currentId(), 2);
    EXPECT_EQ(uploadLabel(), QString("Error while writing firmware to device!"));
    // After a failure the way out is Cancel alone. Going back or finishing stays blocked, and
    // closing through Cancel gives Rejected.
    EXPECT_FALSE(button(QWizard::BackButton)->isEnabled());
    EXPECT_FALSE(button(QWizard::FinishButton)->isEnabled());
    EXPECT_TRUE(button(QWizard::CancelButton)->isEnabled());

    const orvsim::P3State s = p3State();
    EXPECT_EQ(s.page_writes.at(0), 1);
    // Ten attempts at the same page before the wizard gives up.
    EXPECT_EQ(s.page_writes.at(1), 10);
    EXPECT_EQ(s.page_writes.count(2), 0u);  // nothing after the failed page
    EXPECT_EQ(s.flash_fw_count, 0);
    const QStringList lines = log->lines("DEVICES");
    EXPECT_TRUE(lines.contains("Error copying data...")) << log->all().toStdString();
    EXPECT_TRUE(lines.contains("Firmware upload: FAILED UPLOAD"));

    click(button(QWizard::CancelButton));
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), int(QDialog::Rejected));
}

TEST_F(WizardTest, PageThatFailsTwiceIsRetried)
{
    start();
    // Refuses the first two page-write requests (command 8102) and lets later ones through, which
    // stays below the ten attempts a page is given.
    sim->addFault({orvsim::FaultKind::Refuse, 2, 8102, 0});
    const QString path = container("fw", 300);
    makeWizard();
    ModalDriver modal;
    modal.answers = {QMessageBox::Yes};
    chooseFile(modal, path);
    click(button(QWizard::NextButton));
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    const orvsim::P3State s = p3State();
    // Two refusals and one success for page 0, then one request for page 1: 2 + 1 + 1 = 4.
    EXPECT_EQ(sim->requestCount(8102), 4);  // page 0 three times, page 1 once
    EXPECT_EQ(s.flash.size(), 2u);
    EXPECT_EQ(s.flash_fw_count, 1);
}

// A command that is refused and what must be left afterwards. The label text is expected both on
// the page and in the DEVICES log.
struct CommandFailure {
    const char *name;
    int code;
    const char *label;
    int boxes;  // the question counts
    int pagesWritten;
};

class WizardCommandFailure : public WizardTest, public ::testing::WithParamInterface<CommandFailure> {};

// Unlike a refused page write, the fault here hits the step before or after the transfer.
// Whichever it is, the wizard must stay open with its reason shown, Finish off and Cancel on, and
// must end as Rejected.
TEST_P(WizardCommandFailure, StaysOnThePageAsFailed)
{
    const CommandFailure c = GetParam();
    start();
    sim->addFault({orvsim::FaultKind::Refuse, -1, c.code, 0});
    const QString path = container("fw", 300);
    makeWizard();
    ModalDriver modal;
    modal.answers = {QMessageBox::Yes};
    chooseFile(modal, path);
    click(button(QWizard::NextButton));

    EXPECT_EQ(int(modal.boxes.size()), c.boxes) << modal.texts().join('|').toStdString();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(uploadLabel(), QString(c.label));
    EXPECT_TRUE(log->lines("DEVICES").contains(c.label)) << log->all().toStdString();
    EXPECT_EQ(int(p3State().flash.size()), c.pagesWritten);
    EXPECT_TRUE(button(QWizard::CancelButton)->isEnabled());
    EXPECT_FALSE(button(QWizard::FinishButton)->isEnabled());
    click(button(QWizard::CancelButton));
    EXPECT_EQ(wizard->result(), int(QDialog::Rejected));
}

// A refused programming command comes after the transfer, so both pages of the 300-byte image are
// already in flash. A refused erase comes before it, so the flash stays empty.
INSTANTIATE_TEST_SUITE_P(Commands, WizardCommandFailure,
                         ::testing::Values(CommandFailure{"Programming", 8103, "Firmware install: FAILURE", 1, 2},
                                           CommandFailure{"Erase", 8100, "Error while erasing external flash!", 1, 0}),
                         [](const ::testing::TestParamInfo<CommandFailure> &i) { return std::string(i.param.name); });

// The programming command is answered only once the instrument has programmed
// itself: the page says meanwhile what is going on and for how long, the window
// cannot be closed under it, and an instrument that never answers is told.
// The wizard counts on a clock of the test's, which a tick of the watch below
// moves on by `clockStepMs`: the 50 s of an instrument that never answers pass in
// about a real second.
struct ProgrammingCase {
    const char *name;
    orvsim::FaultKind fault;
    int pauseMs;
    bool installed;
    int clockStepMs;
};

class WizardProgramming : public WizardTest, public ::testing::WithParamInterface<ProgrammingCase> {};

TEST_P(WizardProgramming, ShowsWhatGoesOnAndHowLong)
{
    const ProgrammingCase c = GetParam();
    start();
    sim->addFault({c.fault, 1, 8103, 0, 0, c.pauseMs});
    const QString path = container("fw", 300);
    makeWizard();
    // Starts at 0 and is moved only by the watch below, which makes the first remaining time
    // predictable. It is atomic so that the wizard may read it from whichever thread it counts on.
    std::atomic<qint64> clockMs{0};
    wizard->setProgrammingClock([&clockMs] { return clockMs.load(); });
    ModalDriver modal;
    // The second answer is for the failure box, which appears only when the instrument never
    // replies.
    modal.answers = {QMessageBox::Yes, QMessageBox::Ok};
    chooseFile(modal, path);
    QStringList labels;
    bool stayed = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString l = uploadLabel();
        // Until the programming text appears the clock stands still, so the time spent on the
        // transfer does not eat into the 50 s.
        if (!l.startsWith("Programming")) return;
        // Advanced after the label was read, so the first text recorded still shows the full 50 s
        // left.
        clockMs += c.clockStepMs;
        if (labels.isEmpty()) testsupport::expectShownWhole(wizard->currentPage());
        // Ticks come faster than the text changes; keeping only changed texts makes more than one
        // entry mean a real countdown.
        if (labels.isEmpty() || labels.last() != l) labels << l;
        // Tries to close the window on each tick. One success at any moment makes the flag below
        // false for good.
        wizard->close();
        stayed = stayed && wizard->isVisible();
    });
    watch.start(20);
    click(button(QWizard::NextButton));
    watch.stop();

    ASSERT_FALSE(labels.isEmpty()) << "nothing told while the instrument programmed itself";
    EXPECT_EQ(labels.first(),
              "Programming the new firmware: the instrument may take up to 50 s (50 s left). Do not switch it off.");
    EXPECT_TRUE(stayed) << "the window closed while the instrument programmed itself";
    // The late answer has to end as an ordinary success; the checks after this block are for the
    // instrument that stays silent.
    if (c.installed) {
        EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
        EXPECT_TRUE(log->lines("DEVICES").contains("Firmware install: SUCCESS"));
        return;
    }
    const QString told = "Firmware install: FAILURE: the instrument stopped answering; it did not report the end "
                         "of the programming within 50 s.";
    EXPECT_TRUE(labels.size() > 1) << "the time left was not counted down";
    EXPECT_EQ(uploadLabel(), told);
    EXPECT_TRUE(log->lines("DEVICES").contains(told)) << log->all().toStdString();
    // First the question about installing, then the failure, whose text repeats the label.
    ASSERT_EQ(modal.boxes.size(), 2);
    EXPECT_EQ(modal.boxes[1].text, told);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(button(QWizard::CancelButton)->isEnabled());
}

// AnsweredLate waits 1500 ms, at most about 75 ticks of 20 ms; at 200 ms each the wizard sees some
// 15 s, well inside its 50 s. NeverAnswered moves 1000 ms per tick, so 50 ticks use the time up.
INSTANTIATE_TEST_SUITE_P(Answers, WizardProgramming,
                         ::testing::Values(ProgrammingCase{"AnsweredLate", orvsim::FaultKind::Delay, 1500, true, 200},
                                           ProgrammingCase{"NeverAnswered", orvsim::FaultKind::Silence, 0, false, 1000}),
                         [](const ::testing::TestParamInfo<ProgrammingCase> &i) { return std::string(i.param.name); });

struct Interruption {
    const char *name;
    bool closeWindow;  // else Escape
};

class WizardInterrupted : public WizardTest, public ::testing::WithParamInterface<Interruption> {};

// Closing the window stops the transfer after the current page and programs
// nothing; Escape, like the disabled Cancel, does not interrupt it.
TEST_P(WizardInterrupted, DuringTheTransfer)
{
    start();
    // Small pages make a long transfer: 64 * 200 bytes become 200 writes, which leaves room to
    // interrupt it in the middle.
    changeP3([](orvsim::P3State &s) { s.flash_page_size = 64; });
    const QString path = container("fw", 64 * 200);
    makeWizard();
    ModalDriver modal;
    modal.answers = {QMessageBox::Yes};
    chooseFile(modal, path);

    QTimer poke;
    bool done = false;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        // Waits for five page writes so that the interruption falls inside the transfer, and acts
        // once only; the timer keeps ticking afterwards.
        if (done || !wizard->uploadRunning() || sim->requestCount(8102) < 5) return;
        done = true;
        if (GetParam().closeWindow)
            wizard->close();
        else
            QTest::keyClick(wizard.get(), Qt::Key_Escape);
    });
    poke.start(1);
    click(button(QWizard::NextButton));
    // If the timer never got its chance, the upload simply ran through and the checks below would
    // say nothing about interruption.
    ASSERT_TRUE(done);

    const orvsim::P3State s = p3State();
    if (GetParam().closeWindow) {
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(wizard->result(), int(QDialog::Rejected));
        // How many pages got through depends on timing, so only an incomplete transfer is
        // required. No box at all means the install question was not asked either.
        EXPECT_LT(s.flash.size(), 200u);
        EXPECT_EQ(s.flash_fw_count, 0);
        EXPECT_TRUE(modal.boxes.isEmpty()) << modal.texts().join('|').toStdString();
    } else {
        // Escape changes nothing: all 200 pages arrive, the question is asked and answered with
        // Yes, and the image is programmed.
        EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
        EXPECT_EQ(s.flash.size(), 200u);
        EXPECT_EQ(s.flash_fw_count, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, WizardInterrupted,
                         ::testing::Values(Interruption{"CloseWindow", true}, Interruption{"Escape", false}),
                         [](const ::testing::TestParamInfo<Interruption> &i) { return std::string(i.param.name); });

// Declining is not a failure: the two pages stay in flash, the programming command is not sent and
// the wizard still ends as Accepted. The container is made unscrambled here, which also covers the
// "No" in the details.
TEST_F(WizardTest, AnsweringNoLeavesTheImageUnprogrammed)
{
    start();
    const QString path = container("fw", 300, 12, false);
    makeWizard();
    ModalDriver modal;
    modal.answers = {QMessageBox::No};
    chooseFile(modal, path);
    EXPECT_EQ(details().value("Encrypted:"), QString("No"));
    click(button(QWizard::NextButton));
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    EXPECT_EQ(p3State().flash.size(), 2u);
    EXPECT_EQ(p3State().flash_fw_count, 0);
    EXPECT_EQ(modal.boxes.size(), 1);
}

// Alternates a good container with each bad one, so that every refusal starts from an enabled Next
// and has to switch it off.
TEST_F(WizardTest, RefusedContainersKeepNextOff)
{
    start();
    const QString good = container("good", 400);
    const QString other = container("other", 400, 23);
    QByteArray damaged = readAll(good);
    // Index 100 lies behind the 72-byte header, so the header stays intact and a single flipped
    // bit of image data is what makes the file wrong.
    damaged[100] = char(damaged[100] ^ 1);
    const QString bad = QString::fromStdString(dir.file("bad.mfw"));
    ASSERT_TRUE(writeAll(bad, damaged));
    const QString tiny = QString::fromStdString(dir.file("tiny.mfw"));
    // Eight bytes, fewer than the 72 of a header. The user sees the same text as for a damaged
    // file; only the MAIN log tells the actual reason.
    ASSERT_TRUE(writeAll(tiny, "MALTROVE"));
    makeWizard();
    ModalDriver modal;

    chooseFile(modal, good);
    EXPECT_TRUE(button(QWizard::NextButton)->isEnabled());
    EXPECT_TRUE(modal.boxes.isEmpty());

    const struct {
        QString path;
        const char *text;
    } refused[] = {{other, "Firmware is not suitable for this kind of device!"},
                   {bad, "Wrong firmware file!"},
                   {tiny, "Wrong firmware file!"}};
    for (const auto &r : refused) {
        modal.boxes.clear();
        modal.files.push_back(r.path);
        click(child<QPushButton>("browse_btn"));
        ASSERT_EQ(modal.boxes.size(), 1) << r.text;
        EXPECT_EQ(modal.boxes[0].text, QString(r.text));
        // A refused container never leaves Next on from an earlier good one.
        EXPECT_FALSE(button(QWizard::NextButton)->isEnabled()) << r.text;
        modal.files.push_back(good);
        click(child<QPushButton>("browse_btn"));
        EXPECT_TRUE(button(QWizard::NextButton)->isEnabled());
    }
    EXPECT_TRUE(log->lines("DEVICES").contains("Firmware is not suitable for this kind of device!"));
    EXPECT_TRUE(log->lines("MAIN").join('\n').contains("shorter than a firmware header")) << log->all().toStdString();
    // In USER mode the dialog offers containers only; the raw binary filter belongs to the
    // UBERGURU case.
    EXPECT_EQ(modal.fileFilters, QStringList{"Maltrove firmware (*.mfw)"});
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QString::fromStdString(dir.path()));
}

// The first container is made without a length: 2000 image bytes and the 72-byte header come to
// 2072. The second holds 1500 bytes but is made for 2048, the same length the wizard is given, and
// it is accepted.
TEST_F(WizardTest, FixedLengthRefusesALongerContainer)
{
    start();
    const QString longer = container("long", 2000);
    const QString exact = container("exact", 1500, 12, true, 2048);
    makeWizard(12, 2048);
    ModalDriver modal;
    chooseFile(modal, longer);
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].text, QString("Wrong firmware file!"));
    modal.files.push_back(exact);
    click(child<QPushButton>("browse_btn"));
    EXPECT_TRUE(button(QWizard::NextButton)->isEnabled());
}

// The scrambling argument given to the wizard and the "Encrypted:" text that the container it
// creates must then show.
struct GuruCase {
    const char *name;
    int scrambling;
    const char *encrypted;
};

class WizardGuru : public WizardTest, public ::testing::WithParamInterface<GuruCase> {};

// In UBERGURU mode a raw binary may be picked directly. The wizard writes a container with the
// same base name beside it and goes on with that as if it had been chosen.
TEST_P(WizardGuru, RawBinaryBecomesAContainer)
{
    start();
    setMode(Permissions::UBERGURU);
    const QString bin = QString::fromStdString(dir.file("raw.bin"));
    ASSERT_TRUE(writeAll(bin, pattern(777)));
    makeWizard(12, kAnyLength, GetParam().scrambling);
    ModalDriver modal;
    chooseFile(modal, bin);
    // Index 1 is the second dialog, the one after the file selection. value() gives an empty
    // string if there was none, so the check fails instead of reading past the end.
    EXPECT_EQ(modal.dialogs.value(1), QString("Create MFW from binary"));
    EXPECT_EQ(modal.fileFilters, (QStringList{"Maltrove firmware (*.mfw)", "Maltrove raw binary firmware (*.*)"}));
    const QString made = QString::fromStdString(dir.file("raw.mfw"));
    ASSERT_TRUE(QFile::exists(made));
    // The image is stored at its own length without padding: 72 + 777 = 849 bytes. The description
    // comes from the name passed in makeWizard().
    EXPECT_EQ(readAll(made).size(), 72 + 777);
    const auto rows = details();
    EXPECT_EQ(rows.value("Description:"), QString("HZ-8"));
    EXPECT_EQ(rows.value("Encrypted:"), QString(GetParam().encrypted));
    EXPECT_TRUE(button(QWizard::NextButton)->isEnabled());
    EXPECT_TRUE(log->lines("DEVICES").contains("Firmware succesfully created.")) << log->all().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, WizardGuru,
                         ::testing::Values(GuruCase{"Scrambled", 1, "Yes"}, GuruCase{"NeverScrambled", 0, "No"}),
                         [](const ::testing::TestParamInfo<GuruCase> &i) { return std::string(i.param.name); });

class WizardInternet : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // Has to follow the base SetUp(), which clears the settings and would wipe this address.
        QSettings().setValue("Application/WebSource", server.base() + "/data");
    }
    HttpServer server;
};

// Version 1.10 must count as newer than 1.9: the parts are compared as numbers, 10 against 9,
// whereas as text or as a decimal fraction it would be older.
TEST_F(WizardInternet, NewerFirmwareIsDownloadedAndUploaded)
{
    start();
    const QString made = container("hz8_110", 900);
    server.put("/data/hz8/fw/current", "version:1.10\nfile:hz8_110.mfw\npassword:hunter2\n");
    server.put("/data/hz8/fw/hz8_110.mfw", readAll(made));
    makeWizard();
    // Set before Next is clicked, because that click starts the inquiry that needs the installed
    // version.
    wizard->setP12VersionReader([] { return QString("1.9"); });

    ModalDriver modal;
    modal.answers = {QMessageBox::Yes};
    click(button(QWizard::NextButton));  // "Download from the Internet" is the default
    // The download goes on after the click has returned, unlike an upload, so the test waits for
    // Next to come on as the sign that a usable container has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button(QWizard::NextButton)->isEnabled(); }, 10000))
        << child<QLabel>("label_title")->text().toStdString() << modal.texts().join('|').toStdString();
    EXPECT_EQ(server.requests(), (QStringList{"/data/hz8/fw/current", "/data/hz8/fw/hz8_110.mfw"}));
    EXPECT_EQ(child<QLabel>("label_title")->text(), QString("Downloaded a new firmware."));
    EXPECT_FALSE(child<QPushButton>("browse_btn")->isVisible());
    // Read from the header of the downloaded container (2.7), not from the 1.10 in the information
    // file.
    EXPECT_EQ(details().value("Version:"), QString("2.7"));

    click(button(QWizard::NextButton));
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    EXPECT_EQ(p3State().flash_fw_count, 1);
    // The information file carries a password line, and its value must not reach the log.
    EXPECT_FALSE(log->all().contains("hunter2"));
}

// Each case publishes its own answers on the same server, so what an earlier case set stays until
// it is overwritten: the second replaces the redirected information file, the third removes the
// redirected container.
TEST_F(WizardInternet, RedirectOrMissingFileIsToldAndNeverTakenAsFirmware)
{
    start();
    const QString made = container("hz8_110", 900);
    const struct {
        const char *name;
        std::function<void()> publish;
        QString says;
    } cases[] = {
        {"information file redirected", [&] { server.redirect("/data/hz8/fw/current", "http://portal.example/login"); },
         "Download failed: The server redirected to http://portal.example/login; check 'web source' in Preferences."},
        {"container redirected",
         [&] {
             server.put("/data/hz8/fw/current", "version:1.10\nfile:hz8_110.mfw\n");
             server.redirect("/data/hz8/fw/hz8_110.mfw", "http://portal.example/login");
         },
         "Download failed: The server redirected to http://portal.example/login; check 'web source' in Preferences."},
        {"container missing",
         [&] {
             server.put("/data/hz8/fw/current", "version:1.10\nfile:hz8_110.mfw\n");
             server.remove("/data/hz8/fw/hz8_110.mfw");
         },
         "Download failed: The server answered 404 Not Found for " + server.base() + "/data/hz8/fw/hz8_110.mfw."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.publish();
        makeWizard();
        wizard->setP12VersionReader([] { return QString("1.9"); });
        ModalDriver modal;
        click(button(QWizard::NextButton));
        auto *label = child<QLabel>("label_title");
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().startsWith("Download failed"); }, 10000))
            << label->text().toStdString();
        EXPECT_EQ(label->text(), c.says);
        EXPECT_FALSE(button(QWizard::NextButton)->isEnabled());
        EXPECT_FALSE(child<QTreeWidget>("details_tree")->isVisible());
        EXPECT_TRUE(modal.boxes.isEmpty()) << modal.texts().join('|').toStdString();
        // Deleted here so that the next round does not construct its wizard while this one is
        // still alive. The label pointer is invalid from this point.
        wizard.reset();
    }
}

// Equal versions end the inquiry after the information file. The container is not even published,
// and the request list shows that it was not asked for.
TEST_F(WizardInternet, SameVersionOffersNothing)
{
    start();
    server.put("/data/hz8/fw/current", "version:1.9\nfile:hz8_19.mfw\n");
    makeWizard();
    wizard->setP12VersionReader([] { return QString("1.9"); });
    ModalDriver modal;
    click(button(QWizard::NextButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modal.boxes.isEmpty(); }, 10000));
    EXPECT_EQ(modal.boxes[0].text, QString("No new firmware version available!"));
    EXPECT_EQ(child<QLabel>("label_title")->text(), QString("Inquiry finished"));
    EXPECT_EQ(server.requests(), QStringList{"/data/hz8/fw/current"});
    EXPECT_FALSE(button(QWizard::NextButton)->isEnabled());
}

// The folder is the path expected in the request, without the trailing "/current".
struct FolderCase {
    int deviceType;
    const char *fwVersion;
    const char *folder;  // nullptr: no firmware for this family
};

class WizardFolders : public WizardInternet, public ::testing::WithParamInterface<FolderCase> {};

// The wizard is built with device id 12 in each case, so a differing folder can only come from
// what the connected instrument reports.
TEST_P(WizardFolders, SerialNumberChoosesTheFolder)
{
    const FolderCase c = GetParam();
    start(orvsim::configForType(c.deviceType));
    changeP3([&](orvsim::P3State &s) { s.fw_version = c.fwVersion; });
    makeWizard();
    ModalDriver modal;
    click(button(QWizard::NextButton));
    if (c.folder) {
        // Nothing is published on the server, so the request fails; the path that was asked for is
        // all this case needs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000));
        EXPECT_EQ(server.requests(), QStringList{QString(c.folder) + "/current"});
        EXPECT_TRUE(modal.boxes.isEmpty());  // a missing info file is not reported
    } else {
        ASSERT_EQ(modal.boxes.size(), 1);
        EXPECT_EQ(modal.boxes[0].text, QString("Couldn't find firmware for this device!"));
        // Gives a request sent by mistake time to arrive before the list is found empty.
        QTest::qWait(50);
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

// For type 5 the firmware version decides as well: 0.22 leads to "fw" and 0.23 to "fw2". Types 8
// and 15 have no folder, so the user is told and nothing is requested.
INSTANTIATE_TEST_SUITE_P(Families, WizardFolders,
                         ::testing::Values(FolderCase{5, "0.22", "/data/qx03/fw"}, FolderCase{5, "0.23", "/data/qx03/fw2"},
                                           FolderCase{10, "1.0", "/data/qx03v2/fw"},
                                           FolderCase{13, "1.0", "/data/qx07/fw"},
                                           FolderCase{12, "1.0", "/data/hz8/fw"}, FolderCase{8, "1.0", nullptr},
                                           FolderCase{15, "1.0", nullptr}));

// The server speaks plain HTTP, so the wizard must stop with a message before it asks for the
// password or sends a request.
TEST_F(WizardInternet, PasswordIsNeverAskedForOverPlainHttp)
{
    start(orvsim::configForType(4));  // serial "2...": a password-protected folder
    makeWizard(2);
    ModalDriver modal;
    // Queued although no prompt is expected: if one did appear it would be answered and recorded,
    // and the empty dialog list below would catch it.
    modal.inputs.push_back("hunter2");
    click(button(QWizard::NextButton));
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_TRUE(modal.boxes[0].text.contains("HTTPS")) << modal.boxes[0].text.toStdString();
    EXPECT_TRUE(modal.dialogs.isEmpty()) << modal.dialogs.join('|').toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(button(QWizard::NextButton)->isEnabled());
}

// The BW-3x folder's password travels in the address's path; whatever the page
// shows or the console logs of that address has it masked.
TEST_F(WizardTest, TheFolderPasswordIsNeverShownOrLogged)
{
    // Uses its own HTTPS server, because the password is not asked for over plain HTTP; hence the
    // base fixture and the web source set by hand.
    HttpServer server(HttpServer::Https);
    if (!server.hasCertificate()) GTEST_SKIP() << "no openssl program to make the server's certificate";
    server.trust();
    QSettings().setValue("Application/WebSource", server.base() + "/data");
    start(orvsim::configForType(4));
    makeWizard(2);
    // Chosen to be awkward in an address: a space, a slash, a non-ASCII letter and "%25", which
    // would turn into "%" if it were decoded once too often.
    const QString password = QString::fromUtf8("pa ss/w\xc3\xb6rd%25");
    ModalDriver modal;
    modal.inputs.push_back(password);
    click(button(QWizard::NextButton));
    auto *label = child<QLabel>("label_title");
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().startsWith("Download failed"); }, 10000))
        << label->text().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const QString asked = server.requests()[0];
    ASSERT_TRUE(asked.startsWith("/data/bw3x/fw/") && asked.endsWith("/current")) << asked.toStdString();
    // Cuts out the password as it was really sent: "/data/bw3x/fw/" is 14 characters and
    // "/current" is 8. The check above makes sure that both are there.
    const QString sent = asked.mid(14, asked.size() - 14 - 8);
    EXPECT_EQ(label->text(), "Download failed: The server answered 404 Not Found for " + server.base() +
                                 "/data/bw3x/fw/*****/current.");
    // Looks for the password as typed, as encoded in the request and as decoded again, and for a
    // fragment of it, which would catch a mask that covers only the part before the slash.
    for (const QString &form : {password, sent, QUrl::fromPercentEncoding(sent.toLatin1()), QString("w\xc3\xb6rd")}) {
        EXPECT_FALSE(label->text().contains(form)) << form.toStdString();
        EXPECT_FALSE(log->all().contains(form)) << form.toStdString();
        EXPECT_FALSE(modal.texts().join('|').contains(form)) << form.toStdString();
    }
}

} // namespace
