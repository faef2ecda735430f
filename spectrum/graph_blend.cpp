// Hand-blended pixels of the spectrum graph (graph_blend.h says what measures
// and what pins them).

#include "spectrum/graph_blend.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace spectrum_detail {

// What passes the checks is treated as a rectangle one pixel thick: its ends are put in order,
// clipped to the picture and blended in place, both end pixels included.
void axisLine(QPainter *p, int x1, int y1, int x2, int y2)
{
    QPaintDevice *dev = p->device();
    const QPen &pn = p->pen();
    const int a = pn.color().alpha();
    if ((x1 != x2 && y1 != y2) || !dev || dev->devType() != QInternal::Image || pn.style() != Qt::SolidLine ||
        pn.brush().style() != Qt::SolidPattern || pn.widthF() > 1 || (a > 100 && a < 255) || p->hasClipping() ||
        p->transform().type() != QTransform::TxNone || p->compositionMode() != QPainter::CompositionMode_SourceOver ||
        p->testRenderHint(QPainter::Antialiasing) || static_cast<QImage *>(dev)->format() != QImage::Format_RGB32) {
        p->drawLine(x1, y1, x2, y2);
        return;
    }
    QImage *img = static_cast<QImage *>(dev);
    const int w = img->width(), h = img->height();
    int xa = std::min(x1, x2), xb = std::max(x1, x2), ya = std::min(y1, y2), yb = std::max(y1, y2);
    xa = std::max(xa, 0);
    xb = std::min(xb, w - 1);
    ya = std::max(ya, 0);
    yb = std::min(yb, h - 1);
    // A line wholly outside leaves its ends crossed: x 120 to 150 on a picture 100 wide gives xa
    // 120 and xb 99.
    if (xa > xb || ya > yb || a == 0) return;
    const uint colour = qPremultiply(pn.color().rgba());
    const uint keep = 255 - uint(a);
    // Scales the four bytes by m / 255, rounded, two at a time. A byte of 200 with m 155: 31000 +
    // 121 + 128 = 31249, which shifted down by 8 is 122.
    auto byteMul = [](uint x, uint m) {
        uint t = (x & 0xff00ff) * m;
        t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        x = ((x >> 8) & 0xff00ff) * m;
        x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        return x | t;
    };
    uchar *bits = img->bits();
    const qsizetype stride = img->bytesPerLine();
    for (int y = ya; y <= yb; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(bits + y * stride);
        // No byte carries into the next: the premultiplied one is at most a, the scaled one at
        // most 255 - a.
        for (int x = xa; x <= xb; ++x) row[x] = colour + byteMul(row[x], keep);
    }
}

} // namespace spectrum_detail
