#ifndef ORVANE_SPECTRUM_GRAPH_BLEND_H
#define ORVANE_SPECTRUM_GRAPH_BLEND_H

// The spectrum graph's pixels blended by hand, beside QPainter: its axis and
// grid lines and its fills and outlines cost far less per pixel this way.
//
// Measured by bench/bench_spectrum.cpp (BM_FullRepaint, BM_LiveUpdate). What
// they draw is pinned by tests/spectrum/test_graph_blend.cpp (axisLine's pixels
// against QPainter's own line, Over against over()) and by the reference grabs
// of tests/spectrum/test_spec_graph_reference.cpp (the whole picture).

#include <QRgb>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

class QPainter;

namespace spectrum_detail {

// QPainter's aliased one-pixel line along a row or a column of an RGB32
// picture, blended as its raster engine blends a solid pen (the premultiplied
// colour plus the pixel's remaining share), without its cost per pixel. Other
// lines, pens and pictures go to QPainter.
void axisLine(QPainter *p, int x1, int y1, int x2, int y2);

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

// over() with the source's share worked out once.
#ifdef __SSE2__
// The same arithmetic in 16-bit lanes (the alpha lane comes out 255, as qRgb
// makes it).
struct Over {
    __m128i keep = _mm_set_epi16(0, 0, 0, 0, 0, 255, 255, 255);
    __m128i add = _mm_set_epi16(0, 0, 0, 0, short(255 * 255), 0, 0, 0);
    Over() = default;
    Over(QRgb src, int a)
        : keep(_mm_set_epi16(0, 0, 0, 0, 0, short(255 - a), short(255 - a), short(255 - a))),
          add(_mm_set_epi16(0, 0, 0, 0, short(255 * 255), short(qRed(src) * a), short(qGreen(src) * a),
                            short(qBlue(src) * a)))
    {}
    QRgb operator()(QRgb dst) const
    {
        __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(dst)), _mm_setzero_si128());
        v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(v, keep), add), _mm_set1_epi16(128));
        v = _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
        return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
    }
};
#else
struct Over {
    int r = 0, g = 0, b = 0, keep = 255;
    Over() = default;
    Over(QRgb src, int a) : r(qRed(src) * a), g(qGreen(src) * a), b(qBlue(src) * a), keep(255 - a) {}
    QRgb operator()(QRgb dst) const
    {
        return qRgb(div255(qRed(dst) * keep + r), div255(qGreen(dst) * keep + g), div255(qBlue(dst) * keep + b));
    }
};
#endif

} // namespace spectrum_detail

#endif
