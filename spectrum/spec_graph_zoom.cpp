// Zoom by selection and wheel, and the read-out under the pointer.

#include "spectrum/spec_graph.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Pointer positions are rounded to whole pixels, halves upward.
int roundPx(double v) { return static_cast<int>(std::floor(v + 0.5)); }

} // namespace

// The left edge wins if the last drawn edges are ever reversed, because the outer max is applied
// last.
int specGraphWidget::limitX(int x) const { return std::max(m_last_left, std::min(x, m_last_right)); }

// An invalid current slot falls back to 0, and a hidden one gives way to the lowest shown slot.
// With nothing shown the result is still a hidden slot, so callers must test shown again, as
// updateReadout does.
int specGraphWidget::readoutSlot() const
{
    const int cur = validSlot(currentSpect) ? currentSpect : 0;
    if (m_params.shown[cur]) return cur;
    for (int s = 0; s < GRAPH_SLOTS; ++s)
        if (m_params.shown[s]) return s;
    return cur;
}

double specGraphWidget::channelEnergy(double channel) const
{
    double e;
    // With 255 channels a fixed square law replaces the slot's coefficients: channel 128 gives r =
    // 0.5 and 3072 * 0.25 = 768.
    if (m_num_channels == 255) {
        const double r = channel / 256.0;
        e = std::round(3072.0 * r * r);
    } else {
        const float *c = m_plot_a3[readoutSlot()];
        e = std::round(c[2] * channel * channel + c[1] * channel + c[0]);
    }
    return e < 0 || !std::isfinite(e) ? 0 : e;
}

void specGraphWidget::updateReadout(int x)
{
    if (m_num_channels <= 0 || m_last_x_scale == 0) return;
    const double plotW = m_last_right - m_last_left;
    if (!(plotW > 0)) return;
    const int xl = limitX(x);
    const double visible = m_last_zoom_end - m_last_zoom_start;
    // Maps the pixel linearly onto the range last drawn, not the one being requested. With edges
    // 50 and 550 and channels 0 to 1024 drawn, x = 300 gives 250 / 500 * 1024 = 512.
    const double ch = std::round((xl - m_last_left) / plotW * visible + m_last_zoom_start);
    m_cursor_channel = ch;
    m_cursor_energy = channelEnergy(ch);
    const int slot = readoutSlot();
    // At the right edge ch can equal the channel count, one past the last element, so the index is
    // clamped separately.
    const long long idx = std::max(0LL, std::min<long long>(std::llround(ch), m_num_channels - 1));
    m_cursor_value = m_params.shown[slot] ? m_plot[slot][idx] : 0;
    m_redraw |= 2;
    update();
}

void specGraphWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    if (zoomMode) {
        m_selecting = true;
        m_sel_start_x = limitX(roundPx(event->localPos().x()));
        m_sel_start_y = roundPx(event->localPos().y());
        m_sel_cur_x = m_sel_start_x;
        m_sel_cur_y = m_sel_start_y;
        return;
    }
    const TGraphSpectrum &t = spect[validSlot(currentSpect) ? currentSpect : 0];
    if (t.enabled && t.channels > 0 && m_drag_enabled) startDrag();
}

void specGraphWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int x = roundPx(event->localPos().x());
    const int y = roundPx(event->localPos().y());
    if (zoomMode && m_selecting && (event->buttons() & Qt::LeftButton)) {
        m_sel_cur_x = limitX(x);
        m_sel_cur_y = y;
        m_redraw |= 2;
        update();
    }
    updateReadout(x);
}

void specGraphWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !zoomMode || !m_selecting) return;
    m_sel_cur_x = limitX(roundPx(event->localPos().x()));
    zoomMode = false;
    m_selecting = false;
    const int ps = std::min(m_sel_start_x, m_sel_cur_x);
    const int pe = std::max(m_sel_start_x, m_sel_cur_x);
    const int visible = std::max(1, zoomEnd - zoomStart);
    // The least selection width in pixels grows with the magnification: 10 at full view, 40 when
    // 256 of 1024 channels are visible. A narrower selection leaves the zoom alone but still ends
    // zoom mode.
    const long long threshold = std::llround(10.0 * m_num_channels / visible);
    const double plotW = m_last_right - m_last_left;
    if (threshold <= pe - ps && plotW > 0) {
        m_pending = true;
        m_pending_start = ps;
        m_pending_end = pe;
        zoomWidth = static_cast<float>(std::max(1.0 / 64, (pe - ps) / plotW * zoomWidth));
    }
    scrollPos = m_num_channels > 0 ? static_cast<float>(zoomStart) / m_num_channels : 0.0f;
    markDirty();
    emit sendZoomExtEvent();
}

void specGraphWidget::wheelEvent(QWheelEvent *event)
{
    const double plotW = m_last_right - m_last_left;
    if (!(plotW > 0) || m_num_channels <= 0) {
        event->ignore();
        return;
    }
    const int x = static_cast<int>(event->position().x());
    // The pointer's place as a fraction of the whole spectrum, on which the new window is centred.
    const double c = (x - m_last_left) * static_cast<double>(zoomWidth) / plotW + scrollPos;
    double w = zoomWidth;
    if (event->angleDelta().y() > 0) w *= 0.7;
    else w /= 0.7;
    if (w < 1.0 / 64) w = 1.0 / 64;
    else if (w > 1) w = 1;
    double pos = c - w / 2;
    // Shifts the window back inside the spectrum: c = 0.9 and w = 0.7 give 0.55, which would end
    // at 1.25, so pos becomes 0.3.
    if (pos + w > 1) pos = 1 - w;
    pos = std::max(0.0, std::min(1.0, pos));
    scrollPos = static_cast<float>(pos);
    zoomWidth = static_cast<float>(w);
    const int n = m_num_channels;
    zoomStart = std::min(n - 1, static_cast<int>(n * pos));
    // The tolerance keeps rounding from cutting off the last channel when the window reaches the
    // end.
    zoomEnd = pos + w >= 1 - 1e-6 ? n : static_cast<int>((pos + w) * n);
    zoomEnd = std::max(zoomStart + 1, std::min(zoomEnd, n));
    m_pending = false;
    emit sendZoomExtEvent();
    markDirty();
    event->accept();
}
