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
#include "tests/instruments/params_dialog_driver.h"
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

typedef instrumenttest::Rows Rows;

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
class ProbeTest : public instrumenttest::TabTest<Tab> {
protected:
    using Base = instrumenttest::TabTest<Tab>;
    using Base::mark;
    using Base::panel;
    using Base::sim;
    using Base::tab;

    void SetUp() override
    {
        Base::SetUp();
        testsupport::clearSettings();
        // After the console, which takes the logger's lines itself.
        logs = std::make_unique<testsupport::LogCapture>();
        QSettings().setValue(QStringLiteral("LastSaveLoadDir"), QString::fromStdString(dir.path()));
    }
    void TearDown() override
    {
        logs.reset();
        Base::TearDown();
    }

    // Connects a panel to a simulated instrument of `type` that `setup` prepares.
    bool open(int type, const std::function<void(orvsim::Instrument &)> &setup = {})
    {
        if (!this->openTab(orvsim::configForType(type), setup)) return false;
        panel->resize(1100, 720);
        return true;
    }

    QStringList lines() const { return logs->lines("DEVICES"); }
    // Runs a parameter page for the tab's model: `editRows` sees its dialog before OK
    // (or Cancel); `pageFrom` marks the first request after, `pageOpened` whether
    // the dialog showed, and the console lines begin anew.
    template <class Page>
    bool runPage(Page &page, const std::function<void(ParamsDialog *)> &editRows, bool accept)
    {
        pageOpened = false;
        modal.handlers = {[&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(pd, nullptr);
            pageOpened = true;
            if (editRows) editRows(pd);
            paramstest::finish(pd, accept);
        }};
        pageFrom = mark();
        logs->clear();
        return page.show(tab->devClass());
    }
    QString path(const QString &name) const { return QString::fromStdString(dir.path()) + QLatin1Char('/') + name; }

    size_t pageFrom = 0;
    bool pageOpened = false;
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::LogCapture> logs;
    testsupport::ModalDriver modal;
};

} // namespace probetest

#endif
