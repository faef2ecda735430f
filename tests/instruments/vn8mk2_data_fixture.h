#ifndef ORVANE_TESTS_INSTRUMENTS_VN8MK2_DATA_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_VN8MK2_DATA_FIXTURE_H

// The VN-8 Mk2 stored-data page on a simulated VN-8 Mk2 (serial "L2345678"): a
// P3Protocol and a P22Protocol on a device over loopback TCP, the page as tab 1
// ("Stored data") of a tab widget wired to its tabSwitched, as the device tab
// holds it (storedpagetest::DevicePage). Local time is five hours and 45 minutes east of UTC, so that a table
// or file in the wrong time zone shows.
//
//     class MyTest : public vn8test::DataPage {};
//     TEST_F(MyTest, Reads) {
//         store([](orvsim::HandheldStore &s) { orvsim::vn8mk2::addIdentify(s, 10, {}); });
//         ASSERT_TRUE(open());
//         click("btn_read_ident");
//     }

#include "device/p3_protocol.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/vn8mk2/vn8mk2_data.h"
#include "protocols/p22_protocol.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/app/modal_driver.h"
#include "tests/device/device_fixture.h"
#include "tests/instruments/note_recorder.h"
#include "tests/instruments/stored_page_fixture.h"
#include "tests/instruments/stored_page_probe.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_vn8mk2_records.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vn8test {

using orvsim::Bytes;
namespace vn8 = orvsim::vn8mk2;

// Nepal time, +05:45 all year: set before anything reads the clock.
inline const bool kLocalZone = [] {
    setenv("TZ", "NPT-5:45", 1);
    tzset();
    return true;
}();

const uint32_t kT0 = 1552550709; // 2019-03-14 08:05:09 UTC, 13:50:09 local

using storedpagetest::readAll;
using storedpagetest::runTool;

class DataPage : public storedpagetest::DevicePage<VN8MK2Data, P22Protocol> {
protected:
    void SetUp() override
    {
        start(23, "L2345678", [](orvsim::HandheldState &h) {
            vn8::setupStore(h);
            h.records[8201] = vn8::params(0x03, 3);
        });
    }
    bool open() { return DevicePage::open(1200, 800); }

    QStringList headers(const char *table) const
    {
        QStringList out;
        auto *m = model(table);
        for (int c = 0; m && c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // Clicks a cell as the operator does (the press selects its row, the release clicks).
    void clickCell(const char *table, int row, int column)
    {
        auto *t = w<QTableView>(table);
        const QRect r = t->visualRect(t->model()->index(row, column));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    QPushButton *playButton(const char *table, int row, int column) const
    {
        return qobject_cast<QPushButton *>(w<QTableView>(table)->indexWidget(model(table)->index(row, column)));
    }
    // The spectrum panel in a host layout, and the counts of one of its graph slots.
    SpecPan *pan(const char *layout) const
    {
        auto *l = page->findChild<QLayout *>(QString::fromLatin1(layout));
        return l && l->parentWidget() ? l->parentWidget()->findChild<SpecPan *>() : nullptr;
    }
    static const TGraphSpectrum &slot(SpecPan *p, int s) { return p->graph->spect[s]; }
    static std::vector<int32_t> counts(SpecPan *p, int s)
    {
        const TGraphSpectrum &g = slot(p, s);
        return std::vector<int32_t>(g.data, g.data + g.channels);
    }
    std::vector<orvsim::Request> requests(int code, size_t from = 0) const
    {
        std::vector<orvsim::Request> out;
        const auto all = sim->requests();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].code == code) out.push_back(all[i]);
        return out;
    }
};

// The page with an export folder: the export buttons answered through their
// dialogs, the files read back by outside readers.
class ExportPage : public DataPage {
protected:
    static QString q(const std::string &s) { return QString::fromStdString(s); }
    QString out() const { return q(tmp.path()); }
    QString root() const { return out() + "/VN-8_5678"; }
    // Runs an export button with the folder and the answers of its item questions.
    QList<testsupport::BoxSeen> save(const char *button, const QStringList &items = {})
    {
        testsupport::ModalDriver driver;
        driver.files = {out()};
        for (const QString &i : items) driver.inputs.push_back(i);
        click(button);
        return driver.boxes;
    }
    static QList<QStringList> csvRows(const QString &path, const QString &delimiter)
    {
        return storedpagetest::csvRows(path, delimiter);
    }
    QByteArray makeNote(double seconds) { return testsupport::makeOggNote(q(tmp.path()), seconds); }
    static Bytes bytes(const QByteArray &b) { return Bytes(b.begin(), b.end()); }
    testsupport::TempDir tmp;
};

} // namespace vn8test

#endif
