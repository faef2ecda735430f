/*
 * Runs the instrument's tab: it builds the form, shows status and spectra, and drives assays,
 * surveys, simulations and the calibration windows. Incoming spectra enter through spectrumData,
 * which sends stabilization spectra to their own layer and seconds to the survey or the assay;
 * those add them to the shared accumulators m_lin (512 channels) and m_raw (1024 channels) and
 * draw the sums. The assay's clock is the progress bar: once it is full, stopMeasure restores the
 * instrument's state, saves the files and the log line and drops simulated parameters. createUI
 * must run before most of this, so the slots test isFormBuilt() or m_graph first. Calibrations
 * disable the tab's actions while their window is open, and its destruction enables them again.
 */
#include "instruments/vn20/vn20_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "app/string_utils.h"
#include "app/switching_button.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"
#include "deviceui/window_sequence.h"
#include "instruments/common/params/device_preferences.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/vn20/vn20_data.h"
#include "instruments/vn20/vn20_files.h"
#include "instruments/vn20/vn20_lin_wizard.h"
#include "instruments/vn20/vn20_measure_results.h"
#include "instruments/vn20/vn20_pad_calib_wizard.h"
#include "instruments/vn20/vn20_params.h"
#include "instruments/vn20/vn20_stab_dialog.h"
#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/show_peaks.h"
#include "spectrum/specpan.h"
#include "wizards/histogram_dialog.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cstring>

using live::LiveAccumulator;
using params::DevicePreferences;
using tabs::askDestructive;

namespace {

const char *const kDevices = "DEVICES";
// The channel count is also how the code tells a LIN second from a RAW one: 512 goes to m_lin, any
// other size to m_raw.
const int kLinChannels = 512;
const int kRawChannels = 1024;
const int kDistribution = 1024;
// The largest index the dialog accepts. It also bounds the size up to which meas.log is opened.
const int kMaxIndex = 999999;
// A meas.log line: the index, the time and the assay's results, well below this.
const qint64 kMeasLogLineBytes = 512;
// Used both as the dialog's default and as the fallback when the setting is missing, so the two
// agree on a fresh installation.
const int kDefaultMeasureTime = 120;
const float kPeakSearchFwhm = 8.0f;
const float kLinFileFwhm = 11.0f;

QString preferencesGroup() { return DevicePreferences::groupOf(QStringLiteral("VN-20")); }

// Reads the stored setting on each call, so a change made in the preferences applies from the next
// spectrum or the next assay without being handed on. A stored text that is no number counts as 0.
int preference(const char *key, int fallback)
{
    return ProgramSettings().value(preferencesGroup() + QLatin1Char('/') + QLatin1String(key), fallback).toInt();
}

// The kind travels as a dynamic property of the spectrum. One without it, such as a spectrum read
// from a file, is neither a stabilization spectrum nor a second.
bool isStabilization(const Spectrum &s)
{
    return s.property("type").toString() == QLatin1String(P10Spectrum::KindStabilization);
}

bool isSecond(const Spectrum &s) { return s.property("type").toString() == QLatin1String(P10Spectrum::KindSecond); }

QTreeWidgetItem *findRow(QTreeWidget *list, const QString &text, bool topLevelOnly)
{
    // Rows are found by the text of column 0. The nested rows under "Stab. state" need the
    // recursive search, while top-level names are searched without it so that a child of the same
    // name is not taken. With several matches the first one is used.
    const auto flags = topLevelOnly ? Qt::MatchExactly : Qt::MatchExactly | Qt::MatchRecursive;
    const QList<QTreeWidgetItem *> found = list->findItems(text, flags, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// The fixed record of a simulation: the Cs-137 windows and matrix, all else 0.
P10_params simulationParams()
{
    P10_params p;
    std::memset(&p, 0, sizeof p);
    const float rois[6] = {1370, 1570, 1660, 1860, 618, 786};
    const float matrix[9] = {182932, -210063, -6437, -3986, 104426, -2144, -3314, -23087, 5966};
    // Each copy takes the size of its source array, so the target fields must hold at least 6 and
    // 9 floats.
    std::memcpy(p.conc_rois, rois, sizeof rois);
    std::memcpy(p.cal_vect, matrix, sizeof matrix);
    return p;
}

} // namespace

VN20DeviceUI::VN20DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P10Protocol> p10protocol)
    : P3BaseDeviceUI(std::move(p3protocol)), p10(std::move(p10protocol)), m_lin(kLinChannels, kDistribution),
      m_raw(kRawChannels, 0, 0)
{
    // Without a protocol object no data arrives, and the remaining methods test p10 before they
    // use it.
    if (!p10) return;
    // Connected before the form exists. Spectra and status reports that arrive earlier than
    // createUI are dropped by the guards in the slots.
    connect(p10.get(), &P10Protocol::spectrumSecLin, this, &VN20DeviceUI::spectrumData);
    connect(p10.get(), &P10Protocol::spectrumStab, this, &VN20DeviceUI::spectrumData);
    connect(p10.get(), &P10Protocol::statusChanged, this, &VN20DeviceUI::statusChanged);
    connect(p10.get(), &P10Protocol::spectrumSecRaw, this, &VN20DeviceUI::spectrumData);
}

VN20DeviceUI::~VN20DeviceUI()
{
    // A calibration window still open goes first, while the graph it draws in is
    // alive, and without calling back into this half-destroyed tab.
    if (m_tool) {
        // Cutting the link first keeps the window's destroyed signal from calling enableAllActions
        // or reloadAssayParams on this object.
        disconnect(m_tool, nullptr, this, nullptr);
        delete m_tool;
    }
    // No spectrum may reach the drawing code once the panel is gone.
    if (p10) disconnect(p10.get(), nullptr, this, nullptr);
    writeSettings();
    // The file index and the Cs-137 mode are loaded in createUI. Writing them from a tab whose
    // form was never built would replace the stored values with unread ones.
    if (isFormBuilt()) writeSettings2();
    // The panel was created without a parent and is deleted here, while the rest of the tab still
    // exists. Clearing both pointers makes the guards on them hold afterwards.
    delete m_panel;
    m_panel = nullptr;
    m_graph = nullptr;
}

// ---- Building ---------------------------------------------------------------------------

void VN20DeviceUI::createUI(DevicePanel &)
{
    ui->setupUi(this);
    auto *grid = new QGridLayout(ui->commands_box);

    P10_params params;
    std::memset(&params, 0, sizeof params);
    // The second clearing removes whatever a failed request may have left in the record, so the
    // assay panel starts from real parameters or from zeros.
    if (!p10 || !p10->getParams(params)) std::memset(&params, 0, sizeof params);
    m_results = new VN20MeasureResults(params);
    if (p10) connect(p10.get(), &P10Protocol::statusChanged, m_results, &VN20MeasureResults::statusChanged);

    QWidget *box = ui->commands_box;
    auto *stabButton = new QPushButton(tr("Stabilization"), box);
    m_assay_button = new SwitchingButton({tr("Start assay"), tr("Stop assay")});
    m_survey_button = new SwitchingButton({tr("Start survey"), tr("Stop survey")});
    connect(stabButton, &QPushButton::clicked, this, &VN20DeviceUI::stabilization);
    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The place matters: it hands the Cs-137 mode to m_results, which must exist by now, and it
    // sets m_cs137, which decides below whether the simulation button is made.
    readSettings2();
    auto *parametersButton = new QPushButton(tr("Parameters"), box);
    auto *firmwareButton = new QPushButton(tr("Upload firmware"), box);
    auto *preferencesButton = new QPushButton(tr("Preferences"), box);
    auto *restartButton = new QPushButton(tr("Restart"), box);
    auto *peaksButton = new QPushButton(tr("Search peaks"), box);
    auto *histogramButton = new QPushButton(tr("Spectrum histogram"), box);
    auto *linButton = new QPushButton(tr("Linearization"), box);
    auto *testLinButton = new QPushButton(tr("Test linearization"), box);
    auto *padButton = new QPushButton(tr("Pad calibration"), box);
    connect(m_assay_button, &QPushButton::clicked, this, &VN20DeviceUI::measure);
    connect(m_survey_button, &QPushButton::clicked, this, &VN20DeviceUI::survey);
    connect(parametersButton, &QPushButton::clicked, this, &VN20DeviceUI::parameters);
    connect(firmwareButton, &QPushButton::clicked, this, &VN20DeviceUI::uploadFirmware);
    connect(preferencesButton, &QPushButton::clicked, this, &VN20DeviceUI::preferences);
    // The lambda keeps the bool of the click signal away from restart().
    connect(restartButton, &QPushButton::clicked, this, [this] { restart(); });
    connect(peaksButton, &QPushButton::clicked, this, &VN20DeviceUI::searchPeaks);
    connect(histogramButton, &QPushButton::clicked, this, &VN20DeviceUI::spectrumHistogram);
    connect(linButton, &QPushButton::clicked, this, &VN20DeviceUI::linearization);
    connect(testLinButton, &QPushButton::clicked, this, &VN20DeviceUI::testLinearization);
    connect(padButton, &QPushButton::clicked, this, &VN20DeviceUI::padCalibration);

    grid->addWidget(m_assay_button, 0, 0, 1, 2);
    grid->addWidget(m_survey_button, 1, 0, 1, 2);
    grid->addWidget(parametersButton, 2, 0);
    grid->addWidget(firmwareButton, 2, 1);
    grid->addWidget(preferencesButton, 3, 0, 1, 2);
    grid->addWidget(restartButton, 4, 0, 1, 2);
    grid->addWidget(line, 5, 0, 1, 2);
    grid->addWidget(peaksButton, 6, 0);
    grid->addWidget(histogramButton, 6, 1);
    grid->addWidget(stabButton, 7, 0, 1, 2);
    grid->addWidget(linButton, 8, 0);
    grid->addWidget(testLinButton, 8, 1);
    grid->addWidget(padButton, 9, 0, 1, 2);
    // Decided while the form is built; the button is not added or removed by a later change of the
    // preference.
    if (m_cs137) {
        auto *simulationButton = new QPushButton(tr("Simulation"), box);
        connect(simulationButton, &QPushButton::clicked, this, &VN20DeviceUI::simulation);
        grid->addWidget(simulationButton, 10, 0, 1, 2);
    }

    ui->summary_tab_widget->addTab(m_results, tr("Assay"));
    ui->refresh_button->hide();

    m_panel = new SpecPan(nullptr, 1, kRawChannels, devClass(), false, 2, true);
    m_graph = m_panel->graph;
    // A spectrum loaded from elsewhere into slot 0 replaces the sum on display. Clearing the flag
    // makes refreshAssay compute from the graph's data instead of m_lin, until an assay draws its
    // sum there again.
    connect(m_graph, &specGraphWidget::spectrumLoadedExternaly, this, [this](int slot, QString) {
        if (slot == LinAccumulated) m_slot0_is_sum = false;
        refreshAssay();
    });
    connect(m_panel, &SpecPan::currentLayerChanged, this, &VN20DeviceUI::graphLayerChanged);
    // The array index is the slot number, so the order must match the slot names used in the
    // drawing code, and the channel counts must match the data drawn there: 512 for LIN and
    // stabilization, 1024 for the others.
    const struct {
        const char *name;
        int channels;
    } layers[Layers] = {{"Accumulated spectrum - 512 channels [LIN]", 512},
                        {"Single spectrum - 512 channels [LIN]", 512},
                        {"Accumulated spectrum - 1024 channels [RAW]", 1024},
                        {"Single spectrum - 1024 channels [RAW]", 1024},
                        {"Total count distribution", 1024},
                        {"Total count", 1024},
                        {"Stabilization spectrum", 512}};
    for (int slot = 0; slot < Layers; ++slot)
        m_panel->addNamedLayer(tr(layers[slot].name), slot, layers[slot].channels, 0, false);
    m_panel->switchToLayer(LinAccumulated);
    // Called directly as well, so that the summary has its signal source even if switching to the
    // layer reported no change.
    graphLayerChanged(m_panel->currentLayerId());
    // The splitter takes over the panel, which was made without a parent.
    ui->splitter->addWidget(m_panel);

    // A range of 0 to 1 with value 0 and no text is the idle look. A range of 0 to 0 would show
    // Qt's busy animation.
    ui->meas_progress->setRange(0, 1);
    ui->meas_progress->setValue(0);
    ui->meas_progress->setFormat(QString());

    if (p3) p3->setTime(QDateTime::currentDateTime());
    if (p10) p10->setStab(P10Protocol::StabOn);

    // The page belongs to the tab, so that it finds the tab's user mode.
    m_data = new VN20Data(p3, p10, this);
    ui->tab_widget->addTab(m_data, tr("Data"));

    refreshSummary();
    readSettings();
}

// ---- Summaries ----------------------------------------------------------------------------

void VN20DeviceUI::refreshSummary()
{
    if (!isFormBuilt() || !p3) return;
    // Each request goes through this helper, and its success flag stays with its row, so a failed
    // reading is told apart from an empty value.
    SummaryRefresh refresh(p3.get());
    QDateTime time;
    const bool haveTime = refresh.read([&] { return p3->getTime(time); });
    P10_mca_params mca;
    std::memset(&mca, 0, sizeof mca);
    const bool haveMca = refresh.read([&] { return p10 && p10->getMCAParams(mca); });
    QString serial, version;
    const bool haveSerial = refresh.read([&] { return p3->getSerial(serial); });
    const bool haveVersion = refresh.read([&] { return p3->getFWVersion(version); });
    SummaryRows rows;
    rows.add(tr("Serial no."), haveSerial, serial);
    rows.add(tr("FW version"), haveVersion, version);
    rows.add(tr("Model"), true, p10 ? p10->getModelName(0) : devClass());
    rows.add(tr("Time"), haveTime, time.toString(Qt::TextDate));
    // The position arrives in hundredths of a channel: 22050 is shown as "220.5 ch".
    rows.add(tr("Stab. peak position"), haveMca,
             QStringLiteral("%1 ch").arg(QString::number(mca.stab_peak_pos / 100.0, 'g', 6)));
    // The status events fill these.
    for (const QString &row : {tr("Temperature"), tr("LUT checksum"), tr("Stab. state")})
        rows.add(row, true, QString());
    QTreeWidget *list = ui->device_summary;
    if (!refresh.show(list, rows)) return;
    // Forgetting the old label makes the next status report create one for the new "Stab. state"
    // row. statusChanged would otherwise go on writing to the label of the earlier list.
    m_stab_label = nullptr;
    if (QTreeWidgetItem *state = findRow(list, tr("Stab. state"), true)) {
        // statusChanged finds these rows by the same translated texts, so a name changed here must
        // be changed there too.
        for (const QString &child : {tr("Status"), tr("Next"), tr("Acc"), tr("Expired")})
            state->addChild(new QTreeWidgetItem(QStringList{child, QString()}));
        state->setExpanded(true);
    }
    resizeSummaryColumns(list);
}

void VN20DeviceUI::statusChanged(const P10_status &s)
{
    // Status reports can come before the form is built, when there is no list to fill.
    if (!isFormBuilt()) return;
    QTreeWidget *list = ui->device_summary;
    if (QTreeWidgetItem *row = findRow(list, tr("Time"), true)) {
        const QDateTime when(QDate(s.year, s.month, s.day), QTime(s.hour, s.minute, s.second, 0));
        row->setText(1, when.toString(Qt::TextDate));
    }
    if (QTreeWidgetItem *row = findRow(list, tr("Stab. state"), true)) {
        QString word;
        // Enabled is tested before suppressed, so it wins if both bits are set. Pending is added
        // to whichever word was chosen: suppressed and pending give "Supressed|Pending".
        if (s.stab_flags == 0)
            word = tr("Disabled");
        else if (s.stab_flags & P10_STAB_ENABLED)
            word = tr("Enabled");
        else if (s.stab_flags & P10_STAB_SUPPRESSED)
            word = tr("Supressed");
        if (s.stab_flags & P10_STAB_PENDING) word += QStringLiteral("|Pending");
        const QString label = s.stab_flags & P10_STAB_STABILISED
                                  ? QStringLiteral("<font color=#00FF00>Stabilized</font>")
                                  : QStringLiteral("<font color=#FF0000>NOT Stabilized</font>");
        // Created once and then reused, since a new widget for each status report would replace
        // the old one again and again. The list owns it after setItemWidget.
        if (!m_stab_label) {
            m_stab_label = new QLabel(list);
            m_stab_label->setTextFormat(Qt::RichText);
            list->setItemWidget(row, 1, m_stab_label);
        }
        m_stab_label->setText(label);
        if (QTreeWidgetItem *r = findRow(list, tr("Status"), false)) r->setText(1, word);
        const struct {
            QString name;
            unsigned value;
        } times[] = {{tr("Next"), s.stab_next}, {tr("Acc"), s.stab_acc}, {tr("Expired"), s.stab_expired}};
        for (const auto &t : times)
            if (QTreeWidgetItem *r = findRow(list, t.name, false)) r->setText(1, QStringLiteral("%1 [s]").arg(t.value));
    }
    if (QTreeWidgetItem *row = findRow(list, tr("LUT checksum"), true))
        row->setText(1, QStringLiteral("0x") + QString::number(s.lut_checksum, 16));
    if (QTreeWidgetItem *row = findRow(list, tr("Temperature"), true))
        row->setText(1, QString::number(double(s.temperature), 'f', 1) + QStringLiteral("\u00b0C"));
    resizeSummaryColumns(list);
}

void VN20DeviceUI::refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum)
{
    if (!spectrum || !isFormBuilt()) return;
    const bool stab = isStabilization(*spectrum);
    // Seconds are summarised during an assay only, because the sums shown below are the assay's. A
    // stabilization spectrum is complete in itself and is shown at any time.
    if (!stab && !m_assay) return;
    // For a second the summary describes the running sum of its kind, while the pileup and the
    // sequence number below come from the newest spectrum.
    const Spectrum &shown = stab                               ? *spectrum
                            : spectrum->size() == kLinChannels ? m_lin.accumulated()
                                                               : m_raw.accumulated();
    QTreeWidget *list = ui->spectrum_summary;
    list->clear();
    // The times are kept in microseconds; dividing by 1000 gives the milliseconds of the label.
    addSummaryRow(list, tr("Live time"), QStringLiteral("%1 [ms]").arg(shown.liveTime() / 1000));
    addSummaryRow(list, tr("Clock time"), QStringLiteral("%1 [ms]").arg(shown.clockTime() / 1000));
    addSummaryRow(list, tr("Dead time"), QString::number(double(shown.deadTime()), 'f', 2) + QLatin1Char('%'));
    addSummaryRow(list, tr("Total count"), QString::number(shown.totalCount()));
    // Added up in 64 bits, because 1024 large int counts can exceed 32. The figure stands beside
    // the total count, which is reported separately.
    long long sum = 0;
    for (int v : shown.data()) sum += v;
    addSummaryRow(list, tr("Spec count"), QString::number(sum));
    addSummaryRow(list, tr("Pileup"), QString::number(spectrum->property("pileup").toUInt()));
    addSummaryRow(list, tr("Sequence number"), QString::number(spectrum->sequenceNumber()));
    addSummaryRow(list, tr("Number of channels"), QString::number(shown.size()));
    resizeSummaryColumns(list);
    refreshAssay();
}

// Ties the summary to the one signal that feeds the chosen layer. Qt calls slots in the order they
// were connected, and spectrumData is connected in the constructor, so the sum already holds the
// new second when the summary reads it.
void VN20DeviceUI::graphLayerChanged(int layer)
{
    if (!m_graph || !p10) return;
    m_graph->clearData(specGraphWidget::PEAKS);
    m_graph->clearData(specGraphWidget::OVERLAYS);
    // Without this, each change of layer would add one more source and the summary would switch
    // between kinds of spectra.
    disconnect(m_summary_source);
    P10Protocol *p = p10.get();
    switch (layer) {
    // The distribution and the total counts are kept in m_lin, so their layers follow the LIN
    // signal.
    case LinAccumulated:
    case LinSingle:
    case Distribution:
    case TotalCount:
        m_summary_source = connect(p, &P10Protocol::spectrumSecLin, this, &VN20DeviceUI::refreshSpectrumSummary);
        break;
    case RawAccumulated:
    case RawSingle:
        m_summary_source = connect(p, &P10Protocol::spectrumSecRaw, this, &VN20DeviceUI::refreshSpectrumSummary);
        break;
    case Stabilization:
        m_summary_source = connect(p, &P10Protocol::spectrumStab, this, &VN20DeviceUI::refreshSpectrumSummary);
        break;
    default: m_summary_source = QMetaObject::Connection(); break;
    }
}

// ---- Live spectra --------------------------------------------------------------------------

void VN20DeviceUI::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!m_graph || !spectrum) return;
    // Anything that is not marked as a second goes to the stabilization layer and does not touch
    // the accumulators.
    if (!isSecond(*spectrum)) {
        draw(LiveAccumulator::graphTime(spectrum->liveTime()), LiveAccumulator::graphTime(spectrum->clockTime()),
             spectrum->data(), Stabilization);
        m_graph->setFwhm(spectrum->fwhmCs137(), Stabilization);
        if (preference("Measure peaks", 0) == 1 && m_panel->currentLayerId() == Stabilization)
            showMeasurePeaks(Stabilization);
        return;
    }
    // A survey takes precedence, so an assay under way does not advance while one runs. With
    // neither active the second is dropped.
    if (m_survey)
        surveySpectrum(*spectrum);
    else if (m_assay)
        assaySpectrum(*spectrum);
}

void VN20DeviceUI::showMeasurePeaks(int slot) const { ShowPeaks(m_graph, 220, slot).peaks(); }

void VN20DeviceUI::draw(int live, int clock, const QVector<int> &data, int slot)
{
    // The peaks belong to the layer on display: a layer out of sight that gets its
    // second leaves them there.
    const bool hidden = slot != m_graph->currentSpect;
    // The earlier setting is saved and put back after drawing, so a user's own choice to keep
    // peaks survives.
    const bool kept = m_graph->keepPeaks();
    if (hidden) m_graph->setKeepPeaks(true);
    m_graph->liveData(live, clock, data, slot);
    if (hidden) m_graph->setKeepPeaks(kept);
}

// Adds one second to the sum of its kind, redraws the layers that depend on it and, for LIN, moves
// the measure time on. The last LIN second ends the assay from within this call.
void VN20DeviceUI::assaySpectrum(const Spectrum &s)
{
    const bool lin = s.size() == kLinChannels;
    LiveAccumulator &acc = lin ? m_lin : m_raw;
    acc.addSpectrum(s);
    // The totals of RAW seconds go to m_lin too, as the distribution and the series are drawn from
    // there. The clamp keeps the unsigned total within the signed type.
    m_lin.addTotal(static_cast<long long>(std::min<unsigned long long>(s.totalCount(), LLONG_MAX)));
    const int sumSlot = lin ? LinAccumulated : RawAccumulated;
    const int singleSlot = lin ? LinSingle : RawSingle;
    const int live = LiveAccumulator::graphTime(acc.liveTime());
    const int clock = LiveAccumulator::graphTime(acc.clockTime());
    draw(live, clock, acc.accumulated().data(), sumSlot);
    // Slot 0 now shows exactly what m_lin holds, so refreshAssay may use the accumulator with its
    // full times.
    if (lin) m_slot0_is_sum = true;
    draw(LiveAccumulator::graphTime(s.liveTime()), LiveAccumulator::graphTime(s.clockTime()), s.data(), singleSlot);
    draw(live, clock, m_lin.distribution(), Distribution);
    draw(live, clock, m_lin.seriesData(), TotalCount);
    m_graph->setFwhm(acc.accumulated().fwhmCs137(), sumSlot);
    m_graph->setFwhm(acc.accumulated().fwhmCs137(), singleSlot);
    if (preference("Measure peaks", 0) == 1 && m_panel->currentLayerId() == sumSlot) showMeasurePeaks(sumSlot);
    // The same second also arrives as a RAW spectrum; counting both would run the assay at double
    // speed.
    if (!lin) return;
    // The instrument numbers its seconds: one the line was too slow to bring still
    // counts towards the measure time. A number that does not grow (a file's
    // spectrum, a restarted instrument) is one second.
    const unsigned long long sequence = s.sequenceNumber();
    // With 10 as the last number, 13 counts as 3 seconds. The first second of an assay counts as 1
    // whatever its number, because there is nothing to compare it with yet.
    unsigned long long seconds = 1;
    if (m_assay_seconds > 0 && sequence > m_last_sequence) seconds = sequence - m_last_sequence;
    m_last_sequence = sequence;
    QProgressBar *bar = ui->meas_progress;
    // A measure time of 0 gives the bar a maximum of 0 and stands for an assay without an end, so
    // nothing limits the step.
    const long long left = bar->maximum() != 0 ? bar->maximum() - bar->value() : LLONG_MAX;
    // The step is cut to what remains: at 119 of 120 a jump of 3 counts as 1. The bar would ignore
    // a value above its maximum, and the assay would then not end.
    seconds = std::min<unsigned long long>(seconds, static_cast<unsigned long long>(std::max(left, 1LL)));
    m_assay_seconds += seconds;
    bar->setValue(int(std::min<long long>(bar->value() + static_cast<long long>(seconds), INT_MAX)));
    // Must come last, because stopMeasure resets the bar and saves the sums this call has just
    // completed.
    if (bar->maximum() != 0 && bar->value() == bar->maximum()) stopMeasure();
}

// Feeds the accumulator of the second's kind and redraws the series of total counts, leaving the
// other layers and the progress bar as they are.
void VN20DeviceUI::surveySpectrum(const Spectrum &s)
{
    // The seconds of a survey are none of the assay's, whose progress stands still.
    if (m_assay && s.size() == kLinChannels) m_last_sequence = s.sequenceNumber();
    LiveAccumulator &acc = s.size() == kLinChannels ? m_lin : m_raw;
    acc.addSpectrum(s);
    m_lin.addSeriesValue(static_cast<long long>(std::min<unsigned long long>(s.totalCount(), LLONG_MAX)));
    draw(LiveAccumulator::graphTime(acc.liveTime()), LiveAccumulator::graphTime(acc.clockTime()), m_lin.seriesData(),
         TotalCount);
}

// Gives the assay panel the spectrum it should compute from: the stabilization layer when that is
// on display, slot 0 in all other cases.
void VN20DeviceUI::refreshAssay()
{
    if (!m_graph || !m_results) return;
    const int slot = m_panel->currentLayerId() == Stabilization ? Stabilization : LinAccumulated;
    // The sum itself keeps its times whole; the graph holds them as 32-bit values.
    if (slot == LinAccumulated && m_slot0_is_sum) {
        m_results->refresh(m_lin.accumulated());
        return;
    }
    // For stabilization spectra and loaded files the graph's own arrays are the source, so a
    // Spectrum is put together from them.
    const TGraphSpectrum &t = m_graph->spect[slot];
    // The channel count bounds the copy out of the graph's array; a negative one is taken as no
    // channels.
    const int n = std::max(0, clampGraphChannels(t.channels));
    Spectrum s(QVector<int>(t.data, t.data + n), 0, 0, 0, 0, t.fwhm);
    // A negative time would become a huge number in the unsigned field, so it is raised to 0
    // first.
    s.setLiveTime64(static_cast<unsigned long long>(std::max<int64_t>(t.liveTime, 0)));
    s.setClockTime64(static_cast<unsigned long long>(std::max<int64_t>(t.clockTime, 0)));
    long long total = 0;
    for (int i = 0; i < n; ++i) total += t.data[i];
    // The graph slot supplies no total here, so it is summed from the channels in 64 bits and held
    // within the unsigned range.
    s.setTotalCount(unsigned(std::clamp<long long>(total, 0, UINT_MAX)));
    m_results->refresh(s);
}

// ---- Assay and survey ------------------------------------------------------------------------

void VN20DeviceUI::measure()
{
    if (m_assay)
        stopMeasure();
    else
        startMeasure();
}

// Puts the instrument and the tab into assay state and clears what the last assay left.
// stopMeasure undoes the changes to stabilization, requested spectra, progress bar and button.
void VN20DeviceUI::startMeasure()
{
    if (!isFormBuilt()) return;
    const int seconds = preference("Measure time", kDefaultMeasureTime);
    // Stabilization is suppressed for the length of the assay; stopMeasure turns it on again.
    if (p10) p10->setStab(P10Protocol::StabSuppressed);
    m_assay = true;
    // simulation() sets this flag after calling this method, so a normal start clears what a
    // simulation left.
    m_simulated = false;
    m_lin.reset();
    m_raw.reset();
    // 0 tells assaySpectrum that the next second is the first one and that its number cannot be
    // compared.
    m_assay_seconds = 0;
    m_last_sequence = 0;
    // Each pass of a slow line brings the assay's LIN second before anything else.
    if (p10) p10->setSpectraNeeded(P10Protocol::SpecSecLin);
    m_graph->clearData(specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
    // With a stored measure time of 0 the range is 0 to 0, and the assay runs until it is stopped
    // by hand.
    ui->meas_progress->setRange(0, seconds);
    ui->meas_progress->setValue(0);
    ui->meas_progress->setFormat(QStringLiteral("%v/%m s"));
    m_assay_button->setText(tr("Stop Assay"));
    Console::log(kDevices, tr("Assay started.\n"));
}

// Reached from the button, from the last second of the assay and from the calibrations. The
// instrument and the display return to normal first, and the saving with its dialog follows.
void VN20DeviceUI::stopMeasure()
{
    if (!isFormBuilt()) return;
    if (p10) p10->setStab(P10Protocol::StabOn);
    if (p10) p10->setSpectraNeeded(P10Protocol::kAllSpectra);
    // Cleared before anything is saved: the index dialog keeps handling events, and a second
    // arriving meanwhile would still be added to the sums about to be written.
    m_assay = false;
    ui->meas_progress->setRange(0, 1);
    ui->meas_progress->setValue(0);
    ui->meas_progress->setFormat(QString());
    m_assay_button->setText(tr("Start Assay"));
    Console::log(kDevices, tr("Assay stopped.\n"));

    QString dir = ProgramSettings().value(QStringLiteral("Application/DataDir")).toString();
    resolveEnv(dir);
    // Without a configured data folder the files go to the current directory.
    if (dir.isEmpty()) dir = QDir::currentPath();
    // mkpath also succeeds when the folder exists already, so the error branch means that it could
    // not be made.
    if (QDir().mkpath(dir)) {
        saveAssay(dir);
    } else {
        Console::log(kDevices,
                     tr("FAILED to save the assay: the data folder %1 cannot be made.\n").arg(Console::escape(dir)));
    }
    // The record a simulation gave the panel served that assay only.
    if (m_simulated) {
        m_simulated = false;
        // The reload follows saveAssay, whose log line takes the results computed with the
        // simulated parameters.
        reloadAssayParams();
    }
}

// Padded to nine digits: 42 becomes "000000042", so the file names sort by index.
QString VN20DeviceUI::indexText(int index) { return QStringLiteral("%1").arg(index, 9, 10, QLatin1Char('0')); }

// Repeats until the user gives an unused index, agrees to overwrite, or cancels. Only an accepted
// index is stored in m_file_index.
bool VN20DeviceUI::askFileIndex(const QString &dir)
{
    // saveAssay counts on after each save, so 1000000 can follow 999999; numbering then starts
    // again at 1.
    if (m_file_index > kMaxIndex) m_file_index = 1;
    for (;;) {
        bool ok = false;
        const int index =
            QInputDialog::getInt(this, tr("File index"), tr("Insert file index"), m_file_index, 1, kMaxIndex, 1, &ok);
        if (!ok) return false;
        const QString text = indexText(index);
        // One existing file of the pair is enough to ask, because both are written under the same
        // index.
        const bool taken = QFileInfo::exists(QStringLiteral("%1/lin512_%2.spc").arg(dir, text)) ||
                           QFileInfo::exists(QStringLiteral("%1/raw1024_%2.spc").arg(dir, text));
        if (taken && QMessageBox::question(this, tr("File index"),
                                           tr("Spectra of index %1 exist already. Overwrite them?").arg(index),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            continue;
        m_file_index = index;
        return true;
    }
}

// Writes the LIN and RAW sums as separate files and then one line to meas.log. The three are
// independent: a file that fails is reported and the next one is still tried.
void VN20DeviceUI::saveAssay(const QString &dir)
{
    // Cancelling the index dialog saves nothing at all, neither files nor log line, and leaves the
    // index where it was.
    if (!askFileIndex(dir)) return;
    const QString text = indexText(m_file_index);
    // The instrument keeps no resolution: the LIN file carries the one of 11 %.
    auto lin = std::make_shared<Spectrum>(m_lin.accumulated());
    // Set on a copy, so the accumulator and the displayed sum keep their own value.
    lin->setFwhmCs137(kLinFileFwhm);
    auto raw = std::make_shared<Spectrum>(m_raw.accumulated());
    // Each file holds the seconds the line brought of its kind: a slow line
    // leaves fewer than the assay's, and the RAW second of the assay's last one
    // comes after its end.
    const struct {
        QString name;
        std::shared_ptr<Spectrum> spectrum;
        unsigned long long seconds;
    } files[] = {{QStringLiteral("%1/lin512_%2.spc").arg(dir, text), lin, m_lin.samples()},
                 {QStringLiteral("%1/raw1024_%2.spc").arg(dir, text), raw, m_raw.samples()}};
    for (const auto &f : files) {
        const QString name = Console::escape(f.name);
        // A sum of no second is no spectrum.
        if (f.seconds == 0) {
            Console::log(kDevices, tr("%1 was not written: no second of the assay came for it.\n").arg(name));
            continue;
        }
        QString error;
        if (!vn20WriteSpc(f.name, f.spectrum, &error)) {
            Console::log(kDevices, tr("FAILED to save %1: %2\n").arg(name, Console::escape(error)));
            continue;
        }
        Console::log(kDevices, name + tr(" saved\n"));
        // Tells the user that the file covers less time than the assay, for example 115 of its 120
        // seconds when five did not arrive.
        if (f.seconds < m_assay_seconds)
            Console::log(kDevices,
                         tr("%1 holds %2 of the assay's %3 seconds.\n").arg(name).arg(f.seconds).arg(m_assay_seconds));
    }
    const QString logName = dir + QStringLiteral("/meas.log");
    // The last two texts are filled in by a single arg() call, so a percent sign in the results is
    // not taken for a placeholder. The C locale keeps the time in one form whatever the user's
    // language.
    const QByteArray line =
        (QStringLiteral("%1 %2 %3\n")
             .arg(m_file_index)
             .arg(QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MM/dd/yyyy hh:mm:ss")),
                  m_results ? m_results->assay_results() : QString()))
            .toUtf8();
    // The data folder is the operator's: the log goes through the gate, no larger
    // than a line for every index.
    QFile log;
    QString why;
    const bool opened = openPickedAppend(logName, qint64(kMaxIndex) * kMeasLogLineBytes, tr("a measurement log"), log,
                                         &why) == PickedRead::Read;
    // The flush belongs to the test: a buffered write can look complete and still fail on its way
    // to the disk.
    if (opened && log.write(line) == line.size() && log.flush())
        Console::log(kDevices, Console::escape(logName) + tr(" saved\n"));
    else
        Console::log(kDevices, tr("FAILED to save %1: %2\n")
                                   .arg(Console::escape(logName), Console::escape(opened ? log.errorString() : why)));
    // Moves on even if a file could not be written, and the next line stores the number at once,
    // so it is not offered again after a crash.
    ++m_file_index;
    writeSettings2();
}

void VN20DeviceUI::survey()
{
    if (m_survey)
        stopSurvey();
    else
        startSurvey();
}

void VN20DeviceUI::startSurvey()
{
    // Just the series is cleared; the sums of an assay in progress stay in the same accumulator.
    m_lin.resetSeries();
    m_survey = true;
}

void VN20DeviceUI::stopSurvey() { m_survey = false; }

// ---- Settings and preferences --------------------------------------------------------------

void VN20DeviceUI::readSettings2()
{
    ProgramSettings s;
    s.beginGroup(preferencesGroup());
    m_file_index = s.value(QStringLiteral("Spectrum index"), 1).toInt();
    m_cs137 = s.value(QStringLiteral("Cs-137 mode"), 0).toInt() != 0;
    if (m_results) m_results->setCS137Mode(m_cs137);
}

void VN20DeviceUI::writeSettings2()
{
    ProgramSettings s;
    s.beginGroup(preferencesGroup());
    s.setValue(QStringLiteral("Spectrum index"), m_file_index);
    s.setValue(QStringLiteral("Cs-137 mode"), m_cs137 ? 1 : 0);
    s.endGroup();
    // Written out at once instead of waiting for the settings object's own time.
    s.sync();
}

void VN20DeviceUI::preferences()
{
    // The measure time may be 0 to 999 seconds, where 0 stands for an assay that runs until it is
    // stopped.
    DevicePreferences prefs(
        devClass(),
        {DevicePreferences::check(tr("Show peaks during measurement"), QStringLiteral("Measure peaks")),
         DevicePreferences::spin(tr("Measure time"), QStringLiteral("Measure time"), kDefaultMeasureTime, 0, 999),
         DevicePreferences::check(tr("Cs-137 mode"), QStringLiteral("Cs-137 mode"),
                                  DevicePreferences::CheckedWhenNonZero)},
        true);
    // The new mode must be taken over before the next line, which stores m_cs137 and would
    // otherwise write the old mode over the one just chosen.
    if (prefs.exec()) m_cs137 = prefs.value(tr("Cs-137 mode")) != 0;
    writeSettings2();
}

// ---- Simulation ---------------------------------------------------------------------------------

std::shared_ptr<Spectrum> VN20DeviceUI::readSimulationFile(QIODevice &file, QString *problem)
{
    if (problem) problem->clear();
    const QString lineCount = QStringLiteral("File must have %1 or %2 lines!").arg(515).arg(516);
    QTextStream in(&file);
    int live = 0, clock = 0;
    unsigned total = 0;
    float fwhm = 0;
    QVector<int> counts;
    for (int n = 1;; ++n) {
        const bool end = in.atEnd();
        const QString line = end ? QString() : in.readLine();
        if (n == 1 || n == 2) {
            const int v = line.trimmed().toInt();
            (n == 1 ? live : clock) = v;
        } else if (n <= 514) {
            // A line that is no number keeps its channel with a count of 0, so the channels behind
            // it do not shift.
            bool ok = false;
            const unsigned v = line.trimmed().toUInt(&ok);
            const unsigned c = ok ? v : 0;
            counts.append(int(std::min<unsigned>(c, INT_MAX)));
            total += c;
        } else if (n <= 516) {
            if (!line.isEmpty()) {
                const QStringList parts = line.split(QLatin1Char(' '));
                // A line without exactly four parts is no trailer. The loop ends without a
                // message, and the check below decides by whether more text follows.
                if (parts.size() != 4) break;
                bool ok = false;
                float f = parts[0].toFloat(&ok);
                if (!ok) f = 0;
                // A value of 10 or more is taken as percent: 11 becomes 0.11, while 0.11 stays as
                // it is.
                fwhm = f >= 10 ? f / 100 : f;
            }
        } else {
            // Lines past the trailer: a longer file is no 512-channel spectrum.
            if (!line.trimmed().isEmpty()) {
                if (problem) *problem = lineCount;
                break;
            }
        }
        if (line.isEmpty() && n <= 514) {
            if (problem) *problem = lineCount;
            break;
        }
        if (end) break;
    }
    // A file whose trailer line is a count is a longer spectrum cut at its 512th channel.
    if (problem && problem->isEmpty() && !in.atEnd()) {
        while (!in.atEnd())
            if (!in.readLine().trimmed().isEmpty()) {
                *problem = lineCount;
                break;
            }
    }
    auto s = std::make_shared<Spectrum>(counts, unsigned(live), unsigned(clock), total, 0, fwhm);
    return s;
}

// Null means that the file could not be read and the user has been told. An empty name gives an
// empty spectrum instead, and a file of the wrong length gives a warning together with what was
// read.
std::shared_ptr<Spectrum> VN20DeviceUI::simulationSpect(QString fileName)
{
    if (fileName.isEmpty()) return std::make_shared<Spectrum>(QVector<int>(), 0, 0, 0, 0, 0.0f);
    QByteArray text;
    QString problem;
    // A 512-channel spectrum: its 516 lines at most.
    const PickedRead read = readPickedFile(fileName, numberFileLimit(516), tr("a spectrum file"), &text, &problem);
    if (read != PickedRead::Read) {
        QMessageBox::warning(this, tr("File open error"), read == PickedRead::Unopened ? QString() : problem);
        return nullptr;
    }
    QBuffer file(&text);
    // The text mode turns Windows line ends into plain ones before the parser sees them.
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    std::shared_ptr<Spectrum> s = readSimulationFile(file, &problem);
    if (!problem.isEmpty()) QMessageBox::warning(this, tr("File open error"), problem);
    return s;
}

// Starts an assay whose first content is a spectrum from a file, computed with the fixed parameter
// record. While the assay runs, seconds from the instrument are added to the same sums.
void VN20DeviceUI::simulation()
{
    if (!isFormBuilt()) return;
    ProgramSettings settings;
    const QString start = settings.value(QStringLiteral("LastSaveLoadDir"), QDir::currentPath()).toString();
    const QString name = QFileDialog::getOpenFileName(this, tr("Choose a spect file to load"), start + QLatin1Char('/'),
                                                      QStringLiteral("*.spc"));
    if (name.isEmpty()) return;
    // The file is read first: one that cannot be read starts no assay.
    const std::shared_ptr<Spectrum> s = simulationSpect(name);
    if (!s) return;
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    // Keeps the folder part for the next dialog: "/data/a.spc" stores "/data". The same setting is
    // used when the stabilization log is saved.
    settings.setValue(QStringLiteral("LastSaveLoadDir"), slash < 0 ? QString() : name.left(slash));

    if (m_results) m_results->devParamsChanged(simulationParams());
    startMeasure();
    // The flag and the file's spectrum both come after startMeasure, which clears the flag and the
    // accumulators.
    m_simulated = true;
    m_lin.add(*s);
    const bool lin = s->size() == kLinChannels;
    const int slot = lin ? LinSingle : RawSingle;
    const int live = LiveAccumulator::graphTime(m_lin.liveTime());
    const int clock = LiveAccumulator::graphTime(m_lin.clockTime());
    draw(live, clock, m_lin.accumulated().data(), LinAccumulated);
    m_slot0_is_sum = true;
    draw(LiveAccumulator::graphTime(s->liveTime()), LiveAccumulator::graphTime(s->clockTime()), s->data(), slot);
    draw(live, clock, m_lin.distribution(), Distribution);
    draw(live, clock, m_lin.seriesData(), TotalCount);
    m_graph->setFwhm(m_lin.accumulated().fwhmCs137(), LinAccumulated);
    m_graph->setFwhm(m_lin.accumulated().fwhmCs137(), slot);
    if (preference("Measure peaks", 0) == 1 && m_panel->currentLayerId() == LinAccumulated)
        showMeasurePeaks(LinAccumulated);
    // Called by hand, because a file sends no signal. It needs the assay to be running already, as
    // it ignores other spectra outside one.
    refreshSpectrumSummary(s);
}

// ---- Plain dialogs ------------------------------------------------------------------------------

void VN20DeviceUI::reloadAssayParams()
{
    if (!m_results) return;
    P10_params p;
    std::memset(&p, 0, sizeof p);
    if (!p10 || !p10->getParams(p)) std::memset(&p, 0, sizeof p);
    m_results->devParamsChanged(p);
}

void VN20DeviceUI::parameters()
{
    VN20Params page(p3, p10, perm());
    page.show(devClass());
    // Done however the page was left, since what the instrument now holds is what counts.
    reloadAssayParams();
}

void VN20DeviceUI::uploadFirmware()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("vn20.mfw"), 8, 0x1E000, devClass(), 1, 64);
    wizard->exec();
    delete wizard;
}

void VN20DeviceUI::searchPeaks()
{
    if (!m_graph) return;
    SearchPeaksDialog dialog(m_graph, m_panel->currentLayerId(), true, kPeakSearchFwhm, this);
    dialog.exec();
}

void VN20DeviceUI::spectrumHistogram()
{
    if (!m_panel || !p10) return;
    const int layer = m_panel->currentLayerId();
    // Guards against a layer outside the known slots, for which there is no matching signal.
    if (layer < 0 || layer >= Layers) return;
    HistogramDialog dialog(20, this);
    // HistogramDialog has more than one spectrumData, so the overload has to be named for connect.
    const auto slot = QOverload<std::shared_ptr<Spectrum>>::of(&HistogramDialog::spectrumData);
    P10Protocol *p = p10.get();
    if (layer == RawAccumulated || layer == RawSingle)
        connect(p, &P10Protocol::spectrumSecRaw, &dialog, slot);
    else if (layer == Stabilization)
        connect(p, &P10Protocol::spectrumStab, &dialog, slot);
    else
        connect(p, &P10Protocol::spectrumSecLin, &dialog, slot);
    // The dialog is modal and lives on the stack, so the connection made above ends with it.
    dialog.exec();
}

// ---- Calibrations -------------------------------------------------------------------------------

void VN20DeviceUI::setActionsEnabled(bool enabled)
{
    // The base class is named explicitly: the plain calls would lead to this class's own versions,
    // which call this method again.
    if (enabled)
        P3BaseDeviceUI::enableAllActions();
    else
        P3BaseDeviceUI::disableAllActions();
    if (!m_panel) return;
    QGridLayout *grid = m_panel->graphLayout();
    // The panel's buttons are found through its layout. Items that are no widget, or another kind
    // of widget, give a null pointer and are passed over.
    for (int i = 0; grid && i < grid->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(grid->itemAt(i)->widget())) b->setEnabled(enabled);
    for (int slot = 0; slot < Layers; ++slot) m_panel->enableLayer(slot, enabled);
}

void VN20DeviceUI::enableAllActions() { setActionsEnabled(true); }

void VN20DeviceUI::disableAllActions() { setActionsEnabled(false); }

// Shows a calibration window that is not modal. The caller disables the actions first, and closing
// the window deletes it, which enables them again through the destroyed signal.
void VN20DeviceUI::openTool(QWidget *tool)
{
    m_tool = tool;
    // Flags are set before show(), because changing them on a visible window hides it.
    tool->setWindowFlags(tool->windowFlags() | Qt::WindowStaysOnTopHint);
    tool->setAttribute(Qt::WA_DeleteOnClose);
    connect(tool, &QObject::destroyed, this, &VN20DeviceUI::enableAllActions);
    tool->show();
}

void VN20DeviceUI::stabilization()
{
    if (!m_graph) return;
    // Stopping the assay also saves it and turns stabilization back on, so the calibration does
    // not start with it suppressed.
    if (m_assay) stopMeasure();
    // The layer is chosen before the actions are disabled, because that step disables the layers
    // as well.
    m_panel->switchToLayer(LinAccumulated);
    disableAllActions();
    openTool(new VN20StabDialog(this, *m_graph, p10, StabDialog::ALL_TYPES, false));
}

// Runs three modal steps in a row: stabilization, the linearization wizard and, if the wizard asks
// for it, stabilization again. The line is checked after each, and the test window may follow at
// the end.
void VN20DeviceUI::linearization()
{
    if (!m_graph) return;
    if (m_assay) stopMeasure();
    m_panel->switchToLayer(RawAccumulated);
    // Each step asks the instrument again: once it is gone (its window closed by
    // the panel as the line went, which is no cancel) the sequence ends there.
    const QString what = tr("Linearization");
    int result = 0;
    {
        // Each dialog has a block of its own, so it is destroyed, and lets go of the graph, before
        // the next one opens.
        VN20StabDialog dialog(this, *m_graph, p10, StabDialog::CS137_AM241, true);
        result = dialog.exec();
    }
    if (!sequenceGoesOn(p10.get(), what)) return;
    // Going on writes a new look-up table: Enter alone does not.
    if (result != QDialog::Accepted &&
        !askDestructive(nullptr, QMessageBox::Warning, QString(),
                        tr("Stabilization was not succesfull. Continue with linearization?")))
        return;
    // Checked again because the line may have gone while the question above was waiting for its
    // answer.
    if (!sequenceGoesOn(p10.get(), what)) return;
    bool stabilise = false, test = false;
    {
        VN20LinWizard wizard(m_graph, p10, false, this);
        const int accepted = wizard.exec();
        // The line is checked before the wizard's result, so a window closed by a lost connection
        // is not taken for the user's cancel.
        if (!sequenceGoesOn(p10.get(), what) || accepted != QDialog::Accepted) return;
        // Copied out while the wizard still exists; both answers are used after its block has
        // ended.
        stabilise = wizard.needsStabilization();
        test = wizard.needsTestResults();
    }
    if (stabilise) {
        m_panel->switchToLayer(LinAccumulated);
        VN20StabDialog dialog(this, *m_graph, p10, StabDialog::CS137_AM241, false);
        dialog.exec();
        if (!sequenceGoesOn(p10.get(), what)) return;
    }
    // Opens a window that is not modal, so this method returns while the test is still on the
    // screen.
    if (test) testLinearization();
}

void VN20DeviceUI::testLinearization()
{
    if (!m_graph) return;
    m_panel->switchToLayer(RawAccumulated);
    disableAllActions();
    // The same wizard class as in linearization(), here with its third argument true and run
    // through openTool instead of exec().
    openTool(new VN20LinWizard(m_graph, p10, true, this));
}

void VN20DeviceUI::padCalibration()
{
    if (!m_graph) return;
    if (m_assay) stopMeasure();
    m_panel->switchToLayer(LinAccumulated);
    disableAllActions();
    auto *wizard = new VN20PadCalibWizard(p10, m_graph, this);
    // Feeds the wizard with LIN seconds directly from the protocol. Qt drops the connection when
    // the wizard is deleted.
    if (p10) connect(p10.get(), &P10Protocol::spectrumSecLin, wizard, &PadCalibWizard::spectrumData);
    // The wizard may have written the assay record.
    connect(wizard, &QObject::destroyed, this, &VN20DeviceUI::reloadAssayParams);
    openTool(wizard);
}
