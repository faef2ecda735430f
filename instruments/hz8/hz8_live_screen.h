#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_LIVE_SCREEN_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_LIVE_SCREEN_H

#include "protocols/p12_protocol.h"

#include <QWidget>

#include <memory>

class LiveKeyPad;
class P3Protocol;
class QTimer;
class Ui_HZ8LiveScreen;

// The "Live screen" page of the HZ-8 tab: the instrument's display, fetched on
// "Refresh" or every 500, 1000 or 2000 ms while the page is in front, and five
// keys that press the instrument's own; a key pressed on the instrument lights
// its button for a moment.
class HZ8LiveScreen : public QWidget {
    Q_OBJECT
public:
    HZ8LiveScreen(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12);
    ~HZ8LiveScreen() override;

    // The device page's tab index of this page.
    static constexpr int kPage = 2;

    Ui_HZ8LiveScreen *form() const { return ui; }
    QTimer *refreshTimer() const { return m_timer; }
    LiveKeyPad *keyPad() const { return m_keys; }

public slots:
    // The device page changed: the automatic refresh runs only while this page is shown.
    void tabPageChanged(int page);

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
    void keyboardData(std::shared_ptr<P12_keyboard_data> key);

private:
    // The timer as the refresh choice says: 0 stopped, 1 500 ms, 2 1000 ms, 3 2000 ms.
    void applyChoice();

    Ui_HZ8LiveScreen *ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P12Protocol> p12;
    QTimer *m_timer;
    bool m_ready = true;
    LiveKeyPad *m_keys = nullptr;
    QMetaObject::Connection m_key_connection;
};

#endif
