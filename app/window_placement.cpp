#include "app/window_placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

QRect g_area;

bool placed(const QWidget *w)
{
    if (!w->isWindow() || qobject_cast<const QMainWindow *>(w)) return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool: return true;
    default: return false; // popups, tool tips, splash screens keep their own place
    }
}

// The window's contents go into a scroll area of the window's own, so that a
// window whose layout needs more than the screen still fits it. Done once.
void scrollInside(QWidget *window)
{
    QLayout *layout = window->layout();
    if (!layout || qobject_cast<QMessageBox *>(window) || window->property("orvane_scrolls").toBool()) return;
    window->setProperty("orvane_scrolls", true);
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("window_contents"));
    contents->setLayout(layout); // takes the layout and its widgets from the window
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("window_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contents);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    window->setMinimumSize(0, 0);
}

} // namespace

WindowPlacement::WindowPlacement(QObject *parent) : QObject(parent) {}

QRect WindowPlacement::area(const QWidget *window)
{
    if (g_area.isValid()) return g_area;
    QScreen *screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void WindowPlacement::setArea(const QRect &area) { g_area = area; }

void WindowPlacement::place(QWidget *window, const QRect &area)
{
    if (!area.isValid()) return;
    // The frame the platform adds, where it has told it already.
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    const QSize room = area.size().shrunkBy(margins);
    if (window->layout()) window->layout()->activate();
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    if (least.width() > room.width() || least.height() > room.height()) scrollInside(window);
    window->resize(window->size().boundedTo(room));
    const QSize outer = window->size().grownBy(margins);
    QPoint at = window->pos(); // the frame's top left
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    window->move(at);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || watched == m_showing || !watched->isWidgetType()) return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!placed(window)) return false;
    // The window's own show runs first (it may size the window), then the rule.
    QPointer<QWidget> guard(window);
    QObject *outer = m_showing;
    m_showing = watched;
    QCoreApplication::sendEvent(watched, event);
    m_showing = outer;
    if (guard) place(window, area(window));
    return true;
}
