#ifndef ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_LIVE_SCREEN_H
#define ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_LIVE_SCREEN_H

#include "protocols/p22_protocol.h"

#include <QWidget>

#include <memory>

class LiveKeyPad;
class P3Protocol;
class QTimer;
class Ui_VN8MK2LiveScreen;

// The "Live screen" page of the VN-8 Mk2 tab: a remote key pad. Five buttons press
// the instrument's own keys, and a key pressed on the instrument lights its button
// for 200 ms. The screen mirror, its Refresh button and its refresh choice are
// there but stay disabled: the screen is never fetched unless asked through them.
class VN8MK2LiveScreen : public QWidget {
    Q_OBJECT
public:
    VN8MK2LiveScreen(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P22Protocol> p22);
    ~VN8MK2LiveScreen() override;

    Ui_VN8MK2LiveScreen *form() const { return ui; }
    QTimer *refreshTimer() const { return m_timer; }
    LiveKeyPad *keyPad() const { return m_keys; }

private slots:
    void upButton();
    void downButton();
    void leftButton();
    void rightButton();
    void enterButton();
    void refreshButton();
    void getUnitScreenShot();
    void setRefresh();
    void clearButtons();
    void keyboardData(std::shared_ptr<P22_keyboard_data> key);

private:
    Ui_VN8MK2LiveScreen *ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P22Protocol> p22;
    QTimer *m_timer;
    bool m_ready = true;
    LiveKeyPad *m_keys = nullptr;
    QMetaObject::Connection m_key_connection;
};

#endif
