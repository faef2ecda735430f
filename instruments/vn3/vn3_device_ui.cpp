/*
 * Runs the live tab: while a measurement is open, a record from the P9 protocol is turned into a
 * Spectrum, added to m_acc and drawn, and then the summary tree is rebuilt from the sums in m_acc.
 * Both steps test m_measuring, so that flag opens and closes the window. Starting goes through
 * clearLive(), while stopping leaves the sums and the drawing on view. createUI() has to build the
 * form and the graph before a record can have an effect.
 */
#include "instruments/vn3/vn3_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"
#include "instruments/vn3/vn3_params.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/specpan.h"
#include "wizards/histogram_dialog.h"

#include <QDateTime>
#include <QTreeWidget>

#include <algorithm>

using live::LiveAccumulator;
using live::LiveSpectrumTab;
using params::DevicePreferences;

namespace {

const int kChannels = P9_SPECTRUM_CHANNELS;
// Sizes both the accumulator's distribution and graph slot 2, so the two cannot drift apart.
const int kDistribution = 1024;
// The settings key, kept untranslated: preferences() stores the check box under it and
// spectrumData() asks for it, so both need the same text.
const char *const kMeasurePeaks = "Measure peaks";

} // namespace

const char *const VN3DeviceUI::ACC_SPEC_NAME = "Accumulated spectrum";
const char *const VN3DeviceUI::SINGLE_SPEC_NAME = "Single spectrum";
const char *const VN3DeviceUI::COUNT_DISTIB_NAME = "Total count distribution";
const char *const VN3DeviceUI::COUNT_HISTOGRAM_NAME = "Total count";

VN3DeviceUI::VN3DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P9Protocol> p9protocol)
    : LiveSpectrumTab(std::move(p3protocol)), p9(std::move(p9protocol)), m_acc(kChannels, kDistribution)
{
    // One signal, two slots in this order: the record is summed before it is summarised.
    if (p9) {
        connect(p9.get(), &P9Protocol::spectrumData, this, &VN3DeviceUI::spectrumData);
        connect(p9.get(), &P9Protocol::spectrumData, this, &VN3DeviceUI::refreshSpectrumSummary);
    }
}

VN3DeviceUI::~VN3DeviceUI()
{
    // The protocol object is shared and may outlive the tab. QObject would drop the connections
    // itself, but only in the base destructor, when m_acc is already gone; cutting them here keeps
    // a late record from reaching a half-destroyed tab.
    if (p9) disconnect(p9.get(), nullptr, this, nullptr);
    writeSettings();
}

QString VN3DeviceUI::devClass() const { return QStringLiteral("VN-3"); }

Spectrum VN3DeviceUI::toSpectrum(const P9_mca_spect &r)
{
    QVector<int> counts(kChannels);
    for (int i = 0; i < kChannels; ++i) counts[i] = r.counts[i];
    return Spectrum(counts, r.live_time, r.clock_time, r.total_count, 0, 0.0f);
}

void VN3DeviceUI::createUI(DevicePanel &)
{
    ui->setupUi(this);
    placeCommands({
        Command::iconButton(QStringLiteral(":/icons/settings.png"), tr("Parameters"), 0, 0, [this] { parameters(); }),
        Command::iconButton(QStringLiteral(":/icons/restart.png"), tr("Restart instrument"), 0, 1,
                            [this] { restart(); }),
        {tr("Preferences"), 1, 0, 2, [this] { preferences(); }},
        Command::line(2),
        Command::iconButton(QStringLiteral(":/icons/measure.png"), tr("Start measure"), 3, 0,
                            [this] { startMeasure(); }),
        Command::iconButton(QStringLiteral(":/icons/stop_measure.png"), tr("Stop measure"), 3, 1,
                            [this] { stopMeasure(); }),
        {tr("Search peaks"), 4, 0, 1, [this] { searchPeaks(); }},
        {tr("Spectrum histogram"), 4, 1, 1, [this] { spectrumHistogram(); }},
    });
    addSpectrumPanel(kChannels, devClass(),
                     {tr(ACC_SPEC_NAME), tr(SINGLE_SPEC_NAME), tr(COUNT_DISTIB_NAME), tr(COUNT_HISTOGRAM_NAME)});
    m_graph->spect[0].channels = kChannels;
    m_graph->spect[1].channels = kChannels;
    m_graph->spect[2].channels = kDistribution;
    refreshSummary();
    readSettings();
}

void VN3DeviceUI::refreshSummary()
{
    if (!isFormBuilt() || !p3) return;
    SummaryRefresh refresh(p3.get());
    QString serial, fw;
    // Every value keeps the result of its own read beside it, and the row gets both, so one failed
    // read does not pass for a real value in its row.
    const bool serialOk = refresh.read([&] { return p3->getSerial(serial); });
    const bool fwOk = refresh.read([&] { return p3->getFWVersion(fw); });
    P3Protocol::Revision rev;
    const bool revOk = refresh.read([&] { return p3->getModelRev(rev); });
    QDateTime time;
    const bool timeOk = refresh.read([&] { return p3->getTime(time); });

    SummaryRows rows;
    rows.add(tr("Serial no."), serialOk, serial);
    rows.add(tr("FW version"), fwOk, fw);
    // The generation has one model.
    rows.add(tr("Model"), revOk, P9Protocol::getModelName(rev.byte(0)), QString(), P9Protocol::getModelName(0));
    rows.add(tr("Time"), timeOk, time.toString(Qt::TextDate));
    refresh.show(ui->device_summary, rows);
}

void VN3DeviceUI::spectrumData(std::shared_ptr<P9_mca_spect> record)
{
    // Records keep coming outside a measurement and may come before createUI() has made the graph;
    // both kinds are dropped here without touching the sums.
    if (!record || !m_graph || !m_measuring) return;
    const Spectrum s = toSpectrum(*record);
    m_acc.addSpectrum(s);
    // The record's total is a signed count.
    m_acc.addTotal(int32_t(record->total_count));
    // Each layer carries the latest record's times; the summary has the sums.
    LiveAccumulator::Slots where;
    where.latestTimes = true;
    m_acc.show(*m_graph, s, where);
    showPeaksWhenWanted(QLatin1String(kMeasurePeaks));
}

// Relies on spectrumData() having added the same record already: the figures come from m_acc, and
// the record itself is only tested for null.
void VN3DeviceUI::refreshSpectrumSummary(std::shared_ptr<P9_mca_spect> record)
{
    if (!isFormBuilt() || !record || !m_measuring) return;
    QTreeWidget *t = ui->spectrum_summary;
    t->clear();
    // The rows divide by 1000 in integers, so a live sum of 900000 shows as 900 [ms]. With a clock
    // sum of 1000000 the dead time is (1 - 0.9) * 100, shown as 10.00 [%].
    const unsigned long long live = m_acc.liveTime(), clock = m_acc.clockTime();
    addSummaryRow(t, tr("Live time"), QStringLiteral("%1 [ms]").arg(live / 1000));
    addSummaryRow(t, tr("Clock time"), QStringLiteral("%1 [ms]").arg(clock / 1000));
    // No clock time yet: no dead time.
    addSummaryRow(t, tr("Dead time"),
                  clock ? QStringLiteral("%1 [%]").arg(double((1.0f - float(live) / float(clock)) * 100.0f), 0, 'f', 2)
                        : QString());
    addSummaryRow(t, tr("Total count"), QString::number(m_acc.totalCount()));
    addSummaryRow(t, tr("Spec count"), QString::number(m_acc.channelSum()));
    resizeSummaryColumns(t);
}

void VN3DeviceUI::startMeasure()
{
    // A second press while the window is open starts the sums again through clearLive() and goes
    // on measuring.
    m_measuring = true;
    clearLive(m_acc);
    logMeasure(true, true);
}

void VN3DeviceUI::stopMeasure()
{
    // m_acc is not touched, so the last result can still be searched and read until the next
    // start.
    m_measuring = false;
    logMeasure(false, true);
}

void VN3DeviceUI::searchPeaks()
{
    if (!m_graph) return;
    SearchPeaksDialog(m_graph, m_panel->currentLayerId(), false, this).exec();
}

void VN3DeviceUI::spectrumHistogram()
{
    // The histogram is handed the protocol's signal, not m_acc, so its input does not pass through
    // the m_measuring test.
    runHistogram(p9.get(), &P9Protocol::spectrumData, nullptr);
}

void VN3DeviceUI::parameters()
{
    VN3Params page(p3, p9, perm());
    page.show(devClass());
}

void VN3DeviceUI::uploadFirmware()
{
    // exec() blocks until the wizard closes, and the delete that follows frees it at once; as a
    // child of this tab it would otherwise stay until the tab goes.
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("vn3.mfw"), 7, 262144, devClass(), 1, 64);
    wizard->exec();
    delete wizard;
}

void VN3DeviceUI::preferences()
{
    runPreferences({DevicePreferences::check(tr("Show peaks during measurement"), QLatin1String(kMeasurePeaks))},
                   false);
}
