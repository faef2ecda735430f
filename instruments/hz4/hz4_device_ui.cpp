/*
 * Builds the HZ-4 control tab and connects its buttons to P7 and P3 commands. Spectra arrive by
 * signal: each one first updates the live layers and the graph, then the running totals behind the
 * spectrum summary. Starting a measure clears both and reads the calibration factors again. The
 * flash protection word decides whether a firmware upload may begin, and switching it leads to a
 * restart of the unit. Graph and summary slots ignore data that arrives before createUI has built
 * what they draw on.
 */
#include "instruments/hz4/hz4_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"
#include "instruments/hz4/hz4_data.h"
#include "instruments/hz4/hz4_params.h"
#include "instruments/hz4/hz4_records.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstring>

namespace {

void log(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }

void fill(QTreeWidget *list, const hz4::Rows &rows)
{
    list->clear();
    for (const auto &r : rows) addSummaryRow(list, r.first, r.second);
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
}

} // namespace

HZ4DeviceUI::HZ4DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P7Protocol> p7protocol)
    : P3BaseDeviceUI(std::move(p3protocol)), p7(std::move(p7protocol)), m_live(kChannels, kChannels, kChannels)
{
    if (!p7) return;
    // Each spectrum reaches the graph before the summary.
    connect(p7.get(), &P7Protocol::spectrumData, this, &HZ4DeviceUI::spectrumData);
    // Qt calls slots in the order they were connected, so this line has to stay below the one
    // above.
    connect(p7.get(), &P7Protocol::spectrumData, this, &HZ4DeviceUI::refreshSpectrumSummary);
}

HZ4DeviceUI::~HZ4DeviceUI()
{
    // The protocol object is shared and can outlive this page. Disconnecting first keeps a late
    // spectrum from reaching members that are being destroyed.
    if (p7) disconnect(p7.get(), nullptr, this, nullptr);
    writeSettings();
}

void HZ4DeviceUI::createUI(DevicePanel &)
{
    auto *grid = new QGridLayout();
    ui->setupUi(this);
    ui->commands_box->setLayout(grid);
    QWidget *box = ui->commands_box;
    auto *parametersButton = new QPushButton(tr("Parameters"), box);
    auto *startButton = new QPushButton(tr("Start measure"), box);
    auto *stopButton = new QPushButton(tr("Stop measure"), box);
    auto *restartButton = new QPushButton(tr("Restart"), box);
    auto *upgradeButton = new QPushButton(tr("Upgrade firmware"), box);
    m_flash = new QPushButton(tr("Block"), box);
    m_detector = new QComboBox(box);
    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(restartButton, 0, 0, 1, 2);
    grid->addWidget(parametersButton, 1, 0, 1, 2);
    grid->addWidget(upgradeButton, 2, 0, 1, 2);
    grid->addWidget(m_flash, 3, 0, 1, 2);
    grid->addWidget(startButton, 6, 0);
    grid->addWidget(stopButton, 6, 1);
    grid->addWidget(line, 7, 0, 1, 2);
    grid->addWidget(m_detector, 8, 0, 1, 2);

    connect(restartButton, &QPushButton::clicked, this, [this] { restart(); });
    connect(parametersButton, &QPushButton::clicked, this, &HZ4DeviceUI::parameters);
    connect(upgradeButton, &QPushButton::clicked, this, &HZ4DeviceUI::upgradeFirware);
    connect(m_flash, &QPushButton::clicked, this, &HZ4DeviceUI::block_unblock_flash);
    connect(startButton, &QPushButton::clicked, this, &HZ4DeviceUI::startMeasure);
    connect(stopButton, &QPushButton::clicked, this, &HZ4DeviceUI::stopMeasure);
    connect(ui->refresh_button, &QPushButton::clicked, this, &HZ4DeviceUI::refreshSummary);

    // The combo shows the detector the instrument uses; building the tab writes nothing.
    m_detector->addItem(tr("Detector A"));
    m_detector->addItem(tr("Detector B"));
    P7_params_mca mca;
    std::memset(&mca, 0, sizeof mca);
    if (p7 && p7->getParamsMca(mca))
        m_detector->setCurrentIndex(mca.adc_num == 0 ? 0 : 1);
    else
        log(QStringLiteral("params read error!"));
    // Connected only now, because adding the first item and setting the index both change the
    // current index. An earlier connection would run comboboxDetectorChanged and write to the
    // instrument while the tab is being built.
    connect(m_detector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HZ4DeviceUI::comboboxDetectorChanged);
    // The result is not needed here, since startMeasure reads the factors again and stops if that
    // fails.
    readFactors();

    m_panel = new SpecPan(nullptr, 1, kChannels, devClass(), false, 2, true);
    m_panel->addNamedLayer(QStringLiteral("Accumulated spectrum"), Accumulated, -1, 0, false);
    m_panel->addNamedLayer(QStringLiteral("Single spectrum"), Single, -1, 0, false);
    m_panel->addNamedLayer(QStringLiteral("Total count distribution"), Distribution, -1, 0, false);
    m_panel->addNamedLayer(QStringLiteral("Total count"), Series, -1, 0, false);
    m_panel->switchToLayer(QStringLiteral("Accumulated spectrum"));
    // Borrowed from the panel, which owns it. While this pointer is null, spectrumData drops what
    // it receives.
    m_graph = m_panel->graph;
    // The splitter becomes the panel's parent and so deletes it along with the tab.
    ui->splitter->addWidget(m_panel);
    ui->meas_progress->hide();

    m_data = new HZ4Data(p3, p7, this);
    ui->tab_widget->addTab(m_data, tr("Data"));

    refreshSummary();
    readSettings();
}

bool HZ4DeviceUI::readFactors()
{
    P7_params params;
    std::memset(&params, 0, sizeof params);
    // The members change only after a successful read, so a failure keeps the previous pair of
    // factors together.
    if (!p7 || !p7->getParams(params)) return false;
    m_r = params.cal_res;
    m_b = params.cal_bg;
    return true;
}

void HZ4DeviceUI::startMeasure()
{
    // Keeps the detector from being switched during a measure; stopMeasure enables the choice
    // again.
    m_detector->setEnabled(false);
    m_live.reset();
    if (m_graph) m_graph->clearData(specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
    // Reset together with the live layers, so that the summary and the graph count from the same
    // spectrum.
    m_sum1 = m_sum2 = m_count = 0;
    // This is also false without a P7 line, which is why p7 is used below with no check of its
    // own.
    if (!readFactors()) {
        log(QStringLiteral("params read error!"));
        return;
    }
    log(p7->startMeas() ? QStringLiteral("Measure started.\n") : QStringLiteral("FAILED to start measure.\n"));
}

void HZ4DeviceUI::stopMeasure()
{
    const bool ok = p7 && p7->stopMeas();
    log(ok ? QStringLiteral("Measure stopped.\n") : QStringLiteral("FAILED to stop measure.\n"));
    m_detector->setEnabled(true);
}

void HZ4DeviceUI::comboboxDetectorChanged(int index)
{
    // The command writes the whole record, so it is read first and only adc_num is replaced; the
    // other fields go back as the instrument gave them. When the read fails nothing is written, as
    // the zeros would overwrite those fields.
    P7_params_mca mca;
    std::memset(&mca, 0, sizeof mca);
    if (!p7 || !p7->getParamsMca(mca)) {
        log(QStringLiteral("params read error!"));
        return;
    }
    mca.adc_num = uint8_t(index);
    const bool ok = p7->setParamsMca(mca);
    log(QStringLiteral("Set detector %1: %2")
            .arg(index == 0 ? QStringLiteral("A") : QStringLiteral("B"),
                 ok ? QStringLiteral("OK\n") : QStringLiteral("FAILED\n")));
}

void HZ4DeviceUI::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!m_graph || !spectrum) return;
    m_live.addSpectrum(*spectrum);
    // The detector number picks which total feeds the live series: with adc_num 1, total1 10 and
    // total2 250, the value added is 250. A property that is not set reads as 0, which means the
    // first detector.
    const bool b = spectrum->property("adc_num").toUInt() != 0;
    m_live.addTotal(spectrum->property(b ? "total2" : "total1").toUInt());
    m_live.show(*m_graph, *spectrum);
}

void HZ4DeviceUI::refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum)
{
    // Leaving before the sums means that spectra received before the form exists are not counted.
    if (!isFormBuilt()) return;
    if (!spectrum) {
        ui->spectrum_summary->clear();
        return;
    }
    hz4::Totals t;
    t.total1 = spectrum->property("total1").toUInt();
    t.total2 = spectrum->property("total2").toUInt();
    // The sums cover the spectra since the last start: total1 values of 100 and then 120 give sum1
    // 220 with count 2.
    m_sum1 += t.total1;
    m_sum2 += t.total2;
    ++m_count;
    t.sum1 = m_sum1;
    t.sum2 = m_sum2;
    t.count = m_count;
    t.r = m_r;
    t.b = m_b;
    t.adc = spectrum->property("adc_num").toUInt();
    t.channels = int(spectrum->size());
    fill(ui->spectrum_summary, hz4::spectrumRows(t));
}

// On failure the word is 0, which is also the value of an unprotected flash. Callers must
// therefore go by the return value, never by the word alone.
bool HZ4DeviceUI::readProtection(unsigned int *word)
{
    *word = 0;
    if (p7 && p7->getWP(*word)) return true;
    log(QStringLiteral("Cannot read flash status!"));
    *word = 0;
    return false;
}

void HZ4DeviceUI::refreshSummary()
{
    if (!isFormBuilt() || lineLost()) return;
    // Each reading below goes through this object and yields its own flag, so one failed command
    // leaves the rows of the others intact.
    SummaryRefresh refresh(p3.get());
    unsigned int word = 0;
    const bool haveWord = refresh.read([&] { return readProtection(&word); });
    // An unread state leaves the button as it was: it names what a press would do.
    if (haveWord) m_flash->setText(word ? tr("Unblock flash write protection") : tr("Set flash write protection"));
    QString serial, version;
    const bool haveSerial = refresh.read([&] { return p3 && p3->getSerial(serial); });
    P7_status status;
    std::memset(&status, 0, sizeof status);
    const bool haveStatus = refresh.read([&] {
        if (p7 && p7->getStatus(status)) return true;
        log(QStringLiteral("Cannot read status log!"));
        // Clears whatever a failed read may have left, because the record is still passed to
        // deviceRows below.
        std::memset(&status, 0, sizeof status);
        return false;
    });
    const bool haveVersion = refresh.read([&] { return p3 && p3->getFWVersion(version); });
    // After a failed read the word is 0 and this says "Not protected"; readOf marks that row as
    // unread, so the text does not count as a reading.
    const QString flash = word ? tr("Protected") : tr("Not protected");
    // Each row is as read as the record it comes from.
    const auto readOf = [&](const QString &label) {
        // The labels have to match those deviceRows produces, letter for letter. A label not named
        // here is taken as part of the status record, so a new row from another source needs its
        // own line.
        if (label == QLatin1String("Model")) return true;
        if (label == QLatin1String("Serial number")) return haveSerial;
        if (label == QLatin1String("Version")) return haveVersion;
        if (label == QLatin1String("Flash status")) return haveWord;
        return haveStatus;
    };
    SummaryRows rows;
    for (const auto &r : hz4::deviceRows(devClass(), serial, version, &status, flash))
        rows.add(r.first, readOf(r.first), r.second);
    refresh.show(ui->device_summary, rows);
}

void HZ4DeviceUI::block_unblock_flash()
{
    unsigned int word = 0;
    // Which way to switch is known only from a state that was read.
    if (!readProtection(&word)) {
        QMessageBox::warning(this, tr("Flash protection"),
                             tr("The flash write protection could not be read; it was left as it is."));
        return;
    }
    // A word of 0 is switched to 1 and any other value to 0. p7 cannot be null here, since
    // readProtection succeeds only with a P7 line.
    if (!p7->setWP(word == 0 ? 1 : 0)) {
        log(QStringLiteral("Cannot change flash write protection!"));
        return;
    }
    // The protection has already been switched at this point; the answer decides only about the
    // restart.
    if (QMessageBox::warning(nullptr, tr("System restart"), tr("Unit will be restarted."), QMessageBox::Ok) ==
        QMessageBox::Ok)
        restart();
}

// True means that the upload must not go on, which covers more than a protected flash: an
// unreadable state gives true as well.
bool HZ4DeviceUI::isFlashProtected()
{
    unsigned int word = 0;
    // Firmware goes in only when the flash is known to be writable.
    if (!readProtection(&word)) {
        QMessageBox::warning(this, tr("Flash protection"),
                             tr("The flash write protection could not be read; no firmware was uploaded."));
        return true;
    }
    if (word == 0) return false;
    // Agreeing calls block_unblock_flash, which reads the word again and switches what it finds.
    // The result is still true afterwards, so this upload attempt ends and the operator has to
    // start it anew.
    if (QMessageBox::warning(nullptr, tr("Flash protected"), tr("Flash is write-protected.\nDo you want to unblock the flash?"),
                             QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        block_unblock_flash();
    return true;
}

void HZ4DeviceUI::upgradeFirware()
{
    if (isFlashProtected()) return;
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("hz4.mfw"), 6, 131072, devClass(), 1, 64);
    wizard->exec();
    delete wizard;
    // Runs however the wizard ended, so the version and the flash state shown are read again from
    // the instrument.
    refreshSummary();
}

void HZ4DeviceUI::parameters()
{
    HZ4Params page(p3, p7, perm());
    page.show(devClass());
}
