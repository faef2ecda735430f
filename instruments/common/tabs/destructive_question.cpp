#include "instruments/common/tabs/destructive_question.h"

namespace tabs {

bool askDestructive(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                    QMessageBox::StandardButtons buttons)
{
    const bool yesNo = buttons.testFlag(QMessageBox::No);
    const QMessageBox::StandardButton refuse = yesNo ? QMessageBox::No : QMessageBox::Cancel;
    const QMessageBox::StandardButton accept = yesNo ? QMessageBox::Yes : QMessageBox::Ok;
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(refuse);
    box.setEscapeButton(refuse);
    // A box closed without an answer (its window closed, the tab retired) refuses too.
    return box.exec() == accept;
}

} // namespace tabs
