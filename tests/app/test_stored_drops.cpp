// A stored-data read or export whose instrument's line ends mid-way, on the
// family's page held in its tab in a real panel. For every family export (and the
// read of its list), first a complete read and export into a folder, then, on a
// fresh panel each, the read and the export again with the line dropped (or gone
// silent) about half-way through the record downloads. Either must end at the drop
// and tell how far it came; the panel must be gone once control is back in the
// loop the button was pressed from, with one DISCONNECTED line; and the export's
// list files must be byte for byte what the complete export left, since an
// earlier whole list is never replaced by a part of one. Into a folder without an
// earlier export the same runs write what arrived and say how much that is; on a
// live line a refused record is counted and the list follows the instrument.
#include "app/device_panel.h"
#include "deviceui/device_ui.h"
#include "instruments/common/storeddata/lost_line.h"
#include "instruments/register_tabs.h"
#include "protocols/p12_records.h"
#include "protocols/p14_records.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using paneltest::connectPanel;
using paneltest::goOn;
using paneltest::Session;
using paneltest::visibleWindows;

namespace {

// The record downloads of each generation: the handheld transfers' chunks, the
// entry requests of the early generations' logs, the device file reads.
const int kChunk = 8412;    // P11, P12, P14, P15, P22, P24
const int kP25Chunk = 8212; // VN-19BG
const int kP4Stab = 8010;   // BW-3x logs
const int kP4Assay = 8012;
const int kP4Survey = 8015;
const int kP7Entry = 8310;  // HZ-4 measure log
const int kP8Read = 8402;   // device file reads: the VN-20's stabilisation log
const int kP13Read = 8404;  // QX-07 record files and parts
const int kP17Spect = 8023; // F77-A V2 logs
const int kP17Stab = 8024;

// The unanswered requests a silent line takes before a run gives up, whatever
// they read (records, their parts, a list's further tries of one record): the
// first one, and the exchange that asks the line after it.
const int kSilentRequests = 2;

struct Case {
    const char *name;
    int type;
    const char *page;                // the class of the page
    const char *read;                // the button that reads the list ("" for none)
    const char *save;                // the button that exports it ("" for a read alone)
    int code;                        // the request whose n-th one drops the line
    std::vector<const char *> lists; // the list files of the export (name patterns)
    const char *select = "";         // a table whose first row the export takes
    // How far into a complete run's requests of `code` the line drops: past the
    // index, which some generations read in many requests.
    double at = 0.5;
    // Where the first list's header holds its record count (16 bits), if it does.
    int countAt = -1;
    // The same for the export, where it differs (< 0: `at`): early enough that
    // records are left to go unanswered.
    double saveAt = -1;
    // A table whose current row the page reads again after a read or an export
    // (the core shown before): those requests come after the run's last record.
    const char *reshown = "";
    double exportAt() const { return saveAt < 0 ? at : saveAt; }
};

// clang-format off
const Case kCases[] = {
    {"BW3x_Stab", 4, "BW35Data", "stab_read_btn", "stab_save_btn", kP4Stab, {"stab.log"}},
    {"BW3x_Assay", 4, "BW35Data", "assay_ident_read_btn", "assay_ident_save_btn", kP4Assay, {"assay.log"}},
    {"BW3x_Profile", 4, "BW35Data", "profile_read_btn", "profile_save_btn", kP4Survey, {"profile_*.log"}},
    {"HZ4_MeasureLog", 6, "HZ4Data", "read_btn", "save_btn", kP7Entry, {"*_meas.log"}},
    {"VN20_StabLog", 9, "VN20Data", "read_btn", "", kP8Read, {}},
    {"PL2_Identify", 11, "PL2Data", "btn_read_identify", "btn_save_identify", kChunk, {"identify.dat"}},
    {"PL2_Survey", 11, "PL2Data", "btn_read_survey", "btn_save_survey", kChunk, {"survey.dat"}, "", 0.5, -1, 0.25},
    {"PL2_Alarms", 11, "PL2Data", "btn_read_alarms", "btn_save_alarms", kChunk, {"alarms.dat"}},
    {"PL2_Logs", 11, "PL2Data", "btn_read_logs", "btn_save_logs", kChunk, {"logs.dat"}},
    {"PL2_Calib", 11, "PL2Data", "btn_read_calib", "btn_save_calib", kChunk, {"calib.dat"}},
    {"PL2_Stab", 11, "PL2Data", "btn_read_stab", "btn_save_stab", kChunk, {"PL-2_stab.dat"}, "", 0.5, 8},
    {"HZ8_Identify", 12, "HZ8Data", "btn_read_ident", "btn_save_ident", kChunk, {"identify.csv"}},
    {"HZ8_Assay", 12, "HZ8Data", "btn_read_assay", "btn_save_assay", kChunk, {"assay.csv"}},
    {"HZ8_Alarms", 12, "HZ8Data", "btn_read_alarms", "btn_save_alarms", kChunk, {"alarms.csv"}},
    {"HZ8_Survey", 12, "HZ8Data", "btn_read_survey", "btn_save_survey", kChunk, {"survey.csv"}},
    {"HZ8_Stab", 12, "HZ8Data", "btn_read_stab", "btn_save_stab", kChunk, {"stab.csv"}},
    {"HZ8_Logs", 12, "HZ8Data", "btn_read_logs", "btn_save_logs", kChunk, {"logs.csv"}},
    {"HZ8_Calib", 12, "HZ8Data", "btn_read_calib", "btn_save_calib", kChunk, {"calib.csv"}},
    {"HZ8_Cores", 12, "HZ8Data", "btn_read_cores", "btn_save_cores", kChunk, {"core_log_id_*.csv"}, "", 0.5, -1, -1,
     "table_core_records"},
    {"QX07_Records", 13, "QX07Data", "read_records_btn", "export_data_btn", kP13Read, {"kappa.csv"}, "", 0.75, -1, 0.5},
    {"VN20A_Pallet", 14, "VN20AData", "btn_read_pallets", "btn_download_pallet", kChunk,
     {"pallets.csv", "holes.csv", "assay.csv", "survey.csv"}, "table_pallets_records"},
    {"VN20A_Pallets", 14, "VN20AData", "btn_read_pallets", "btn_download_pallets", kChunk,
     {"pallets.csv", "holes.csv", "assay.csv", "survey.csv"}},
    {"VN20A_Logs", 14, "VN20AData", "btn_read_logs", "btn_save_logs", kChunk, {"logs.dat"}},
    {"VN16_Survey", 15, "VN16Data", "btn_read_survey", "btn_save_survey", kChunk, {"survey.dat"}},
    {"VN16_Identify", 15, "VN16Data", "btn_read_ident", "btn_save_ident", kChunk, {"identify.dat"}},
    {"VN16_Assay", 15, "VN16Data", "btn_read_assay", "btn_save_assay", kChunk, {"assay.dat"}},
    {"VN16_Logs", 15, "VN16Data", "btn_read_logs", "btn_save_logs", kChunk, {"logs.dat"}},
    {"VN16_Calib", 15, "VN16Data", "btn_read_calib", "btn_save_calib", kChunk, {"calib.dat"}},
    {"VN16_Stab", 15, "VN16Data", "btn_read_stab", "btn_save_stab", kChunk, {"stab.dat"}},
    {"F77AV2_Measurements", 17, "F77AV2Data", "", "btn_save_meas", kP17Spect, {"meas_log.csv"}},
    {"F77AV2_Stab", 17, "F77AV2Data", "", "btn_save_stab", kP17Stab, {"stab1_log.csv", "stab2_log.csv"}},
    {"VN19BG_Survey", 20, "VN19BGData", "btn_read_survey", "btn_save_survey", kP25Chunk, {"survey.csv"}},
    {"VN19BG_Logs", 20, "VN19BGData", "btn_read_logs", "btn_save_logs", kP25Chunk, {"logs.csv"}},
    {"VN19BG_Stab", 20, "VN19BGData", "btn_read_stab", "btn_save_stab", kP25Chunk, {"stab.csv"}},
    {"VN17_Survey", 21, "VN17Data", "btn_read_survey", "btn_save_survey", kChunk, {"survey.dat"}},
    {"VN17_Identify", 21, "VN17Data", "btn_read_ident", "btn_save_ident", kChunk, {"identify.dat"}},
    {"VN17_Assay", 21, "VN17Data", "btn_read_assay", "btn_save_assay", kChunk, {"assay.dat"}},
    {"VN17_Logs", 21, "VN17Data", "btn_read_logs", "btn_save_logs", kChunk, {"logs.dat"}},
    {"VN17_Calib", 21, "VN17Data", "btn_read_calib", "btn_save_calib", kChunk, {"calib.dat"}},
    {"VN17_Stab", 21, "VN17Data", "btn_read_stab", "btn_save_stab", kChunk, {"stab.dat"}},
    {"VN17_OneSecond", 21, "VN17Data", "btn_read_1s", "btn_save_1s", kChunk,
     {"1s_spectra.csv", "debug_1s_spectra.csv", "debug_energy.csv", "energy_detail.csv"}},
    {"VN8Mk2_Identify", 23, "VN8MK2Data", "btn_read_ident", "btn_save_ident", kChunk, {"identify.csv"}},
    {"VN8Mk2_Assay", 23, "VN8MK2Data", "btn_read_assay", "btn_save_assay", kChunk, {"assay.csv"}},
    {"VN8Mk2_Survey", 23, "VN8MK2Data", "btn_read_survey", "btn_save_survey", kChunk, {"survey.csv"}},
    {"VN8Mk2_Logs", 23, "VN8MK2Data", "btn_read_logs", "btn_save_logs", kChunk, {"logs.csv"}},
    {"VN8Mk2_Alarms", 23, "VN8MK2Data", "btn_read_alarms", "btn_save_alarms", kChunk, {"alarms.csv"}},
    {"VN8Mk2_Stab", 23, "VN8MK2Data", "btn_read_stab", "btn_save_stab", kChunk, {"stab.csv"}},
    {"VN8Mk2_Calib", 23, "VN8MK2Data", "btn_read_calib", "btn_save_calib", kChunk, {"calib.csv"}},
};
// clang-format on

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// The list files under `root` by their path below it, with their bytes.
QMap<QString, QByteArray> listFiles(const QString &root, const std::vector<const char *> &patterns)
{
    QStringList names;
    for (const char *p : patterns) names << QString::fromLatin1(p);
    QMap<QString, QByteArray> out;
    QDirIterator it(root, names, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out[QDir(root).relativeFilePath(path)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return out;
}

// Shows every page above `w` in its stack (a tab widget's page, a tab of a page).
void reveal(QWidget *w)
{
    for (QWidget *child = w; child && child->parentWidget(); child = child->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget())) stack->setCurrentWidget(child);
    QTest::qWait(50);
}

class StoredPages : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
};

class StoredDrops : public StoredPages, public ::testing::WithParamInterface<Case> {
protected:
    // A panel on the family's instrument with its sample records, the tab's first reads done.
    void open(Session &s)
    {
        orvsim::fillSamples(s.sim, GetParam().type);
        ASSERT_TRUE(connectPanel(*s.panel, s.sim));
        QTest::qWait(200);
        ASSERT_NE(s.tab(), nullptr);
    }

    QWidget *page(Session &s) const
    {
        for (QWidget *w : s.tab()->findChildren<QWidget *>())
            if (QLatin1String(w->metaObject()->className()) == QLatin1String(GetParam().page)) return w;
        return nullptr;
    }

    QAbstractButton *button(Session &s, const char *name)
    {
        QWidget *p = page(s);
        EXPECT_NE(p, nullptr) << "no page " << GetParam().page;
        QAbstractButton *b = p ? p->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(b, nullptr) << "no button " << name;
        if (b) reveal(b);
        return b;
    }

    // Clicks `b` from inside a running event loop and answers each window it opens
    // as an operator going on with it, until `done(returned, ms since it returned)`.
    // False when it came to no end within `limitMs`.
    bool press(QAbstractButton *b, const std::function<bool(bool, qint64)> &done, qint64 limitMs = 60000,
               const QString &into = QString())
    {
        QEventLoop loop;
        bool returned = false, timedOut = false;
        QElapsedTimer clock, since;
        clock.start();
        QVector<QPointer<QWidget>> answered;
        const QString where = into.isEmpty() ? folder() : into;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clock.elapsed() > limitMs) {
                timedOut = true;
                loop.quit();
                return;
            }
            if (done(returned, returned ? since.elapsed() : 0)) {
                loop.quit();
                return;
            }
            for (QWidget *w : visibleWindows()) {
                if (w->windowModality() == Qt::NonModal && w->windowType() != Qt::Popup) continue;
                if (qobject_cast<QProgressDialog *>(w) || answered.contains(w)) continue;
                answered << w;
                if (qEnvironmentVariableIsSet("ORVANE_DROPS_VERBOSE"))
                    qDebug() << "answering" << w->metaObject()->className() << w->windowTitle();
                QTimer::singleShot(0, w, [w = QPointer<QWidget>(w), where] {
                    if (w) goOn(w, where);
                });
            }
        });
        poll.start(5);
        QTimer::singleShot(0, b, [&, b] {
            b->click();
            returned = true;
            since.start();
        });
        loop.exec();
        poll.stop();
        return !timedOut;
    }

    // The requests of the case's code the instrument got since the `from`-th.
    int requestsSince(Session &s, size_t from)
    {
        int n = 0;
        const std::vector<orvsim::Request> seen = s.sim.requests();
        for (size_t i = from; i < seen.size(); ++i) n += seen[i].code == GetParam().code ? 1 : 0;
        return n;
    }

    // Runs a button to its end; the requests of the case's code it made.
    int complete(Session &s, const char *name, const QString &into = QString())
    {
        QAbstractButton *b = button(s, name);
        if (!b) return 0;
        const size_t from = s.sim.requests().size();
        EXPECT_TRUE(press(
            b, [](bool returned, qint64) { return returned; }, 60000, into))
            << name << " did not end";
        const int n = requestsSince(s, from);
        if (const char *t = GetParam().select; *t && page(s)) {
            if (auto *table = page(s)->findChild<QTableView *>(QString::fromLatin1(t))) table->selectRow(0);
        }
        return n;
    }

    // Presses the button with the line to drop at the `skip` + 1-th request of the
    // case's code; true when the panel was gone once back in the loop.
    bool dropped(Session &s, const char *name, int skip, const QString &into = QString())
    {
        QAbstractButton *b = button(s, name);
        if (!b) return false;
        s.sim.addFault({orvsim::FaultKind::Drop, 1, GetParam().code, 0, skip});
        QElapsedTimer clock;
        clock.start();
        const bool ended = press(
            b, [&](bool returned, qint64 ms) { return !s.panel || (returned && ms > 3000); }, 60000, into);
        EXPECT_TRUE(ended) << name << " went on after the drop";
        return !s.panel;
    }

    // Presses the button with the line silent from the `skip` + 1-th request of
    // the case's code on (no request of any code answered from there): the
    // requests the silent line took, whatever their code.
    int silenced(Session &s, const char *name, int skip, const QString &into = QString())
    {
        QAbstractButton *b = button(s, name);
        if (!b) return -1;
        s.sim.addFault({orvsim::FaultKind::Mute, 1, GetParam().code, 0, skip});
        const size_t from = s.sim.requests().size();
        // A transfer unanswered and the exchange after it: the VN-16 and VN-17 wait 50 s for a chunk.
        EXPECT_TRUE(press(
            b, [](bool returned, qint64) { return returned; }, 150000, into))
            << name << " did not end";
        const std::vector<orvsim::Request> seen = s.sim.requests();
        s.sim.clearFaults();
        int ofCode = 0;
        for (size_t i = from; i < seen.size(); ++i) {
            if (seen[i].code == GetParam().code && ofCode++ == skip) return int(seen.size() - i);
        }
        ADD_FAILURE() << "the line was never silenced: " << ofCode << " requests of the code, silent from " << skip + 1;
        return 0;
    }

    // A complete read and export into the folder first: the requests of the
    // case's code each made and the list files the export left; `tail` (may be
    // null) the requests of the code the page makes after its run.
    void completeRuns(int *reads, int *saves, QMap<QString, QByteArray> *whole, int *tail = nullptr)
    {
        const Case &c = GetParam();
        Session s(c.type);
        open(s);
        if (*c.read) *reads = complete(s, c.read);
        if (tail) *tail = 0;
        if (*c.reshown && tail && page(s)) {
            auto *table = page(s)->findChild<QTableView *>(QString::fromLatin1(c.reshown));
            ASSERT_NE(table, nullptr);
            ASSERT_GE(table->model()->rowCount(), 2);
            table->selectRow(1);
            QTest::qWait(100);
            const size_t from = s.sim.requests().size();
            table->selectRow(0);
            QTest::qWait(100);
            *tail = requestsSince(s, from);
            ASSERT_GT(*tail, 0);
        }
        if (*c.save) {
            *saves = complete(s, c.save);
            *whole = listFiles(folder(), c.lists);
            for (const char *pattern : c.lists) {
                QDirIterator it(folder(), {QString::fromLatin1(pattern)}, QDir::Files, QDirIterator::Subdirectories);
                EXPECT_TRUE(it.hasNext()) << "the complete export wrote no " << pattern;
            }
        }
        ASSERT_TRUE(s.panel);
    }

    // The silent-line runs of the case, silent from half-way or at the last record.
    void silentRuns(bool atTheLastRecord);

    int ended() { return consoleText().count(QStringLiteral("DISCONNECTED.")); }
    QString folder() const { return QString::fromStdString(dir.path()); }
    // A fresh folder of its own below the test's.
    QString freshFolder(const char *name) const
    {
        const QString f = QString::fromStdString(dir.file(name));
        EXPECT_TRUE(QDir().mkpath(f));
        return f;
    }
    // The console's line of a run the line ended: how far it came. An export
    // tells only what was read; its list files are told beside it.
    bool toldLost(bool exporting)
    {
        return QRegularExpression(
                   QStringLiteral("The connection to the instrument was lost: \\d+ of \\d+ .* were %1")
                       .arg(exporting ? QStringLiteral("read; the export ended there.") : QStringLiteral("read.")))
            .match(consoleText())
            .hasMatch();
    }

    // The list files the console says it kept (an earlier one of the name) and
    // those it says hold what arrived, with how many records.
    QStringList toldKept()
    {
        QStringList paths;
        QRegularExpressionMatchIterator it =
            QRegularExpression(
                QStringLiteral("(?m)^(?:<[0-9:]+> )?(.*) was not written, and an earlier one of its name is kept\\.$"))
                .globalMatch(consoleText());
        while (it.hasNext()) paths << it.next().captured(1);
        return paths;
    }
    QMap<QString, int> toldHeld()
    {
        QMap<QString, int> held;
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("(?m)^(?:<[0-9:]+> )?(.*) holds the (\\d+) .* that arrived\\.$"))
                .globalMatch(consoleText());
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            held[m.captured(1)] = m.captured(2).toInt();
        }
        return held;
    }

    // After an export the line ended into `into`, where no export was before:
    // every list file it left is told as holding what arrived (and none as
    // kept), or is what the complete export wrote into `completeFolder` (a pallet's or
    // a core's list written before the line ended); the first list's file is
    // there, and holds only what the complete export holds: its start, or lines
    // of it (a file that ends in a note of its own).
    void expectWhatArrived(const QString &into, const QString &completeFolder)
    {
        const Case &c = GetParam();
        EXPECT_TRUE(toldKept().isEmpty()) << "kept: " << toldKept().join(", ").toStdString();
        const QMap<QString, int> held = toldHeld();
        const QMap<QString, QByteArray> wrote = listFiles(into, c.lists);
        const QMap<QString, QByteArray> whole = listFiles(completeFolder, c.lists);
        EXPECT_FALSE(listFiles(into, {c.lists.front()}).isEmpty()) << "no " << c.lists.front() << " was written";
        for (auto it = wrote.begin(); it != wrote.end(); ++it) {
            const QString path = QDir(into).filePath(it.key());
            EXPECT_TRUE(whole.contains(it.key())) << it.key().toStdString() << " is no list the export writes";
            QByteArray bytes = it.value(), complete = whole.value(it.key());
            // A list the run wrote whole before the line ended it (a pallet's, a core's) needs no word.
            if (bytes == complete && !held.contains(path)) continue;
            EXPECT_TRUE(held.contains(path)) << path.toStdString() << " was not told\n" << consoleText().toStdString();
            // The lists below a record (a hole's assays in one line) may hold a
            // line that came only in part; the first list holds whole records.
            if (!QRegularExpression(
                     QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(c.lists.front())))
                     .match(QFileInfo(it.key()).fileName())
                     .hasMatch())
                continue;
            if (c.countAt >= 0 && bytes.size() >= c.countAt + 2 && complete.size() >= c.countAt + 2) {
                const int count = uint8_t(bytes[c.countAt]) | uint8_t(bytes[c.countAt + 1]) << 8;
                EXPECT_EQ(count, held.value(path)) << "the file's own count";
                bytes.replace(c.countAt, 2, complete.mid(c.countAt, 2));
            }
            const QList<QByteArray> lines = bytes.split('\n'), all = complete.split('\n');
            const bool someLines =
                std::all_of(lines.begin(), lines.end(), [&](const QByteArray &l) { return all.contains(l); });
            EXPECT_TRUE(complete.startsWith(bytes) || someLines)
                << it.key().toStdString() << " holds what the complete export did not:\n"
                << it.value().toStdString();
        }
        for (auto it = held.begin(); it != held.end(); ++it)
            EXPECT_TRUE(QFileInfo(it.key()).isFile()) << "told of a file that is not there: " << it.key().toStdString();
    }

    testsupport::TempDir dir;
};

// Every stored-data page a registered tab holds (its class named "...Data") has
// its rows; the families without one (BW-21, VN-12, QX-03 V2, VN-3, VN-14,
// ORV-485) keep no stored records the console reads.
TEST_F(StoredPages, TheTableHasRowsForEveryStoredDataPage)
{
    std::set<std::string> pages;
    for (const Case &c : kCases) pages.insert(c.page);
    std::set<std::string> seen;
    for (int type : DeviceUI::tabMakerTypes()) {
        Session s(type);
        ASSERT_TRUE(connectPanel(*s.panel, s.sim)) << "type " << type;
        ASSERT_NE(s.tab(), nullptr) << "type " << type;
        for (QWidget *w : s.tab()->findChildren<QWidget *>()) {
            const std::string name = w->metaObject()->className();
            if (name.size() < 4 || name.compare(name.size() - 4, 4, "Data") != 0) continue;
            seen.insert(name);
            EXPECT_EQ(pages.count(name), 1u) << "type " << type << ": no row for its page " << name;
        }
    }
    EXPECT_EQ(seen, pages);
}

// Clicks `b` from inside a running event loop and answers each window it opens
// once as an operator going on with it (`into` for a folder), until the click
// has returned.
void clickThrough(QAbstractButton *b, const QString &into)
{
    QEventLoop loop;
    QVector<QPointer<QWidget>> answered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : visibleWindows()) {
            if (w->windowModality() == Qt::NonModal && w->windowType() != Qt::Popup) continue;
            if (qobject_cast<QProgressDialog *>(w) || answered.contains(w)) continue;
            answered << w;
            QTimer::singleShot(0, w, [w = QPointer<QWidget>(w), into] {
                if (w) goOn(w, into);
            });
        }
    });
    poll.start(5);
    QTimer::singleShot(0, b, [&] {
        b->click();
        loop.quit();
    });
    loop.exec();
    poll.stop();
}

// The HZ-8 page of a session, with its tab's first reads done.
QWidget *hz8Page(Session &s)
{
    orvsim::fillSamples(s.sim, 12);
    if (!connectPanel(*s.panel, s.sim)) return nullptr;
    QTest::qWait(200);
    if (!s.tab()) return nullptr;
    for (QWidget *w : s.tab()->findChildren<QWidget *>())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String("HZ8Data")) return w;
    return nullptr;
}

// The HZ-8 identify page of a session read whole into `folder`, and the lines of
// the list a complete export writes, to hold a later list against.
struct IdentifyRun {
    QAbstractButton *read = nullptr, *save = nullptr;
    QTableView *table = nullptr;
    int all = 0;
    QList<QByteArray> wholeLines;
};

void identifyRun(Session &s, const QString &folder, IdentifyRun *run)
{
    QWidget *page = hz8Page(s);
    ASSERT_NE(page, nullptr);
    run->read = page->findChild<QAbstractButton *>(QStringLiteral("btn_read_ident"));
    run->save = page->findChild<QAbstractButton *>(QStringLiteral("btn_save_ident"));
    run->table = page->findChild<QTableView *>(QStringLiteral("table_ident_records"));
    ASSERT_TRUE(run->read && run->save && run->table);
    reveal(run->read);
    clickThrough(run->read, folder);
    run->all = run->table->model()->rowCount();
    ASSERT_GE(run->all, 3) << "too few identifications to read on past two";
    testsupport::TempDir complete;
    clickThrough(run->save, QString::fromStdString(complete.path()));
    QDirIterator first(QString::fromStdString(complete.path()), {QStringLiteral("identify.csv")}, QDir::Files,
                       QDirIterator::Subdirectories);
    ASSERT_TRUE(first.hasNext());
    QFile wholeList(first.next());
    ASSERT_TRUE(wholeList.open(QIODevice::ReadOnly));
    run->wholeLines = wholeList.readAll().split('\n');
}

// Two records that fail on a live line, each at the last chunk of an
// identification: on a slow line (every reply 300 ms late, as a radio link or a
// routed line gives) that refuses them after longer than the command time-out,
// and on a quick line that loses them in both of their transfers (a transfer
// whose step went unanswered starts again once), the next transfer's info,
// prepare and first chunk answered between. Either way a live line's run: the
// two counted and told by their cause, every record asked for, the rest read and
// exported, nothing told as a lost line.
struct TwoFailedCase {
    const char *name;
    bool refused;
    int replyDelayMs;
    int transfers; // of each failed record
    const char *cause;
};

TEST_F(StoredPages, TwoRecordsFailedOnALiveLineAreCountedAndTheRestExported)
{
    const TwoFailedCase cases[] = {
        {"refused on a slow line", true, 300, 1, "the instrument refused them."},
        {"lost in a row on a quick line", false, 0, 2, "the instrument did not answer while they were read."},
    };
    for (const TwoFailedCase &c : cases) {
        SCOPED_TRACE(c.name);
        Session s(12);
        testsupport::TempDir into;
        const QString folder = QString::fromStdString(into.path());
        IdentifyRun run;
        ASSERT_NO_FATAL_FAILURE(identifyRun(s, folder, &run));
        const int all = run.all;

        const orvsim::Handler *chunk = orvsim::findHandler(12, kChunk);
        ASSERT_NE(chunk, nullptr);
        std::atomic<int> lastChunks{0}, failed{0};
        // The last chunk of an identification asks from its end, 9947 bytes in.
        s.sim.setHandler(kChunk, [chunk, &lastChunks, &failed, &c](orvsim::Instrument &in, const orvsim::Request &r) {
            const bool last = r.payload.size() >= 4 && orvsim::get32(r.payload, 0) == 9947;
            if (last && lastChunks.fetch_add(1) < 2 * c.transfers) {
                ++failed;
                return c.refused ? orvsim::Reply::refuse() : orvsim::Reply::silence();
            }
            return (*chunk)(in, r);
        });
        s.sim.setReplyDelay(c.replyDelayMs);
        for (QAbstractButton *b : {run.read, run.save}) {
            SCOPED_TRACE(b->objectName().toStdString());
            pane->clear();
            lastChunks = 0;
            failed = 0;
            clickThrough(b, folder);
            ASSERT_TRUE(s.panel);
            EXPECT_EQ(failed.load(), 2 * c.transfers);
            EXPECT_EQ(lastChunks.load(), all + 2 * (c.transfers - 1)) << "every record was asked for";
            const QString console = consoleText();
            EXPECT_FALSE(console.contains(QStringLiteral("The connection to the instrument was lost")))
                << console.toStdString();
            EXPECT_FALSE(console.contains(QStringLiteral("an earlier one of its name is kept")))
                << console.toStdString();
            const QString told = b == run.read ? QStringLiteral("2 of %1 identify records are not shown: %2")
                                               : QStringLiteral("2 of %1 identify records were not exported: %2");
            EXPECT_TRUE(console.contains(told.arg(all).arg(QLatin1String(c.cause)))) << console.toStdString();
        }
        EXPECT_EQ(run.table->model()->rowCount(), all - 2);
        QDirIterator it(folder, {QStringLiteral("identify.csv")}, QDir::Files, QDirIterator::Subdirectories);
        ASSERT_TRUE(it.hasNext()) << "the list was not written";
        QFile list(it.next());
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = list.readAll().split('\n');
        // The list as the live line gave it: the lines of the records that came, and those alone.
        EXPECT_LT(lines.size(), run.wholeLines.size());
        EXPECT_GT(lines.size(), run.wholeLines.size() / all) << "no record in the list";
        for (const QByteArray &l : lines) EXPECT_TRUE(run.wholeLines.contains(l)) << l.toStdString();
    }
}

// A read that a silent line ended ends its silence with it: a record's view
// afterwards asks the instrument, which answers again.
TEST_F(StoredPages, AViewAfterASilentReadAsksTheInstrument)
{
    Session s(12);
    QWidget *page = hz8Page(s);
    ASSERT_NE(page, nullptr);
    auto *read = page->findChild<QAbstractButton *>(QStringLiteral("btn_read_stab"));
    auto *table = page->findChild<QTableView *>(QStringLiteral("table_stab_records"));
    ASSERT_TRUE(read && table);
    reveal(read);
    testsupport::TempDir into;
    const int before = s.sim.requestCount(kChunk);
    clickThrough(read, QString::fromStdString(into.path()));
    const int chunks = s.sim.requestCount(kChunk) - before;
    ASSERT_GE(chunks, 4);
    s.sim.addFault({orvsim::FaultKind::Mute, 1, kChunk, 0, chunks / 2});
    clickThrough(read, QString::fromStdString(into.path()));
    ASSERT_TRUE(s.panel);
    ASSERT_TRUE(consoleText().contains(QStringLiteral("The connection to the instrument was lost")))
        << consoleText().toStdString();
    ASSERT_GE(table->model()->rowCount(), 1);
    s.sim.clearFaults();
    pane->clear();
    const int asked = s.sim.requestCount(kChunk);
    table->selectRow(0);
    QTest::qWait(100);
    EXPECT_GT(s.sim.requestCount(kChunk), asked) << "the view sent no request";
    EXPECT_FALSE(consoleText().contains(QStringLiteral("NOT DOWNLOADED"))) << consoleText().toStdString();
}

// An export that writes files of its own beside its lists (a pallet's holes.csv
// and assay.csv, a hole's surveys, assays and spectra; a core's measurements and
// its picture) settles them all once, at the run's end, by its outcome. One
// record's request unanswered at the end of the first pallet or core on a live
// line, in both of its transfers (a transfer whose step went unanswered starts
// again once): every file is the new export's (a spectrum the instrument did not
// send is no file of it). The same request on a line that ended there: every
// earlier file is kept, and said to be.
struct UnitCase {
    const char *name;
    int type;
    const char *page;
    const char *read, *save;
    int unitKind;                    // the record a pallet or a core begins with
    std::set<int> recordKinds;       // the records below it, one of which goes unanswered
    std::vector<const char *> files; // what the export writes
    const char *ownFile;             // the file of a record of those kinds, if it has one
};

void PrintTo(const UnitCase &c, std::ostream *os) { *os << c.name; }

// clang-format off
const UnitCase kUnitCases[] = {
    {"HZ8_Cores", 12, "HZ8Data", "btn_read_cores", "btn_save_cores", P12_KIND_CORE, {P12_KIND_ASSAY},
     {"core_log_id_*.csv", "picture_core_id_*.pdf"}, ""},
    {"VN20A_Pallets", 14, "VN20AData", "btn_read_pallets", "btn_download_pallets", P14_KIND_PALLET,
     {P14_KIND_HOLE_SPECTRUM}, {"*.csv", "*.spc"}, "total_spectrum_index_*.spc"},
};
// clang-format on

class RunFiles : public StoredPages, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(RunFiles, EveryFileOfAnExportIsSettledWithItsEnd)
{
    const UnitCase &c = GetParam();
    Session s(c.type);
    orvsim::fillSamples(s.sim, c.type);
    ASSERT_TRUE(connectPanel(*s.panel, s.sim));
    QTest::qWait(200);
    ASSERT_NE(s.tab(), nullptr);
    QWidget *page = nullptr;
    for (QWidget *w : s.tab()->findChildren<QWidget *>())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String(c.page)) page = w;
    ASSERT_NE(page, nullptr);
    auto *read = page->findChild<QAbstractButton *>(QString::fromLatin1(c.read));
    auto *save = page->findChild<QAbstractButton *>(QString::fromLatin1(c.save));
    ASSERT_TRUE(read && save);
    reveal(save);
    testsupport::TempDir into;
    const QString folder = QString::fromStdString(into.path());
    clickThrough(read, folder);

    // A complete export, the record transfers it made in order.
    std::mutex lock;
    std::vector<int> kinds;
    int base = 0;
    s.sim.withInstrument([&](orvsim::Instrument &in) {
        orvsim::HandheldStore &st = orvsim::handheldState(in).store;
        base = st.records_prepared;
        st.on_record = [&](int kind, uint32_t, int) {
            std::lock_guard<std::mutex> g(lock);
            kinds.push_back(kind);
        };
    });
    clickThrough(save, folder);
    const QMap<QString, QByteArray> whole = listFiles(folder, c.files);
    ASSERT_FALSE(whole.isEmpty()) << "the complete export wrote nothing";
    int target = -1;
    {
        std::lock_guard<std::mutex> g(lock);
        int units = 0;
        for (int i = 0; i < int(kinds.size()); ++i) {
            if (kinds[size_t(i)] == c.unitKind && ++units == 2) break;
            if (units == 1 && c.recordKinds.count(kinds[size_t(i)])) target = i;
        }
        ASSERT_EQ(units, 2) << "no second pallet or core";
    }
    ASSERT_GE(target, 0) << "the first pallet or core has no record to lose";

    const QByteArray earlier("an earlier export\n");
    const struct {
        const char *name;
        bool ended;
    } ends[] = {{"a live line losing one record", false}, {"the line ended there", true}};
    for (const auto &e : ends) {
        SCOPED_TRACE(e.name);
        for (auto it = whole.begin(); it != whole.end(); ++it) {
            QFile f(QDir(folder).filePath(it.key()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(earlier);
        }
        pane->clear();
        orvsim::Simulator *sim = &s.sim;
        s.sim.withInstrument([&](orvsim::Instrument &in) {
            orvsim::HandheldStore &st = orvsim::handheldState(in).store;
            const int at = st.records_prepared + target;
            const bool ended = e.ended;
            st.on_record = [&st, sim, at, ended](int, uint32_t, int before) {
                if (before != at) return;
                // The record's first chunk goes unanswered, in each of its two
                // transfers; an ended line answers nothing more.
                if (ended)
                    sim->addFault({orvsim::FaultKind::Mute, 1, -1});
                else
                    for (int transfer = 0; transfer < 2; ++transfer)
                        st.faults.push_back({orvsim::TxStep::Chunk, 0, orvsim::TxFault::Silence});
            };
        });
        clickThrough(save, folder);
        s.sim.clearFaults();
        ASSERT_TRUE(s.panel);
        const QString console = consoleText();
        const QMap<QString, QByteArray> after = listFiles(folder, c.files);
        EXPECT_EQ(after.keys(), whole.keys());
        QStringList left;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (it.value() == earlier) left << it.key();
        if (!e.ended) {
            EXPECT_FALSE(console.contains(QStringLiteral("The connection to the instrument was lost")))
                << console.toStdString();
            EXPECT_FALSE(console.contains(QStringLiteral("an earlier one of its name is kept")))
                << console.toStdString();
            EXPECT_TRUE(console.contains(QStringLiteral("could not be read whole and was not exported")))
                << console.toStdString();
            // Only the file of the record that did not come is no file of this export.
            if (*c.ownFile) {
                ASSERT_EQ(left.size(), 1) << left.join(", ").toStdString();
                EXPECT_TRUE(
                    QRegularExpression(QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(c.ownFile)))
                        .match(QFileInfo(left.front()).fileName())
                        .hasMatch())
                    << left.front().toStdString();
            } else {
                EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
            }
        } else {
            EXPECT_TRUE(console.contains(QStringLiteral("The connection to the instrument was lost")))
                << console.toStdString();
            EXPECT_EQ(left.size(), after.size()) << "files of two exports side by side";
            EXPECT_FALSE(console.contains(QStringLiteral("that arrived."))) << console.toStdString();
            // Each file the run came to is said to be kept, and is there.
            int kept = 0;
            QRegularExpressionMatchIterator it =
                QRegularExpression(QStringLiteral("(?m)^(?:<[0-9:]+> )?(.*) was not written, and an earlier one of "
                                                  "its name is kept\\.$"))
                    .globalMatch(console);
            while (it.hasNext()) {
                const QString path = it.next().captured(1);
                ++kept;
                EXPECT_TRUE(whole.contains(QDir(folder).relativeFilePath(path))) << path.toStdString();
            }
            EXPECT_GE(kept, 2) << console.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, RunFiles, ::testing::ValuesIn(kUnitCases),
                         [](const ::testing::TestParamInfo<UnitCase> &i) { return std::string(i.param.name); });

TEST_P(StoredDrops, ADroppedLineEndsTheRunAndKeepsTheListFiles)
{
    const Case &c = GetParam();
    int reads = 0, saves = 0;
    QMap<QString, QByteArray> whole;
    ASSERT_NO_FATAL_FAILURE(completeRuns(&reads, &saves, &whole));
    if (qEnvironmentVariableIsSet("ORVANE_DROPS_VERBOSE"))
        qDebug() << c.name << "read requests" << reads << "export requests" << saves;

    if (*c.read) {
        SCOPED_TRACE("the read");
        ASSERT_GE(reads, 2) << "no record to drop the line on";
        Session s(c.type);
        open(s);
        const int before = ended();
        EXPECT_TRUE(dropped(s, c.read, int(reads * c.at)));
        EXPECT_EQ(ended() - before, 1);
        EXPECT_TRUE(toldLost(false)) << consoleText().toStdString();
    }
    if (*c.save) {
        SCOPED_TRACE("the export");
        ASSERT_GE(saves, 2) << "no record to drop the line on";
        Session s(c.type);
        open(s);
        if (*c.read) complete(s, c.read);
        const int before = ended();
        EXPECT_TRUE(dropped(s, c.save, int(saves * c.exportAt())));
        EXPECT_EQ(ended() - before, 1);
        EXPECT_TRUE(toldLost(true)) << consoleText().toStdString();
        const QMap<QString, QByteArray> after = listFiles(folder(), c.lists);
        EXPECT_EQ(after.keys(), whole.keys());
        for (auto it = whole.begin(); it != whole.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
        // Every earlier list the run came to is kept, and said to be.
        EXPECT_TRUE(toldHeld().isEmpty()) << consoleText().toStdString();
        for (const QString &kept : toldKept()) EXPECT_TRUE(QFileInfo(kept).isFile()) << kept.toStdString();
    }
}

// The same runs on a line that stays up but goes silent (a serial adaptor whose
// cable was pulled, a radio link out of range), half-way or at the run's last
// record request: the run ends by itself once two commands in a row went
// unanswered (the silent request and the exchange that asks the line after it,
// however the list tries its records), tells how far it came, and replaces no
// list file. A last record unanswered is no failed record of a live line.
void StoredDrops::silentRuns(bool atTheLastRecord)
{
    const Case &c = GetParam();
    int reads = 0, saves = 0, tail = 0;
    QMap<QString, QByteArray> whole;
    ASSERT_NO_FATAL_FAILURE(completeRuns(&reads, &saves, &whole, &tail));
    // The requests of the code answered first.
    const int readSkip = atTheLastRecord ? reads - 1 - tail : int(reads * c.at);
    const int saveSkip = atTheLastRecord ? saves - 1 - tail : int(saves * c.exportAt());
    if (*c.read) {
        SCOPED_TRACE("the read");
        ASSERT_GE(reads, 2) << "no record to silence the line on";
        Session s(c.type);
        open(s);
        const int unanswered = silenced(s, c.read, readSkip);
        EXPECT_TRUE(s.panel) << "the line is up";
        EXPECT_TRUE(toldLost(false)) << consoleText().toStdString();
        EXPECT_EQ(unanswered, kSilentRequests);
    }
    if (*c.save) {
        SCOPED_TRACE("the export");
        ASSERT_GE(saves, 2) << "no record to silence the line on";
        Session s(c.type);
        open(s);
        if (*c.read) complete(s, c.read);
        pane->clear();
        const int unanswered = silenced(s, c.save, saveSkip);
        EXPECT_TRUE(s.panel) << "the line is up";
        EXPECT_TRUE(toldLost(true)) << consoleText().toStdString();
        EXPECT_EQ(unanswered, kSilentRequests);
        const QMap<QString, QByteArray> after = listFiles(folder(), c.lists);
        EXPECT_EQ(after.keys(), whole.keys());
        for (auto it = whole.begin(); it != whole.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
        EXPECT_TRUE(toldHeld().isEmpty()) << consoleText().toStdString();
        for (const QString &kept : toldKept()) EXPECT_TRUE(QFileInfo(kept).isFile()) << kept.toStdString();
        EXPECT_FALSE(toldKept().isEmpty()) << "no kept list was told\n" << consoleText().toStdString();
    }
}

TEST_P(StoredDrops, ASilentLineEndsTheRunAndKeepsTheListFiles) { silentRuns(false); }

TEST_P(StoredDrops, ALineSilentAtTheLastRecordEndsTheRunAndKeepsTheListFiles) { silentRuns(true); }

// The cases that export.
std::vector<Case> exportCases()
{
    std::vector<Case> out;
    for (const Case &c : kCases)
        if (*c.save) out.push_back(c);
    return out;
}

class ListExports : public StoredDrops {};

// An export the line ends (dropped, or gone silent) into a folder no export
// wrote before: the records that arrived are in the list files, which the end
// tells with how many each holds, and nothing is said to be kept.
TEST_P(ListExports, WithoutAnEarlierListTheRecordsThatArrivedAreWritten)
{
    const Case &c = GetParam();
    int reads = 0, saves = 0, tail = 0;
    QMap<QString, QByteArray> whole;
    ASSERT_NO_FATAL_FAILURE(completeRuns(&reads, &saves, &whole, &tail));
    ASSERT_GE(saves, 2) << "no record to end the line on";
    {
        SCOPED_TRACE("dropped");
        Session s(c.type);
        open(s);
        if (*c.read) complete(s, c.read);
        pane->clear();
        const QString into = freshFolder("dropped");
        EXPECT_TRUE(dropped(s, c.save, int(saves * c.exportAt()), into));
        EXPECT_TRUE(toldLost(true)) << consoleText().toStdString();
        expectWhatArrived(into, folder());
    }
    const struct {
        const char *name;
        int skip;
    } silences[] = {{"silent half-way", int(saves * c.exportAt())}, {"silent at the last record", saves - 1 - tail}};
    for (const auto &at : silences) {
        SCOPED_TRACE(at.name);
        Session s(c.type);
        open(s);
        if (*c.read) complete(s, c.read);
        pane->clear();
        const QString into = freshFolder(at.name);
        EXPECT_EQ(silenced(s, c.save, at.skip, into), kSilentRequests);
        EXPECT_TRUE(s.panel) << "the line is up";
        EXPECT_TRUE(toldLost(true)) << consoleText().toStdString();
        expectWhatArrived(into, folder());
    }
}

// On a live line a record the instrument refuses is counted and left out, and
// the list is written with the rest, also over an earlier file of its name: a
// second export writes the list the instrument gives again.
TEST_P(ListExports, ALiveLineWritesItsListWhateverWasRefused)
{
    const Case &c = GetParam();
    int reads = 0, saves = 0;
    QMap<QString, QByteArray> whole;
    ASSERT_NO_FATAL_FAILURE(completeRuns(&reads, &saves, &whole));
    ASSERT_GE(saves, 2);
    Session s(c.type);
    open(s);
    if (*c.read) complete(s, c.read);
    const QString into = freshFolder("live");
    QMap<QString, QByteArray> lists[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the first export" : "the second export");
        pane->clear();
        // Three refusals in a row fail a record however often its list tries it.
        s.sim.addFault({orvsim::FaultKind::Refuse, 3, c.code, 0, int(saves * c.exportAt())});
        complete(s, c.save, into);
        s.sim.clearFaults();
        ASSERT_TRUE(s.panel);
        const QString console = consoleText();
        EXPECT_FALSE(console.contains(QStringLiteral("The connection to the instrument was lost")))
            << console.toStdString();
        EXPECT_TRUE(toldKept().isEmpty()) << console.toStdString();
        // The frame's end line, the line of a part of a core or a pallet, or the
        // QX-07 export's own for the parts it left out.
        EXPECT_TRUE(console.contains(QStringLiteral(" were not exported: the instrument refused ")) ||
                    console.contains(QStringLiteral(" could not be read whole and was not exported.")) ||
                    console.contains(QStringLiteral("were left out")))
            << console.toStdString();
        lists[run] = listFiles(into, c.lists);
        ASSERT_FALSE(listFiles(into, {c.lists.front()}).isEmpty());
        // What an earlier export left is no list of this instrument's.
        for (auto it = lists[run].begin(); it != lists[run].end(); ++it) {
            QFile f(QDir(into).filePath(it.key()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("an earlier export\n");
        }
    }
    EXPECT_EQ(lists[1], lists[0]) << "the second export kept what was there";
    for (auto it = lists[0].begin(); it != lists[0].end(); ++it)
        EXPECT_NE(it.value(), QByteArray("an earlier export\n")) << it.key().toStdString();
}

// Every file under `root` by its path below it, with its bytes.
QMap<QString, QByteArray> allFiles(const QString &root) { return listFiles(root, {"*"}); }

// A file's bytes, the time of its export left out: a PDF (a core's picture)
// says when it was written in its /CreationDate, which two exports cannot share;
// every other byte of it, and of every other file, is compared.
QByteArray withoutExportTime(const QString &path, QByteArray bytes)
{
    if (!path.endsWith(QLatin1String(".pdf"))) return bytes;
    static const QRegularExpression created(QStringLiteral("/CreationDate \\(D:[0-9]{14}[^)]*\\)"));
    // Every byte as one character, a NUL too.
    QString text = QString::fromLatin1(bytes.constData(), bytes.size());
    EXPECT_EQ(text.count(created), 1) << path.toStdString() << " says once when it was written";
    text.replace(created, QStringLiteral("/CreationDate (D:)"));
    return text.toLatin1();
}

// One reply of the record code lost on a live line costs no record: the read is
// asked again, or the record's transfer started again, once the line answers.
// Into a folder holding an earlier export of the same names (every file marked as
// another's), the export leaves every file as the cable's export wrote it, and
// nothing is told as failed: at the first request of the code (the index), at a
// middle record and at the last record's, and over a slow line with jitter.
class LostReply : public StoredDrops {
protected:
    enum Where { First, Middle, Last };
    void lostOnce(Where where, int eachWayMs)
    {
        const Case &c = GetParam();
        int reads = 0, saves = 0, tail = 0;
        QMap<QString, QByteArray> cable;
        ASSERT_NO_FATAL_FAILURE(completeRuns(&reads, &saves, &cable, &tail));
        cable = allFiles(folder());
        ASSERT_FALSE(cable.isEmpty());
        ASSERT_GE(saves, 2);

        const QString into = freshFolder("earlier");
        for (auto it = cable.begin(); it != cable.end(); ++it) {
            const QString path = QDir(into).filePath(it.key());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("an earlier export of other records\n");
        }
        Session s(c.type);
        open(s);
        if (*c.read) complete(s, c.read);
        pane->clear();
        s.sim.setLineDelay(eachWayMs);
        s.sim.setLineJitter(eachWayMs / 5);
        const int skip = where == First ? 0 : where == Middle ? int(saves * c.exportAt()) : saves - 1 - tail;
        s.sim.addFault({orvsim::FaultKind::Silence, 1, c.code, 0, skip});
        QAbstractButton *b = button(s, c.save);
        ASSERT_NE(b, nullptr);
        const size_t from = s.sim.requests().size();
        // A chunk of the VN-16 and VN-17 waits 50 s for its answer.
        EXPECT_TRUE(press(
            b, [](bool returned, qint64) { return returned; }, 240000, into))
            << "the export did not end";
        s.sim.setLineDelay(0);
        // The reply was lost (a fault left waiting would lose none), and what it
        // answered was asked for again.
        EXPECT_GT(requestsSince(s, from), saves) << "no request of the code was asked again";
        ASSERT_TRUE(s.panel);
        const QString console = consoleText();
        for (const char *failed : {"could not", "did not answer", "refused", "not exported", "was lost", "not shown",
                                   "ended after", "not refreshed", "kept", "holds the"})
            EXPECT_FALSE(console.contains(QLatin1String(failed))) << failed << " in:\n" << console.toStdString();
        const QMap<QString, QByteArray> after = allFiles(into);
        EXPECT_EQ(after.keys(), cable.keys());
        for (auto it = cable.begin(); it != cable.end(); ++it)
            EXPECT_TRUE(withoutExportTime(it.key(), after.value(it.key())) == withoutExportTime(it.key(), it.value()))
                << it.key().toStdString() << " is not the cable's";
    }
};

TEST_P(LostReply, AtTheFirstRequestCostsNoRecord) { lostOnce(First, 0); }
TEST_P(LostReply, AtAMiddleRecordCostsNoRecord) { lostOnce(Middle, 0); }
TEST_P(LostReply, AtTheLastRecordCostsNoRecord) { lostOnce(Last, 0); }
TEST_P(LostReply, OverASlowLineWithJitterCostsNoRecord) { lostOnce(Middle, 150); }

INSTANTIATE_TEST_SUITE_P(Exports, LostReply, ::testing::ValuesIn(exportCases()),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Exports, ListExports, ::testing::ValuesIn(exportCases()),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Exports, StoredDrops, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
