#ifndef ORVANE_TESTS_APP_SHOWN_WHOLE_H
#define ORVANE_TESTS_APP_SHOWN_WHOLE_H

// Checks that a shown page draws nothing cut: the page is at least as large as
// its layout's minimum, and every visible label, field and button at least as
// large as it needs (a word-wrapped label as high as its text at its width).

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

inline void expectShownWhole(QWidget *page)
{
    ASSERT_NE(page, nullptr);
    const std::string name = page->objectName().toStdString();
    if (QLayout *layout = page->layout()) {
        EXPECT_GE(page->width(), layout->minimumSize().width()) << name;
        EXPECT_GE(page->height(), layout->minimumSize().height()) << name;
    }
    for (QWidget *w : page->findChildren<QWidget *>()) {
        // Qt's own inner parts (a spin box's line edit) follow their owner.
        if (!w->isVisibleTo(page) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        const bool checked = qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) ||
                             qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
                             qobject_cast<QAbstractSpinBox *>(w);
        if (!checked) continue;
        const std::string what = name + "/" + w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
        auto *label = qobject_cast<QLabel *>(w);
        if (label && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what;
            continue;
        }
        const QSize need = w->minimumSizeHint();
        EXPECT_GE(w->width(), need.width()) << what;
        EXPECT_GE(w->height(), need.height()) << what;
    }
}

} // namespace testsupport

#endif
