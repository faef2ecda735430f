#include "instruments/common/live/screen.h"

#include "app/console.h"
#include "device/pxx_wait.h"
#include "deviceui/device_ui.h"
#include "instruments/common/live/keypad.h"
#include "instruments/common/live/screen_image.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

namespace live {

LiveScreenPage::LiveScreenPage() : QWidget(nullptr), m_timer(new QTimer(this)) {}

LiveScreenPage::~LiveScreenPage()
{
    disconnect(m_key_connection);
    m_timer->stop();
}

void LiveScreenPage::start(const Style &style, Download download, Press press)
{
    m_style = style;
    m_download = std::move(download);
    m_choice = findChild<QComboBox *>(QStringLiteral("comboBox"));
    m_label = findChild<QLabel *>(QStringLiteral("label"));
    // Filled before it is connected, so that filling it starts nothing.
    m_choice->addItem(tr("No automatic refresh"));
    for (int ms : m_style.intervals) m_choice->addItem(tr("Refresh every %1ms").arg(ms));
    m_choice->setCurrentIndex(0);

    m_keys = new LiveKeyPad(LiveKeyPad::formButtons(this), std::move(press), this);
    const LiveKeyPad::Buttons b = LiveKeyPad::formButtons(this);
    const std::pair<QAbstractButton *, int> keys[] = {{b.up, LiveKeyPad::Up},
                                                      {b.down, LiveKeyPad::Down},
                                                      {b.left, LiveKeyPad::Left},
                                                      {b.right, LiveKeyPad::Right},
                                                      {b.enter, LiveKeyPad::Enter}};
    for (const auto &k : keys)
        if (k.first)
            connect(k.first, &QAbstractButton::clicked, m_keys, [this, code = k.second] { m_keys->press(code); });
    if (auto *button = findChild<QAbstractButton *>(QStringLiteral("button_refresh")))
        connect(button, &QAbstractButton::clicked, this, &LiveScreenPage::refresh);
    connect(m_timer, &QTimer::timeout, this, &LiveScreenPage::tick);
    connect(m_choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LiveScreenPage::choiceChanged);
}

QTabWidget *LiveScreenPage::holder() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) return tabs;
    return nullptr;
}

int LiveScreenPage::ownPage() const
{
    QTabWidget *tabs = holder();
    return tabs ? tabs->indexOf(const_cast<LiveScreenPage *>(this)) : -1;
}

void LiveScreenPage::tabPageChanged(int page)
{
    if (page >= 0 && page == ownPage())
        applyChoice();
    else
        m_timer->stop();
}

bool LiveScreenPage::takePicture()
{
    const QByteArray bytes = m_download ? m_download() : QByteArray();
    if (bytes.isEmpty()) return false;
    if (m_style.labelScales) {
        // Bytes the image loader cannot read give an empty picture.
        m_label->setPixmap(live::decodedScreen(bytes));
    } else {
        // An image that does not load keeps the last one.
        const QPixmap screen = live::fittedScreen(bytes);
        if (!screen.isNull()) m_label->setPixmap(screen);
    }
    return true;
}

void LiveScreenPage::refresh()
{
    // A tick or a click during a running download changes nothing.
    if (m_busy) return;
    m_busy = true;
    takePicture();
    m_busy = false;
}

void LiveScreenPage::tick()
{
    if (m_busy) return;
    // A tick during another command's wait fetches once that is over, if the
    // refresh still runs.
    if (PXXWait::idleLoopActive()) {
        PXXWait::callWhenDone(this, "tick", [this] {
            if (m_timer->isActive()) tick();
        });
        return;
    }
    m_busy = true;
    const bool ok = takePicture();
    m_busy = false;
    if (ok || m_style.silentText.isEmpty() || !m_timer->isActive()) return;
    // A silent instrument would hold the window up tick after tick.
    m_timer->stop();
    Console::log(DeviceUI::DEV_LOG, m_style.silentText);
    m_choice->setCurrentIndex(0);
}

void LiveScreenPage::choiceChanged()
{
    // A choice made while another page is in front takes effect when this one is shown.
    QTabWidget *tabs = holder();
    if (tabs && tabs->currentIndex() != ownPage()) {
        m_timer->stop();
        return;
    }
    applyChoice();
}

void LiveScreenPage::applyChoice()
{
    const int choice = m_choice->currentIndex();
    if (choice <= 0 || choice > m_style.intervals.size()) {
        m_timer->stop();
        return;
    }
    m_timer->start(m_style.intervals[choice - 1]);
}

void LiveScreenPage::echo(int code) { m_keys->echo(code); }

} // namespace live
