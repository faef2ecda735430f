// A stored-data read or export whose instrument's line ends mid-way, on the
// family's page held in its tab in a real panel. For every family export (and the
// read of its list), first a complete read and export into a folder, then, on a
// fresh panel each, the read and the export again with the line dropped (or gone
// silent) about half-way through the record downloads, or at a record of a kind
// (the energy records after the one-second spectra, a hole's first spectrum).
// Either must end at the drop and tell how far it came; the panel must be gone
// once control is back in the loop the button was pressed from, with one
// DISCONNECTED line. Before the export the folder holds an earlier export of
// other records, every file of it marked: after the run every earlier file is
// byte for byte what it was, and a file of a name none held is one of this run's
// records as the complete export wrote it, or says it holds what arrived. Into a
// folder without an earlier export the same runs write only what arrived and say
// how much that is; on a live line a refused record is counted and the list
// follows the instrument; a run that stops on a file it cannot write leaves every
// earlier file; and the end's box stays inside a small screen however many files
// the run told.
#include "app/device_panel.h"
#include "app/window_placement.h"
#include "deviceui/device_ui.h"
#include "instruments/common/storeddata/lost_line.h"
#include "instruments/register_tabs.h"
#include "protocols/p12_records.h"
#include "protocols/p14_records.h"
#include "protocols/p24_records.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_records.h"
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
#include <QMessageBox>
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
const int kPrepare = 8411;  // ... the record transfer's prepare, which names its kind
const int kP25Chunk = 8212; // VN-19BG
const int kP25Prepare = 8211;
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
    // When set, the export's line ends at the (atKindSkip + 1)-th record transfer
    // of this kind instead of at a request of `code`.
    int atKind = -1;
    int atKindSkip = 0;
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
    // The line ends before the first hole's first spectrum: that hole has no sum.
    {"VN20A_Pallets_BeforeAHolesFirstSpectrum", 14, "VN20AData", "", "btn_download_pallets", kChunk,
     {"pallets.csv", "holes.csv", "assay.csv", "survey.csv"}, "", 0.5, -1, -1, "", P14_KIND_HOLE_SPECTRUM, 0},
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
    // The line ends at the second energy record: the spectra's phase settles with it.
    {"VN17_OneSecond_InTheEnergyRecords", 21, "VN17Data", "", "btn_save_1s", kChunk,
     {"1s_spectra.csv", "debug_1s_spectra.csv", "debug_energy.csv", "energy_detail.csv"}, "", 0.5, -1, -1, "",
     P24_KIND_ENERGY, 1},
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

// Every file under `root` (hidden ones too) by its path below it, with its bytes.
QMap<QString, QByteArray> allFiles(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out[QDir(root).relativeFilePath(path)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return out;
}

bool matchesAny(const QString &path, const std::vector<const char *> &patterns)
{
    const QString name = QFileInfo(path).fileName();
    for (const char *p : patterns)
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(p)))
                .match(name)
                .hasMatch())
            return true;
    return false;
}

// Turns the complete export under `root` into an earlier export of other
// records, every file of it marked: each list is kept under its name, every
// second file of a record goes (a record the earlier export did not hold) and
// one of another record's name comes in its place. What the folder then holds.
QMap<QString, QByteArray> makeEarlierExport(const QString &root, const QMap<QString, QByteArray> &complete,
                                            const std::vector<const char *> &lists)
{
    int n = 0;
    for (auto it = complete.begin(); it != complete.end(); ++it) {
        const QString path = QDir(root).filePath(it.key());
        const bool list = matchesAny(it.key(), lists);
        if (!list && n++ % 2 == 1) {
            QFile::remove(path);
            const QFileInfo info(path);
            QFile other(info.path() + QStringLiteral("/earlier_other_") + info.fileName());
            if (other.open(QIODevice::WriteOnly)) other.write("an earlier export of another record\n");
            continue;
        }
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("an earlier export: " + it.key().toUtf8() + "\n");
    }
    return allFiles(root);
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

    // The files the console says it kept (an earlier one of the name) and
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

    // The line ends (`kind`: dropped, or muted) at the `skip` + 1-th request of
    // the case's code, or, for a case of a record kind, once that record's
    // transfer was prepared.
    void arm(Session &s, orvsim::FaultKind kind, int skip)
    {
        const Case &c = GetParam();
        if (c.atKind < 0) {
            s.sim.addFault({kind, 1, c.code, 0, skip});
            return;
        }
        orvsim::Simulator *sim = &s.sim;
        auto seen = std::make_shared<int>(0);
        const int want = c.atKind, at = c.atKindSkip;
        s.sim.withInstrument([=](orvsim::Instrument &in) {
            orvsim::handheldState(in).store.on_record = [=](int k, uint32_t, int) {
                if (k != want || (*seen)++ != at) return;
                // Nothing after the record's prepare is answered.
                sim->addFault({kind, 1, -1});
            };
        });
    }

    // Presses the button with the line to drop at the `skip` + 1-th request of the
    // case's code (or its record kind); true when the panel was gone once back in the loop.
    bool dropped(Session &s, const char *name, int skip, const QString &into = QString())
    {
        QAbstractButton *b = button(s, name);
        if (!b) return false;
        arm(s, orvsim::FaultKind::Drop, skip);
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
        arm(s, orvsim::FaultKind::Mute, skip);
        const size_t from = s.sim.requests().size();
        // A transfer unanswered and the exchange after it: the VN-16 and VN-17 wait 50 s for a chunk.
        EXPECT_TRUE(press(
            b, [](bool returned, qint64) { return returned; }, 150000, into))
            << name << " did not end";
        const std::vector<orvsim::Request> seen = s.sim.requests();
        s.sim.clearFaults();
        const Case &c = GetParam();
        int ofCode = 0;
        for (size_t i = from; i < seen.size(); ++i) {
            if (c.atKind >= 0) {
                // Silent from the request after the record's prepare on.
                const bool prepare = seen[i].code == kPrepare && seen[i].payload.size() >= 4 &&
                                     int(orvsim::get32(seen[i].payload, 0)) == c.atKind;
                if (prepare && ofCode++ == c.atKindSkip) return int(seen.size() - i - 1);
                continue;
            }
            if (seen[i].code == c.code && ofCode++ == skip) return int(seen.size() - i);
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
            *whole = allFiles(folder());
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

    // After an export the line ended in a folder that held an earlier export
    // (`earlier`, marked): every earlier file is there byte for byte, none was
    // replaced nor taken away, and no file hides; a file of a name the earlier
    // export did not hold is one the export writes, as the complete export wrote
    // it (a record that arrived), or says it holds what arrived. What is said to
    // be kept was there; nothing earlier is said to hold what arrived.
    void expectEarlierKept(const QMap<QString, QByteArray> &earlier, const QMap<QString, QByteArray> &complete)
    {
        const QString root = folder();
        const QMap<QString, QByteArray> after = allFiles(root);
        const QMap<QString, int> held = toldHeld();
        const std::string console = consoleText().toStdString();
        for (auto it = earlier.begin(); it != earlier.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " of the earlier export "
                                                             << (after.contains(it.key()) ? "changed" : "went");
        int fresh = 0;
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (earlier.contains(it.key())) continue;
            ++fresh;
            const QString path = QDir(root).filePath(it.key());
            EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) << "left: " << it.key().toStdString();
            EXPECT_TRUE(complete.contains(it.key())) << it.key().toStdString() << " is no file the export writes";
            if (held.contains(path)) continue;
            EXPECT_TRUE(it.value() == complete.value(it.key()))
                << it.key().toStdString() << " is not what the complete export wrote, and says nothing\n"
                << console;
        }
        for (const QString &kept : toldKept()) {
            EXPECT_TRUE(QFileInfo(kept).isFile()) << kept.toStdString();
            EXPECT_TRUE(earlier.contains(QDir(root).relativeFilePath(kept))) << "none was: " << kept.toStdString();
        }
        for (auto it = held.begin(); it != held.end(); ++it) {
            EXPECT_TRUE(QFileInfo(it.key()).isFile()) << "told of a file that is not there: " << it.key().toStdString();
            EXPECT_FALSE(earlier.contains(QDir(root).relativeFilePath(it.key())))
                << "an earlier file said to hold what arrived: " << it.key().toStdString();
            expectMadeOfSomething(it.key(), it.value());
        }
        if (qEnvironmentVariableIsSet("ORVANE_DROPS_VERBOSE"))
            qDebug() << GetParam().name << "earlier files" << earlier.size() << "new files" << fresh << "told kept"
                     << toldKept().size() << "told holding what arrived" << held.size();
    }

    // After an export the line ended into `into`, where no export was before:
    // every file it left is one the complete export (`complete`, below the
    // test's folder) wrote, and either is that file byte for byte (a record's,
    // or a list written before the line ended) or is told as holding what
    // arrived; nothing is told as kept, no file hides, and the first list's file
    // is there and holds only what the complete export holds: its start, or
    // lines of it (a file that ends in a note of its own).
    void expectWhatArrived(const QString &into, const QMap<QString, QByteArray> &complete)
    {
        const Case &c = GetParam();
        EXPECT_TRUE(toldKept().isEmpty()) << "kept: " << toldKept().join(", ").toStdString();
        const QMap<QString, int> held = toldHeld();
        const QMap<QString, QByteArray> wrote = allFiles(into);
        EXPECT_FALSE(listFiles(into, {c.lists.front()}).isEmpty()) << "no " << c.lists.front() << " was written";
        for (auto it = wrote.begin(); it != wrote.end(); ++it) {
            const QString path = QDir(into).filePath(it.key());
            EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) << "left: " << it.key().toStdString();
            EXPECT_TRUE(complete.contains(it.key())) << it.key().toStdString() << " is no file the export writes";
            QByteArray bytes = it.value(), whole = complete.value(it.key());
            if (bytes == whole && !held.contains(path)) continue;
            EXPECT_TRUE(held.contains(path)) << path.toStdString() << " was not told\n" << consoleText().toStdString();
            // The lists below a record (a hole's assays in one line) may hold a
            // line that came only in part; the first list holds whole records.
            if (!matchesAny(it.key(), {c.lists.front()})) continue;
            if (c.countAt >= 0 && bytes.size() >= c.countAt + 2 && whole.size() >= c.countAt + 2) {
                const int count = uint8_t(bytes[c.countAt]) | uint8_t(bytes[c.countAt + 1]) << 8;
                EXPECT_EQ(count, held.value(path)) << "the file's own count";
                bytes.replace(c.countAt, 2, whole.mid(c.countAt, 2));
            }
            const QList<QByteArray> lines = bytes.split('\n'), all = whole.split('\n');
            const bool someLines =
                std::all_of(lines.begin(), lines.end(), [&](const QByteArray &l) { return all.contains(l); });
            EXPECT_TRUE(whole.startsWith(bytes) || someLines)
                << it.key().toStdString() << " holds what the complete export did not:\n"
                << it.value().toStdString();
        }
        for (auto it = held.begin(); it != held.end(); ++it) {
            EXPECT_TRUE(QFileInfo(it.key()).isFile()) << "told of a file that is not there: " << it.key().toStdString();
            expectMadeOfSomething(it.key(), it.value());
        }
        // A hole whose first spectrum never came has no sum, and says so.
        if (c.atKind == P14_KIND_HOLE_SPECTRUM) {
            const QRegularExpression none(QStringLiteral("(?m)no hole spectrum arrived; (.*/assay_spectrum\\.spc) was "
                                                         "not written$"));
            const QRegularExpressionMatch m = none.match(consoleText());
            ASSERT_TRUE(m.hasMatch()) << consoleText().toStdString();
            EXPECT_FALSE(QFileInfo::exists(m.captured(1))) << m.captured(1).toStdString();
        }
    }

    // A spectrum, or a sum of spectra, is made only of what arrived: none of nothing.
    static void expectMadeOfSomething(const QString &path, int held)
    {
        if (path.endsWith(QStringLiteral(".spc"))) EXPECT_GT(held, 0) << path.toStdString() << " is a sum of nothing";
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
// has returned; `look` sees each window first.
void clickThrough(QAbstractButton *b, const QString &into, const std::function<void(QWidget *)> &look = {})
{
    QEventLoop loop;
    QVector<QPointer<QWidget>> answered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : visibleWindows()) {
            if (w->windowModality() == Qt::NonModal && w->windowType() != Qt::Popup) continue;
            if (qobject_cast<QProgressDialog *>(w) || answered.contains(w)) continue;
            answered << w;
            if (look) look(w);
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

// The page of that class of a session's tab, the instrument of `type` filled
// with its sample records (`fill`, else as it is), the tab's first reads done.
QWidget *samplePage(Session &s, int type, const char *pageClass, bool fill = true)
{
    if (fill) orvsim::fillSamples(s.sim, type);
    if (!connectPanel(*s.panel, s.sim)) return nullptr;
    QTest::qWait(200);
    if (!s.tab()) return nullptr;
    for (QWidget *w : s.tab()->findChildren<QWidget *>())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String(pageClass)) return w;
    return nullptr;
}

// The read and export buttons of that page of a session's tab on its sample
// records, the export's shown; false when the page or a button is missing.
bool readAndSave(Session &s, int type, const char *pageClass, const char *readName, const char *saveName,
                 QAbstractButton **read, QAbstractButton **save)
{
    QWidget *page = samplePage(s, type, pageClass);
    if (!page) return false;
    *read = page->findChild<QAbstractButton *>(QString::fromLatin1(readName));
    *save = page->findChild<QAbstractButton *>(QString::fromLatin1(saveName));
    if (!*read || !*save) return false;
    reveal(*save);
    return true;
}

// The HZ-8 page of a session, with its sample records and its tab's first reads done.
QWidget *hz8Page(Session &s) { return samplePage(s, 12, "HZ8Data"); }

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
    QAbstractButton *read = nullptr, *save = nullptr;
    ASSERT_TRUE(readAndSave(s, c.type, c.page, c.read, c.save, &read, &save));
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
        const QMap<QString, QByteArray> earlier = makeEarlierExport(folder(), whole, c.lists);
        pane->clear();
        const int before = ended();
        EXPECT_TRUE(dropped(s, c.save, int(saves * c.exportAt())));
        EXPECT_EQ(ended() - before, 1);
        EXPECT_TRUE(toldLost(true)) << consoleText().toStdString();
        expectEarlierKept(earlier, whole);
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
        const QMap<QString, QByteArray> earlier = makeEarlierExport(folder(), whole, c.lists);
        pane->clear();
        const int unanswered = silenced(s, c.save, saveSkip);
        EXPECT_TRUE(s.panel) << "the line is up";
        EXPECT_TRUE(toldLost(true)) << consoleText().toStdString();
        EXPECT_EQ(unanswered, kSilentRequests);
        expectEarlierKept(earlier, whole);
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
        expectWhatArrived(into, whole);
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
        expectWhatArrived(into, whole);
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

// A file's bytes, the time of its export left out: a PDF (a core's picture)
// says when it was written in its /CreationDate, which two exports cannot share;
// every other byte of it, and of every other file, is compared.
QByteArray withoutExportTime(const QString &path, QByteArray bytes)
{
    if (!path.endsWith(QLatin1String(".pdf")) || !bytes.startsWith("%PDF")) return bytes;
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
        ASSERT_FALSE(cable.isEmpty());
        ASSERT_GE(saves, 2);

        const QString into = freshFolder("earlier");
        for (auto it = cable.begin(); it != cable.end(); ++it) {
            const QString path = QDir(into).filePath(it.key());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QMap<QString, QByteArray> earlier = makeEarlierExport(into, cable, c.lists);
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
        // The cable's files, and the earlier export's files of other records as they were.
        QMap<QString, QByteArray> want = cable;
        for (auto it = earlier.begin(); it != earlier.end(); ++it)
            if (!cable.contains(it.key())) want[it.key()] = it.value();
        const QMap<QString, QByteArray> after = allFiles(into);
        EXPECT_EQ(after.keys(), want.keys());
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_TRUE(withoutExportTime(it.key(), after.value(it.key())) == withoutExportTime(it.key(), it.value()))
                << it.key().toStdString() << " is not what it should be";
    }
};

TEST_P(LostReply, AtTheFirstRequestCostsNoRecord) { lostOnce(First, 0); }
TEST_P(LostReply, AtAMiddleRecordCostsNoRecord) { lostOnce(Middle, 0); }
TEST_P(LostReply, AtTheLastRecordCostsNoRecord) { lostOnce(Last, 0); }
TEST_P(LostReply, OverASlowLineWithJitterCostsNoRecord) { lostOnce(Middle, 150); }

INSTANTIATE_TEST_SUITE_P(Exports, LostReply, ::testing::ValuesIn(exportCases()),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// A run that stops on a file it cannot write (a folder where a record's file
// goes, a file where a record's folder goes) writes none of its files: into a
// folder with an earlier export of other records, every file marked, every
// earlier file stays as it was and nothing new appears, the lists included,
// and the console says why. The blocked record is one the run comes to late,
// after records whose files it held.
struct StopCase {
    const char *name;
    int type;
    const char *page, *read, *save;
    const char *blocked; // a file of the complete export (name pattern)
    bool last;           // the last of them in name order, else the first
    bool folder;         // a file takes the place of that file's folder, else a folder of the file's
};

void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }

// clang-format off
const StopCase kStopCases[] = {
    // The record blocked is one the export comes to late, in its order.
    {"HZ8_Identify", 12, "HZ8Data", "btn_read_ident", "btn_save_ident", "spectrum_1024_id_*.spc", false, false},
    {"VN19BG_Survey", 20, "VN19BGData", "btn_read_survey", "btn_save_survey", "*.spc", true, true},
    {"VN20A_Pallets", 14, "VN20AData", "btn_read_pallets", "btn_download_pallets", "holes.csv", true, true},
};
// clang-format on

class StoppedRuns : public StoredPages, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedRuns, ARunThatStopsOnAFileItCannotWriteLeavesEveryEarlierFile)
{
    const StopCase &c = GetParam();
    testsupport::TempDir into;
    const QString folder = QString::fromStdString(into.path());
    Session s(c.type);
    QAbstractButton *read = nullptr, *save = nullptr;
    ASSERT_TRUE(readAndSave(s, c.type, c.page, c.read, c.save, &read, &save));
    clickThrough(read, folder);
    const auto records = [&](size_t from) {
        int n = 0;
        const std::vector<orvsim::Request> seen = s.sim.requests();
        for (size_t i = from; i < seen.size(); ++i)
            n += (seen[i].code == kPrepare || seen[i].code == kP25Prepare) && seen[i].payload.size() >= 4 &&
                 orvsim::get32(seen[i].payload, 0) != 1;
        return n;
    };
    size_t from = s.sim.requests().size();
    clickThrough(save, folder);
    const int all = records(from);
    const QMap<QString, QByteArray> complete = allFiles(folder);
    QStringList blockable;
    for (auto it = complete.begin(); it != complete.end(); ++it)
        if (matchesAny(it.key(), {c.blocked})) blockable << it.key();
    ASSERT_GE(blockable.size(), 2) << "no record to stop on late";
    const QString blocked = QDir(folder).filePath(c.last ? blockable.last() : blockable.first());

    makeEarlierExport(folder, complete, {c.blocked});
    if (c.folder) {
        const QString where = QFileInfo(blocked).path();
        ASSERT_TRUE(QDir(where).removeRecursively());
        ASSERT_TRUE(testsupport::writeFile(where.toStdString(), "a file where a record's folder goes"));
    } else {
        ASSERT_TRUE(QFile::remove(blocked) || !QFileInfo::exists(blocked));
        ASSERT_TRUE(QDir().mkpath(blocked));
    }
    const QMap<QString, QByteArray> earlier = allFiles(folder);
    pane->clear();
    from = s.sim.requests().size();
    clickThrough(save, folder);
    ASSERT_TRUE(s.panel);
    const QString console = consoleText();
    EXPECT_TRUE(console.contains(QStringLiteral("Could not"))) << console.toStdString();
    EXPECT_FALSE(console.contains(QStringLiteral("that arrived"))) << console.toStdString();
    EXPECT_GE(records(from), 2) << "the run stopped at its first record";
    EXPECT_LE(records(from), all);
    const QMap<QString, QByteArray> after = allFiles(folder);
    EXPECT_EQ(after.keys(), earlier.keys()) << "files came or went";
    for (auto it = earlier.begin(); it != earlier.end(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
}

INSTANTIATE_TEST_SUITE_P(Exports, StoppedRuns, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase> &i) { return std::string(i.param.name); });

// An export the line ended (gone silent) after more files than a box on a small
// screen could list, one line each (a hundred identifications, two spectra
// each): the end's box says it in a few lines, with each file's line on the
// console and behind its details, and lies inside an 800 x 600 screen's
// available area, its OK button too.
TEST_F(StoredPages, TheEndsBoxOfAnExportOfManyFilesFitsASmallScreen)
{
    const QRect screen(0, 0, 800, 600);
    WindowPlacement::setArea(screen);
    struct AreaBack {
        ~AreaBack() { WindowPlacement::setArea(QRect()); }
    } areaBack;
    Session s(12);
    orvsim::fillSamples(s.sim, 12);
    const int extra = 100;
    s.sim.withInstrument([&](orvsim::Instrument &in) {
        orvsim::HandheldStore &st = orvsim::handheldState(in).store;
        for (int i = 0; i < extra; ++i) {
            orvsim::hz8::Identify r;
            r.time = 1552550709u + uint32_t(i);
            orvsim::hz8::addIdentify(st, 2000u + uint32_t(i), r);
        }
    });
    QWidget *page = samplePage(s, 12, "HZ8Data", false);
    ASSERT_NE(page, nullptr);
    auto *save = page->findChild<QAbstractButton *>(QStringLiteral("btn_save_ident"));
    ASSERT_NE(save, nullptr);
    reveal(save);
    testsupport::TempDir into;
    const QString folder = QString::fromStdString(into.path());
    // Silent from the 90th identification on.
    orvsim::Simulator *sim = &s.sim;
    auto seen = std::make_shared<int>(0);
    s.sim.withInstrument([=](orvsim::Instrument &in) {
        orvsim::handheldState(in).store.on_record = [=](int kind, uint32_t, int) {
            if (kind == P12_KIND_IDENTIFY && ++*seen == 90) sim->addFault({orvsim::FaultKind::Mute, 1, -1});
        };
    });

    QRect frame, ok;
    QString text, details;
    clickThrough(save, folder, [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->text().contains(QStringLiteral("The connection to the instrument was lost"))) return;
        frame = box->frameGeometry();
        text = box->text();
        details = box->detailedText();
        if (QAbstractButton *b = box->button(QMessageBox::Ok)) ok = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
        const QString grabs = qEnvironmentVariable("ORVANE_GRABS");
        if (!grabs.isEmpty()) box->grab().save(grabs + QStringLiteral("/stored_end_box_800x600.png"));
    });
    s.sim.clearFaults();

    ASSERT_FALSE(text.isEmpty()) << "no end box\n" << consoleText().toStdString();
    const int files = toldHeld().size();
    EXPECT_GE(files, 2 * 80) << consoleText().toStdString();
    EXPECT_LE(text.split('\n').size(), 10) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("other files of this run hold what arrived."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("identify.csv holds the "))) << text.toStdString();
    // Each file's line is behind the details, as on the console.
    EXPECT_EQ(details.split('\n').filter(QStringLiteral("that arrived.")).size(), files - 1) << details.toStdString();
    RecordProperty("files_told", files);
    RecordProperty("box_width", frame.width());
    RecordProperty("box_height", frame.height());
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    EXPECT_TRUE(screen.contains(ok)) << "OK at " << ok.x() << "," << ok.y();
}

INSTANTIATE_TEST_SUITE_P(Exports, ListExports, ::testing::ValuesIn(exportCases()),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Exports, StoredDrops, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
