/*
 * Rebuilds a summary tree from a prepared list of rows and reports those whose reads failed.
 * SummaryRows collects the rows through add(), and fill() replaces the tree's contents with them.
 * SummaryRefresh::show() first asks silence_ whether to leave the tree untouched; if not, it fills
 * the tree and logs the labels that fill() returns.
 */
#include "deviceui/summary_refresh.h"

#include "app/console.h"
#include "deviceui/item_model_utils.h"

#include <QCoreApplication>
#include <QSet>
#include <QTreeWidget>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("SummaryRefresh", text); }

// Some labels end in a blank that keeps them apart from another row's.
QStringList trimmedLabels(const QStringList &labels)
{
    QStringList out;
    for (const QString &l : labels) out << l.trimmed();
    return out;
}

} // namespace

void SummaryRows::add(const QString &label, bool read, const QString &value, const QString &hidden,
                      const QString &fallback, Shown shown)
{
    QStringList texts{value};
    if (!hidden.isEmpty()) texts << hidden;
    rows_.push_back({label, read, texts, fallback, shown});
}

QStringList SummaryRows::fill(QTreeWidget *list) const
{
    QStringList notRead;
    if (!list) return notRead;
    // Taken before clear(), since a Shown::AsBefore row comes back only if its label was in the
    // old list.
    QSet<QString> before;
    for (int i = 0; i < list->topLevelItemCount(); ++i) before.insert(list->topLevelItem(i)->text(0));
    list->clear();
    for (const Row &r : rows_) {
        // A row skipped here is not reported either, even when its read failed.
        if (r.shown == Shown::No || (r.shown == Shown::AsBefore && !before.contains(r.label))) continue;
        const QStringList texts = r.read ? r.texts : QStringList{r.fallback};
        QTreeWidgetItem *item = addSummaryRow(list, r.label, texts.value(0));
        // Index 0 is the value, so the hidden text at index 1 lands in column 2; a row that was
        // not read has only its fallback and gets no hidden text.
        for (int c = 1; c < texts.size(); ++c) item->setText(c + 1, texts.at(c));
        if (!r.read && !notRead.contains(r.label)) notRead << r.label;
    }
    resizeSummaryColumns(list);
    fitSummaryWidth(list);
    return notRead;
}

bool SummaryRefresh::show(QTreeWidget *list, const SummaryRows &rows)
{
    if (silence_.decide()) {
        Console::log("DEVICES", notRefreshedText() + QLatin1Char('\n'));
        return false;
    }
    const QStringList notRead = rows.fill(list);
    if (!notRead.isEmpty()) Console::log("DEVICES", rowsNotReadText(notRead) + QLatin1Char('\n'));
    return true;
}

QString SummaryRefresh::notRefreshedText()
{
    return tr("The instrument did not answer; the summary was not refreshed.");
}

QString SummaryRefresh::rowsNotReadText(const QStringList &labels)
{
    // Labels "A " and "Log rec." give "A, Log rec." without a second full stop.
    QString names = trimmedLabels(labels).join(QStringLiteral(", "));
    // A label may end in its own full stop ("Log rec.").
    if (!names.endsWith(QLatin1Char('.'))) names += QLatin1Char('.');
    return tr("These summary rows were not refreshed (their reads failed): %1").arg(names);
}
