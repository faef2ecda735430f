/*
 * Drives an instrument's energy stabilisation from the choice of a reference to a reported
 * outcome. nextPage takes the limits from the settings, for the natural background by way of a
 * duration page, and openMeasurement asks the subclass for the channel count and starts the first
 * iteration. An accepted spectrum then passes through accumulate, which sums, draws and
 * peak-searches it and lets analyzeSpectrum's result decide between more spectra, a fresh
 * iteration and finish. Those steps share the iteration number, the sum and the ended flag:
 * spectra are dropped before openMeasurement has set up the first two and after finish has set the
 * last.
 */
#include "wizards/stab_dialog.h"

#include "analysis/stab.h"
#include "app/console.h"
#include "spectrum/program_settings.h"
#include "spectrum/spec_graph.h"
#include "wizards/measure_helpers.h"

#include <QButtonGroup>
#include <QHideEvent>
#include <QMessageBox>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ui_stab_dialog.h"

// The picture of the measurement page lives in this static library, whose
// resource initialiser the linker would drop without a reference; this has to
// stay outside any namespace.
static void initStabResources()
{
    // A function-local static runs its initialiser once, so further dialogs do not register the
    // resources again.
    static const bool done = [] {
        Q_INIT_RESOURCE(wizards);
        return true;
    }();
    (void)done;
}

namespace {

const char *const kLog = "MAIN";
// Both the size of the peak buffer and the limit given to the peak search.
const int kPeakRoom = 25;
// Iterations count from 0, so up to eleven run, 0 to 10, before the dialog gives up.
const int kLastIteration = 10;
// The first spectra of a long iteration are too thin to analyse.
const int kUnanalysed = 4;
const int kShortIteration = 5;

} // namespace

const QVector<StabTypeSettings> &stabTypeSettings()
{
    static const QVector<StabTypeSettings> types = {
        {StabDialog::CS137_GAIN, "Cs-137 gain", 180, "Cs-137 min1", 2000, "Cs-137 min2", 200},
        {StabDialog::CS137_GAIN_OFFSET, "Cs-137 gain + offset", 180, "Cs-137 gain + offset min1", 2000,
         "Cs-137 gain + offset min2", 200},
        {StabDialog::CS137_AM241, "Cs-137 gain + Am-241 offset", 180, "Cs-137 + Am-241 min1", 20000,
         "Cs-137 + Am-241 min2", 8000},
        {StabDialog::CO60_GAIN, "Co-60 gain", 180, "Co-60 min1", 1000, "Co-60 min2", 0},
        {StabDialog::NATURAL_BG, "Natural background", 180, nullptr, 0, nullptr, 0},
    };
    return types;
}

namespace {

using TypeSettings = StabTypeSettings;

// Null when no row matches, as for type 0 when no button is checked; callers must test for it
// unless they know the type is in the table.
const TypeSettings *settingsOf(int type)
{
    for (const TypeSettings &t : stabTypeSettings())
        if (t.type == type) return &t;
    return nullptr;
}

QString durationKey(const char *name) { return QStringLiteral("Durations [s]/") + QLatin1String(name); }
QString areaKey(const char *name) { return QStringLiteral("Search area criteria/") + QLatin1String(name); }

QString general(float v) { return QString::number(static_cast<double>(v), 'g', 6); }

QString lineFound(const char *what, float expected, float found)
{
    return QStringLiteral("%1 found, selected %2ch peak, found on %3ch\n")
        .arg(QLatin1String(what), QString::number(static_cast<double>(expected), 'f', 1),
             QString::number(static_cast<double>(found), 'f', 2));
}

} // namespace

StabDialog::StabDialog(QWidget *parent, specGraphWidget &graph, QString deviceClass, int offeredTypes)
    : QDialog(parent), ui(new Ui_StabDialog), specGraph(graph), peaks(kPeakRoom), deviceClass(std::move(deviceClass))
{
    initStabResources();
    ui->setupUi(this);
    std::memset(peaks.data(), 0, sizeof(XP_peak) * peaks.size());
    // Runs parallel to bits below, from the highest bit to the lowest. Checking a radio button
    // unchecks the one before, so the lowest offered type ends up selected: with offeredTypes 24
    // the background is checked first and Co-60 then takes over. Changing the order changes the
    // default choice.
    QRadioButton *buttons[] = {ui->natural_bg_stab, ui->co60_stab, ui->cs137_am241_stab, ui->cs137_2pt_stab,
                               ui->cs137_stab};
    const int bits[] = {NATURAL_BG, CO60_GAIN, CS137_AM241, CS137_GAIN_OFFSET, CS137_GAIN};
    for (int i = 0; i < 5; ++i) {
        if (offeredTypes & bits[i])
            buttons[i]->setChecked(true);
        else
            buttons[i]->setEnabled(false);
    }
    connect(ui->next_button_1, &QPushButton::clicked, this, &StabDialog::nextPage);
    connect(ui->next_button_2, &QPushButton::clicked, this, &StabDialog::nextPage);
}

StabDialog::~StabDialog() { delete ui; }

int StabDialog::stabType() const
{
    if (ui->cs137_stab->isChecked()) return CS137_GAIN;
    if (ui->cs137_2pt_stab->isChecked()) return CS137_GAIN_OFFSET;
    if (ui->cs137_am241_stab->isChecked()) return CS137_AM241;
    if (ui->co60_stab->isChecked()) return CO60_GAIN;
    if (ui->natural_bg_stab->isChecked()) return NATURAL_BG;
    return 0;
}

void StabDialog::hideEvent(QHideEvent *event)
{
    stopMeasure();
    QDialog::hideEvent(event);
}

// Acts according to the page on show, so both Next buttons can share it. On the measurement page
// it does nothing.
void StabDialog::nextPage()
{
    if (ui->stacked_widget->currentWidget() == ui->choose_stab_page) {
        ProgramSettings settings;
        settings.beginGroup(deviceClass + QStringLiteral(" preferences/Stabilization"));
        const int type = stabType();
        const TypeSettings *t = settingsOf(type);
        // The background takes one more step: its stored duration only pre-fills the input, and
        // the value the operator leaves there becomes maxDuration at the next press. Its area keys
        // are null and must not reach areaKey, which this early return ensures.
        if (type == NATURAL_BG) {
            ui->duration->setValue(settings.value(durationKey(t->duration), t->durationDefault).toInt());
            ui->stacked_widget->setCurrentWidget(ui->set_duration_page);
            searchFlags |= XP_FLAG_FWHM_CHECK;
            return;
        }
        // With no type checked the members keep their initial values, 60 spectra and areas of 0.
        if (t) {
            maxDuration = settings.value(durationKey(t->duration), t->durationDefault).toInt();
            minArea1 = settings.value(areaKey(t->area1), t->area1Default).toFloat();
            minArea2 = settings.value(areaKey(t->area2), t->area2Default).toFloat();
        }
        openMeasurement();
    } else if (ui->stacked_widget->currentWidget() == ui->set_duration_page) {
        maxDuration = ui->duration->value();
        openMeasurement();
    }
}

void StabDialog::openMeasurement()
{
    // A stored duration below 0 means no more than 0: no limit.
    maxDuration = std::max(0, maxDuration);
    Console::log(kLog, QStringLiteral("Stabilization settings:\n"));
    Console::log(kLog, QStringLiteral("Max. duration of one iteration: %1 [s]\n").arg(maxDuration));
    if (stabType() != NATURAL_BG) {
        Console::log(kLog, QStringLiteral("Min. search peak area 1: %1\n").arg(general(minArea1)));
        Console::log(kLog, QStringLiteral("Min. search peak area 2: %1\n").arg(general(minArea2)));
    }
    // With a limit of 0 the range is 0 to 0, which Qt draws as a busy indicator instead of a
    // percentage.
    ui->progress_bar->setRange(0, maxDuration);
    ui->stacked_widget->setCurrentWidget(ui->stabilization_page);

    int channels = 0;
    int flags = 0;
    getDeviceSpectrumParams(channels, smoothing, fwhm, flags);
    if (channels < 1 || channels > wizards_detail::kMaxSpectrumChannels) {
        // The peak search takes 1 to 1024 channels; anything else is the instrument's fault.
        finish(3);
        return;
    }
    // This size is the channel count for everything that follows: the sum, the calibration and the
    // line checks all read it back from the vector.
    accumulated = QVector<int>(channels, 0);
    searchFlags |= flags;
    // Widths outside 2 to 20 percent are replaced by 8 before they reach the peak search.
    if (fwhm > 20 || fwhm < 2) fwhm = 8;
    // Must precede startMeasure: while iteration is still -1, accumulate throws arriving spectra
    // away.
    startIteration();
    startMeasure();
}

// Filling with 0 keeps the vector's size, so the channel count survives from one iteration to the
// next.
void StabDialog::startIteration()
{
    ++iteration;
    ui->iteration_counter->setText(QString::number(iteration));
    received = 0;
    ui->progress_bar->setValue(0);
    accumulated.fill(0);
}

void StabDialog::spectrumData(std::shared_ptr<P9_mca_spect> spectrum)
{
    if (!spectrum) return;
    // The record is packed: the counts are copied out before they are read.
    uint16_t counts[P9_SPECTRUM_CHANNELS];
    std::memcpy(counts, spectrum->counts, sizeof counts);
    // The record's fixed channel count may differ from the sum's; only the channels both have are
    // added.
    accumulate(counts, P9_SPECTRUM_CHANNELS, spectrum->live_time, spectrum->clock_time);
}

void StabDialog::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!spectrum) return;
    const QVector<int> &counts = spectrum->data();
    accumulate(counts.constData(), counts.size(), spectrum->liveTime(), spectrum->clockTime());
}

template <class T>
void StabDialog::accumulate(const T *counts, int n, unsigned long long liveTime, unsigned long long clockTime)
{
    // Spectra can still arrive before the measurement is set up or after an outcome was reached;
    // they must not change the sum or trigger another calibration.
    if (iteration == -1 || ended || accumulated.isEmpty()) return;
    ++received;
    // Progress counts spectra, as the limit does, so a limit in seconds holds as long as one
    // spectrum arrives per second.
    ui->progress_bar->setValue(received);
    wizards_detail::addCounts(accumulated.data(), accumulated.size(), counts, n);

    // Times beyond the int range stick at its maximum instead of wrapping to negative values.
    const auto toInt = [](unsigned long long v) {
        return static_cast<int>(std::min<unsigned long long>(v, std::numeric_limits<int>::max()));
    };
    specGraph.liveData(toInt(liveTime), toInt(clockTime), accumulated, -1);
    specGraph.setFwhm(fwhm, -1);

    const int channels = accumulated.size();
    // A straight line through zero over 3072 keV: 1024 channels give 3 keV per channel, 512 give
    // 6.
    const float calib[3] = {0.0f, 3072.0f / static_cast<float>(channels), 0.0f};
    int k = XP_search_peaks(accumulated.constData(), channels, smoothing, fwhm, peaks.data(),
                            static_cast<unsigned>(peaks.size()), calib, 0, static_cast<unsigned>(searchFlags));
    // Keeps the count between 0 and the 25 records of the buffer, so the code below can index
    // peaks by it.
    k = std::max(0, std::min(k, static_cast<int>(peaks.size())));

    graph_peaks overlay;
    graphPeaksFrom(peaks.constData(), static_cast<unsigned long long>(k), &overlay);
    specGraph.setPeaks(&overlay);
    specGraph.displayGraph();

    // With a limit of 180, spectra 1 to 4 are only drawn and the fifth is the first to be
    // analysed. With a limit of 5 or less, 0 included, analysis begins at the first.
    if (received <= kUnanalysed && maxDuration > kShortIteration) return;
    const int r = analyzeSpectrum(peaks, k);
    if (r == 3 || r == 2) {
        finish(r);
    } else if (r == 1) {
        // A correction was applied, so the sum starts again from zero; counts taken before and
        // after it would put the same line in different channels.
        if (iteration < kLastIteration)
            startIteration();
        else
            finish(0);
    } else if (maxDuration > 0 && received >= maxDuration) {
        // The check comes after the analysis, so the last spectrum allowed, number 180 of 180,
        // still gets its chance to succeed.
        finish(0);
    }
}

void StabDialog::finish(int result)
{
    // Set before stopMeasure, so a spectrum delivered while the measurement is being stopped is
    // already dropped.
    ended = true;
    stopMeasure();
    // Told once the device event that ended it has been handled: an open box must
    // not hold back the instrument's next events, its disconnection among them.
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            // The operator may have closed the dialog before the queued call runs; then no box
            // appears. With this as the context object, Qt discards the call if the dialog is
            // destroyed first.
            if (isVisible()) tellEnd(result);
        },
        Qt::QueuedConnection);
}

void StabDialog::tellEnd(int result)
{
    if (result == 2) {
        QMessageBox::information(this, QStringLiteral("Energy calibration complete"),
                                 QStringLiteral("Device succesfully calibrated."), QMessageBox::Ok);
        accept();
        return;
    }
    // Results 0 and 3 differ only in their text; both close the dialog with code 3.
    QMessageBox::critical(this, QStringLiteral("Energy calibration error"),
                          result == 3 ? QStringLiteral("Failed due to internal device error!")
                                      : QStringLiteral("Nothing found!"),
                          QMessageBox::Ok);
    done(3);
}

// Gives 0 both when no reference was found and when calibrateDevice itself returns 0; the caller
// treats the two alike and goes on summing.
int StabDialog::analyzeSpectrum(QVector<XP_peak> &peakList, int count)
{
    count = std::max(0, std::min(count, static_cast<int>(peakList.size())));
    if (count == 0) return 0;
    float expected1 = 0, found1 = 0, expected2 = 0, found2 = 0;
    int pattern = 0;
    // A local copy, so a finder that writes the width of the found peak leaves the instrument's
    // fwhm, which later searches use, unchanged. The cobalt and background checks do not write it,
    // so the instrument's value goes on to calibrateDevice.
    float width = fwhm;
    const int channels = accumulated.size();
    const int type = stabType();
    XP_peak *p = peakList.data();
    int rc;
    switch (type) {
    case CS137_GAIN:
    case CS137_GAIN_OFFSET:
        rc = find_cesium(p, count, channels, &expected1, &found1, &expected2, &found2, &width, &pattern, minArea1,
                         minArea2, type == CS137_GAIN_OFFSET ? 1 : 0);
        break;
    case CS137_AM241:
        rc = find_americium_cesium(p, count, channels, &expected1, &found1, &expected2, &found2, &width, &pattern,
                                   minArea1, minArea2);
        break;
    case CO60_GAIN:
        rc = find_cobalt(p, count, channels, &expected1, &found1, &expected2, &found2, &pattern, minArea1);
        break;
    // Also taken when no type is checked. The second pair is not passed here and stays 0, which
    // marks a check without an offset line; the max avoids a division by zero on an empty sum.
    default: {
        const float calib[3] = {0.0f, 3072.0f / static_cast<float>(std::max(1, channels)), 0.0f};
        rc = find_natural_stab(p, count, calib, width, &expected1, &found1, &pattern, 0);
        break;
    }
    }
    // Nothing is logged and the measurement is not interrupted until a check succeeds.
    if (rc != 0) return 0;

    Console::log(kLog, QStringLiteral("Spectrum analysis:\n"));
    Console::log(kLog, QStringLiteral("Found peaks: %1\n").arg(count));
    for (int i = 0; i < count; ++i) {
        const XP_peak &pk = peakList[i];
        Console::log(kLog, QStringLiteral("    pp=%1 area=%2 fwhm=%3 %4\n")
                               .arg(QString::number(static_cast<double>(pk.position), 'f', 1))
                               .arg(pk.area)
                               .arg(QString::number(static_cast<double>(pk.relFwhm), 'f', 1))
                               .arg(pk.doublet ? QStringLiteral("DUBLET") : QString()));
    }
    if (type == CS137_GAIN) {
        Console::log(kLog, lineFound("Cs-137 662kev", expected1, found1));
    } else if (type == CS137_GAIN_OFFSET) {
        Console::log(kLog, lineFound("Cs-137 32kev", expected2, found2));
        Console::log(kLog, lineFound("Cs-137 662kev", expected1, found1));
    } else if (type == CS137_AM241) {
        Console::log(kLog, lineFound("Cs-137 662kev", expected1, found1));
        Console::log(kLog, lineFound("Am-241 59kev", expected2, found2));
    }

    // calibrateDevice relies on the live spectra being stopped. They are started again whatever it
    // returns; for 2 and 3 accumulate then calls finish, which stops them for good.
    stopMeasure();
    const int r = calibrateDevice(expected1, found1, expected2, found2, width);
    startMeasure();
    return r;
}

// Compares expected with found as a ratio: expected 200 against found 201 gives 0.00498 and
// passes, against 202 it gives 0.0099 and fails. The zero tests come before the divisions they
// protect.
bool StabDialog::pposFitTest(float expected1, float found1, float expected2, float found2)
{
    if (found1 == 0) return false;
    const float r1 = std::fabs(1.0f - expected1 / found1);
    Console::log(kLog, QStringLiteral("ratio1 = %1\n").arg(general(r1)));
    if (r1 > 0.005f) return false;
    if (expected2 == 0) return true;
    if (found2 == 0) return false;
    const float r2 = std::fabs(1.0f - expected2 / found2);
    Console::log(kLog, QStringLiteral("ratio2 = %2\n").arg(general(r2)));
    return r2 <= 0.005f;
}
