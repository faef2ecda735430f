/*
 * A test drives a simulated instrument second by second and watches how the tab reacts. After
 * open() has connected a panel, seconds() steps the simulator and waits on a signal spy, which
 * keeps test and tab in step. The file helpers look at a copy of the instrument's files and its
 * list of commits, while setFile() and clearCommits() change the instrument itself. Most helpers
 * rely on members that open() fills, so it has to come first.
 */
#ifndef ORVANE_TESTS_INSTRUMENTS_VN20_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_VN20_FIXTURE_H

// A VN-20 tab on a simulated running VN-20 (tests/sim/sim_vn20.h) through a
// DevicePanel, with a clean settings store, and helpers to step the
// instrument's seconds and to find the tab's widgets.

#include "app/session_settings.h"
#include "instruments/vn20/vn20_device_ui.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/deviceui/qt_print.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_p10.h"
#include "tests/sim/sim_vn20.h"
#include "tests/support/qt_test_env.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vn20test {

using orvsim::Bytes;

// A null button is ignored, so when button() finds nothing the click has no effect and the failure
// shows only in what the test checks next.
inline void click(QAbstractButton *b)
{
    if (b) QTest::mouseClick(b, Qt::LeftButton);
}

class Vn20Test : public instrumenttest::InstrumentTest {
protected:
    void SetUp() override
    {
        instrumenttest::InstrumentTest::SetUp();
        testsupport::clearSettings();
        // setMode() writes this key; removing it keeps the mode of one test from reaching the
        // next.
        SessionSettings::remove(Permissions::SESSION_KEY);
        log = std::make_unique<testsupport::LogCapture>();
    }
    void TearDown() override
    {
        // The panel closes while the log capture and simulator still exist, so lines written
        // during closing are captured too.
        close();
        log.reset();
        sim.reset();
        testsupport::clearSettings();
        instrumenttest::InstrumentTest::TearDown();
    }

    // Makes the instrument (installed as a running VN-20 unless `running` is
    // false), lets `prepare` change it, connects a panel and keeps its tab.
    void open(const std::function<void(orvsim::Instrument &)> &prepare = {}, bool running = true)
    {
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(9));
        sim->withInstrument([&](orvsim::Instrument &in) {
            if (running) orvsim::installVn20(in);
            // Running after installVn20(), prepare can override what that installed; with running
            // false it gets the bare instrument. Either way the panel connects afterwards.
            if (prepare) prepare(in);
        });
        panel = new DevicePanel();
        // A failed assertion returns from open() alone; a caller that has to stop as well can wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(paneltest::connectPanel(*panel, *sim));
        tab = qobject_cast<VN20DeviceUI *>(panel->deviceUI());
        ASSERT_NE(tab, nullptr);
        // The spy starts after connecting, so statuses sent during identification are not counted.
        statuses = std::make_unique<QSignalSpy>(tab->p10Protocol().get(), &P10Protocol::statusChanged);
    }
    void close()
    {
        statuses.reset();
        // Deleting through the QPointer leaves it null, so a second close(), such as the one in
        // TearDown, does nothing here.
        delete panel.data();
        testsupport::drain();
    }
    void setMode(Permissions::Mode mode) { SessionSettings::setValue(Permissions::SESSION_KEY, int(mode)); }

    // `n` seconds of the instrument, each until the tab has had its status.
    void seconds(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            // Read before the step, so a status that arrives during it still counts. With 4
            // statuses so far, the wait ends at the fifth or fails after 5 seconds.
            const int before = statuses->count();
            orvsim::stepVn20(*sim);
            ASSERT_TRUE(QTest::qWaitFor([&] { return statuses->count() > before; }, 5000)) << "second " << i;
        }
    }

    orvsim::DeviceFiles files()
    {
        orvsim::DeviceFiles out;
        sim->withInstrument([&](orvsim::Instrument &in) { out = orvsim::deviceFiles(in); });
        return out;
    }
    // The lookup works on a temporary copy, so asking for an unknown name leaves the instrument's
    // files as they were.
    Bytes file(const std::string &name) { return files().files[name]; }
    void setFile(const std::string &name, const Bytes &b)
    {
        sim->withInstrument([&](orvsim::Instrument &in) { orvsim::deviceFiles(in).files[name] = b; });
    }
    std::vector<orvsim::DeviceFiles::Commit> commits(const std::string &name)
    {
        std::vector<orvsim::DeviceFiles::Commit> out;
        // The loop keeps the whole temporary from files() alive, since it binds to a member of it.
        for (const auto &c : files().commits)
            if (c.name == name) out.push_back(c);
        return out;
    }
    // The stabilisation states written to "run/stab", in order.
    std::vector<uint32_t> stabStates()
    {
        std::vector<uint32_t> out;
        for (const auto &c : commits("run/stab")) out.push_back(orvsim::le::get32(c.data, 0));
        return out;
    }
    void clearCommits()
    {
        // Called before an action, this makes commits() and stabStates() list only what the action
        // wrote.
        sim->withInstrument([](orvsim::Instrument &in) { orvsim::deviceFiles(in).commits.clear(); });
    }

    QPushButton *button(const QString &text) const
    {
        // The text must match exactly, including any ampersand that marks a shortcut; the first
        // match wins.
        for (QPushButton *b : tab->findChildren<QPushButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }
    QStringList commandTexts() const
    {
        QStringList out;
        auto *grid = qobject_cast<QGridLayout *>(tab->form()->commands_box->layout());
        // Buttons are read row by row, left to right. One that spans both columns is the same
        // layout item at 0 and 1 and is listed once: a row with A and B gives A, B, and a row
        // filled by C gives C. Without a grid layout the list is empty.
        for (int r = 0; grid && r < grid->rowCount(); ++r)
            for (int c = 0; c < 2; ++c)
                if (QLayoutItem *item = grid->itemAtPosition(r, c))
                    if (auto *b = qobject_cast<QPushButton *>(item->widget()))
                        if (c == 0 || grid->itemAtPosition(r, 0) != item) out << b->text();
        return out;
    }
    static QString summaryValue(QTreeWidget *list, const QString &param)
    {
        const auto found = list->findItems(param, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? QStringLiteral("<none>") : found.first()->text(1);
    }

    QStringList devices() const { return log->lines("DEVICES"); }

    // The console lines, by channel.
    std::unique_ptr<testsupport::LogCapture> log;
    std::unique_ptr<orvsim::Simulator> sim;
    // Tracks the panel without owning it; close() does the deleting.
    QPointer<DevicePanel> panel;
    // Belongs to the panel and is not reset by close(), so it is valid only while the panel
    // exists.
    VN20DeviceUI *tab = nullptr;
    std::unique_ptr<QSignalSpy> statuses;
};

} // namespace vn20test

#endif
