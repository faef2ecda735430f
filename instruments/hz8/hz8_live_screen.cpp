#include "instruments/hz8/hz8_live_screen.h"

#include "device/p3_protocol.h"
#include "instruments/common/live_keypad.h"
#include "instruments/common/screen_image.h"
#include "ui_hz8_live_screen.h"

#include <QTimer>

namespace {

const int kIntervals[] = {0, 500, 1000, 2000};

} // namespace

HZ8LiveScreen::HZ8LiveScreen(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P12Protocol> p12protocol)
    : QWidget(nullptr), ui(new Ui_HZ8LiveScreen), p3(std::move(p3protocol)), p12(std::move(p12protocol)),
      m_timer(new QTimer)
{
    ui->setupUi(this);
    ui->comboBox->addItem(tr("No automatic refresh"));
    ui->comboBox->addItem(tr("Refresh every 500ms"));
    ui->comboBox->addItem(tr("Refresh every 1000ms"));
    ui->comboBox->addItem(tr("Refresh every 2000ms"));
    ui->comboBox->setCurrentIndex(0);

    LiveKeyPad::Buttons buttons;
    buttons.up = ui->button_up;
    buttons.down = ui->button_down;
    buttons.left = ui->button_left;
    buttons.right = ui->button_right;
    buttons.enter = ui->button_enter;
    std::weak_ptr<P12Protocol> weak = p12;
    m_keys = new LiveKeyPad(
        buttons,
        [weak](int code) {
            if (auto p = weak.lock()) p->emulateKey(code);
        },
        this);

    connect(ui->button_enter, &QPushButton::clicked, this, &HZ8LiveScreen::enterButton);
    connect(ui->button_up, &QPushButton::clicked, this, &HZ8LiveScreen::upButton);
    connect(ui->button_down, &QPushButton::clicked, this, &HZ8LiveScreen::downButton);
    connect(ui->button_left, &QPushButton::clicked, this, &HZ8LiveScreen::leftButton);
    connect(ui->button_right, &QPushButton::clicked, this, &HZ8LiveScreen::rightButton);
    connect(ui->button_refresh, &QPushButton::clicked, this, &HZ8LiveScreen::refreshButton);
    connect(m_timer, &QTimer::timeout, this, &HZ8LiveScreen::getUnitScreenShot);
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &HZ8LiveScreen::setRefresh);
    if (p12) m_key_connection = connect(p12.get(), &P12Protocol::keyboardData, this, &HZ8LiveScreen::keyboardData);
}

HZ8LiveScreen::~HZ8LiveScreen()
{
    disconnect(m_key_connection);
    delete m_timer;
    delete ui;
}

void HZ8LiveScreen::tabPageChanged(int page)
{
    if (page == kPage)
        applyChoice();
    else
        m_timer->stop();
}

void HZ8LiveScreen::upButton() { m_keys->press(LiveKeyPad::Up); }

void HZ8LiveScreen::downButton() { m_keys->press(LiveKeyPad::Down); }

void HZ8LiveScreen::leftButton() { m_keys->press(LiveKeyPad::Left); }

void HZ8LiveScreen::rightButton() { m_keys->press(LiveKeyPad::Right); }

void HZ8LiveScreen::enterButton() { m_keys->press(LiveKeyPad::Enter); }

void HZ8LiveScreen::refreshButton()
{
    // A tick or a click during a running download changes nothing.
    if (!m_ready || !p12) return;
    m_ready = false;
    const QPixmap screen = screenimage::fitted(screenimage::download(*p12));
    // A failed transfer or an image that does not load keeps the last one.
    if (!screen.isNull()) ui->label->setPixmap(screen);
    m_ready = true;
}

void HZ8LiveScreen::getUnitScreenShot() { refreshButton(); }

void HZ8LiveScreen::setRefresh() { applyChoice(); }

void HZ8LiveScreen::applyChoice()
{
    const int choice = ui->comboBox->currentIndex();
    const int interval = choice > 0 && choice < int(sizeof kIntervals / sizeof kIntervals[0]) ? kIntervals[choice] : 0;
    if (interval <= 0) {
        m_timer->stop();
        return;
    }
    m_timer->start(interval);
}

void HZ8LiveScreen::clearButtons() { m_keys->clear(); }

void HZ8LiveScreen::keyboardData(std::shared_ptr<P12_keyboard_data> key)
{
    if (key) m_keys->echo(int(key->key));
}
