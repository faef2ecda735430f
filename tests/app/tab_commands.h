#ifndef ORVANE_TESTS_APP_TAB_COMMANDS_H
#define ORVANE_TESTS_APP_TAB_COMMANDS_H

// The commands a device tab offers an operator: the buttons of its commands box
// and those each page of its tab widgets shows, found again by page, name and
// rank on a fresh connection.

#include "deviceui/device_ui.h"
#include "tests/app/panel_fixture.h"

#include <QAbstractButton>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace tabcommands {

inline QString commandName(const QAbstractButton *b)
{
    if (!b->text().isEmpty()) return b->text();
    if (!b->toolTip().isEmpty()) return b->toolTip();
    return b->objectName();
}

// The visible, enabled push and tool buttons of the commands box.
inline QList<QAbstractButton *> commands(DeviceUI *tab)
{
    QList<QAbstractButton *> out;
    auto *box = tab ? tab->findChild<QGroupBox *>(QStringLiteral("commands_box")) : nullptr;
    if (!box) return out;
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled()) out << b;
    return out;
}

// A button of the tab found again on a fresh connection: the page that shows it
// (the n-th tab widget of the tab in their fixed order and its page; -1 for the
// commands box) and the button by name, text and rank among its like.
struct Command {
    int tabs = -1, page = 0;
    QString objectName, text;
    int rank = 0;
    QString name() const { return text.isEmpty() ? objectName : text; }
};

// Where a widget sits in the tab, the same on every connection: the names of its
// parents and the page each one is in.
inline QString placeOf(const QWidget *w, const DeviceUI *tab)
{
    QStringList parts;
    for (; w && w != tab; w = w->parentWidget()) {
        auto *outer = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        const int page = outer ? outer->indexOf(const_cast<QWidget *>(w)) : -1;
        parts.prepend(page >= 0 ? QStringLiteral("%1#%2").arg(w->objectName()).arg(page) : w->objectName());
    }
    return parts.join(QLatin1Char('/'));
}

// The tab widgets in a fixed order (showing a page raises it, which reorders the
// children a search finds).
inline QList<QTabWidget *> tabWidgets(DeviceUI *tab)
{
    QList<QTabWidget *> all = tab ? tab->findChildren<QTabWidget *>() : QList<QTabWidget *>();
    std::stable_sort(all.begin(), all.end(),
                     [tab](QTabWidget *a, QTabWidget *b) { return placeOf(a, tab) < placeOf(b, tab); });
    return all;
}

// Makes every tab widget between `w` and the tab show the page that holds `w`.
// The outer page first: a page being shown may set up the pages inside it.
inline void reveal(QWidget *w, DeviceUI *tab)
{
    QList<std::pair<QTabWidget *, QWidget *>> chain;
    for (; w && w != tab; w = w->parentWidget()) {
        auto *outer = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (outer && outer->indexOf(w) >= 0) chain.prepend({outer, w});
    }
    for (const auto &[outer, page] : chain) outer->setCurrentIndex(outer->indexOf(page));
}

// Makes page `page` of the `tabs`-th tab widget current, and shows it.
inline void showPage(DeviceUI *tab, int tabs, int page)
{
    const QList<QTabWidget *> all = tabWidgets(tab);
    if (tabs < 0 || tabs >= all.size()) return;
    reveal(all[tabs], tab);
    all[tabs]->setCurrentIndex(page);
    QTest::qWait(30);
}

inline QList<QAbstractButton *> visibleButtons(QWidget *where)
{
    QList<QAbstractButton *> out;
    for (QAbstractButton *b : where->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b)) continue;
        if (b->isVisible() && b->isEnabled()) out << b;
    }
    return out;
}

// Every command the tab offers: the commands box, then the buttons each page of
// each of its tab widgets shows, each once.
inline QList<Command> everyCommand(DeviceUI *tab)
{
    QList<Command> out;
    QSet<QAbstractButton *> seen;
    auto add = [&](QAbstractButton *b, int tabs, int page, QWidget *where) {
        if (seen.contains(b)) return;
        seen.insert(b);
        Command c{tabs, page, b->objectName(), b->text(), 0};
        for (QAbstractButton *o : visibleButtons(where)) {
            if (o == b) break;
            if (o->objectName() == c.objectName && o->text() == c.text) ++c.rank;
        }
        out << c;
    };
    auto *box = tab->findChild<QGroupBox *>(QStringLiteral("commands_box"));
    for (QAbstractButton *b : commands(tab)) add(b, -1, 0, box);
    const QList<QTabWidget *> all = tabWidgets(tab);
    for (int t = 0; t < all.size(); ++t) {
        for (int p = 0; p < all[t]->count(); ++p) {
            showPage(tab, t, p);
            for (QAbstractButton *b : visibleButtons(all[t]->widget(p))) add(b, t, p, all[t]->widget(p));
        }
    }
    return out;
}

inline QAbstractButton *find(DeviceUI *tab, const Command &c)
{
    // The wait for the page runs events, in which a tab whose line went is deleted.
    const QPointer<DeviceUI> alive(tab);
    QWidget *where = tab ? tab->findChild<QGroupBox *>(QStringLiteral("commands_box")) : nullptr;
    if (c.tabs < 0) {
        reveal(where, tab);
        QTest::qWait(30);
        if (!alive) return nullptr;
    } else {
        showPage(tab, c.tabs, c.page);
        if (!alive) return nullptr;
        const QList<QTabWidget *> all = tabWidgets(tab);
        where = c.tabs < all.size() ? all[c.tabs]->widget(c.page) : nullptr;
    }
    if (!where) return nullptr;
    int rank = 0;
    for (QAbstractButton *b : visibleButtons(where))
        if (b->objectName() == c.objectName && b->text() == c.text && rank++ == c.rank) return b;
    if (qEnvironmentVariableIsSet("ORVANE_DROPS_VERBOSE")) {
        QStringList seen;
        for (QAbstractButton *b : where->findChildren<QAbstractButton *>())
            seen << QStringLiteral("%1/%2 v%3 e%4").arg(b->objectName(), b->text()).arg(b->isVisible()).arg(b->isEnabled());
        qDebug() << "not found" << c.objectName << c.text << "in" << where->objectName() << where->isVisible() << seen;
    }
    return nullptr;
}

// Clicks `button` from a running loop, as an operator's click is, and backs out of
// every window it opens until none is left for a moment; `first` sees the first
// window once shown. A command still busy after `limitMs` fails the test, and the
// windows it left are closed.
inline void pressAndBackOut(QAbstractButton *button, int limitMs, const std::function<void(QWidget *)> &first,
                            const QString &name = QString())
{
    const QSet<QWidget *> before = paneltest::visibleWindows();
    QSet<QWidget *> answered;
    bool seen = false, returned = false;
    QElapsedTimer clock, quiet;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.elapsed() > limitMs) {
            ADD_FAILURE() << (name.isEmpty() ? std::string() : name.toStdString() + ": ") << "still busy after "
                          << limitMs / 1000 << " s";
            for (QWidget *w : paneltest::visibleWindows())
                if (!before.contains(w)) QTimer::singleShot(0, w, [w] { w->close(); });
            loop.quit();
            return;
        }
        bool open = false;
        for (QWidget *w : paneltest::visibleWindows()) {
            if (before.contains(w)) continue;
            open = true;
            if (answered.contains(w)) continue;
            answered.insert(w);
            QObject::connect(w, &QObject::destroyed, &poll, [&answered, w] { answered.remove(w); });
            if (!seen) {
                seen = true;
                if (first) first(w);
            }
            QPointer<QWidget> held(w);
            QTimer::singleShot(0, w, [held] {
                if (held) paneltest::backOut(held);
            });
        }
        if (open || !returned) {
            quiet.invalidate();
        } else if (!quiet.isValid()) {
            quiet.start();
        } else if (quiet.elapsed() > 250) {
            loop.quit();
        }
    });
    poll.start(5);
    QPointer<QAbstractButton> target(button);
    QTimer::singleShot(0, [&, target] {
        if (target) target->click();
        returned = true;
    });
    loop.exec();
}

} // namespace tabcommands

#endif
