#include "instruments/pl2/pl2_live_screen.h"

#include "device/p3_protocol.h"
#include "instruments/common/live/screen_image.h"
#include "protocols/p11_protocol.h"
#include "ui_pl2_live_screen.h"

namespace {

// The PL-2 sends its display with the transfer's option 0.
const unsigned kScreenOption = 0;

} // namespace

PL2LiveScreen::PL2LiveScreen(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P11Protocol> p11protocol)
    : ui(new Ui_PL2LiveScreen), p3(std::move(p3protocol)), p11(std::move(p11protocol))
{
    ui->setupUi(this);
    Style style;
    style.intervals = {300, 500, 1000};
    style.labelScales = true;
    style.silentText = tr("The PL-2 did not send its screen; the automatic refresh of the live screen was stopped.");
    std::weak_ptr<P11Protocol> weak = p11;
    start(
        style,
        [weak] {
            auto p = weak.lock();
            return p ? live::downloadScreen(*p, kScreenOption) : QByteArray();
        },
        [weak](int code) {
            if (auto p = weak.lock()) p->emulateKey(code);
        });
    followKeys(p11.get(), &P11Protocol::keyboardData);
}

PL2LiveScreen::~PL2LiveScreen() { delete ui; }
