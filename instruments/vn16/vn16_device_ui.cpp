#include "instruments/vn16/vn16_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "instruments/common/tabs/handheld_commands.h"
#include "instruments/common/tabs/handheld_summary.h"
#include "instruments/vn16/vn16_data.h"
#include "instruments/vn16/vn16_method_calib_widget.h"
#include "instruments/vn16/vn16_params.h"
#include "instruments/vn16/vn16_records.h"
#include "instruments/vn16/vn16_stab_dialog.h"
#include "instruments/vn16/vn16_tab_link.h"
#include "instruments/vn16/vn16_user_nuclib_widget.h"
#include "protocols/hh_protocol.h"
#include "protocols/p15_protocol.h"
#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/specpan.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cstring>

using tabs::HandheldTabFrame;

using live::CountSeries;
using tabs::UserNuclibDialog;

using instruments_detail::VN16Link;

namespace {

const char *const kGreen = "background-color:green;";
const float kDefaultFwhm = 8.0f;
const int kSeriesStart = 1024;

// Little-endian fields of the byte-image records.
template <class T>
T at(const uint8_t *data, size_t offset)
{
    T v;
    std::memcpy(&v, data + offset, sizeof v);
    return v;
}
uint32_t u32(const P15_params &p, size_t o) { return at<uint32_t>(p.data, o); }
float f32(const P15_params &p, size_t o) { return at<float>(p.data, o); }
uint32_t u32(const P15_status_data &s, size_t o) { return at<uint32_t>(s.data, o); }
float f32(const P15_status_data &s, size_t o) { return at<float>(s.data, o); }

int detectorOf(const P15_params &p) { return p.data[12]; }
bool hasIdentification(const P15_params &p) { return (p.data[13] & 1) != 0; }
bool stabilised(const P15_status_data &s) { return (s.data[48] & 1) != 0; }

QString detectorName(int code)
{
    switch (code) {
    case 0: return QStringLiteral("NaI (3x3)");
    case 1: return QStringLiteral("NaI S (2x2)");
    case 2: return QStringLiteral("BGO S (2x2)");
    case 3: return QStringLiteral("BGO (3x3)");
    default: return QString();
    }
}

QString yesNo(bool v) { return v ? QStringLiteral("Yes") : QStringLiteral("No"); }
QString gpsText(uint32_t state)
{
    switch (state) {
    case 0: return QStringLiteral("No comm");
    case 1: return QStringLiteral("Acquiring...");
    case 2: return QStringLiteral("Fixed");
    default: return QString();
    }
}
QString loggingText(uint32_t v) { return v >= 2 ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The active method's name: 0 "None", 1 to 20 the table's entry, else nothing.
QString methodText(const P15_params &p, const P15_calibration_method_name &names)
{
    const int32_t index = at<int32_t>(p.data, 486);
    if (index == 0) return QStringLiteral("None");
    if (index < 1 || index > P12_METHOD_NAMES) return QString();
    return hh::readText(names.names[index - 1], sizeof names.names[0]);
}

// "stored/room" of one record kind.
QString usage(const P15_memory_usage &m, int kind)
{
    return QStringLiteral("%1/%2")
        .arg(at<uint32_t>(m.data, 56 + 4 * size_t(kind)))
        .arg(at<uint32_t>(m.data, 4 * size_t(kind)));
}

int clampTime(unsigned long long t) { return int(std::min<unsigned long long>(t, unsigned(INT_MAX))); }

} // namespace

VN16TabBase::VN16TabBase(Model model, std::shared_ptr<P3Protocol> p3protocol, std::unique_ptr<VN16Link> link)
    : HandheldTabFrame(std::move(p3protocol)), m_model(model), m_link(std::move(link))
{
    for (CountSeries<int> &s : m_series) s.reset(kSeriesStart, 0);
    std::memset(m_peaks, 0, sizeof m_peaks);
}

VN16TabBase::~VN16TabBase()
{
    tearDown();
    delete m_method_dialog;
    m_method_dialog = nullptr;
}

QString VN16TabBase::devClass() const { return m_model == VN16 ? QStringLiteral("VN-16") : QStringLiteral("VN-17"); }

QString VN16TabBase::modelText(const QString &name, const P15_params &p)
{
    QString model = name;
    if (detectorOf(p) == 1) model += QStringLiteral("SN");
    if (detectorOf(p) == 2) model += QLatin1Char('S');
    if (hasIdentification(p)) model += QLatin1Char('I');
    return model;
}

// ---- Building the tab ------------------------------------------------------------------

void VN16TabBase::buildCommands()
{
    auto *grid = new QGridLayout(ui->commands_box);
    QWidget *box = ui->commands_box;
    int row = 1;
    const auto wide = [&](const QString &text, void (VN16TabBase::*slot)()) {
        auto *b = new QPushButton(text, box);
        grid->addWidget(b, row++, 0, 1, 2);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    const auto pair = [&](Button first, const QString &a, void (VN16TabBase::*slotA)(), Button second, const QString &b,
                          void (VN16TabBase::*slotB)()) {
        m_buttons[first] = new QPushButton(a, box);
        m_buttons[second] = new QPushButton(b, box);
        grid->addWidget(m_buttons[first], row, 0);
        grid->addWidget(m_buttons[second], row++, 1);
        connect(m_buttons[first], &QPushButton::clicked, this, slotA);
        connect(m_buttons[second], &QPushButton::clicked, this, slotB);
    };
    const auto line = [&] {
        auto *l = new QFrame(box);
        l->setFrameShape(QFrame::HLine);
        l->setFrameShadow(QFrame::Sunken);
        grid->addWidget(l, row++, 0, 1, 2);
    };
    const bool vn16 = m_model == VN16;

    wide(tr("Parameters"), &VN16TabBase::parameters);
    pair(StartSurvey, tr("Start Survey"), &VN16TabBase::surveyStart, StopSurvey, tr("Stop Survey"),
         &VN16TabBase::surveyStop);
    pair(StartAssay, tr("Start Assay"), &VN16TabBase::assayStart, StopAssay, tr("Stop Assay"), &VN16TabBase::assayStop);
    if (vn16) {
        pair(StartIdent, tr("Start Ident"), &VN16TabBase::identStart, StopIdent, tr("Stop Ident"),
             &VN16TabBase::identStop);
        auto *restart = new QPushButton(tr("Restart"), box);
        grid->addWidget(restart, row++, 0, 1, 2);
        connect(restart, &QPushButton::clicked, this, [this] { P3BaseDeviceUI::restart(); });
    } else {
        pair(StartEnergy, tr("Start Energy"), &VN16TabBase::energyStart, StopEnergy, tr("Stop Energy"),
             &VN16TabBase::energyStop);
    }
    wide(tr("Upgrade firmware"), &VN16TabBase::uploadFirmware);
    wide(tr("Method calibration"), &VN16TabBase::methodCalibrations);
    wide(tr("User nuclide library"), &VN16TabBase::userNuclib);
    wide(tr("Upload effi lookup table"), &VN16TabBase::effi_table);
    line();
    wide(tr("Search peaks"), &VN16TabBase::searchPeaks);
    if (vn16)
        pair(BgStabOn, tr("BG stab ON"), &VN16TabBase::bgStabOn, BgStabOff, tr("BG stab OFF"), &VN16TabBase::bgStabOff);
    wide(tr("CS stabilization"), &VN16TabBase::csStab);
    wide(tr("Delete whole database"), &VN16TabBase::deleteDB);
    connect(ui->refresh_button, &QPushButton::clicked, this, &VN16TabBase::refreshSummary);
}

void VN16TabBase::createUI(DevicePanel &)
{
    ui->setupUi(this);
    buildCommands();

    SpecPan *panel = newSpectrumPanel();
    panel->addNamedLayer(tr("Accumulated 1024 channel spectrum"), 0, 1024, 0, false);
    panel->addNamedLayer(tr("Accumulated 256 channel spectrum"), 1, 256, 0, false);
    panel->addNamedLayer(tr("Single 1024 channel spectrum"), 2, 1024, 0, false);
    panel->addNamedLayer(tr("Single 256 channel spectrum"), 3, 256, 0, false);
    panel->addNamedLayer(tr("Counts"), 4, 1024, 0, true);
    panel->switchToLayer(0);
    panel->graph->setYCaption(tr("value"), 4);
    panel->graph->setYCaption(tr("value"), 5);
    panel->graph->setXCaption(tr("time"), 4);
    placeSpectrumPanel();

    m_data = newDataPage();
    addPages<QWidget>(m_data, nullptr, nullptr, false);

    ui->groupBox->setTitle(tr("Measurement tesults"));
    ui->summary_tab_widget->setTabText(1, tr("Results"));
    ui->summary_tab_widget->setCurrentIndex(0);

    if (m_model == VN17) {
        // The one-second storing the instrument is doing decides the Energy pair.
        P15_params p;
        const bool saving = m_link->getParams(p) && u32(p, 24) == 2;
        enable({StartEnergy}, !saving);
        enable({StopEnergy}, saving);
        refreshSummary();
    }
    readSettings();

    ui->meas_progress->setValue(0);
    ui->meas_progress->setMaximum(1);
    ui->meas_progress->setFormat(QStringLiteral("%p%"));

    VN16Link::Handlers h;
    h.spectrum = [this](std::shared_ptr<Spectrum> s) { spectrumData(std::move(s)); };
    h.accumulated = [this](std::shared_ptr<Spectrum> s) { accumulatedSpectrumData(std::move(s)); };
    h.assay = [this](std::shared_ptr<Spectrum> s) { assaySpectrumData(std::move(s)); };
    h.ident = [this](std::shared_ptr<Spectrum> s) { identSpectrumData(std::move(s)); };
    h.total = [this](const P15_total_data &t) { totalData(t); };
    h.status = [this](const P15_status_data &s) { statusData(s); };
    h.assayResults = [this](const P15_assay_results &r) { assayResultsData(r); };
    h.identifyResults = [this](const P15_identify_results &r) { identifyResultsData(r); };
    holdConnections(m_link->connectLive(this, h));
    m_link->setEventFilter(0xffff);
    holdConnections({connectDataPage(m_data)});

    enable({StopSurvey, StopAssay, StopIdent}, false);
    if (m_model == VN16) refreshSummary();
}

void VN16TabBase::enable(std::initializer_list<Button> buttons, bool on)
{
    for (Button b : buttons)
        if (m_buttons[b]) m_buttons[b]->setEnabled(on);
}

// ---- Summary and live status -----------------------------------------------------------

void VN16TabBase::refreshSummary()
{
    if (!isFormBuilt()) return;
    // Every read is checked: a read that failed keeps what its rows show, never
    // the zeros of a record that did not come.
    SummaryRefresh refresh(p3.get());
    const tabs::IdentityReads<P15_params, P15_versions> id(refresh, m_link.get(), p3.get());
    const P15_params &params = id.params;
    const bool haveParams = id.haveParams;
    auto names = tabs::zeroed<P15_calibration_method_name>();
    const bool haveNames = refresh.read([&] { return m_link->readMethodNames(names); });
    auto memory = tabs::zeroed<P15_memory_usage>();
    const bool haveMemory = m_model == VN16 && refresh.read([&] { return m_link->getMemoryUsage(memory); });
    auto status = tabs::zeroed<P15_status_data>();
    const bool haveStatus = refresh.read([&] { return m_link->getStatus(status); });
    if (m_model == VN16 && haveStatus) updateBgStab(int(u32(status, 102)));

    // The method is known from the parameters alone unless it names a table entry.
    const int32_t active = at<int32_t>(params.data, 486);
    const bool haveMethod = haveParams && (active < 1 || active > P12_METHOD_NAMES || haveNames);
    const bool haveTime = id.haveTime;
    const QString timeText = id.time.toString(Qt::TextDate);
    SummaryRows rows;
    rows.add(tr("Model"), haveParams, modelText(devClass(), params), QString(), devClass());
    rows.add(tr("Detector"), haveParams, detectorName(detectorOf(params)));
    rows.add(tr("Serial no."), id.haveSerial, id.serial.mid(4, 4));
    rows.add(tr("FW version"), id.haveVersion, id.version);
    if (m_model == VN16) {
        rows.add(tr("Time"), haveTime, timeText);
        rows.add(tr("Stabilized"), haveStatus, yesNo(stabilised(status)));
        const float hv = f32(params, 162), gain = f32(params, 166);
        rows.add(tr("HV "), haveParams,
                 hv == 0.0f ? QStringLiteral("n/a") : QStringLiteral("%1 V").arg(tabs::generalNumber(hv)));
        rows.add(tr("Gain "), haveParams, gain == 0.0f ? QStringLiteral("n/a") : tabs::generalNumber(gain));
        rows.add(tr("Method"), haveMethod, methodText(params, names));
        rows.add(tr("Assay"), haveMemory, usage(memory, 5));
        rows.add(tr("Identify"), haveMemory, usage(memory, 0));
        rows.add(tr("Survey"), haveMemory, usage(memory, 1));
        rows.add(tr("Stabilization"), haveMemory, usage(memory, 2));
        rows.add(tr("Logs"), haveMemory, usage(memory, 4));
    } else {
        rows.add(tr("Logging energy"), haveParams, loggingText(u32(params, 24)));
        rows.add(tr("GPS ts valid"), haveStatus, QString::number(u32(status, 158)));
        rows.add(tr("GPS timestamp"), haveStatus, QString::number(u32(status, 162)));
        rows.add(tr("GPS status"), haveStatus, gpsText(u32(status, 24)));
        rows.add(tr("Time"), haveTime, timeText);
        rows.add(tr("Stabilized"), haveStatus, yesNo(stabilised(status)));
        rows.add(tr("High voltage"), haveParams, QStringLiteral("%1 V").arg(tabs::generalNumber(f32(params, 162))));
        rows.add(tr("Gain"), haveParams, tabs::generalNumber(f32(params, 166)));
        rows.add(tr("Method"), haveMethod, methodText(params, names));
        rows.add(tr("Battery gauge"), haveStatus, QStringLiteral("%1%").arg(u32(status, 12)));
        rows.add(tr("Battery charging"), haveStatus, yesNo(u32(status, 16) != 0));
        rows.add(tr("Battery dc plugin"), haveStatus, yesNo(u32(status, 20) != 0));
    }
    refresh.show(ui->device_summary, rows);
}

void VN16TabBase::setRow(const QString &label, const QString &value)
{
    QTreeWidget *list = ui->device_summary;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        if (item->text(0) == label) {
            item->setText(1, value);
            return;
        }
    }
}

void VN16TabBase::statusData(const P15_status_data &s)
{
    if (!isFormBuilt()) return;
    setRow(tr("Battery gauge"), QStringLiteral("%1%").arg(u32(s, 12)));
    setRow(tr("Battery charging"), yesNo(u32(s, 16) != 0));
    setRow(tr("Battery dc plugin"), yesNo(u32(s, 20) != 0));
    bool hasTime = false;
    QTreeWidget *list = ui->device_summary;
    for (int i = 0; i < list->topLevelItemCount() && !hasTime; ++i)
        hasTime = list->topLevelItem(i)->text(0) == tr("Time");
    if (hasTime) {
        QDateTime time;
        setRow(tr("Time"), p3 && p3->getTime(time) ? time.toString(Qt::TextDate) : QString());
    }
    setRow(tr("Stabilized"), yesNo(stabilised(s)));
    setRow(tr("GPS status"), gpsText(u32(s, 24)));
    setRow(tr("High voltage"), QStringLiteral("%1 V").arg(tabs::generalNumber(f32(s, 28))));
    setRow(tr("Gain"), tabs::generalNumber(f32(s, 32)));
    setRow(tr("Logging energy"), loggingText(u32(s, 36)));
    resizeSummaryColumns(list);
    if (m_model == VN16) return;

    // The energy logging word drives the Energy pair only; a running survey or
    // assay keeps its Stop.
    const bool surveyOrAssay = (m_buttons[StopSurvey] && m_buttons[StopSurvey]->isEnabled()) ||
                               (m_buttons[StopAssay] && m_buttons[StopAssay]->isEnabled());
    if (surveyOrAssay) return;
    if (u32(s, 36) == 2) {
        enable({StartSurvey, StartAssay, StartEnergy}, false);
        enable({StopEnergy}, true);
    } else if (m_buttons[StopEnergy] && m_buttons[StopEnergy]->isEnabled()) {
        enable({StartSurvey, StartAssay, StartEnergy}, true);
        enable({StopEnergy}, false);
    }
}

void VN16TabBase::updateBgStab(int state)
{
    if (!m_buttons[BgStabOn] || !m_buttons[BgStabOff]) return;
    m_buttons[BgStabOn]->setStyleSheet(state != 0 ? QString::fromLatin1(kGreen) : QString());
    m_buttons[BgStabOff]->setStyleSheet(state != 0 ? QString() : QString::fromLatin1(kGreen));
}

// ---- Results ---------------------------------------------------------------------------

void VN16TabBase::resetResults(const QStringList &headers)
{
    QTreeWidget *t = ui->spectrum_summary;
    t->setColumnCount(0);
    t->clear();
    t->setColumnCount(headers.size());
    t->setHeaderLabels(headers);
}

void VN16TabBase::assayResultsData(const P15_assay_results &r)
{
    if (!isFormBuilt()) return;
    resetResults({tr("Component"), tr("Value")});
    for (int i = 0; i < vn16records::resultCount(r); ++i) {
        const P12_assay_component &c = r.components[i];
        const int32_t flag = c.limit_flag;
        const QString value =
            QStringLiteral("%1%2 %3 %4")
                .arg(flag == 1 ? QStringLiteral("< ") : QString())
                .arg(double(c.value), 6, 'f', 5)
                .arg(flag == 0 ? QStringLiteral("+/- %1").arg(double(c.std_dev), 0, 'f', 5) : QString())
                .arg(vn16records::fieldText(c.unit, int(sizeof c.unit)));
        auto *item = new QTreeWidgetItem(ui->spectrum_summary);
        item->setText(0, vn16records::fieldText(c.name, int(sizeof c.name)));
        item->setText(1, value);
    }
    ui->spectrum_summary->resizeColumnToContents(0);
    ui->spectrum_summary->resizeColumnToContents(1);
}

void VN16TabBase::identifyResultsData(const P15_identify_results &r)
{
    if (!isFormBuilt()) return;
    resetResults({tr("Nuclide"), tr("Type"), tr("Activity")});
    ui->spectrum_summary->setColumnWidth(0, 110);
    ui->spectrum_summary->setColumnWidth(1, 60);
    const int nuclides = vn16records::nuclideCount(r);
    const vn16records::Rows names = vn16records::nuclideRows(r);
    for (int i = 0; i < nuclides && i < names.size(); ++i) {
        auto *item = new QTreeWidgetItem(ui->spectrum_summary);
        item->setText(0, names[i].value(0));
        item->setText(1, names[i].value(1));
        item->setText(2, QStringLiteral("%1 Bq").arg(tabs::generalNumber(r.nuclides[i].activity)));
    }
    if (nuclides < 1) return;
    m_peak_count = vn16records::peakCount(r);
    if (m_peak_count == 0 || !graph()) return;
    graph()->setKeepPeaks(true);
    std::memset(m_peaks, 0, sizeof m_peaks);
    for (int j = 0; j < m_peak_count; ++j) {
        const P15_identify_peak &p = r.peaks[j];
        XP_peak &x = m_peaks[j];
        x.position = p.position;
        x.amplitude = p.amplitude;
        x.energy = p.energy;
        x.area = int32_t(p.area);
        x.fwhm = p.fwhm;
        x.relFwhm = p.fwhm_percent;
        x.left = p.left;
        x.right = p.right;
        x.bg_a0 = p.bg_a0;
        x.bg_a1 = p.bg_a1;
    }
    graph()->setPeaks(m_peaks, static_cast<unsigned long long>(m_peak_count));
}

void VN16TabBase::clearPeaks()
{
    m_peak_count = 0;
    if (graph()) graph()->setKeepPeaks(false);
}

void VN16TabBase::totalData(const P15_total_data &t)
{
    if (!graph()) return;
    m_series[0].pushNewest(at<int32_t>(t.data, 2));
    m_series[1].pushNewest(at<int32_t>(t.data, 6));
    for (int i = 0; i < 2; ++i) graph()->liveData(0, 0, m_series[i].toVector(m_series[i].size()), 4 + i);
}

// ---- Live spectra ----------------------------------------------------------------------

void VN16TabBase::show(const Spectrum &s, int slot1024)
{
    const int slot = s.channels() == 1024 ? slot1024 : s.channels() == 256 ? slot1024 + 1 : -1;
    if (slot < 0) return;
    graph()->liveData(clampTime(s.liveTime()), clampTime(s.clockTime()), s.data(), slot);
    graph()->setFwhm(s.fwhmCs137(), slot);
}

void VN16TabBase::progress(const Spectrum &s)
{
    ui->meas_progress->setMaximum(s.totalSample());
    ui->meas_progress->setValue(s.actSample());
}

void VN16TabBase::spectrumData(std::shared_ptr<Spectrum> s)
{
    if (!graph() || !s) return;
    show(*s, 2);
}

void VN16TabBase::accumulatedSpectrumData(std::shared_ptr<Spectrum> s)
{
    if (!graph() || !s) return;
    show(*s, 0);
    progress(*s);
    if (s->finished()) m_link->stopAccumulatedSpectrum();
}

void VN16TabBase::assaySpectrumData(std::shared_ptr<Spectrum> s)
{
    if (!graph() || !s) return;
    show(*s, 0);
    progress(*s);
    if (s->finished()) {
        m_link->stopAssay();
        m_link->storeAssay();
        enable({StartSurvey, StartAssay, StartIdent}, true);
        enable({StopAssay}, false);
        return;
    }
    // An assay the instrument runs by itself is taken over: its results are asked once.
    if (m_buttons[StopAssay] && !m_buttons[StopAssay]->isEnabled()) m_link->requestAssayResult();
    enable({StartSurvey, StartAssay, StartIdent}, false);
    enable({StopAssay}, true);
}

void VN16TabBase::identSpectrumData(std::shared_ptr<Spectrum> s)
{
    if (!graph() || !s) return;
    show(*s, 0);
    if (s->channels() == 1024 && m_peak_count > 0)
        graph()->setPeaks(m_peaks, static_cast<unsigned long long>(m_peak_count));
    progress(*s);
    if (s->finished()) {
        m_link->stopIdent();
        enable({StartSurvey, StartAssay, StartIdent}, true);
        enable({StopIdent}, false);
    } else {
        enable({StartSurvey, StartAssay, StartIdent}, false);
        enable({StopIdent}, true);
    }
}

// ---- Measurements ----------------------------------------------------------------------

void VN16TabBase::surveyStart()
{
    m_link->recordSurvey(1);
    clearPeaks();
    enable({StartSurvey, StartAssay, StartIdent}, false);
    enable({StopSurvey}, true);
}

void VN16TabBase::surveyStop()
{
    m_link->recordSurvey(0);
    enable({StartSurvey, StartAssay, StartIdent}, true);
    enable({StopSurvey}, false);
}

void VN16TabBase::assayStart()
{
    const QString text =
        tr("Do you want to save the assay automatically after measurement ends (when Orvane is disconnected from %1)?")
            .arg(devClass());
    const bool autoStore =
        QMessageBox::question(this, tr("Assay"), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    m_link->startAssay(autoStore ? 1 : 0);
    resetResults({tr("Component"), tr("Value")});
    clearPeaks();
    enable({StartSurvey, StartAssay, StartIdent}, false);
    enable({StopAssay}, true);
}

void VN16TabBase::assayStop()
{
    m_link->stopAssay();
    m_link->storeAssay();
    enable({StartSurvey, StartAssay, StartIdent}, true);
    enable({StopAssay}, false);
}

void VN16TabBase::identStart()
{
    m_link->startIdent(0);
    resetResults({tr("Nuclide"), tr("Type"), tr("Activity")});
    clearPeaks();
    enable({StartSurvey, StartAssay, StartIdent}, false);
    enable({StopIdent}, true);
}

void VN16TabBase::identStop()
{
    m_link->stopIdent();
    enable({StartSurvey, StartAssay, StartIdent}, true);
    enable({StopIdent}, false);
}

void VN16TabBase::energyStart()
{
    m_link->store1sSpect(2);
    enable({StartSurvey, StartAssay, StartEnergy}, false);
    enable({StopEnergy}, true);
}

void VN16TabBase::energyStop()
{
    m_link->store1sSpect(1);
    enable({StartSurvey, StartAssay, StartEnergy}, true);
    enable({StopEnergy}, false);
}

void VN16TabBase::bgStabOn()
{
    if (tabs::switchBgStab(this, true, [this] { return m_link->setBgStab(1); })) updateBgStab(1);
}

void VN16TabBase::bgStabOff()
{
    if (tabs::switchBgStab(this, false, [this] { return m_link->setBgStab(0); })) updateBgStab(0);
}

// ---- Commands --------------------------------------------------------------------------

void VN16TabBase::parameters()
{
    QString address;
    if (showParams(&address) && !address.isEmpty()) updateEthernetIp(address);
}

void VN16TabBase::userNuclib()
{
    UserNuclibDialog *dialog = newNuclibDialog();
    dialog->execute();
    delete dialog;
}

void VN16TabBase::uploadFirmware()
{
    const bool vn16 = m_model == VN16;
    auto *wizard = new UploadFirmwareWizard(this, p3, vn16 ? QStringLiteral("vn16.mfw") : QStringLiteral("vn17.mfw"),
                                            vn16 ? 15 : 21, static_cast<unsigned long long>(-1), devClass(), 1, 64);
    wizard->exec();
    delete wizard;
    // A lost instrument: the wizard told how its upload ended.
    if (lineLost()) return;
    // The tab lets the instrument go after the wizard whatever came of it (a
    // new firmware needs a new connection); the operator is told, a cancel too.
    const QString name = panel() ? panel()->connectedName() : QString();
    Console::log("MAIN", QStringLiteral("Device '") + Console::escape(name) +
                             QStringLiteral("': disconnected after the firmware wizard, as after every firmware "
                                            "upload; connect it again to go on.\n"));
    disconnectDevice();
}

void VN16TabBase::deleteDB()
{
    tabs::deleteRecords(
        this, tr("Delete database"), tr("Do you really want to delete records?"),
        [this] { return m_link->deleteRecord(0, 0, 1, 0); },
        m_model == VN16 ? tr("VN-16T restart/shutdown is required!") : tr("VN-17 restart/shutdown is required!"));
}

void VN16TabBase::releaseMethodDialog()
{
    if (!m_method_dialog) return;
    // The dialog may be the sender whose handler is still running.
    m_method_dialog->disconnect(this);
    m_method_dialog->hide();
    m_method_dialog->deleteLater();
    m_method_dialog = nullptr;
}

void VN16TabBase::openMethodDialog(int page, bool checkNames)
{
    releaseMethodDialog();
    m_method_dialog = newMethodDialog();
    connect(m_method_dialog, &VN16MethodDialog::method_calib, this, &VN16TabBase::method_calib_page);
    if (checkNames) {
        P15_calibration_method_name names;
        if (!m_link->readMethodNames(names)) {
            QMessageBox::critical(this, tr("Database error"), tr("Could not read from unit!\n Please wait..."),
                                  QMessageBox::Ok);
            return;
        }
    }
    m_method_dialog->showPage(page);
    m_method_dialog->show();
}

void VN16TabBase::methodCalibrations() { openMethodDialog(1, true); }

void VN16TabBase::method_calib_page(int page) { openMethodDialog(page, false); }

void VN16TabBase::searchPeaks()
{
    if (!graph() || !spectrumPanel()) return;
    P15_params p;
    const bool read = m_link->getParams(p);
    // The BGO detectors are codes 2 and 3 of the detector byte.
    const bool offerBgo = read && (detectorOf(p) == 2 || detectorOf(p) == 3);
    SearchPeaksDialog dialog(graph(), spectrumPanel()->currentLayerId(), offerBgo, read ? f32(p, 170) : kDefaultFwhm,
                             this);
    dialog.exec();
}

void VN16TabBase::effi_table()
{
    ProgramSettings settings;
    const QString start = settings.value(QStringLiteral("LastSaveLoadDir"), QDir::currentPath()).toString();
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose a file to load the table to %1").arg(devClass()),
                                                      start + QStringLiteral("/effi.dat"), QStringLiteral("*.*"));
    if (path.isEmpty()) return;

    // Every one of the 3000 lines must be an efficiency: a table with a hole is not sent.
    P15_effi_lookup_table table;
    QByteArray text;
    QString problem;
    const PickedRead read =
        readPickedFile(path, numberFileLimit(P15_EFFI_POINTS), tr("an effi lookup table"), &text, &problem);
    if (read == PickedRead::TooLarge || read == PickedRead::NotAFile)
        Console::log(DeviceUI::DEV_LOG, Console::escape(problem) + QLatin1Char('\n'));
    QBuffer file(&text);
    if (read != PickedRead::Read || !file.open(QIODevice::ReadOnly) || !vn16records::readEffiTable(file, &table)) {
        Console::log(DeviceUI::DEV_LOG, tr("Corrupted effi lookup table!\n"));
        return;
    }
    settings.setValue(QStringLiteral("LastSaveLoadDir"), QFileInfo(path).absolutePath());
    bool answered = false;
    if (m_link->uploadEffiLookupTable(table, answered)) return;
    // Silence is no refusal: the table may have arrived.
    if (answered)
        Console::log(DeviceUI::DEV_LOG, tr("The effi lookup table was not accepted by the %1!").arg(devClass()));
    else
        Console::log(DeviceUI::DEV_LOG,
                     tr("The %1 did not answer the effi lookup table upload; whether it took the table is not known.\n")
                         .arg(devClass()));
}

void VN16TabBase::csStab()
{
    QDialog *dialog = newStabDialog();
    dialog->exec();
    delete dialog;
}

// ---- VN-16 -----------------------------------------------------------------------------

VN16DeviceUI::VN16DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P15Protocol> protocol)
    : VN16TabBase(
          VN16, std::move(p3protocol),
          std::make_unique<instruments_detail::VN16LinkOf<P15Protocol, protocols_detail::P15Records>>(protocol)),
      p15(std::move(protocol))
{}

VN16DeviceUI::~VN16DeviceUI() = default;

QWidget *VN16DeviceUI::newDataPage() { return new VN16Data(p3, p15); }

QMetaObject::Connection VN16DeviceUI::connectDataPage(QWidget *page)
{
    return connect(ui->tab_widget, &QTabWidget::currentChanged, static_cast<VN16Data *>(page), &VN16Data::tabSwitched);
}

VN16MethodDialog *VN16DeviceUI::newMethodDialog() { return new VN16MethodCalibrationWidget(p15, this); }

QDialog *VN16DeviceUI::newStabDialog() { return new VN16StabDialog(this, link()); }

UserNuclibDialog *VN16DeviceUI::newNuclibDialog() { return new VN16UserNuclibWidget(p3, p15, perm(), nullptr); }

bool VN16DeviceUI::showParams(QString *ip)
{
    VN16Params page(p3, p15, perm());
    return page.show(devClass(), ip);
}
