/*
 * Operates the VN-14 tab. Spectra arrive on two signals and are sorted by channel count into a
 * fine and a coarse accumulator, each drawn on its own layers; the summary table follows the fine
 * one. A measurement starts through askAndStart(), which the plain start and the script mode
 * share. The script adds a one-second timer whose counter m_ticks runs from a negative pause up
 * through the summing time and decides when the fine sum is saved and when it is cleared.
 */
#include "instruments/vn14/vn14_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "app/log_dir.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"
#include "instruments/vn14/vn14_params.h"
#include "instruments/vn14/vn14_stab_dialog.h"
#include "spectrum/spc_file.h"
#include "spectrum/specpan.h"

#include <QDir>
#include <QInputDialog>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>

using live::LiveAccumulator;
using live::LiveSpectrumTab;

namespace {

const int kFine = 1024;
const int kCoarse = 256;
// The script's cycle: a file after 61 seconds of sum, then 600 seconds without.
const int kScriptSum = 60;
// Negative so that a single counter covers both phases: below zero is the pause, from zero on is
// the summing time.
const int kScriptPause = -600;

// The values are layer positions and have to follow the order of layerNames(); moving a name
// without its value would draw a spectrum under the wrong title.
enum Slot { Acc1024 = 0, Acc256 = 1, Single1024 = 2, Single256 = 3, Distribution = 4, Series = 5 };

QString okError(bool ok) { return ok ? QStringLiteral("Ok") : QStringLiteral("Error"); }
QString lut(bool linearised) { return linearised ? QStringLiteral("Linearized") : QStringLiteral("Default"); }
// Pads with zeros to the given width: 0x1a with 4 digits gives "0x001a".
QString hex(uint32_t v, int digits) { return QStringLiteral("0x%1").arg(v, digits, 16, QLatin1Char('0')); }

} // namespace

VN14DeviceUI::VN14DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P16Protocol> p16protocol)
    : LiveSpectrumTab(std::move(p3protocol)), p16(std::move(p16protocol)), m_acc1024(kFine, kFine),
      m_acc256(kCoarse, 0, 0)
{
    // A 1024-channel spectrum is summed before it is summarised.
    if (p16) {
        // Both resolutions share one slot, which tells them apart by size. The summary is
        // connected to the 1024-channel signal alone.
        connect(p16.get(), &P16Protocol::spectrumData, this, &VN14DeviceUI::spectrumData);
        connect(p16.get(), &P16Protocol::spectrumData256, this, &VN14DeviceUI::spectrumData);
        connect(p16.get(), &P16Protocol::spectrumData, this, &VN14DeviceUI::refreshSpectrumSummary);
    }
}

VN14DeviceUI::~VN14DeviceUI()
{
    // Cut before the accumulators are destroyed; Qt's own clean-up comes only in the QObject base
    // destructor.
    if (p16) disconnect(p16.get(), nullptr, this, nullptr);
    writeSettings();
}

QString VN14DeviceUI::devClass() const { return QStringLiteral("VN-14 new"); }

QStringList VN14DeviceUI::layerNames()
{
    return {tr("Accumulated spectrum 1024"), tr("Accumulated spectrum 256"), tr("Single spectrum 1024"),
            tr("Single spectrum 256"),       tr("Total count distribution"),  tr("Total count")};
}

QString VN14DeviceUI::scriptFolder() const
{
    // No separator is inserted, so the log path has to end with one already.
    return LogDir::path(const_cast<VN14DeviceUI *>(this)) + QStringLiteral("spectra/");
}

void VN14DeviceUI::createUI(DevicePanel &panel)
{
    ui->setupUi(this);
    placeCommands({
        {tr("Restart"), 0, 0, 2, [this] { restart(); }},
        {tr("Parameters"), 1, 0, 2, [this] { parameters(); }},
        {tr("Upload firmware"), 2, 0, 2, [this] { uploadFirmware(); }},
        {tr("Stabilization"), 3, 0, 2, [this] { stabilization(); }},
        Command::line(4),
        {tr("Start measure"), 5, 0, 1, [this] { startMeasure(); }},
        {tr("Stop measure"), 5, 1, 1, [this] { stopMeasure(); }},
        {tr("Script_ON"), 6, 0, 1, [this] { script_ON(); }},
        {tr("Script_OFF"), 6, 1, 1, [this] { script_OFF(); }},
    });
    addSpectrumPanel(kFine, devClass(), layerNames());
    m_conn = panel.connString();
    refreshSummary();
    readSettings();
}

void VN14DeviceUI::refreshSummary()
{
    // The serial number lambda uses p3 without a test of its own, so a null p3 has to stop here.
    if (!isFormBuilt() || !p3) return;
    SummaryRefresh refresh(p3.get());
    P16_status s;
    // Rows are built from this structure even after a failed read; zeroing gives them defined
    // values.
    std::memset(&s, 0, sizeof s);
    const bool ok = refresh.read([&] { return p16 && p16->getStatus(s); });
    QString serial;
    const bool serialOk = refresh.read([&] { return p3->getSerial(serial); });

    // A status that could not be read shows no values, rather than a probe in error.
    auto mV = [](float v) { return QStringLiteral("%1 mV").arg(double(v), 0, 'f', 0); };
    auto volts = [](float v) { return QStringLiteral("%1 V").arg(double(v), 0, 'f', 2); };
    SummaryRows rows;
    rows.add(tr("Model"), true, devClass());
    // Takes characters five to eight: "ABCD1234" gives "1234", and a serial of four characters or
    // fewer gives an empty text.
    rows.add(tr("Serial number"), serialOk, serial.mid(4, 4));
    rows.add(tr("Flash state"), ok, okError(s.flash_state != 0));
    rows.add(tr("Flash size"), ok, QStringLiteral("%1").arg(s.flash_size));
    rows.add(tr("FPGA configuration"), ok, okError(s.fpga_config != 0));
    rows.add(tr("Power"), ok, okError(s.power != 0));
    rows.add(tr("GPP"), ok, okError(s.gpp_state != 0));
    rows.add(tr("GPP signature"), ok, hex(s.gpp_signature, 8));
    rows.add(tr("GPP revison"), ok, hex(s.gpp_revision, 8));
    rows.add(tr("GPP info"), ok, hex(s.gpp_info, 4));
    rows.add(tr("Lookup table 1024"), ok, lut(s.lut1024 != 0));
    rows.add(tr("Lookup table 256"), ok, lut(s.lut256 != 0));
    rows.add(tr("voltage 1V05"), ok, mV(s.voltages[0]));
    rows.add(tr("voltage 1V8"), ok, mV(s.voltages[1]));
    rows.add(tr("voltage 2V5"), ok, mV(s.voltages[2]));
    rows.add(tr("voltage 3V3"), ok, mV(s.voltages[3]));
    rows.add(tr("voltage 6V0"), ok, mV(s.voltages[4]));
    rows.add(tr("High voltage"), ok, volts(s.high_voltage));
    rows.add(tr("Aux voltage"), ok, volts(s.aux_voltage));
    refresh.show(ui->device_summary, rows);
}

void VN14DeviceUI::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!spectrum || !m_graph) return;
    // Routed by what the spectrum holds; anything but 1024 channels is the coarse one.
    if (spectrum->size() == kFine) {
        m_acc1024.add(*spectrum);
        LiveAccumulator::Slots where;
        where.accumulated = Acc1024;
        where.single = Single1024;
        where.distribution = Distribution;
        where.series = Series;
        m_acc1024.show(*m_graph, *spectrum, where);
        // The bar's maximum is the measuring time in seconds, set in askAndStart(), and the
        // spectrum's sequence number is its position: number 60 in a 240-second measurement shows
        // 60 of 240.
        ui->meas_progress->setValue(int(uint32_t(spectrum->sequenceNumber())));
    } else {
        m_acc256.addSpectrum(*spectrum);
        // The coarse spectrum has no distribution or series layer of its own, hence -1 for both.
        LiveAccumulator::Slots where;
        where.accumulated = Acc256;
        where.single = Single256;
        where.distribution = -1;
        where.series = -1;
        m_acc256.show(*m_graph, *spectrum, where);
    }
}

void VN14DeviceUI::refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum)
{
    if (!isFormBuilt()) return;
    QTreeWidget *t = ui->spectrum_summary;
    t->clear();
    // The table was cleared above, so a null spectrum or one of another size leaves it empty.
    if (!spectrum || spectrum->size() != kFine) return;
    addSumRows(t, m_acc1024);
    addSummaryRow(t, tr("Spec count"), QString::number(m_acc1024.channelSum()));
    addSummaryRow(t, tr("Sequence number"), QString::number(uint32_t(spectrum->sequenceNumber())));
    // Runs from 0 to 60 while the script is summing and is negative during its pause, for example
    // -600 right after a file was due.
    addSummaryRow(t, tr("Timer"), QString::number(m_ticks));
    resizeSummaryColumns(t);
}

bool VN14DeviceUI::askAndStart()
{
    bool ok = false;
    const int seconds = QInputDialog::getInt(this, tr("Measure"), tr("Measure time[s]"), 240, 1, 999999999, 1, &ok);
    // Cancelling returns before anything is cleared, so the current sums and a running script stay
    // as they are.
    if (!ok) return false;
    // The series of totals runs on; only the distribution starts again.
    m_acc1024.resetSpectrum();
    m_acc1024.resetDistribution();
    m_acc256.resetSpectrum();
    if (m_graph) m_graph->clearData(specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
    // The sums are already empty here, so the first spectrum of the new measurement is not added
    // to old counts. A failed start is logged and still returns true, since the result only tells
    // whether a time was confirmed.
    if (p16 && p16->measStart(seconds)) {
        if (isFormBuilt()) {
            ui->meas_progress->setMaximum(seconds);
            ui->meas_progress->setValue(0);
        }
        Console::log(DEV_LOG, tr("Measure started.\n"));
    } else {
        Console::log(DEV_LOG, tr("FAILED to start measure.\n"));
    }
    return true;
}

void VN14DeviceUI::startMeasure() { askAndStart(); }

void VN14DeviceUI::stopMeasure()
{
    const bool ok = p16 && p16->measStop();
    Console::log(DEV_LOG, ok ? tr("Measure stopped.\n") : tr("FAILED to stop measure.\n"));
}

void VN14DeviceUI::script_ON()
{
    if (!askAndStart()) return;
    // One timer: a second start begins the cycle again.
    if (!m_script_timer) {
        // Made and connected only when there is none; connecting again would run show_time() twice
        // a second.
        m_script_timer = new QTimer(this);
        connect(m_script_timer, &QTimer::timeout, this, &VN14DeviceUI::show_time);
    }
    m_ticks = 0;
    m_file_number = 0;
    m_script_timer->start(1000);
}

void VN14DeviceUI::script_OFF()
{
    stopMeasure();
    if (m_script_timer) {
        m_script_timer->stop();
        delete m_script_timer;
        // Null marks the script as off and makes the next script_ON() create a new timer.
        m_script_timer = nullptr;
    }
}

void VN14DeviceUI::show_time()
{
    // The first 60 calls raise the counter from 0 to 60; on the 61st, 60 + 1 exceeds kScriptSum,
    // so the file is written and the counter drops to -600.
    if (m_ticks + 1 > kScriptSum) {
        m_ticks = kScriptPause;
        writeScriptFile();
        ++m_file_number;  // used up, written or not
        return;
    }
    // Spectra are still added during the pause. After 600 calls the counter gets from -600 to 0,
    // and that surplus is thrown away so the next file starts from an empty sum. The first cycle
    // goes from 0 to 1 and needs no reset, as askAndStart() has just cleared the sum.
    if (++m_ticks == 0) m_acc1024.resetSpectrum();
}

void VN14DeviceUI::writeScriptFile()
{
    const QString folder = scriptFolder();
    // Four digits with leading zeros: file 0 is GAGG0000.spc and file 12 is GAGG0012.spc.
    const QString path = folder + QStringLiteral("GAGG%1.spc").arg(m_file_number, 4, 10, QLatin1Char('0'));
    const Spectrum &acc = m_acc1024.accumulated();
    SpcSpectrum spc;
    spc.liveTime = acc.liveTime();
    spc.clockTime = acc.clockTime();
    // Points at the accumulator's own counts, so the text has to be built before another spectrum
    // is added.
    spc.counts = acc.data().constData();
    spc.channels = acc.data().size();
    SpcStyle style;
    style.trailer = SpcStyle::FixedLine;
    style.calibration = QStringLiteral("0 8.5 0 3 0");
    style.finalLineEnd = true;
    const QByteArray text = spcText(spc, style).toLatin1();

    // QSaveFile writes to a temporary file and puts it under the final name only on commit(), so a
    // failed write leaves no partial spectrum there.
    QSaveFile f(path);
    QString error;
    // The folder comes first because opening a file does not create one. Each later step runs only
    // if the one before it succeeded, and the first failure supplies the error text.
    if (!QDir().mkpath(folder))
        error = tr("the folder cannot be made");
    else if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        error = f.errorString();
    if (!error.isEmpty())
        Console::log(DEV_LOG, Console::escape(tr("Could not write the script spectrum %1: %2\n")
                                                  .arg(QDir::toNativeSeparators(path), error)));
}

void VN14DeviceUI::parameters()
{
    VN14Params page(p3, p16, perm());
    page.show(devClass(), usbSerialPart(m_conn));
}

void VN14DeviceUI::uploadFirmware()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("vn13.mfw"), 16, 393216, devClass(), 1, 64);
    wizard->exec();
    // The wizard was given p3, so it is removed before the device is disconnected.
    delete wizard;
    // The probe restarts into its new firmware, or was left half written.
    disconnectDevice();
}

void VN14DeviceUI::stabilization()
{
    if (!m_graph) return;
    // Layer 0 is the accumulated 1024-channel spectrum, brought up before the dialog opens on the
    // graph.
    m_panel->switchToLayer(0);
    openStabilisation(new VN14StabDialog(this, *m_graph, p16, 1, false));
}

void VN14DeviceUI::preferences() {}
