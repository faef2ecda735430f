#ifndef ORVANE_APP_CONSOLE_H
#define ORVANE_APP_CONSOLE_H

#include <QObject>
#include <QPointer>
#include <QString>

class QTextEdit;

namespace app_detail {

// Carries formatted lines from any thread to the console pane on the GUI thread.
class ConsoleHelper : public QObject {
    Q_OBJECT
public:
    ConsoleHelper();

    void emitAppendText(const QString &text) { emit appendText(text); }

    bool m_auto_scroll = true;
    bool m_scroll_pending = false; // a scroll to the end is queued
    QPointer<QTextEdit> m_pane;
    // The scroll to the end is queued on it ("console_scroll").
    QObject m_scroller;

signals:
    void appendText(QString text);

public slots:
    void consoleWinDestroyed();
    void canAutoScroll(int new_value);
    void scrollToBottom();
    // Adds a line at the end of the pane, wherever the operator's cursor is.
    void appendAtEnd(const QString &html);
};

} // namespace app_detail

// The program's log window: named channels, each shown in its own colour and
// style, one time-stamped HTML line per message. Any thread may log.
class Console {
public:
    enum TextColor { RED = 0, GREEN = 1, BLUE = 2, YELLOW = 3 };
    enum TextStyle { PLAIN = 0, BOLD = 1, ITALIC = 2 };

    Console() = delete;

    static void create(QTextEdit *edit);
    static void addLevel(const QString &name, TextColor color, TextStyle style);
    // `text` is an HTML fragment: wrap text that comes from an instrument or a
    // file in escape() first.
    static void log(const char *channel, const QString &text);
    static void close();

    static QString escape(const QString &text);

    // The module logger's redirect. Text that the C layer logs itself is plain
    // text and is escaped; text given to log() is shown as HTML.
    static int htmlOutput(const char *module, int conn, const char *text);

    static app_detail::ConsoleHelper &helper();
};

#endif
