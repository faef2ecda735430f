/*
 * Runs the BW-3x tab: it places the command buttons, fills the device summary by asking the
 * boards, and turns the spectra sent by P2 into a live picture. Each spectrum passes through two
 * slots in turn, the first adding it to the shared accumulator m_acc, the second rebuilding the
 * summary table from it. Geiger-Mueller totals arrive on their own signal and just update
 * counters, which show up when the next spectrum redraws the table. startMeasure clears the
 * accumulator and counters and loads the dose calibrations, so until it has run the dose rows are
 * computed with zero calibration.
 */
#include "instruments/bw3x/bw35_device_ui.h"

#include "analysis/dose.h"
#include "app/console.h"
#include "app/device_panel.h"
#include "app/log_dir.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"
#include "instruments/bw3x/bw35_data.h"
#include "instruments/bw3x/bw35_display.h"
#include "instruments/bw3x/bw35_params.h"
#include "instruments/bw3x/bw35_stab_dialog.h"
#include "instruments/bw3x/memory_management_dialog.h"
#include "instruments/common/params/model_revision.h"
#include "instruments/common/params/p2_params_view.h"
#include "spectrum/dose_utils.h"
#include "spectrum/picked_file.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/specpan.h"
#include "wizards/histogram_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cstring>

using live::LiveSpectrumTab;
using params::DevicePreferences;
using params::ModelRevision;

namespace {

// Sizes both the accumulator and the spectrum panel, so the two agree on the number of channels.
const int kChannels = 1024;
const char *const kSpectraFile = "spectra.dat";

// The three rows of one dose rate, gray, sievert and roentgen per hour (each value
// is per hour, the Geiger-Mueller average too); empty values when there is no dose
// rate (a negative result). The sievert and roentgen rows go under the gray one,
// shown when the operator opens it, so that every dose is in sight on a laptop
// screen; `opened` names the doses the operator had open.
void addDoseRows(QTreeWidget *tree, const QString &name, float nGyPerHour, const QSet<QString> &opened)
{
    QTreeWidgetItem *gray = nullptr;
    for (int unit = 0; unit < 3; ++unit) {
        QString value;
        // A NaN fails this test as a negative result does, so it too gives empty cells; the three
        // rows are added in either case.
        if (nGyPerHour >= 0) {
            QString number, unitText;
            formatDose(nGyPerHour, unit, &number, &unitText, 0);
            value = QStringLiteral("%1 [%2/hr]").arg(number, unitText);
        }
        // The first pass makes the top-level row; the sievert and roentgen passes hang their rows
        // under it.
        if (!gray)
            gray = addSummaryRow(tree, name, value);
        else
            gray->addChild(new QTreeWidgetItem(QStringList{name, value}));
    }
    // The table is rebuilt for each spectrum, so the open state has to be put back on the new
    // item.
    gray->setExpanded(opened.contains(name));
}

// The doses the operator has open in `tree`.
QSet<QString> openedDoses(const QTreeWidget *tree)
{
    // Rows are remembered by the text of their first column, so a dose name must be unique in the
    // table and stay the same from one rebuild to the next.
    QSet<QString> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->childCount() > 0 && tree->topLevelItem(i)->isExpanded())
            out.insert(tree->topLevelItem(i)->text(0));
    return out;
}

} // namespace

// Wires the measurement signals to this tab. The form does not exist yet: createUI builds it, and
// slots that touch widgets check isFormBuilt first.
BW35DeviceUI::BW35DeviceUI(std::shared_ptr<P2Protocol> p2protocol, std::shared_ptr<P3Protocol> p3protocol,
                           std::shared_ptr<P4Protocol> p4protocol)
    : LiveSpectrumTab(std::move(p3protocol)), p2(std::move(p2protocol)), p4(std::move(p4protocol)),
      m_acc(kChannels, kChannels)
{
    // One signal, two slots in this order: the spectrum is summed before it is summarised.
    if (p2) {
        connect(p2.get(), &P2Protocol::spectrumData, this, &BW35DeviceUI::spectrumData);
        connect(p2.get(), &P2Protocol::spectrumData, this, &BW35DeviceUI::refreshSpectrumSummary);
        // Updates the counters without redrawing.
        connect(p2.get(), &P2Protocol::gmNeutData, this, &BW35DeviceUI::gmNeutData);
    }
}

BW35DeviceUI::~BW35DeviceUI()
{
    // P2 is shared and may outlive this tab, so its signals are cut before the tab's members go
    // away.
    if (p2) disconnect(p2.get(), nullptr, this, nullptr);
    writeSettings();
}

QString BW35DeviceUI::devClass() const { return QStringLiteral("BW-3x"); }

bool BW35DeviceUI::readStandby() const
{
    // Zeroed first, then used only if the read succeeds. A state of 0x0200 gives true and 0x1200
    // gives false, so false means either "not in standby" or "not known".
    P4_status status;
    std::memset(&status, 0, sizeof status);
    return p4 && p4->getStatus(status) && (status.state & 0x1000u) == 0;
}

// The file name is joined on without a separator, so the folder text must end with one. The
// const_cast is there because LogDir::path is handed a non-const pointer.
QString BW35DeviceUI::spectraFile() const { return LogDir::path(const_cast<BW35DeviceUI *>(this)) + kSpectraFile; }

void BW35DeviceUI::createUI(DevicePanel &)
{
    // The form comes first: the commands, the summary and the two pages added below all go into
    // its widgets.
    ui->setupUi(this);
    placeCommands({
        {tr("Parameters"), 0, 0, 1, [this] { parameters(); }},
        {tr("Memory management"), 0, 1, 1, [this] { memoryManagement(); }},
        {tr("Upload firmware"), 1, 0, 1, [this] { uploadFirmware(); }},
        {tr("Upload nuclib"), 1, 1, 1, [this] { uploadNuclib(); }},
        {tr("Restart"), 2, 0, 2, [this] { restart(); }},
        Command::line(3),
        {tr("Start measure"), 4, 0, 1, [this] { startMeasure(); }},
        {tr("Stop measure"), 4, 1, 1, [this] { stopMeasure(); }},
        {tr("Search peaks"), 5, 0, 1, [this] { searchPeaks(); }},
        {tr("Spectrum histogram"), 5, 1, 1, [this] { spectrumHistogram(); }},
        {tr("Stabilization"), 6, 0, 2, [this] { stabilization(); }},
        {tr("Linearization"), 7, 0, 1, [this] { linearization(); }},
        {tr("Test linearization"), 7, 1, 1, [this] { testLinearization(); }},
        {tr("Preferences"), 8, 0, 2, [this] { preferences(); }},
    });

    // The model decides only whether a user nuclide library can be uploaded.
    P3Protocol::Revision rev;
    // Stays empty when the revision cannot be read, and the nuclide library upload is then not
    // offered.
    QString model;
    if (p3->getModelRev(rev)) model = P4Protocol::getModelName(ModelRevision::decode(rev.value).model);
    // The button is looked up by its caption, so this text must match the entry in the command
    // table above.
    setCommandOffered(button(tr("Upload nuclib")), model == QLatin1String("VN-8") || model == QLatin1String("BW-52"));

    addSpectrumPanel(kChannels, model, liveLayerNames());

    // addTab makes the tab widget the page's parent, which then deletes it; m_data and m_display
    // are plain references.
    m_data = new BW35Data(p3, p4);
    ui->tab_widget->addTab(m_data, tr("Data"));
    m_display = new BW35Display(p3, p4);
    ui->tab_widget->addTab(m_display, tr("Display"));

    refreshSummary();
    readSettings();
}

// Reads each value on its own and gives its row the result of that read, so one failed request
// does not stop the others. It does nothing before the form is built.
void BW35DeviceUI::refreshSummary()
{
    if (!isFormBuilt() || !p3) return;
    SummaryRefresh refresh(p3.get());
    QString serial, fw, slaveFw;
    const bool haveSerial = refresh.read([&] { return p3->getSerial(serial); });
    const bool haveFw = refresh.read([&] { return p3->getFWVersion(fw); });
    // getFWVersion reports through its text alone, so an empty string counts as a failed read, and
    // so does a missing P2.
    const bool haveSlaveFw = refresh.read([&] {
        slaveFw = p2 ? p2->getFWVersion() : QString();
        return !slaveFw.isEmpty();
    });
    P3Protocol::Revision rev;
    const bool haveRev = refresh.read([&] { return p3->getModelRev(rev); });
    const ModelRevision r = ModelRevision::decode(rev.value);
    QDateTime time;
    const bool haveTime = refresh.read([&] { return p3->getTime(time); });
    P2_param_all slave;
    // The LUT checksum row below is computed even when this read fails; zeroing keeps it from
    // working on undefined bytes.
    std::memset(&slave, 0, sizeof slave);
    const bool haveSlave = refresh.read([&] { return p2 && p2->getParams(slave); });

    auto yesNo = [&](ModelRevision::Flag f) { return r.has(f) ? tr("Yes") : tr("No"); };
    SummaryRows rows;
    rows.add(tr("Model"), haveRev, P4Protocol::getModelName(r.model));
    rows.add(tr("Serial no."), haveSerial, serial);
    rows.add(tr("FW version"), haveFw, fw);
    rows.add(tr("Slave FW version"), haveSlaveFw, slaveFw);
    rows.add(tr("Has GM"), haveRev, yesNo(ModelRevision::HasGM));
    rows.add(tr("Has neutrons"), haveRev, yesNo(ModelRevision::HasNeutrons));
    rows.add(tr("Has Hamamatsu"), haveRev, yesNo(ModelRevision::HasHamamatsu));
    rows.add(tr("Checksum LUT"), haveSlave, params::lutChecksumText(params::lutChecksum(slave)));
    rows.add(tr("Time"), haveTime, time.toString(Qt::TextDate));
    refresh.show(ui->device_summary, rows);
}

// Appends one spectrum as text, one count per line followed by a closing line. The folder is
// created first, since opening the file would not create it.
void BW35DeviceUI::appendSpectrum(const Spectrum &s)
{
    const QString path = spectraFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The log folder lies in the operator's data folder: the file goes through the gate.
    QFile f;
    QString why;
    // The flag is cleared by the next successful opening, so a later run of failures is reported
    // once again.
    if (openPickedAppend(path, -1, tr("a live spectra file"), f, &why) != PickedRead::Read) {
        // Once, not once a second.
        if (!m_spectra_file_failed)
            Console::log(
                DEV_LOG,
                Console::escape(
                    tr("Could not write the live spectra to %1: %2").arg(QDir::toNativeSeparators(path), why)));
        m_spectra_file_failed = true;
        return;
    }
    m_spectra_file_failed = false;
    QByteArray text;
    // Room for five digits and a line break per channel, plus the 11 characters of the closing
    // line: 1024 channels reserve 6156 bytes. It is only a hint; larger counts make the text grow.
    text.reserve(s.data().size() * 6 + 12);
    for (int c : s.data()) text += QByteArray::number(c) + '\n';
    // The other lines are bare numbers, so this one marks where a spectrum ends in a file that
    // holds many.
    text += "Tesk Merko\n";
    f.write(text);
}

void BW35DeviceUI::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!spectrum) return;
    // The single spectrum is stored, not the running sum, and a failed write does not keep it from
    // being shown.
    if (DevicePreferences::isOn(devClass(), QStringLiteral("save_spect1s"))) appendSpectrum(*spectrum);
    showLive(m_acc, *spectrum, QStringLiteral("measure_peaks"));
}

void BW35DeviceUI::gmNeutData(std::shared_ptr<P2_gm_neut_total> gmNeut)
{
    if (!gmNeut) return;
    m_gm_last = gmNeut->gm_total;
    // Summed in 64 bits, because a long measurement could overflow an int.
    m_gm_total += gmNeut->gm_total;
    ++m_gm_samples;
}

void BW35DeviceUI::refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum)
{
    if (!isFormBuilt()) return;
    QTreeWidget *t = ui->spectrum_summary;
    // Must be taken before clear(), which deletes the items that hold the open state.
    const QSet<QString> opened = openedDoses(t);
    t->clear();
    // A null spectrum leaves the table empty.
    if (!spectrum) return;
    // Already includes `spectrum`, because the summing slot is connected before this one.
    const Spectrum &acc = m_acc.accumulated();
    long long newSum = 0;
    for (int v : spectrum->data()) newSum += v;

    addSumRows(t, m_acc);
    addSummaryRow(t, tr("Spec count"), QString::number(m_acc.channelSum()));
    addSummaryRow(t, tr("Average total count"), QString::number(m_acc.averageTotal()));
    // This is the plain sum of the newest spectrum, not divided by its time, so it is a rate for
    // spectra that cover one second.
    addSummaryRow(t, tr("Counts per second"), QString::number(newSum));
    addSequenceRows(t, *spectrum, m_acc);

    const float calib = m_dose_calib * 1000.0f;
    const QVector<int> &counts = spectrum->data();
    addDoseRows(t, tr("Dose NaI"), dose_calc(counts.constData(), counts.size(), calib, float(spectrum->liveTime())),
                opened);
    // The last total counts as one interval here; the average below divides the sum over all
    // intervals since the start.
    addDoseRows(t, tr("Dose GM"), dose_calc_gm(m_gm_last, 1, m_gm_dose_calib, m_gm_dead_time), opened);
    addDoseRows(t, tr("Average Dose NaI"),
                dose_calc(acc.data().constData(), acc.data().size(), calib, float(acc.liveTime())), opened);
    // No Geiger-Mueller interval yet: no average.
    const int gmTotal = int(std::clamp<long long>(m_gm_total, INT_MIN, INT_MAX));
    // The -1 makes addDoseRows leave the value cells empty. The total was clamped to the int
    // range: 3,000,000,000 is passed on as 2,147,483,647 instead of wrapping to a negative number.
    addDoseRows(t, tr("Average Dose GM"),
                m_gm_samples > 0 ? dose_calc_gm(gmTotal, m_gm_samples, m_gm_dose_calib, m_gm_dead_time) : -1.0f,
                opened);
    addSummaryRow(t, tr("Sample count"), QStringLiteral("%1").arg(m_acc.samples()));
    resizeSummaryColumns(t);
}

// Old sums go first, then the calibrations are loaded, and the board is started last, so its first
// spectrum meets cleared counters and current factors.
void BW35DeviceUI::startMeasure()
{
    clearLive(m_acc);

    P4_params params;
    std::memset(&params, 0, sizeof params);
    if (p4) p4->getParams(params);  // a failed read leaves zeros: zero dose, the measurement starts all the same
    m_dose_calib = params.dose_calib;
    m_gm_dose_calib = params.gm_dose_calib;
    m_gm_dead_time = params.gm_dead_time;
    m_gm_last = 0;
    m_gm_total = 0;
    m_gm_samples = 0;

    // The order matters: scan(4) comes before startMeas(0), and a refused scan means the start is
    // not sent. logMeasure receives the result of the whole chain.
    logMeasure(true, p2 && p2->scan(4) && p2->startMeas(0));
}

// The accumulator and counters are left alone, so the last sums remain until the next start.
void BW35DeviceUI::stopMeasure() { logMeasure(false, p2 && p2->stopMeas()); }

void BW35DeviceUI::searchPeaks()
{
    if (!m_graph) return;
    P3Protocol::Revision rev;
    // False also when the revision cannot be read; the search then runs as for a model without
    // BGO.
    const bool bgo =
        p3->getModelRev(rev) && P4Protocol::modelHasFeature(ModelRevision::decode(rev.value).model, P4Protocol::FeatureBGO);
    const float fwhm = params::searchFwhm(p2.get());
    SearchPeaksDialog(m_graph, m_panel->currentLayerId(), bgo, fwhm, this).exec();
}

void BW35DeviceUI::spectrumHistogram()
{
    runHistogram(p2.get(), &P2Protocol::spectrumData, this);
}

void BW35DeviceUI::uploadFirmware()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("bw3x.mfw"), 2, 0x40000, devClass(), 1, 64);
    wizard->exec();
    delete wizard;
    // Runs however the wizard ended, since the firmware version shown may have changed.
    refreshSummary();
}

void BW35DeviceUI::memoryManagement()
{
    MemoryManagementDialog dialog(p3, p4, this);
    dialog.exec();
}

void BW35DeviceUI::parameters()
{
    // Asked now, not when the tab was built: a unit switched on since must not
    // get its slave board written.
    const bool standby = readStandby();
    BW35Params page(p2, p3, p4, perm());
    if (page.show(devClass(), standby)) refreshSummary();
}
