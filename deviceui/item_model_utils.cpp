#include "deviceui/item_model_utils.h"

#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>

QTreeWidgetItem *addSummaryRow(QTreeWidget *list, const QString &param, const QString &value)
{
    if (!list) return nullptr;
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, param);
    item->setText(1, value);
    return item;
}

void resizeSummaryColumns(QTreeWidget *list)
{
    if (!list) return;
    for (int c = 0; c < list->columnCount(); ++c) list->resizeColumnToContents(c);
}

void fitSummaryWidth(QTreeWidget *list)
{
    if (!list) return;
    int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < list->columnCount(); ++c) width += list->columnWidth(c);
    list->setMinimumWidth(width);
}
