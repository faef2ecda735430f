/*
 * Hands a widget's layout to an inner widget inside a scroll area, then gives the widget a new
 * layout holding only that area.
 */
#include "deviceui/scroll_contents.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

QScrollArea *scrollContents(QWidget *w)
{
    // The object name marks a finished widget, so a second call changes nothing.
    if (auto *done = w->findChild<QScrollArea *>(QStringLiteral("contents_scroll"), Qt::FindDirectChildrenOnly))
        return done;
    QLayout *layout = w->layout();
    if (!layout) return nullptr;
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrolled_contents"));
    contents->setLayout(layout); // takes the layout and its widgets from `w`
    auto *scroll = new QScrollArea(w);
    scroll->setObjectName(QStringLiteral("contents_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contents);
    // Has to follow setWidget(), which turns the background fill on.
    contents->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    return scroll;
}
