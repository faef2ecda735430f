#ifndef ORVANE_TESTS_INSTRUMENTS_VN8MK2_DATA_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_VN8MK2_DATA_FIXTURE_H

// The VN-8 Mk2 stored-data page on a simulated VN-8 Mk2 (serial "L2345678"): a
// P3Protocol and a P22Protocol on a device over loopback TCP, the page as tab 1
// ("Stored data") of a tab widget wired to its tabSwitched, as the device tab
// holds it. Local time is five hours and 45 minutes east of UTC, so that a table
// or file in the wrong time zone shows.
//
//     class MyTest : public vn8test::DataPage {};
//     TEST_F(MyTest, Reads) {
//         store([](orvsim::HandheldStore &s) { orvsim::vn8mk2::addIdentify(s, 10, {}); });
//         ASSERT_TRUE(open());
//         click("btn_read_ident");
//     }

#include "device/p3_protocol.h"
#include "instruments/common/stored_data_frame.h"
#include "instruments/vn8mk2/vn8mk2_data.h"
#include "protocols/p22_protocol.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/app/modal_driver.h"
#include "tests/device/device_fixture.h"
#include "tests/instruments/note_recorder.h"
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
#include <QStandardItemModel>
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

inline int runTool(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000)) return -1;
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DataPage : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        devicetest::DeviceTest::SetUp();
        QSettings().clear();
        orvsim::Config c = orvsim::configForType(23);
        c.serial = "L2345678";
        sim = std::make_unique<orvsim::Simulator>(c);
        orvsim::attachHandheld(*sim);
        handheld([](orvsim::HandheldState &h) {
            vn8::setupStore(h);
            h.records[8201] = vn8::params(0x03, 3);
        });
        dev = std::make_unique<PXXDevice>();
        ASSERT_TRUE(devicetest::connectDevice(*dev, *sim));
        p3 = std::make_shared<P3Protocol>();
        p22 = std::make_shared<P22Protocol>();
        ASSERT_TRUE(dev->registerProtocol(p3));
        ASSERT_TRUE(dev->registerProtocol(p22));
    }
    void TearDown() override
    {
        host.reset();
        dev.reset();
        sim.reset();
        devicetest::DeviceTest::TearDown();
    }

    void handheld(const std::function<void(orvsim::HandheldState &)> &fn)
    {
        sim->withInstrument([&](orvsim::Instrument &in) { fn(orvsim::handheldState(in)); });
    }
    void store(const std::function<void(orvsim::HandheldStore &)> &fn)
    {
        handheld([&](orvsim::HandheldState &h) { fn(h.store); });
    }

    // Builds the page at tab 1 of a tab widget and enters it.
    bool open()
    {
        host = std::make_unique<QTabWidget>();
        host->addTab(new QLabel(QStringLiteral("Commands")), QStringLiteral("Commands"));
        page = new VN8MK2Data(p3, p22);
        host->addTab(page, QStringLiteral("Stored data"));
        QObject::connect(host.get(), &QTabWidget::currentChanged, page, &VN8MK2Data::tabSwitched);
        host->resize(1200, 800);
        host->show();
        host->setCurrentIndex(1);
        return page->isVisible();
    }
    void reenter()
    {
        host->setCurrentIndex(0);
        host->setCurrentIndex(1);
    }

    template <class W = QWidget>
    W *w(const char *name) const
    {
        return page->findChild<W *>(QString::fromLatin1(name));
    }
    void click(const char *button)
    {
        auto *b = w<QPushButton>(button);
        ASSERT_TRUE(b) << button;
        b->click();
    }
    QStandardItemModel *model(const char *table) const
    {
        auto *t = w<QTableView>(table);
        return t ? qobject_cast<QStandardItemModel *>(t->model()) : nullptr;
    }
    int rows(const char *table) const
    {
        auto *m = model(table);
        return m ? m->rowCount() : -1;
    }
    QString cell(const char *table, int row, int column) const
    {
        auto *m = model(table);
        return m ? m->index(row, column).data().toString() : QString();
    }
    QStringList rowCells(const char *table, int row) const
    {
        QStringList out;
        auto *m = model(table);
        for (int c = 0; m && c < m->columnCount(); ++c) out << m->index(row, c).data().toString();
        return out;
    }
    QStringList column(const char *table, int c) const
    {
        QStringList out;
        auto *m = model(table);
        for (int r = 0; m && r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
        return out;
    }
    QStringList headers(const char *table) const
    {
        QStringList out;
        auto *m = model(table);
        for (int c = 0; m && c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // "Parameter" -> "Value" of a detail table.
    QString value(const char *table, const QString &parameter) const
    {
        auto *m = model(table);
        for (int r = 0; m && r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == parameter) return m->index(r, 1).data().toString();
        return QStringLiteral("<none>");
    }
    void select(const char *table, int row) { w<QTableView>(table)->selectRow(row); }
    // Clicks a row as the operator does (the press selects it, the release clicks).
    void clickRow(const char *table, int row, int column = 1)
    {
        auto *t = w<QTableView>(table);
        const QRect r = t->visualRect(t->model()->index(row, column));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    QPushButton *playButton(const char *table, int row, int column) const
    {
        return qobject_cast<QPushButton *>(w<QTableView>(table)->indexWidget(model(table)->index(row, column)));
    }
    QStringList tabTitles() const
    {
        QStringList out;
        auto *tabs = w<QTabWidget>("tab_data");
        for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
        return out;
    }
    void showTab(const char *name) { w<QTabWidget>("tab_data")->setCurrentWidget(w(name)); }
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
    size_t requestCount() const { return sim->requests().size(); }
    std::vector<orvsim::Request> requests(int code, size_t from = 0) const
    {
        std::vector<orvsim::Request> out;
        const auto all = sim->requests();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].code == code) out.push_back(all[i]);
        return out;
    }
    // Transfers of a record kind the simulator prepared (8411 requests), from the
    // `from`th request on: their ids.
    std::vector<uint32_t> prepared(uint32_t kind, size_t from = 0) const
    {
        std::vector<uint32_t> ids;
        for (const auto &r : requests(8411, from))
            if (r.payload.size() >= 12 && orvsim::getU32(r.payload, 0) == kind) ids.push_back(orvsim::getU32(r.payload, 8));
        return ids;
    }
    std::vector<orvsim::HandheldDeletion> deletions()
    {
        std::vector<orvsim::HandheldDeletion> d;
        store([&](orvsim::HandheldStore &s) { d = s.deletions; });
        return d;
    }
    // The values the progress bar took, and the label each met.
    void watchProgress()
    {
        QProgressDialog *d = page->frame()->progressDialog();
        auto *bar = d->findChild<QProgressBar *>();
        QObject::connect(bar, &QProgressBar::valueChanged, [this, d](int v) {
            if (v < 0) return;
            values.push_back(v);
            labels << d->labelText();
        });
    }
    void cancelAtRow(QStandardItemModel *records, int row)
    {
        QObject::connect(records, &QStandardItemModel::rowsInserted, [this, row](const QModelIndex &, int first, int) {
            if (first == row) page->frame()->progressDialog()->findChild<QPushButton *>()->click();
        });
    }

    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<PXXDevice> dev;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P22Protocol> p22;
    std::unique_ptr<QTabWidget> host;
    VN8MK2Data *page = nullptr;
    std::vector<int> values;
    QStringList labels;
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
    // A CSV file as Python's csv module takes it: rows of fields.
    static QList<QStringList> csvRows(const QString &path, const QString &delimiter)
    {
        QProcess p;
        p.start("python3", {"-c",
                            "import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n",
                            path, delimiter});
        p.waitForFinished(20000);
        QList<QStringList> rows;
        for (const QJsonValue &r : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
            QStringList fields;
            for (const QJsonValue &f : r.toArray()) fields << f.toString();
            rows << fields;
        }
        return rows;
    }
    // The text an XPath expression gives in an XML file (xmllint --xpath).
    static QString xpath(const QString &file, const QString &expression)
    {
        QString output;
        runTool("xmllint", {"--xpath", expression, file}, &output);
        return output.trimmed();
    }
    QByteArray makeNote(double seconds) { return testsupport::makeOggNote(q(tmp.path()), seconds); }
    static Bytes bytes(const QByteArray &b) { return Bytes(b.begin(), b.end()); }
    testsupport::TempDir tmp;
};

} // namespace vn8test

#endif
