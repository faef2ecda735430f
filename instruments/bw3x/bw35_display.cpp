/*
 * Shows the instrument's screen and forwards button presses to it. A timer, a button click or both
 * lead to deviceScreen, which reads the bitmap, converts it and draws it enlarged. The timer runs
 * only while the page is visible and the combo box is off its first entry, and startTimer is the
 * one place that starts it. A failed read sets the combo box back to that first entry, which ends
 * the polling.
 */
#include "instruments/bw3x/bw35_display.h"

#include "app/console.h"
#include "device/pxx_wait.h"
#include "deviceui/device_ui.h"

#include "ui_bw35_display.h"

#include <QPixmap>
#include <QTimer>

#include <cstring>

namespace {

// Milliseconds, indexed by the combo box entry: entry 0 means no refresh, entry 3 polls four times
// a second. The order must follow the form's list.
const int kIntervals[] = {0, 1000, 500, 250};

} // namespace

BW35Display::BW35Display(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P4Protocol> p4protocol)
    : ui(new Ui_BW35Display), m_timer(new QTimer(this)), p3(std::move(p3protocol)), p4(std::move(p4protocol))
{
    ui->setupUi(this);
    ui->image_label->setBackgroundRole(QPalette::Base);
    ui->image_label->setAlignment(Qt::AlignCenter);
    ui->image_scroll_area->setBackgroundRole(QPalette::Dark);
    connect(m_timer, &QTimer::timeout, this, &BW35Display::deviceScreen);
    connect(ui->btn_short, &QPushButton::clicked, this, &BW35Display::shortButtonClick);
    connect(ui->btn_long, &QPushButton::clicked, this, &BW35Display::longButtonClick);
}

BW35Display::~BW35Display()
{
    // Stopped and deleted before the form, because the timer's slot uses the form's widgets.
    m_timer->stop();
    delete m_timer;
    delete ui;
}

QImage BW35Display::screenImage(const P4Protocol::Screen &screen)
{
    QImage img(128, 64, QImage::Format_Mono);
    // One row is 128 / 8 = 16 bytes, so row 2 starts at byte 32 and the whole screen takes 1024
    // bytes. Rows are copied singly because QImage decides where its own lines lie.
    for (int y = 0; y < 64; ++y) std::memcpy(img.scanLine(y), screen.data + 16 * y, 16);
    // A set bit (index 1) is drawn black, as on the instrument.
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return img;
}

void BW35Display::deviceScreen()
{
    // A poll during another command's wait asks once that is over, if it still runs.
    if (PXXWait::idleLoopActive()) {
        // The timer is checked again when the wait ends, as the page may have been hidden or the
        // refresh turned off meanwhile.
        PXXWait::callWhenDone(this, "deviceScreen", [this] {
            if (m_timer->isActive()) deviceScreen();
        });
        return;
    }
    P4Protocol::Screen screen;
    std::memset(&screen, 0, sizeof screen);
    if (!p4 || !p4->getScreen(screen)) {
        // The picture stays; polling a screen that does not answer only blocks the console.
        if (m_timer->isActive() || ui->comboBox->currentIndex() != 0) {
            // Logged only if a refresh was on, so a failed single read after a button press stays
            // silent.
            ui->comboBox->setCurrentIndex(0);
            Console::log(DeviceUI::DEV_LOG, tr("The instrument's screen could not be read; refreshing is off.\n"));
        }
        m_timer->stop();
        return;
    }
    m_screen = screenImage(screen);
    // Whole pixels, no smoothing: the screen's dots stay sharp.
    ui->image_label->setPixmap(QPixmap::fromImage(
        m_screen.scaled(m_screen.size() * kMagnification, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void BW35Display::shortButtonClick()
{
    if (p4) p4->sendEvent(P4Protocol::ShortPress);
    deviceScreen();
}

void BW35Display::longButtonClick()
{
    if (p4) p4->sendEvent(P4Protocol::LongPress);
    deviceScreen();
}

void BW35Display::startTimer()
{
    const int index = ui->comboBox->currentIndex();
    // Stopping first lets one function serve for a new rate, for "off" and for a hidden page.
    m_timer->stop();
    if (index > 0 && index < int(sizeof kIntervals / sizeof kIntervals[0]) && isVisible()) {
        m_timer->setInterval(kIntervals[index]);
        m_timer->start();
    }
}

void BW35Display::on_comboBox_currentIndexChanged(int) { startTimer(); }

void BW35Display::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startTimer();
}

void BW35Display::hideEvent(QHideEvent *event)
{
    // No polling of a page nobody sees.
    m_timer->stop();
    QWidget::hideEvent(event);
}
