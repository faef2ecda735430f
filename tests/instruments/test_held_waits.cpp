// Commands made on the GUI thread whose answers the instrument holds for seconds:
// the window lives on meanwhile, and nothing that runs in it sends a command into
// the wait. A tab's poll (on the waiting tab and on the other tabs of the window)
// and a delayed call wait until the command has returned, and then go on; a
// stored-data run says what it waits for, repaints its dialog, and takes a Cancel
// pressed meanwhile once that command is over, its files those of a cancelled run.
#include "device/pxx_wait.h"
#include "deviceui/delayed_call.h"
#include "instruments/bw3x/bw35_device_ui.h"
#include "instruments/bw3x/bw35_display.h"
#include "instruments/common/live/screen.h"
#include "instruments/hz8/hz8_device_ui.h"
#include "instruments/hz8/hz8_live_screen.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/hz8_data_fixture.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/link/log_capture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Where a test leaves the windows it grabbed, when asked to.
void keepGrab(const QImage &image, const char *name)
{
    const QString dir = qEnvironmentVariable("ORVANE_TEST_GRABS");
    if (!dir.isEmpty()) image.save(dir + QLatin1Char('/') + QLatin1String(name));
}

// ---- Polls and delayed calls -------------------------------------------------------

// Panels on simulated instruments side by side in one window.
class HeldWaitTabs : public instrumenttest::InstrumentTest {
protected:
    struct Held {
        std::unique_ptr<orvsim::Simulator> sim;
        DevicePanel *panel = nullptr;
    };
    void SetUp() override
    {
        instrumenttest::InstrumentTest::SetUp();
        window.resize(1280, 720);
        new QHBoxLayout(&window);
        window.show();
    }
    void TearDown() override
    {
        for (Held &h : held) delete h.panel;
        paneltest::drain();
        held.clear();
        instrumenttest::InstrumentTest::TearDown();
    }
    template <class Tab>
    Tab *add(int type)
    {
        held.push_back({std::make_unique<orvsim::Simulator>(orvsim::configForType(type)), new DevicePanel()});
        window.layout()->addWidget(held.back().panel);
        if (!paneltest::connectPanel(*held.back().panel, *held.back().sim)) return nullptr;
        return qobject_cast<Tab *>(held.back().panel->deviceUI());
    }

    // One poll of a tab: its timer, the request it sends, its simulator.
    struct Poll {
        const char *name;
        QTimer *timer;
        QComboBox *choice;
        orvsim::Simulator *sim;
        int code;
        int fired = 0; // while the command waited
        int firedTotal = 0;
        size_t mark = 0;
    };
    // The HZ-8 live screen in front, refreshing every 500 ms.
    static Poll screenPoll(const char *name, HZ8DeviceUI *tab, orvsim::Simulator &sim)
    {
        tab->form()->tab_widget->setCurrentWidget(tab->liveScreen());
        auto *choice = tab->liveScreen()->findChild<QComboBox *>(QStringLiteral("comboBox"));
        choice->setCurrentIndex(1);
        return {name, tab->liveScreen()->refreshTimer(), choice, &sim, 8410};
    }
    // The BW-35 display in front, refreshing every 250 ms.
    static Poll displayPoll(const char *name, BW35DeviceUI *tab, orvsim::Simulator &sim)
    {
        tab->form()->tab_widget->setCurrentWidget(tab->displayPage());
        auto *choice = tab->displayPage()->findChild<QComboBox *>(QStringLiteral("comboBox"));
        choice->setCurrentIndex(3);
        return {name, tab->displayPage()->timer(), choice, &sim, 8027};
    }
    static int requestsOf(const Poll &p, size_t from)
    {
        return int(orvsim::requestsSince(*p.sim, from, p.code).size());
    }

    QWidget window;
    std::vector<Held> held;
};

// While a command of one tab waits 5 s for its answer, the polls of that tab and
// of the other tabs of the window fire, and send nothing (no request reaches their
// instruments, the link refuses none); a delayed call whose time came meanwhile is
// made once, after it. Then every poll goes on as it was set.
TEST_F(HeldWaitTabs, PollsAndDelayedCallsWaitForAHeldCommandOnEveryConnection)
{
    HZ8DeviceUI *waiting = add<HZ8DeviceUI>(12);
    HZ8DeviceUI *other = add<HZ8DeviceUI>(12);
    BW35DeviceUI *display = add<BW35DeviceUI>(4);
    ASSERT_TRUE(waiting && other && display);
    std::vector<Poll> polls = {screenPoll("the waiting tab's live screen", waiting, *held[0].sim),
                               screenPoll("another tab's live screen", other, *held[1].sim),
                               displayPoll("another tab's display", display, *held[2].sim)};
    bool inTheWait = false;
    for (Poll &p : polls) {
        // A page refreshes once it is shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.timer->isActive(); }, 5000)) << p.name;
        QObject::connect(p.timer, &QTimer::timeout, [&p, &inTheWait] {
            ++p.firedTotal;
            if (inTheWait) ++p.fired;
        });
    }
    // Each poll has asked its instrument before.
    for (Poll &p : polls) ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf(p, 0) >= 2; }, 10000)) << p.name;

    linktest::LogCapture linkLog;
    orvsim::Simulator &sim = *held[0].sim;
    const int kStoreIdent = 8314; // its time-out is 10 s
    sim.addFault({orvsim::FaultKind::Busy, 1, kStoreIdent, 0, 0, 5000});
    QObject owner;
    int delayed = 0;
    callAfter(20, &owner, [&] { ++delayed; });
    for (Poll &p : polls) p.mark = p.sim->requests().size();
    inTheWait = true;
    const bool stored = waiting->p12Protocol()->storeIdent();
    inTheWait = false;
    std::vector<int> sentInTheWait;
    for (const Poll &p : polls) sentInTheWait.push_back(requestsOf(p, p.mark));
    const int delayedInTheWait = delayed;

    EXPECT_TRUE(stored);
    EXPECT_EQ(delayedInTheWait, 0) << "the delayed call went into the wait";
    for (size_t i = 0; i < polls.size(); ++i) {
        SCOPED_TRACE(polls[i].name);
        EXPECT_GE(polls[i].fired, 2) << "the poll's timer ran while the command waited";
        EXPECT_EQ(sentInTheWait[i], 0);
    }
    EXPECT_FALSE(linkLog.contains("not sent")) << linkLog.joined();

    // Once the command is over everything goes on: the delayed call once, the polls as set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delayed > 0; }, 5000));
    for (Poll &p : polls) {
        SCOPED_TRACE(p.name);
        const size_t from = p.sim->requests().size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return requestsOf(p, from) >= 2; }, 10000));
        EXPECT_TRUE(p.timer->isActive());
        EXPECT_NE(p.choice->currentIndex(), 0) << "the refresh was not turned off";
    }
    EXPECT_EQ(delayed, 1);
    // The capture hears the console's lines too.
    EXPECT_FALSE(linkLog.contains("not sent")) << linkLog.joined();
    EXPECT_FALSE(linkLog.contains("could not be read")) << linkLog.joined();
}

// ---- A stored-data run with a held reply -------------------------------------------

const uint32_t kT0 = 1552550709;
const int kPrepare = 8411; // its time-out is 20 s
const int kRecords = 6;
// The run's third record: after the index and two records.
const int kHeldPrepare = 3;

class HeldStoredRun : public hz8test::ExportPage {
protected:
    void SetUp() override
    {
        ExportPage::SetUp();
        store([](orvsim::HandheldStore &s) {
            for (uint32_t id = 1; id <= kRecords; ++id)
                orvsim::hz8::addLog(s, id, kT0 + 60 * id, "entry " + std::to_string(id));
        });
        ASSERT_TRUE(open());
        showTab("tab_logs");
    }

    // What the run's dialog showed while the held reply was waited for.
    struct Watched {
        QStringList labels; // each new label text, in order
        int paintsInTheWait = 0;
        QImage grabbed;
        bool cancelled = false;
        bool cancelledInTheWait = false;
        QElapsedTimer held; // from the held request's arrival
    };
    // Holds the reply to the prepare of the run's third record 10 s; `during` runs
    // on a 20 ms beat from its arrival, with the ms since.
    void holdAndWatch(Watched &seen, const std::function<void(qint64)> &during)
    {
        const int before = sim->requestCount(kPrepare);
        sim->addFault({orvsim::FaultKind::Delay, 1, kPrepare, 0, kHeldPrepare, 10000});
        QProgressDialog *d = page->frame()->progressDialog();
        struct Paints : QObject {
            Watched *seen;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && PXXWait::waitedMs() >= 0) ++seen->paintsInTheWait;
                return false;
            }
        };
        auto *paints = new Paints;
        paints->seen = &seen;
        paints->setParent(&beat);
        d->findChild<QLabel *>()->installEventFilter(paints);
        QObject::connect(&beat, &QTimer::timeout, [this, &seen, during, before] {
            QProgressDialog *d = page->frame()->progressDialog();
            if (!seen.held.isValid() && sim->requestCount(kPrepare) > before + kHeldPrepare) seen.held.start();
            if (d->isVisible() && (seen.labels.isEmpty() || seen.labels.last() != d->labelText()))
                seen.labels << d->labelText();
            if (seen.held.isValid()) during(seen.held.elapsed());
        });
        beat.start(20);
    }
    // The seconds of the waiting texts, in the order shown.
    static std::vector<int> waitingSeconds(const QStringList &labels)
    {
        std::vector<int> s;
        const QRegularExpression re(QStringLiteral("^Waiting for the instrument: (\\d+) s$"));
        for (const QString &l : labels) {
            const QRegularExpressionMatch m = re.match(l);
            if (m.hasMatch()) s.push_back(m.captured(1).toInt());
        }
        return s;
    }

    QTimer beat;
};

// A read whose third record's reply comes 10 s late: from a few seconds on, the
// dialog says that it waits for the instrument, counting the seconds, and paints
// itself meanwhile; once the reply came, its label goes on with the records, and
// the read ends whole.
TEST_F(HeldStoredRun, AHeldReplyIsToldAsAWaitWhileTheDialogPaints)
{
    // Each record a while, so that the label after the wait is seen.
    store([](orvsim::HandheldStore &s) { s.record_delay_ms = 150; });
    Watched seen;
    holdAndWatch(seen, [&](qint64 ms) {
        QProgressDialog *d = page->frame()->progressDialog();
        if (ms > 6000 && seen.grabbed.isNull() && d->isVisible()) seen.grabbed = d->grab().toImage();
    });
    click("btn_read_logs");
    beat.stop();

    EXPECT_EQ(rows("table_logs_records"), kRecords) << "the read ended whole";
    const std::vector<int> secs = waitingSeconds(seen.labels);
    ASSERT_GE(secs.size(), 2u) << seen.labels.join(" | ").toStdString();
    EXPECT_GE(secs.front(), 3) << "told once the wait passed a few seconds";
    EXPECT_TRUE(std::is_sorted(secs.begin(), secs.end())) << "counting up";
    EXPECT_GT(secs.back(), secs.front());
    EXPECT_GE(seen.paintsInTheWait, 2) << "the dialog painted itself while the command waited";
    // Back to the run's own label afterwards.
    const int lastWait =
        int(seen.labels.lastIndexOf(QRegularExpression(QStringLiteral("Waiting for the instrument: .*"))));
    ASSERT_GE(lastWait, 0);
    ASSERT_LT(lastWait + 1, seen.labels.size()) << seen.labels.join(" | ").toStdString();
    EXPECT_THAT(seen.labels[lastWait + 1].toStdString(),
                ::testing::MatchesRegex("Retrieving system log record [0-9]+/6"));
    ASSERT_FALSE(seen.grabbed.isNull());
    keepGrab(seen.grabbed, "held_wait_dialog.png");
    EXPECT_GE(seen.grabbed.width(), 360);
}

// The same wait in an export, with Cancel pressed 2 s into it: the export ends
// once that command is over, having asked for no further record, and its file is a
// cancelled run's: the records that came, as a whole export writes them.
TEST_F(HeldStoredRun, ACancelDuringAHeldWaitEndsTheExportAfterThatCommand)
{
    save("btn_save_logs", "Ascending order");
    const QString path = out() + "/hz8_5678/logs.csv";
    const QStringList whole = storedpagetest::lines(readAll(path));
    ASSERT_EQ(whole.size(), kRecords + 1);
    ASSERT_TRUE(QFile::remove(path));

    testsupport::LogCapture log;
    const size_t from = requestCount();
    Watched seen;
    holdAndWatch(seen, [&](qint64 ms) {
        if (ms < 2000 || seen.cancelled) return;
        seen.cancelled = true;
        seen.cancelledInTheWait = PXXWait::waitedMs() >= 0;
        QTest::mouseClick(page->frame()->progressDialog()->findChild<QPushButton *>(), Qt::LeftButton);
    });
    const auto boxes = save("btn_save_logs", "Ascending order");
    beat.stop();

    ASSERT_TRUE(seen.cancelled) << "the wait was seen";
    EXPECT_TRUE(seen.cancelledInTheWait) << "Cancel was pressed while the command waited";
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(log.lines("DEVICES").count("Retrieving system log records canceled by user"), 1);
    // The index, then records 1 to 3: the third was the one held.
    EXPECT_EQ(prepared(P12_KIND_LOG, from), (std::vector<uint32_t>{1, 2, 3})) << "no record asked after the held one";
    EXPECT_EQ(storedpagetest::lines(readAll(path)), whole.mid(0, 4)) << "the records that came, as a whole export";
    EXPECT_EQ(QDir(out() + "/hz8_5678").entryList(QDir::Files | QDir::Hidden), QStringList{"logs.csv"});
}

} // namespace
