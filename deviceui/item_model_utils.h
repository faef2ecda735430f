#ifndef ORVANE_DEVICEUI_ITEM_MODEL_UTILS_H
#define ORVANE_DEVICEUI_ITEM_MODEL_UTILS_H

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Summary lists of the device tabs: two columns, "Param" and "Value".

// Appends a row; returns it (owned by the list).
QTreeWidgetItem *addSummaryRow(QTreeWidget *list, const QString &param, const QString &value);
// Fits every column to its contents.
void resizeSummaryColumns(QTreeWidget *list);
// Keeps the list at least as wide as its columns, so that no value is cut.
void fitSummaryWidth(QTreeWidget *list);

#endif
