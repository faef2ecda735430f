// The spectrum graph's hand-blended pixels against what they stand for: the
// axis and grid lines against QPainter's own line on the same picture, the
// fills' and outlines' Over against over().

#include "spectrum/graph_blend.h"
#include "tests/spectrum/graph_test_util.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <vector>

namespace {

using spectrum_detail::axisLine;
using spectrum_detail::over;
using spectrum_detail::Over;

// An opaque picture whose every pixel differs from its neighbours, the same on every machine.
QImage noise(int w, int h, unsigned seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned v = (unsigned(x + w * y) * 2654435761u) ^ (seed * 40503u);
            img.setPixel(x, y, qRgb(int(v >> 24), int((v >> 16) & 0xff), int((v >> 8) & 0xff)));
        }
    return img;
}

struct Line {
    int x1, y1, x2, y2;
};

TEST(GraphBlend, AxisLinesArePaintersLines)
{
    // Rows and columns inside, reversed, one pixel long, across the edges and
    // wholly outside; a diagonal that QPainter draws itself.
    const Line lines[] = {{3, 5, 40, 5},   {40, 9, 3, 9},  {7, 2, 7, 30},    {11, 30, 11, 2},
                          {5, 5, 5, 5},    {-9, 0, 60, 0}, {-5, 33, 20, 33}, {47, -4, 47, 50},
                          {0, -20, 0, -2}, {60, 3, 80, 3}, {2, 2, 30, 20}};
    // Every alpha the hand blend takes (up to 100, and opaque), a few that go to QPainter.
    std::vector<int> alphas;
    for (int a = 0; a <= 100; ++a) alphas.push_back(a);
    for (int a : {101, 180, 254, 255}) alphas.push_back(a);
    const QColor colours[] = {QColor(20, 20, 20), QColor(220, 220, 220), QColor(255, 60, 190),
                              QColor(0, 0, 0),    QColor(255, 255, 255), QColor(58, 136, 72)};
    int checked = 0;
    for (const QColor &c : colours)
        for (int a : alphas)
            for (const Line &l : lines) {
                const QImage background = noise(48, 34, unsigned(a * 31 + c.red()));
                QImage byPainter = background, byHand = background;
                const QPen pen(QColor(c.red(), c.green(), c.blue(), a), 1, Qt::SolidLine);
                {
                    QPainter p(&byPainter);
                    p.setPen(pen);
                    p.drawLine(l.x1, l.y1, l.x2, l.y2);
                }
                {
                    QPainter p(&byHand);
                    p.setPen(pen);
                    axisLine(&p, l.x1, l.y1, l.x2, l.y2);
                }
                ASSERT_EQ(graphtest::differing(byHand, byPainter), 0)
                    << "colour " << c.name().toStdString() << ", alpha " << a << ", line " << l.x1 << ',' << l.y1
                    << " to " << l.x2 << ',' << l.y2;
                ++checked;
            }
    EXPECT_EQ(checked, 6 * 105 * 11);
}

TEST(GraphBlend, OverIsOverOfEveryShare)
{
    const QRgb sources[] = {qRgb(0, 0, 0),     qRgb(255, 255, 255), qRgb(58, 136, 72), qRgb(219, 32, 32),
                            qRgb(3, 251, 234), qRgb(255, 254, 232), qRgb(1, 128, 254), qRgb(221, 61, 253)};
    for (int a = 0; a <= 255; ++a)
        for (QRgb src : sources) {
            const Over ink(src, a);
            for (int d = 0; d <= 255; ++d) {
                const QRgb dst = qRgb(d, 255 - d, (d * 7) & 0xff);
                ASSERT_EQ(ink(dst), over(dst, src, a))
                    << "alpha " << a << ", source " << std::hex << src << ", pixel " << dst;
            }
        }
}

TEST(GraphBlend, OverOfNoShareKeepsThePixelAndOfAllGivesTheSource)
{
    for (QRgb dst : {qRgb(0, 0, 0), qRgb(255, 254, 232), qRgb(17, 99, 201)})
        for (QRgb src : {qRgb(255, 255, 255), qRgb(58, 136, 72)}) {
            EXPECT_EQ(over(dst, src, 0), dst);
            EXPECT_EQ(over(dst, src, 255), src);
            EXPECT_EQ(Over(src, 0)(dst), dst);
            EXPECT_EQ(Over(src, 255)(dst), src);
        }
}

} // namespace
