// Every tab's summaries keep up with the instrument.
//
// Column fits: a summary list fits its columns once for however many refreshes
// came before the fit ran. For every registered tab, the summaries are refreshed
// once and then a hundred times in a row; the queued fits each list runs after the
// hundred are no more than after the one.
#include "app/device_panel.h"
#include "deviceui/device_ui.h"
#include "deviceui/p3base_device_ui.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/registered_types.h"
#include "tests/sim/sim.h"

#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using paneltest::drain;
using Rows = std::vector<std::pair<QString, QString>>;

// Counts the queued calls each watched object runs.
class QueuedCalls : public QObject {
public:
    void watch(QObject *o)
    {
        o->installEventFilter(this);
        counts[o] = 0;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && counts.contains(watched)) ++counts[watched];
        return QObject::eventFilter(watched, event);
    }
    void reset()
    {
        for (auto it = counts.begin(); it != counts.end(); ++it) it.value() = 0;
    }
    QHash<QObject *, int> counts;
};

P3BaseDeviceUI *baseTab(const paneltest::Session &s) { return qobject_cast<P3BaseDeviceUI *>(s.tab()); }

// The tab's summary refresh, as its Refresh button runs it (a tab may hide the
// button; the refresh is the same).
void refresh(P3BaseDeviceUI *tab) { QMetaObject::invokeMethod(tab, "refreshSummary", Qt::DirectConnection); }

std::vector<QTreeWidget *> summaryLists(P3BaseDeviceUI *tab)
{
    std::vector<QTreeWidget *> out;
    for (const char *name : {"device_summary", "spectrum_summary"})
        if (auto *list = tab->findChild<QTreeWidget *>(QLatin1String(name))) out.push_back(list);
    return out;
}

Rows rowsOf(const QTreeWidget *list)
{
    Rows rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.emplace_back(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
    return rows;
}

QString valueOf(const Rows &rows, const QString &label)
{
    for (const auto &r : rows)
        if (r.first == label) return r.second;
    return QStringLiteral("<missing>");
}

// ---- Column fits ---------------------------------------------------------------------

class SummaryFits : public paneltest::PanelTest, public ::testing::WithParamInterface<int> {};

TEST_P(SummaryFits, AHundredRefreshesInARowRunNoMoreFitsThanOne)
{
    paneltest::Session s(GetParam());
    ASSERT_TRUE(paneltest::connectPanel(*s.panel, s.sim));
    P3BaseDeviceUI *tab = baseTab(s);
    ASSERT_NE(tab, nullptr);
    drain();
    // Each list's fits run on the list's "summary_fit" object.
    QueuedCalls calls;
    const std::vector<QTreeWidget *> lists = summaryLists(tab);
    ASSERT_FALSE(lists.empty());
    QHash<QTreeWidget *, QObject *> fitter;
    for (QTreeWidget *list : lists) {
        fitter[list] = list->findChild<QObject *>(QStringLiteral("summary_fit"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(fitter[list], nullptr) << list->objectName().toStdString();
        calls.watch(fitter[list]);
    }

    // The refreshes run one after the other, the queue only after the last.
    const auto fitsAfter = [&](int refreshes) {
        drain();
        calls.reset();
        for (int i = 0; i < refreshes; ++i) refresh(tab);
        drain();
        return calls.counts;
    };
    const QHash<QObject *, int> one = fitsAfter(1);
    const QHash<QObject *, int> hundred = fitsAfter(100);
    for (QTreeWidget *list : lists) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_LE(hundred.value(fitter[list]), one.value(fitter[list]));
        EXPECT_LE(one.value(fitter[list]), 1) << "one pending fit per list";
    }
    QTreeWidget *device = lists.front();
    if (device->topLevelItemCount() > 0) EXPECT_EQ(one.value(fitter[device]), 1) << "a refreshed list fits its columns";
}

INSTANTIATE_TEST_SUITE_P(Types, SummaryFits, ::testing::ValuesIn(testsupport::registeredTabTypes()),
                         [](const ::testing::TestParamInfo<int> &i) { return "type" + std::to_string(i.param); });

} // namespace
