/*
 * Builds the probe's tab and keeps it in step with the probe. createUI makes the buttons, graph
 * layers and data page, connects the spectrum signal and then starts a measurement. From then on
 * each record reaches OnSpectrumData, which adds to the two sums, redraws the graph and replaces
 * the summary, while refreshSummary fills the same summary from separate queries. Button states
 * change only after the probe accepted a command or reported its state. The widget pointers are
 * null until createUI has run, so methods that can be called earlier test them.
 */
#include "instruments/f77av2/f77av2_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"
#include "instruments/f77av2/f77av2_accum.h"
#include "instruments/f77av2/f77av2_data.h"
#include "instruments/f77av2/f77av2_params.h"
#include "instruments/f77av2/f77av2_records.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstring>

using live::LiveAccumulator;

F77AV2DeviceUI::F77AV2DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P17Protocol> p17protocol)
    : P3BaseDeviceUI(std::move(p3protocol)),
      p17(std::move(p17protocol)),
      m_acc{LiveAccumulator(P17_CHANNELS), LiveAccumulator(P17_CHANNELS)}
{
    // The trend starts at its full starting length with zeros, so the dose-rate curve has a width
    // before the first record.
    m_trend.reset(kTrendStart, 0.0f);
}

F77AV2DeviceUI::~F77AV2DeviceUI()
{
    // p17 is shared and can outlive the tab, so its signals are cut before the tab is taken down.
    if (p17) disconnect(p17.get(), nullptr, this, nullptr);
    writeSettings();
}

// Hands ok back unchanged, so a command can be sent, logged and tested in one condition.
bool F77AV2DeviceUI::logged(const QString &what, bool ok)
{
    if (!ok) Console::log(DEV_LOG, what + QStringLiteral(": FAILED"));
    return ok;
}

void F77AV2DeviceUI::createUI(DevicePanel &)
{
    ui->setupUi(this);
    QWidget *box = ui->commands_box;
    auto *grid = new QGridLayout(box);
    auto *paramsButton = new QPushButton(tr("Params"), box);
    auto *firmwareButton = new QPushButton(tr("Upload firmware"), box);
    auto *restartButton = new QPushButton(tr("Restart"), box);
    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_start = new QPushButton(tr("Start meas"), box);
    m_stop = new QPushButton(tr("Stop meas"), box);
    m_start_log = new QPushButton(tr("Start logging"), box);
    m_stop_log = new QPushButton(tr("Stop logging"), box);
    auto *accumButton = new QPushButton(tr("Create accum. spectrum"), box);
    grid->addWidget(paramsButton, 0, 0, 1, 2);
    grid->addWidget(firmwareButton, 1, 0, 1, 2);
    grid->addWidget(restartButton, 2, 0, 1, 2);
    grid->addWidget(line, 3, 0, 1, 2);
    grid->addWidget(m_start, 4, 0);
    grid->addWidget(m_stop, 4, 1);
    grid->addWidget(m_start_log, 5, 0);
    grid->addWidget(m_stop_log, 5, 1);
    grid->addWidget(accumButton, 6, 0, 1, 2);

    connect(paramsButton, &QPushButton::clicked, this, [this](bool) { parameters(); });
    connect(firmwareButton, &QPushButton::clicked, this, [this](bool) { uploadFirmware(); });
    connect(restartButton, &QPushButton::clicked, this, [this](bool) { restart(); });
    connect(m_start, &QPushButton::clicked, this, &F77AV2DeviceUI::startMeas);
    connect(m_stop, &QPushButton::clicked, this, &F77AV2DeviceUI::stopMeas);
    connect(m_start_log, &QPushButton::clicked, this, &F77AV2DeviceUI::startLog);
    connect(m_stop_log, &QPushButton::clicked, this, &F77AV2DeviceUI::stopLog);
    connect(accumButton, &QPushButton::clicked, this, &F77AV2DeviceUI::createAccumSpect);
    connect(ui->refresh_button, &QPushButton::clicked, this, &F77AV2DeviceUI::refreshSummary);
    ui->meas_progress->hide();

    m_panel = new SpecPan(nullptr, 1, P17_CHANNELS, devClass(), true, 2, false);
    // Ties each layer's name to its graph slot. OnSpectrumData draws by slot, so these must be the
    // slots it uses.
    struct Layer {
        const char *name;
        int slot;
    };
    const Layer layers[] = {{"Spectrum A", SpectrumA}, {"Spectrum B", SpectrumB}, {"Dose rate", DoseRate},
                            {"Accum Spect A", AccumA}, {"Accum Spect B", AccumB}};
    specGraphWidget *graph = m_panel->graph;
    for (const Layer &l : layers) {
        m_panel->addNamedLayer(QString::fromLatin1(l.name), l.slot, 0, 0, false);
        // The trend runs over samples, not channels, so it has its own captions and no energy in
        // the info panel. The unit here is a first value; refreshSummary replaces it with the one
        // set in the probe.
        if (l.slot == DoseRate) {
            graph->setYCaption(tr("nGy/hr"), size_t(l.slot));
            graph->setXCaption(tr("sample"), size_t(l.slot));
            graph->setInfoPanel(tr("sample"), QString(), tr("dose"), size_t(l.slot));
        } else {
            graph->setYCaption(tr("cnts"), size_t(l.slot));
            graph->setInfoPanel(tr("channel"), tr("energy"), tr("counts"), size_t(l.slot));
        }
    }
    // Finds the layer by name, so it must follow the loop that adds it.
    m_panel->switchToLayer(QStringLiteral("Spectrum A"));
    m_graph = graph;
    ui->splitter->addWidget(m_panel);
    ui->summary_tab_widget->removeTab(1);

    m_data = new F77AV2Data(p3, p17);
    ui->tab_widget->addTab(m_data, tr("Data"));

    // Read once: the live rows show it for every record.
    m_serial = p3 ? p3->getSerial() : QString();
    // Queued, so records are handled from this object's event loop and not inside the protocol's
    // emit. The shared pointer in the signal keeps the record alive until then.
    if (p17)
        connect(p17.get(), &P17Protocol::spectrumData, this, &F77AV2DeviceUI::OnSpectrumData, Qt::QueuedConnection);

    clearAccumulated();
    // If the probe refuses, both buttons stay enabled as they were made, and the operator can try
    // either.
    if (p17 && logged(tr("Start meas"), p17->startMeasure(999999))) {
        m_start->setEnabled(false);
        m_stop->setEnabled(true);
    }
    readSettings();
}

void F77AV2DeviceUI::clearAccumulated()
{
    m_acc[0].resetSpectrum();
    m_acc[1].resetSpectrum();
}

void F77AV2DeviceUI::setLoggingButtons(bool logging)
{
    // The buttons do not exist before createUI, and a call until then is simply dropped.
    if (!m_start_log || !m_stop_log) return;
    m_start_log->setEnabled(!logging);
    m_stop_log->setEnabled(logging);
}

void F77AV2DeviceUI::startMeas()
{
    // The sums go before the command is sent, so the first record of the new measurement meets
    // empty ones. They are gone even when the probe then refuses. The dose-rate trend is kept.
    clearAccumulated();
    if (!p17 || !logged(tr("Start meas"), p17->startMeasure(999999))) return;
    m_start->setEnabled(false);
    m_stop->setEnabled(true);
}

void F77AV2DeviceUI::stopMeas()
{
    // The sums are left as they are, so the result can still be viewed after the stop.
    if (!p17 || !logged(tr("Stop meas"), p17->stopMeasure())) return;
    m_start->setEnabled(true);
    m_stop->setEnabled(false);
}

void F77AV2DeviceUI::startLog()
{
    // The buttons switch at once on success. The next record or refresh sets them again from the
    // probe's own flag.
    if (p17 && logged(tr("Start logging"), p17->setLogging(1))) setLoggingButtons(true);
}

void F77AV2DeviceUI::stopLog()
{
    if (p17 && logged(tr("Stop logging"), p17->setLogging(0))) setLoggingButtons(false);
}

void F77AV2DeviceUI::parameters()
{
    // Lives only for this call, as show() runs the dialog to its end. perm() decides in there
    // which rows can be changed.
    F77AV2Params page(p3, p17, perm());
    page.show(devClass());
}

void F77AV2DeviceUI::uploadFirmware()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("f77av2.mfw"), 17,
                                            static_cast<unsigned long long>(-1), devClass(), 1, 64);
    wizard->exec();
    // exec() returns once the wizard is closed, so nothing uses it any more.
    delete wizard;
}

void F77AV2DeviceUI::createAccumSpect() { f77av2::createAccumSpectrum(this); }

void F77AV2DeviceUI::showRows(const QVector<QPair<QString, QString>> &rows)
{
    QTreeWidget *list = ui->device_summary;
    // The list is rebuilt for each record, which also removes the rows a refresh left there.
    list->clear();
    for (const auto &r : rows) addSummaryRow(list, r.first, r.second);
    resizeSummaryColumns(list);
}

void F77AV2DeviceUI::refreshSummary()
{
    // Can be called before the form is built or without a protocol, when there is nothing to fill
    // or ask.
    if (!isFormBuilt() || !p17 || !p3) return;
    SummaryRefresh refresh(p3.get());
    f77av2::StatusReading r;
    r.model = devClass();
    P3Protocol::Revision revision;
    r.haveRevision = refresh.read([&] { return p3->getModelRev(revision); });
    r.revision = revision.value;
    // Zeroed because a failed read may leave the record unfilled, and statusRows gets it either
    // way.
    std::memset(&r.status, 0, sizeof r.status);
    r.haveStatus = refresh.read([&] { return p17->getStatus(r.status); });
    // The serial number and version have no flag in the reading, so theirs are kept here for
    // readOf.
    const bool haveSerial = refresh.read([&] { return p3->getSerial(r.serial); });
    const bool haveVersion = refresh.read([&] { return p3->getFWVersion(r.version); });
    r.haveTime = refresh.read([&] { return p3->getTime(r.time); });
    P17_params params;
    std::memset(&params, 0, sizeof params);
    // Read only for the dose unit on the graph; no row depends on it.
    const bool haveParams = refresh.read([&] { return p17->getParams(params); });
    // Each row is as read as the record it comes from.
    const auto readOf = [&](const QString &label) {
        // Compares with the labels statusRows gives, so a label renamed there must be renamed
        // here. One that matches none falls through to the status flag.
        if (label == QLatin1String("Model")) return true;
        if (label == QLatin1String("Revision")) return r.haveRevision;
        if (label == QLatin1String("Serial no.")) return haveSerial;
        if (label == QLatin1String("FW version")) return haveVersion;
        if (label == QLatin1String("Time")) return r.haveTime;
        return r.haveStatus;
    };
    SummaryRows rows;
    for (const auto &row : f77av2::statusRows(r)) rows.add(row.first, readOf(row.first), row.second);
    // When show() returns false, the buttons and the caption stay as they were too.
    if (!refresh.show(ui->device_summary, rows)) return;
    // The zeroed status of a failed read would look like logging switched off, hence the test.
    if (r.haveStatus) setLoggingButtons(r.status.logging != 0);
    if (haveParams && m_graph) m_graph->setYCaption(f77av2::doseUnit(params.DRDoseUnits), size_t(DoseRate));
}

void F77AV2DeviceUI::OnSpectrumData(std::shared_ptr<P17_spect16d> record)
{
    // A record can be queued, but there is nothing to draw on before createUI.
    if (!record || !m_graph) return;
    const P17_spect16d &r = *record;
    setLoggingButtons(r.logging != 0);

    for (int d = 0; d < 2; ++d) {
        const P17_det_block &det = r.det[d];
        QVector<int> counts(P17_CHANNELS);
        // The spectrum takes int counts, so the channels are converted one at a time.
        for (int i = 0; i < P17_CHANNELS; ++i) counts[i] = det.spectrum[i];
        Spectrum live(counts, det.live_time, det.clock_time, 0, 0, r.fwhm[d]);
        // Must come before show(), so that the sum drawn already holds this record.
        m_acc[d].addSpectrum(live);
        LiveAccumulator::Slots where;
        where.accumulated = d == 0 ? AccumA : AccumB;
        where.single = d == 0 ? SpectrumA : SpectrumB;
        where.distribution = -1;
        where.series = -1;
        m_acc[d].show(*m_graph, live, where);
    }

    // One sample per record, so the horizontal axis counts records and not seconds.
    m_trend.pushNewest(r.dose_rate);
    // Passes at most the number of channels the graph can hold.
    m_graph->liveData(0, 0, m_trend.toVector(GRAPH_MAX_CHANNELS), DoseRate);

    // Uses the serial number read in createUI, which saves a query to the probe for each record.
    showRows(f77av2::liveRows(r, devClass(), m_serial));
}
