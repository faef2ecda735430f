#include "instruments/vn8mk2/vn8mk2_live_screen.h"

#include "device/p3_protocol.h"
#include "instruments/common/live_keypad.h"
#include "instruments/common/screen_image.h"
#include "ui_vn8mk2_live_screen.h"

#include <QDebug>
#include <QTimer>

namespace {

const int kRefreshMs = 1000;

} // namespace

VN8MK2LiveScreen::VN8MK2LiveScreen(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P22Protocol> p22protocol)
    : QWidget(nullptr), ui(new Ui_VN8MK2LiveScreen), p3(std::move(p3protocol)), p22(std::move(p22protocol)),
      m_timer(new QTimer)
{
    ui->setupUi(this);
    // Filled before it is connected, so that filling it calls nothing.
    ui->comboBox->addItem(tr("No automatic refresh"));
    ui->comboBox->addItem(tr("Refresh every 1000ms"));

    std::weak_ptr<P22Protocol> weak = p22;
    m_keys = new LiveKeyPad(
        LiveKeyPad::formButtons(this),
        [weak](int code) {
            if (auto p = weak.lock()) p->emulateKey(code);
        },
        this);

    connect(ui->button_enter, &QPushButton::clicked, this, &VN8MK2LiveScreen::enterButton);
    connect(ui->button_up, &QPushButton::clicked, this, &VN8MK2LiveScreen::upButton);
    connect(ui->button_down, &QPushButton::clicked, this, &VN8MK2LiveScreen::downButton);
    connect(ui->button_left, &QPushButton::clicked, this, &VN8MK2LiveScreen::leftButton);
    connect(ui->button_right, &QPushButton::clicked, this, &VN8MK2LiveScreen::rightButton);
    connect(ui->button_refresh, &QPushButton::clicked, this, &VN8MK2LiveScreen::refreshButton);
    connect(m_timer, &QTimer::timeout, this, &VN8MK2LiveScreen::getUnitScreenShot);
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &VN8MK2LiveScreen::setRefresh);
    if (p22) m_key_connection = connect(p22.get(), &P22Protocol::keyboardData, this, &VN8MK2LiveScreen::keyboardData);
}

VN8MK2LiveScreen::~VN8MK2LiveScreen()
{
    disconnect(m_key_connection);
    delete m_timer;
    delete ui;
}

void VN8MK2LiveScreen::upButton() { m_keys->press(LiveKeyPad::Up); }

void VN8MK2LiveScreen::downButton() { m_keys->press(LiveKeyPad::Down); }

void VN8MK2LiveScreen::leftButton() { m_keys->press(LiveKeyPad::Left); }

void VN8MK2LiveScreen::rightButton() { m_keys->press(LiveKeyPad::Right); }

void VN8MK2LiveScreen::enterButton() { m_keys->press(LiveKeyPad::Enter); }

void VN8MK2LiveScreen::refreshButton()
{
    // A tick or a click during a running download changes nothing.
    if (!m_ready || !p22) return;
    m_ready = false;
    const QByteArray bytes = screenimage::download(*p22);
    if (bytes.isEmpty()) {
        qDebug() << "error Download scrennshot";
    } else {
        // An image that does not load keeps the last one.
        const QPixmap screen = screenimage::fitted(bytes);
        if (!screen.isNull()) ui->label->setPixmap(screen);
    }
    m_ready = true;
}

void VN8MK2LiveScreen::getUnitScreenShot() { refreshButton(); }

void VN8MK2LiveScreen::setRefresh()
{
    if (ui->comboBox->currentIndex() == 1)
        m_timer->start(kRefreshMs);
    else
        m_timer->stop();
}

void VN8MK2LiveScreen::clearButtons() { m_keys->clear(); }

void VN8MK2LiveScreen::keyboardData(std::shared_ptr<P22_keyboard_data> key)
{
    if (key) m_keys->echo(int(key->key));
}
