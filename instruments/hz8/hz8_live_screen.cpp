/*
 * Gives the base live page its refresh intervals, a display download and a key sender for the
 * HZ-8.
 */
#include "instruments/hz8/hz8_live_screen.h"

#include "device/p3_protocol.h"
#include "instruments/common/live/screen_image.h"
#include "protocols/p12_protocol.h"
#include "ui_hz8_live_screen.h"

HZ8LiveScreen::HZ8LiveScreen(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P12Protocol> p12protocol)
    : ui(new Ui_HZ8LiveScreen), p3(std::move(p3protocol)), p12(std::move(p12protocol))
{
    ui->setupUi(this);
    Style style;
    style.intervals = {500, 1000, 2000};
    // The callbacks do not keep the protocol alive: once it is gone, a download returns an empty
    // array and a key press is dropped.
    std::weak_ptr<P12Protocol> weak = p12;
    start(
        style,
        [weak] {
            auto p = weak.lock();
            return p ? live::downloadScreen(*p) : QByteArray();
        },
        [weak](int code) {
            if (auto p = weak.lock()) p->emulateKey(code);
        });
    followKeys(p12.get(), &P12Protocol::keyboardData);
}

HZ8LiveScreen::~HZ8LiveScreen() { delete ui; }
