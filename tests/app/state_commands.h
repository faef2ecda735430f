#ifndef ORVANE_TESTS_APP_STATE_COMMANDS_H
#define ORVANE_TESTS_APP_STATE_COMMANDS_H

// The commands a tab shows only in some of its states (what the operator did
// before on the same connection), by device type and name, each with the commands
// that bring the tab back to the state that shows it; and a command whose page of
// an inner tab widget another command turned away from, shown on it again. The tables that press every
// command of every tab (test_panel_drops.cpp, test_tab_fit.cpp) press these in
// their state, and fail on any other command they cannot find again:
//
//     QAbstractButton *b = tabcommands::findInItsState(type, tab, c, [&](QAbstractButton *back) { press(back); });
//     if (!b) ADD_FAILURE() << "not found again";

#include "tests/app/tab_commands.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <vector>

namespace tabcommands {

struct StateCommand {
    int type;
    QString command;
    QStringList backBy; // shown when the command is hidden: pressed, they show it again
};

inline const std::vector<StateCommand> &stateDependent()
{
    // The VN-16 and VN-17 start a measurement only while none runs: a survey, assay,
    // identification or energy log started before keeps its Stop until pressed.
    static const QStringList stops = {QStringLiteral("Stop Survey"), QStringLiteral("Stop Assay"),
                                      QStringLiteral("Stop Ident"), QStringLiteral("Stop Energy")};
    // "Create user" leaves the PL-2's user list in its editing state until Cancel.
    static const QStringList cancel = {QStringLiteral("Cancel")};
    static const std::vector<StateCommand> all = {
        {15, QStringLiteral("Start Assay"), stops},      {15, QStringLiteral("Start Ident"), stops},
        {21, QStringLiteral("Start Assay"), stops},      {11, QStringLiteral("Edit user"), cancel},
        {11, QStringLiteral("Delete user"), cancel},     {11, QStringLiteral("Delete all users"), cancel},
    };
    return all;
}

inline const StateCommand *stateCommand(int type, const QString &command)
{
    for (const StateCommand &s : stateDependent())
        if (s.type == type && s.command == command) return &s;
    return nullptr;
}

// Where a command stands: its page of the tab (shown), or the commands box.
inline QWidget *placeOf(DeviceUI *tab, const Command &c)
{
    if (c.tabs < 0) return tab ? tab->findChild<QGroupBox *>(QStringLiteral("commands_box")) : nullptr;
    const QPointer<DeviceUI> alive(tab);
    showPage(tab, c.tabs, c.page);
    if (!alive) return nullptr;
    const QList<QTabWidget *> all = tabWidgets(tab);
    return c.tabs < all.size() ? all[c.tabs]->widget(c.page) : nullptr;
}

// A state-dependent command of a tab of `type` that find() did not find: the
// commands that bring it back, each shown beside it, pressed through `press` (as
// the table presses a command) until it is found again. Null when it is not one
// of them, or when they do not bring it back.
inline QAbstractButton *inItsState(int type, DeviceUI *tab, const Command &c,
                                   const std::function<void(QAbstractButton *)> &press)
{
    const StateCommand *s = stateCommand(type, c.name());
    if (!s) return nullptr;
    // A press runs events: a command that took the line down takes the tab with it.
    const QPointer<DeviceUI> alive(tab);
    for (const QString &name : s->backBy) {
        if (!alive) return nullptr;
        QWidget *where = placeOf(tab, c);
        if (!where) return nullptr;
        for (QAbstractButton *b : visibleButtons(where)) {
            if (b->text() != name) continue;
            press(b);
            break;
        }
        if (!alive) return nullptr;
        if (QAbstractButton *again = find(tab, c)) return again;
    }
    return nullptr;
}

// The command's button when a page of an inner tab widget that holds it was left
// for another by a command pressed before (a measurement showing its results):
// that page shown again. Null when no such page shows it.
inline QAbstractButton *onItsPageAgain(DeviceUI *tab, const Command &c)
{
    // The waits run events, in which a tab whose line went is deleted.
    const QPointer<DeviceUI> alive(tab);
    QWidget *where = placeOf(tab, c);
    if (!where || !alive) return nullptr;
    for (const QPointer<QAbstractButton> b : where->findChildren<QAbstractButton *>()) {
        if (!alive) return nullptr;
        if (!b || b->objectName() != c.objectName || b->text() != c.text || b->isVisible()) continue;
        reveal(b, tab);
        QTest::qWait(30);
        if (!alive) return nullptr;
        if (QAbstractButton *again = find(tab, c)) return again;
    }
    return nullptr;
}

// The command found again as find() finds it, else on its page again, else in its
// state again (inItsState); null when none of them brings it back.
inline QAbstractButton *findInItsState(int type, DeviceUI *tab, const Command &c,
                                       const std::function<void(QAbstractButton *)> &press)
{
    // Each look runs events: a command pressed before may be taking the line, and
    // the tab with it, down meanwhile.
    const QPointer<DeviceUI> alive(tab);
    if (QAbstractButton *b = find(tab, c)) return b;
    if (!alive) return nullptr;
    if (QAbstractButton *b = onItsPageAgain(tab, c)) return b;
    if (!alive) return nullptr;
    return inItsState(type, tab, c, press);
}

// findInItsState on the tab `tab` gives; when a command pressed before took the
// line, and the tab with it, down while this one was looked for, `fresh` makes a
// new connection and the command is looked for on its tab.
inline QAbstractButton *findOnALiveTab(int type, const std::function<DeviceUI *()> &tab, const Command &c,
                                       const std::function<void(QAbstractButton *)> &press,
                                       const std::function<bool()> &fresh)
{
    const QPointer<DeviceUI> looked(tab());
    if (QAbstractButton *b = findInItsState(type, looked, c, press)) return b;
    if (looked || !fresh()) return nullptr;
    return findInItsState(type, tab(), c, press);
}

} // namespace tabcommands

#endif
