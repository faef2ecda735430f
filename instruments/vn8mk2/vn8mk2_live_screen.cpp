/*
 * Wires the key pad page to the protocol object: pressed keys go out through one callback and the
 * protocol's keyboard signal is followed, while the picture controls are set up and then hidden.
 */
#include "instruments/vn8mk2/vn8mk2_live_screen.h"

#include "device/p3_protocol.h"
#include "instruments/common/live/screen_image.h"
#include "protocols/p22_protocol.h"
#include "ui_vn8mk2_live_screen.h"

VN8MK2LiveScreen::VN8MK2LiveScreen(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P22Protocol> p22protocol)
    : ui(new Ui_VN8MK2LiveScreen), p3(std::move(p3protocol)), p22(std::move(p22protocol))
{
    ui->setupUi(this);
    Style style;
    style.intervals = {1000};
    // The callbacks hold a weak reference, so they alone never keep the protocol alive.
    std::weak_ptr<P22Protocol> weak = p22;
    start(
        style,
        [weak] {
            auto p = weak.lock();
            return p ? live::downloadScreen(*p) : QByteArray();
        },
        [weak](int code) {
            if (auto p = weak.lock()) p->emulateKey(code);
        });
    followKeys(p22.get(), &P22Protocol::keyboardData);
    // The mirror never acts: its picture, Refresh and refresh choice are not shown.
    ui->widget_3->hide();
    ui->frame_2->hide();
}

VN8MK2LiveScreen::~VN8MK2LiveScreen() { delete ui; }
