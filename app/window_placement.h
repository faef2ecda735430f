#ifndef ORVANE_APP_WINDOW_PLACEMENT_H
#define ORVANE_APP_WINDOW_PLACEMENT_H

#include <QObject>
#include <QRect>

class QWidget;

// Every window the program opens, whoever its parent: once its own show has sized
// it, it is made no larger than the screen's available area (its lists and trees
// then scroll) and moved to lie inside that area, before the platform shows it.
// The main window keeps its own size. Installed on the application by the main
// window.
class WindowPlacement : public QObject {
public:
    explicit WindowPlacement(QObject *parent = nullptr);

    // The area `window` must lie in: its screen's available geometry, or the
    // area set for a platform that has no screen of the size wanted.
    static QRect area(const QWidget *window);
    static void setArea(const QRect &area);

    // Sizes and moves `window` as the rule says.
    static void place(QWidget *window, const QRect &area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *m_showing = nullptr;
};

#endif
