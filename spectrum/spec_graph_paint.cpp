// Painting of the spectrum graph: layout, scales, axes, spectra, peaks,
// calibration lines, and the overlays drawn over the plot pixmap.

#include "spectrum/spec_graph.h"

#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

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

void specGraphWidget::paintEvent(QPaintEvent *)
{
    QPainter wp(this);
    resetPlotRect();
    if (m_redraw & 1) {
        m_redraw &= ~1;
        m_pixmap_valid = false;
        if (m_num_channels <= 0) {
            m_pending = false;
            return;
        }
        // Keep the visible range inside the channels whatever callers wrote.
        zoomStart = std::max(0, std::min(zoomStart, m_num_channels - 1));
        zoomEnd = std::max(zoomStart + 1, std::min(zoomEnd, m_num_channels));
        if (m_image.size() != size()) m_image = QImage(size(), QImage::Format_RGB32);
        m_image.fill(kPlotBackground);
        QPainter p(&m_image);
        if (m_params.calib[1] == 0) m_params.calib[1] = 3;

        prepareDrawing(&p);
        drawDescriptionAxis(&p);
        drawCaptionBothAxis(&p, 0);
        updateBinScale();
        recountSpectByChannelZoom();

        resetPlotRect();
        prepareDrawing(&p);
        drawDescriptionAxis(&p);
        drawCaptionBothAxis(&p, 1);
        updateBinScale();
        recountSpectByChannelZoom();

        if (m_left < m_right && m_top < m_bottom) {
            drawMinorMarkerX(&p);
            drawMinorMarkerY(&p);
            drawGraph(&p);
            drawPeaks(&p);
        }
        drawBorderLine(&p);
        drawCalibLines(&p);
        p.end();
        m_pixmap_valid = true;
        m_pending = false;
    }
    if (!m_pixmap_valid) return;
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
    m_top += p->fontMetrics().boundingRect(QStringLiteral("spectrum")).height();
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

void specGraphWidget::drawCaptionBothAxis(QPainter *p, int draw)
{
    if (m_params.captions) {
        const QFontMetrics fm = p->fontMetrics();
        const QString yc = m_y_caption[currentSpect];
        const int h = fm.height();
        const int oldTop = m_top;
        m_top += h;
        if (draw && !yc.isEmpty()) {
            p->setPen(m_text_pen);
            const int x = std::max(1, m_left - fm.horizontalAdvance(yc) / 2);
            p->drawText(QPoint(x, oldTop - h), yc);
        }
        QString xc = m_x_caption[currentSpect];
        if (xc.isEmpty()) {
            if (m_negative_values) xc = tr("samples");
            else xc = energyAxis ? tr("keV") : tr("ch");
        }
        m_right -= 5 + fm.horizontalAdvance(xc);
        if (draw) {
            p->setPen(m_text_pen);
            p->drawText(QPoint(m_right + 5, m_bottom - h / 2), xc);
        }
    }
    applyPendingSelection();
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
                p->drawLine(x, std::max(0, m_top), x, m_bottom);
                p->setPen(m_text_pen);
                p->drawLine(x, m_bottom, x, m_bottom + 8);
                const QString label = QString::number(static_cast<long long>(std::llround(major)));
                p->drawText(QPoint(x - fm.horizontalAdvance(label) / 2, m_bottom + 16), label);
                for (int q : {t, t + (x - t) / 4, t + (x - t) / 2, t + 3 * (x - t) / 4, x})
                    if (q > m_left) p->drawLine(q, m_bottom, q, m_bottom + 4);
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
    p->drawLine(m_left, std::max(0, row), m_right, std::max(0, row));
    p->setPen(m_text_pen);
    p->drawLine(m_left - 8, row, m_left, row);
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
        if (r >= 0) p->drawLine(m_left - 4, r, m_left, r);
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
        p->drawLine(m_left, m_zero_line, m_right, m_zero_line);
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
            if (mr >= 0) p->drawLine(m_left - 4, mr, m_left, mr);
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

namespace {

// x / 255 rounded to the nearest, for 0 <= x <= 255 * 255.
inline int div255(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Source-over of a colour with alpha a (0..255) on an opaque pixel.
inline QRgb over(QRgb dst, QRgb src, int a)
{
    const int b = 255 - a;
    return qRgb(div255(qRed(dst) * b + qRed(src) * a), div255(qGreen(dst) * b + qGreen(src) * a),
                div255(qBlue(dst) * b + qBlue(src) * a));
}

} // namespace

// Narrow bins: every slot is the filled outline of its values from the
// baseline, drawn column by column straight into the plot picture. A pixel
// column takes the bin under its centre, or, where several bins share it, the
// one reaching farthest from the baseline, so that the fill covers the same
// pixels an aliased polygon of all bins would. All fills are composed in slot
// order in one pass (plain background pixels take a colour worked out once per
// run of rows), then the outlines go on top.
void specGraphWidget::drawColumns()
{
    const int c0 = m_left, c1 = m_right;
    const int ncols = c1 - c0 + 1;
    if (ncols <= 0 || m_image.isNull()) return;
    const double base = baseline();
    const int baseRow = static_cast<int>(std::lround(base));
    const int bins = m_visible_bins;
    const double ppb = m_pix_per_bin;

    int shown[GRAPH_SLOTS];
    int nshown = 0;
    for (int s = 0; s < GRAPH_SLOTS; ++s)
        if (m_params.shown[s]) shown[nshown++] = s;
    if (nshown == 0) return;
    if (m_column_rows.size() < nshown * ncols) m_column_rows.resize(nshown * ncols);
    const int kNone = INT32_MIN;

    // Outline row of every shown slot in every column (kNone past the last bin).
    for (int k = 0; k < nshown; ++k) {
        const float *buf = drawBuffer(shown[k]);
        int *rows = m_column_rows.data() + k * ncols;
        for (int c = 0; c < ncols; ++c) {
            const double x = c0 + c;
            int i0, i1;
            if (ppb >= 1) {
                i0 = i1 = static_cast<int>(std::floor((x + 0.5 - m_left) / ppb + 0.5));
            } else {
                i0 = static_cast<int>(std::floor((x - m_left) / ppb - 0.5)) + 1;
                i1 = static_cast<int>(std::ceil((x + 1 - m_left) / ppb + 0.5)) - 1;
            }
            i0 = std::max(i0, 0);
            i1 = std::min(i1, bins - 1);
            if (i0 > i1) {
                rows[c] = kNone;
                continue;
            }
            float hi = buf[i0], lo = buf[i0];
            for (int i = i0 + 1; i <= i1; ++i) {
                hi = std::max(hi, buf[i]);
                lo = std::min(lo, buf[i]);
            }
            double h = valueHeight(hi);
            if (lo < 0) {
                const double hl = valueHeight(lo);
                if (std::fabs(hl) > std::fabs(h)) h = hl;
            }
            const double y = std::max<double>(m_top, std::min<double>(m_bottom, base - h));
            rows[c] = static_cast<int>(std::lround(y));
        }
    }

    QRgb fill[GRAPH_SLOTS];
    for (int k = 0; k < nshown; ++k) fill[k] = m_slot_brush[shown[k]].color().rgb();
    const int fillAlpha = m_slot_brush[0].color().alpha();
    const QRgb background = kPlotBackground.rgb();
    uchar *bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    const int width = m_image.width();
    const int height = m_image.height();
    auto pixel = [&](int x, int y) -> QRgb & { return reinterpret_cast<QRgb *>(bits + y * stride)[x]; };

    // The colour of every set of covering slots over the plain background is
    // worked out once per paint; other pixels (grid lines) go through a small cache.
    QRgb plainOf[1 << GRAPH_SLOTS];
    bool plainKnown[1 << GRAPH_SLOTS] = {};
    struct CacheEntry {
        QRgb under;
        unsigned mask;
        QRgb result;
    } cache[64];
    for (CacheEntry &ce : cache) ce.mask = 0;
    auto compose = [&](QRgb under, unsigned mask) {
        for (int k = 0; k < nshown; ++k)
            if (mask & (1u << k)) under = over(under, fill[k], fillAlpha);
        return under;
    };

    // Fills, composed per column over runs of rows covered by the same slots.
    int edges[2 * GRAPH_SLOTS + 2];
    for (int c = 0; c < ncols; ++c) {
        const int x = c0 + c;
        if (x < 0 || x >= width) continue;
        int nedges = 0;
        for (int k = 0; k < nshown; ++k) {
            const int r = m_column_rows[k * ncols + c];
            if (r == kNone || r == baseRow) continue;
            edges[nedges++] = r;
        }
        if (nedges == 0) continue;
        edges[nedges++] = baseRow;
        std::sort(edges, edges + nedges);
        nedges = static_cast<int>(std::unique(edges, edges + nedges) - edges);
        for (int e = 0; e + 1 < nedges; ++e) {
            const int ra = edges[e], rb = edges[e + 1];   // rows [ra, rb)
            // Which slots cover this run: their range runs from the outline to the baseline.
            unsigned mask = 0;
            for (int k = 0; k < nshown; ++k) {
                const int r = m_column_rows[k * ncols + c];
                if (r == kNone) continue;
                const int lo = std::min(r, baseRow), hi = std::max(r, baseRow);
                if (lo <= ra && rb <= hi) mask |= 1u << k;
            }
            if (!mask) continue;
            if (!plainKnown[mask]) {
                plainOf[mask] = compose(background, mask);
                plainKnown[mask] = true;
            }
            const QRgb plain = plainOf[mask];
            for (int y = std::max(ra, 0); y < std::min(rb, height); ++y) {
                QRgb &d = pixel(x, y);
                if (d == background) {
                    d = plain;
                    continue;
                }
                CacheEntry &ce = cache[(d ^ (d >> 11) ^ (mask * 2654435761u >> 7)) & 63];
                if (ce.mask != mask || ce.under != d) {
                    ce.under = d;
                    ce.mask = mask;
                    ce.result = compose(d, mask);
                }
                d = ce.result;
            }
        }
    }

    // Outlines: the step curve of each slot, risers included, from the
    // baseline at the first column back to it after the last.
    for (int k = 0; k < nshown; ++k) {
        const QColor pc = m_slot_pen[shown[k]].color();
        const QRgb src = pc.rgb();
        const int a = pc.alpha();
        const int *rows = m_column_rows.data() + k * ncols;
        int prev = baseRow;
        int last = -1;
        for (int c = 0; c < ncols; ++c) {
            const int r = rows[c];
            if (r == kNone) break;
            const int x = c0 + c;
            const int ya = std::max(0, std::min(prev, r)), yb = std::min(height - 1, std::max(prev, r));
            if (x >= 0 && x < width) {
                for (int y = ya; y <= yb; ++y) pixel(x, y) = over(pixel(x, y), src, a);
            }
            // The riser belongs to the earlier column's edge: do not draw the
            // outline row twice.
            prev = r;
            last = c;
        }
        if (last >= 0) {
            const int x = c0 + last + 1;
            const int r = rows[last];
            if (x >= 0 && x < width && x <= c1) {
                const int ya = std::max(0, std::min(r, baseRow)), yb = std::min(height - 1, std::max(r, baseRow));
                for (int y = ya; y <= yb; ++y) pixel(x, y) = over(pixel(x, y), src, a);
            }
        }
    }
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
        p->drawLine(m_left, m_bottom, m_right, m_bottom);
        m_bottom -= 1;
    }
    if (m_params.yAxis) {
        p->drawLine(m_left, std::max(0, m_top), m_left, m_bottom);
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
