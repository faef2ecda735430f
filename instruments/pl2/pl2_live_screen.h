#ifndef ORVANE_INSTRUMENTS_PL2_PL2_LIVE_SCREEN_H
#define ORVANE_INSTRUMENTS_PL2_PL2_LIVE_SCREEN_H

#include "instruments/common/live/screen.h"

#include <memory>

class P3Protocol;
class P11Protocol;
class Ui_PL2LiveScreen;

// The "Live screen" page of the PL-2 tab (live/screen.h): the display every 300,
// 500 or 1000 ms while the page is in front, shown as it came in a label that
// scales it. A timed fetch that fails ends the automatic refresh, so that a silent
// instrument does not hold the window up tick after tick.
class PL2LiveScreen : public live::LiveScreenPage {
    Q_OBJECT
public:
    PL2LiveScreen(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P11Protocol> p11);
    ~PL2LiveScreen() override;

    Ui_PL2LiveScreen *form() const { return ui; }

private:
    Ui_PL2LiveScreen *ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P11Protocol> p11;
};

#endif
