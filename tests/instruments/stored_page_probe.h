#ifndef ORVANE_TESTS_INSTRUMENTS_STORED_PAGE_PROBE_H
#define ORVANE_TESTS_INSTRUMENTS_STORED_PAGE_PROBE_H

// What the tests of a stored-data page (a page on StoredDataFrame over a simulated
// handheld instrument) ask of the page's widgets and of the simulator behind it.
// A fixture derives from PageProbe and names its page, simulator and frame:
//
//     class DataPage : public devicetest::DeviceTest, protected storedpagetest::PageProbe {
//         QWidget *probedPage() const override { return page; }
//         orvsim::Simulator &probedSim() const override { return *sim; }
//         StoredDataFrame *probedFrame() const override { return page->frame(); }
//     };

#include "instruments/common/storeddata/frame.h"
#include "tests/sim/sim_handheld.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace storedpagetest {

// A time zone for the files and cells written in local time, for one scope.
class FixedZone {
public:
    explicit FixedZone(const char *zone)
    {
        const char *tz = std::getenv("TZ");
        had_ = tz != nullptr;
        if (had_) old_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~FixedZone()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    FixedZone(const FixedZone &) = delete;
    FixedZone &operator=(const FixedZone &) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// A text's lines, without the empty one after its last line end.
inline QStringList lines(const QByteArray &text)
{
    QStringList out = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// The files of a folder, with their paths under it, sorted.
inline QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs an outside tool; its exit code (-1 when it did not end), its output in *output.
inline int runTool(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000)) return -1;
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

// n counts step, offset, ... as test spectra take them.
inline std::vector<int32_t> ramp(int n, int step, int offset)
{
    std::vector<int32_t> v(size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) v[size_t(i)] = i * step + offset;
    return v;
}

// A CSV file as Python's csv module reads it (UTF-8): rows of fields.
inline QList<QStringList> csvRows(const QString &path, const QString &delimiter)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n"),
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

class PageProbe {
protected:
    virtual ~PageProbe() = default;
    virtual QWidget *probedPage() const = 0;
    virtual orvsim::Simulator &probedSim() const = 0;
    virtual storeddata::StoredDataFrame *probedFrame() const = 0;

    void handheld(const std::function<void(orvsim::HandheldState &)> &fn)
    {
        probedSim().withInstrument([&](orvsim::Instrument &in) { fn(orvsim::handheldState(in)); });
    }
    void store(const std::function<void(orvsim::HandheldStore &)> &fn)
    {
        handheld([&](orvsim::HandheldState &h) { fn(h.store); });
    }

    template <class W = QWidget>
    W *w(const char *name) const
    {
        return probedPage()->findChild<W *>(QString::fromLatin1(name));
    }
    void click(const char *button)
    {
        auto *b = w<QPushButton>(button);
        ASSERT_TRUE(b) << button;
        b->click();
    }
    QAbstractItemModel *model(const char *table) const
    {
        auto *t = w<QTableView>(table);
        return t ? t->model() : nullptr;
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
    // "Parameter" -> "Value" of a detail table.
    QString value(const char *table, const QString &parameter) const
    {
        auto *m = model(table);
        for (int r = 0; m && r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == parameter) return m->index(r, 1).data().toString();
        return QStringLiteral("<none>");
    }
    void select(const char *table, int row) { w<QTableView>(table)->selectRow(row); }
    // Clicks a row (at a cell of it) as the operator does (the press selects it,
    // the release clicks).
    void clickRow(const char *table, int row, int column = 0)
    {
        auto *t = w<QTableView>(table);
        const QRect r = t->visualRect(t->model()->index(row, column));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    QStringList tabTitles() const
    {
        QStringList out;
        auto *tabs = w<QTabWidget>("tab_data");
        for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
        return out;
    }
    void showTab(const char *pageName) { w<QTabWidget>("tab_data")->setCurrentWidget(w(pageName)); }

    // The code that prepares a record-store transfer: 8411, or the generation's own.
    virtual int prepareCode() const { return 8411; }

    // Transfers of a record kind the simulator prepared (prepareCode() requests),
    // from the `from`th request on.
    std::vector<uint32_t> prepared(uint32_t kind, size_t from = 0) const
    {
        std::vector<uint32_t> ids;
        const auto all = probedSim().requests();
        for (size_t i = from; i < all.size(); ++i) {
            const auto &r = all[i];
            if (r.code == prepareCode() && r.payload.size() >= 12 && orvsim::getU32(r.payload, 0) == kind)
                ids.push_back(orvsim::getU32(r.payload, 8));
        }
        return ids;
    }
    // The count the id list of `list` was first asked with.
    uint32_t listCount(uint32_t list) const
    {
        for (const auto &r : probedSim().requests())
            if (r.code == prepareCode() && r.payload.size() >= 16 && orvsim::getU32(r.payload, 0) == 1 &&
                orvsim::getU32(r.payload, 8) == list)
                return orvsim::getU32(r.payload, 12);
        return 0;
    }
    size_t requestCount() const { return probedSim().requests().size(); }
    std::vector<orvsim::HandheldDeletion> deletions()
    {
        std::vector<orvsim::HandheldDeletion> d;
        store([&](orvsim::HandheldStore &s) { d = s.deletions; });
        return d;
    }

    // The values the progress bar takes from now, and the label each meets.
    void watchProgress()
    {
        QProgressDialog *d = probedFrame()->progressDialog();
        auto *bar = d->findChild<QProgressBar *>();
        QObject::connect(bar, &QProgressBar::valueChanged, [this, d](int v) {
            if (v < 0) return;
            values.push_back(v);
            labels << d->labelText();
        });
    }
    // Runs `fn` on the GUI thread (between records) once the instrument has
    // prepared the `n`th record transfer from now.
    // The records come slower than the frame's time slice, so that events (and
    // with them `fn`) run between them.
    void afterRecord(int n, std::function<void()> fn)
    {
        store([&](orvsim::HandheldStore &s) {
            s.records_prepared = 0;
            s.record_delay_ms = storeddata::StoredDataFrame::kSliceMs + 20;
            s.on_record = [fn, n](int, uint32_t, int before) {
                if (before + 1 == n) QMetaObject::invokeMethod(qApp, fn, Qt::QueuedConnection);
            };
        });
    }
    // Presses the progress dialog's Cancel after the `n`th record transfer from now.
    void cancelAfterRecord(int n)
    {
        QPointer<QProgressDialog> d = probedFrame()->progressDialog();
        afterRecord(n, [d] {
            if (auto *b = d ? d->findChild<QPushButton *>() : nullptr) b->click();
        });
    }

    std::vector<int> values;
    QStringList labels;
};

} // namespace storedpagetest

#endif
