/*
 * Keeps newly shown windows inside the usable screen area. An event filter catches a window's Show
 * event, delivers it to the window first, then shrinks and moves the window to fit. The area is
 * the screen's own unless a process-wide override is set.
 */
#include "app/window_placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// Invalid by default, which means no override; setting an invalid rectangle brings the screen's
// own area back.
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
    window->resize(window->size().boundedTo(room));
    const QSize outer = window->size().grownBy(margins);
    QPoint at = window->pos(); // the frame's top left
    // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 999, an outer width
    // of 300 turns x = 900 into 700. If the window is still too wide, the left edge wins.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    window->move(at);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // The event sent below passes through this filter again; m_showing lets it by, or the calls
    // would recurse without end.
    if (event->type() != QEvent::Show || watched == m_showing || !watched->isWidgetType()) return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!placed(window)) return false;
    // The window's own show runs first (it may size the window), then the rule.
    QPointer<QWidget> guard(window);
    QObject *outer = m_showing;
    m_showing = watched;
    QCoreApplication::sendEvent(watched, event);
    m_showing = outer;
    // The show handler may have deleted the window, hence the guard.
    if (guard) place(window, area(window));
    return true;
}
