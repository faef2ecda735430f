#ifndef ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_LIVE_SCREEN_H
#define ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_LIVE_SCREEN_H

#include "instruments/common/live/screen.h"

#include <memory>

class P3Protocol;
class P22Protocol;
class Ui_VN8MK2LiveScreen;

// The "Live screen" page of the VN-8 Mk2 tab (live/screen.h): a remote key pad.
// The screen mirror, its Refresh button and its refresh choice are built but stay
// disabled and hidden: the screen is never fetched, and only the keys show.
class VN8MK2LiveScreen : public live::LiveScreenPage {
    Q_OBJECT
public:
    VN8MK2LiveScreen(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P22Protocol> p22);
    ~VN8MK2LiveScreen() override;

    Ui_VN8MK2LiveScreen *form() const { return ui; }

private:
    Ui_VN8MK2LiveScreen *ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P22Protocol> p22;
};

#endif
