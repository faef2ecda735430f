/*
 * Runs a DevicePanel against an in-process simulator and gives tests shorthand for what the page
 * shows and what the instrument was asked. A test first puts records or files into sim, then calls
 * open(), which sets the firmware version, connects the panel and fills tab and page. The widget
 * helpers look everything up through page, so they work only after open() has succeeded.
 * fileRequests() and opens() instead read the simulator's request log, which shows how the page
 * fetched its data.
 */
#ifndef ORVANE_TESTS_INSTRUMENTS_QX07_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_QX07_FIXTURE_H

// A device panel on a simulated QX-07 with its "Data" page, the simulator's
// record store filled by the test before open(), and every message box answered
// (OK unless the test queues another answer in `modal.answers`).

#include "app/device_panel.h"
#include "instruments/qx07/qx07_data.h"
#include "instruments/qx07/qx07_device_ui.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_p13.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_qx07.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace qx07test {

using orvsim::Bytes;
using orvsim::qx07::Measurement;
using orvsim::qx07::RecordBuilder;

// Only the values are set; the other members keep what Measurement gives them by default.
inline Measurement values(std::vector<float> v)
{
    Measurement m;
    m.values = std::move(v);
    return m;
}

// A short 8 kHz tone made by the outside tool at `path`; empty when sox is missing.
inline Bytes soxTone(const QString &path, double seconds, int frequency)
{
    // QProcess::execute returns -2 when the program cannot start and -1 when it crashes, so the
    // comparison with 0 covers a missing tool as well as a failed run.
    if (QProcess::execute("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth", QString::number(seconds),
                                  "sine", QString::number(frequency)}) != 0)
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return Bytes(b.begin(), b.end());
}

// Whether the outside tool reads the file as a sound file.
inline bool soxiReads(const QString &path)
{
    QProcess p;
    p.start("soxi", {path});
    // The order matters: waitForFinished is false when the tool never started or ran past 10
    // seconds, and an exit code means something only after a normal exit.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Qx07Test : public instrumenttest::InstrumentTest {
protected:
    void TearDown() override
    {
        // The panel goes while sim, a member that lives until the fixture is destroyed, can still
        // answer it. tab and page came from the panel and must not be used after this.
        panel.reset();
        instrumenttest::InstrumentTest::TearDown();
    }

    // open() calls this with its own argument, so a version set beforehand is replaced, by "1.20"
    // if open() is given none.
    void firmware(const std::string &version)
    {
        sim.withInstrument([&](orvsim::Instrument &in) { orvsim::p3State(in).fw_version = version; });
    }
    void add(uint32_t slot, const RecordBuilder &r)
    {
        sim.withInstrument([&](orvsim::Instrument &in) { orvsim::qx07::addRecord(in, slot, r); });
    }
    // Takes the instrument that withInstrument hands to its callback, so call it from inside one.
    orvsim::DeviceFiles &files(orvsim::Instrument &in) { return orvsim::deviceFiles(in); }

    // A failing ASSERT leaves only this method; the test body goes on, possibly with page still
    // null.
    void open(const std::string &version = "1.20")
    {
        firmware(version);
        panel = std::make_unique<DevicePanel>();
        ASSERT_TRUE(paneltest::connectPanel(*panel, sim));
        tab = qobject_cast<QX07DeviceUI *>(panel->deviceUI());
        ASSERT_NE(tab, nullptr);
        page = tab->dataPage();
        ASSERT_NE(page, nullptr);
        panel->resize(1000, 700);
        panel->show();
        // The page must be the current tab before the wait, so that its table is laid out and can
        // take mouse clicks.
        tab->form()->tab_widget->setCurrentWidget(page);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    QPushButton *button(const char *name) const { return page->findChild<QPushButton *>(name); }
    QTableView *table() const { return page->findChild<QTableView *>("table"); }
    QAbstractItemModel *model() const { return table()->model(); }
    QTabWidget *pages() const { return page->findChild<QTabWidget *>("tabWidget"); }
    QSplitter *splitter() const { return page->findChild<QSplitter *>("splitter"); }

    void readRecords() { button("read_records_btn")->click(); }
    int rows() const { return model()->rowCount(); }
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < model()->columnCount(); ++c) cells << model()->index(r, c).data().toString();
        return cells;
    }
    std::vector<QStringList> allRows() const
    {
        std::vector<QStringList> out;
        for (int r = 0; r < rows(); ++r) out.push_back(row(r));
        return out;
    }
    // The button is a widget laid over column 5, not model data, so row() does not show it. Null
    // when the row has none.
    QPushButton *playButton(int r) const
    {
        return qobject_cast<QPushButton *>(table()->indexWidget(model()->index(r, 5)));
    }
    // A mouse click on the row, as the operator gives it.
    void clickRow(int r)
    {
        // visualRect gives a point inside the viewport only for a cell that is scrolled into view,
        // and its coordinates are the viewport's, so the click goes there and not to the table.
        const QModelIndex i = model()->index(r, 1);
        table()->scrollTo(i);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(i).center());
    }
    QStringList pageTitles() const
    {
        QStringList t;
        for (int i = 0; i < pages()->count(); ++i) t << pages()->tabText(i);
        return t;
    }

    // The names of the device-file requests with this operation (2 size, 3 open),
    // in the order they arrived, from request `from` on.
    std::vector<std::string> fileRequests(uint32_t operation, size_t from = 0) const
    {
        std::vector<std::string> names;
        const auto all = sim.requests();
        for (size_t i = from; i < all.size(); ++i) {
            const auto &r = all[i];
            // The payload starts with the operation as a little-endian 32-bit number, followed by
            // 21 bytes of name, hence at least 4 + 21 = 25 bytes.
            if (r.code != 8402 || r.payload.size() < 25 || orvsim::le::get32(r.payload, 0) != operation) continue;
            std::string name;
            // The name ends at its first zero or at the end of its field, so one of 21 characters,
            // without a terminator, is read whole.
            for (size_t k = 4; k < 25 && r.payload[k]; ++k) name += char(r.payload[k]);
            names.push_back(name);
        }
        return names;
    }
    // The (first, second) request values of every open of `name`.
    std::vector<std::pair<uint32_t, uint32_t>> opens(const std::string &name) const
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto &r : sim.requests()) {
            if (r.code != 8402 || orvsim::le::get32(r.payload, 0) != 3) continue;
            // A name that fills its 21 bytes runs on into the bytes behind it; substr cuts that
            // tail off before the comparison.
            if (std::string(reinterpret_cast<const char *>(&r.payload[4])).substr(0, 21) != name) continue;
            out.emplace_back(orvsim::le::get32(r.payload, 28), orvsim::le::get32(r.payload, 32));
        }
        return out;
    }

    // Declared before modal and panel and so destroyed after them: the panel never outlives the
    // instrument it talks to.
    orvsim::Simulator sim{orvsim::configForType(13)};
    testsupport::ModalDriver modal;
    std::unique_ptr<DevicePanel> panel;
    QX07DeviceUI *tab = nullptr;
    QX07Data *page = nullptr;
};

} // namespace qx07test

#endif
