/*
 * Holds the graph's spectrum slots, its peak overlay and its scale and zoom state, and prepares
 * what is drawn. Data enters a slot through liveData or showSpectrum, which keep an integer and a
 * float array side by side. displayGraph then copies the floats of the shown slots into plot
 * snapshots and asks for a repaint, so changes made by the plain setters wait for that call. The
 * menu actions alter scale, zoom or axis and repaint from the existing snapshots.
 */
#include "spectrum/spec_graph.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// 1024 channels give 3, 2048 give 1.5; no channels give 0, which calibOrDefault takes as no
// calibration.
float nominalA1(int channels) { return channels > 0 ? 3072.0f / static_cast<float>(channels) : 0.0f; }

// A record's calibration, or 3 keV per channel while it has none.
void calibOrDefault(const float *a3, float *out)
{
    // A zero a3[1] is the mark of a missing calibration; a3[0] and a3[2] are then ignored even
    // when set.
    if (a3[1] != 0) {
        std::copy(a3, a3 + 3, out);
    } else {
        out[0] = 0;
        out[1] = 3;
        out[2] = 0;
    }
}

// Float to int truncating toward zero; NaN gives 0 and the ends saturate.
int32_t truncToInt(float v)
{
    if (!(v == v)) return 0;
    // A float cannot hold 2147483647 and rounds it to 2147483648, so this catches the first value
    // that does not fit. Casting such a value would be undefined behaviour. Within range 2.9 gives
    // 2 and -2.9 gives -2.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

// The icons live in this library, and a static library would drop their
// resource object; this also has to stay outside any namespace.
static void initSpectrumIcons()
{
    static bool done = false;
    if (done) return;
    done = true;
    Q_INIT_RESOURCE(spectrum_icons);
}

specGraphWidget::specGraphWidget(QWidget *parent, int mode, int channels, bool yIn10_3SI, bool dragEnabled)
    : QWidget(parent), m_mode(mode), m_drag_enabled(dragEnabled), m_negative_values(yIn10_3SI),
      m_num_channels(clampGraphChannels(channels))
{
    initSpectrumIcons();
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The picture covers the whole widget; the paint fills the background only
    // when there is none.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this, Qt sends mouse moves only while a button is held.
    setMouseTracking(true);

    // Zeroed as raw bytes, so the slot records must stay plain data; the captions and labels,
    // being QStrings, live in arrays of their own.
    std::memset(spect, 0, sizeof spect);
    std::memset(m_plot, 0, sizeof m_plot);
    std::memset(m_plot_max, 0, sizeof m_plot_max);
    std::memset(m_plot_a3, 0, sizeof m_plot_a3);
    std::memset(&m_peaks, 0, sizeof m_peaks);

    for (int i = 0; i < GRAPH_SLOTS; ++i) {
        m_y_caption[i] = yIn10_3SI ? tr("10-3SI") : tr("cnts");
        m_channel_label[i] = tr("channel");
        m_energy_label[i] = tr("energy");
        m_count_label[i] = tr("counts");
    }

    graphInitSpect(&m_params);
    // These follow graphInitSpect because it sets up the same structure.
    m_params.energyAxis = false;
    m_params.calib[0] = m_params.calib[1] = m_params.calib[2] = 0;

    m_scale_index = -1;
    setFullRange();
    initPensAndBrushes();
    createAction();
    // Comes last because it ends in displayGraph, which uses the channel count, the parameters and
    // the slots prepared above.
    clearData(7);
}

specGraphWidget::~specGraphWidget() = default;

QSize specGraphWidget::minimumSizeHint() const { return QSize(300, 50); }

QString specGraphWidget::drag_mime_type() { return QStringLiteral("application/x-orvane"); }

// ---------------------------------------------------------------------------
// Slots and the peak overlay

void specGraphWidget::resetSlot(int slot)
{
    // Leaves enabled and fwhm alone, so a cleared slot stays shown or hidden as it was and a later
    // search keeps its FWHM.
    TGraphSpectrum &t = spect[slot];
    int ch = clampGraphChannels(t.channels);
    // A slot that never held data takes the widget's channel count, so that it gets a usable
    // calibration.
    if (ch == 0) ch = m_num_channels;
    t.liveTime = 0;
    t.clockTime = 0;
    // Only the channels that may hold counts: a live spectrum clears and
    // fills its own channels many times a second.
    const int used = std::max(0, std::min(m_slot_used[slot], GRAPH_MAX_CHANNELS));
    std::memset(t.data, 0, size_t(used) * sizeof t.data[0]);
    std::memset(t.fdata, 0, size_t(used) * sizeof t.fdata[0]);
    m_slot_used[slot] = 0;
    t.neutrons = 0;
    t.channels = ch;
    t.a3[0] = 0;
    t.a3[1] = nominalA1(ch);
    t.a3[2] = 0;
}

void specGraphWidget::deriveFloat(int slot)
{
    TGraphSpectrum &t = spect[slot];
    const int n = clampGraphChannels(t.channels);
    for (int i = 0; i < n; ++i) t.fdata[i] = static_cast<float>(t.data[i]);
}

void specGraphWidget::clearPeakOverlayUnlessKept()
{
    if (!m_keep_peaks) spectClearPeaks();
}

void specGraphWidget::setFullRange()
{
    zoomStart = 0;
    zoomEnd = m_num_channels;
    scrollPos = 0;
    zoomWidth = 1;
    m_pending = false;
    m_selecting = false;
}

void specGraphWidget::markDirty()
{
    // update() merely queues a paint, so several changes made in one go are drawn together.
    m_redraw = 3;
    update();
}

// Either form of live data: the values given go to their own array and the
// other array is derived from them.
template <class T>
void specGraphWidget::putLiveData(int liveTime, int clockTime, const QVector<T> &values, int slot)
{
    // -1 stands for the current slot.
    if (slot == -1) slot = currentSpect;
    if (!validSlot(slot)) return;
    clearPeakOverlayUnlessKept();
    // Has to run before the new length is stored, as it clears by the old mark and then sets the
    // mark to 0. A longer earlier spectrum thus leaves no tail behind a shorter one.
    resetSlot(slot);
    TGraphSpectrum &t = spect[slot];
    const int n = clampGraphChannels(values.size());
    t.channels = n;
    m_slot_used[slot] = n;
    if constexpr (std::is_same<T, int>::value) {
        std::copy(values.constBegin(), values.constBegin() + n, t.data);
        deriveFloat(slot);
    } else {
        // The float array keeps the fractions; the integer array, which the peak searches read,
        // gets them cut off.
        std::copy(values.constBegin(), values.constBegin() + n, t.fdata);
        for (int i = 0; i < n; ++i) t.data[i] = truncToInt(t.fdata[i]);
    }
    t.liveTime = liveTime;
    t.clockTime = clockTime;
    // Another slot's new data is not drawn until the next displayGraph. A hidden slot also stays
    // hidden, as enabled is not set here.
    if (slot == currentSpect) displayGraph();
}

void specGraphWidget::liveData(int liveTime, int clockTime, const QVector<int> &spectData, int spect_idx)
{
    putLiveData(liveTime, clockTime, spectData, spect_idx);
}

void specGraphWidget::liveData(int liveTime, int clockTime, const QVector<float> &spectData, int spect_idx)
{
    putLiveData(liveTime, clockTime, spectData, spect_idx);
}

void specGraphWidget::showSpectrum(int slot, TGraphSpectrum *s, graph_peaks *p)
{
    if (!validSlot(slot) || !s) return;
    const int n = clampGraphChannels(s->channels);
    // The nominal calibration is written into the caller's record too, not just into the slot.
    if (s->a3[1] == 0) {
        s->a3[0] = 0;
        s->a3[1] = nominalA1(n);
        s->a3[2] = 0;
    }
    clearPeakOverlayUnlessKept();
    // The whole record replaces the slot, so there is nothing to reset first;
    // memmove also serves a caller that passes the slot itself.
    std::memmove(&spect[slot], s, sizeof(TGraphSpectrum));
    // The copy brings the full arrays, including whatever lies beyond n, so the mark must cover
    // them all for the next reset.
    m_slot_used[slot] = GRAPH_MAX_CHANNELS;
    TGraphSpectrum &t = spect[slot];
    t.channels = n;
    // The first n floats are made from the integers, replacing those the record came with.
    deriveFloat(slot);
    t.enabled = 1;
    // Must follow the clearing above, which would otherwise wipe the new peaks.
    if (p) setPeaks(p);
    setNumChannels(n);
    currentSpect = slot;
    displayGraph();
}

void specGraphWidget::showSpectrum(int slot, std::shared_ptr<Spectrum> s, graph_peaks *)
{
    if (!validSlot(slot) || !s) return;
    clearPeakOverlayUnlessKept();
    TGraphSpectrum &t = spect[slot];
    // Fields not set below stay 0, among them a3[0] and a3[2]. It also makes n a true mark for
    // m_slot_used. The peaks argument of this form is not used.
    std::memset(&t, 0, sizeof t);
    const QVector<int> &counts = s->data();
    const int n = clampGraphChannels(counts.size());
    m_slot_used[slot] = n;
    t.liveTime = static_cast<int64_t>(s->liveTime());
    t.clockTime = static_cast<int64_t>(s->clockTime());
    t.fwhm = s->fwhmCs137();
    t.channels = n;
    std::copy(counts.constBegin(), counts.constBegin() + n, t.data);
    // A spectrum without this property gives an invalid QVariant, which converts to 0.
    t.neutrons = s->property("neutrons").toInt();
    t.a3[1] = nominalA1(n);
    deriveFloat(slot);
    t.enabled = 1;
    setNumChannels(n);
    currentSpect = slot;
    displayGraph();
}

void specGraphWidget::setFwhm(float fwhm, int slot)
{
    if (slot == -1) slot = currentSpect;
    if (!validSlot(slot)) return;
    spect[slot].fwhm = fwhm;
}

void specGraphWidget::displayGraph()
{
    if (!validSlot(currentSpect)) currentSpect = 0;
    calibOrDefault(spect[currentSpect].a3, m_params.calib);
    // Each shown slot is copied over the widget's channel count, not over its own.
    const int n = m_num_channels;
    for (int s = 0; s < GRAPH_SLOTS; ++s) {
        const TGraphSpectrum &t = spect[s];
        m_params.shown[s] = t.enabled != 0;
        m_plot_max[s] = 0;
        calibOrDefault(t.a3, m_plot_a3[s]);
        // A hidden slot is neither drawn nor read out, so its snapshot can wait
        // until it is shown.
        if (!m_params.shown[s]) continue;
        float *dst = m_plot[s];
        float m = 0;
        // A snapshot that did not change keeps what the last paint worked out for it.
        bool changed = n != m_plot_channels[s];
        for (int i = 0; i < n; ++i) {
            float v = t.fdata[i];
            // One NaN or infinity would otherwise spoil the maximum or the scale drawn from it.
            if (!std::isfinite(v)) v = 0;
            // Compares the bits, so 0 and -0 differ. The old value has to be compared before the
            // next line overwrites it.
            changed |= std::memcmp(&dst[i], &v, sizeof v) != 0;
            dst[i] = v;
            // Taken over magnitudes, so values of -5 and 3 give a maximum of 5.
            m = std::max(m, std::fabs(v));
        }
        m_plot_max[s] = m;
        m_plot_channels[s] = n;
        if (changed) ++m_slot_version[s];
    }
    markDirty();
}

void specGraphWidget::clearData(specGraphWidget::DataType data_type)
{
    // Asking for PEAKS clears them even when they are to be kept; clearing the spectra alone
    // respects setKeepPeaks.
    if (data_type & PEAKS) spectClearPeaks();
    if (data_type & SPECTRA) {
        clearPeakOverlayUnlessKept();
        for (int s = 0; s < GRAPH_SLOTS; ++s) resetSlot(s);
    }
    displayGraph();
}

void specGraphWidget::setKeepPeaks(bool state) { m_keep_peaks = state; }

void specGraphWidget::setNumChannels(int n)
{
    // The range is reset after the new count is stored, since zoomEnd is taken from it. An index
    // of -1 returns to the automatic scale. No repaint is asked for here.
    m_num_channels = clampGraphChannels(n);
    setFullRange();
    m_scale_index = -1;
}

void specGraphWidget::setNegativeValues(int v) { m_negative_values = v != 0; }

void specGraphWidget::spectEnable(int slot, int v)
{
    if (!validSlot(slot)) return;
    // Takes effect at the next displayGraph, which also refreshes the snapshot of a slot newly
    // shown.
    spect[slot].enabled = v;
}

void specGraphWidget::spectClear(int slot)
{
    if (!validSlot(slot)) return;
    clearPeakOverlayUnlessKept();
    resetSlot(slot);
}

void specGraphWidget::spectClearPeaks() { std::memset(&m_peaks, 0, sizeof m_peaks); }

void specGraphWidget::spectCopy(int from, int to)
{
    if (!validSlot(from) || !validSlot(to) || from == to) return;
    // Copies the whole record, so enabled, FWHM and calibration go along with the counts.
    spect[to] = spect[from];
    // If a slot marked 256 received 1024 channels and kept its mark, its next reset would leave
    // channels 256 to 1023 filled.
    m_slot_used[to] = m_slot_used[from];
}

void specGraphWidget::spectFloat2Int(int slot)
{
    if (!validSlot(slot)) return;
    TGraphSpectrum &t = spect[slot];
    const int n = clampGraphChannels(t.channels);
    for (int i = 0; i < n; ++i) t.data[i] = truncToInt(t.fdata[i]);
    // The mark may rise but not fall, as either array can still hold values above n.
    m_slot_used[slot] = std::max(m_slot_used[slot], n);
}

void graphPeaksFrom(const XP_peak *peaks, unsigned long long n, graph_peaks *out)
{
    // Empties the names and the unused entries, and makes null peaks an empty list.
    std::memset(out, 0, sizeof *out);
    if (!peaks) return;
    // The limit is applied at full width; narrowing n first could turn a huge value negative.
    const int count = static_cast<int>(std::min<unsigned long long>(n, GRAPH_MAX_PEAKS));
    out->count = count;
    for (int i = 0; i < count; ++i) {
        const XP_peak &x = peaks[i];
        graph_peak_t &g = out->peak[i];
        g.position = x.position;
        g.amplitude = x.amplitude;
        g.fwhm = x.fwhm;
        g.area = static_cast<float>(x.area);
        g.energy = x.energy;
        g.left = static_cast<float>(x.left);
        g.right = static_cast<float>(x.right);
        g.bg_a0 = x.bg_a0;
        g.bg_a1 = x.bg_a1;
        g.doublet = x.doublet;
    }
}

void specGraphWidget::setPeaks(const XP_peak *peaks, unsigned long long n)
{
    // Null leaves the overlay as it is, whereas graphPeaksFrom alone would empty it.
    if (!peaks) return;
    graphPeaksFrom(peaks, n, &m_peaks);
    markDirty();
}

void specGraphWidget::setPeaks(const graph_peaks *p)
{
    if (!p) return;
    // memmove also allows the widget's own overlay to be passed in.
    std::memmove(&m_peaks, p, sizeof m_peaks);
    m_peaks.count = std::max(0, std::min<int>(m_peaks.count, GRAPH_MAX_PEAKS));
    // Forces an end on each name, so reading one cannot run past its array.
    for (graph_peak_t &g : m_peaks.peak) g.name[GRAPH_PEAK_NAME_SIZE - 1] = 0;
    // Unlike the other form this asks for no repaint; showSpectrum calls displayGraph afterwards.
    m_params.peakDisplay = true;
}

void specGraphWidget::setPosition(float ch)
{
    // Moves the zoom window without changing its width. With 1024 channels and a window of 100 to
    // 300, position 900 would end at 1100, so the window stops at 824 to 1024. A NaN or infinite
    // position counts as 0.
    const int width = std::max(0, zoomEnd - zoomStart);
    long long start = std::isfinite(ch) ? std::llround(ch) : 0;
    start = std::max(0LL, std::min<long long>(start, m_num_channels));
    long long end = start + width;
    if (end > m_num_channels) {
        end = m_num_channels;
        start = std::max(0LL, end - width);
    }
    zoomStart = static_cast<int>(start);
    zoomEnd = static_cast<int>(end);
    scrollPos = m_num_channels > 0 ? static_cast<float>(zoomStart) / m_num_channels : 0.0f;
    markDirty();
}

void specGraphWidget::zoomExt(bool on) { zoomMode = on; }

void specGraphWidget::setCalibLines(QVector<int> yValues, QVector<int> channels)
{
    m_calib_y = std::move(yValues);
    m_calib_ch = std::move(channels);
}

void specGraphWidget::getCalibLines(QVector<int> *yValues, QVector<int> *channels) const
{
    if (yValues) *yValues = m_calib_y;
    if (channels) *channels = m_calib_ch;
}

void specGraphWidget::setXCaption(const QString &text, size_t slot)
{
    // A negative slot arrives as a huge size_t and fails this test too.
    if (slot < GRAPH_SLOTS) m_x_caption[slot] = text;
}

void specGraphWidget::setYCaption(const QString &text, size_t slot)
{
    if (slot < GRAPH_SLOTS) m_y_caption[slot] = text;
}

void specGraphWidget::setInfoPanel(const QString &channelLabel, const QString &energyLabel,
                                   const QString &countLabel, size_t slot)
{
    if (slot >= GRAPH_SLOTS) return;
    m_channel_label[slot] = channelLabel;
    m_energy_label[slot] = energyLabel;
    m_count_label[slot] = countLabel;
}

void specGraphWidget::setInfoLabels(int slot, QStringList labels)
{
    if (!validSlot(slot) || labels.size() != 3) return;
    // The list comes count first and channel last, the reverse of what infoPanel returns, so a
    // list from there must be turned round before it is passed here.
    setInfoPanel(labels.at(2), labels.at(1), labels.at(0), static_cast<size_t>(slot));
}

QString specGraphWidget::xCaption(int slot) const { return validSlot(slot) ? m_x_caption[slot] : QString(); }

QString specGraphWidget::yCaption(int slot) const { return validSlot(slot) ? m_y_caption[slot] : QString(); }

QStringList specGraphWidget::infoPanel(int slot) const
{
    if (!validSlot(slot)) return {};
    return {m_channel_label[slot], m_energy_label[slot], m_count_label[slot]};
}

QRect specGraphWidget::plotRect() const
{
    return QRect(QPoint(m_last_left, m_last_top), QPoint(m_last_right, m_last_bottom));
}

// ---------------------------------------------------------------------------
// Scale and zoom slots

void specGraphWidget::scaleUp()
{
    // Starts from m_step because m_scale_index is -1 under automatic scaling. Scaling up lowers
    // the index, down to 0; scaling down raises it, up to 30.
    m_scale_index = std::max(0, m_step - 1);
    markDirty();
}

void specGraphWidget::scaleDown()
{
    m_scale_index = std::min(30, m_step + 1);
    markDirty();
}

void specGraphWidget::autoScale()
{
    m_scale_index = -1;
    setFullRange();
    emit sendZoomExtEvent();
    markDirty();
}

void specGraphWidget::zoomFull()
{
    setFullRange();
    markDirty();
    // Set before the signals, so directly connected receivers see the new mode; zoomExtent signals
    // before it switches.
    zoomMode = true;
    emit sendZoomIcons();
    emit sendZoomExtEvent();
}

void specGraphWidget::zoomExtent()
{
    emit sendZoomIcons();
    zoomMode = !zoomMode;
}

void specGraphWidget::scaleLog()
{
    // Both scale entries of the menu call this toggle, so picking the one already checked switches
    // as well. QAction flips its own mark on a click, hence both marks are set again from the new
    // state. setChecked does not emit triggered, so this does not call itself.
    const bool log = logScale == 0;
    m_act_linear->setChecked(!log);
    m_act_log->setChecked(log);
    emit sendScaleLogIcons();
    logScale = log ? 1 : 0;
    markDirty();
}

void specGraphWidget::scaleEnergy()
{
    const bool kev = !energyAxis;
    m_act_channel->setChecked(!kev);
    m_act_kev->setChecked(kev);
    emit sendScaleEnergyIcons();
    energyAxis = kev;
    // The drawing parameters hold their own copy of the flag, and the two must change together.
    m_params.energyAxis = kev;
    markDirty();
}

// ---------------------------------------------------------------------------
// Context menu

void specGraphWidget::createAction()
{
    auto make = [this](const QString &text, bool checkable, bool checked, void (specGraphWidget::*slot)()) {
        // The widget is the parent and deletes the actions with itself.
        auto *a = new QAction(text, this);
        a->setCheckable(checkable);
        if (checkable) a->setChecked(checked);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_act_scale_up = make(tr("&Scale Up"), false, false, &specGraphWidget::scaleUp);
    m_act_scale_down = make(tr("&Scale Down"), false, false, &specGraphWidget::scaleDown);
    m_act_autoscale = make(tr("&Autoscale"), false, false, &specGraphWidget::autoScale);
    m_act_zoom_extent = make(tr("Zoom extent"), false, false, &specGraphWidget::zoomExtent);
    m_act_zoom_full = make(tr("Zoom whole spectrum"), false, false, &specGraphWidget::zoomFull);
    m_act_linear = make(tr("Linear scale"), true, true, &specGraphWidget::scaleLog);
    m_act_log = make(tr("Logarithmic scale"), true, false, &specGraphWidget::scaleLog);
    m_act_channel = make(tr("Channel"), true, true, &specGraphWidget::scaleEnergy);
    m_act_kev = make(tr("KeV"), true, false, &specGraphWidget::scaleEnergy);
    m_act_save = make(tr("Save spectrum"), false, false, &specGraphWidget::saveSpectrum);
}

void specGraphWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu lives for one opening and does not own the actions, so their check marks last from
    // one opening to the next.
    QMenu menu(this);
    menu.addAction(m_act_scale_up);
    menu.addAction(m_act_scale_down);
    menu.addAction(m_act_autoscale);
    menu.addSeparator();
    menu.addAction(m_act_zoom_extent);
    menu.addAction(m_act_zoom_full);
    menu.addSeparator();
    menu.addAction(m_act_linear);
    menu.addAction(m_act_log);
    menu.addSeparator();
    menu.addAction(m_act_channel);
    menu.addAction(m_act_kev);
    menu.addSeparator();
    menu.addAction(m_act_save);
    menu.exec(event->globalPos());
}
