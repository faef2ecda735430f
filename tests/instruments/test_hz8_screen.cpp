// The HZ-8 live screen against a simulated HZ-8: the automatic refresh follows the
// device tab's page, the keys go to the instrument, keys pressed on it light their
// button for 200 ms, and the screen image is shown scaled to fit.
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/instruments/hz8_fixture.h"

#include "instruments/common/live/keypad.h"
#include "instruments/hz8/hz8_live_screen.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QImage>
#include <QTabWidget>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using orvsim::Bytes;
using orvsim::Instrument;

namespace {

class Hz8Screen : public handheldtest::ScreenProbe<hz8test::Hz8Test> {
protected:
    HZ8LiveScreen *screen() const { return tab->liveScreen(); }
    int downloads(size_t from) const { return int(requestsSince(from, 8410).size()); }
    QSize shown() const
    {
        return form().label->pixmap(Qt::ReturnByValue).size();
    }
    void refresh() { click(form().button_refresh); }
};

TEST_F(Hz8Screen, AutomaticRefreshRunsOnlyWhileThePageIsInFront)
{
    ASSERT_TRUE(open());
    QTabWidget *pages = tab->form()->tab_widget;
    ASSERT_EQ(form().comboBox->count(), 4);
    EXPECT_EQ(form().comboBox->itemText(2), "Refresh every 1000ms");
    EXPECT_EQ(form().comboBox->currentIndex(), 0);
    QTimer *timer = screen()->refreshTimer();
    EXPECT_FALSE(timer->isActive());

    pages->setCurrentIndex(2);
    const int intervals[] = {500, 1000, 2000};
    for (int i = 1; i <= 3; ++i) {
        form().comboBox->setCurrentIndex(i);
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), intervals[i - 1]);
    }
    form().comboBox->setCurrentIndex(2);

    // Each tick fetches the screen.
    size_t from = mark();
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(downloads(from), 1);

    // "Stored data" in front: the timer stops and nothing is fetched.
    pages->setCurrentIndex(1);
    EXPECT_FALSE(timer->isActive());
    from = mark();
    paneltest::drain();
    EXPECT_EQ(downloads(from), 0);

    // Back on "Live screen": it runs again with the same choice.
    pages->setCurrentIndex(2);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_EQ(form().comboBox->currentIndex(), 2);
    pages->setCurrentIndex(0);
    EXPECT_FALSE(timer->isActive());
    pages->setCurrentIndex(2);

    // "No automatic refresh" stops it; "Refresh" still fetches one image.
    form().comboBox->setCurrentIndex(0);
    EXPECT_FALSE(timer->isActive());
    from = mark();
    refresh();
    EXPECT_EQ(downloads(from), 1);
    const auto prepare = requestsSince(from, 8411);
    ASSERT_EQ(prepare.size(), 1u);
    EXPECT_EQ(orvsim::getU32(prepare[0].payload, 0), 8u);  // the screen
    EXPECT_EQ(orvsim::getU32(prepare[0].payload, 4), 1u);  // option 1
    for (const auto &r : requestsSince(from, 8412)) EXPECT_EQ(orvsim::getU32(r.payload, 8), 1u);
}

TEST_F(Hz8Screen, EachKeyGoesToTheInstrumentWithItsCode)
{
    ASSERT_TRUE(open());
    const size_t from = mark();
    for (QPushButton *b : {form().button_up, form().button_down, form().button_left, form().button_right,
                           form().button_enter})
        click(b);
    EXPECT_EQ(wordsSince(from, 8041), (std::vector<uint32_t>{103, 108, 105, 106, 28}));
    // Pressing a key lights nothing by itself.
    EXPECT_TRUE(lit().isEmpty());
    edit([](Instrument &in) { EXPECT_EQ(orvsim::hz8Run(in).keys, 5u); });
}

TEST_F(Hz8Screen, KeysPressedOnTheInstrumentLightTheirButtonFor200Ms)
{
    ASSERT_TRUE(open());
    expectKeyEchoes();
}

Bytes imageFile(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(bytes.begin(), bytes.end());
}

TEST_F(Hz8Screen, TheScreenIsScaledOnceToFitAndABadImageKeepsTheLastOne)
{
    ASSERT_TRUE(open());
    EXPECT_FALSE(form().label->hasScaledContents());
    const struct {
        int w, h;
        QSize want;
    } sizes[] = {{320, 240, {480, 360}}, {640, 480, {480, 360}}, {100, 300, {120, 360}}, {480, 100, {480, 100}}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        edit([&](Instrument &in) {
            orvsim::hz8Run(in).screen_width = c.w;
            orvsim::hz8Run(in).screen_height = c.h;
        });
        refresh();
        EXPECT_EQ(shown(), c.want);
    }
    // Another format, as the unit may send.
    edit([](Instrument &in) { orvsim::hz8Run(in).screen_image = imageFile({160, 120}, "PNG"); });
    refresh();
    EXPECT_EQ(shown(), QSize(480, 360));
    const QImage last = form().label->pixmap(Qt::ReturnByValue).toImage();

    // Undecodable, oversize (the transfer fails, no chunk past the buffer), or a
    // claimed picture far larger than any screen: the last image stays.
    const QByteArray huge = [] {
        QImage tiny(1, 1, QImage::Format_RGB32);
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        tiny.save(&buf, "BMP");
        // The header claims 20000 x 20000.
        for (int at : {18, 22}) {
            b[at] = char(0x20);
            b[at + 1] = char(0x4E);
        }
        return b;
    }();
    const std::vector<std::function<void(orvsim::Hz8Run &)>> bad = {
        [](orvsim::Hz8Run &r) { r.screen_image = Bytes(500, 0x5A); },
        [](orvsim::Hz8Run &r) {
            r.screen_image.clear();
            r.screen_oversize = true;
        },
        [&](orvsim::Hz8Run &r) {
            r.screen_oversize = false;
            r.screen_image = Bytes(huge.begin(), huge.end());
        },
    };
    for (const auto &setBad : bad) {
        edit([&](Instrument &in) { setBad(orvsim::hz8Run(in)); });
        const size_t from = mark();
        refresh();
        EXPECT_EQ(form().label->pixmap(Qt::ReturnByValue).toImage(), last);
        for (const auto &r : requestsSince(from, 8412)) EXPECT_LE(orvsim::getU32(r.payload, 0), 160000u);
    }
    // The label does not stretch the picture again when it grows.
    form().label->resize(900, 700);
    EXPECT_EQ(shown(), QSize(480, 360));
}

TEST_F(Hz8Screen, EveryKeyChangesTheDrawnScreen)
{
    ASSERT_TRUE(open());
    refresh();
    const QImage before = form().label->pixmap(Qt::ReturnByValue).toImage();
    click(form().button_right);
    refresh();
    const QImage after = form().label->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(after.size(), QSize(480, 360));
    EXPECT_NE(after, before);
}

} // namespace
