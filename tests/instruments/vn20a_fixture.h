/*
 * Puts the VN-20A tab in front of a simulated instrument, so that a test can work the widgets and
 * check both ends. open() configures the simulator, attaches the handheld state and connects the
 * panel; after that last() looks at the requests that arrived and handheld() at the simulator's
 * state. The stored-data fixture builds on this: openPage() fills the simulated store, opens the
 * tab, turns to its second page and keeps the page pointer, through which the table and button
 * helpers find widgets by object name.
 */
#ifndef ORVANE_TESTS_INSTRUMENTS_VN20A_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_VN20A_FIXTURE_H

// The VN-20A tab in a device panel on a simulated VN-20A (tests/sim/sim_vn20a.h),
// serial number "E0012345":
//
//     class MyTest : public vn20atest::Vn20aTest {};
//     TEST_F(MyTest, Works) {
//         ASSERT_TRUE(open([](orvsim::Instrument &in) { orvsim::installVn20a(in); }));
//         click(command("Method calibration"));
//     }

#include "instruments/vn20a/vn20a_device_ui.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_vn20a.h"

#include "instruments/common/storeddata/frame.h"
#include "instruments/vn20a/vn20a_data.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>

#include <functional>
#include <memory>
#include <string>

namespace vn20atest {

using orvsim::Bytes;

class Vn20aTest : public instrumenttest::TabTest<VN20ADeviceUI> {
protected:
    void SetUp() override
    {
        instrumenttest::TabTest<VN20ADeviceUI>::SetUp();
        // Wiped before the test calls open(), so that no setting saved by an earlier test reaches
        // the tab.
        QSettings().clear();
        log = std::make_unique<testsupport::LogCapture>();
    }
    void TearDown() override
    {
        // The capture goes first, the reverse of SetUp(), which makes it last.
        log.reset();
        instrumenttest::TabTest<VN20ADeviceUI>::TearDown();
    }

    // Connects a panel to a simulated VN-20A, which `setup` prepares first.
    bool open(const std::function<void(orvsim::Instrument &)> &setup = {}, const std::string &serial = "E0012345")
    {
        orvsim::Config c = orvsim::configForType(14);
        c.serial = serial;
        return openTab(c, setup, [](orvsim::Simulator &s) { orvsim::attachHandheld(s); });
    }

    void handheld(const std::function<void(orvsim::HandheldState &)> &fn)
    {
        edit([&](orvsim::Instrument &in) { fn(orvsim::handheldState(in)); });
    }
    // Payload of the newest request with this code, counted from `from`. No such request gives
    // empty bytes, the same as a request without a payload; requestsSince() tells the two apart.
    Bytes last(int code, size_t from = 0) const
    {
        const auto r = requestsSince(from, code);
        return r.empty() ? Bytes() : r.back().payload;
    }
    QStringList devices() const { return log->lines("DEVICES"); }

    std::unique_ptr<testsupport::LogCapture> log;
};

// The "Stored data" page of the tab, shown.
class Vn20aDataTest : public Vn20aTest {
protected:
    bool openPage(const std::function<void(orvsim::HandheldStore &)> &fill = {}, const std::string &serial = "E0012345")
    {
        // The store is filled inside the setup callback, so the records are there before the panel
        // connects.
        if (!open(
                [&](orvsim::Instrument &in) {
                    if (fill) fill(orvsim::handheldState(in).store);
                },
                serial))
            return false;
        panel->resize(1100, 700);
        // isVisible() below is true only if the ancestors are shown too, so the panel must be
        // shown and the page made current before the check.
        panel->show();
        tab->form()->tab_widget->setCurrentIndex(1);
        data = tab->storedData();
        return data && data->isVisible();
    }
    void store(const std::function<void(orvsim::HandheldStore &)> &fn)
    {
        handheld([&](orvsim::HandheldState &h) { fn(h.store); });
    }
    template <class W = QWidget>
    W *w(const char *name) const
    {
        return data->findChild<W *>(QString::fromLatin1(name));
    }
    QPushButton *button(const char *name) const { return w<QPushButton>(name); }
    // A missing button fails the test but returns only from this helper; the test body runs on. A
    // disabled button ignores click().
    void press(const char *name)
    {
        QPushButton *b = button(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    QAbstractItemModel *model(const char *table) const
    {
        auto *t = w<QTableView>(table);
        return t ? t->model() : nullptr;
    }
    // Display texts from left to right. A missing table gives an empty list, so the test's
    // comparison fails instead of crashing.
    QStringList row(const char *table, int r) const
    {
        QStringList out;
        QAbstractItemModel *m = model(table);
        for (int c = 0; m && c < m->columnCount(); ++c) out << m->index(r, c).data().toString();
        return out;
    }
    QStringList column(const char *table, int c) const
    {
        QStringList out;
        QAbstractItemModel *m = model(table);
        for (int r = 0; m && r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
        return out;
    }
    void select(const char *table, int r)
    {
        auto *t = w<QTableView>(table);
        ASSERT_NE(t, nullptr);
        t->selectRow(r);
    }
    std::vector<orvsim::HandheldDeletion> deletions()
    {
        std::vector<orvsim::HandheldDeletion> d;
        store([&](orvsim::HandheldStore &s) { d = s.deletions; });
        return d;
    }

    // Set by openPage(). w() and the helpers built on it dereference it, so they need a successful
    // openPage() first.
    VN20AData *data = nullptr;
};

} // namespace vn20atest

#endif
