#include "instruments/common/tabs/handheld_summary.h"

#include "deviceui/item_model_utils.h"

#include <QCoreApplication>
#include <QTreeWidget>

namespace tabs {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("HandheldSummary", text); }

} // namespace

QString generalNumber(float value) { return QStringLiteral("%1").arg(double(value), 0, 'g', 6); }

void addUsageRows(QTreeWidget *list, const P12_memory_usage *memory, bool identify, bool assay)
{
    const P12_memory_usage none{};
    const P12_memory_usage &m = memory ? *memory : none;
    const struct {
        bool shown;
        const char *label;
        uint32_t used, capacity;
    } rows[] = {{identify, "Identify rec.", m.ident_2, m.ident_1},
                {assay, "Assay rec.", m.assay_2, m.assay_1},
                {true, "Survey rec.", m.survey_2, m.survey_1},
                {true, "Stab rec.", m.stab_2, m.stab_1},
                {true, "Log rec.", m.log_2, m.log_1},
                {true, "Alarm rec.", m.alarm_2, m.alarm_1}};
    for (const auto &r : rows) {
        if (!r.shown) continue;
        addSummaryRow(list, tr(r.label), memory ? QStringLiteral("%1/%2").arg(r.used).arg(r.capacity) : QString());
    }
}

} // namespace tabs
