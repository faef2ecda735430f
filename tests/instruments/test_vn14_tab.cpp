// The VN-14 tab against a simulated VN-14: its commands, the status summary by
// field, the two resolutions routed to their layers, measurements, the script
// mode stepped through show_time() (files at 61, 722 and 1383 seconds, one
// timer, a folder that cannot be written), and the parameter page (an untouched
// OK writes back the bytes read, the serial, the three addresses).
#include "tests/instruments/console_fixture.h"

#include "app/upg_firmware_wizard.h"
#include "instruments/vn14/vn14_device_ui.h"
#include "instruments/vn14/vn14_params.h"
#include "instruments/vn14/vn14_stab_dialog.h"
#include "spectrum/specpan.h"
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/sim/sim_p16.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <numeric>

using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using orvsim::P16Records;
using testsupport::ModalDriver;

namespace {

const char *const kSerial = "M1234567";

class Vn14Tab : public consoletest::ConsoleTest<VN14DeviceUI> {
protected:
    bool open(const char *serial = kSerial, const std::function<void(Instrument &)> &setup = {})
    {
        orvsim::Config c = orvsim::configForType(16);
        c.serial = serial;
        return openTab(c, [&](Instrument &in) {
            // No spectrum on a start: the tests push the ones they mean.
            in.state<P16Records>().spectrum.clear();
            if (setup) setup(in);
        });
    }
    // Pushes a spectrum event (both resolutions) and waits until the tab summed it.
    void push(uint32_t live, uint32_t clock, uint32_t total, uint32_t sequence, uint16_t base, float fwhm = 7.25f)
    {
        const unsigned long long before = tab->accumulator1024().samples();
        sim->pushEvent(9000, orvsim::p16SpectrumEvent(fwhm, clock, live, total, sequence, base));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->accumulator1024().samples() > before; }, 3000));
        // The 256-channel spectrum of the same frame follows the 1024 one.
        testsupport::drain();
    }
    // Starts with `seconds` answered in the "Measure time[s]" dialog (kCancel cancels).
    void start(const char *button, const QString &seconds)
    {
        ModalDriver modal;
        modal.inputs = {seconds};
        click(command(button));
        proposed = modal.proposed.value(0);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) tab->show_time();
    }
    // Script mode on (its real timer stopped: the test is the clock).
    void scriptOn()
    {
        start("Script_ON", "100");
        ASSERT_NE(tab->scriptTimer(), nullptr);
        tab->scriptTimer()->stop();
    }
    QString dataDir()
    {
        QSettings().setValue("Application/DataDir", QString::fromStdString(dir.path()));
        return QString::fromStdString(dir.path());
    }
    QStringList fileLines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    testsupport::TempDir dir;
    QString proposed;
};

TEST_F(Vn14Tab, CommandsLayersAndNoPreferences)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(tab->devClass(), "VN-14 new");
    // No "Preferences".
    EXPECT_EQ(handheldtest::commandGrid(tab->form()->commands_box),
              (std::vector<handheldtest::Cell>{{0, 0, 2, "Restart"}, {1, 0, 2, "Parameters"}, {2, 0, 2, "Upload firmware"},
                                               {3, 0, 2, "Stabilization"}, {4, 0, 2, "line"}, {5, 0, 1, "Start measure"},
                                               {5, 1, 1, "Stop measure"}, {6, 0, 1, "Script_ON"}, {6, 1, 1, "Script_OFF"}}));

    SpecPan *p = tab->spectrumPanel();
    EXPECT_EQ(p->label(), "VN-14 new");
    EXPECT_EQ(p->currentLayerName(), "Accumulated spectrum 1024");
    int slot = 0;
    for (const char *layer : {"Accumulated spectrum 1024", "Accumulated spectrum 256", "Single spectrum 1024",
                              "Single spectrum 256", "Total count distribution", "Total count"})
        EXPECT_EQ(p->layerId(layer), slot++) << layer;
    EXPECT_TRUE(restartedByButton());
}

struct StatusCase {
    const char *name;
    std::function<void(orvsim::P16StatusFields &)> change;
    instrumenttest::Rows changed; // rows that differ from the good probe's
};

void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

class Vn14Summary : public Vn14Tab, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Vn14Summary, StatusFieldsInTheirRows)
{
    const StatusCase &c = GetParam();
    orvsim::P16StatusFields f;
    f.voltages[4] = 6010.2f;
    if (c.change) c.change(f);
    ASSERT_TRUE(open(kSerial, [&](Instrument &in) { in.state<P16Records>().replies[8203] = orvsim::p16Status(f); }));
    instrumenttest::Rows want = {{"Model", "VN-14 new"},
                                 {"Serial number", "4567"},
                                 {"Flash state", "Ok"},
                                 {"Flash size", "8388608"},
                                 {"FPGA configuration", "Ok"},
                                 {"Power", "Ok"},
                                 {"GPP", "Ok"},
                                 {"GPP signature", "0x47505031"},
                                 {"GPP revison", "0x00020105"},
                                 {"GPP info", "0x002a"},
                                 {"Lookup table 1024", "Linearized"},
                                 {"Lookup table 256", "Default"},
                                 {"voltage 1V05", "1050 mV"},
                                 {"voltage 1V8", "1801 mV"},
                                 {"voltage 2V5", "2499 mV"},
                                 {"voltage 3V3", "3302 mV"},
                                 {"voltage 6V0", "6010 mV"},
                                 {"High voltage", "812.54 V"},
                                 {"Aux voltage", "11.98 V"}};
    for (auto &row : want)
        for (const auto &ch : c.changed)
            if (ch.first == row.first) row.second = ch.second;
    EXPECT_EQ(summary(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Vn14Summary,
    ::testing::Values(StatusCase{"Good", {}, {}},
                      StatusCase{"States",
                                 [](orvsim::P16StatusFields &f) {
                                     f.flash_state = 0;
                                     f.fpga_config = 0;
                                     f.power = 0;
                                     f.gpp_state = 0;
                                     f.lut1024 = 0;
                                     f.lut256 = 7;
                                 },
                                 {{"Flash state", "Error"},
                                  {"FPGA configuration", "Error"},
                                  {"Power", "Error"},
                                  {"GPP", "Error"},
                                  {"Lookup table 1024", "Default"},
                                  {"Lookup table 256", "Linearized"}}},
                      StatusCase{"Numbers",
                                 [](orvsim::P16StatusFields &f) {
                                     f.flash_size = 4294967295u;
                                     f.gpp_signature = 0xdeadbeef;
                                     f.gpp_revision = 0x1;
                                     f.gpp_info = 0x12345;
                                     f.high_voltage = 1300.0f;
                                     f.aux_voltage = -0.5f;
                                 },
                                 {{"Flash size", "4294967295"},
                                  {"GPP signature", "0xdeadbeef"},
                                  {"GPP revison", "0x00000001"},
                                  {"GPP info", "0x12345"},
                                  {"High voltage", "1300.00 V"},
                                  {"Aux voltage", "-0.50 V"}}}),
    testsupport::ByName());

TEST_F(Vn14Tab, AnUnreadStatusLeavesItsRowsWithoutValues)
{
    faultsBefore.push_back(Fault{FaultKind::Refuse, -1, 8203});
    ASSERT_TRUE(open());
    for (const auto &row : summary()) {
        if (row.first == "Model")
            EXPECT_EQ(row.second, "VN-14 new");
        else if (row.first == "Serial number")
            EXPECT_EQ(row.second, "4567");
        else
            EXPECT_EQ(row.second, "") << row.first.toStdString() << " is no reading of the probe";
    }
    EXPECT_EQ(summary().size(), 19u);
}

TEST_F(Vn14Tab, EachResolutionReachesItsLayers)
{
    ASSERT_TRUE(open());
    start("Start measure", "100");
    push(990000, 1000000, 1023, 41, 3, 6.5f);
    push(1980000, 2000000, 1024, 42, 5, 7.25f);

    const std::vector<int> acc1024 = slotData(0), acc256 = slotData(1);
    const std::vector<int> single1024 = slotData(2), single256 = slotData(3);
    ASSERT_EQ(acc1024.size(), 1024u);
    ASSERT_EQ(acc256.size(), 256u);
    EXPECT_EQ(single1024[10], 5 + 10);
    EXPECT_EQ(single256[10], 5 + 20);
    EXPECT_EQ(acc1024[10], 3 + 10 + 5 + 10);
    EXPECT_EQ(acc256[10], 3 + 20 + 5 + 20);
    const std::vector<int> distribution = slotData(4);
    ASSERT_EQ(distribution.size(), 1024u);
    EXPECT_EQ(distribution[1023], 1);
    EXPECT_EQ(std::accumulate(distribution.begin(), distribution.end(), 0), 1) << "1024 is not counted";
    const std::vector<int> series = slotData(5);
    ASSERT_EQ(series.size(), 1024u + 2) << "one value a frame: the 256-channel spectra add none";
    EXPECT_EQ(series[0], 1024);
    EXPECT_EQ(series[1], 1023);
    EXPECT_FLOAT_EQ(tab->graph()->spect[2].fwhm, 7.25f);
    EXPECT_FLOAT_EQ(tab->graph()->spect[3].fwhm, 7.25f);
    EXPECT_EQ(tab->form()->meas_progress->value(), 42);
    EXPECT_EQ(spectrumSummary(), (instrumenttest::Rows{{"Live time", "2970 [ms]"},
                                                       {"Clock time", "3000 [ms]"},
                                                       {"Dead time", "1.00%"},
                                                       {"Total count", "2047"},
                                                       {"Spec count", QString::number(tab->accumulator1024().channelSum())},
                                                       {"Sequence number", "42"},
                                                       {"Timer", "0"}}));
    EXPECT_EQ(tab->accumulator1024().channelSum(), 2LL * (1022 * 1023 / 2) + (3 + 5) * 1023LL);

    // A 256-channel spectrum alone touches neither the totals, the progress nor the summary.
    const instrumenttest::Rows before = spectrumSummary();
    auto coarse = std::make_shared<Spectrum>(QVector<int>(256, 2), 500, 1000, 512, 99, 9.0f);
    emit tab->p16Protocol()->spectrumData256(coarse);
    EXPECT_EQ(slotData(3)[0], 2);
    EXPECT_EQ(slotData(1)[10], 3 + 20 + 5 + 20 + 2);
    EXPECT_EQ(slotData(5).size(), 1024u + 2);
    EXPECT_EQ(slotData(4)[512], 0);
    EXPECT_EQ(tab->form()->meas_progress->value(), 42);
    EXPECT_EQ(spectrumSummary(), before);
}

TEST_F(Vn14Tab, StartAsksTheTimeAndClearsTheSumsAndTheDistributionOnly)
{
    ASSERT_TRUE(open());
    push(990000, 1000000, 100, 1, 3);
    size_t from = mark();
    start("Start measure", "120");
    EXPECT_EQ(proposed, "240");
    EXPECT_EQ(wordsSince(from, 8011), std::vector<uint32_t>{120});
    EXPECT_TRUE(waitConsole("Measure started."));
    EXPECT_EQ(tab->form()->meas_progress->maximum(), 120);
    EXPECT_EQ(tab->form()->meas_progress->value(), 0);
    EXPECT_EQ(slotData(4)[100], 1) << "the layers keep what they showed until the next spectrum";
    EXPECT_EQ(tab->accumulator1024().liveTime(), 0u);
    EXPECT_EQ(tab->accumulator256().liveTime(), 0u);
    EXPECT_EQ(tab->accumulator1024().distribution()[100], 0);
    EXPECT_EQ(tab->accumulator1024().series().at(0), 100) << "the series runs on";
    EXPECT_EQ(tab->accumulator1024().series().size(), 1025);

    // Cancel sends nothing; refusals are told.
    from = mark();
    start("Start measure", ModalDriver::kCancel);
    EXPECT_TRUE(requestsSince(from, 8011).empty());
    sim->addFault(Fault{FaultKind::Refuse, -1, 8011});
    start("Start measure", "5");
    EXPECT_TRUE(waitConsole("FAILED to start measure."));
    click(command("Stop measure"));
    EXPECT_TRUE(waitConsole("Measure stopped."));
    sim->addFault(Fault{FaultKind::Refuse, -1, 8012});
    click(command("Stop measure"));
    EXPECT_TRUE(waitConsole("FAILED to stop measure."));
    EXPECT_EQ(tab->scriptTimer(), nullptr) << "no start of the script";
}

TEST_F(Vn14Tab, ScriptFilesAt61And722And1383Seconds)
{
    const QString data = dataDir();
    ASSERT_TRUE(open());
    scriptOn();
    const QString folder = tab->scriptFolder();
    EXPECT_TRUE(folder.startsWith(data + "/logs/")) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith("/spectra/"));
    push(990000, 1000000, 100, 1, 3);

    ticks(60);
    EXPECT_EQ(tab->scriptTicks(), 60);
    EXPECT_FALSE(QDir(folder).exists()) << "nothing before the 61st second";
    ticks(1);
    EXPECT_EQ(tab->scriptTicks(), -600);
    EXPECT_EQ(tab->scriptFileNumber(), 1);
    const QStringList first = fileLines(folder + "GAGG0000.spc");
    ASSERT_EQ(first.size(), 1027);
    EXPECT_EQ(first[0], "990000");
    EXPECT_EQ(first[1], "1000000");
    EXPECT_EQ(first[2], "3");
    EXPECT_EQ(first[2 + 1000], "1003");
    EXPECT_EQ(first[2 + 1023], "0");
    EXPECT_EQ(first[1026], "0 8.5 0 3 0");

    // 600 seconds without a sum; at the 661st it starts again from zero.
    ticks(599);
    EXPECT_EQ(tab->scriptTicks(), -1);
    EXPECT_GT(tab->accumulator1024().liveTime(), 0u);
    ticks(1);
    EXPECT_EQ(tab->scriptTicks(), 0);
    EXPECT_EQ(tab->accumulator1024().liveTime(), 0u);
    push(500000, 1000000, 7, 2, 9);
    EXPECT_EQ(spectrumValue("Timer"), "0");
    ticks(60);
    EXPECT_FALSE(QFile::exists(folder + "GAGG0001.spc"));
    ticks(1); // second 722
    const QStringList second = fileLines(folder + "GAGG0001.spc");
    ASSERT_EQ(second.size(), 1027);
    EXPECT_EQ(second[0], "500000");
    EXPECT_EQ(second[2], "9");
    ticks(661); // second 1383
    const QStringList third = fileLines(folder + "GAGG0002.spc");
    ASSERT_EQ(third.size(), 1027);
    EXPECT_EQ(third[0], "0") << "nothing arrived in its 61 seconds";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(tab->scriptFileNumber(), 3);
}

TEST_F(Vn14Tab, ASecondScriptOnRestartsTheOneTimer)
{
    dataDir();
    ASSERT_TRUE(open());
    size_t from = mark();
    start("Script_ON", ModalDriver::kCancel);
    EXPECT_EQ(tab->scriptTimer(), nullptr) << "cancelled: no timer";
    EXPECT_TRUE(requestsSince(from, 8011).empty());

    start("Script_ON", "100");
    QTimer *timer = tab->scriptTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    timer->stop();
    ticks(70);
    EXPECT_EQ(tab->scriptFileNumber(), 1);

    from = mark();
    start("Script_ON", "200");
    EXPECT_EQ(wordsSince(from, 8011), std::vector<uint32_t>{200});
    EXPECT_EQ(tab->scriptTimer(), timer) << "the same timer";
    EXPECT_EQ(tab->scriptTicks(), 0);
    EXPECT_EQ(tab->scriptFileNumber(), 0);
    int running = 0;
    for (QTimer *t : tab->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (t->isActive() && t->interval() == 1000) ++running;
    EXPECT_EQ(running, 1) << "one tick a second";

    // A start the probe refuses still runs the script.
    sim->addFault(Fault{FaultKind::Refuse, 1, 8011});
    start("Script_ON", "200");
    EXPECT_TRUE(waitConsole("FAILED to start measure."));
    EXPECT_NE(tab->scriptTimer(), nullptr);

    ticks(5);
    from = mark();
    click(command("Script_OFF"));
    EXPECT_TRUE(waitRequests(from, 8012, 1));
    EXPECT_EQ(tab->scriptTimer(), nullptr);
    EXPECT_EQ(tab->scriptTicks(), 5) << "the counters keep their values";
    // Without a script it only stops.
    click(command("Script_OFF"));
    EXPECT_TRUE(waitRequests(from, 8012, 2));
}

TEST_F(Vn14Tab, AScriptFileThatCannotBeWrittenIsToldAndItsNumberUsedUp)
{
    dataDir();
    ASSERT_TRUE(open());
    scriptOn();
    // A file where the folder should be.
    QString folder = tab->scriptFolder();
    folder.chop(1);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ticks(61);
    EXPECT_TRUE(waitConsole("Could not write the script spectrum"));
    EXPECT_TRUE(consoleText().contains("GAGG0000.spc"));
    EXPECT_EQ(tab->scriptFileNumber(), 1);
    ASSERT_TRUE(QFile::remove(folder));
    ticks(661);
    EXPECT_FALSE(QFile::exists(tab->scriptFolder() + "GAGG0000.spc"));
    EXPECT_EQ(fileLines(tab->scriptFolder() + "GAGG0001.spc").size(), 1027);
}

TEST_F(Vn14Tab, StabilizationOnTopWhileTheCommandsWait)
{
    ASSERT_TRUE(open());
    tab->spectrumPanel()->switchToLayer(3);
    click(command("Stabilization"));
    QPointer<VN14StabDialog> d = tab->findChild<VN14StabDialog *>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(command("Parameters")->isEnabled());
    d->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 3000));
    EXPECT_TRUE(command("Parameters")->isEnabled());
}

TEST_F(Vn14Tab, FirmwareUploadEndsWithTheProbeDisconnected)
{
    ASSERT_TRUE(open());
    int pageSize = 0;
    ModalDriver driver;
    driver.handlers.push_back([&](QDialog *d) {
        auto *w = qobject_cast<UploadFirmwareWizard *>(d);
        ASSERT_NE(w, nullptr);
        pageSize = w->pageSize();
        w->reject();
    });
    QPointer<DevicePanel> watched(panel.get());
    click(command("Upload firmware"));
    EXPECT_EQ(pageSize, 64);
    // The probe restarts: its panel closes with the line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 3000));
    if (watched.isNull()) {
        (void)panel.release();
        tab = nullptr;
    }
}

// --- the parameter page

class Vn14Params : public Vn14Tab {
protected:
    // Every byte set: reserved bytes from a pattern, a high voltage of 250 V and
    // counters beyond their spin ranges, a stabilisation flag of 3.
    static Bytes fixture()
    {
        Bytes b = orvsim::pattern(328, 61);
        b[0] = 2;
        const uint8_t addresses[12] = {192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1};
        std::copy(addresses, addresses + 12, b.begin() + 1);
        orvsim::put16(b, 14, 5000);
        orvsim::putf(b, 80, 250.0f);
        orvsim::putf(b, 84, 1.0625f);
        orvsim::putf(b, 88, 7.25f);
        orvsim::putf(b, 92, 7.0f);
        for (int i = 0; i < 9; ++i) orvsim::put32(b, 96 + 4 * size_t(i), 123456u + uint32_t(i));
        b[196] = 3;
        return b;
    }
    bool openWith(const char *serial = kSerial)
    {
        return open(serial, [](Instrument &in) { in.state<P16Records>().replies[8201] = fixture(); });
    }
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        return runPage(
            [&] {
                return VN14Params(tab->p3Protocol(), tab->p16Protocol(), Permissions(mode))
                    .show(tab->devClass(), QStringLiteral("4567"));
            },
            edit, accept);
    }
    Bytes record() { return orvsim::stateCopy<P16Records>(*sim).replies[8201]; }
    std::vector<std::string> serialsSince(size_t from)
    {
        std::vector<std::string> out;
        for (const auto &r : requestsSince(from, 8104)) out.emplace_back(r.payload.begin(), r.payload.end());
        return out;
    }
};

TEST_F(Vn14Params, UntouchedOkWritesBackTheBytesReadInEveryMode)
{
    ASSERT_TRUE(openWith());
    for (Permissions::Mode mode : {Permissions::USER, Permissions::MASTER}) {
        const size_t from = mark();
        QString file, hv, hvExpected;
        EXPECT_TRUE(run(mode, [&](ParamsDialog *d) {
            file = proposedFile(d);
            hv = paramstest::shown(d, "High voltage");
            hvExpected = paramstest::shownNumber(d, "High voltage", "300.0");
        }));
        EXPECT_EQ(title, "VN-14 new params");
        EXPECT_EQ(file, "vn-14 new_m1234567_params.txt");
        EXPECT_EQ(requestsSince(from, 8202).size(), 1u);
        EXPECT_EQ(record(), fixture()) << "mode " << int(mode);
        EXPECT_TRUE(serialsSince(from).empty());
        EXPECT_EQ(paths.contains("Master/Serial number"), mode == Permissions::MASTER);
        EXPECT_TRUE(paths.contains("Ethernet/Gateway"));
        EXPECT_TRUE(paths.contains("Stab/Enabled"));
        EXPECT_FALSE(hv.isEmpty());
        EXPECT_EQ(hv, hvExpected) << "shown within the range, written as read";
    }
    EXPECT_TRUE(waitConsole("VN-14 new params set correctly."));
}

TEST_F(Vn14Params, EditedRowsReachTheirOffsets)
{
    ASSERT_TRUE(openWith());
    int portMaximum = 0;
    EXPECT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        portMaximum = qobject_cast<QSpinBox *>(paramstest::editorOf(d, "Port"))->maximum();
        paramstest::set(d, "channel red m", 77);
        paramstest::set(d, "Port", 65535);
        paramstest::set(d, "High voltage", 900.5);
        paramstest::set(d, "Enabled", 0u);
        paramstest::set(d, "Ip address", QString("010.000.000.007"));
        paramstest::set(d, "Netmask", QString("255.000.000.000"));
    }));
    EXPECT_EQ(portMaximum, 65535);
    Bytes want = fixture();
    orvsim::put32(want, 112, 77);
    orvsim::put16(want, 14, 65535);
    orvsim::putf(want, 80, 900.5f);
    want[196] = 0;
    const uint8_t ip[4] = {10, 0, 0, 7}, mask[4] = {255, 0, 0, 0};
    std::copy(ip, ip + 4, want.begin() + 1);
    std::copy(mask, mask + 4, want.begin() + 5);
    EXPECT_EQ(record(), want);
}

TEST_F(Vn14Params, AnAddressPartAbove255IsRefused)
{
    ASSERT_TRUE(openWith());
    bool acceptable = true;
    QString typed;
    EXPECT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        auto *edit = qobject_cast<QLineEdit *>(paramstest::editorOf(d, "Gateway"));
        ASSERT_NE(edit, nullptr);
        edit->setText("300.1.2.3");
        acceptable = edit->hasAcceptableInput();
        edit->selectAll();
        edit->del();
        edit->home(false);
        QTest::keyClicks(edit, "300");
        typed = edit->text();
    }));
    EXPECT_FALSE(acceptable);
    EXPECT_EQ(typed.split('.').value(0).trimmed(), "30") << typed.toStdString();
    const Bytes r = record();
    EXPECT_EQ(r[9], 30);
}

TEST_F(Vn14Params, SaveThenLoadKeepsThreeDistinctAddresses)
{
    ASSERT_TRUE(openWith());
    const QString file = QString::fromStdString(dir.file("vn14.txt"));
    QString ip, mask, gateway;
    EXPECT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        paramstest::saveTo(d, file);
        for (const char *row : {"Ip address", "Netmask", "Gateway"}) paramstest::set(d, row, QString("1.1.1.1"));
        ModalDriver load;
        load.files = {file};
        paramstest::pressButton(d, "Load");
        ip = paramstest::shown(d, "Ip address");
        mask = paramstest::shown(d, "Netmask");
        gateway = paramstest::shown(d, "Gateway");
    }));
    EXPECT_EQ(ip.remove(' '), "192.168.1.20");
    EXPECT_EQ(mask.remove(' '), "255.255.255.0");
    EXPECT_EQ(gateway.remove(' '), "192.168.1.1");
    EXPECT_EQ(record(), fixture()) << "loaded back, the addresses are those read";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    for (const char *key : {"Params.Eth.ip", "Params.Eth.netmask", "Params.Eth.gateway"})
        EXPECT_TRUE(saved.contains(key)) << key << "\n" << saved.toStdString();
}

struct SerialCase {
    const char *name;
    bool unread;          // the serial-number request refused
    const char *entered;  // null: untouched
    bool refuse;
    std::vector<std::string> sent;
    const char *line;     // on "DEVICES", null none
};

void PrintTo(const SerialCase &c, std::ostream *os) { *os << c.name; }

class Vn14Serials : public Vn14Params, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(Vn14Serials, WrittenOnlyWhenChanged)
{
    const SerialCase &c = GetParam();
    ASSERT_TRUE(openWith());
    if (c.unread) sim->addFault(Fault{FaultKind::Refuse, -1, 8007});
    if (c.refuse) sim->addFault(Fault{FaultKind::Refuse, -1, 8104});
    const size_t from = mark();
    bool enabled = false;
    EXPECT_EQ(run(Permissions::MASTER,
                  [&](ParamsDialog *d) {
                      enabled = paramstest::editorOf(d, "Serial number")->isEnabled();
                      if (c.entered) paramstest::set(d, "Serial number", QString(c.entered));
                  }),
              true);
    EXPECT_EQ(serialsSince(from), c.sent);
    if (c.line) EXPECT_TRUE(waitConsole(c.line));
    EXPECT_EQ(requestsSince(from, 8202).size(), 1u) << "the parameters are written in every case";
    EXPECT_EQ(enabled, !c.unread) << "a serial not read whole is not offered";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Vn14Serials,
    ::testing::Values(SerialCase{"Untouched", false, nullptr, false, {}, nullptr},
                      SerialCase{"SameAsTheProbes", false, "34567", false, {}, nullptr},
                      SerialCase{"Changed", false, "ABCDE", false, {"M00ABCDE"}, "Master serial number set: OK"},
                      SerialCase{"Refused", false, "ABCDE", true, {"M00ABCDE"}, "Master serial number set: FAILED"},
                      SerialCase{"TooShort", false, "AB", false, {}, "Invalid Master serial number!"},
                      SerialCase{"Unread", true, "ABCDE", false, {}, nullptr}),
    testsupport::ByName());

TEST_F(Vn14Params, ReadAndWriteFailuresAndCancel)
{
    ASSERT_TRUE(openWith());
    sim->addFault(Fault{FaultKind::Refuse, 1, 8201});
    EXPECT_FALSE(run(Permissions::MASTER));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(waitConsole("params read error!"));

    size_t from = mark();
    EXPECT_FALSE(run(Permissions::MASTER, [](ParamsDialog *d) { paramstest::set(d, "Serial number", QString("ZZZZZ")); },
                     false));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(requestsSince(from, 8202).empty()) << "Cancel writes nothing";
    EXPECT_TRUE(serialsSince(from).empty());

    sim->addFault(Fault{FaultKind::Refuse, 1, 8202});
    EXPECT_FALSE(run(Permissions::USER));
    EXPECT_TRUE(waitConsole("Error in setting params for VN-14 new."));
}

TEST_F(Vn14Params, TheTabOpensItsPage)
{
    ASSERT_TRUE(openWith());
    ModalDriver modal;
    QString shownTitle;
    modal.handlers.push_back([&](QDialog *d) {
        shownTitle = d->windowTitle();
        d->reject();
    });
    click(command("Parameters"));
    EXPECT_EQ(shownTitle, "VN-14 new params");
}

} // namespace
