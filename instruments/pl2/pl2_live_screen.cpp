#include "instruments/pl2/pl2_live_screen.h"

#include "app/console.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"
#include "instruments/common/live_keypad.h"
#include "instruments/common/screen_image.h"
#include "ui_pl2_live_screen.h"

#include <QTabWidget>
#include <QTimer>

namespace {

const int kIntervals[] = {0, 300, 500, 1000};
// The PL-2 sends its display with the transfer's option 0.
const unsigned kScreenOption = 0;

} // namespace

PL2LiveScreen::PL2LiveScreen(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P11Protocol> p11protocol)
    : QWidget(nullptr), ui(new Ui_PL2LiveScreen), p3(std::move(p3protocol)), p11(std::move(p11protocol)),
      m_timer(new QTimer(this))
{
    ui->setupUi(this);
    ui->comboBox->addItem(tr("No automatic refresh"));
    ui->comboBox->addItem(tr("Refresh every 300ms"));
    ui->comboBox->addItem(tr("Refresh every 500ms"));
    ui->comboBox->addItem(tr("Refresh every 1000ms"));
    ui->comboBox->setCurrentIndex(0);

    std::weak_ptr<P11Protocol> weak = p11;
    m_keys = new LiveKeyPad(
        LiveKeyPad::formButtons(this),
        [weak](int code) {
            if (auto p = weak.lock()) p->emulateKey(code);
        },
        this);

    connect(ui->button_up, &QPushButton::clicked, this, &PL2LiveScreen::upButton);
    connect(ui->button_down, &QPushButton::clicked, this, &PL2LiveScreen::downButton);
    connect(ui->button_left, &QPushButton::clicked, this, &PL2LiveScreen::leftButton);
    connect(ui->button_right, &QPushButton::clicked, this, &PL2LiveScreen::rightButton);
    connect(ui->button_enter, &QPushButton::clicked, this, &PL2LiveScreen::enterButton);
    connect(ui->button_refresh, &QPushButton::clicked, this, &PL2LiveScreen::refreshButton);
    connect(m_timer, &QTimer::timeout, this, &PL2LiveScreen::getScreenShot);
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PL2LiveScreen::setRefresh);
    if (p11) m_key_connection = connect(p11.get(), &P11Protocol::keyboardData, this, &PL2LiveScreen::keyboardData);
}

PL2LiveScreen::~PL2LiveScreen()
{
    disconnect(m_key_connection);
    m_timer->stop();
    delete ui;
}

QTabWidget *PL2LiveScreen::holder() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) return tabs;
    return nullptr;
}

int PL2LiveScreen::ownPage() const
{
    QTabWidget *tabs = holder();
    return tabs ? tabs->indexOf(const_cast<PL2LiveScreen *>(this)) : -1;
}

void PL2LiveScreen::tabPageChanged(int page)
{
    if (page >= 0 && page == ownPage())
        applyChoice();
    else
        m_timer->stop();
}

void PL2LiveScreen::upButton() { m_keys->press(LiveKeyPad::Up); }

void PL2LiveScreen::downButton() { m_keys->press(LiveKeyPad::Down); }

void PL2LiveScreen::leftButton() { m_keys->press(LiveKeyPad::Left); }

void PL2LiveScreen::rightButton() { m_keys->press(LiveKeyPad::Right); }

void PL2LiveScreen::enterButton() { m_keys->press(LiveKeyPad::Enter); }

bool PL2LiveScreen::takePicture()
{
    if (!p11) return false;
    const QByteArray bytes = screenimage::download(*p11, kScreenOption);
    if (bytes.isEmpty()) return false;
    // Bytes the image loader cannot read give an empty picture; the label scales
    // what it shows to its own size.
    ui->label->setPixmap(screenimage::decoded(bytes));
    return true;
}

void PL2LiveScreen::refreshButton()
{
    // A tick or a click during a running download changes nothing.
    if (m_busy) return;
    m_busy = true;
    takePicture();
    m_busy = false;
}

void PL2LiveScreen::getScreenShot()
{
    if (m_busy) return;
    m_busy = true;
    const bool ok = takePicture();
    m_busy = false;
    if (ok || !m_timer->isActive()) return;
    m_timer->stop();
    Console::log(DeviceUI::DEV_LOG,
                 tr("The PL-2 did not send its screen; the automatic refresh of the live screen was stopped."));
    ui->comboBox->setCurrentIndex(0);
}

void PL2LiveScreen::setRefresh()
{
    // A choice made while another page is in front takes effect when this one is shown.
    QTabWidget *tabs = holder();
    if (tabs && tabs->currentIndex() != ownPage()) {
        m_timer->stop();
        return;
    }
    applyChoice();
}

void PL2LiveScreen::applyChoice()
{
    const int choice = ui->comboBox->currentIndex();
    const int count = int(sizeof kIntervals / sizeof kIntervals[0]);
    if (choice == 0) {
        m_timer->stop();
        return;
    }
    if (choice < 0 || choice >= count) return;
    m_timer->start(kIntervals[choice]);
}

void PL2LiveScreen::keyboardData(std::shared_ptr<P11_keyboard_data> key)
{
    if (key) m_keys->echo(int(key->key));
}

void PL2LiveScreen::clearButtons() { m_keys->clear(); }
