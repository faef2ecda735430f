/*
 * Builds and runs the instrument's device tab: the command column, the summary, the live spectra
 * and the stored-data and live-screen pages. createUI lays out the form first and connects the
 * protocol's signals last, and only if there is a P12 protocol. From then on spectra and status
 * arrive through slots that redraw the shared Accumulated layer and the background-stabilisation
 * buttons. Commands go the other way, from a button through a dialog or a question to p12. The
 * model name is cached in m_model, which updateDeviceName refreshes when the form is built and
 * after the parameters dialog reports a change.
 */
#include "instruments/hz8/hz8_device_ui.h"

#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/delayed_call.h"
#include "deviceui/item_model_utils.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/tabs/handheld_commands.h"
#include "instruments/common/tabs/handheld_summary.h"
#include "instruments/common/live/layers.h"
#include "instruments/hz8/hz8_data.h"
#include "instruments/hz8/hz8_live_screen.h"
#include "instruments/hz8/hz8_method_calib_widget.h"
#include "instruments/hz8/hz8_params.h"
#include "instruments/hz8/user_nuclib_widget.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/specpan.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

using tabs::HandheldTabFrame;

using live::LiveLayers;
using tabs::askDestructive;

namespace {

const char *const kGreen = "background-color:green";
const int kAccumulationSamples = 300;
// Stands in for the Cs-137 FWHM in searchPeaks when the parameters cannot be read.
const float kDefaultFwhm = 8.0f;
// Wait between an accepted parameters dialog and the summary being read again.
const int kSummaryDelayMs = 1000;

QString detectorName(int detector)
{
    // An unlisted code gives an empty text, so the Detector row then shows no name instead of a
    // wrong one.
    switch (detector) {
    case 0: return QStringLiteral("NaI (3x3)");
    case 1: return QStringLiteral("NaI S (2x2)");
    case 2: return QStringLiteral("BGO S (2x2)");
    default: return QString();
    }
}

} // namespace

HZ8DeviceUI::HZ8DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P12Protocol> p12protocol)
    : HandheldTabFrame(std::move(p3protocol)), p12(std::move(p12protocol)), m_methods([this] {
          // The closure uses the member p12, since the constructor's argument has already been
          // moved from. The dialog's method_calib signal comes back to method_calib_page, which
          // asks m_methods for the page, so the list and its pages share one helper.
          auto *d = new MethodCalibrationWidget(p12, this);
          connect(d, &MethodCalibrationWidget::method_calib, this, &HZ8DeviceUI::method_calib_page);
          return d;
      }),
      m_model(QStringLiteral("HZ-8"))
{}

// tearDown has to run here, while p12, m_methods and this class's overrides still exist; by the
// time the base destructor runs they are gone.
HZ8DeviceUI::~HZ8DeviceUI() { tearDown(); }

// Returns the cached name without asking the instrument, and without the detector and
// identification suffixes that the summary adds.
QString HZ8DeviceUI::devClass() const { return m_model; }

QString HZ8DeviceUI::modelName(const P12_params &p)
{
    // Branding 0 is HZ-8 whatever the detector. With any other branding, detector code 0 gives
    // BW-73 and every other code BW-74.
    if (p.branding == 0) return QStringLiteral("HZ-8");
    return P12_detector(p) == 0 ? QStringLiteral("BW-73") : QStringLiteral("BW-74");
}

QString HZ8DeviceUI::modelWithSuffixes(const QString &name, const P12_params &p)
{
    // Detector letters come before the identification letter. Detector 1 with identification turns
    // HZ-8 into HZ-8SNI and a branded BW-74 into BW-74NI; detector 2 adds S to HZ-8 only, so a
    // branded unit gets no detector letter for it.
    QString model = name;
    const int detector = P12_detector(p);
    if (p.branding != 0) {
        if (detector == 1) model += QLatin1Char('N');
    } else {
        if (detector == 1) model += QStringLiteral("SN");
        if (detector == 2) model += QLatin1Char('S');
    }
    if (P12_has_identification(p)) model += QLatin1Char('I');
    return model;
}

QString HZ8DeviceUI::firmwareVersion(const P12Protocol &protocol)
{
    // Works from the protocol it is given and needs no tab, which lets the upgrade wizard's
    // version reader call it without holding this object.
    return tabs::firmwareVersion<P12_versions>(protocol);
}

// Nothing is cached here: every caller makes its own request, and one that must tell a failed read
// from real values passes ok.
P12_params HZ8DeviceUI::readParams(bool *ok) const { return tabs::readParams<P12_params>(p12.get(), ok); }

void HZ8DeviceUI::createUI(DevicePanel &)
{
    // This one reading decides which optional buttons the column gets. A later refreshSummary
    // updates names and values but leaves the column as built.
    const P12_params params = readParams();
    const bool identification = P12_has_identification(params);
    const bool cloud = params.cloud_mode != 0;

    // Must come first: commands_box, the parent of most buttons below, exists only after setupUi.
    ui->setupUi(this);
    auto *grid = new QGridLayout(ui->commands_box);

    QWidget *box = ui->commands_box;
    auto *parametersButton = new QPushButton(tr("Parameters"), box);
    auto *restartButton = new QPushButton(tr("Restart"), box);
    // Purge and preferences have no place in the column: they exist, hidden.
    auto *purgeButton = new QPushButton(tr("Purge records"), this);
    auto *upgradeButton = new QPushButton(tr("Upgrade firmware"), box);
    auto *preferencesButton = new QPushButton(tr("Preferences"), this);
    purgeButton->hide();
    preferencesButton->hide();
    auto *methodButton = new QPushButton(tr("Method calibration"), box);
    auto *nuclibButton = new QPushButton(tr("User nuclide library"), box);
    auto *peaksButton = new QPushButton(tr("Search peaks"), box);
    m_bg_on = new QPushButton(tr("BG stab ON"), box);
    m_bg_off = new QPushButton(tr("BG stab OFF"), box);
    auto *cloudButton = new QPushButton(tr("Delete cloud records"), box);
    auto *deleteButton = new QPushButton(tr("Delete database"), box);
    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    grid->addWidget(parametersButton, 0, 0, 1, 2);
    grid->addWidget(restartButton, 1, 0, 1, 2);
    grid->addWidget(upgradeButton, 2, 0, 1, 2);
    grid->addWidget(methodButton, 3, 0, 1, 2);
    grid->addWidget(line, 4, 0, 1, 2);
    grid->addWidget(peaksButton, 5, 0, 1, 2);
    grid->addWidget(m_bg_on, 6, 0);
    grid->addWidget(m_bg_off, 6, 1);
    // Optional buttons take the next free row so that no gap is left. With identification and
    // cloud mode the library is in row 7, cloud deletion in 8 and Delete database in 9; with
    // neither, Delete database moves up to 7. An unused button is hidden because, as a child of
    // the box outside the grid, it would otherwise be drawn over the others.
    int row = 7;
    if (identification)
        grid->addWidget(nuclibButton, row++, 0, 1, 2);
    else
        nuclibButton->hide();
    if (cloud)
        grid->addWidget(cloudButton, row++, 0, 1, 2);
    else
        cloudButton->hide();
    grid->addWidget(deleteButton, row, 0, 1, 2);

    connect(parametersButton, &QPushButton::clicked, this, &HZ8DeviceUI::parameters);
    connect(restartButton, &QPushButton::clicked, this, [this] { restart(); });
    connect(purgeButton, &QPushButton::clicked, this, &HZ8DeviceUI::purgeRecords);
    connect(upgradeButton, &QPushButton::clicked, this, &HZ8DeviceUI::uploadFirmware);
    connect(preferencesButton, &QPushButton::clicked, this, &HZ8DeviceUI::preferences);
    connect(methodButton, &QPushButton::clicked, this, &HZ8DeviceUI::methodCalibrations);
    connect(nuclibButton, &QPushButton::clicked, this, &HZ8DeviceUI::userNuclib);
    connect(peaksButton, &QPushButton::clicked, this, &HZ8DeviceUI::searchPeaks);
    connect(cloudButton, &QPushButton::clicked, this, &HZ8DeviceUI::deleteCloudRecords);
    connect(deleteButton, &QPushButton::clicked, this, &HZ8DeviceUI::deleteDatabase);
    connect(m_bg_on, &QPushButton::clicked, this, &HZ8DeviceUI::bgStabOn);
    connect(m_bg_off, &QPushButton::clicked, this, &HZ8DeviceUI::bgStabOff);
    connect(ui->refresh_button, &QPushButton::clicked, this, &HZ8DeviceUI::refreshSummary);

    LiveLayers::Actions actions;
    // Goes through startMeasure so that a start from the layers uses the same sample count as any
    // other start.
    actions.startAccumulation = [this] { startMeasure(); };
    actions.stopAccumulation = [this] {
        if (p12) p12->stopAccumulatedSpectrum();
    };
    actions.setEventFilter = [this](int filter) {
        if (p12) p12->setEventFilter(filter);
    };
    addLiveLayers(actions);

    m_data = new HZ8Data(p3, p12);
    m_live_screen = new HZ8LiveScreen(p3, p12);
    addPages(m_data, &HZ8Data::tabSwitched, m_live_screen, true);

    updateDeviceName();
    finishForm(false);

    // Without a P12 protocol the form is still complete, but there is no sender to connect. The
    // spectrum slots below rely on this when they call p12 directly.
    if (!p12) return;
    P12Protocol *p = p12.get();
    followLiveSignals(p, TwentyHzLine::StandardOutput);
    holdConnections({
        connect(p, &P12Protocol::accumulatedSpectrumData, this, &HZ8DeviceUI::accumulatedSpectrumData),
        connect(p, &P12Protocol::assaySpectrumData, this, &HZ8DeviceUI::assaySpectrumData),
        connect(p, &P12Protocol::identSpectrumData, this, &HZ8DeviceUI::identSpectrumData),
        connect(p, &P12Protocol::statusData, this, &HZ8DeviceUI::statusData),
    });
}

void HZ8DeviceUI::updateDeviceName() { m_model = modelName(readParams()); }

// ---- Summary ---------------------------------------------------------------------------

void HZ8DeviceUI::refreshSummary()
{
    if (!isFormBuilt() || !p12) return;
    // Every read is checked: a read that failed keeps what its rows show.
    SummaryRefresh refresh(p12.get());
    const tabs::IdentityReads<P12_params, P12_versions> id(refresh, p12.get(), p3.get());
    const P12_params &params = id.params;
    P12_calibration_method_name names;
    // Zeroed because the method text is built from this table before haveNames is consulted, so a
    // failed read must not leave random bytes there.
    std::memset(&names, 0, sizeof names);
    int namesStatus = 0;
    const bool haveNames = refresh.read([&] { return p12->getCalibrationMethodNames(names, namesStatus); });
    P12_memory_usage memory;
    std::memset(&memory, 0, sizeof memory);
    const bool haveMemory = refresh.read([&] { return p12->getMemoryUsage(memory); });
    P12_status status;
    std::memset(&status, 0, sizeof status);
    const bool haveStatus = refresh.read([&] { return p12->getStatus(status); });
    // After a failed read the zeroed status would light the OFF button, so the colours are left as
    // they were.
    if (haveStatus) updateBgStatus(status.bg_stab);

    // The method is known from the parameters alone unless it names a table entry.
    const uint32_t active = params.active_meas_method;
    const bool named = active >= 1 && active <= P12_METHOD_NAMES;
    QString method;
    // The instrument counts methods from 1 and the table from 0: method 3 is names[2]. A number
    // above P12_METHOD_NAMES leaves the text empty.
    if (active == 0)
        method = QStringLiteral("None");
    else if (named)
        method = hh::readText(names.names[active - 1], sizeof names.names[0]);

    SummaryRows rows;
    const bool haveParams = id.haveParams;
    rows.add(tr("Model"), haveParams, modelWithSuffixes(devClass(), params), QString(), devClass());
    rows.add(tr("Detector"), haveParams, detectorName(P12_detector(params)));
    // Shows the fifth to eighth characters only: a serial of 12345678 appears as 5678, and one of
    // four characters or fewer as empty text.
    rows.add(tr("Serial no."), id.haveSerial, id.serial.mid(4, 4));
    rows.add(tr("FW version"), id.haveVersion, id.version);
    rows.add(tr("Time"), id.haveTime, id.time.toString(Qt::TextDate));
    rows.add(tr("Stabilized"), haveStatus, P12_is_stabilised(status) ? QStringLiteral("Yes") : QStringLiteral("No"));
    rows.add(tr("High voltage"), haveParams, QStringLiteral("%1 V").arg(tabs::generalNumber(params.gamma_hv)));
    rows.add(tr("Gain"), haveParams, tabs::generalNumber(params.gamma_gain));
    // The name table matters only when the method points into it. With method 0 the row is valid
    // even if the names could not be read; with method 3 it needs both reads.
    rows.add(tr("Method"), haveParams && (!named || haveNames), method);
    // Null marks a failed memory read, so that the zeroed structure is not taken for an empty
    // instrument.
    tabs::addUsageRows(rows, haveMemory ? &memory : nullptr,
                       SummaryRows::shownIf(haveParams, P12_has_identification(params)), SummaryRows::Shown::Yes);
    refresh.show(ui->device_summary, rows);
}

void HZ8DeviceUI::statusData(std::shared_ptr<P12_status> status)
{
    // Status messages keep the two buttons current between summary refreshes; the summary rows
    // themselves are not touched.
    if (status) updateBgStatus(status->bg_stab);
}

void HZ8DeviceUI::updateBgStatus(int state)
{
    // The buttons are created in createUI, and a call that finds either missing does nothing.
    if (!m_bg_on || !m_bg_off) return;
    // Exactly one button is green at a time. Any nonzero state counts as on, and the empty style
    // sheet removes the green from the other button.
    m_bg_on->setStyleSheet(state != 0 ? QString::fromLatin1(kGreen) : QString());
    m_bg_off->setStyleSheet(state != 0 ? QString() : QString::fromLatin1(kGreen));
}

// ---- Live spectra ----------------------------------------------------------------------

void HZ8DeviceUI::accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!graph() || !liveLayers() || !spectrum) return;
    liveLayers()->show(LiveLayers::Accumulated, *spectrum);
    // The instrument is told to stop once the spectrum received is complete; until then each
    // message just redraws the layer.
    if (LiveLayers::isComplete(*spectrum)) p12->stopAccumulatedSpectrum();
}

void HZ8DeviceUI::assaySpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!graph() || !liveLayers() || !spectrum) return;
    liveLayers()->show(LiveLayers::Accumulated, *spectrum);
    // An assay draws in the same layer as an accumulation but has its own stop command, which is
    // why the two have separate slots.
    if (LiveLayers::isComplete(*spectrum)) p12->stopAssay();
}

void HZ8DeviceUI::identSpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!graph() || !liveLayers() || !spectrum) return;
    // Unlike the other two slots, this one only displays: a complete identification spectrum sends
    // no stop from here.
    liveLayers()->show(LiveLayers::Accumulated, *spectrum);
}

// ---- Measurements and layers -------------------------------------------------------------

void HZ8DeviceUI::startMeasure()
{
    if (p12) p12->startAccumulatedSpectrum(kAccumulationSamples);
}

void HZ8DeviceUI::stopMeasure()
{
    if (p12) p12->stopAccumulatedSpectrum();
}

// ---- Commands -----------------------------------------------------------------------------

void HZ8DeviceUI::parameters()
{
    HZ8Params page(p3, p12, perm());
    if (page.show(devClass())) {
        // The name is read again before the summary because the Model row starts from devClass(),
        // and a changed branding would otherwise appear under the old name.
        updateDeviceName();
        callAfter(kSummaryDelayMs, this, [this] { refreshSummary(); });
    }
}

void HZ8DeviceUI::uploadFirmware()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("hz8.mfw"), 12,
                                            static_cast<unsigned long long>(-1), devClass(), 1, 64);
    wizard->setP12Protocol(p12);
    // The version reader holds only a weak reference, so the closure does not keep the protocol
    // alive. If the protocol has gone by the time it is called, the version is an empty string.
    std::weak_ptr<P12Protocol> weak = p12;
    wizard->setP12VersionReader([weak] {
        auto p = weak.lock();
        return p ? firmwareVersion(*p) : QString();
    });
    wizard->exec();
    // exec() returns once the wizard has closed. Without the delete, each upgrade would leave
    // another wizard as a child of the tab until the tab itself is destroyed.
    delete wizard;
}

void HZ8DeviceUI::deleteRecords(const QString &title, const QString &question, int purge)
{
    // The purge flag is the only difference between the two commands sent from here: 1 from
    // purgeRecords, 0 from deleteDatabase. A missing protocol makes the callback return false, the
    // same as a refused command.
    tabs::deleteRecords(this, title, question, [this, purge] { return p12 && p12->deleteRecord(0, 0, 1, purge); });
}

void HZ8DeviceUI::purgeRecords() { deleteRecords(tr("Purge records"), tr("Do you really want to purge records?"), 1); }

void HZ8DeviceUI::deleteDatabase()
{
    deleteRecords(tr("Delete database"), tr("Do you really want to delete records?"), 0);
}

void HZ8DeviceUI::deleteCloudRecords()
{
    // Checked before the question, so the user is not asked to confirm something that cannot be
    // sent.
    if (!p12) return;
    if (!askDestructive(this, QMessageBox::Warning, tr("Delete cloud records"),
                        tr("Do you really want to delete the cloud records on the instrument?")))
        return;
    // Only a failure is reported; success closes without a message.
    if (!p12->deleteCloudRecords())
        QMessageBox::critical(this, tr("Delete cloud records"), tr("Could not delete cloud records!"), QMessageBox::Ok);
}

void HZ8DeviceUI::preferences() {}

void HZ8DeviceUI::methodCalibrations() { m_methods.openList<P12_calibration_method_name>(this, p12.get()); }

void HZ8DeviceUI::method_calib_page(int page) { m_methods.openPage(page); }

void HZ8DeviceUI::userNuclib()
{
    // Created without a parent, so nothing else would free it; the delete after execute() is
    // required.
    auto *dialog = new UserNuclibWidget(p3, p12, perm(), nullptr);
    dialog->execute();
    delete dialog;
}

void HZ8DeviceUI::searchPeaks()
{
    // The dialog works on the graph and on the layer currently selected in the panel, so both must
    // exist.
    if (!graph() || !spectrumPanel()) return;
    bool first = false, second = false;
    const P12_params detector = readParams(&first);
    // The BGO detectors are codes 2 and 3 of the detector byte; the option bit plays no part.
    const int code = P12_detector(detector);
    const bool offerBgo = first && (code == 2 || code == 3);
    // The second reading has its own flag, so each failure costs only its own setting: the first
    // withholds the BGO choice, the second falls back to a FWHM of 8.0.
    const P12_params fwhm = readParams(&second);
    SearchPeaksDialog dialog(graph(), spectrumPanel()->currentLayerId(), offerBgo,
                             second ? fwhm.fwhm_cs137 : kDefaultFwhm, this);
    dialog.exec();
}

void HZ8DeviceUI::bgStabOn()
{
    // The colours change at once when the switch reports success, without waiting for the next
    // status message; otherwise they keep showing the last known state.
    if (tabs::switchBgStab(this, true, [this] { return p12 && p12->setBgStab(1); })) updateBgStatus(1);
}

void HZ8DeviceUI::bgStabOff()
{
    if (tabs::switchBgStab(this, false, [this] { return p12 && p12->setBgStab(0); })) updateBgStatus(0);
}
