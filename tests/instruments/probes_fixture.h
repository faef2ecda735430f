#ifndef ORVANE_TESTS_INSTRUMENTS_PROBES_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_PROBES_FIXTURE_H

// A device tab of the probe families (F77-A V2, ORV-485, HZ-4) in a device panel on
// its simulated instrument, with every modal dialog answered through `modal` and
// the console lines kept in `logs`:
//
//     class MyTest : public probetest::ProbeTest<HZ4DeviceUI> {};
//     TEST_F(MyTest, Works) {
//         ASSERT_TRUE(open(6, [](orvsim::Instrument &in) { ... }));
//         const size_t from = mark();
//         click(command("Start measure"));
//         EXPECT_EQ(codesSince(from), (std::vector<int>{8301, 8306}));
//     }

#include "app/device_panel.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_records.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace probetest {

typedef std::vector<std::pair<QString, QString>> Rows;

inline Rows treeRows(const QTreeWidget *list)
{
    Rows rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.emplace_back(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
    return rows;
}

inline QString rowValue(const Rows &rows, const QString &label)
{
    for (const auto &r : rows)
        if (r.first == label) return r.second;
    return QStringLiteral("<missing>");
}

inline std::vector<QStringList> modelRows(const QAbstractItemModel *m)
{
    std::vector<QStringList> out;
    if (!m) return out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        out.push_back(cells);
    }
    return out;
}

inline QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
    return QString::fromUtf8(f.readAll());
}

template <class Tab>
class ProbeTest : public instrumenttest::InstrumentTest {
protected:
    void SetUp() override
    {
        instrumenttest::InstrumentTest::SetUp();
        testsupport::clearSettings();
        // After the console, which takes the logger's lines itself.
        logs = std::make_unique<testsupport::LogCapture>();
        QSettings().setValue(QStringLiteral("LastSaveLoadDir"), QString::fromStdString(dir.path()));
    }
    void TearDown() override
    {
        logs.reset();
        panel.reset();
        paneltest::drain();
        sim.reset();
        instrumenttest::InstrumentTest::TearDown();
    }

    // Connects a panel to a simulated instrument of `type` that `setup` prepares.
    bool open(int type, const std::function<void(orvsim::Instrument &)> &setup = {})
    {
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(type));
        for (const orvsim::Fault &f : faultsBefore) sim->addFault(f);
        if (setup) sim->withInstrument(setup);
        panel = std::make_unique<DevicePanel>();
        if (!paneltest::connectPanel(*panel, *sim)) return false;
        tab = qobject_cast<Tab *>(panel->deviceUI());
        if (!tab) return false;
        panel->resize(1100, 720);
        return true;
    }
    void edit(const std::function<void(orvsim::Instrument &)> &fn) { sim->withInstrument(fn); }

    size_t mark() const { return sim->requests().size(); }
    std::vector<orvsim::Request> requestsSince(size_t from, int code = -1) const
    {
        std::vector<orvsim::Request> out;
        const auto all = sim->requests();
        for (size_t i = from; i < all.size(); ++i)
            if (code < 0 || all[i].code == code) out.push_back(all[i]);
        return out;
    }
    std::vector<int> codesSince(size_t from) const
    {
        std::vector<int> out;
        for (const auto &r : requestsSince(from)) out.push_back(r.code);
        return out;
    }
    bool waitRequests(size_t from, int code, size_t n, int ms = 3000) const
    {
        return QTest::qWaitFor([&] { return requestsSince(from, code).size() >= n; }, ms);
    }

    QPushButton *command(const QString &text) const
    {
        for (QPushButton *b : tab->form()->commands_box->template findChildren<QPushButton *>())
            if (b->text() == text && b->isVisibleTo(tab)) return b;
        return nullptr;
    }
    static void click(QAbstractButton *b)
    {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    Rows summary() const { return treeRows(tab->form()->device_summary); }
    QString summaryValue(const QString &label) const { return rowValue(summary(), label); }
    QStringList lines() const { return logs->lines("DEVICES"); }
    QString path(const QString &name) const { return QString::fromStdString(dir.path()) + QLatin1Char('/') + name; }

    std::vector<orvsim::Fault> faultsBefore;
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::LogCapture> logs;
    testsupport::ModalDriver modal;
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<DevicePanel> panel;
    Tab *tab = nullptr;
};

} // namespace probetest

#endif
