// Every tab's summaries keep up with the instrument and with the line.
//
// Column fits: a summary list fits its columns once for however many refreshes
// came before the fit ran. For every registered tab, the summaries are refreshed
// once and then a hundred times in a row; after either, each list has at most one
// fit queued.
//
// A silent line: a handheld tab's summary refresh stops once the line went silent
// (two commands in a row unanswered), keeps every value and row it showed, says so
// on the console and gives the program back after two waits of the line; a read
// that failed on a line that answers the next keeps only its own rows. Each
// handheld family's summary, on a line that goes silent at its first read, half
// way and at its last read, and on one that misses one read.
#include "app/device_panel.h"
#include "deviceui/device_ui.h"
#include "deviceui/p3base_device_ui.h"
#include "instruments/common/tabs/handheld_summary.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/registered_types.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/queued_calls.h"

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
using testsupport::QueuedCalls;
using Rows = std::vector<std::pair<QString, QString>>;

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

    // The refreshes run one after the other, the queue only after the last. A
    // refresh that waits for the instrument runs events meanwhile (the pending fit
    // among them, the more often the busier the machine): what counts is what is
    // still queued when the refreshes have returned, ahead of the next event.
    struct Fits {
        QHash<QObject *, int> during, after;
    };
    const auto fitsOf = [&](int refreshes) {
        drain();
        calls.reset();
        for (int i = 0; i < refreshes; ++i) refresh(tab);
        Fits f;
        f.during = calls.counts;
        calls.reset();
        drain();
        f.after = calls.counts;
        return f;
    };
    const Fits one = fitsOf(1);
    const Fits hundred = fitsOf(100);
    for (QTreeWidget *list : lists) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_LE(one.after.value(fitter[list]), 1) << "one pending fit per list";
        EXPECT_LE(hundred.after.value(fitter[list]), 1) << "one pending fit per list, however many refreshes came";
    }
    QTreeWidget *device = lists.front();
    if (device->topLevelItemCount() > 0)
        EXPECT_GE(one.during.value(fitter[device]) + one.after.value(fitter[device]), 1)
            << "a refreshed list fits its columns";
}

INSTANTIATE_TEST_SUITE_P(Types, SummaryFits, ::testing::ValuesIn(testsupport::registeredTabTypes()),
                         [](const ::testing::TestParamInfo<int> &i) { return "type" + std::to_string(i.param); });

// ---- A silent line ---------------------------------------------------------------------

// The handheld families: HZ-8, PL-2, VN-16, VN-17, VN-8 Mk2, VN-20A, VN-19BG.
const int kHandheldTypes[] = {12, 11, 15, 21, 23, 14, 20};

enum class Goes { SilentAtTheFirstRead, SilentHalfWay, SilentAtTheLastRead, OneReadUnanswered };

struct SilentCase {
    int type;
    Goes goes;
};

std::string caseName(const ::testing::TestParamInfo<SilentCase> &i)
{
    static const char *const names[] = {"SilentAtTheFirstRead", "SilentHalfWay", "SilentAtTheLastRead",
                                        "OneReadUnanswered"};
    return "type" + std::to_string(i.param.type) + "_" + names[int(i.param.goes)];
}

std::vector<SilentCase> silentCases()
{
    std::vector<SilentCase> out;
    for (int type : kHandheldTypes)
        for (Goes goes :
             {Goes::SilentAtTheFirstRead, Goes::SilentHalfWay, Goes::SilentAtTheLastRead, Goes::OneReadUnanswered})
            out.push_back({type, goes});
    return out;
}

class SilentSummary : public paneltest::PanelTest, public ::testing::WithParamInterface<SilentCase> {
protected:
    std::vector<uint16_t> codesSince(const paneltest::Session &s, size_t from) const
    {
        std::vector<uint16_t> out;
        const std::vector<orvsim::Request> all = s.sim.requests();
        for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].code);
        return out;
    }
    int told(const QString &text) { return consoleText().count(text); }
};

TEST_P(SilentSummary, KeepsWhatItShowedAndGivesTheProgramBackWithinTwoWaits)
{
    const SilentCase c = GetParam();
    paneltest::Session s(c.type);
    ASSERT_TRUE(paneltest::connectPanel(*s.panel, s.sim));
    P3BaseDeviceUI *tab = baseTab(s);
    ASSERT_NE(tab, nullptr);
    QTreeWidget *list = tab->findChild<QTreeWidget *>(QStringLiteral("device_summary"));
    ASSERT_NE(list, nullptr);
    drain();

    // The reads of a refresh on a line that answers.
    size_t from = s.sim.requests().size();
    refresh(tab);
    const std::vector<uint16_t> reads = codesSince(s, from);
    ASSERT_GE(reads.size(), 3u);
    ASSERT_NE(std::find(reads.begin(), reads.end(), 8002), reads.end()) << "the summary reads the clock";
    const Rows fresh = rowsOf(list);
    ASSERT_NE(valueOf(fresh, "Time"), "<missing>");

    // The instrument's clock moves on, and what the list shows is marked: a value
    // read again is told from one kept.
    s.sim.withInstrument([](orvsim::Instrument &in) { orvsim::p3State(in).clock = {{2031, 1, 2, 3, 4, 5}}; });
    for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setText(1, "shown");
    const Rows shown = rowsOf(list);

    int answered = 0; // requests answered before the line goes silent
    switch (c.goes) {
    case Goes::SilentAtTheFirstRead: answered = 0; break;
    case Goes::SilentHalfWay: answered = int(reads.size() / 2); break;
    case Goes::SilentAtTheLastRead: answered = int(reads.size()) - 1; break;
    case Goes::OneReadUnanswered: break;
    }
    // The clock's read unanswered, and once more if it is asked again after the
    // line answered in between.
    if (c.goes == Goes::OneReadUnanswered)
        s.sim.addFault({orvsim::FaultKind::Silence, 2, 8002});
    else
        s.sim.addFault({orvsim::FaultKind::Silence, -1, -1, 0, answered});

    // What the line had been asked when the program next ran an event.
    const QString notRefreshed = tabs::SummaryRefresh::notRefreshedText();
    const int toldBefore = told(notRefreshed);
    from = s.sim.requests().size();
    int askedWhenBack = -1;
    QTimer::singleShot(0, [&] { askedWhenBack = int(s.sim.requests().size() - from); });
    refresh(tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return askedWhenBack >= 0; }, 5000)) << "no event ran after the refresh";
    const Rows after = rowsOf(list);

    if (c.goes == Goes::OneReadUnanswered) {
        // A live line: the refresh went on to its last read; only the clock's row kept.
        const std::vector<uint16_t> asked = codesSince(s, from);
        size_t next = 0;
        for (size_t i = 0; i < asked.size() && next < reads.size(); ++i)
            if (asked[i] == reads[next]) ++next;
        EXPECT_EQ(next, reads.size()) << "a read left out";
        EXPECT_EQ(told(notRefreshed), toldBefore) << "a live line told as silent";
        ASSERT_EQ(after.size(), shown.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].first, shown[i].first);
        EXPECT_EQ(valueOf(after, "Time"), "shown");
        EXPECT_NE(valueOf(after, "Model"), "shown") << "the rows of the reads that came are read again";
    } else {
        // Silent: every row and value as it was, once told; after the answered
        // requests, one unanswered and one more (the next read, or the question to
        // the line after the last) before the program runs again.
        EXPECT_EQ(after, shown);
        EXPECT_EQ(told(notRefreshed), toldBefore + 1) << consoleText().toStdString();
        EXPECT_LE(askedWhenBack, answered + 2) << "waits on a silent line";
        EXPECT_GE(askedWhenBack, answered + 1);
    }

    // The line back, a refresh shows what the instrument holds now.
    s.sim.clearFaults();
    refresh(tab);
    const Rows back = rowsOf(list);
    EXPECT_EQ(back.size(), fresh.size());
    EXPECT_NE(valueOf(back, "Time"), "shown");
    EXPECT_NE(valueOf(back, "Time"), valueOf(fresh, "Time")) << "the clock that moved on";
}

INSTANTIATE_TEST_SUITE_P(Handheld, SilentSummary, ::testing::ValuesIn(silentCases()), caseName);

} // namespace
