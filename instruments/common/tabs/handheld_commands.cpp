/*
 * Runs two instrument commands through callables handed in by the tab and reports how they went. A
 * deletion is confirmed first, then run, and ends in a box whether it worked or not. The
 * stabilisation switch goes out without a question and speaks up only on failure.
 */
#include "instruments/common/tabs/handheld_commands.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "instruments/common/tabs/destructive_question.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace tabs {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("HandheldCommands", text); }

} // namespace

bool deleteRecords(QWidget *parent, const QString &title, const QString &question, const std::function<bool()> &remove,
                   const QString &restartNote)
{
    if (!askDestructive(parent, QMessageBox::Critical, title, question)) return false;
    // An empty callable takes the failure path too; calling an empty std::function would throw.
    // Refusing the question returned false earlier without this box.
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
    // The title chosen below serves both box and log line.
    if (send && send()) return true;
    const QString title = on ? tr("BG stab ON") : tr("BG stab OFF");
    const QString text = on ? tr("The instrument did not switch the background stabilization on.")
                            : tr("The instrument did not switch the background stabilization off.");
    Console::log(DeviceUI::DEV_LOG, title + QStringLiteral(": FAILED"));
    QMessageBox::warning(parent, title, text);
    return false;
}

} // namespace tabs
