// Every tab's summaries keep up with the instrument and with the line.
//
// Column fits: a summary list fits its columns once for however many refreshes
// came before the fit ran. For every registered tab, the summaries are refreshed
// once and then a hundred times in a row; after either, each list has at most one
// fit queued.
//
// A silent line: every tab's summary refresh stops once the line went silent (two
// commands in a row unanswered), keeps every value and row it showed, says so on
// the console and gives the program back after two waits of the line; a read that
// failed on a line that answers the next shows no value in its rows, and the
// console names them. Every registered tab's summary, on a line that goes silent
// at its first read, half way and at its last read, and on one that misses or
// refuses one read.
#include "app/device_panel.h"
#include "deviceui/device_ui.h"
#include "deviceui/p3base_device_ui.h"
#include "deviceui/summary_refresh.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/registered_types.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/queued_calls.h"

#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTabWidget>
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

// ---- A silent line, a failed read ------------------------------------------------------

enum class Goes { SilentAtTheFirstRead, SilentHalfWay, SilentAtTheLastRead, OneReadUnanswered, OneReadRefused };

struct SilentCase {
    int type;
    Goes goes;
};

std::string caseName(const ::testing::TestParamInfo<SilentCase> &i)
{
    static const char *const names[] = {"SilentAtTheFirstRead", "SilentHalfWay", "SilentAtTheLastRead",
                                        "OneReadUnanswered", "OneReadRefused"};
    return "type" + std::to_string(i.param.type) + "_" + names[int(i.param.goes)];
}

std::vector<SilentCase> silentCases()
{
    std::vector<SilentCase> out;
    for (int type : testsupport::registeredTabTypes())
        for (Goes goes : {Goes::SilentAtTheFirstRead, Goes::SilentHalfWay, Goes::SilentAtTheLastRead,
                          Goes::OneReadUnanswered, Goes::OneReadRefused})
            out.push_back({type, goes});
    return out;
}

const QString kRowsNotRead = QStringLiteral("These summary rows were not refreshed (their reads failed): ");

// A label as the console names it, without the blanks and the full stop that may
// end it ("Log rec.", "HV ").
QString bare(const QString &label)
{
    QString b = label.trimmed();
    if (b.endsWith(QLatin1Char('.'))) b.chop(1);
    return b;
}

// The rows each console line of `console` that says rows were not refreshed names.
std::vector<QStringList> rowsNamed(const QString &console)
{
    std::vector<QStringList> out;
    for (const QString &line : console.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(kRowsNotRead);
        if (at < 0) continue;
        QStringList names;
        for (const QString &n : line.mid(at + kRowsNotRead.size()).split(QStringLiteral(", "))) names << bare(n);
        out.push_back(names);
    }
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

// The read a failed-read case fails: the clock's where the summary reads it,
// else one near the middle; a code the refresh asks once.
int failedCode(const std::vector<uint16_t> &reads)
{
    const auto once = [&](uint16_t code) { return std::count(reads.begin(), reads.end(), code) == 1; };
    if (std::find(reads.begin(), reads.end(), 8002) != reads.end() && once(8002)) return 8002;
    const int mid = int(reads.size() / 2);
    for (int d = 0; d <= int(reads.size()); ++d)
        for (int i : {mid + d, mid - d})
            if (i >= 0 && i < int(reads.size()) && once(reads[size_t(i)])) return reads[size_t(i)];
    return -1;
}

// Every tab's summary: on a line that goes silent at its first read, half way and
// at its last, the refresh asks nothing after the two unanswered commands, keeps
// every value and row it showed and says so once; on a live line a read that goes
// unanswered or is refused shows no value in its rows and the console names them
// once, while every other row is read again.
TEST_P(SilentSummary, KeepsWhatItShowedOrNamesTheRowsItCouldNotRead)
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
    ASSERT_GE(reads.size(), 2u);
    const Rows fresh = rowsOf(list);
    ASSERT_FALSE(fresh.empty());
    ASSERT_TRUE(rowsNamed(consoleText()).empty()) << consoleText().toStdString();

    // What the list shows is marked: a value read again is told from one kept.
    for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setText(1, "shown");
    const Rows shown = rowsOf(list);

    const bool live = c.goes == Goes::OneReadUnanswered || c.goes == Goes::OneReadRefused;
    int answered = 0; // requests answered before the line goes silent
    switch (c.goes) {
    case Goes::SilentHalfWay: answered = int(reads.size() / 2); break;
    case Goes::SilentAtTheLastRead: answered = int(reads.size()) - 1; break;
    default: break;
    }
    const int code = failedCode(reads);
    if (c.goes == Goes::OneReadUnanswered)
        // Unanswered, and once more if the link asks it again after the line answered.
        s.sim.addFault({orvsim::FaultKind::Silence, 2, code});
    else if (c.goes == Goes::OneReadRefused)
        s.sim.addFault({orvsim::FaultKind::Refuse, 1, code});
    else
        s.sim.addFault({orvsim::FaultKind::Silence, -1, -1, 0, answered});
    if (live) ASSERT_GT(code, 0) << "no read the refresh asks once";

    // What the line had been asked when the program next ran an event.
    const QString notRefreshed = SummaryRefresh::notRefreshedText();
    const int toldBefore = told(notRefreshed);
    const int consoleBefore = int(consoleText().size());
    from = s.sim.requests().size();
    int askedWhenBack = -1;
    QTimer::singleShot(0, [&] { askedWhenBack = int(s.sim.requests().size() - from); });
    refresh(tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return askedWhenBack >= 0; }, 60000)) << "no event ran after the refresh";
    const Rows after = rowsOf(list);
    const std::vector<QStringList> named = rowsNamed(consoleText().mid(consoleBefore));

    if (live) {
        // A live line: the refresh went on to its last read.
        const std::vector<uint16_t> asked = codesSince(s, from);
        size_t next = 0;
        for (size_t i = 0; i < asked.size() && next < reads.size(); ++i)
            if (asked[i] == reads[next]) ++next;
        EXPECT_EQ(next, reads.size()) << "a read left out";
        EXPECT_EQ(told(notRefreshed), toldBefore) << "a live line told as silent";
        ASSERT_EQ(after.size(), shown.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].first, shown[i].first);
        // The rows of the failed read named once; none of them, nor any other row,
        // shows what the earlier refresh read as the instrument's now.
        ASSERT_EQ(named.size(), 1u) << consoleText().toStdString();
        EXPECT_FALSE(named[0].isEmpty());
        for (const auto &r : after) {
            SCOPED_TRACE(r.first.toStdString());
            EXPECT_NE(r.second, "shown");
            if (named[0].contains(bare(r.first)))
                EXPECT_TRUE(r.second.isEmpty() || r.second == tab->devClass()) << r.second.toStdString();
        }
        for (const QString &label : named[0])
            EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto &r) { return bare(r.first) == label; }))
                << label.toStdString();
        if (code == 8002) {
            const bool clock = named[0].contains("Time") || named[0].contains("Device time");
            EXPECT_TRUE(clock) << named[0].join(", ").toStdString();
        }
        // ORVANE_GRAB_DIR=<folder>: the summary as the operator sees it.
        if (const QString grabs = qEnvironmentVariable("ORVANE_GRAB_DIR");
            !grabs.isEmpty() && c.goes == Goes::OneReadRefused)
            tab->form()->summary_tab_widget->grab().save(
                QStringLiteral("%1/summary_refused_type%2.png").arg(grabs).arg(c.type));
    } else {
        // Silent: every row and value as it was, once told; after the answered
        // requests, one unanswered and one more (the next read, or the question to
        // the line after the last) before the program runs again.
        EXPECT_EQ(after, shown);
        EXPECT_EQ(told(notRefreshed), toldBefore + 1) << consoleText().toStdString();
        EXPECT_TRUE(named.empty()) << "a silent line told as failed reads";
        EXPECT_LE(askedWhenBack, answered + 2) << "waits on a silent line";
        EXPECT_GE(askedWhenBack, answered + 1);
    }

    // The line back, a refresh shows what the instrument holds now.
    s.sim.clearFaults();
    const int consoleBack = int(consoleText().size());
    refresh(tab);
    const Rows back = rowsOf(list);
    ASSERT_EQ(back.size(), fresh.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].first, fresh[i].first);
        EXPECT_NE(back[i].second, "shown") << back[i].first.toStdString();
    }
    const QString since = consoleText().mid(consoleBack);
    EXPECT_FALSE(since.contains(notRefreshed));
    EXPECT_TRUE(rowsNamed(since).empty()) << since.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Types, SilentSummary, ::testing::ValuesIn(silentCases()), caseName);

} // namespace
