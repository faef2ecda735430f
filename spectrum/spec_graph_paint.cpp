// Painting of the spectrum graph: layout, scales, axes, spectra, peaks,
// calibration lines, and the overlays drawn over the plot pixmap.

#include "spectrum/spec_graph.h"

#include "spectrum/graph_blend.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

using spectrum_detail::axisLine;
using spectrum_detail::over;
using spectrum_detail::Over;

namespace {

const QColor kPlotBackground(255, 254, 232);

// An int pixel coordinate from a double, never undefined for NaN or huge values.
int px(double v)
{
    if (!(v == v)) return 0;
    if (v > 1e8) return 100000000;
    if (v < -1e8) return -100000000;
    return static_cast<int>(v);
}

QColor brightened(const QColor &c, int alpha)
{
    auto up = [](int v) { return std::min(255, static_cast<int>(v * 1.6)); };
    return QColor(up(c.red()), up(c.green()), up(c.blue()), alpha);
}

QColor withAlpha(const QColor &c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha); }

QPen pen(const QColor &c, int alpha) { return QPen(withAlpha(c, alpha), 1, Qt::SolidLine); }

} // namespace

// ---------------------------------------------------------------------------
// Parameters, pens and brushes

void specGraphWidget::graphInitSpect(graph_spect_params_t *p)
{
    static const int slotRgb[GRAPH_SLOTS][3] = {{58, 136, 72},  {35, 55, 189}, {166, 53, 189}, {186, 114, 84},
                                                {219, 32, 32},  {3, 251, 234}, {157, 2, 20},   {221, 61, 253},
                                                {65, 40, 3},    {219, 135, 9}};
    for (int i = 0; i < GRAPH_SLOTS; ++i) p->slotColor[i] = QColor(slotRgb[i][0], slotRgb[i][1], slotRgb[i][2]);
    p->axisColor = QColor(20, 20, 20);
    p->gridColor = QColor(220, 220, 220);
    p->peakColor = QColor(255, 104, 93);
    p->doubletColor = QColor(160, 170, 255);
    p->infoColor = QColor(215, 247, 255);
    p->selectionColor = QColor(60, 120, 210);
    p->calib1Color = QColor(255, 60, 190);
    p->calib2Color = QColor(230, 120, 60);
    p->marginLeft = p->marginRight = p->marginTop = p->marginBottom = 0;
    const float xs[GRAPH_X_STEPS] = {10, 50, 100, 250, 500};
    std::copy(xs, xs + GRAPH_X_STEPS, p->xSteps);
    p->yScale[0] = 0;
    double decade = 0.001;
    for (int i = 1; i < GRAPH_Y_STEPS; decade *= 10) {
        for (int m : {1, 2, 5})
            if (i < GRAPH_Y_STEPS) p->yScale[i++] = static_cast<float>(decade * m);
    }
    std::fill(p->shown, p->shown + GRAPH_SLOTS, 0);
    p->xAxis = p->yAxis = p->captions = p->peakDisplay = true;
    p->energyAxis = false;
    p->minorYTicks = 5;
    p->fontSize = 8;
    p->calib[0] = 0;
    p->calib[1] = 3;
    p->calib[2] = 0;
}

void specGraphWidget::initPensAndBrushes()
{
    const graph_spect_params_t &p = m_params;
    m_selection_brush = QBrush(withAlpha(p.selectionColor, 55));
    m_selection_pen = pen(p.axisColor, 55);
    m_info_brush = QBrush(withAlpha(p.infoColor, 255));
    m_text_pen = pen(p.axisColor, 255);
    m_axis_pen = pen(p.axisColor, 100);
    m_peak_marker_pen = pen(p.peakColor, 255);
    m_peak_shape_pen = pen(p.peakColor, 100);
    m_doublet_marker_pen = pen(p.doubletColor, 255);
    m_doublet_shape_pen = pen(p.doubletColor, 100);
    m_grid_pen = pen(p.gridColor, 100);
    m_calib1_pen = pen(p.calib1Color, 200);
    m_calib2_pen = pen(p.calib2Color, 200);
    for (int i = 0; i < GRAPH_SLOTS; ++i) {
        m_slot_pen[i] = pen(p.slotColor[i], 80);
        m_slot_brush[i] = QBrush(brightened(p.slotColor[i], 80));
    }
}

// ---------------------------------------------------------------------------
// Scales

double specGraphWidget::transf(double v) const
{
    if (!logScale) return v;
    // ln(1 + v): a single count stands above an empty channel, and a full
    // scale of 1 still has height.
    if (!(v > 0)) return 0;
    return std::log1p(v);
}

double specGraphWidget::valueHeight(double v) const { return transf(v * m_divisor) * m_pix_per_unit; }

double specGraphWidget::baseline() const { return m_negative_values ? m_zero_line : m_bottom; }

QString specGraphWidget::yLabel(double total) const
{
    double v = m_negative_values ? total - m_scaled_full : total;
    if (m_divisor >= 1000) return QString::asprintf("%4.3f", v / 1000);
    if (m_divisor >= 100) return QString::asprintf("%3.2f", v / 100);
    if (m_divisor >= 10) return QString::asprintf("%2.1f", v / 10);
    return QString::asprintf("%.0f", v);
}

void specGraphWidget::updateBinScale()
{
    m_visible_bins = zoomEnd - zoomStart;
    if (m_left < m_right && m_visible_bins > 0)
        m_pix_per_bin = static_cast<double>(m_right - m_left) / m_visible_bins;
}

void specGraphWidget::recountSpectByChannelZoom()
{
    // The draw buffers are views of the snapshots from zoomStart on
    // (drawBuffer()), so nothing is copied here; the automatic scale looks at
    // every channel so that zooming does not change it.
    computeYScale();
}

void specGraphWidget::computeYScale()
{
    float m = 0;
    for (int s = 0; s < GRAPH_SLOTS; ++s)
        if (m_params.shown[s]) m = std::max(m, m_plot_max[s]);
    int step = 0;
    if (m_scale_index >= 0 && m_scale_index <= 30) {
        step = m_scale_index;
    } else {
        for (int i = 1; i <= 30; ++i)
            if (m > m_params.yScale[i]) step = i;
    }
    m_step = step;
    const double f = m_params.yScale[step + 1];
    if (f < 0.01) m_divisor = 1000;
    else if (f < 0.1) m_divisor = 100;
    else if (f < 1) m_divisor = 10;
    else m_divisor = 1;
    // The table holds floats; the scaled full scale is always 1, 2 or 5 times a power of ten.
    m_scaled_full = std::round(f * m_divisor * 1000.0) / 1000.0;
    m_axis_top = logScale ? transf(m_scaled_full) : m_scaled_full;
    if (!(m_axis_top > 0)) m_axis_top = 1;
    m_pix_per_unit = (m_bottom - m_top) / m_axis_top;
    if (m_negative_values) m_pix_per_unit /= 2;
    m_zero_line = m_bottom - (m_bottom - m_top) / 2;
}

// ---------------------------------------------------------------------------
// Paint pipeline

void specGraphWidget::resetPlotRect()
{
    m_left = m_params.marginLeft;
    m_top = m_params.marginTop;
    m_right = width() - 1 - m_params.marginRight;
    m_bottom = height() - 1 - m_params.marginBottom;
}

void specGraphWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_redraw = 3;
}

bool specGraphWidget::BackdropKey::operator==(const BackdropKey &o) const
{
    return size == o.size && font == o.font && left == o.left && top == o.top && right == o.right &&
           bottom == o.bottom && visibleBins == o.visibleBins && step == o.step && zeroLine == o.zeroLine &&
           zoomStart == o.zoomStart && zoomEnd == o.zoomEnd && logScale == o.logScale && minorYTicks == o.minorYTicks &&
           fontSize == o.fontSize && pixPerBin == o.pixPerBin && scaledFull == o.scaledFull && divisor == o.divisor &&
           axisTop == o.axisTop && pixPerUnit == o.pixPerUnit && negative == o.negative && energyAxis == o.energyAxis &&
           xAxis == o.xAxis && yAxis == o.yAxis && captions == o.captions && plotted == o.plotted &&
           std::equal(calib, calib + 3, o.calib) && xCaption == o.xCaption && yCaption == o.yCaption &&
           calibY == o.calibY && calibCh == o.calibCh;
}

// Everything the backdrop is drawn from, once the layout of a paint is done.
// Speed: the backdrop is drawn again only when this key changes (measured by
// bench/bench_spectrum.cpp, BM_LiveUpdate). A field it misses leaves a stale
// axis: tests/spectrum/test_spec_graph_reference.cpp and GraphPicture in
// test_spec_graph.cpp compare the kept graph with a new one after every step
// of their scenes (zoom, pan, scale, captions, size), so a new input of the
// backdrop goes into the key and into a step of those scenes.
specGraphWidget::BackdropKey specGraphWidget::backdropKey() const
{
    BackdropKey k;
    k.size = size();
    k.font = font();
    k.left = m_left;
    k.top = m_top;
    k.right = m_right;
    k.bottom = m_bottom;
    k.visibleBins = m_visible_bins;
    k.step = m_step;
    k.zeroLine = m_zero_line;
    k.zoomStart = zoomStart;
    k.zoomEnd = zoomEnd;
    k.logScale = logScale;
    k.minorYTicks = m_params.minorYTicks;
    k.fontSize = m_params.fontSize;
    k.pixPerBin = m_pix_per_bin;
    k.scaledFull = m_scaled_full;
    k.divisor = m_divisor;
    k.axisTop = m_axis_top;
    k.pixPerUnit = m_pix_per_unit;
    k.negative = m_negative_values;
    k.energyAxis = energyAxis;
    k.xAxis = m_params.xAxis;
    k.yAxis = m_params.yAxis;
    k.captions = m_params.captions;
    k.plotted = m_left < m_right && m_top < m_bottom;
    std::copy(m_params.calib, m_params.calib + 3, k.calib);
    k.xCaption = m_x_caption[currentSpect];
    k.yCaption = m_y_caption[currentSpect];
    k.calibY = m_calib_y;
    k.calibCh = m_calib_ch;
    return k;
}

void specGraphWidget::paintEvent(QPaintEvent *)
{
    QPainter wp(this);
    resetPlotRect();
    if (m_redraw & 1) {
        m_redraw &= ~1;
        m_pixmap_valid = false;
        if (m_num_channels <= 0) {
            m_pending = false;
            wp.fillRect(rect(), palette().brush(backgroundRole()));
            return;
        }
        // Keep the visible range inside the channels whatever callers wrote.
        zoomStart = std::max(0, std::min(zoomStart, m_num_channels - 1));
        zoomEnd = std::max(zoomStart + 1, std::min(zoomEnd, m_num_channels));
        if (m_image.size() != size()) m_image = QImage(size(), QImage::Format_RGB32);
        if (m_backdrop.size() != size()) {
            m_backdrop = QImage(size(), QImage::Format_RGB32);
            m_backdrop_valid = false;
        }
        if (m_params.calib[1] == 0) m_params.calib[1] = 3;

        // The layout, twice (the second with the scale the first found).
        QPainter p(&m_backdrop);
        prepareDrawing(&p);
        drawDescriptionAxis(&p);
        drawCaptionBothAxis(&p, 0);
        updateBinScale();
        recountSpectByChannelZoom();

        resetPlotRect();
        prepareDrawing(&p);
        drawDescriptionAxis(&p);
        drawCaptionBothAxis(&p, 0);
        updateBinScale();
        recountSpectByChannelZoom();

        const bool plotted = m_left < m_right && m_top < m_bottom;
        BackdropKey key = backdropKey();
        if (!m_backdrop_valid || !(key == m_backdrop_key)) {
            m_backdrop.fill(kPlotBackground);
            drawCaptions(&p);
            if (plotted) {
                drawMinorMarkerX(&p);
                drawMinorMarkerY(&p);
            }
            m_backdrop_key = std::move(key);
            m_backdrop_valid = true;
            ++m_backdrop_serial;
        }
        const QFont f = p.font();
        p.end();

        // Narrow bins copy the backdrop themselves while they draw.
        if (!(plotted && m_pix_per_bin < 3))
            std::memcpy(m_image.bits(), m_backdrop.constBits(), size_t(m_backdrop.sizeInBytes()));
        QPainter ip(&m_image);
        ip.setFont(f);
        if (plotted) {
            drawGraph(&ip);
            drawPeaks(&ip);
        }
        drawBorderLine(&ip);
        drawCalibLines(&ip);
        ip.end();
        m_pixmap_valid = true;
        m_pending = false;
    }
    if (!m_pixmap_valid) {
        // The widget paints all of itself (it has no background of its own drawn first).
        wp.fillRect(rect(), palette().brush(backgroundRole()));
        return;
    }
    wp.drawImage(0, 0, m_image);
    if (m_redraw & 2) drawOverlays(&wp);
}

void specGraphWidget::prepareDrawing(QPainter *p)
{
    m_first_shown = 0;
    for (int s = 0; s < GRAPH_SLOTS; ++s) {
        if (m_params.shown[s]) {
            m_first_shown = s;
            break;
        }
    }
    QFont f = font();
    f.setPointSize(m_params.fontSize);
    p->setFont(f);
    // Measuring the text is dear and the font seldom changes.
    if (!(f == m_title_font) || m_title_height < 0) {
        m_title_font = f;
        m_title_height = p->fontMetrics().boundingRect(QStringLiteral("spectrum")).height();
    }
    m_top += m_title_height;
}

void specGraphWidget::drawDescriptionAxis(QPainter *p)
{
    const QFontMetrics fm = p->fontMetrics();
    if (m_params.yAxis) {
        // The widest label the axis will carry, so that no label is cut at the left.
        int w = fm.horizontalAdvance(yLabel(m_scaled_full));
        if (m_negative_values) w = std::max(w, fm.horizontalAdvance(yLabel(0)));
        w = std::max(w, fm.horizontalAdvance(QString::number(static_cast<long long>(m_scaled_full))));
        m_left += w + 10;
        m_top += fm.height();
    }
    if (m_params.xAxis) m_bottom -= fm.height() + 10;
}

// The plot's place for the captions (with draw, the captions too, where
// drawCaptions puts them once the layout is done).
void specGraphWidget::drawCaptionBothAxis(QPainter *p, int draw)
{
    if (m_params.captions) {
        const QFontMetrics fm = p->fontMetrics();
        m_top += fm.height();
        QString xc = m_x_caption[currentSpect];
        if (xc.isEmpty()) {
            if (m_negative_values) xc = tr("samples");
            else xc = energyAxis ? tr("keV") : tr("ch");
        }
        m_right -= 5 + fm.horizontalAdvance(xc);
        if (draw) drawCaptions(p);
    }
    applyPendingSelection();
}

// The y caption above the axis, the x caption right of the plot.
void specGraphWidget::drawCaptions(QPainter *p)
{
    if (!m_params.captions) return;
    const QFontMetrics fm = p->fontMetrics();
    const QString yc = m_y_caption[currentSpect];
    const int h = fm.height();
    const int oldTop = m_top - h;
    if (!yc.isEmpty()) {
        p->setPen(m_text_pen);
        const int x = std::max(1, m_left - fm.horizontalAdvance(yc) / 2);
        p->drawText(QPoint(x, oldTop - h), yc);
    }
    QString xc = m_x_caption[currentSpect];
    if (xc.isEmpty()) {
        if (m_negative_values)
            xc = tr("samples");
        else
            xc = energyAxis ? tr("keV") : tr("ch");
    }
    p->setPen(m_text_pen);
    p->drawText(QPoint(m_right + 5, m_bottom - h / 2), xc);
}

void specGraphWidget::applyPendingSelection()
{
    if (!m_pending) return;
    m_pending = false;
    const double plotW = m_last_right - m_last_left;
    const double width = m_last_zoom_end - m_last_zoom_start;
    if (!(plotW > 0) || !(width > 0) || m_num_channels <= 0) return;
    long long s = std::llround((m_pending_start - m_last_left) / plotW * width + m_last_zoom_start);
    long long e = std::llround((m_pending_end - m_last_left) / plotW * width + m_last_zoom_start);
    s = std::max(0LL, std::min<long long>(s, m_num_channels - 1));
    if (e > m_num_channels - 1) e = m_num_channels;
    // Never narrower than the 1/64 that zoomWidth allows, so that the scroll
    // bar's page and the window agree.
    const long long least = std::max(1LL, std::llround(m_num_channels / 64.0));
    if (e - s < least) {
        e = std::min<long long>(s + least, m_num_channels);
        s = std::max(0LL, e - least);
    }
    zoomStart = static_cast<int>(s);
    zoomEnd = static_cast<int>(e);
    scrollPos = static_cast<float>(zoomStart) / m_num_channels;
    emit sendAdjustScrollBar();
}

// ---------------------------------------------------------------------------
// Axes

namespace {

// Channel of an energy: the positive root of the calibration, clamped at 0.
double graphEne2ch(double e, const float *c)
{
    const double a0 = c[0], a1 = c[1], a2 = c[2];
    double ch;
    if (a2 == 0) {
        ch = a1 != 0 ? (e - a0) / a1 : 0;
    } else {
        const double d = a1 * a1 - 4 * a2 * (a0 - e);
        if (d < 0) return 0;
        ch = (-a1 + std::sqrt(d)) / (2 * a2);
        if (ch < 0) ch = (-a1 - std::sqrt(d)) / (2 * a2);
    }
    if (!std::isfinite(ch) || ch < 0) return 0;
    return ch;
}

} // namespace

double specGraphWidget::xAxisValue(double x) const
{
    const double ch = zoomStart + (x - m_left) * (static_cast<double>(m_visible_bins) / (m_right - m_left));
    if (!energyAxis) return ch;
    const float *c = m_params.calib;
    return c[2] * ch * ch + c[1] * ch + c[0];
}

void specGraphWidget::drawMinorMarkerX(QPainter *p)
{
    if (!m_params.xAxis || !(m_pix_per_bin > 0)) return;
    const QFontMetrics fm = p->fontMetrics();
    const int w = fm.horizontalAdvance(QStringLiteral("8888"));

    double step = 0;
    for (float s : m_params.xSteps) {
        const double stepCh = energyAxis ? graphEne2ch(s, m_params.calib) : s;
        if (!(stepCh > 0)) continue;
        int prev = m_left;
        bool chosen = false;
        for (double k = stepCh;; k += stepCh) {
            const int col = m_left + px(static_cast<double>(px(k)) * m_pix_per_bin);
            if (!(col > prev + 1.2 * w)) break;
            prev = col;
            if (px(k) > m_visible_bins) {
                chosen = true;
                break;
            }
        }
        if (chosen) {
            step = s;
            break;
        }
    }
    if (!(step > 0)) return;

    auto multiple = [step](double v) { return std::floor(v / step); };
    const double binsPerPx = static_cast<double>(m_visible_bins) / (m_right - m_left);

    // Reference position left of the plot, so that the first label keeps its distance.
    int t = m_left - 1;
    for (int x = m_left - 1, n = 0; n < 100000; --x, ++n) {
        const double ch = zoomStart + (x - m_left) * binsPerPx;
        if (ch <= 0) {
            t = x;
            break;
        }
        if (m_left - x > w && multiple(xAxisValue(x)) != multiple(xAxisValue(x + 1))) {
            t = x;
            break;
        }
        t = x;
    }

    double previous = xAxisValue(m_left - 1);
    for (int x = m_left; x < m_right; ++x) {
        const double v0 = xAxisValue(x);
        const double v1 = xAxisValue(x + 1);
        if (multiple(v0) != multiple(v1) && v0 != previous && x - t > w) {
            const double major = std::trunc(v1 / step) * step;
            if (major >= 1) {
                p->setPen(m_grid_pen);
                axisLine(p, x, std::max(0, m_top), x, m_bottom);
                p->setPen(m_text_pen);
                axisLine(p, x, m_bottom, x, m_bottom + 8);
                const QString label = QString::number(static_cast<long long>(std::llround(major)));
                p->drawText(QPoint(x - fm.horizontalAdvance(label) / 2, m_bottom + 16), label);
                for (int q : {t, t + (x - t) / 4, t + (x - t) / 2, t + 3 * (x - t) / 4, x})
                    if (q > m_left) axisLine(p, q, m_bottom, q, m_bottom + 4);
                t = x;
            }
        }
        previous = v0;
    }
}

int specGraphWidget::yRow(double total) const { return m_bottom - px(transf(total) * m_pix_per_unit); }

// A labelled y tick with its grid line (the axis pen for the signed display's zero line).
void specGraphWidget::drawMajorYTick(QPainter *p, double total, int row, bool zeroLine)
{
    const QFontMetrics fm = p->fontMetrics();
    p->setPen(zeroLine ? m_axis_pen : m_grid_pen);
    axisLine(p, m_left, std::max(0, row), m_right, std::max(0, row));
    p->setPen(m_text_pen);
    axisLine(p, m_left - 8, row, m_left, row);
    const QString label = yLabel(total);
    const QRect br = fm.boundingRect(label);
    p->drawText(QPoint(m_left - fm.horizontalAdvance(label) - 8, row - br.height() / 3), label);
}

// Horizontal calibration lines at their values, up to the full scale.
void specGraphWidget::placeCalibHLines()
{
    m_calib_h_lines.clear();
    for (int v : m_calib_y) {
        if (v > m_scaled_full) continue;
        const int r = yRow(v);
        m_calib_h_lines.append(QLine(m_left, r, m_right, r));
    }
}

void specGraphWidget::drawMinorMarkerY(QPainter *p)
{
    // Vertical calibration lines are placed in every case.
    m_calib_v_lines.clear();
    for (int c : m_calib_ch) {
        const int x = px((c - zoomStart) * m_pix_per_bin + m_left);
        if (x > m_left && x <= m_right) m_calib_v_lines.append(QLine(x, m_bottom, x, m_top));
    }
    if (!m_params.yAxis) return;
    if (logScale && !m_negative_values) {
        drawLogMarkerY(p);
        return;
    }

    const QFontMetrics fm = p->fontMetrics();
    const int h = fm.boundingRect(QString::number(m_scaled_full, 'g', 6)).height();
    const double S = m_scaled_full;
    auto row = [this](double total) { return yRow(total); };

    double e = 0;
    for (int i = 1; i < GRAPH_Y_STEPS; ++i) {
        const double step = m_params.yScale[i];
        double total = 0;
        int prev = 2 * m_bottom;
        bool chosen = false;
        for (;;) {
            const int r = row(total);
            if (!(prev - r > 1.2 * h)) break;
            prev = r;
            total = std::floor(total + step);
            if (total > S) {
                chosen = true;
                break;
            }
        }
        if (chosen) {
            e = step;
            break;
        }
    }
    if (!(e > 0)) return;

    const double extent = m_negative_values ? 2 * S : S;
    const double eps = extent * 1e-9;
    const int minor = std::max(1, m_params.minorYTicks);
    p->setPen(m_axis_pen);
    for (long long k = 0;; ++k) {
        const double total = k * e / minor;
        if (total > extent + eps) break;
        const int r = row(total);
        if (r >= 0) axisLine(p, m_left - 4, r, m_left, r);
    }
    int lastRow = 2 * m_bottom;
    for (long long k = 0;; ++k) {
        const double total = k * e;
        if (total > extent + eps) break;
        const int r = row(total);
        if (!(lastRow - r > h)) continue;
        drawMajorYTick(p, total, r, m_negative_values && std::fabs(total - S) <= eps);
        lastRow = r;
    }
    if (m_negative_values) {
        // The zero line of the signed display, whether or not a tick fell on it.
        p->setPen(m_axis_pen);
        axisLine(p, m_left, m_zero_line, m_right, m_zero_line);
    }
    placeCalibHLines();
}

// Decades on the logarithmic axis: 0, 1, 10, 100 ... up to the full scale,
// with minor ticks at 2 to 9 times each decade.
void specGraphWidget::drawLogMarkerY(QPainter *p)
{
    const int h = p->fontMetrics().height();
    const double S = m_scaled_full;
    auto row = [this](double total) { return yRow(total); };
    auto major = [&](double total, int r) { drawMajorYTick(p, total, r, false); };
    int lastRow = row(0);
    major(0, lastRow);
    for (double d = 1; d <= S * (1 + 1e-9); d *= 10) {
        const int r = row(d);
        p->setPen(m_axis_pen);
        for (int m = 2; m <= 9 && m * d <= S * (1 + 1e-9); ++m) {
            const int mr = row(m * d);
            if (mr >= 0) axisLine(p, m_left - 4, mr, m_left, mr);
        }
        if (lastRow - r > h) {
            major(d, r);
            lastRow = r;
        }
    }
    placeCalibHLines();
}

// ---------------------------------------------------------------------------
// Spectra

void specGraphWidget::drawGraph(QPainter *p)
{
    if (m_pix_per_bin < 3) {
        drawColumns();
        return;
    }
    const double base = baseline();
    const double hb = m_pix_per_bin / 2;
    const int bins = m_visible_bins;
    for (int s = 0; s < GRAPH_SLOTS; ++s) {
        if (!m_params.shown[s]) continue;
        const float *buf = drawBuffer(s);
        p->setPen(m_slot_pen[s]);
        p->setBrush(m_slot_brush[s]);
        for (int i = 0; i < bins; ++i) {
            const double x = m_left + i * m_pix_per_bin;
            double y = base - std::trunc(valueHeight(buf[i]));
            y = std::min<double>(y, m_bottom);
            double y0 = std::min(y, base), y1 = std::max(y, base);
            y0 = std::max<double>(y0, m_top);
            const double x0 = std::max<double>(x - hb, m_left);
            const double x1 = std::min<double>(x + hb, m_right);
            if (x1 > x0 && y1 > y0) p->drawRect(QRectF(x0, y0, x1 - x0, y1 - y0));
            if (x > m_right) break;
        }
    }
    p->setBrush(Qt::NoBrush);
}

bool specGraphWidget::RowsKey::operator==(const RowsKey &o) const
{
    return left == o.left && right == o.right && top == o.top && bottom == o.bottom && bins == o.bins &&
           zoomStart == o.zoomStart && logScale == o.logScale && pixPerBin == o.pixPerBin && base == o.base &&
           divisor == o.divisor && pixPerUnit == o.pixPerUnit && version == o.version;
}

namespace {

const int kNoRow = INT32_MIN; // a column past the slot's last bin

} // namespace

// The bins of every pixel column: the one under its centre, or, where several
// bins share a column, all of them (first and last; past the last bin first >
// last).
void specGraphWidget::columnBins()
{
    const int c0 = m_left, ncols = m_right - m_left + 1;
    const int bins = m_visible_bins;
    const double ppb = m_pix_per_bin;
    if (m_bins_left == c0 && m_bins_cols == ncols && m_bins_count == bins && m_bins_ppb == ppb) return;
    m_bins_left = c0;
    m_bins_cols = ncols;
    m_bins_count = bins;
    m_bins_ppb = ppb;
    m_col_bins.resize(2 * ncols);
    for (int c = 0; c < ncols; ++c) {
        const double x = c0 + c;
        int i0, i1;
        if (ppb >= 1) {
            i0 = i1 = static_cast<int>(std::floor((x + 0.5 - m_left) / ppb + 0.5));
        } else {
            i0 = static_cast<int>(std::floor((x - m_left) / ppb - 0.5)) + 1;
            i1 = static_cast<int>(std::ceil((x + 1 - m_left) / ppb + 0.5)) - 1;
        }
        m_col_bins[2 * c] = std::max(i0, 0);
        m_col_bins[2 * c + 1] = std::min(i1, bins - 1);
    }
}

// The outline row of a slot in every pixel column of the plot: the bin
// reaching farthest from the baseline among the column's bins, so that the
// fill covers the same pixels an aliased polygon of all bins would.
void specGraphWidget::columnRows(int slot, int *rows)
{
    const int ncols = m_right - m_left + 1;
    const double base = baseline();
    const float *buf = drawBuffer(slot);
    const int *cb = m_col_bins.constData();
    for (int c = 0; c < ncols; ++c) {
        const int i0 = cb[2 * c], i1 = cb[2 * c + 1];
        if (i0 > i1) {
            rows[c] = kNoRow;
            continue;
        }
        float hi = buf[i0], lo = buf[i0];
        for (int i = i0 + 1; i <= i1; ++i) {
            hi = std::max(hi, buf[i]);
            lo = std::min(lo, buf[i]);
        }
        double h = countHeight(hi);
        if (lo < 0) {
            const double hl = valueHeight(lo);
            if (std::fabs(hl) > std::fabs(h)) h = hl;
        }
        const double y = std::max<double>(m_top, std::min<double>(m_bottom, base - h));
        // lround without the library call: the whole part and a carry.
        const int whole = static_cast<int>(y);
        rows[c] = y >= 0 ? whole + (y - whole >= 0.5) : static_cast<int>(std::lround(y));
    }
}

// valueHeight of a value, remembered for the whole counts below 4096 that
// spectra repeat so often (the logarithm is the dearest part of a column).
double specGraphWidget::countHeight(float v)
{
    if (!(v >= 0 && v < kCountHeights) || v != static_cast<float>(static_cast<int>(v))) return valueHeight(v);
    const int i = static_cast<int>(v);
    if (m_count_height_known[i] != m_count_height_serial) {
        m_count_height[i] = valueHeight(v);
        m_count_height_known[i] = m_count_height_serial;
    }
    return m_count_height[i];
}

// The backdrop's rows against one row of it (the template): most rows of a
// plot are the same pixels (background and vertical grid lines), a few differ
// in some columns (ticks) and a few in most (horizontal grid lines, captions).
void specGraphWidget::classifyBackdropRows(int x0, int x1)
{
    const int height = m_backdrop.height();
    if (m_rows_serial == m_backdrop_serial && m_rows_x0 == x0 && m_rows_x1 == x1 &&
        m_row_kind.size() == height)
        return;
    m_rows_serial = m_backdrop_serial;
    m_rows_x0 = x0;
    m_rows_x1 = x1;
    m_row_kind.resize(height);
    m_row_patch.clear();
    m_template.resize(m_backdrop.width());
    const uchar *from = m_backdrop.constBits();
    const qsizetype stride = m_backdrop.bytesPerLine();
    const size_t span = size_t(x1 - x0 + 1) * sizeof(QRgb);
    auto row = [&](int y) { return reinterpret_cast<const QRgb *>(from + y * stride); };
    auto same = [&](int a, int b) { return std::memcmp(row(a) + x0, row(b) + x0, span) == 0; };
    // A row equal to a neighbour (grid lines are single rows), in the middle of the plot.
    int t = std::max(0, std::min(height - 1, (std::max(m_top, 0) + std::min(m_bottom, height - 1)) / 2));
    for (int tries = 0; tries < 8 && t + 1 < height; ++tries, ++t)
        if (same(t, t + 1) || (t > 0 && same(t, t - 1))) break;
    std::memcpy(m_template.data(), row(t), size_t(m_backdrop.width()) * sizeof(QRgb));
    const QRgb *tmpl = m_template.constData();
    for (int y = 0; y < height; ++y) {
        const QRgb *r = row(y);
        if (std::memcmp(r + x0, tmpl + x0, span) == 0) {
            m_row_kind[y] = kTemplateRow;
            continue;
        }
        const int first = m_row_patch.size();
        int n = 0;
        for (int x = x0; x <= x1 && n <= kMostPatches; ++x)
            if (r[x] != tmpl[x]) {
                m_row_patch.append(x);
                ++n;
            }
        if (n > kMostPatches) {
            m_row_patch.resize(first);
            m_row_kind[y] = kSpecialRow;
        } else {
            m_row_patch.append(-1);
            m_row_kind[y] = first;
        }
    }
}

// Narrow bins: every slot is the filled outline of its values from the
// baseline, drawn straight into the plot picture. A slot's fill covers the rows
// of a column from its outline row to the baseline, its outline the rows
// between its outline rows in this column and the one before (the riser); a
// pixel takes the fills of the slots covering it in slot order, then their
// outlines in slot order. The picture is composed row by row: the set of
// slots covering a column changes only at the rows where a fill or outline
// begins or ends (events, sorted by row), so a row is the row above with the
// colours of those columns worked out again, for the rows of the backdrop
// that are the same as its template row; other rows are composed from the
// backdrop column by column. A slot's rows are worked out again only when its
// snapshot or the scale changed.
// Speed: measured by bench/bench_spectrum.cpp (BM_FullRepaint, BM_LiveUpdate);
// the fills' pixels are pinned by the reference grabs of
// tests/spectrum/test_spec_graph_reference.cpp, the rows kept between paints by
// its check against a new graph after every step (pans included), the blends
// themselves as graph_blend.h says.
void specGraphWidget::drawColumns()
{
    uchar *bits = m_image.bits();
    const uchar *from = m_backdrop.constBits();
    const qsizetype stride = m_image.bytesPerLine();
    const int width = m_image.width();
    const int height = m_image.height();

    const int c0 = m_left, c1 = m_right;
    const int ncols = c1 - c0 + 1;
    int shown[GRAPH_SLOTS];
    int nshown = 0;
    for (int s = 0; s < GRAPH_SLOTS; ++s)
        if (m_params.shown[s]) shown[nshown++] = s;
    const int xMin = std::max(c0, 0), xMax = std::min(c1, width - 1);
    if (ncols <= 0 || m_image.isNull() || nshown == 0 || xMin > xMax) {
        std::memcpy(bits, from, size_t(m_image.sizeInBytes()));
        return;
    }
    const double base = baseline();
    const int baseRow = static_cast<int>(std::lround(base));

    columnBins();
    if (m_count_height_divisor != m_divisor || m_count_height_log != logScale || m_count_height_ppu != m_pix_per_unit ||
        m_count_height_serial == 0) {
        m_count_height_divisor = m_divisor;
        m_count_height_log = logScale;
        m_count_height_ppu = m_pix_per_unit;
        if (++m_count_height_serial == 0) {
            std::fill(std::begin(m_count_height_known), std::end(m_count_height_known), 0u);
            m_count_height_serial = 1;
        }
    }
    RowsKey key;
    key.left = c0;
    key.right = c1;
    key.top = m_top;
    key.bottom = m_bottom;
    key.bins = m_visible_bins;
    key.zoomStart = zoomStart;
    key.logScale = logScale;
    key.pixPerBin = m_pix_per_bin;
    key.base = base;
    key.divisor = m_divisor;
    key.pixPerUnit = m_pix_per_unit;
    const int *rowsOf[GRAPH_SLOTS];
    for (int k = 0; k < nshown; ++k) {
        const int s = shown[k];
        key.version = m_slot_version[s];
        if (m_slot_rows[s].size() != ncols || !(m_rows_key[s] == key)) {
            m_slot_rows[s].resize(ncols);
            columnRows(s, m_slot_rows[s].data());
            m_rows_key[s] = key;
        }
        rowsOf[k] = m_slot_rows[s].constData();
    }
    classifyBackdropRows(xMin, xMax);

    // Colours: fills over an opaque pixel with over(), outlines with Over.
    const QRgb background = kPlotBackground.rgb();
    QRgb grid = background;
    for (int x = xMin; x <= xMax && grid == background; ++x) grid = m_template[x];
    const ColourTables &ct = m_colour_tables;
    updateColourTables(shown, nshown, background, grid);
    Over ink[GRAPH_SLOTS];
    for (int k = 0; k < nshown; ++k) ink[k] = Over(ct.pen[k], ct.penAlpha[k]);
    const unsigned mixes = 1u << nshown;
    struct CacheEntry {
        QRgb under;
        unsigned set;
        QRgb result;
    } cache[64];
    for (CacheEntry &ce : cache) ce.set = 0;
    // Fill bits in the low half of a column's set, outline bits in the high
    // half: the colour of a pixel of the backdrop under that set of slots.
    auto colourOf = [&](QRgb under, unsigned set) {
        if (!set) return under;
        const unsigned f = set & 0xFFFFu, i = set >> 16;
        const QRgb *table = under == background ? ct.plain.constData() : under == grid ? ct.grid.constData() : nullptr;
        if (table) {
            // At most one outline: straight from the table.
            if (!(i & (i - 1))) return i ? table[mixes * (1 + __builtin_ctz(i)) + f] : table[f];
            QRgb c = table[f];
            for (unsigned b = i; b; b &= b - 1) c = ink[__builtin_ctz(b)](c);
            return c;
        }
        CacheEntry &ce = cache[(under ^ (under >> 11) ^ (set * 2654435761u >> 7)) & 63];
        if (ce.set != set || ce.under != under) {
            QRgb c = under;
            for (int k = 0; k < nshown; ++k)
                if (f & (1u << k)) c = over(c, ct.fill[k], ct.fillAlpha);
            for (unsigned b = i; b; b &= b - 1) c = ink[__builtin_ctz(b)](c);
            ce.under = under;
            ce.set = set;
            ce.result = c;
        }
        return ce.result;
    };
    // The rows of a column a slot's fill covers: from the outline row to the
    // baseline; its outline: from its row in the column before (the baseline
    // before the first) to its row here, and back to the baseline after the last.
    auto fillSpan = [&](int r, int *lo, int *hi) {
        if (r == kNoRow) return false;
        *lo = std::max(std::min(r, baseRow), 0);
        *hi = std::min(std::max(r, baseRow), height);
        return *lo < *hi;
    };
    auto inkSpan = [&](const int *rows, int c, int *lo, int *hi) {
        const int r = rows[c];
        int a, b;
        if (r != kNoRow) {
            const int prev = c == 0 ? baseRow : rows[c - 1];
            a = std::min(prev, r);
            b = std::max(prev, r);
        } else if (c > 0 && rows[c - 1] != kNoRow) {
            a = std::min(rows[c - 1], baseRow);
            b = std::max(rows[c - 1], baseRow);
        } else {
            return false;
        }
        *lo = std::max(a, 0);
        *hi = std::min(b, height - 1) + 1;
        return *lo < *hi;
    };
    // Each slot's events, sorted by row, kept while its rows and the layout
    // stay: a fill and its outline beginning on one row are one event, and the
    // toggles on the baseline row (where every fill ends) are kept apart.
    const bool baseInside = baseRow >= 0 && baseRow < height;
    const SlotEvents *eventsOf[GRAPH_SLOTS];
    for (int k = 0; k < nshown; ++k) {
        SlotEvents &se = m_slot_events[shown[k]];
        const RowsKey &rk = m_rows_key[shown[k]];
        if (!(se.key == rk) || se.height != height || se.baseRow != baseRow || se.xMin != xMin || se.xMax != xMax ||
            se.c0 != c0) {
            se.key = rk;
            se.height = height;
            se.baseRow = baseRow;
            se.xMin = xMin;
            se.xMax = xMax;
            se.c0 = c0;
            const int *rows = rowsOf[k];
            m_event_scratch.resize(4 * (xMax - xMin + 1));
            QPair<int, ColumnEvent> *scratch = m_event_scratch.data(), *put = scratch;
            se.base.clear();
            bool toEnd = false; // a span reaching the last row, which has no end event
            for (int x = xMin; x <= xMax; ++x) {
                const int c = x - c0;
                int at[4], n = 0;
                unsigned flags[4];
                int lo, hi;
                if (fillSpan(rows[c], &lo, &hi)) {
                    at[n] = lo, flags[n++] = kFillEvent;
                    at[n] = hi, flags[n++] = kFillEvent;
                }
                if (inkSpan(rows, c, &lo, &hi)) {
                    if (n && at[0] == lo)
                        flags[0] |= kInkEvent;
                    else
                        at[n] = lo, flags[n++] = kInkEvent;
                    at[n] = hi, flags[n++] = kInkEvent;
                }
                for (int j = 0; j < n; ++j) {
                    if (at[j] >= height) {
                        toEnd = true;
                        continue;
                    }
                    if (baseInside && at[j] == baseRow)
                        se.base.append({c, flags[j]});
                    else
                        *put++ = {at[j], {c, flags[j]}};
                }
            }
            se.start.fill(0, height + 1);
            int *start = se.start.data();
            for (const QPair<int, ColumnEvent> *e = scratch; e < put; ++e) ++start[e->first + 1];
            for (int y = 0; y < height; ++y) start[y + 1] += start[y];
            se.events.resize(int(put - scratch));
            ColumnEvent *sorted = se.events.data();
            QVarLengthArray<int, 1024> place(height);
            for (int y = 0; y < height; ++y) place[y] = start[y];
            for (const QPair<int, ColumnEvent> *e = scratch; e < put; ++e) sorted[place[e->first]++] = e->second;
            // The rows from the first event to the row before the last (a
            // row's events take effect from it on).
            se.firstRow = height;
            se.lastRow = -1;
            for (int y = 0; y < height; ++y)
                if (start[y + 1] > start[y]) {
                    se.firstRow = std::min(se.firstRow, y);
                    se.lastRow = y;
                }
            if (!se.base.isEmpty()) {
                se.firstRow = std::min(se.firstRow, baseRow);
                se.lastRow = std::max(se.lastRow, baseRow);
            }
            if (toEnd) se.lastRow = height - 1;
        }
        eventsOf[k] = &se;
    }
    // The bits of an event of the k-th slot shown.
    unsigned bitsOf[GRAPH_SLOTS][4];
    for (int k = 0; k < nshown; ++k)
        for (unsigned f = 0; f < 4; ++f)
            bitsOf[k][f] = (f & kFillEvent ? 1u << k : 0u) | (f & kInkEvent ? 1u << (16 + k) : 0u);

    // The row being composed, for the template row of the backdrop.
    const int n = xMax - xMin + 1;
    const int cMin = xMin - c0;
    QVarLengthArray<unsigned, 2048> cover(ncols);
    std::fill(cover.begin(), cover.end(), 0u);
    QVarLengthArray<int, 2048> stamp(ncols);
    std::fill(stamp.begin(), stamp.end(), -1);
    QVarLengthArray<int, 2048> changed(ncols + 1);
    QVarLengthArray<QRgb, 2048> line(n);
    const QRgb *tmpl = m_template.constData();
    std::memcpy(line.data(), tmpl + xMin, size_t(n) * sizeof(QRgb));
    // Rows outside the slots' events are the backdrop's.
    int yFirst = height, yLast = -1;
    for (int k = 0; k < nshown; ++k) {
        yFirst = std::min(yFirst, eventsOf[k]->firstRow);
        yLast = std::max(yLast, eventsOf[k]->lastRow);
    }
    const int *kinds = m_row_kind.constData();
    const int *patches = m_row_patch.constData();
    auto toggle = [&](int c, unsigned bit, int y, int &nchanged) {
        unsigned &m = cover[c];
        m ^= bit;
        changed[nchanged] = c;
        nchanged += stamp[c] != y;
        stamp[c] = y;
    };
    for (int y = 0; y < height; ++y) {
        int nchanged = 0;
        for (int k = 0; k < nshown; ++k) {
            const SlotEvents &se = *eventsOf[k];
            const ColumnEvent *e = se.events.constData() + se.start[y], *end = se.events.constData() + se.start[y + 1];
            for (; e < end; ++e) toggle(e->column, bitsOf[k][e->flags], y, nchanged);
            if (y == baseRow)
                for (const ColumnEvent &b : se.base) toggle(b.column, bitsOf[k][b.flags], y, nchanged);
        }
        for (int i = 0; i < nchanged; ++i) {
            const int c = changed[i];
            line[c - cMin] = colourOf(tmpl[c0 + c], cover[c]);
        }
        const QRgb *src = reinterpret_cast<const QRgb *>(from + y * stride);
        QRgb *dst = reinterpret_cast<QRgb *>(bits + y * stride);
        if (y < yFirst || y > yLast) {
            std::memcpy(dst, src, size_t(width) * sizeof(QRgb));
            continue;
        }
        std::memcpy(dst, src, size_t(xMin) * sizeof(QRgb));
        std::memcpy(dst + xMax + 1, src + xMax + 1, size_t(width - xMax - 1) * sizeof(QRgb));
        const int kind = kinds[y];
        if (kind == kSpecialRow) {
            const unsigned *cv = cover.constData() + cMin;
            for (int i = 0; i < n; ++i) dst[xMin + i] = colourOf(src[xMin + i], cv[i]);
            continue;
        }
        std::memcpy(dst + xMin, line.constData(), size_t(n) * sizeof(QRgb));
        if (kind == kTemplateRow) continue;
        for (const int *x = patches + kind; *x >= 0; ++x) dst[*x] = colourOf(src[*x], cover[*x - c0]);
    }
}

// The colours of every set of fills over the plain background and over the
// grid lines, alone and under each slot's outline, for the slots shown and
// their colours (kept while those stay).
void specGraphWidget::updateColourTables(const int *shown, int nshown, QRgb background, QRgb grid)
{
    ColourTables &ct = m_colour_tables;
    QRgb fill[GRAPH_SLOTS], pen[GRAPH_SLOTS];
    int penAlpha[GRAPH_SLOTS];
    for (int k = 0; k < nshown; ++k) {
        fill[k] = m_slot_brush[shown[k]].color().rgb();
        const QColor pc = m_slot_pen[shown[k]].color();
        pen[k] = pc.rgb();
        penAlpha[k] = pc.alpha();
    }
    const int fillAlpha = m_slot_brush[0].color().alpha();
    bool same = ct.nshown == nshown && ct.background == background && ct.gridColour == grid &&
                ct.fillAlpha == fillAlpha;
    for (int k = 0; k < nshown && same; ++k)
        same = ct.fill[k] == fill[k] && ct.pen[k] == pen[k] && ct.penAlpha[k] == penAlpha[k];
    if (same) return;
    ct.nshown = nshown;
    ct.background = background;
    ct.gridColour = grid;
    ct.fillAlpha = fillAlpha;
    Over ink[GRAPH_SLOTS];
    for (int k = 0; k < nshown; ++k) {
        ct.fill[k] = fill[k];
        ct.pen[k] = pen[k];
        ct.penAlpha[k] = penAlpha[k];
        ink[k] = Over(pen[k], penAlpha[k]);
    }
    const unsigned mixes = 1u << nshown;
    auto build = [&](QVector<QRgb> &t, QRgb under) {
        t.resize(int(mixes * (1 + nshown)));
        t[0] = under;
        // Each set from the set without its highest slot, in slot order.
        for (unsigned m = 1; m < mixes; ++m) {
            const int top = 31 - __builtin_clz(m);
            t[int(m)] = over(t[int(m & ~(1u << top))], fill[top], fillAlpha);
        }
        for (int k = 0; k < nshown; ++k)
            for (unsigned m = 0; m < mixes; ++m) t[int(mixes * (1 + k) + m)] = ink[k](t[int(m)]);
    };
    build(ct.plain, background);
    build(ct.grid, grid);
}

// ---------------------------------------------------------------------------
// Peaks

void specGraphWidget::drawPeaks(QPainter *p)
{
    if (!m_params.peakDisplay || m_peaks.count <= 0) return;
    const int count = std::min<int>(m_peaks.count, GRAPH_MAX_PEAKS);
    const double base = baseline();
    auto clampY = [this](double y) { return px(std::max<double>(m_top, std::min<double>(m_bottom, y))); };

    for (int i = 0; i < count; ++i) {
        const graph_peak_t &pk = m_peaks.peak[i];
        const double colL = m_left + (pk.left - zoomStart) * m_pix_per_bin;
        const double colR = m_left + (pk.right - zoomStart) * m_pix_per_bin;
        if (!std::isfinite(colL) || !std::isfinite(colR) || colR < colL) continue;
        const int c0 = px(colL), c1 = px(colR);
        const int n = c1 - c0;
        p->setPen(pk.doublet ? m_doublet_shape_pen : m_peak_shape_pen);
        for (int col = std::max(c0, m_left); col <= std::min(c1, m_right); ++col) {
            const double ch = n > 0 ? pk.left + (col - c0) * (static_cast<double>(pk.right) - pk.left) / n : pk.position;
            const double b = pk.bg_a0 + pk.bg_a1 * ch;
            double g = b;
            if (pk.fwhm > 0) {
                const double z = (ch - pk.position) / pk.fwhm;
                g += pk.amplitude * std::exp(-4 * std::log(2.0) * z * z);
            }
            const double hb = valueHeight(b), hg = valueHeight(g);
            if (hg > hb) p->drawLine(col, clampY(base - hb), col, clampY(base - hg));
        }
    }

    const QFontMetrics fm = p->fontMetrics();
    const int h = fm.height();
    const float *buf = drawBuffer(m_first_shown);
    m_label_boxes.clear();
    for (int i = 0; i < count; ++i) {
        const graph_peak_t &pk = m_peaks.peak[i];
        if (!std::isfinite(pk.position)) continue;
        const int x = m_left + px((pk.position - zoomStart) * m_pix_per_bin);
        const long long bin = std::llround(pk.position - zoomStart);
        double top = 0;
        for (long long j = std::max(0LL, bin - 10); j <= std::min<long long>(bin + 9, m_visible_bins - 1); ++j)
            top = std::max(top, valueHeight(buf[j]));
        const int y = px(base - top);
        if (!(m_left <= x - 4 && x + 4 <= m_right && y - 30 >= m_top)) continue;

        QString text = energyAxis ? QStringLiteral("%1").arg(static_cast<double>(pk.energy), 5, 'f', 1)
                                  : QStringLiteral("%1ch").arg(static_cast<double>(pk.position), 5, 'f', 1);
        const QString name = QString::fromUtf8(pk.name, static_cast<int>(qstrnlen(pk.name, GRAPH_PEAK_NAME_SIZE)));
        text += QLatin1Char(' ') + name;
        const int w = fm.horizontalAdvance(text);
        int c = y - 2 * h - 32;
        bool placed = c >= m_params.marginTop;
        while (placed) {
            const QRect box(x - w / 2, c, w, h);
            bool overlap = false;
            for (const QRect &other : m_label_boxes) {
                if (box.left() <= other.right() && other.left() <= box.right() && box.top() <= other.bottom() &&
                    other.top() <= box.bottom()) {
                    overlap = true;
                    break;
                }
            }
            if (!overlap) break;
            c -= 2 * h;
            if (c < m_params.marginTop) placed = false;
        }
        if (!placed) continue;
        if (x - w / 2 < m_left || x + w / 2 > m_right) continue;
        if (m_label_boxes.size() < 2222) m_label_boxes.append(QRect(x - w / 2, c, w, h));
        p->setPen(m_text_pen);
        p->drawText(QPoint(x - w / 2, c + h), text);
        p->setPen(pk.doublet ? m_doublet_marker_pen : m_peak_marker_pen);
        p->drawLine(x, y - 30, x, c + h + 2);
        p->drawLine(x - w / 2, c + h + 2, x + w / 2, c + h + 2);
        p->drawLine(x, y - 5, x - 4, y - 30);
        p->drawLine(x, y - 5, x + 4, y - 30);
        p->drawLine(x - 4, y - 30, x + 4, y - 30);
    }
}

// ---------------------------------------------------------------------------
// Border and calibration lines

void specGraphWidget::drawBorderLine(QPainter *p)
{
    p->setPen(m_axis_pen);
    if (m_params.xAxis) {
        axisLine(p, m_left, m_bottom, m_right, m_bottom);
        m_bottom -= 1;
    }
    if (m_params.yAxis) {
        axisLine(p, m_left, std::max(0, m_top), m_left, m_bottom);
        m_left += 1;
    }
    m_last_left = m_left;
    m_last_right = m_right;
    m_last_top = m_top;
    m_last_bottom = m_bottom;
    m_last_zoom_start = zoomStart;
    m_last_zoom_end = zoomEnd;
    m_last_x_scale = m_num_channels > 0 ? static_cast<double>(m_right - m_left) / m_num_channels : 0;
}

void specGraphWidget::drawCalibLines(QPainter *p)
{
    if (m_calib_h_lines.isEmpty() && m_calib_v_lines.isEmpty()) return;
    const int top = m_params.marginTop;
    p->setPen(m_calib1_pen);
    for (const QLine &l : m_calib_h_lines)
        if (l.y1() >= top) p->drawLine(l);
    p->setPen(m_calib2_pen);
    for (const QLine &l : m_calib_v_lines) p->drawLine(l.x1(), l.y1(), l.x2(), std::max(top, l.y2()));
}

// ---------------------------------------------------------------------------
// Overlays: the selection rectangle and the read-out box

void specGraphWidget::drawOverlays(QPainter *p)
{
    QFont f = font();
    f.setPointSize(m_params.fontSize);
    p->setFont(f);
    if (m_selecting && zoomMode) {
        p->setPen(m_selection_pen);
        p->setBrush(m_selection_brush);
        const int x0 = std::min(m_sel_start_x, m_sel_cur_x - 1), x1 = std::max(m_sel_start_x, m_sel_cur_x - 1);
        p->drawRect(QRect(QPoint(x0, m_last_top), QPoint(x1, m_last_bottom - 1)));
        p->setBrush(Qt::NoBrush);
    }
    drawInfoBox(p);
}

void specGraphWidget::drawInfoBox(QPainter *p)
{
    const int slot = readoutSlot();
    const QFontMetrics fm = p->fontMetrics();
    const int w6 = fm.horizontalAdvance(QStringLiteral("999999"));
    const int w5 = fm.horizontalAdvance(QStringLiteral("99999"));
    const int h = fm.height();
    const bool narrow = spect[slot].info_labels != 0;

    struct Field {
        QString label;
        int width;
        double value;
    };
    Field fields[3];
    int n = 0;
    if (!m_channel_label[slot].isEmpty())
        fields[n++] = {m_channel_label[slot] + QLatin1Char(':'), narrow ? w5 : w6, m_cursor_channel};
    if (!narrow && !m_energy_label[slot].isEmpty())
        fields[n++] = {m_energy_label[slot] + QLatin1Char(':'), w6, m_cursor_energy};
    if (!m_count_label[slot].isEmpty())
        fields[n++] = {m_count_label[slot] + QLatin1Char(':'), narrow ? w5 : w6, m_cursor_value};

    int boxW = 25;
    for (int i = 0; i < n; ++i) boxW += fm.horizontalAdvance(fields[i].label) + fields[i].width;
    const int boxH = h + h / 2;
    const int boxX = (width() - 1) - boxW - 10;
    const int boxY = 5;
    p->setPen(m_text_pen);
    p->setBrush(m_info_brush);
    p->drawRoundedRect(QRectF(boxX, boxY, boxW, boxH), 1.1, 1.1);
    p->setBrush(Qt::NoBrush);
    const int baselineY = boxH - 2;
    int x = boxX + 10;
    for (int i = 0; i < n; ++i) {
        p->drawText(QPoint(x, baselineY), fields[i].label);
        x += fm.horizontalAdvance(fields[i].label) + 5;
        p->drawText(QPoint(x, baselineY), QStringLiteral("%1").arg(fields[i].value));
        x += fields[i].width;
    }
}
