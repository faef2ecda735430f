#include "app/device_panel.h"

#include "app/console.h"
#include "app/orv_application.h"
#include "device/protocol.h"
#include "device/pxx_device.h"
#include "device/pxx_wait.h"
#include "deviceui/device_ui.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// ---- The generated form under another name ---------------------------------
// The generated form class takes the name of the hand-written one in the header,
// which other folders include without the generated header (a build matter, so
// no benchmark). copyForm below lists its members; a member it misses stays
// null: tests/app/test_device_panel.cpp, DevicePanelForm.EveryMemberIsTheFormsObjectOfItsName
// and SetupBuildsTheSharedForm, pin each member and retranslateUi.
#define Ui_DevicePanel Ui_DevicePanelGenerated
#include "ui_device_panel.h"
#undef Ui_DevicePanel
// ---- end of the generated form's other name ---------------------------------

namespace {

// Either way between the generated form and ours: the same members by name.
template <class From, class To>
void copyForm(const From &from, To &to)
{
    to.verticalLayout = from.verticalLayout;
    to.tab_widget = from.tab_widget;
    to.base_tab = from.base_tab;
    to.horizontalLayout = from.horizontalLayout;
    to.splitter = from.splitter;
    to.commands_panel = from.commands_panel;
    to.gridLayout = from.gridLayout;
    to.commands_box = from.commands_box;
    to.summary_tab_widget = from.summary_tab_widget;
    to.dev_summary_tab = from.dev_summary_tab;
    to.verticalLayout_4 = from.verticalLayout_4;
    to.summary_box = from.summary_box;
    to.verticalLayout_2 = from.verticalLayout_2;
    to.device_summary = from.device_summary;
    to.refresh_button = from.refresh_button;
    to.spect_summary_tab = from.spect_summary_tab;
    to.verticalLayout_6 = from.verticalLayout_6;
    to.groupBox = from.groupBox;
    to.verticalLayout_5 = from.verticalLayout_5;
    to.spectrum_summary = from.spectrum_summary;
    to.meas_progress = from.meas_progress;
}

QString deviceLine(const QString &name, const char *what)
{
    // The name comes from the connection string, i.e. from outside.
    return QStringLiteral("Device '") + Console::escape(name) + QStringLiteral("': ") + QLatin1String(what) +
           QLatin1Char('\n');
}

// Backs out of a window as Escape would: a box's escape answer, a dialog
// rejected, another window closed; a progress dialog stays with its run.
void backOutOf(QWidget *w);

// Which panel each window belongs to. A window inside a panel, or parented to a
// window of one, is that panel's; a window shown without such a parent belongs to
// the panel whose code runs at that moment: the panel of the object that receives
// the innermost event being delivered that runs code (a click, a timer, a queued
// call, a device event, a protocol's signal) where the window shows. Tabs then
// need no parent for their windows.
//
// The events being delivered are the application object's (OrvApplication, on
// every event dispatcher): nothing is looked up per event, only when a window
// shows.
class WindowOwners : public QObject {
public:
    static WindowOwners &instance()
    {
        static WindowOwners *owners = new WindowOwners(QCoreApplication::instance());
        return *owners;
    }

    void add(DevicePanel *panel)
    {
        m_panels.push_back(panel);
        // The tab's protocols are registered by then. The device lets go of them
        // when the line ends, before the panel hears of it, while what their
        // workers queued still reaches the tab.
        connect(panel, &DevicePanel::statusChanged, this, [this, panel](int status) {
            if (status != DevicePanel::CONNECTED) return;
            std::vector<QPointer<QObject>> &known = m_protocols[panel];
            for (const std::shared_ptr<Protocol> &p : panel->device()->protocols()) known.emplace_back(p.get());
        });
    }
    void remove(DevicePanel *panel)
    {
        m_panels.erase(std::remove(m_panels.begin(), m_panels.end(), panel), m_panels.end());
        m_protocols.erase(panel);
    }

    DevicePanel *ownerOf(const QObject *o) const
    {
        ++m_lookups;
        for (; o; o = o->parent()) {
            if (auto *panel = qobject_cast<const DevicePanel *>(o)) return const_cast<DevicePanel *>(panel);
            if (o->isWidgetType()) {
                const auto found = m_windows.constFind(static_cast<const QWidget *>(o));
                if (found != m_windows.constEnd()) return found.value();
            }
            for (DevicePanel *panel : m_panels)
                if (panel->device() == o || drives(panel, o)) return panel;
        }
        return nullptr;
    }

    quint64 lookups() const { return m_lookups; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            shown(static_cast<QWidget *>(watched));
        return false;
    }

private:
    explicit WindowOwners(QObject *parent) : QObject(parent)
    {
        if (!qobject_cast<OrvApplication *>(QCoreApplication::instance()))
            qWarning(
                "Windows without a parent belong to no device panel: the application object is no OrvApplication.");
        qApp->installEventFilter(this);
    }

    // The objects the panel's device drives, which hand its events to the tab.
    bool drives(const DevicePanel *panel, const QObject *o) const
    {
        for (const std::shared_ptr<Protocol> &p : panel->device()->protocols())
            if (p.get() == o) return true;
        const auto known = m_protocols.find(panel);
        if (known == m_protocols.end()) return false;
        return std::any_of(known->second.begin(), known->second.end(),
                           [o](const QPointer<QObject> &p) { return p == o; });
    }

    // The events whose handling runs a tab's code.
    static bool startsCode(QEvent::Type t)
    {
        switch (t) {
        case QEvent::Timer:
        case QEvent::MetaCall:
        case QEvent::SockAct:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close: return true;
        default: return t >= QEvent::User;
        }
    }

    // The panel whose code runs: that of the innermost delivery that runs code
    // (none: somebody else's code, whatever panel's runs below it). A receiver
    // its own handler deleted says nothing; the delivery around it does.
    DevicePanel *running() const
    {
        const std::vector<OrvApplication::Delivery> &deliveries = OrvApplication::deliveries();
        for (auto d = deliveries.rbegin(); d != deliveries.rend(); ++d)
            if (startsCode(d->type) && d->receiver) return ownerOf(d->receiver);
        return nullptr;
    }

    void shown(QWidget *w)
    {
        if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Desktop) return;
        DevicePanel *owner = ownerOf(w);
        if (!owner) {
            // The window that hosts panels is nobody's.
            if (w->findChild<DevicePanel *>()) return;
            owner = running();
            if (!owner) return;
            if (!m_windows.contains(w))
                connect(w, &QObject::destroyed, this, [this, w] { m_windows.remove(w); });
            m_windows.insert(w, owner);
        }
        if (owner->retired()) backOutLater(w);
    }

    // A window a retired panel's tab still opens says nothing more about the
    // instrument. Queued: the window's own loop is not running yet.
    static void backOutLater(QWidget *w)
    {
        QTimer::singleShot(0, w, [w] { backOutOf(w); });
    }

    std::vector<DevicePanel *> m_panels;
    std::map<const DevicePanel *, std::vector<QPointer<QObject>>> m_protocols;
    QHash<const QWidget *, QPointer<DevicePanel>> m_windows;
    mutable quint64 m_lookups = 0;
};

// The panel's own windows that hold a modal event loop (or may, once shown).
std::vector<QWidget *> modalWindowsOf(const DevicePanel *panel, bool all = false)
{
    std::vector<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const bool holdsLoop = w->windowModality() != Qt::NonModal || w->windowType() == Qt::Popup;
        if (w->isVisible() && w->isWindow() && (holdsLoop || all) && WindowOwners::instance().ownerOf(w) == panel)
            out.push_back(w);
    }
    return out;
}

} // namespace

QAbstractButton *escapeAnswer(QMessageBox *box)
{
    if (QAbstractButton *b = box->escapeButton()) return b;
    const QList<QAbstractButton *> buttons = box->buttons();
    if (buttons.size() == 1) return buttons.first();
    if (QAbstractButton *b = box->button(QMessageBox::Cancel)) return b;
    for (auto role : {QMessageBox::RejectRole, QMessageBox::NoRole})
        for (QAbstractButton *b : buttons)
            if (box->buttonRole(b) == role) return b;
    return nullptr;
}

namespace {

void backOutOf(QWidget *w)
{
    if (!w || !w->isVisible() || qobject_cast<QProgressDialog *>(w)) return;
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        if (QAbstractButton *escape = escapeAnswer(box))
            escape->click();
        else
            box->reject();
    } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
        dialog->reject();
    } else {
        w->close();
    }
}

// Deletes retired panels when nothing of theirs can be on the stack. The first
// look comes from a timer, later ones also each time the event loop is about to
// wait for events. Only the outermost loop (level 1, or level 0 where a test runs
// events itself) is ever about to wait with no slot of a tab below it; inside a
// pump or a window's own loop the panel waits.
class PanelReaper : public QObject {
public:
    static PanelReaper &instance()
    {
        static PanelReaper *reaper = new PanelReaper(QCoreApplication::instance());
        return *reaper;
    }

    void add(DevicePanel *panel)
    {
        m_panels.push_back(panel);
        if (!m_idle) {
            if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(thread()))
                m_idle = connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { reap(true); });
        }
        m_timer.start(0);
    }

private:
    explicit PanelReaper(QObject *parent) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { reap(false); });
    }

    static bool safe(const DevicePanel *panel, bool idle)
    {
        const int level = QThread::currentThread()->loopLevel();
        if (level > 1 || (level == 1 && !idle)) return false;
        return !PXXWait::pumpActive() && modalWindowsOf(panel).empty();
    }

    void reap(bool idle)
    {
        std::vector<QPointer<DevicePanel>> keep;
        std::vector<QPointer<DevicePanel>> due;
        for (const QPointer<DevicePanel> &p : m_panels) {
            if (!p) continue;
            (safe(p, idle) ? due : keep).push_back(p);
        }
        m_panels = std::move(keep);
        for (const QPointer<DevicePanel> &p : due) delete p.data();
        if (m_panels.empty()) {
            disconnect(m_idle);
            m_idle = QMetaObject::Connection();
            m_timer.stop();
        } else if (!m_timer.isActive()) {
            m_timer.start(10);
        }
    }

    std::vector<QPointer<DevicePanel>> m_panels;
    QMetaObject::Connection m_idle;
    QTimer m_timer;
};

// Holds the commands box: as high as its buttons when the window has the room,
// lower (scrolling) when it has not, and always as wide as the buttons with the
// scroll bar beside them.
class CommandsScroll : public QScrollArea {
public:
    explicit CommandsScroll(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    void hold(QWidget *contents)
    {
        setWidget(contents);
        contents->setAutoFillBackground(false);
        contents->installEventFilter(this);
    }

    QSize sizeHint() const override { return around(widget() ? widget()->sizeHint() : QSize()); }

    QSize minimumSizeHint() const override
    {
        const QSize least = widget() ? widget()->minimumSizeHint() : QSize();
        // A few rows of buttons stay in sight.
        return around(QSize(least.width(), std::min(least.height(), 6 * fontMetrics().height())));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The tab lays its buttons out after the form was built.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    QSize around(QSize inner) const
    {
        const int frame = 2 * frameWidth();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
        return QSize(std::max(0, inner.width()) + frame + bar, std::max(0, inner.height()) + frame);
    }
};

// A summary list keeps a few rows in sight whatever the buttons below need.
void keepRows(QTreeWidget *list, int rows)
{
    const int row = list->fontMetrics().height() + 4;
    list->setMinimumHeight(list->header()->sizeHint().height() + rows * row + 2 * list->frameWidth());
}

// A summary list as wide as its columns' texts, so that its names and values show
// whole beside the spectrum; it follows each refresh and each row opened. The names
// are always whole; only a value wider than the bound scrolls sideways. The texts,
// not the sections, decide: a stretched last section would widen the list without end.
void keepColumnsInView(QTreeWidget *list)
{
    auto fit = [list] {
        // A flat list keeps no room for branches it does not have.
        bool nested = false;
        for (int i = 0; i < list->topLevelItemCount() && !nested; ++i) nested = list->topLevelItem(i)->childCount() > 0;
        if (list->rootIsDecorated() != nested) list->setRootIsDecorated(nested);
        const QAbstractItemView *view = list;
        QHeaderView *header = list->header();
        int want = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        const int last = list->columnCount() - 1;
        for (int c = 0; c <= last; ++c) {
            int need = std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
            if (c < last) {
                // A name column widens to its widest name (an opened row's too) and
                // otherwise keeps the width it was given.
                if (header->sectionSize(c) < need) header->resizeSection(c, need);
                need = std::max(need, header->sectionSize(c));
            } else {
                need = std::min(need, Ui_DevicePanel::kSummaryWidthChars * list->fontMetrics().averageCharWidth());
            }
            want += need;
        }
        list->setMinimumWidth(want);
    };
    // When a refresh sized the columns to their texts, and once rows or values
    // changed and the list laid them out (not on a reset: the list's own end
    // resets its model). One fit waits at a time, however many rows and values a
    // burst of records changed before it ran: the next event never queues behind
    // a fit per change.
    QObject::connect(list->header(), &QHeaderView::sectionResized, list, fit);
    auto *fitter = new QObject(list);
    fitter->setObjectName(QStringLiteral("summary_fit"));
    auto pending = std::make_shared<bool>(false);
    auto later = [fitter, fit, pending] {
        if (*pending) return;
        *pending = true;
        QMetaObject::invokeMethod(
            fitter,
            [fit, pending] {
                *pending = false;
                fit();
            },
            Qt::QueuedConnection);
    };
    QAbstractItemModel *model = list->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, list, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, list, later);
    QObject::connect(list, &QTreeWidget::itemExpanded, list, later);
    fit(); // an empty list too
}

// A tab on a laptop screen: the command buttons stand beside the summary, so that
// the summary has the column's whole height for the rows read while measuring and
// shows its values whole; the buttons scroll when there is too little, and the
// form's edge and the summary pages give their group boxes no margin of their own
// (the main window's and the summary's tabs frame them).
void fitLaptopScreen(Ui_DevicePanelGenerated &form)
{
    form.verticalLayout->setContentsMargins(0, 0, 0, 0);
    form.verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    form.verticalLayout_6->setContentsMargins(0, 0, 0, 0);
    keepRows(form.device_summary, 4);
    keepRows(form.spectrum_summary, 4);
    keepColumnsInView(form.device_summary);
    keepColumnsInView(form.spectrum_summary);

    auto *scroll = new CommandsScroll(form.commands_panel);
    scroll->setObjectName(QStringLiteral("commands_scroll"));
    auto *contents = new QWidget();
    auto *column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 0);
    form.gridLayout->removeWidget(form.commands_box);
    column->addWidget(form.commands_box);
    column->addStretch(1);
    scroll->hold(contents);
    form.gridLayout->removeWidget(form.summary_tab_widget);
    form.gridLayout->removeWidget(form.meas_progress);
    form.gridLayout->addWidget(form.summary_tab_widget, 0, 0);
    form.gridLayout->addWidget(form.meas_progress, 1, 0);
    form.gridLayout->addWidget(scroll, 0, 1, 2, 1);
    form.gridLayout->setRowStretch(0, 1);
    form.gridLayout->setColumnStretch(0, 1);
}

} // namespace

void Ui_DevicePanel::setupUi(QWidget *form)
{
    Ui_DevicePanelGenerated generated;
    generated.setupUi(form);
    fitLaptopScreen(generated);
    copyForm(generated, *this);
}

void Ui_DevicePanel::retranslateUi(QWidget *form)
{
    Ui_DevicePanelGenerated generated;
    copyForm(*this, generated);
    generated.retranslateUi(form);
}

DevicePanel::DevicePanel() : m_device(new PXXDevice())
{
    WindowOwners::instance().add(this);
    // The device reports from its connection thread.
    connect(m_device, &PXXDevice::connected, this, &DevicePanel::deviceConnected, Qt::QueuedConnection);
    connect(m_device, &PXXDevice::connectionError, this, &DevicePanel::deviceConnectionError,
            Qt::QueuedConnection);
    connect(m_device, &PXXDevice::disconnected, this, &DevicePanel::deviceDisconnected, Qt::QueuedConnection);
}

DevicePanel::~DevicePanel()
{
    WindowOwners::instance().remove(this);
    disconnect(m_device, nullptr, this, nullptr);
    // Closes a connection that is still open; its protocols are released first.
    delete m_device;
    m_device = nullptr;
    delete m_device_ui;
    m_device_ui = nullptr;
    // A close, a Disconnect or a restart deletes the panel before the device's
    // report of the end arrives: the line is written here then.
    if (m_started && m_status != NOT_CONNECTED) logEnd();
}

bool DevicePanel::init(const QString &conn_str, Flags flags)
{
    m_flags = flags;
    setStatus(CONNECTING);
    m_started = m_device->connect(conn_str);
    if (m_started) m_connected_name = name();
    return m_started;
}

void DevicePanel::logEnd()
{
    if (m_end_logged) return;
    m_end_logged = true;
    Console::log("MAIN", deviceLine(m_connected_name, "DISCONNECTED."));
}

void DevicePanel::retire()
{
    if (m_retired) return;
    m_retired = true;
    // Inner windows first: each answer ends the loop its opener waits in. A
    // progress dialog belongs to a run that ends when its calls fail.
    std::vector<QWidget *> windows = modalWindowsOf(this, true);
    std::reverse(windows.begin(), windows.end());
    std::vector<QPointer<QWidget>> open(windows.begin(), windows.end());
    for (const QPointer<QWidget> &w : open) backOutOf(w);
    PanelReaper::instance().add(this);
}

void DevicePanel::disconnectDevice()
{
    if (m_status == CONNECTED) m_device->disconnect();
}

QString DevicePanel::name() const { return m_device ? m_device->name() : QString(); }

const QString &DevicePanel::connString() const { return m_device->connString(); }

quint64 DevicePanel::ownershipLookups() { return WindowOwners::instance().lookups(); }

void DevicePanel::setStatus(int status)
{
    m_status = status;
    emit statusChanged(status);
}

void DevicePanel::deviceConnected()
{
    // The tab's first reads must not go into another command's wait.
    if (PXXWait::idleLoopActive()) {
        PXXWait::callWhenDone(this, "deviceConnected");
        return;
    }
    DeviceUI::MatchStatus match = DeviceUI::NoTab;
    if (m_flags == Flags()) m_device_ui = DeviceUI::match(*m_device, &match);

    if (match == DeviceUI::RegistrationFailed) {
        // The factory released what it had registered; a connected instrument
        // without its tab would only look usable.
        const QString name = this->name();
        setStatus(NOT_CONNECTED);
        Console::log("MAIN", deviceLine(name, "DEVICE TAB FAILED, disconnecting."));
        m_device->disconnect();
        retire();
        return;
    }

    if (m_device_ui) {
        auto *layout = new QVBoxLayout();
        m_device_ui->setParent(this);
        m_device_ui->createUI(*this);
        m_device_ui->postCreateUI(*this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_device_ui);
        setLayout(layout);
    }
    setStatus(CONNECTED);
    Console::log("MAIN", deviceLine(m_connected_name, "CONNECTED."));
}

void DevicePanel::deviceConnectionError()
{
    setStatus(NOT_CONNECTED);
    QString line = deviceLine(name(), "CONNECTION ERROR.");
    const QString reason = m_device->openError().trimmed();
    if (!reason.isEmpty()) line.insert(line.size() - 1, QLatin1Char(' ') + Console::escape(reason));
    Console::log("MAIN", line);
    retire();
}

void DevicePanel::deviceDisconnected()
{
    // A line that ended before the instrument identified itself never had a tab:
    // an empty page would stay for good.
    const bool unidentified = m_status == CONNECTING;
    setStatus(NOT_CONNECTED);
    if (unidentified && !m_end_logged) {
        m_end_logged = true;
        Console::log("MAIN", deviceLine(m_connected_name, "DISCONNECTED. The instrument did not identify itself."));
    }
    logEnd();
    if (m_device_ui || unidentified) retire();
}
