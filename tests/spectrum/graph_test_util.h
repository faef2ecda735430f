#ifndef ORVANE_TESTS_SPECTRUM_GRAPH_TEST_UTIL_H
#define ORVANE_TESTS_SPECTRUM_GRAPH_TEST_UTIL_H

// Helpers for the spectrum graph, panel and tab tests: synthetic spectra,
// mouse and wheel events delivered to the real widgets, and pixel checks.

#include "spectrum/spec_graph.h"
#include "tests/deviceui/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVector>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace graphtest {

// A flat background with Gaussian lines (position, height, FWHM in channels).
struct Line {
    double position;
    double height;
    double fwhm;
};

inline QVector<int> spectrumWith(int channels, double background, const std::vector<Line> &lines)
{
    QVector<int> v(channels);
    for (int i = 0; i < channels; ++i) {
        double y = background;
        for (const Line &l : lines) {
            const double z = (i - l.position) / l.fwhm;
            y += l.height * std::exp(-4 * std::log(2.0) * z * z);
        }
        v[i] = static_cast<int>(std::lround(y));
    }
    return v;
}

// A mouse move with the given buttons held, straight to the widget.
inline void moveTo(QWidget *w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left-button drag from one point to another in a few steps.
inline void drag(QWidget *w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    moveTo(w, (from + to) / 2, Qt::LeftButton);
    moveTo(w, to, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

inline void wheel(QWidget *w, QPoint pos, int delta)
{
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

inline QImage render(QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Pixels of two pictures that differ (all of the larger one when their sizes differ).
inline int differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// Two kept peaks of n channels: one at a fifth, a doublet at half.
inline void setTwoPeaks(specGraphWidget *g, int n, float energy = 0)
{
    XP_peak pk[2] = {};
    pk[0].position = n * 0.2f;
    pk[0].fwhm = n * 0.02f;
    pk[0].amplitude = 500;
    pk[0].left = static_cast<int>(n * 0.18f);
    pk[0].right = static_cast<int>(n * 0.22f);
    pk[0].bg_a0 = 50;
    pk[0].energy = energy;
    pk[1] = pk[0];
    pk[1].position = n * 0.5f;
    pk[1].left = static_cast<int>(n * 0.48f);
    pk[1].right = static_cast<int>(n * 0.52f);
    pk[1].doublet = 1;
    g->setKeepPeaks(true);
    g->setPeaks(pk, 2);
}

// How many pixels of the rectangle are close to the colour.
inline int countNear(const QImage &img, const QRect &r, const QColor &c, int tolerance = 40)
{
    int n = 0;
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) <=
                tolerance)
                ++n;
        }
    }
    return n;
}

// Pixels that are neither the plot background nor near-white.
inline int countPainted(const QImage &img, const QRect &r)
{
    int n = 0;
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixel(x, y) != QColor(255, 254, 232).rgb()) ++n;
    return n;
}

// The colours of slot 0 (green) and slot 1 (blue) on the plot, fill or outline.
inline bool greenish(QRgb p) { return qGreen(p) - qRed(p) > 15 && qGreen(p) - qBlue(p) > 15; }
inline bool blueish(QRgb p) { return qBlue(p) - qRed(p) > 15 && qBlue(p) - qGreen(p) > 15; }

// The topmost row of column x (top to bottom) whose pixel passes the test; -1 for none.
template <class Pred>
int topOf(const QImage &img, int x, int top, int bottom, Pred pred)
{
    for (int y = std::max(0, top); y <= std::min(bottom, img.height() - 1); ++y)
        if (pred(img.pixel(x, y))) return y;
    return -1;
}

template <class Pred>
int countOf(const QImage &img, const QRect &r, Pred pred)
{
    int n = 0;
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pred(img.pixel(x, y))) ++n;
    return n;
}

inline QPushButton *buttonWithText(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Answers the next slot question of the graph ("spectrum slot") with the
// given index, or cancels it with -1.
inline void answerSlotQuestion(int index, bool *asked = nullptr)
{
    testsupport::whenModal<QDialog>([index, asked](QDialog *d) {
        if (asked) *asked = d->windowTitle() == QLatin1String("spectrum slot");
        if (index < 0) {
            d->reject();
            return;
        }
        if (QComboBox *box = d->findChild<QComboBox *>()) box->setCurrentIndex(index);
        if (QPushButton *ok = buttonWithText(d, QStringLiteral("Ok"))) ok->click();
    });
}

} // namespace graphtest

#endif
