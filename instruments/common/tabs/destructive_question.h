#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_DESTRUCTIVE_QUESTION_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_DESTRUCTIVE_QUESTION_H

// The question before something is deleted, erased, purged or reset to its
// factory state: a box whose default button and Escape both refuse, so that
// Enter alone never wipes an instrument's store.
//
//     if (!askDestructive(this, QMessageBox::Critical, tr("Purge records"),
//                         tr("Do you really want to purge records?")))
//         return;
//
// `buttons` are Yes and No, or Ok and Cancel; true only for Yes (Ok).

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tabs {

bool askDestructive(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);

} // namespace tabs

#endif
