#ifndef ORVANE_INSTRUMENTS_BW3X_BW35_DISPLAY_H
#define ORVANE_INSTRUMENTS_BW3X_BW35_DISPLAY_H

#include "device/p3_protocol.h"
#include "device/p4_protocol.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QTimer;
class Ui_BW35Display;

// The "Display" page of the BW-3x tab: the instrument's 128 x 64 screen,
// refreshed on demand or at the chosen rate while the page is shown, and its
// button pressed remotely (short or long). A screen that cannot be read leaves
// the last picture and switches the refresh off.
class BW35Display : public QWidget {
    Q_OBJECT
public:
    static const int kMagnification = 4;

    BW35Display(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P4Protocol> p4);
    ~BW35Display() override;

    // The screen as the instrument shows it: a set bit black, a clear one white.
    static QImage screenImage(const P4Protocol::Screen &screen);

    Ui_BW35Display *form() const { return ui; }
    QTimer *timer() const { return m_timer; }
    // The last screen read (null before the first).
    const QImage &lastScreen() const { return m_screen; }

public slots:
    void shortButtonClick();
    void longButtonClick();
    void deviceScreen();
    void on_comboBox_currentIndexChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startTimer();

    Ui_BW35Display *ui;
    QTimer *m_timer;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P4Protocol> p4;
    QImage m_screen;
};

#endif
