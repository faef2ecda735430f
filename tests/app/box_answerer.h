#ifndef ORVANE_TESTS_APP_BOX_ANSWERER_H
#define ORVANE_TESTS_APP_BOX_ANSWERER_H

// Answers every message box that becomes the active modal widget while it lives,
// by clicking one of the box's own buttons (or pressing Enter or Escape on it, as
// an operator's keyboard does), and keeps what each box said.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>

namespace testsupport {

struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

inline QStringList boxTexts(const QList<BoxSeen> &seen)
{
    QStringList out;
    for (const auto &b : seen) out << b.text;
    return out;
}

// The answers that are keys, not buttons: Enter, and Escape.
constexpr QMessageBox::StandardButton kEnter = QMessageBox::Default;
constexpr QMessageBox::StandardButton kEscape = QMessageBox::Escape;

// Presses the key on the box as the keyboard would: on the widget that has the
// focus in it (the button Qt focused), else on the box itself.
inline void pressKey(QMessageBox *box, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    if (!target || (target != box && !box->isAncestorOf(target))) target = box;
    QTest::keyClick(target, key);
}

// Keeps what the box said and clicks the next of `answers` (when they have run
// out, `fallback`), or presses Enter (kEnter) or Escape (kEscape) on it; a box
// without the button asked for gets its default, escape or first.
inline void answerBox(QMessageBox *box, std::deque<QMessageBox::StandardButton> &answers,
                      QMessageBox::StandardButton fallback, QList<BoxSeen> &seen)
{
    seen.push_back({box->windowTitle(), box->text(), box->icon()});
    QMessageBox::StandardButton want = fallback;
    if (!answers.empty()) {
        want = answers.front();
        answers.pop_front();
    }
    if (want == kEnter || want == kEscape) {
        pressKey(box, want == kEnter ? Qt::Key_Return : Qt::Key_Escape);
        return;
    }
    QAbstractButton *b = box->button(want);
    if (!b) b = box->defaultButton();
    if (!b) b = box->escapeButton();
    if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
    if (b) QTest::mouseClick(b, Qt::LeftButton);
}

class BoxAnswerer {
public:
    // The buttons to click (or kEnter, kEscape: the keys to press), in order for
    // successive boxes; when they run out, `fallback` (or the box's
    // default/escape/first button when that is absent).
    explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> answers = {},
                         QMessageBox::StandardButton fallback = QMessageBox::Ok)
        : answers_(std::move(answers)), fallback_(fallback)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }

    const QList<BoxSeen> &seen() const { return seen_; }
    QStringList texts() const { return boxTexts(seen_); }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last_) return;
        last_ = box;
        answerBox(box, answers_, fallback_, seen_);
    }

    std::deque<QMessageBox::StandardButton> answers_;
    QMessageBox::StandardButton fallback_;
    QTimer timer_;
    QPointer<QMessageBox> last_;
    QList<BoxSeen> seen_;
};

} // namespace testsupport

#endif
