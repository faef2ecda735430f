/*
 * Runs the VN-12 tab on two paths. Operator commands go from the buttons to the P2 protocol or to
 * a dialog, while spectra come back through the protocol's signal, are summed in m_acc and drawn,
 * and are then summarised from that same sum. createUI() has to come first, because the summaries
 * need the form and several commands do nothing without a graph. The protocol is shared with the
 * dialogs and wizards opened here.
 */
#include "instruments/vn12/vn12_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"
#include "instruments/common/calibration/lut_linearisation.h"
#include "instruments/common/params/p2_params_view.h"
#include "instruments/vn12/vn12_lin_wizard.h"
#include "instruments/vn12/vn12_params.h"
#include "instruments/vn12/vn12_stab_dialog.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/specpan.h"
#include "wizards/histogram_dialog.h"
#include "wizards/stab_dialog.h"

#include <QTreeWidget>

#include <cstring>

using calibration::LutLinearisation;
using calibration::runLutLinearisation;
using live::LiveSpectrumTab;
using params::DevicePreferences;

namespace {

const int kChannels = 1024;
// Used both when a live spectrum is shown and for the check box in preferences(); one constant
// keeps the two uses in step.
const char *const kMeasurePeaks = "Measure peaks";

} // namespace

VN12DeviceUI::VN12DeviceUI(std::shared_ptr<P2Protocol> p2protocol, std::shared_ptr<P3Protocol> p3protocol)
    : LiveSpectrumTab(std::move(p3protocol)), p2(std::move(p2protocol)), m_acc(kChannels, kChannels)
{
    // One signal, two slots in this order: the spectrum is summed before it is summarised.
    if (p2) {
        connect(p2.get(), &P2Protocol::spectrumData, this, &VN12DeviceUI::spectrumData);
        connect(p2.get(), &P2Protocol::spectrumData, this, &VN12DeviceUI::refreshSpectrumSummary);
    }
}

VN12DeviceUI::~VN12DeviceUI()
{
    // Qt would drop these connections by itself only in the QObject base destructor, after m_acc
    // is already gone.
    if (p2) disconnect(p2.get(), nullptr, this, nullptr);
    writeSettings();
}

QString VN12DeviceUI::devClass() const { return QStringLiteral("VN-12"); }

void VN12DeviceUI::createUI(DevicePanel &panel)
{
    ui->setupUi(this);
    placeCommands({
        {tr("Parameters"), 0, 0, 2, [this] { parameters(); }},
        {tr("Preferences"), 1, 0, 2, [this] { preferences(); }},
        Command::line(3),
        {tr("Start measure"), 4, 0, 1, [this] { startMeasure(); }},
        {tr("Stop measure"), 4, 1, 1, [this] { stopMeasure(); }},
        {tr("Search peaks"), 5, 0, 1, [this] { searchPeaks(); }},
        {tr("Spectrum histogram"), 5, 1, 1, [this] { spectrumHistogram(); }},
        {tr("Stabilization"), 6, 0, 2, [this] { stabilization(); }},
        {tr("Linearization"), 7, 0, 1, [this] { linearization(); }},
        {tr("Test linearization"), 7, 1, 1, [this] { testLinearization(); }},
    });
    addSpectrumPanel(kChannels, devClass(), liveLayerNames());
    // Has to be set before refreshSummary(), whose serial number row is cut out of this string.
    m_conn = panel.connString();
    refreshSummary();
    readSettings();
}

void VN12DeviceUI::refreshSummary()
{
    // Without the form there is no device_summary widget to fill.
    if (!isFormBuilt()) return;
    SummaryRefresh refresh(p2.get());
    // The rows below format these values even when a read fails, so they need a defined start.
    float temperature = 0, hv = 0, plus3 = 0, minus3 = 0;
    QString fw;
    const bool tOk = refresh.read([&] { return p2 && p2->getTemperature(temperature); });
    // The version getter has no success flag of its own, so an empty string counts as a failed
    // read.
    const bool fwOk = refresh.read([&] {
        fw = p2 ? p2->getFWVersion() : QString();
        return !fw.isEmpty();
    });
    // One request fills three values, so vOk decides for the +3V, -3V and high voltage rows
    // together.
    const bool vOk = refresh.read([&] { return p2 && p2->get3Voltage(hv, plus3, minus3); });

    // Two decimals are always written: 3.3 becomes "3.30 V".
    auto volts = [](float v) { return QStringLiteral("%1 V").arg(double(v), 0, 'f', 2); };
    SummaryRows rows;
    rows.add(tr("Model"), true, devClass());
    rows.add(tr("Serial number"), true, serialPart());
    rows.add(tr("SW revision"), fwOk, fw);
    rows.add(tr("Temperature"), tOk, QString::number(double(temperature), 'f', 1));
    rows.add(tr("+3V"), vOk, volts(plus3));
    rows.add(tr("-3V"), vOk, volts(minus3));
    rows.add(tr("High voltage"), vOk, volts(hv));
    refresh.show(ui->device_summary, rows);
}

void VN12DeviceUI::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    // Slot 0 too carries the live spectrum's FWHM, as on the BW-3x.
    if (spectrum) showLive(m_acc, *spectrum, QLatin1String(kMeasurePeaks));
}

void VN12DeviceUI::refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum)
{
    if (!isFormBuilt()) return;
    QTreeWidget *t = ui->spectrum_summary;
    // Cleared before the null test, so a null spectrum leaves the table empty instead of showing
    // old figures.
    t->clear();
    if (!spectrum) return;
    // These rows describe the sum, which already contains this spectrum because spectrumData() was
    // connected first.
    addSumRows(t, m_acc);
    addSummaryRow(t, tr("Spec count"), QString::number(m_acc.channelSum()));
    addSequenceRows(t, *spectrum, m_acc);
    resizeSummaryColumns(t);
}

void VN12DeviceUI::startMeasure()
{
    // The old sums go before the probe is asked to start, so they are gone even if the start
    // fails.
    clearLive(m_acc);
    logMeasure(true, p2 && p2->startMeas(0));
}

void VN12DeviceUI::stopMeasure() { logMeasure(false, p2 && p2->stopMeas()); }

void VN12DeviceUI::searchPeaks()
{
    if (!m_graph) return;
    // The peak width is obtained before the dialog is built, as it is one of the dialog's
    // constructor arguments. The search then works on whichever layer is selected at that moment.
    const float fwhm = params::searchFwhm(p2.get());
    SearchPeaksDialog(m_graph, m_panel->currentLayerId(), false, fwhm, this).exec();
}

void VN12DeviceUI::spectrumHistogram()
{
    runHistogram(p2.get(), &P2Protocol::spectrumData, this);
}

void VN12DeviceUI::stabilization()
{
    if (!m_graph) return;
    // Layer 0 is selected before the dialog is opened on the same graph, whatever layer the
    // operator was looking at.
    m_panel->switchToLayer(0);
    openStabilisation(new VN12StabDialog(this, *m_graph, p2, StabDialog::ALL_TYPES));
}

void VN12DeviceUI::linearization()
{
    if (!m_graph) return;
    LutLinearisation steps;
    // Only callables are stored here; the dialog is built when the step is run. Unlike
    // stabilization(), which offers all types, it is limited to the Cs-137 and Am-241 type.
    steps.stabilise = [this] { return VN12StabDialog(this, *m_graph, p2, StabDialog::CS137_AM241).exec(); };
    // Each call makes a fresh wizard and hands its ownership to the caller, which also chooses
    // between a real run and a test.
    steps.wizard = [this](bool testMode) { return std::make_unique<VN12LinWizard>(m_graph, p2, p3, testMode, this); };
    runLutLinearisation(this, p2.get(), steps);
}

void VN12DeviceUI::testLinearization()
{
    if (!m_graph) return;
    // Test mode is fixed to true, and no stabilisation is run beforehand.
    VN12LinWizard wizard(m_graph, p2, p3, true, this);
    wizard.exec();
}

void VN12DeviceUI::parameters()
{
    // The page lives on the stack, which is enough because show() covers reading, editing and
    // writing before it returns.
    VN12Params page(p2, perm());
    page.show(devClass(), serialPart());
}

void VN12DeviceUI::preferences()
{
    runPreferences({DevicePreferences::check(tr("Show peaks during measurement"), QLatin1String(kMeasurePeaks))}, true);
}
