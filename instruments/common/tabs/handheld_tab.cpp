/*
 * Builds the record-list rows of a tab's summary tree and carries out the tab's deletion and
 * background stabilisation commands. The rows depend only on the usage record passed in. The
 * commands reach the instrument through callables, whose boolean result decides which message
 * appears and what the caller gets back.
 */
#include "instruments/common/tabs/handheld_tab.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "deviceui/item_model_utils.h"
#include "instruments/common/tabs/destructive_question.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTreeWidget>

namespace tabs {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("HandheldTab", text); }

} // namespace

QString generalNumber(float value) { return QStringLiteral("%1").arg(double(value), 0, 'g', 6); }

void addUsageRows(QTreeWidget *list, const P12_memory_usage *memory, bool identify, bool assay)
{
    // Lets the table take its numbers through one reference even when memory is null; the zeros
    // are not displayed, as the loop tests memory again.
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
    // Table order is display order. A row not shown is left out entirely, whereas a failed read
    // keeps its label with an empty value.
    for (const auto &r : rows) {
        if (!r.shown) continue;
        addSummaryRow(list, tr(r.label), memory ? QStringLiteral("%1/%2").arg(r.used).arg(r.capacity) : QString());
    }
}

bool deleteRecords(QWidget *parent, const QString &title, const QString &question, const std::function<bool()> &remove,
                   const QString &restartNote)
{
    if (!askDestructive(parent, QMessageBox::Critical, title, question)) return false;
    // A missing callable is handled like a refused deletion, and the restart note is not reached.
    if (!remove || !remove()) {
        QMessageBox::critical(parent, title, tr("Could not delete records!"), QMessageBox::Ok);
        return false;
    }
    QMessageBox::critical(parent, tr("Data write protection"),
                          restartNote.isEmpty() ? tr("Unit restart is required!") : restartNote, QMessageBox::Ok);
    return true;
}

bool switchBgStab(QWidget *parent, bool on, const std::function<bool()> &send)
{
    // Success is silent here; the caller learns of it from the result alone.
    if (send && send()) return true;
    const QString title = on ? tr("BG stab ON") : tr("BG stab OFF");
    const QString text = on ? tr("The instrument did not switch the background stabilization on.")
                            : tr("The instrument did not switch the background stabilization off.");
    Console::log(DeviceUI::DEV_LOG, title + QStringLiteral(": FAILED"));
    QMessageBox::warning(parent, title, text);
    return false;
}

} // namespace tabs
