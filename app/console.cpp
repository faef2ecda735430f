/*
 * Turns log messages into coloured HTML lines and appends them to a text pane on that pane's
 * thread. create() attaches the pane and installs htmlOutput() as the logger's redirect.
 * htmlOutput() finds the channel's look under the lock and emits appendText, whose queued
 * connection hands the line to appendAtEnd(). The changed text in turn queues a scroll to the end.
 * A line is shown only if its channel went through addLevel() and a pane is attached.
 */
#include "app/console.h"

#include "link/log.h"

#include <QMap>
#include <QPair>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

#include <mutex>

namespace {

// Connection threads look channels up while the GUI thread may still register
// them, so the table has a lock.
struct ConsoleState {
    std::mutex lock;
    QMap<QString, QPair<int, int>> logs; // channel -> (TextColor, TextStyle)
    // True from create() until close() or the pane's destruction; while false, htmlOutput() drops
    // lines before formatting them.
    bool has_output = false;
};

ConsoleState &state()
{
    static ConsoleState s;
    return s;
}

// Set while log() hands its own HTML to the logger on this thread, so that the
// redirect can tell it from plain text of the C layer.
thread_local bool t_html_text = false;

const char *colorOf(int color)
{
    switch (color) {
    case Console::RED: return "#FF0000";
    case Console::GREEN: return "#00FF00";
    case Console::BLUE: return "#0A83FF";
    case Console::YELLOW: return "#FFFF00";
    default: return "#000000";
    }
}

void disconnectPane()
{
    app_detail::ConsoleHelper &h = Console::helper();
    QTextEdit *edit = h.m_pane;
    QObject::disconnect(&h, &app_detail::ConsoleHelper::appendText, &h, &app_detail::ConsoleHelper::appendAtEnd);
    if (!edit) return;
    QObject::disconnect(edit, nullptr, &h, nullptr);
    QObject::disconnect(&h, nullptr, edit, nullptr);
    QObject::disconnect(edit->verticalScrollBar(), nullptr, &h, nullptr);
}

} // namespace

namespace app_detail {

// As a child of the helper, the scroller moves along in moveToThread(), so queued scrolls run on
// the pane's thread.
ConsoleHelper::ConsoleHelper() : m_scroller(this) { m_scroller.setObjectName(QStringLiteral("console_scroll")); }

void ConsoleHelper::consoleWinDestroyed()
{
    {
        std::lock_guard<std::mutex> g(state().lock);
        state().has_output = false;
    }
    disconnect(this, &ConsoleHelper::appendText, this, &ConsoleHelper::appendAtEnd);
}

void ConsoleHelper::canAutoScroll(int new_value)
{
    if (!m_pane) return;
    // Dragging the slider away from the end stops the following, dragging it back resumes it: with
    // a maximum of 400, 250 gives false and 400 gives true.
    m_auto_scroll = new_value == m_pane->verticalScrollBar()->maximum();
}

void ConsoleHelper::scrollToBottom()
{
    // Cleared before the pane is tested: left set after a pane died, it would keep a later pane
    // from ever queueing a scroll.
    m_scroll_pending = false;
    if (!m_pane) return;
    QScrollBar *bar = m_pane->verticalScrollBar();
    if (m_auto_scroll && bar->value() != bar->maximum()) bar->setValue(bar->maximum());
}

void ConsoleHelper::appendAtEnd(const QString &html)
{
    if (!m_pane) return;
    QTextCursor c(m_pane->document());
    c.movePosition(QTextCursor::End);
    c.insertHtml(html);
}

} // namespace app_detail

app_detail::ConsoleHelper &Console::helper()
{
    static app_detail::ConsoleHelper h;
    return h;
}

void Console::create(QTextEdit *edit)
{
    if (!edit) return;
    app_detail::ConsoleHelper &h = helper();
    if (h.m_pane && h.m_pane != edit) disconnectPane();
    // Qt lets an object be moved only from the thread it lives in, so when the two differ this
    // must run on the helper's present thread.
    if (h.thread() != edit->thread()) h.moveToThread(edit->thread());
    // Set only after disconnectPane(), which finds the old pane through this pointer.
    h.m_pane = edit;

    // Unique, so attaching the same pane twice does not double its lines.
    const auto queued = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    QObject::connect(edit, &QObject::destroyed, &h, &app_detail::ConsoleHelper::consoleWinDestroyed,
                     Qt::UniqueConnection);
    QObject::connect(&h, &app_detail::ConsoleHelper::appendText, &h, &app_detail::ConsoleHelper::appendAtEnd, queued);
    // One scroll waits at a time, however many lines a burst added before it ran
    // (made anew, as a functor cannot be a unique connection).
    QObject::disconnect(edit, &QTextEdit::textChanged, &h, nullptr);
    QObject::connect(
        edit, &QTextEdit::textChanged, &h,
        [&h] {
            // With 50 lines already queued, the first one appended posts the scroll behind the
            // other 49, and those find the flag set.
            if (h.m_scroll_pending) return;
            h.m_scroll_pending = true;
            QMetaObject::invokeMethod(
                &h.m_scroller, [&h] { h.scrollToBottom(); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    QObject::connect(edit->verticalScrollBar(), &QScrollBar::sliderMoved, &h,
                     &app_detail::ConsoleHelper::canAutoScroll, Qt::UniqueConnection);
    {
        // Raised once the connections stand, so that no line is formatted and emitted without a
        // receiver.
        std::lock_guard<std::mutex> g(state().lock);
        state().has_output = true;
    }
    log_seterror(0, 1, 0, "");
    log_redirect_levels(&Console::htmlOutput);
}

void Console::addLevel(const QString &name, TextColor color, TextStyle style)
{
    {
        std::lock_guard<std::mutex> g(state().lock);
        // Adding a name again replaces its colour and style.
        state().logs.insert(name, qMakePair(int(color), int(style)));
    }
    log_addlevel(name.toUtf8().constData(), 0, 1, 0, "");
}

void Console::log(const char *channel, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool was = t_html_text;
    t_html_text = true;
    // The fixed format keeps percent signs in the text from being read as conversions. The saved
    // flag is put back afterwards, so a nested call leaves the outer one's mark intact.
    log_write(channel, "%s", utf8.constData());
    t_html_text = was;
}

void Console::close()
{
    // The channels and the pane pointer stay, so a later create() can attach the same pane again.
    disconnectPane();
    std::lock_guard<std::mutex> g(state().lock);
    state().has_output = false;
}

QString Console::escape(const QString &text)
{
    return text.toHtmlEscaped();
}

int Console::htmlOutput(const char *module, int conn, const char *text)
{
    (void)conn;
    QPair<int, int> look;
    {
        std::lock_guard<std::mutex> g(state().lock);
        if (!state().has_output) return 0;
        auto it = state().logs.constFind(QString::fromLatin1(module ? module : ""));
        if (it == state().logs.constEnd()) return 0;
        // Copied out so that the line is built and emitted without holding the lock.
        look = it.value();
    }
    const char *tag = look.second == BOLD ? "b" : look.second == ITALIC ? "i" : nullptr;
    QString body = QString::fromUtf8(text ? text : "");
    if (!t_html_text) body = escape(body);

    QString line;
    // The markup and time around the body take 66 characters with a style tag and 59 without, so
    // 96 spare ones avoid regrowth.
    line.reserve(body.size() + 96);
    line += QLatin1String("<b>&lt;");
    line += QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    line += QLatin1String("&gt; </b>");
    if (tag) line += QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
    line += QLatin1String("<font color=\"") + QLatin1String(colorOf(look.first)) + QLatin1String("\">");
    line += body;
    line += QLatin1String("</font>");
    if (tag) line += QLatin1String("</") + QLatin1String(tag) + QLatin1Char('>');
    line += QLatin1String("<br />");
    helper().emitAppendText(line);
    return 0;
}
