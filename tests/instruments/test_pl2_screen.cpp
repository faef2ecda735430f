// The PL-2 live screen against a simulated PL-2: the automatic refresh follows the
// device tab's page and stops on an instrument that does not answer, the picture
// is shown as it comes (a PNG, nothing for bytes that are no image), the keys go
// to the instrument and keys pressed on it light their button for 200 ms.
#include "tests/instruments/pl2_fixture.h"

#include "instruments/common/live/keypad.h"
#include "instruments/pl2/pl2_live_screen.h"
#include "tests/app/log_capture.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using live::LiveKeyPad;

using orvsim::Bytes;
using orvsim::Instrument;

namespace {

// Every accessor starts at `tab`, so a test calls openPl2() before it uses them. Widgets are
// looked up anew on each call, and what the screen asked for is read from the simulator's request
// record between a mark() and now.
class Pl2Screen : public pl2test::Pl2Test {
protected:
    PL2LiveScreen *screen() const { return tab->liveScreen(); }
    template <class W>
    W *w(const char *name) const
    {
        // The string has to equal the widget's object name and W its type. findChild gives null
        // for anything else, and the callers use the result directly.
        return screen()->findChild<W *>(QString::fromLatin1(name));
    }
    QComboBox *choice() const { return w<QComboBox>("comboBox"); }
    QLabel *label() const { return w<QLabel>("label"); }
    QTimer *timer() const { return screen()->refreshTimer(); }
    QTabWidget *pages() const { return tab->form()->tab_widget; }
    // Counts download requests, not pictures: a transfer that starts again after silence counts
    // twice.
    int downloads(size_t from) const { return int(requestsSince(from, 8410).size()); }
    // The size of the pixmap itself. The label stretches its contents only when painting, so its
    // own size would say nothing about the picture. An empty label gives a null pixmap.
    QSize shown() const { return label()->pixmap(Qt::ReturnByValue).size(); }
    void setScreen(const Bytes &b)
    {
        // The key {8, 0u} holds the same two numbers the screen sends in its prepare request, so
        // the next refresh downloads b.
        edit([&](Instrument &in) { orvsim::handheldState(in).store.records[{8, 0u}] = b; });
    }
    QStringList lit() const
    {
        // Any style sheet counts as lit, and its text goes into the entry, so a wrong colour fails
        // the comparison as well. A lit Up button reads "Up=background-color:lime;".
        QStringList out;
        for (const char *name : {"button_up", "button_down", "button_left", "button_right", "button_enter"}) {
            auto *b = w<QPushButton>(name);
            if (!b->styleSheet().isEmpty()) out << b->text() + "=" + b->styleSheet();
        }
        return out;
    }
    std::vector<QTimer *> pendingClears() const
    {
        std::vector<QTimer *> out;
        // The timers that put a button out again are children of the key pad. Only running ones
        // count, since a stopped timer can still be a child.
        for (QTimer *t : screen()->keyPad()->findChildren<QTimer *>())
            if (t->isActive()) out.push_back(t);
        return out;
    }
};

TEST_F(Pl2Screen, TheAutomaticRefreshRunsAtItsPeriodOnlyWhileThePageIsInFront)
{
    ASSERT_TRUE(openPl2());
    ASSERT_EQ(choice()->count(), 4);
    EXPECT_EQ(choice()->itemText(0), "No automatic refresh");
    EXPECT_EQ(choice()->itemText(1), "Refresh every 300ms");
    EXPECT_FALSE(timer()->isActive());

    // A choice made behind another page waits for the page.
    choice()->setCurrentIndex(2);
    EXPECT_FALSE(timer()->isActive());
    // Page 2 is the live screen. Bringing it to the front starts the timer with the choice made
    // earlier: index 2 gives 500 ms.
    pages()->setCurrentIndex(2);
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 500);
    const int periods[] = {300, 500, 1000};
    // Choice 0 has no period, so the loop starts at 1 and choice i belongs to periods[i - 1]: the
    // last one, 3, gives 1000. The page stays in front, so each choice has to change a timer that
    // already runs.
    for (int i = 1; i <= 3; ++i) {
        choice()->setCurrentIndex(i);
        EXPECT_TRUE(timer()->isActive());
        EXPECT_EQ(timer()->interval(), periods[i - 1]);
    }
    choice()->setCurrentIndex(2);

    // A tick fetches the display: kind 8, option 0.
    size_t from = mark();
    // Fires the tick by name, because timeout is a private signal of QTimer. Timer and screen
    // share the thread, so the slot has run when the next line counts the downloads.
    QMetaObject::invokeMethod(timer(), "timeout");
    EXPECT_EQ(downloads(from), 1);
    const auto prepare = requestsSince(from, 8411);
    ASSERT_EQ(prepare.size(), 1u);
    EXPECT_EQ(orvsim::getU32(prepare[0].payload, 0), 8u);
    EXPECT_EQ(orvsim::getU32(prepare[0].payload, 4), 0u);
    EXPECT_EQ(shown(), QSize(240, 320));

    // Both other pages are tried, 1 here and 0 below. Leaving stops the timer but keeps the
    // choice, which is why coming back finds 500 ms again.
    pages()->setCurrentIndex(1);
    EXPECT_FALSE(timer()->isActive());
    pages()->setCurrentIndex(2);
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 500);
    pages()->setCurrentIndex(0);
    EXPECT_FALSE(timer()->isActive());
    pages()->setCurrentIndex(2);
    choice()->setCurrentIndex(0);
    EXPECT_FALSE(timer()->isActive());
    // "Refresh" works with any choice.
    from = mark();
    QTest::mouseClick(w<QPushButton>("button_refresh"), Qt::LeftButton);
    EXPECT_EQ(downloads(from), 1);
}

TEST_F(Pl2Screen, PicturesAreShownAsTheyComeAndBytesThatAreNoImageShowNothing)
{
    ASSERT_TRUE(openPl2());
    EXPECT_TRUE(label()->hasScaledContents());
    auto *refresh = w<QPushButton>("button_refresh");
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(shown(), QSize(240, 320));
    // The size alone would not show that the content was decoded, so one pixel is checked too.
    const QImage first = label()->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(first.pixelColor(0, 0), QColor(255, 255, 255));

    // Width and height are swapped against the first picture, so a picture left over from before
    // cannot pass.
    setScreen(orvsim::pngImage(320, 240, {90, 90, 90}, {}));
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(shown(), QSize(320, 240));

    // A failed download keeps the picture.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0});
    // The refused request is 8411, which prepares the transfer, so no picture data follows. The
    // fault is for one request and does not touch the next click.
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(shown(), QSize(320, 240));

    // Bytes the loader cannot read: an empty picture.
    setScreen(Bytes(5000, 0x5A));
    // Unlike the refusal above, this download succeeds. The bytes that came replace the picture
    // even though they make none.
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(label()->pixmap(Qt::ReturnByValue).isNull());

    // A picture above the 160000-byte buffer fails the download: the picture stays.
    setScreen(orvsim::pngImage(320, 240, {90, 90, 90}, {}));
    // The label is empty after the unreadable bytes, so a good picture has to come back first for
    // "stays" to be visible.
    QTest::mouseClick(refresh, Qt::LeftButton);
    setScreen(orvsim::pngImage(480, 400, {7, 7, 7}, {}));
    const size_t from = mark();
    QTest::mouseClick(refresh, Qt::LeftButton);
    // One request went out, so the failure lies in the transfer and is not tried again.
    EXPECT_EQ(downloads(from), 1);
    EXPECT_EQ(shown(), QSize(320, 240));
}

TEST_F(Pl2Screen, AnInstrumentThatDoesNotAnswerEndsTheAutomaticRefresh)
{
    ASSERT_TRUE(openPl2());
    // Capturing starts before the tick, as the message is written while the tick is handled.
    testsupport::LogCapture log;
    pages()->setCurrentIndex(2);
    choice()->setCurrentIndex(1);
    ASSERT_TRUE(timer()->isActive());
    // The transfer starts again once after its unanswered step: lost in both.
    sim->addFault({orvsim::FaultKind::Silence, 2, 8410, 0});
    const size_t from = mark();
    QMetaObject::invokeMethod(timer(), "timeout");
    // One silence is used up by the first attempt and one by its restart. With a single fault the
    // second attempt would be answered and the refresh would go on.
    EXPECT_EQ(downloads(from), 2);
    EXPECT_FALSE(timer()->isActive());
    // The choice falls back to "No automatic refresh", so the box agrees with the stopped timer.
    EXPECT_EQ(choice()->currentIndex(), 0);
    EXPECT_THAT(log.lines("DEVICES").join("\n").toStdString(), testing::HasSubstr("automatic refresh"));
    // No picture came.
    EXPECT_TRUE(label()->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(Pl2Screen, KeysGoToTheInstrumentAndItsOwnKeysLightTheirButton)
{
    ASSERT_TRUE(openPl2());
    const size_t from = mark();
    for (const char *name : {"button_up", "button_down", "button_left", "button_right", "button_enter"})
        QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton);
    // One word per click, in the order of the names above: Up 103, Down 108, Left 105, Right 106,
    // Enter 28. The instrument's own key events below use the same codes.
    EXPECT_EQ(wordsSince(from, 8041), (std::vector<uint32_t>{103, 108, 105, 106, 28}));
    // Clicking a button in the console does not light it; the light belongs to events from the
    // instrument.
    EXPECT_TRUE(lit().isEmpty());

    const QString lime = "=background-color:lime;";
    const struct {
        uint32_t code;
        QStringList lit;
    } keys[] = {{28, {"Enter" + lime}}, {103, {"Up" + lime}}, {105, {"Left" + lime}}, {106, {"Right" + lime}},
                {108, {"Down" + lime}}, {1, {}}};
    // Ten minutes is far beyond the 3 s waits, so no clear fires by itself while a button is
    // examined.
    screen()->keyPad()->setEchoInterval(600000);  // the clears are fired below
    for (const auto &k : keys) {
        SCOPED_TRACE(k.code);
        sim->pushEvent(10003, orvsim::pl2KeyEvent(k.code));
        // Code 1 has no button, so lit() already equals the expected empty list before the event
        // arrives. The pending clear is what shows that the event was handled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return lit() == k.lit && pendingClears().size() == 1; }, 3000));
        QTimer *clear = pendingClears().front();
        EXPECT_EQ(clear->interval(), 600000);
        // Emitting timeout by hand does not stop the timer. Left running, it would be counted as a
        // second pending clear for the next key.
        clear->stop();
        QMetaObject::invokeMethod(clear, "timeout");
        EXPECT_TRUE(lit().isEmpty());
    }
    // The real 200 ms.
    screen()->keyPad()->setEchoInterval(LiveKeyPad::kEchoMs);
    sim->pushEvent(10003, orvsim::pl2KeyEvent(103));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lit().isEmpty(); }, 3000));
    // The literal 200 stands here instead of kEchoMs, so that a changed constant is noticed.
    EXPECT_EQ(pendingClears().front()->interval(), 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lit().isEmpty(); }, 3000));
}

} // namespace
