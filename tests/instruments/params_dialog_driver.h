#ifndef ORVANE_TESTS_INSTRUMENTS_PARAMS_DIALOG_DRIVER_H
#define ORVANE_TESTS_INSTRUMENTS_PARAMS_DIALOG_DRIVER_H

// Reads and edits the rows of an open ParamsDialog (a parameter page) by their
// labels, as an operator sees them, and closes it with its buttons.

#include "deviceui/params_dialog.h"
#include "deviceui/params_tree.h"
#include "tests/app/modal_driver.h"
#include "tests/support/shown_number.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>

namespace paramstest {

inline void clickButton(QAbstractButton *b)
{
    if (b) QTest::mouseClick(b, Qt::LeftButton);
}

// The row labelled `label` (below a section labelled `section` when given).
inline QTreeWidgetItem *rowOf(ParamsDialog *d, const QString &label, const QString &section = QString())
{
    std::function<QTreeWidgetItem *(QTreeWidgetItem *, bool)> find = [&](QTreeWidgetItem *at, bool inside) {
        for (int i = 0; i < at->childCount(); ++i) {
            QTreeWidgetItem *c = at->child(i);
            const bool in = inside || section.isEmpty() || c->text(0) == section;
            if (in && c->text(0) == label && d->tree()->itemWidget(c, 1)) return c;
            if (QTreeWidgetItem *deeper = find(c, in)) return deeper;
        }
        return static_cast<QTreeWidgetItem *>(nullptr);
    };
    return find(d->tree()->invisibleRootItem(), false);
}

inline QWidget *editorOf(ParamsDialog *d, const QString &label, const QString &section = QString())
{
    QTreeWidgetItem *row = rowOf(d, label, section);
    return row ? d->tree()->itemWidget(row, 1) : nullptr;
}

inline void set(ParamsDialog *d, const QString &label, const QVariant &v, const QString &section = QString())
{
    QWidget *e = editorOf(d, label, section);
    ASSERT_NE(e, nullptr) << label.toStdString();
    ParamsTree::setItemData(e, v);
}

inline QString shown(ParamsDialog *d, const QString &label, const QString &section = QString())
{
    QWidget *e = editorOf(d, label, section);
    if (auto *c = qobject_cast<QComboBox *>(e)) return c->currentText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(e)) return s->text();
    return ParamsTree::itemToVariant(e).toString();
}

// What shown() gives for `number`, written in C, on the row: a spin box writes it
// in its own locale (testsupport::localNumber); the other editors show the texts
// and values the page gave them.
inline QString shownNumber(ParamsDialog *d, const QString &label, const QString &number,
                           const QString &section = QString())
{
    QWidget *e = editorOf(d, label, section);
    return qobject_cast<QAbstractSpinBox *>(e) ? testsupport::localNumber(e, number) : number;
}

// Sections and rows by path ("Alarms/Dose/Dose threshold").
inline QStringList pathsUnder(QTreeWidgetItem *item, const QString &prefix = QString())
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *c = item->child(i);
        if (c->isHidden()) continue;
        const QString path = prefix + c->text(0);
        out << path;
        out << pathsUnder(c, path + "/");
    }
    return out;
}

inline QStringList buttonsOf(ParamsDialog *d)
{
    QStringList out;
    for (QAbstractButton *b : d->findChild<QDialogButtonBox *>()->buttons()) out << b->text();
    return out;
}

inline void pressButton(ParamsDialog *d, const QString &text)
{
    for (QAbstractButton *b : d->findChild<QDialogButtonBox *>()->buttons())
        if (b->text() == text) clickButton(b);
}

// Presses Save and saves to `file`; the file name the dialog proposed. A driver of
// its own answers the file dialog: the one that runs the page is busy with it.
inline QString saveTo(ParamsDialog *d, const QString &file)
{
    testsupport::ModalDriver save;
    save.files = {file};
    pressButton(d, "Save");
    return save.offered.value(0);
}

inline void finish(ParamsDialog *d, bool accept)
{
    auto *bb = d->findChild<QDialogButtonBox *>();
    clickButton(bb->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel));
}

// A ModalDriver handler for a parameter page's dialog: `fill` edits it (when
// given), then OK or Cancel closes it.
inline std::function<void(QDialog *)> answerParams(const std::function<void(ParamsDialog *)> &fill, bool accept)
{
    return [fill, accept](QDialog *d) {
        auto *pd = qobject_cast<ParamsDialog *>(d);
        ASSERT_NE(pd, nullptr);
        if (fill) fill(pd);
        finish(pd, accept);
    };
}

} // namespace paramstest

#endif
