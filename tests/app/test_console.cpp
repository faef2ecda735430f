/*
 * Sends log lines through the console into a text pane and checks which channels show, their
 * colour and style, what is escaped, and how the pane scrolls. Each test attaches a new pane,
 * while the channel table is filled once for the suite and lives on between tests. linesOf() spies
 * on the helper's signal while a callback logs, then runs the pending events, so a test can
 * compare both the HTML handed over and the text the pane ends up with.
 */
#include "app/console.h"
#include "link/log.h"
#include "tests/app/console_wait.h"
#include "tests/support/queued_calls.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit = std::make_unique<QTextEdit>();
        edit->setReadOnly(true);
        // Kept small so that a few dozen lines overflow the pane and its scroll bar gets a range.
        edit->resize(400, 120);
        edit->show();
        Console::create(edit.get());
    }

    static void SetUpTestSuite()
    {
        Console::addLevel("MAIN", Console::RED, Console::BOLD);
        Console::addLevel("DEVICES", Console::BLUE, Console::PLAIN);
        Console::addLevel("LIN", Console::GREEN, Console::ITALIC);
        // Registered by number instead of by a named colour. Its lines are expected in #000000.
        Console::addLevel("BLACK", Console::TextColor(7), Console::PLAIN);
    }

    // The HTML lines handed to the pane while `fn` runs.
    template <class F> QStringList linesOf(F fn)
    {
        // The spy must exist before `fn` runs, or the first lines would be missed.
        QSignalSpy spy(&Console::helper(), &app_detail::ConsoleHelper::appendText);
        fn();
        // Scrolling to the end is queued, so events run here before the caller looks at the pane
        // or its scroll bar.
        drainEvents();
        QStringList out;
        for (const auto &args : spy) out << args.at(0).toString();
        return out;
    }

    // Owned by the fixture. Resetting it is how a test closes the pane.
    std::unique_ptr<QTextEdit> edit;
};

// Drops the time stamp, which changes from run to run.
QString body(const QString &line)
{
    // The marker that ends the stamp is 9 characters long, hence the 9 below. A line without it
    // comes back whole, so the comparison fails with the full text in view.
    const int at = line.indexOf(QLatin1String("&gt; </b>"));
    return at < 0 ? line : line.mid(at + 9);
}

TEST_F(ConsoleTest, ChannelsGiveTheirColourAndStyle)
{
    const QStringList lines = linesOf([] {
        Console::log("MAIN", "main line");
        Console::log("DEVICES", "device line");
        Console::log("LIN", "lin line");
        Console::log("BLACK", "black line");
    });
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("<b>&lt;"));
    EXPECT_EQ(body(lines[0]), "<b><font color=\"#FF0000\">main line</font></b><br />");
    EXPECT_EQ(body(lines[1]), "<font color=\"#0A83FF\">device line</font><br />");
    EXPECT_EQ(body(lines[2]), "<i><font color=\"#00FF00\">lin line</font></i><br />");
    EXPECT_EQ(body(lines[3]), "<font color=\"#000000\">black line</font><br />");
    EXPECT_TRUE(edit->toPlainText().contains("device line"));
}

TEST_F(ConsoleTest, TimeStampIsLocalTimeInEscapedBrackets)
{
    const QStringList lines = linesOf([] { Console::log("DEVICES", "x"); });
    ASSERT_EQ(lines.size(), 1);
    // The same stamp is checked twice: escaped in the HTML handed over, and as plain angle
    // brackets in the text the pane shows.
    EXPECT_TRUE(QRegularExpression("^<b>&lt;\\d\\d:\\d\\d:\\d\\d&gt; </b>").match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^<\\d\\d:\\d\\d:\\d\\d> x").match(edit->toPlainText()).hasMatch())
        << edit->toPlainText().toStdString();
}

TEST_F(ConsoleTest, UnregisteredChannelsShowNothing)
{
    const QStringList lines = linesOf([] {
        Console::log("COMM", "link line");
        Console::log("DEV_LOG", "hidden");
        log_error("error line\n");
        // Only "MAIN" is registered, so the lower-case name counts as an unknown channel.
        Console::log("main", "case matters");
    });
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    // The analysis trace, which no channel shows, is not even formatted.
    EXPECT_EQ(log_wanted("ANAL_PP"), 0);
    EXPECT_EQ(log_wanted("COMM"), 0);
    EXPECT_EQ(log_wanted("DEVICES"), 1);
}

TEST_F(ConsoleTest, TextIsDataNeverAFormat)
{
    // If this text were used as a printf format, %s and %n would read and write through arguments
    // that were not passed.
    const QStringList lines = linesOf([] { Console::log("DEVICES", "100% done %s %d %n"); });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("100% done %s %d %n"));
}

TEST_F(ConsoleTest, LeadingConnectionNumberIsSplitOff)
{
    const QStringList lines = linesOf([] {
        // The digits and the colon in front are removed. The second line also has a colon, but not
        // after a leading number, so it must stay whole.
        Console::log("DEVICES", "12:Comm thread started");
        Console::log("DEVICES", "Device 'X': CONNECTED.");
    });
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(body(lines[0]), "<font color=\"#0A83FF\">Comm thread started</font><br />");
    EXPECT_TRUE(lines[1].contains("Device 'X': CONNECTED."));
}

TEST_F(ConsoleTest, LogTextIsHtmlButCLayerTextIsEscaped)
{
    const QStringList lines = linesOf([] {
        Console::log("DEVICES", "<b>bold</b>");
        // Escaping has to follow formatting: the "</font>" comes in through %s and must be escaped
        // as well, or it would close the line's own font tag.
        log_write("DEVICES", "name <script>&%s\n", "</font>");
        // Text given to Console::log() is taken as HTML, so the caller escapes the part that is
        // not its own.
        Console::log("DEVICES", "Device '" + Console::escape("<img src=x>") + "'");
    });
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("<b>bold</b>"));
    EXPECT_TRUE(lines[1].contains("name &lt;script&gt;&amp;&lt;/font&gt;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("Device '&lt;img src=x&gt;'"));
    EXPECT_TRUE(edit->toPlainText().contains("name <script>&</font>"));
}

TEST_F(ConsoleTest, LinesGoToTheEndWhateverTheCursor)
{
    linesOf([] {
        Console::log("DEVICES", "first");
        Console::log("DEVICES", "second");
    });
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::Start);
    // Selects the first three characters. Inserting at this cursor would overwrite them and put
    // the new line at the top.
    c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 3);
    edit->setTextCursor(c);
    linesOf([] { Console::log("DEVICES", "third"); });

    const QString text = edit->toPlainText();
    EXPECT_LT(text.indexOf("first"), text.indexOf("second"));
    EXPECT_LT(text.indexOf("second"), text.indexOf("third"));
    EXPECT_TRUE(text.trimmed().endsWith("third"));
    // The operator's selection is left alone.
    EXPECT_EQ(edit->textCursor().selectionStart(), 0);
    EXPECT_EQ(edit->textCursor().selectionEnd(), 3);
}

TEST_F(ConsoleTest, LinesFromOtherThreadsKeepTheirOrder)
{
    QStringList lines = linesOf([] {
        std::thread t([] {
            for (int i = 0; i < 50; ++i) Console::log("DEVICES", QString("worker %1").arg(i));
        });
        // Joined inside the callback, so the worker has finished logging before linesOf() runs the
        // events and its spy goes away.
        t.join();
    });
    ASSERT_EQ(lines.size(), 50);
    const QString text = edit->toPlainText();
    int last = -1;
    for (int i = 0; i < 50; ++i) {
        // The line break in the search text keeps "worker 1" from matching "worker 10".
        const int at = text.indexOf(QString("worker %1\n").arg(i));
        // `last` starts at -1, which is also what indexOf() gives for a missing line, so this
        // catches both lost and swapped lines.
        ASSERT_GT(at, last) << i;
        last = at;
    }
}

TEST_F(ConsoleTest, DraggingTheSliderAwayStopsFollowing)
{
    linesOf([] {
        for (int i = 0; i < 60; ++i) Console::log("DEVICES", QString("line %1").arg(i));
    });
    QScrollBar *bar = edit->verticalScrollBar();
    // Without a range the bar would be at both ends at once, and the checks below would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Pressed, moved and released like a drag: with the slider down the move emits sliderMoved(),
    // which a plain setValue() does not.
    bar->setSliderDown(true);
    bar->setSliderPosition(0);
    bar->setSliderDown(false);
    linesOf([] {
        for (int i = 0; i < 5; ++i) Console::log("DEVICES", "more");
    });
    EXPECT_EQ(bar->value(), 0);

    // Dragging back to the end turns following on again. The maximum is read now, after the five
    // extra lines have made it grow.
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum());
    bar->setSliderDown(false);
    linesOf([] {
        for (int i = 0; i < 5; ++i) Console::log("DEVICES", "again");
    });
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A burst of lines queues one scroll to the end, however many lines came before
// it ran, so the next event waits behind no scroll per line.
TEST_F(ConsoleTest, FiveHundredLinesQueueOneScroll)
{
    QObject *scroller = Console::helper().findChild<QObject *>(QStringLiteral("console_scroll"));
    ASSERT_NE(scroller, nullptr);
    // Clears what SetUp() may have left queued, so that only calls caused by the burst are
    // counted.
    drainEvents();
    testsupport::QueuedCalls calls;
    calls.watch(scroller);
    for (int i = 0; i < 500; ++i) Console::log("DEVICES", QString("burst %1").arg(i));
    drainEvents();
    EXPECT_EQ(calls.counts.value(scroller), 1);
    EXPECT_TRUE(edit->toPlainText().contains("> burst 499")) << "every line came";
    QScrollBar *bar = edit->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the pane shows the last line";
}

TEST_F(ConsoleTest, ClosedPaneStopsReceiving)
{
    // The pane is deleted without Console::close(), so the console has to notice by itself that it
    // is gone.
    edit.reset();
    const QStringList lines = linesOf([] { Console::log("DEVICES", "nobody sees this"); });
    EXPECT_TRUE(lines.isEmpty());

    // A new pane picks the console up again.
    edit = std::make_unique<QTextEdit>();
    Console::create(edit.get());
    linesOf([] { Console::log("DEVICES", "visible"); });
    EXPECT_TRUE(edit->toPlainText().contains("visible"));
}

TEST_F(ConsoleTest, AttachingThePaneTwiceShowsEachLineOnce)
{
    // SetUp() has attached this pane already. A second connection would show the line twice.
    Console::create(edit.get());
    linesOf([] { Console::log("DEVICES", "only once"); });
    EXPECT_EQ(edit->toPlainText().count("only once"), 1);
}

TEST_F(ConsoleTest, CloseDetachesThePane)
{
    // The pane itself stays alive here, so its text can still be read. The next SetUp() attaches a
    // new one.
    Console::close();
    linesOf([] { Console::log("DEVICES", "after close"); });
    EXPECT_FALSE(edit->toPlainText().contains("after close"));
}

TEST_F(ConsoleTest, AddLevelAgainChangesColourAndStyle)
{
    Console::addLevel("DEVICES", Console::YELLOW, Console::BOLD);
    const QStringList lines = linesOf([] { Console::log("DEVICES", "now yellow"); });
    // The channel table is shared by the suite, so the old look is put back, and before the
    // assertion, which could leave the test early.
    Console::addLevel("DEVICES", Console::BLUE, Console::PLAIN);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(body(lines[0]), "<b><font color=\"#FFFF00\">now yellow</font></b><br />");
}

} // namespace
