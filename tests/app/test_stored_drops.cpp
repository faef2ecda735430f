// A stored-data read or export whose instrument's line ends mid-way, on the
// family's page held in its tab in a real panel. For every family export (and the
// read of its list), first a complete read and export into a folder, then, on a
// fresh panel each, the read and the export again with the line dropped about
// half-way through the record downloads. Either must end at the drop and tell how
// far it came; the panel must be gone once control is back in the loop the button
// was pressed from, with one DISCONNECTED line; and the export's list files must
// be byte for byte what the complete export left, since an earlier whole list is
// never replaced by a part of one.
#include "app/device_panel.h"
#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim.h"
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

#include <functional>
#include <map>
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

// The unanswered requests a silent line may take before a run gives up: two
// records, each tried up to three times.
const int kSilentRequests = 6;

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
};

// clang-format off
const Case kCases[] = {
    {"BW3x_Stab", 4, "BW35Data", "stab_read_btn", "stab_save_btn", kP4Stab, {"stab.log"}},
    {"BW3x_Assay", 4, "BW35Data", "assay_ident_read_btn", "assay_ident_save_btn", kP4Assay, {"assay.log"}},
    {"BW3x_Profile", 4, "BW35Data", "profile_read_btn", "profile_save_btn", kP4Survey, {"profile_*.log"}},
    {"HZ4_MeasureLog", 6, "HZ4Data", "read_btn", "save_btn", kP7Entry, {"*_meas.log"}},
    {"VN20_StabLog", 9, "VN20Data", "read_btn", "", kP8Read, {}},
    {"PL2_Identify", 11, "PL2Data", "btn_read_identify", "btn_save_identify", kChunk, {"identify.dat"}},
    {"PL2_Survey", 11, "PL2Data", "btn_read_survey", "btn_save_survey", kChunk, {"survey.dat"}},
    {"PL2_Alarms", 11, "PL2Data", "btn_read_alarms", "btn_save_alarms", kChunk, {"alarms.dat"}},
    {"PL2_Logs", 11, "PL2Data", "btn_read_logs", "btn_save_logs", kChunk, {"logs.dat"}},
    {"PL2_Calib", 11, "PL2Data", "btn_read_calib", "btn_save_calib", kChunk, {"calib.dat"}},
    {"PL2_Stab", 11, "PL2Data", "btn_read_stab", "btn_save_stab", kChunk, {"PL-2_stab.dat"}},
    {"HZ8_Identify", 12, "HZ8Data", "btn_read_ident", "btn_save_ident", kChunk, {"identify.csv"}},
    {"HZ8_Assay", 12, "HZ8Data", "btn_read_assay", "btn_save_assay", kChunk, {"assay.csv"}},
    {"HZ8_Alarms", 12, "HZ8Data", "btn_read_alarms", "btn_save_alarms", kChunk, {"alarms.csv"}},
    {"HZ8_Survey", 12, "HZ8Data", "btn_read_survey", "btn_save_survey", kChunk, {"survey.csv"}},
    {"HZ8_Stab", 12, "HZ8Data", "btn_read_stab", "btn_save_stab", kChunk, {"stab.csv"}},
    {"HZ8_Logs", 12, "HZ8Data", "btn_read_logs", "btn_save_logs", kChunk, {"logs.csv"}},
    {"HZ8_Calib", 12, "HZ8Data", "btn_read_calib", "btn_save_calib", kChunk, {"calib.csv"}},
    {"HZ8_Cores", 12, "HZ8Data", "btn_read_cores", "btn_save_cores", kChunk, {"core_log_id_*.csv"}},
    {"QX07_Records", 13, "QX07Data", "read_records_btn", "export_data_btn", kP13Read, {"kappa.csv"}, "", 0.75},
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
    bool press(QAbstractButton *b, const std::function<bool(bool, qint64)> &done, qint64 limitMs = 60000)
    {
        QEventLoop loop;
        bool returned = false, timedOut = false;
        QElapsedTimer clock, since;
        clock.start();
        QVector<QPointer<QWidget>> answered;
        const QString where = folder();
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

    // Runs a button to its end; the requests of the case's code it made.
    int complete(Session &s, const char *name)
    {
        QAbstractButton *b = button(s, name);
        if (!b) return 0;
        const size_t from = s.sim.requests().size();
        EXPECT_TRUE(press(b, [](bool returned, qint64) { return returned; })) << name << " did not end";
        int n = 0;
        const std::vector<orvsim::Request> seen = s.sim.requests();
        std::map<int, int> codes;
        for (size_t i = from; i < seen.size(); ++i) {
            n += seen[i].code == GetParam().code ? 1 : 0;
            ++codes[seen[i].code];
        }
        if (qEnvironmentVariableIsSet("ORVANE_DROPS_VERBOSE"))
            for (const auto &c : codes) qDebug() << name << "code" << c.first << c.second;
        if (const char *t = GetParam().select; *t && page(s)) {
            if (auto *table = page(s)->findChild<QTableView *>(QString::fromLatin1(t))) table->selectRow(0);
        }
        return n;
    }

    // Presses the button with the line to drop at the `skip` + 1-th request of the
    // case's code; true when the panel was gone once back in the loop.
    bool dropped(Session &s, const char *name, int skip)
    {
        QAbstractButton *b = button(s, name);
        if (!b) return false;
        s.sim.addFault({orvsim::FaultKind::Drop, 1, GetParam().code, 0, skip});
        QElapsedTimer clock;
        clock.start();
        const bool ended = press(b, [&](bool returned, qint64 ms) { return !s.panel || (returned && ms > 3000); });
        EXPECT_TRUE(ended) << name << " went on after the drop";
        return !s.panel;
    }

    // A complete read and export into the folder first: the requests of the
    // case's code each made and the list files the export left.
    void completeRuns(int *reads, int *saves, QMap<QString, QByteArray> *whole)
    {
        const Case &c = GetParam();
        Session s(c.type);
        open(s);
        if (*c.read) *reads = complete(s, c.read);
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

    int ended() { return consoleText().count(QStringLiteral("DISCONNECTED.")); }
    QString folder() const { return QString::fromStdString(dir.path()); }
    // The console's line of a run the drop ended: how far it came.
    bool toldLost(const QString &done)
    {
        return QRegularExpression(
                   QStringLiteral("The connection to the instrument was lost: \\d+ of \\d+ .* were %1").arg(done))
            .match(consoleText())
            .hasMatch();
    }

    // The console's line of a run a silent line ended, or of one whose last
    // records went unanswered (too few left for the run to end early).
    bool toldUnfinished(const QString &done, const QString &failed)
    {
        // The QX-07 tells a record that lost parts of its own apart.
        return toldLost(done) ||
               QRegularExpression(QStringLiteral("\\d+ of \\d+ .* could not be read whole and %1").arg(failed))
                   .match(consoleText())
                   .hasMatch() ||
               consoleText().contains(QStringLiteral("Parts of records that could not be read whole were left out"));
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
        EXPECT_TRUE(toldLost(QStringLiteral("read"))) << consoleText().toStdString();
    }
    if (*c.save) {
        SCOPED_TRACE("the export");
        ASSERT_GE(saves, 2) << "no record to drop the line on";
        Session s(c.type);
        open(s);
        if (*c.read) complete(s, c.read);
        const int before = ended();
        EXPECT_TRUE(dropped(s, c.save, int(saves * c.at)));
        EXPECT_EQ(ended() - before, 1);
        EXPECT_TRUE(toldLost(QStringLiteral("exported"))) << consoleText().toStdString();
        const QMap<QString, QByteArray> after = listFiles(folder(), c.lists);
        EXPECT_EQ(after.keys(), whole.keys());
        for (auto it = whole.begin(); it != whole.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
    }
}

// The same runs on a line that stays up but goes silent half-way (a serial
// adaptor whose cable was pulled, a radio link out of range): the run ends by
// itself after two records in a row went unanswered, tells how far it came, and
// replaces no list file.
TEST_P(StoredDrops, ASilentLineEndsTheRunAndKeepsTheListFiles)
{
    const Case &c = GetParam();
    int reads = 0, saves = 0;
    QMap<QString, QByteArray> whole;
    ASSERT_NO_FATAL_FAILURE(completeRuns(&reads, &saves, &whole));
    auto silenced = [&](Session &s, const char *name, int skip) {
        QAbstractButton *b = button(s, name);
        if (!b) return -1;
        s.sim.addFault({orvsim::FaultKind::Silence, -1, c.code, 0, skip});
        const size_t from = s.sim.requests().size();
        // Two transfers unanswered: the VN-16 and VN-17 wait 50 s for each chunk.
        EXPECT_TRUE(press(b, [](bool returned, qint64) { return returned; }, 150000)) << name << " did not end";
        int unanswered = 0;
        const std::vector<orvsim::Request> seen = s.sim.requests();
        for (size_t i = from; i < seen.size(); ++i) unanswered += seen[i].code == c.code ? 1 : 0;
        return unanswered - skip;
    };
    if (*c.read) {
        SCOPED_TRACE("the read");
        ASSERT_GE(reads, 2) << "no record to silence the line on";
        Session s(c.type);
        open(s);
        const int unanswered = silenced(s, c.read, int(reads * c.at));
        EXPECT_TRUE(s.panel) << "the line is up";
        EXPECT_TRUE(toldUnfinished(QStringLiteral("read"), QStringLiteral("are not shown")))
            << consoleText().toStdString();
        EXPECT_LE(unanswered, kSilentRequests) << "waited out every record";
    }
    if (*c.save) {
        SCOPED_TRACE("the export");
        ASSERT_GE(saves, 2) << "no record to silence the line on";
        Session s(c.type);
        open(s);
        if (*c.read) complete(s, c.read);
        const int unanswered = silenced(s, c.save, int(saves * c.at));
        EXPECT_TRUE(s.panel) << "the line is up";
        EXPECT_TRUE(toldUnfinished(QStringLiteral("exported"), QStringLiteral("were not exported")))
            << consoleText().toStdString();
        EXPECT_LE(unanswered, kSilentRequests) << "waited out every record";
        const QMap<QString, QByteArray> after = listFiles(folder(), c.lists);
        EXPECT_EQ(after.keys(), whole.keys());
        for (auto it = whole.begin(); it != whole.end(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, StoredDrops, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
