#include "instruments/common/tabs/handheld_summary.h"

#include "app/console.h"
#include "device/p3_protocol.h"
#include "device/protocol.h"
#include "deviceui/item_model_utils.h"

#include <QCoreApplication>
#include <QHash>
#include <QTreeWidget>

namespace tabs {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("HandheldSummary", text); }

} // namespace

void SummaryRows::add(const QString &label, bool read, const QString &value, const QString &hidden,
                      const QString &fallback, Shown shown)
{
    QStringList texts{value};
    if (!hidden.isEmpty()) texts << hidden;
    rows_.push_back({label, read, texts, fallback, shown});
}

void SummaryRows::fill(QTreeWidget *list) const
{
    if (!list) return;
    QHash<QString, QStringList> before;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        if (before.contains(item->text(0))) continue;
        QStringList texts;
        for (int c = 1; c < item->columnCount(); ++c) texts << item->text(c);
        before.insert(item->text(0), texts);
    }
    list->clear();
    for (const Row &r : rows_) {
        const bool was = before.contains(r.label);
        if (r.shown == Shown::No || (r.shown == Shown::AsBefore && !was)) continue;
        const QStringList texts = r.read ? r.texts : was ? before.value(r.label) : QStringList{r.fallback};
        QTreeWidgetItem *item = addSummaryRow(list, r.label, texts.value(0));
        for (int c = 1; c < texts.size(); ++c) item->setText(c + 1, texts.at(c));
    }
    resizeSummaryColumns(list);
    fitSummaryWidth(list);
}

SummaryRefresh::SummaryRefresh(const Protocol *line)
    : line_(line), sent_(Protocol::answersOn(line ? line->connId() : -1).sent)
{}

void SummaryRefresh::look()
{
    const Protocol::Answers a = Protocol::answersOn(line_ ? line_->connId() : -1);
    // Only what this refresh sent: an earlier run's silence is not its own.
    if (a.sent != sent_ && a.silent()) silent_ = true;
}

bool SummaryRefresh::show(QTreeWidget *list, const SummaryRows &rows)
{
    if (!silent_) {
        const Protocol::Answers a = Protocol::answersOn(line_ ? line_->connId() : -1);
        // A last read unanswered: a silent line, or one failed read on a live one.
        if (a.sent != sent_ && a.lastUnanswered && !line_->askLine()) silent_ = true;
    }
    if (silent_) {
        Console::log("DEVICES", notRefreshedText() + QLatin1Char('\n'));
        return false;
    }
    rows.fill(list);
    return true;
}

QString SummaryRefresh::notRefreshedText()
{
    return tr("The instrument did not answer; the summary was not refreshed.");
}

bool readSerial(const P3Protocol *p3, QString &serial)
{
    serial = p3 ? p3->getSerial() : QString();
    return !serial.isEmpty();
}

bool readTime(const P3Protocol *p3, QDateTime &time) { return p3 && p3->getTime(time); }

QString generalNumber(float value) { return QStringLiteral("%1").arg(double(value), 0, 'g', 6); }

void addUsageRows(SummaryRows &rows, const P12_memory_usage *memory, Shown identify, Shown assay)
{
    const P12_memory_usage none{};
    const P12_memory_usage &m = memory ? *memory : none;
    const struct {
        Shown shown;
        const char *label;
        uint32_t used, capacity;
    } usage[] = {{identify, "Identify rec.", m.ident_2, m.ident_1},   {assay, "Assay rec.", m.assay_2, m.assay_1},
                 {Shown::Yes, "Survey rec.", m.survey_2, m.survey_1}, {Shown::Yes, "Stab rec.", m.stab_2, m.stab_1},
                 {Shown::Yes, "Log rec.", m.log_2, m.log_1},          {Shown::Yes, "Alarm rec.", m.alarm_2, m.alarm_1}};
    for (const auto &r : usage)
        rows.addIf(r.shown, tr(r.label), memory != nullptr, QStringLiteral("%1/%2").arg(r.used).arg(r.capacity));
}

} // namespace tabs
