#ifndef ORVANE_INSTRUMENTS_PL2_PL2_LIVE_SCREEN_H
#define ORVANE_INSTRUMENTS_PL2_PL2_LIVE_SCREEN_H

#include "protocols/p11_protocol.h"

#include <QMetaObject>
#include <QWidget>

#include <memory>

class LiveKeyPad;
class P3Protocol;
class QTabWidget;
class QTimer;
class Ui_PL2LiveScreen;

// The "Live screen" page of the PL-2 tab: the instrument's display, fetched on
// "Refresh" or every 300, 500 or 1000 ms while the page is in front, and its five
// keys as buttons that press them; a key pressed on the instrument lights its
// button for 200 ms. A periodic fetch that fails ends the automatic refresh, so
// that a silent instrument does not hold the window up tick after tick.
class PL2LiveScreen : public QWidget {
    Q_OBJECT
public:
    PL2LiveScreen(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P11Protocol> p11);
    ~PL2LiveScreen() override;

    Ui_PL2LiveScreen *form() const { return ui; }
    QTimer *refreshTimer() const { return m_timer; }
    LiveKeyPad *keyPad() const { return m_keys; }

public slots:
    // The device page changed: the automatic refresh runs only while this page
    // is the current one of the tab widget that holds it.
    void tabPageChanged(int page);

private slots:
    void upButton();
    void downButton();
    void leftButton();
    void rightButton();
    void enterButton();
    void refreshButton();
    void getScreenShot();
    void setRefresh();
    void keyboardData(std::shared_ptr<P11_keyboard_data> key);
    void clearButtons();

private:
    // Downloads the display and shows it; false when the download failed.
    bool takePicture();
    // The timer as the refresh choice says: 0 stopped, 1 300 ms, 2 500 ms, 3 1000 ms.
    void applyChoice();
    // The tab widget that holds this page, and the page's index in it (-1 outside one).
    QTabWidget *holder() const;
    int ownPage() const;

    Ui_PL2LiveScreen *ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P11Protocol> p11;
    QTimer *m_timer;
    LiveKeyPad *m_keys = nullptr;
    bool m_busy = false;
    QMetaObject::Connection m_key_connection;
};

#endif
