/*
 * Builds the VN-20A's device tab and moves data between the instrument and the tab's widgets.
 * createUI() makes the command buttons, the spectrum panel and the stored-data page, and connects
 * the P14Protocol signals last, so that the receiving slots find their widgets ready. Spectra and
 * counts from those signals are drawn into the graph slot given by Layer, while the buttons send
 * commands the other way. m_stop_sent ties the two directions together: startMeasure() clears it,
 * and accumulatedSpectrumData() sets it when it stops a finished accumulation. p14 may be null and
 * is tested before each call through it.
 */
#include "instruments/vn20a/vn20a_device_ui.h"

#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/delayed_call.h"
#include "deviceui/item_model_utils.h"
#include "instruments/common/tabs/handheld_summary.h"
#include "instruments/common/live/layers.h"
#include "instruments/vn20a/vn20a_data.h"
#include "instruments/vn20a/vn20a_method_calib_widget.h"
#include "instruments/vn20a/vn20a_params.h"
#include "protocols/hh_protocol.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

using live::LiveLayers;

namespace {

const int kChannels = 1024;
const int kSummaryDelayMs = 1000;
// The samples of an accumulation the tab starts, as on the HZ-8.
const int kAccumulationSamples = 300;

} // namespace

VN20ADeviceUI::VN20ADeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P14Protocol> p14protocol)
    : P3BaseDeviceUI(std::move(p3protocol)), p14(std::move(p14protocol))
{
    m_history.reset(kHistoryStart, 0);
}

VN20ADeviceUI::~VN20ADeviceUI()
{
    // Disconnected before anything is deleted, so that no spectrum or count reaches a slot while
    // the tab is being taken down.
    for (const QMetaObject::Connection &c : m_protocol_connections) disconnect(c);
    writeSettings();
    delete m_method_dialog;
    m_method_dialog = nullptr;
    delete m_panel;
    m_panel = nullptr;
    // The graph belongs to the panel just deleted. The live-data slots take a null m_graph as the
    // sign that there is nothing to draw on.
    m_graph = nullptr;
}

QString VN20ADeviceUI::devClass() const { return QStringLiteral("VN-20A"); }

void VN20ADeviceUI::createUI(DevicePanel &)
{
    ui->setupUi(this);
    auto *grid = new QGridLayout(ui->commands_box);
    QWidget *box = ui->commands_box;
    auto *parametersButton = new QPushButton(tr("Parameters"), box);
    auto *restartButton = new QPushButton(tr("Restart"), box);
    auto *upgradeButton = new QPushButton(tr("Upgrade firmware"), box);
    auto *methodButton = new QPushButton(tr("Method calibration"), box);
    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Rows 0 and 3 stay empty.
    grid->addWidget(parametersButton, 1, 0, 1, 2);
    grid->addWidget(restartButton, 2, 0, 1, 2);
    grid->addWidget(upgradeButton, 4, 0, 1, 2);
    grid->addWidget(methodButton, 5, 0, 1, 2);
    grid->addWidget(line, 6, 0, 1, 2);
    connect(parametersButton, &QPushButton::clicked, this, &VN20ADeviceUI::parameters);
    connect(restartButton, &QPushButton::clicked, this, [this] { restart(); });
    connect(upgradeButton, &QPushButton::clicked, this, &VN20ADeviceUI::uploadFirmware);
    connect(methodButton, &QPushButton::clicked, this, &VN20ADeviceUI::methodCalibrations);
    connect(ui->refresh_button, &QPushButton::clicked, this, &VN20ADeviceUI::refreshSummary);

    // Made without a parent; the splitter takes ownership when the panel is added to it below. The
    // Layer values serve both as layer numbers here and as graph slots in showSpectrum() and
    // totalData(), so the two uses have to stay in step.
    m_panel = new SpecPan(nullptr, 1, kChannels, QString(), false, 2, true);
    m_panel->addNamedLayer(tr("Accumulated spectrum"), Accumulated, kChannels, 0, false);
    m_panel->addNamedLayer(tr("Single spectrum"), Single, kChannels, 0, false);
    m_panel->addNamedLayer(tr("Counts"), Counts, kChannels, 0, true);
    m_panel->graph->setYCaption(tr("value"), size_t(Counts));
    m_panel->graph->setXCaption(tr("time"), size_t(Counts));
    m_panel->setLayerButtons(Accumulated, {tr("Start Accumulate"), tr("Stop Accumulate")});
    m_panel->setLayerButtons(Single, {tr("Start"), tr("Stop")});
    m_panel->setLayerButtons(Counts, {tr("Start"), tr("Stop")});
    m_panel->switchToLayer(int(Accumulated));
    // The layer buttons start and stop what they show as the HZ-8's do: the
    // accumulation, or the instrument's stream of single spectra or counts.
    LiveLayers::Actions actions;
    actions.startAccumulation = [this] { startMeasure(); };
    actions.stopAccumulation = [this] { stopMeasure(); };
    actions.setEventFilter = [this](int filter) {
        if (p14) p14->setEventFilter(filter);
    };
    m_layers = new LiveLayers(m_panel->graph, actions, LiveLayers::NewestFirst, this);
    // The instrument streams single spectra and counts until told otherwise, and
    // the tab leaves them streaming whatever layer or page is shown: Start and Stop
    // add and take away their own layer's stream only.
    m_layers->keepStreams(LiveLayers::FilterSingle | LiveLayers::FilterCounts);
    // The tab's three layers as the handheld layers they stand for.
    m_layers->follow(m_panel, {LiveLayers::Accumulated1024, LiveLayers::Single1024, LiveLayers::Counts});
    m_graph = m_panel->graph;
    ui->splitter->addWidget(m_panel);

    m_data = new VN20AData(p3, p14);
    ui->tab_widget->addTab(m_data, tr("Stored data"));

    finishForm(true);

    // Without a P14 protocol the tab is still built, but it receives no live data.
    if (!p14) return;
    P14Protocol *p = p14.get();
    m_protocol_connections = {
        connect(p, &P14Protocol::spectrumData, this, &VN20ADeviceUI::spectrumData),
        connect(p, &P14Protocol::accumulatedSpectrumData, this, &VN20ADeviceUI::accumulatedSpectrumData),
        connect(p, &P14Protocol::totalData, this, &VN20ADeviceUI::totalData),
    };
}

// ---- Summary -------------------------------------------------------------------------------

void VN20ADeviceUI::refreshSummary()
{
    // Each value is read on its own, and its success flag goes with it into the rows, so one
    // failed read does not stop the others from being shown.
    if (!isFormBuilt() || !p14) return;
    // A read that failed keeps what its row shows.
    SummaryRefresh refresh(p14.get());
    QString version, serial;
    const bool haveVersion = refresh.read([&] { return tabs::readFirmwareVersion<P14_versions>(*p14, version); });
    const bool haveSerial = refresh.read([&] { return tabs::readSerial(p3.get(), serial); });
    QDateTime time;
    const bool haveTime = refresh.read([&] { return tabs::readTime(p3.get(), time); });
    // Zeroed because P14_is_stabilised() below is evaluated even when the status read failed;
    // haveStatus then marks the row as not read.
    auto status = tabs::zeroed<P14_status>();
    const bool haveStatus = refresh.read([&] { return p14->getStatus(status); });

    SummaryRows rows;
    rows.add(tr("Model"), true, devClass());
    // Shows four characters from position 4 on: "ABCD1234" gives "1234", and a serial of four
    // characters or fewer gives an empty text.
    rows.add(tr("Serial no."), haveSerial, serial.mid(4, 4));
    rows.add(tr("FW version"), haveVersion, version);
    rows.add(tr("Time"), haveTime, time.isValid() ? time.toString(Qt::TextDate) : QString());
    rows.add(tr("Stabilized"), haveStatus, P14_is_stabilised(status) ? QStringLiteral("Yes") : QStringLiteral("No"));
    refresh.show(ui->device_summary, rows);
}

// ---- Live data -----------------------------------------------------------------------------

void VN20ADeviceUI::showSpectrum(int slot, const Spectrum &s)
{
    m_graph->liveData(LiveLayers::clampTime(s.liveTime()), LiveLayers::clampTime(s.clockTime()), s.data(), slot);
    m_graph->setFwhm(s.fwhmCs137(), slot);
}

void VN20ADeviceUI::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    // The layer was set up for kChannels channels, so a single spectrum of another size is dropped
    // whole.
    if (!m_graph || !spectrum || spectrum->channels() != kChannels) return;
    showSpectrum(Single, *spectrum);
}

void VN20ADeviceUI::accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!m_graph || !spectrum) return;
    // A spectrum of another size is not drawn, yet it still moves the progress bar and can still
    // trigger the stop below.
    if (spectrum->channels() == kChannels) showSpectrum(Accumulated, *spectrum);
    // The range first: a value outside the old range would not be taken.
    ui->meas_progress->setMaximum(std::max(spectrum->totalSample(), 0));
    ui->meas_progress->setValue(spectrum->actSample());
    // The instrument keeps sending the last sample until it is stopped: one stop
    // for each accumulation that completes.
    if (!LiveLayers::isComplete(*spectrum)) {
        // An incomplete spectrum means an accumulation is running, so the stop is armed again even
        // if startMeasure() did not start it. With 300 samples, an incomplete spectrum clears the
        // flag, the first complete one sends the stop and sets it, and repeats of that last one
        // return early.
        m_stop_sent = false;
        return;
    }
    if (m_stop_sent) return;
    m_stop_sent = true;
    if (p14) p14->stopAccumulatedSpectrum();
}

void VN20ADeviceUI::totalData(std::shared_ptr<P14_total_data> total)
{
    if (!m_graph || !total) return;
    // Only counter1 of the totals is plotted. The whole history is handed to the graph each time,
    // with both times 0 because a count curve has no live or clock time.
    m_history.pushNewest(total->counter1);
    m_graph->liveData(0, 0, m_history.toVector(), Counts);
}

// ---- Commands ------------------------------------------------------------------------------

void VN20ADeviceUI::startMeasure()
{
    // Cleared before the request, so that a stop sent for the previous accumulation cannot
    // suppress the one this accumulation needs, even if the first spectrum seen is already
    // complete.
    m_stop_sent = false;
    if (p14) p14->startAccumulatedSpectrum(kAccumulationSamples);
}

void VN20ADeviceUI::stopMeasure()
{
    if (p14) p14->stopAccumulatedSpectrum();
}

void VN20ADeviceUI::purgeRecords() {}

void VN20ADeviceUI::preferences() {}

void VN20ADeviceUI::parameters()
{
    VN20AParams page(p3, p14, perm());
    // The summary is read again one second after the page reports true, and not at all when it
    // reports false.
    if (page.show(devClass())) callAfter(kSummaryDelayMs, this, [this] { refreshSummary(); });
}

void VN20ADeviceUI::uploadFirmware()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("hz8.mfw"), 14,
                                            static_cast<unsigned long long>(-1), devClass(), 1, 64);
    wizard->exec();
    // exec() returns only when the wizard has finished, so it can be deleted directly here.
    delete wizard;
}

VN20AMethodCalibrationWidget *VN20ADeviceUI::newMethodDialog()
{
    // Overwrites m_method_dialog without looking at it: callers run releaseMethodDialog() first,
    // or the earlier dialog would stay alive with its signal still connected.
    m_method_dialog = new VN20AMethodCalibrationWidget(p14, this);
    connect(m_method_dialog, &VN20AMethodCalibrationWidget::method_calib, this, &VN20ADeviceUI::method_calib_page);
    return m_method_dialog;
}

void VN20ADeviceUI::releaseMethodDialog()
{
    if (!m_method_dialog) return;
    // The dialog may be the sender whose handler is still running.
    m_method_dialog->disconnect(this);
    // deleteLater() leaves the dialog alive until the event loop runs again, so it is hidden now.
    // The pointer is cleared as well, which keeps the destructor from deleting it a second time.
    m_method_dialog->hide();
    m_method_dialog->deleteLater();
    m_method_dialog = nullptr;
}

void VN20ADeviceUI::methodCalibrations()
{
    releaseMethodDialog();
    VN20AMethodCalibrationWidget *dialog = newMethodDialog();
    P14_calibration_method_name names;
    std::memset(&names, 0, sizeof names);
    int status = -1;
    // The names are read only to find out whether the instrument answers; showPage(1) reads them
    // again for the list. On failure the new dialog stays hidden, and the next call or the
    // destructor disposes of it. Status starts at -1, so only an answer that sets it to 0 counts.
    if (!p14 || !p14->getCalibrationMethodNames(names, status) || status != 0) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not read from unit!\n Please wait..."),
                              QMessageBox::Ok);
        return;
    }
    dialog->showPage(1);
    dialog->show();
}

void VN20ADeviceUI::method_calib_page(int page)
{
    // Reached from the dialog's own method_calib signal: the sender is replaced by a fresh dialog,
    // which for page 2 calls readSettings() before it uses the method's slot and name.
    releaseMethodDialog();
    VN20AMethodCalibrationWidget *dialog = newMethodDialog();
    dialog->showPage(page);
    dialog->show();
}
