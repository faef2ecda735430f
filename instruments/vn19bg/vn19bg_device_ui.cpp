/*
 * Builds the instrument's tab and keeps its contents current. createUI has to run first: it makes
 * the command buttons, the spectrum panel and the stored-data page, and last of all connects the
 * P25 signal whose spectra are drawn one detector per layer. Commands and summary reads go out
 * through the two shared protocol objects; where the P25 one is null, its reads and commands here
 * count as failed. The destructor cuts that signal before it deletes the panel the spectra are
 * drawn on.
 */
#include "instruments/vn19bg/vn19bg_device_ui.h"

#include "app/device_panel.h"
#include "device/p3_protocol.h"
#include "deviceui/delayed_call.h"
#include "deviceui/item_model_utils.h"
#include "instruments/common/tabs/handheld_commands.h"
#include "instruments/common/tabs/handheld_summary.h"
#include "instruments/vn19bg/vn19bg_data.h"
#include "instruments/vn19bg/vn19bg_params.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVector>

#include <cstring>

VN19BGDeviceUI::VN19BGDeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P25Protocol> p25protocol)
    : P3BaseDeviceUI(std::move(p3protocol)), p25(std::move(p25protocol))
{}

VN19BGDeviceUI::~VN19BGDeviceUI()
{
    // The protocol object is shared and may outlive this tab, so its signals are cut before the
    // widgets they reach are torn down.
    if (p25) disconnect(p25.get(), nullptr, this, nullptr);
    writeSettings();
    // Deleting the panel also takes it out of the splitter, so it is not deleted twice. m_graph
    // belongs to the panel and is cleared with it, since spectraData tests that pointer.
    delete m_panel;
    m_panel = nullptr;
    m_graph = nullptr;
}

void VN19BGDeviceUI::createUI(DevicePanel &panel)
{
    auto *grid = new QGridLayout();
    // setupUi creates commands_box, the splitter and the tab widget, so nothing below may touch ui
    // before it.
    ui->setupUi(this);
    ui->commands_box->setLayout(grid);
    // A null slot marks the Restart row, which the loop connects through a lambda instead of a
    // member pointer.
    const struct {
        QString text;
        void (VN19BGDeviceUI::*slot)();
    } buttons[] = {
        {tr("Parameters"), &VN19BGDeviceUI::parameters},
        {tr("Restart"), nullptr},
        {tr("Delete database"), &VN19BGDeviceUI::deleteDatabase},
    };
    int row = 0;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(b.text, ui->commands_box);
        grid->addWidget(button, row++, 0, 1, 2);
        if (b.slot)
            connect(button, &QPushButton::clicked, this, b.slot);
        else
            connect(button, &QPushButton::clicked, this, [this] { restart(); });
    }
    connect(ui->refresh_button, &QPushButton::clicked, this, &VN19BGDeviceUI::refreshSummary);

    m_panel = new SpecPan(nullptr, 1, 1024, QString(), false, 2, true);
    // Layer k belongs to detector k, so layer 0 is "Spectrum A" and layer 4 "Spectrum E".
    // spectraData relies on the same numbering.
    for (int k = 0; k < P25_DETECTORS; ++k)
        m_panel->addNamedLayer(tr("Spectrum %1").arg(QChar(QLatin1Char(char('A' + k)))), k, 1024, 0, false);
    m_panel->switchToLayer(0);
    connect(m_panel, &SpecPan::layersButton, this, &VN19BGDeviceUI::specPanButtons);
    connect(m_panel, &SpecPan::currentLayerChanged, this, &VN19BGDeviceUI::currentLayerChanged);
    m_graph = m_panel->graph;
    ui->splitter->addWidget(m_panel);

    m_data = new VN19BGData(p3, p25);
    // addTab makes the tab widget the page's parent, which then deletes it; m_data is only a
    // borrowed pointer.
    ui->tab_widget->addTab(m_data, tr("Stored data"));

    m_conn_string = panel.connString();
    connect(ui->tab_widget, &QTabWidget::currentChanged, this, &VN19BGDeviceUI::tabSwitched);

    finishForm(false);

    // Connected last, when m_graph is already set and all the layers exist.
    if (p25) connect(p25.get(), &P25Protocol::spectraData, this, &VN19BGDeviceUI::spectraData);
}

// ---- Summary ---------------------------------------------------------------------------

void VN19BGDeviceUI::refreshSummary()
{
    if (!isFormBuilt()) return;
    // A read that failed keeps what its row shows.
    SummaryRefresh refresh(p3.get());
    QString serial, version;
    const bool haveSerial = refresh.read([&] { return tabs::readSerial(p3.get(), serial); });
    const bool haveVersion =
        refresh.read([&] { return p25 && tabs::readFirmwareVersion<P25_versions>(*p25, version); });
    QDateTime time;
    const bool haveTime = refresh.read([&] { return tabs::readTime(p3.get(), time); });
    // Zeroed because the record texts below are put together even when the read failed.
    auto memory = tabs::zeroed<P25_memory_usage>();
    const bool haveMemory = refresh.read([&] { return p25 && p25->getMemoryUsage(memory); });
    // Gives stored over capacity: with 12 in words[10] and 5000 in words[0], the survey row reads
    // "12/5000".
    auto records = [&](int stored, int capacity) {
        return QStringLiteral("%1/%2").arg(memory.words[stored]).arg(memory.words[capacity]);
    };

    SummaryRows rows;
    rows.add(tr("Model"), true, devClass());
    // Shows the fifth to eighth characters: "ABCD1234" gives "1234", and a serial of four
    // characters or fewer gives an empty text.
    rows.add(tr("Serial no."), haveSerial, serial.mid(4, 4));
    rows.add(tr("FW version"), haveVersion, version);
    rows.add(tr("Time"), haveTime, time.isValid() ? time.toString(Qt::TextDate) : QString());
    rows.add(tr("Survey rec."), haveMemory, records(10, 0));
    rows.add(tr("Stab rec."), haveMemory, records(11, 1));
    rows.add(tr("Log rec."), haveMemory, records(12, 2));
    refresh.show(ui->device_summary, rows);
}

// ---- Live spectra ----------------------------------------------------------------------

void VN19BGDeviceUI::spectraData(std::shared_ptr<P25_spectra> spectra)
{
    if (!m_graph || !spectra) return;
    for (int k = 0; k < P25_DETECTORS; ++k) {
        const P25_spectrum &d = spectra->detectors[k];
        QVector<int> counts(1024);
        for (int i = 0; i < 1024; ++i) {
            uint16_t v;
            // Copied bytewise, so the 16-bit count need not be aligned within the record.
            std::memcpy(&v, reinterpret_cast<const char *>(d.counts) + 2 * i, sizeof v);
            counts[i] = v;
        }
        m_graph->liveData(int(d.live_time), int(d.clock_time), counts, k);
    }
}

// ---- Commands --------------------------------------------------------------------------

void VN19BGDeviceUI::parameters()
{
    auto *page = new VN19BGParams(p3, p25, perm());
    // show() also returns true when a write failed after OK, so the summary is read again in that
    // case too.
    if (page->show(devClass())) callAfter(1000, this, [this] { refreshSummary(); });
    delete page;
}

void VN19BGDeviceUI::deleteDatabase()
{
    // The lambda is handed over, not run here. It returns false without a P25 protocol, just as
    // for a refused command.
    tabs::deleteRecords(this, tr("Delete database"), tr("Do you really want to delete records?"),
                        [this] { return p25 && p25->deleteRecord(0, 0, 1, 0); });
}

void VN19BGDeviceUI::uploadFirmware() {}
void VN19BGDeviceUI::preferences() {}
void VN19BGDeviceUI::specPanButtons(int, int) {}
void VN19BGDeviceUI::currentLayerChanged(int) {}
void VN19BGDeviceUI::tabSwitched(int) {}
