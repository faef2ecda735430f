/*
 * Builds the device tab for the VN and HZ Mk2 instruments and routes user commands and live
 * spectra between the form and the P22 protocol. createUI runs first: it lays out the command
 * buttons, adds the live layers and the extra pages, resolves the model name and only then
 * connects the spectrum signals. Arriving spectra go through showMeasured, which draws them and
 * reports completion, so that the handlers can end an accumulation or an assay. The model name
 * held in m_model is shared by the summary, the parameters page and the firmware wizard, and is
 * read again after the parameters page reports success.
 */
#include "instruments/vn8mk2/vn8mk2_device_ui.h"

#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "device/spectrum.h"
#include "deviceui/delayed_call.h"
#include "deviceui/item_model_utils.h"
#include "instruments/common/tabs/handheld_commands.h"
#include "instruments/common/tabs/handheld_summary.h"
#include "instruments/common/live/layers.h"
#include "instruments/vn8mk2/vn8mk2_data.h"
#include "instruments/vn8mk2/vn8mk2_live_screen.h"
#include "instruments/vn8mk2/vn8mk2_method_calib_widget.h"
#include "instruments/vn8mk2/vn8mk2_params.h"
#include "instruments/vn8mk2/vn8mk2_user_nuclib_widget.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/specpan.h"

#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstring>

using tabs::HandheldTabFrame;

using live::LiveLayers;

namespace {

// Used both as the requested sample count and as the first progress maximum, so the bar and the
// request agree before any spectrum arrives.
const int kAccumulationSamples = 300;
// Width handed to the peak search when the instrument's own value cannot be read.
const float kDefaultFwhm = 8.0f;
const int kSummaryDelayMs = 1000;

} // namespace

VN8MK2DeviceUI::VN8MK2DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P22Protocol> p22protocol)
    : HandheldTabFrame(std::move(p3protocol)), p22(std::move(p22protocol)), m_methods([this] {
          // The lambda reads p22 when it runs, so it gets the member; the constructor's parameter
          // has been moved from by then. Each widget made here reports its page choice back
          // through method_calib_page.
          auto *d = new VN8MK2MethodCalibrationWidget(p22, this);
          connect(d, &VN8MK2MethodCalibrationWidget::method_calib, this, &VN8MK2DeviceUI::method_calib_page);
          return d;
      })
{}

// Torn down here and not left to the base destructor, because p22 and m_methods still exist while
// this body runs and are gone once the base destructor starts.
VN8MK2DeviceUI::~VN8MK2DeviceUI() { tearDown(); }

QString VN8MK2DeviceUI::devClass() const { return m_model; }

// Maps the instrument's model code to its display name: code 3 gives "VN-8 Mk2", while code 9
// gives an empty string, which devName takes as "keep the current name".
QString VN8MK2DeviceUI::modelName(uint32_t code)
{
    switch (code) {
    case 1: return QStringLiteral("VN-5 Mk2");
    case 2: return QStringLiteral("VN-6 Mk2");
    case 3: return QStringLiteral("VN-8 Mk2");
    case 4: return QStringLiteral("HZ-5 Mk2");
    case 5: return QStringLiteral("HZ-6 Mk2");
    default: return QString();
    }
}

P22_params VN8MK2DeviceUI::readParams(bool *ok) const { return tabs::readParams<P22_params>(p22.get(), ok); }

void VN8MK2DeviceUI::createUI(DevicePanel &)
{
    // Decided once, while the form is built; refreshSummary does not revisit the button it
    // controls.
    const bool identification = (P22_options(readParams()) & P22_OPTION_IDENTIFY) != 0;

    ui->setupUi(this);
    auto *grid = new QGridLayout(ui->commands_box);
    QWidget *box = ui->commands_box;
    auto *parametersButton = new QPushButton(tr("Parameters"), box);
    auto *restartButton = new QPushButton(tr("Restart"), box);
    auto *upgradeButton = new QPushButton(tr("Upgrade firmware"), box);
    auto *peaksButton = new QPushButton(tr("Search peaks"), box);
    auto *nuclibButton = new QPushButton(tr("User nuclide library"), box);
    auto *deleteButton = new QPushButton(tr("Delete database"), box);
    // Made as the other commands are, but not offered.
    m_method_button = new QPushButton(tr("Method calibration"), box);
    // The button is a child of the box but has no grid cell, so without this it would appear over
    // the other commands.
    m_method_button->hide();
    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    grid->addWidget(parametersButton, 0, 0, 1, 2);
    grid->addWidget(restartButton, 1, 0, 1, 2);
    grid->addWidget(upgradeButton, 2, 0, 1, 2);
    grid->addWidget(line, 3, 0, 1, 2);
    grid->addWidget(peaksButton, 4, 0, 1, 2);
    // The next free grid row. With identification the library button takes row 5 and the delete
    // button row 6; without it the delete button moves up to row 5 and leaves no gap.
    int row = 5;
    if (identification)
        grid->addWidget(nuclibButton, row++, 0, 1, 2);
    else
        nuclibButton->hide();
    grid->addWidget(deleteButton, row, 0, 1, 2);

    connect(parametersButton, &QPushButton::clicked, this, &VN8MK2DeviceUI::parameters);
    connect(restartButton, &QPushButton::clicked, this, [this] { restart(); });
    connect(upgradeButton, &QPushButton::clicked, this, &VN8MK2DeviceUI::uploadFirmware);
    connect(peaksButton, &QPushButton::clicked, this, &VN8MK2DeviceUI::searchPeaks);
    connect(nuclibButton, &QPushButton::clicked, this, &VN8MK2DeviceUI::userNuclib);
    connect(deleteButton, &QPushButton::clicked, this, &VN8MK2DeviceUI::deleteDatabase);
    connect(m_method_button, &QPushButton::clicked, this, &VN8MK2DeviceUI::methodCalibrations);
    connect(ui->refresh_button, &QPushButton::clicked, this, &VN8MK2DeviceUI::refreshSummary);

    LiveLayers::Actions actions;
    actions.startAccumulation = [this] { startMeasure(); };
    actions.stopAccumulation = [this] { stopMeasure(); };
    actions.setEventFilter = [this](int filter) {
        if (p22) p22->setEventFilter(filter);
    };
    addLiveLayers(actions);

    m_data = new VN8MK2Data(p3, p22);
    m_live_screen = new VN8MK2LiveScreen(p3, p22);
    // The screen is never fetched: a change of page leaves it alone.
    addPages(m_data, &VN8MK2Data::tabSwitched, m_live_screen, false);

    devName();
    finishForm(false);

    // The spectrum handlers are connected only past this point, which is why they call p22 without
    // checking it.
    if (!p22) return;
    P22Protocol *p = p22.get();
    followLiveSignals(p, TwentyHzLine::DebugStream);
    holdConnections({
        connect(p, &P22Protocol::accumulatedSpectrumData, this, &VN8MK2DeviceUI::accumulatedSpectrumData),
        connect(p, &P22Protocol::assaySpectrumData, this, &VN8MK2DeviceUI::assaySpectrumData),
        connect(p, &P22Protocol::identSpectrumData, this, &VN8MK2DeviceUI::identSpectrumData),
    });
}

void VN8MK2DeviceUI::devName()
{
    bool ok = false;
    // The read fills ok before the next statement tests it; both the flag and a known code are
    // needed to replace m_model.
    const QString name = modelName(P22_model(readParams(&ok)));
    // An unknown code or a failed read keeps the name the tab had.
    if (ok && !name.isEmpty()) m_model = name;
}

// ---- Summary ---------------------------------------------------------------------------

void VN8MK2DeviceUI::refreshSummary()
{
    if (!isFormBuilt() || !p22) return;
    // Every read is checked: a read that failed keeps what its rows show.
    SummaryRefresh refresh(p22.get());
    const tabs::IdentityReads<P22_params, P22_versions> id(refresh, p22.get(), p3.get());
    const P22_params &params = id.params;
    const bool haveParams = id.haveParams;
    auto memory = tabs::zeroed<P22_memory_usage>();
    const bool haveMemory = refresh.read([&] { return p22->getMemoryUsage(memory); });
    auto status = tabs::zeroed<P22_status>();
    const bool haveStatus = refresh.read([&] { return p22->getStatus(status); });

    // Decoded even after a failed read; the rows built from it carry haveParams, which tells
    // whether the values count.
    const uint32_t options = P22_options(params);
    // With both options set, a "VN-8 Mk2" is shown as "VN-8 Mk2 GN".
    QString model = devClass() + QLatin1Char(' ');
    if (options & P22_OPTION_GM) model += QLatin1Char('G');
    if (options & P22_OPTION_NEUTRONS) model += QLatin1Char('N');
    QStringList detectors;
    if (options & P22_OPTION_NAI) detectors << QStringLiteral("NaI (2x2)");
    if (options & P22_OPTION_BGO) detectors << QStringLiteral("BGO (2x2)");

    SummaryRows rows;
    // value() returns an empty string past the end of the list, so one detector, or none, needs no
    // special case. With BGO alone, BGO moves into the visible first column.
    rows.add(tr("Model"), haveParams, model, QString(), devClass());
    // The second detector stays in a column the list does not show.
    rows.add(tr("Detector"), haveParams, detectors.value(0), detectors.value(1));
    // Characters 5 to 8 of the serial, the same part the stored data page uses for its export
    // folder: "12345678" gives "5678".
    rows.add(tr("Serial no."), id.haveSerial, id.serial.mid(4, 4));
    rows.add(tr("FW version"), id.haveVersion, id.version);
    rows.add(tr("Time"), id.haveTime, id.time.toString(Qt::TextDate));
    rows.add(tr("Stabilized"), haveStatus, P12_is_stabilised(status) ? QStringLiteral("Yes") : QStringLiteral("No"));
    rows.add(tr("High voltage"), haveParams, QStringLiteral("%1 V").arg(tabs::generalNumber(P22_high_voltage(params))));
    rows.add(tr("Gain"), haveParams, tabs::generalNumber(P22_gain(params)));
    // A null pointer stands for a failed memory read; the two flags combine the parameter read
    // with the identify and assay options.
    tabs::addUsageRows(rows, haveMemory ? &memory : nullptr,
                       SummaryRows::shownIf(haveParams, (options & P22_OPTION_IDENTIFY) != 0),
                       SummaryRows::shownIf(haveParams, (options & P22_OPTION_ASSAY) != 0));
    refresh.show(ui->device_summary, rows);
}

// ---- Live data -------------------------------------------------------------------------

bool VN8MK2DeviceUI::showMeasured(const Spectrum &spectrum)
{
    // Accumulation, assay and identification all draw into this one layer and share the progress
    // bar.
    liveLayers()->show(LiveLayers::Accumulated, spectrum);
    // The maximum must come before the value, because QProgressBar ignores a value outside its
    // range. After startMeasure set 300, sample 400 of 600 would be dropped if the value were set
    // first.
    ui->meas_progress->setMaximum(spectrum.totalSample());
    ui->meas_progress->setValue(spectrum.actSample());
    return LiveLayers::isComplete(spectrum);
}

void VN8MK2DeviceUI::accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!graph() || !liveLayers() || !spectrum) return;
    // The stop is sent from here once the spectrum is complete; until then each arriving spectrum
    // only updates the display.
    if (showMeasured(*spectrum)) p22->stopAccumulatedSpectrum();
}

void VN8MK2DeviceUI::assaySpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!graph() || !liveLayers() || !spectrum) return;
    if (showMeasured(*spectrum)) p22->stopAssay();
}

void VN8MK2DeviceUI::identSpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!graph() || !liveLayers() || !spectrum) return;
    // The completion result is ignored: no stop command is sent for an identification.
    showMeasured(*spectrum);
}

// ---- Measurements and layers -------------------------------------------------------------

void VN8MK2DeviceUI::startMeasure()
{
    ui->meas_progress->setValue(0);
    ui->meas_progress->setMaximum(kAccumulationSamples);
    if (p22) p22->startAccumulatedSpectrum(kAccumulationSamples);
}

void VN8MK2DeviceUI::stopMeasure()
{
    // Only the bar is reset; the last spectrum drawn stays in its layer.
    ui->meas_progress->setValue(0);
    if (p22) p22->stopAccumulatedSpectrum();
}

// ---- Commands -----------------------------------------------------------------------------

void VN8MK2DeviceUI::methodCalibrations() { m_methods.openList<P22_calibration_method_name>(this, p22.get()); }

void VN8MK2DeviceUI::method_calib_page(int page) { m_methods.openPage(page); }

void VN8MK2DeviceUI::parameters()
{
    VN8MK2Params page(p3, p22, perm());
    if (page.show(devClass())) {
        // The page may have changed the model code.
        devName();
        // The summary is read after a delay of one second, and devName has already run, so the
        // rows are built with the new name. refreshSummary checks again that the form is built
        // when the call arrives.
        callAfter(kSummaryDelayMs, this, [this] { refreshSummary(); });
    }
}

void VN8MK2DeviceUI::uploadFirmware()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("vn8mk2.mfw"), 23,
                                            static_cast<unsigned long long>(-1), devClass(), 1, 64);
    // Must precede exec(), which does not return until the wizard is closed.
    wizard->setP22Protocol(p22);
    wizard->exec();
    delete wizard;
}

void VN8MK2DeviceUI::deleteDatabase()
{
    // Without p22 the lambda returns false, so a missing protocol counts as a failed deletion.
    tabs::deleteRecords(this, tr("Delete database"), tr("Do you really want to delete records?"),
                        [this] { return p22 && p22->deleteRecord(0, 0, 1, 0); });
}

void VN8MK2DeviceUI::userNuclib()
{
    // Created without a parent, so the delete below is what frees it.
    auto *dialog = new VN8MK2UserNuclibWidget(p3, p22, perm(), nullptr);
    dialog->execute();
    delete dialog;
}

void VN8MK2DeviceUI::searchPeaks()
{
    if (!graph() || !spectrumPanel()) return;
    bool ok = false;
    const P22_params params = readParams(&ok);
    // BGO is offered for the BGO detector option, whatever the model.
    const bool offerBgo = ok && (P22_options(params) & P22_OPTION_BGO) != 0;
    // If the parameters cannot be read, the dialog still opens, with a width of 8.0 and without
    // the BGO choice.
    SearchPeaksDialog dialog(graph(), spectrumPanel()->currentLayerId(), offerBgo,
                             ok ? P22_search_fwhm(params) : kDefaultFwhm, this);
    dialog.exec();
}
