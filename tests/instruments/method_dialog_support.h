#ifndef ORVANE_TESTS_INSTRUMENTS_METHOD_DIALOG_SUPPORT_H
#define ORVANE_TESTS_INSTRUMENTS_METHOD_DIALOG_SUPPORT_H

// Helpers for the assay-method dialog tests: the rows of a parameter dialog by
// label (the ROI dialog), set through their own spin boxes, and a ModalDriver
// handler that fills it in and answers it:
//
//     driver.handlers.push_back(methodtest::answerRows({{"Roi2_low", 500}}, true, &title));
//     click(button("btn_roi2"));    // queue the handler just before the dialog opens

#include "deviceui/params_dialog.h"

#include <QDialogButtonBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace methodtest {

// The width a method dialog designed `designed` pixels wide gets on the screen the
// tests run on (the offscreen one is 800 pixels wide): past the screen its pages
// scroll instead.
inline int designedWidthOnScreen(QWidget *dialog, int designed)
{
    QScreen *screen = dialog->screen();
    return screen ? std::min(designed, screen->availableGeometry().width() - 16) : designed;
}

// An editor wider than its screen keeps its buttons in reach: the dialog fits the
// screen and `button` can be scrolled into sight.
inline ::testing::AssertionResult buttonInReach(QWidget *dialog, QAbstractButton *button)
{
    QScreen *screen = dialog->screen();
    if (!screen) return ::testing::AssertionFailure() << "no screen";
    if (dialog->width() > screen->availableGeometry().width())
        return ::testing::AssertionFailure() << "dialog " << dialog->width() << " px on a screen of "
                                             << screen->availableGeometry().width();
    auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("widgets_scroll"));
    if (scroll) scroll->ensureWidgetVisible(button);
    QCoreApplication::processEvents();
    const QRect shown(button->mapTo(dialog, QPoint(0, 0)), button->size());
    if (!dialog->rect().contains(shown))
        return ::testing::AssertionFailure() << "button at " << shown.x() << "," << shown.y() << " outside "
                                             << dialog->width() << "x" << dialog->height();
    return ::testing::AssertionSuccess();
}

// The labels of a parameter dialog's rows, in order.
inline QStringList rowLabels(QWidget *w)
{
    QStringList out;
    auto *d = qobject_cast<ParamsDialog *>(w);
    if (!d) return out;
    for (QTreeWidgetItemIterator it(d->tree()); *it; ++it)
        if (!(*it)->isHidden()) out << (*it)->text(0);
    return out;
}

// Sets the spin boxes of the rows with these labels; false when one is missing.
inline bool setRows(QWidget *w, const std::map<QString, double> &values)
{
    auto *d = qobject_cast<ParamsDialog *>(w);
    if (!d) return false;
    int found = 0;
    for (QTreeWidgetItemIterator it(d->tree()); *it; ++it) {
        auto v = values.find((*it)->text(0));
        if (v == values.end()) continue;
        auto *spin = qobject_cast<QDoubleSpinBox *>(d->tree()->itemWidget(*it, 1));
        if (!spin) return false;
        spin->setValue(v->second);
        ++found;
    }
    return found == int(values.size());
}

// Sets the rows, then clicks OK (`ok`) or Cancel; keeps the labels and the title.
inline std::function<void(QDialog *)> answerRows(std::map<QString, double> values, bool ok, QString *title = nullptr,
                                                 QStringList *labels = nullptr)
{
    return [values, ok, title, labels](QDialog *d) {
        if (title) *title = d->windowTitle();
        if (labels) *labels = rowLabels(d);
        setRows(d, values);
        auto *bb = d->findChild<QDialogButtonBox *>();
        QAbstractButton *b = bb ? bb->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel) : nullptr;
        if (b) QTest::mouseClick(b, Qt::LeftButton);
    };
}

} // namespace methodtest

#endif
