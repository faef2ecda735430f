#include "instruments/bw21/bw21_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"
#include "instruments/bw21/bw21_params.h"
#include "instruments/bw21/bw21_stab_dialog.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/specpan.h"

#include <QMessageBox>
#include <QTreeWidget>

#include <chrono>
#include <cstring>
#include <thread>

using live::LiveSpectrumTab;
using params::DevicePreferences;

namespace {

const int kChannels = 256;
const char *const kMeasurePeaks = "Measure peaks";

} // namespace

BW21DeviceUI::BW21DeviceUI(std::shared_ptr<P1Protocol> p1protocol, std::shared_ptr<P3Protocol> p3protocol)
    : LiveSpectrumTab(std::move(p3protocol)), p1(std::move(p1protocol)), m_acc(kChannels, kChannels)
{
    // One signal, two slots in this order: the spectrum is summed before it is summarised.
    if (p1) {
        connect(p1.get(), &P1Protocol::spectrumData, this, &BW21DeviceUI::spectrumData);
        connect(p1.get(), &P1Protocol::spectrumData, this, &BW21DeviceUI::refreshSpectrumSummary);
    }
}

BW21DeviceUI::~BW21DeviceUI()
{
    if (p1) disconnect(p1.get(), nullptr, this, nullptr);
    writeSettings();
}

QString BW21DeviceUI::devClass() const { return QStringLiteral("BW-21"); }

void BW21DeviceUI::createUI(DevicePanel &panel)
{
    ui->setupUi(this);
    placeCommands({
        {tr("Backlight test"), 0, 0, 2, [this] { backlightTest(); }},
        {tr("Buzzer test"), 1, 0, 2, [this] { buzzerTest(); }},
        Command::line(2),
        {tr("Parameters"), 3, 0, 2, [this] { parameters(); }},
        {tr("Firmware upload"), 4, 0, 2, [this] { firmwareUpload(); }},
        {tr("Stabilization"), 5, 0, 2, [this] { stabilization(); }},
        {tr("Search peaks"), 6, 0, 2, [this] { searchPeaks(); }},
        {tr("Preferences"), 7, 0, 2, [this] { preferences(); }},
        Command::line(8),
        {tr("Start measure"), 9, 0, 1, [this] { startMeasure(); }},
        {tr("Stop measure"), 9, 1, 1, [this] { stopMeasure(); }},
    });
    addSpectrumPanel(kChannels, devClass(), liveLayerNames());
    m_conn = panel.connString();
    refreshSummary();
    readSettings();
}

void BW21DeviceUI::refreshSummary()
{
    if (!isFormBuilt()) return;
    SummaryRefresh refresh(p1.get());
    QString fw;
    float temperature = 0;
    short voltage = 0, current = 0, accum = 0, hv = 0;
    short v[4] = {0, 0, 0, 0};
    const bool fwOk = refresh.read([&] {
        fw = p1 ? p1->getFwVersion() : QString();
        return !fw.isEmpty();
    });
    const bool tOk = refresh.read([&] { return p1 && p1->getTemperature(temperature); });
    const bool vOk = refresh.read([&] { return p1 && p1->getVoltage(voltage); });
    const bool cOk = refresh.read([&] { return p1 && p1->getCurrent(current); });
    const bool aOk = refresh.read([&] { return p1 && p1->getAccumCurrent(accum); });
    const bool hOk = refresh.read([&] { return p1 && p1->getHighVoltage(hv); });
    const bool fourOk = refresh.read([&] { return p1 && p1->get4Voltage(v[0], v[1], v[2], v[3]); });

    auto with = [](short value, const char *unit) { return QString::number(value) + QLatin1String(unit); };
    SummaryRows rows;
    rows.add(tr("Model"), true, devClass());
    rows.add(tr("Serial number"), true, usbSerialPart(m_conn));
    rows.add(tr("SW revision"), fwOk, fw);
    rows.add(tr("Temperature"), tOk, QString::number(double(temperature), 'f', 1));
    rows.add(tr("Voltage"), vOk, with(voltage, " mV"));
    rows.add(tr("Current"), cOk, with(current, " mA"));
    rows.add(tr("Accum current"), aOk, with(accum, " mAh"));
    rows.add(tr("High voltage"), hOk, with(hv, " V"));
    rows.add(tr("+3 VAM"), fourOk, with(v[0], " mV"));
    rows.add(tr("-3 VAM"), fourOk, with(v[1], " mV"));
    rows.add(tr("+4 VM"), fourOk, with(v[2], " mV"));
    rows.add(tr("External Power"), fourOk, with(v[3], " mV"));
    refresh.show(ui->device_summary, rows);
}

void BW21DeviceUI::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (spectrum) showLive(m_acc, *spectrum, QLatin1String(kMeasurePeaks));
}

void BW21DeviceUI::refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum)
{
    if (!isFormBuilt()) return;
    QTreeWidget *t = ui->spectrum_summary;
    t->clear();
    if (!spectrum) return;
    addSumRows(t, m_acc);
    addSequenceRows(t, *spectrum, m_acc);
    resizeSummaryColumns(t);
}

void BW21DeviceUI::startMeasure()
{
    clearLive(m_acc);
    logMeasure(true, p1 && p1->startMeas(0, true));
}

void BW21DeviceUI::stopMeasure() { logMeasure(false, p1 && p1->stopMeas()); }

void BW21DeviceUI::backlightTest()
{
    const bool on = p1 && p1->backlightTest(1);
    // The operator watches the backlight for a second; the instrument is not asked meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const bool off = p1 && p1->backlightTest(0);
    Console::log(DEV_LOG, devClass() + (on && off ? tr(": backlight test succeeded") : tr(": backlight test failed.")));
}

void BW21DeviceUI::buzzerTest()
{
    const bool ok = p1 && p1->buzzerTest();
    Console::log(DEV_LOG, devClass() + (ok ? tr(": buzzer test succeeded.") : tr(": buzzer test failed.")));
}

void BW21DeviceUI::searchPeaks()
{
    if (!m_graph) return;
    P1_param params;
    std::memset(&params, 0, sizeof params);
    if (!p1 || !p1->getParams(params)) {
        QMessageBox::critical(this, tr("Search peaks error"), tr("Can't get device parameters!"), QMessageBox::Ok);
        return;
    }
    SearchPeaksDialog(m_graph, m_panel->currentLayerId(), false, float(params.fwhmCs) / 10.0f, this).exec();
}

void BW21DeviceUI::stabilization()
{
    if (!m_graph) return;
    m_panel->switchToLayer(0);
    openStabilisation(new BW21StabDialog(this, *m_graph, p1, 1));
}

void BW21DeviceUI::parameters()
{
    BW21Params page(p1, perm());
    page.show(devClass());
}

void BW21DeviceUI::firmwareUpload()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("bw21.mfw"), 4, 64000, devClass(), 0, 64);
    wizard->exec();
    delete wizard;
}

void BW21DeviceUI::preferences()
{
    runPreferences({DevicePreferences::check(tr("Show peaks during measurement"), QLatin1String(kMeasurePeaks))}, true);
}
