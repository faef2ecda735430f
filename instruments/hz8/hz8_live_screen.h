#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_LIVE_SCREEN_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_LIVE_SCREEN_H

#include "instruments/common/live/screen.h"

#include <memory>

class P3Protocol;
class P12Protocol;
class Ui_HZ8LiveScreen;

// The "Live screen" page of the HZ-8 tab (live/screen.h): the display every 500,
// 1000 or 2000 ms while the page is in front.
class HZ8LiveScreen : public live::LiveScreenPage {
    Q_OBJECT
public:
    HZ8LiveScreen(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12);
    ~HZ8LiveScreen() override;

    Ui_HZ8LiveScreen *form() const { return ui; }

private:
    Ui_HZ8LiveScreen *ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P12Protocol> p12;
};

#endif
