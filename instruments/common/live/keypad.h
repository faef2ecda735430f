#ifndef ORVANE_INSTRUMENTS_COMMON_LIVE_KEYPAD_H
#define ORVANE_INSTRUMENTS_COMMON_LIVE_KEYPAD_H

// The remote key pad of the handheld live screens (HZ-8, VN-8MK2): five buttons
// that press the instrument's Up, Down, Left, Right and Enter keys, and the echo
// of a key pressed on the instrument itself, which lights its button lime for
// 200 ms. Key codes are those of the Linux input subsystem, as the instruments
// send and take them.
//
// Every echo first clears all five buttons, then lights its own, and schedules a
// clear of its own 200 ms later; an earlier echo's clear may so end a later
// highlight early. A code that names no key only clears.
//
//     LiveKeyPad::Buttons b = {ui->button_up, ui->button_down, ui->button_left,
//                              ui->button_right, ui->button_enter};
//     pad = new LiveKeyPad(b, [p](int code) { p->emulateKey(code); }, this);
//     // upButton()           -> pad->press(LiveKeyPad::Up)
//     // keyboardData(record) -> pad->echo(record->key)
//
// The pending clears are single-shot QTimer children of the pad (interval
// echoInterval()), so that a test can see and fire them.

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QObject;

namespace live {

class LiveKeyPad : public QObject {
    Q_OBJECT
public:
    enum Key { Up = 103, Down = 108, Left = 105, Right = 106, Enter = 28 };
    static constexpr int kEchoMs = 200;
    // The style sheet of a lit button.
    static const char *const kLitStyle;

    struct Buttons {
        QAbstractButton *up = nullptr, *down = nullptr, *left = nullptr, *right = nullptr, *enter = nullptr;
    };
    // Sends one key to the instrument; its result is not looked at.
    typedef std::function<void(int code)> Press;

    LiveKeyPad(const Buttons &buttons, Press press, QObject *parent = nullptr);
    // The five buttons of a live-screen form by their object names (button_up,
    // button_down, button_left, button_right, button_enter).
    static Buttons formButtons(QObject *form);
    ~LiveKeyPad() override;

    // The button of a key code; null for a code that names no key.
    QAbstractButton *button(int code) const;
    // Whether the code is one of the five keys.
    static bool isKey(int code);
    // How long an echo lasts (kEchoMs unless set).
    int echoInterval() const { return m_echo_ms; }
    void setEchoInterval(int ms) { m_echo_ms = ms; }

public slots:
    // A click on a key's button: the key goes to the instrument; the page lights
    // nothing by itself.
    void press(int code);
    // The instrument reports a key pressed on it.
    void echo(int code);
    // Every button plain again.
    void clear();

private:
    QPointer<QAbstractButton> m_up, m_down, m_left, m_right, m_enter;
    Press m_press;
    int m_echo_ms = kEchoMs;
};

} // namespace live

#endif
