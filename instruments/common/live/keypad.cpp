/*
 * Links five key codes with five buttons: press() hands a code to the callback given at
 * construction, and echo() lights the button of a code the instrument reported. The buttons are
 * held as QPointers, so one destroyed before the pad reads as null and is skipped.
 */
#include "instruments/common/live/keypad.h"

#include <QAbstractButton>
#include <QTimer>

namespace live {

const char *const LiveKeyPad::kLitStyle = "background-color:lime;";

LiveKeyPad::LiveKeyPad(const Buttons &buttons, Press press, QObject *parent)
    : QObject(parent), m_up(buttons.up), m_down(buttons.down), m_left(buttons.left), m_right(buttons.right),
      m_enter(buttons.enter), m_press(std::move(press))
{
}

LiveKeyPad::~LiveKeyPad() = default;

LiveKeyPad::Buttons LiveKeyPad::formButtons(QObject *form)
{
    Buttons b;
    if (!form) return b;
    // A name the form lacks gives null, which echo() and clear() pass over.
    const auto find = [form](const char *name) { return form->findChild<QAbstractButton *>(QString::fromLatin1(name)); };
    b.up = find("button_up");
    b.down = find("button_down");
    b.left = find("button_left");
    b.right = find("button_right");
    b.enter = find("button_enter");
    return b;
}

bool LiveKeyPad::isKey(int code)
{
    return code == Up || code == Down || code == Left || code == Right || code == Enter;
}

QAbstractButton *LiveKeyPad::button(int code) const
{
    switch (code) {
    case Up: return m_up;
    case Down: return m_down;
    case Left: return m_left;
    case Right: return m_right;
    case Enter: return m_enter;
    default: return nullptr;
    }
}

void LiveKeyPad::press(int code)
{
    // Calling an empty std::function would throw, hence the check on m_press.
    if (m_press && isKey(code)) m_press(code);
}

void LiveKeyPad::echo(int code)
{
    clear();
    if (QAbstractButton *b = button(code)) b->setStyleSheet(QString::fromLatin1(kLitStyle));
    // Each echo has a clear of its own; the timer goes once it fired.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_echo_ms);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        clear();
        // deleteLater() because the timer is still emitting its own signal here.
        timer->deleteLater();
    });
    timer->start();
}

void LiveKeyPad::clear()
{
    // The empty sheet replaces whatever style sheet the button itself had, not just the lit one.
    for (QAbstractButton *b : {m_up.data(), m_left.data(), m_right.data(), m_down.data(), m_enter.data()})
        if (b) b->setStyleSheet(QString());
}

} // namespace live
