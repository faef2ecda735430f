// The stored-data frame on a simulated HZ-8's record store: the read loop, deletion,
// the export start and the voice notes.
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/common/storeddata/settling.h"
#include "instruments/common/storeddata/silence.h"
#include "protocols/p12_protocol.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/device/device_fixture.h"
#include "tests/instruments/note_recorder.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_records.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/queued_calls.h"
#include "tests/support/temp_dir.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using storeddata::RecordStore;
using storeddata::StoredDataFrame;

namespace {

using orvsim::Bytes;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

const int kLogKind = 5, kLogList = 3, kLogSize = 16;

Bytes logRecord(uint32_t id, size_t size = kLogSize)
{
    Bytes b(size, 0);
    orvsim::putU32(b, 0, id);
    return b;
}

QString q(const std::string &s) { return QString::fromStdString(s); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A page with a tab widget (the lock), a record table and the frame.
class FrameTest : public devicetest::ProtocolTest<P12Protocol, 12, 12> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE((devicetest::ProtocolTest<P12Protocol, 12, 12>::SetUp()));
        orvsim::attachHandheld(*sim_);
        QSettings().clear();
        auto *layout = new QVBoxLayout(&page);
        tabs = new QTabWidget;
        table = new QTableView;
        tabs->addTab(table, QStringLiteral("Records"));
        layout->addWidget(tabs);
        model = new QStandardItemModel(0, 2, &page);
        storeddata::prepareTable(table, model, {QStringLiteral("Id"), QStringLiteral("Value")});
        page.resize(500, 400);
        page.show();
        frame = new StoredDataFrame(&page, RecordStore::of(proto_), tabs);
        watchProgress();
    }
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        devicetest::ProtocolTest<P12Protocol, 12, 12>::TearDown();
    }

    void store(const std::function<void(orvsim::HandheldStore &)> &fn)
    {
        sim_->withInstrument([&](orvsim::Instrument &in) { fn(orvsim::handheldState(in).store); });
    }
    void logList(const std::vector<uint32_t> &ids)
    {
        store([&](orvsim::HandheldStore &s) {
            s.lists[kLogList] = ids;
            for (uint32_t id : ids) s.records[{kLogKind, id}] = logRecord(id);
        });
    }
    std::vector<orvsim::HandheldDeletion> deletions()
    {
        std::vector<orvsim::HandheldDeletion> d;
        store([&](orvsim::HandheldStore &s) { d = s.deletions; });
        return d;
    }

    // The read of the log list into the table: one row per whole record.
    StoredDataFrame::Outcome readLog(std::function<void(int)> afterRow = nullptr)
    {
        StoredDataFrame::Run run;
        run.list = kLogList;
        run.what = QStringLiteral("log records");
        run.label = QStringLiteral("Retrieving system log record ");
        run.cancelLine = QStringLiteral("Retrieving system log records canceled by user");
        storeddata::clearRows(model);
        return frame->run(run, [&](int, int id) {
            uint8_t rec[kLogSize];
            inputTaken.push_back(tabs->isEnabled());
            if (!frame->fetch(kLogKind, id, rec, kLogSize)) return StoredDataFrame::Failed;
            const int row = model->rowCount();
            storeddata::insertRow(model, row, {QString::number(id), QStringLiteral("x")});
            storeddata::fitRow(table, row);
            if (afterRow) afterRow(row);
            return StoredDataFrame::Next;
        });
    }
    QStringList column0()
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data().toString();
        return out;
    }
    void watchProgress()
    {
        QProgressDialog *d = frame->progressDialog();
        auto *bar = d->findChild<QProgressBar *>();
        ASSERT_TRUE(bar);
        QObject::connect(bar, &QProgressBar::valueChanged, [this, d](int v) {
            if (v < 0) return;
            values.push_back(v);
            labels << d->labelText();
        });
    }
    QPushButton *cancelButton() { return frame->progressDialog()->findChild<QPushButton *>(); }

    QWidget page;
    QTabWidget *tabs = nullptr;
    QTableView *table = nullptr;
    QStandardItemModel *model = nullptr;
    StoredDataFrame *frame = nullptr;
    std::vector<int> values;
    QStringList labels;
    std::vector<bool> inputTaken;  // whether the lock widget took input during each record
};

TEST_F(FrameTest, ReadsTheListFromItsEndWithProgressAndLabels)
{
    logList({10, 11, 12});
    testsupport::ModalDriver driver;
    const auto o = readLog();
    EXPECT_EQ(o.count, 3);
    EXPECT_EQ(o.done, 3);
    EXPECT_EQ(o.failed, 0);
    EXPECT_THAT(column0(), ElementsAre("12", "11", "10"));
    EXPECT_THAT(values, ElementsAre(30, 53, 76, 100));
    // The label each value met: 1/3 before the first record, then 0/3, 1/3 and 2/3.
    const QString l = QStringLiteral("Retrieving system log record %1/3");
    EXPECT_EQ(labels, (QStringList{l.arg(1), l.arg(0), l.arg(1), l.arg(2)}));
    EXPECT_THAT(inputTaken, ElementsAre(false, false, false)) << "the page takes no input during the run";
    EXPECT_TRUE(tabs->isEnabled());
    EXPECT_TRUE(page.findChildren<QProgressDialog *>().isEmpty()) << "the progress dialog outlived its run";
    EXPECT_FALSE(frame->progressDialog()->isVisible());
    EXPECT_TRUE(driver.boxes.isEmpty());
}

TEST_F(FrameTest, AnEmptyOrFailedIndexReadsNothingAndAFailedOneIsTold)
{
    testsupport::LogCapture log;
    auto o = readLog();
    EXPECT_EQ(o.count, 0);
    EXPECT_FALSE(o.indexFailed);
    sim_->addFault({orvsim::FaultKind::Refuse, 1, 8411});
    o = readLog();
    EXPECT_TRUE(o.indexFailed);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_THAT(log.lines("DEVICES").join('\n').toStdString(), HasSubstr("Could not read the list of log records"));
}

TEST_F(FrameTest, AtMostTenThousandIdsAreRead)
{
    std::vector<uint32_t> ids(12000);
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = uint32_t(i + 1);
    store([&](orvsim::HandheldStore &s) { s.lists[kLogList] = ids; });
    StoredDataFrame::Run run;
    run.list = kLogList;
    run.order = StoredDataFrame::FromStart;
    int calls = 0, last = 0;
    const auto o = frame->run(run, [&](int, int id) {
        ++calls;
        last = id;
        return StoredDataFrame::Next;
    });
    EXPECT_EQ(o.count, 10000);
    EXPECT_EQ(calls, 10000);
    EXPECT_EQ(last, 10000);
}

TEST_F(FrameTest, RecordsThatDoNotArriveWholeAreNoRowsAndAreCounted)
{
    logList({1, 2, 3, 4, 5});
    store([](orvsim::HandheldStore &s) {
        s.records[{kLogKind, 2}] = logRecord(2, kLogSize + 1);  // more than the record
        s.records[{kLogKind, 4}] = logRecord(4, kLogSize - 1);  // less
    });
    // The third prepare after the index asks for record 3: refused. Three in a
    // row, all answered: the run goes on to record 1.
    sim_->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0, 3});
    testsupport::LogCapture log;
    testsupport::ModalDriver driver;
    const auto o = readLog();
    EXPECT_EQ(o.failed, 3);
    EXPECT_EQ(o.unanswered, 0);
    EXPECT_FALSE(o.failedInRow);
    EXPECT_THAT(column0(), ElementsAre("5", "1"));
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].icon, QMessageBox::Warning);
    // Every one answered: none is blamed on the line.
    EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("3 of 5 log records are not shown: "));
    EXPECT_THAT(driver.boxes[0].text.toStdString(), Not(HasSubstr("did not answer")));
    const QString lines = log.lines("DEVICES").join('\n');
    EXPECT_THAT(lines.toStdString(), HasSubstr("3 of 5 log records are not shown: "));
    EXPECT_THAT(lines.toStdString(), HasSubstr("The instrument refused record 3 of the log records."));
    EXPECT_THAT(lines.toStdString(), Not(HasSubstr("in a row")));
}

// A live line whose records go unanswered one after another while the exchanges
// between them pass (a noisy radio that spoils long frames) would wait out every
// record in turn: after three in a row, each lost in both of its transfers, the
// run ends there and says so; the records after them are not asked for.
TEST_F(FrameTest, ALiveLineWhoseRecordsFailThreeInARowEndsTheRun)
{
    logList({1, 2, 3, 4, 5, 6});
    // The first chunk of records 5, 4 and 3 (read from the end, after the index
    // and record 6), in each transfer.
    store([](orvsim::HandheldStore &s) {
        for (int lost = 0; lost < 6; ++lost)
            s.faults.push_back({orvsim::TxStep::Chunk, 0, orvsim::TxFault::Silence, 0, 2});
    });
    testsupport::LogCapture log;
    testsupport::ModalDriver driver;
    const int prepares = sim_->requestCount(8411);
    const auto o = readLog();
    EXPECT_FALSE(o.dropped);
    EXPECT_TRUE(o.failedInRow);
    EXPECT_EQ(o.done, 1);
    EXPECT_EQ(o.failed, 3);
    EXPECT_EQ(o.unanswered, 3);
    EXPECT_THAT(column0(), ElementsAre("6"));
    EXPECT_EQ(sim_->requestCount(8411) - prepares, 1 + 1 + 3 * 2) << "the index, record 6, and 5 to 3 twice each";
    EXPECT_EQ(driver.texts().join('|').toStdString(),
              "3 of 6 log records are not shown: the instrument did not answer while they were read.\n"
              "The read ended after 3 log records in a row went unanswered: 1 of 6 were read.");
    const QStringList lines = log.lines("DEVICES");
    for (int id : {5, 4, 3})
        EXPECT_TRUE(lines.contains(
            QString("The instrument did not answer while record %1 of the log records was read.").arg(id)))
            << id;
    EXPECT_EQ(PXX_ask_line(proto_->connId()), 0) << "a live line";
}

TEST_F(FrameTest, CancelInTheSecondOfFiveKeepsTwoRowsAndLogsOnce)
{
    logList({1, 2, 3, 4, 5});
    testsupport::LogCapture log;
    const auto o = readLog([&](int row) {
        if (row == 1) cancelButton()->click();
    });
    EXPECT_TRUE(o.cancelled);
    EXPECT_THAT(column0(), ElementsAre("5", "4"));
    EXPECT_EQ(log.lines("DEVICES").count("Retrieving system log records canceled by user"), 1);
    EXPECT_TRUE(tabs->isEnabled());
    // The next run starts afresh.
    values.clear();
    EXPECT_FALSE(readLog().cancelled);
    EXPECT_EQ(model->rowCount(), 5);
}

TEST_F(FrameTest, ADroppedLineEndsTheRunAtItsFirstFailure)
{
    logList({1, 2, 3, 4, 5});
    sim_->addFault({orvsim::FaultKind::Drop, 1, 8411, 0, 3});
    testsupport::ModalDriver driver;
    int tried = 0;
    StoredDataFrame::Run run;
    run.list = kLogList;
    run.what = QStringLiteral("log records");
    const auto o = frame->run(run, [&](int, int id) {
        ++tried;
        uint8_t rec[kLogSize];
        return frame->fetch(kLogKind, id, rec, kLogSize) ? StoredDataFrame::Next : StoredDataFrame::Failed;
    });
    EXPECT_TRUE(o.dropped);
    EXPECT_EQ(o.done, 2);
    EXPECT_EQ(tried, 3);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("connection to the instrument was lost"));
}

// The silence rule as the line counts it, per command (the exchange that puts the
// line back in step counts): each row a run's commands ('a' answered, 'l' that
// request lost, 'r' refused, 'm' the line silent from that request on), what the
// run then sees, and what asking the line once (decide) makes of it.
TEST_F(FrameTest, SilenceIsTwoUnansweredCommandsInARow)
{
    const int kCmd = 8100;
    sim_->setHandler(kCmd, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok({1, 2}); });
    const int conn = proto_->connId();
    ASSERT_GT(conn, 0);
    PXX_set_cmd_num_try(conn, 1);
    const struct {
        const char *name;
        const char *commands;
        int inRow;
        bool silent, lastUnanswered;
        bool decided;     // silent after asking
        int inRowDecided; // the link's count after it
    } cases[] = {
        {"one unanswered, then answered", "la", 0, false, false, false, 0},
        {"two in a row", "ma", 2, true, true, true, 2},
        {"answered between", "lal", 1, false, true, false, 0},
        {"refused between", "lrl", 1, false, true, false, 0},
        {"the last unanswered on a line gone silent", "aam", 1, false, true, true, 2},
        {"a refusal is an answer", "rr", 0, false, false, false, 0},
        {"nothing sent", "", 0, false, false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim_->clearFaults();
        // Each row begins on a line in step.
        ASSERT_EQ(PXX_ask_line(conn), 0);
        storeddata::Silence silence(proto_.get());
        for (const char *k = c.commands; *k; ++k) {
            if (*k == 'l') sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd});
            if (*k == 'r') sim_->addFault({orvsim::FaultKind::Refuse, 1, kCmd});
            if (*k == 'm') sim_->addFault({orvsim::FaultKind::Mute, 1, kCmd});
            uint8_t reply[8];
            int len = 0;
            PXX_send_cmd(conn, kCmd, 0, nullptr, 0, reply, sizeof reply, &len, nullptr, nullptr, 300, 1);
        }
        EXPECT_EQ(proto_->answers().unansweredInRow, c.inRow);
        EXPECT_EQ(silence.silent(), c.silent);
        EXPECT_EQ(silence.lastUnanswered(), c.lastUnanswered);
        EXPECT_EQ(silence.decide(), c.decided);
        EXPECT_EQ(proto_->answers().unansweredInRow, c.inRowDecided);
        EXPECT_EQ(silence.silent(), c.decided);
        silence.end();
        EXPECT_FALSE(silence.silent()) << "a run's silence ends with it";
    }
    sim_->clearFaults();
    ASSERT_EQ(PXX_ask_line(conn), 0);
    // An earlier run's silence is not the next run's own.
    sim_->addFault({orvsim::FaultKind::Mute, 1, kCmd});
    uint8_t reply[8];
    int len = 0;
    PXX_send_cmd(conn, kCmd, 0, nullptr, 0, reply, sizeof reply, &len, nullptr, nullptr, 300, 1);
    EXPECT_EQ(PXX_ask_line(conn), PXX_RESULT_NO_REPLY);
    ASSERT_EQ(proto_->answers().unansweredInRow, 2);
    sim_->clearFaults();
    storeddata::Silence next(proto_.get());
    EXPECT_FALSE(next.silent());
    EXPECT_FALSE(next.lastUnanswered());
    EXPECT_FALSE(next.decide()) << "nothing of its own to ask about";
}

// The last record of a run decides as any other: its last command unanswered,
// the run asks the line once. Answered, the record failed on a live line; not
// answered, the line ended the run.
TEST_F(FrameTest, ARunWhoseLastRecordWentUnansweredAsksTheLine)
{
    logList({1, 2, 3});
    testsupport::ModalDriver driver;
    readLog();
    ASSERT_EQ(model->rowCount(), 3);
    const int chunks = sim_->requestCount(8412);
    readLog();
    const int perRead = sim_->requestCount(8412) - chunks;
    ASSERT_GE(perRead, 3);
    const struct {
        const char *name;
        orvsim::FaultKind kind;
        bool dropped;
        int failed;
        const char *told;
    } cases[] = {
        // Its transfer starts again once: lost in both.
        {"a live line", orvsim::FaultKind::Silence, false, 1,
         "1 of 3 log records are not shown: the instrument did not answer while it was read."},
        {"a silent line", orvsim::FaultKind::Mute, true, 1,
         "The connection to the instrument was lost: 2 of 3 log records were read."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        driver.boxes.clear();
        sim_->addFault({c.kind, c.kind == orvsim::FaultKind::Silence ? 2 : 1, 8412, 0, perRead - 1});
        const auto o = readLog();
        sim_->clearFaults();
        EXPECT_EQ(o.dropped, c.dropped);
        EXPECT_EQ(o.done, 2);
        EXPECT_EQ(o.failed, c.failed);
        EXPECT_EQ(model->rowCount(), 2);
        EXPECT_EQ(driver.texts(), QStringList{QString::fromLatin1(c.told)});
        ASSERT_EQ(PXX_ask_line(proto_->connId()), 0);
    }
}

// A long run lets events run on a time slice, not after every record, with the
// body's rows put in just before; a Cancel pressed meanwhile ends it at its next
// record.
TEST_F(FrameTest, EventsRunOnATimeSliceAndACancelMeanwhileEndsTheRun)
{
    std::vector<uint32_t> ids(400);
    for (uint32_t i = 0; i < 400; ++i) ids[i] = i + 1;
    logList(ids);
    testsupport::LogCapture log;
    int slices = 0, records = 0, cancelledAt = -1;
    StoredDataFrame::Run run;
    run.list = kLogList;
    run.what = QStringLiteral("log records");
    run.cancelLine = QStringLiteral("Retrieving system log records canceled by user");
    // When each slice began, on the run's own clock: a busy machine only spaces them out.
    std::vector<qint64> sliceAt;
    QElapsedTimer clock;
    clock.start();
    run.beforeEvents = [&] {
        ++slices;
        sliceAt.push_back(clock.elapsed());
    };
    // The operator's click, taken when events run.
    QTimer::singleShot(300, [&] {
        cancelledAt = records;
        cancelButton()->click();
    });
    const auto o = frame->run(run, [&](int, int) {
        ++records;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2) {}
        return StoredDataFrame::Next;
    });
    EXPECT_TRUE(o.cancelled);
    ASSERT_GE(cancelledAt, 0) << "events ran during the run";
    EXPECT_EQ(records, cancelledAt) << "the run ended at the record after the click";
    EXPECT_LT(o.done, 400);
    EXPECT_GE(slices, 2) << "the rows went in before events ran, and at the end";
    // Not after every record: events never run sooner than a slice after they last
    // ran (what the page took counts toward it, up to half), whatever a record takes.
    // The last call comes as the run ends.
    for (size_t i = 1; i + 1 < sliceAt.size(); ++i)
        EXPECT_GE(sliceAt[i] - sliceAt[i - 1], StoredDataFrame::kSliceMs / 2) << "slice " << i;
    EXPECT_EQ(log.lines("DEVICES").count("Retrieving system log records canceled by user"), 1);
}

// The shown dialog keeps fitting its label as the label changes along the run,
// short or far wider than the dialog.
TEST_F(FrameTest, TheDialogFitsEveryLabelOfTheRun)
{
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 12; ++id) ids.push_back(id);
    logList(ids);
    StoredDataFrame::Run run;
    run.list = kLogList;
    run.label = QStringLiteral("R ");
    run.labelAt = [](int position) {
        return position == 6 ? QStringLiteral("Retrieving a record whose label is far wider than the dialog was, ")
                             : QStringLiteral("R ");
    };
    QStringList seen;
    std::vector<bool> fitted;
    frame->run(run, [&](int, int) {
        QProgressDialog *d = frame->progressDialog();
        seen << d->labelText();
        fitted.push_back(d->width() >= d->sizeHint().width() && d->height() >= d->sizeHint().height());
        return StoredDataFrame::Next;
    });
    ASSERT_EQ(fitted.size(), ids.size());
    EXPECT_THAT(fitted, Each(true)) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(seen.filter(QStringLiteral("far wider")).size() == 1) << seen.join(QLatin1Char('|')).toStdString();
}

// The run sets the dialog's bar and label past QProgressDialog (its setValue
// would run events, its setLabelText measure the text anew). Whenever events
// run, what the dialog shows is what a dialog given the same value and label
// through its own calls shows: the bar painted at its value, the label's text.
TEST_F(FrameTest, WhenEventsRunTheDialogShowsWhatItsOwnCallsWouldShow)
{
    std::vector<uint32_t> ids(300);
    for (uint32_t i = 0; i < 300; ++i) ids[i] = i + 1;
    logList(ids);
    StoredDataFrame::Run run;
    run.list = kLogList;
    run.label = QStringLiteral("Retrieving system log record ");
    struct Seen {
        int value;
        QString label;
        bool barPaints;
        QImage bar, labelPixels, barAsCalled, labelAsCalled;
    };
    std::vector<Seen> seen;
    QTimer probe;
    probe.setInterval(40);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QProgressDialog *d = frame->progressDialog();
        auto *bar = d->findChild<QProgressBar *>();
        auto *label = d->findChild<QLabel *>();
        if (!d->isVisible() || !bar || !label || bar->value() <= 30) return;
        QProgressDialog same(QString(), QStringLiteral("Cancel"), 0, 100);
        same.setMinimumWidth(360);
        same.setLabelText(d->labelText());
        same.setValue(bar->value());
        same.resize(d->size());
        same.ensurePolished();
        auto *sameBar = same.findChild<QProgressBar *>();
        auto *sameLabel = same.findChild<QLabel *>();
        sameBar->resize(bar->size());
        sameLabel->resize(label->size());
        seen.push_back({bar->value(), label->text(), bar->updatesEnabled(), bar->grab().toImage(),
                        label->grab().toImage(), sameBar->grab().toImage(), sameLabel->grab().toImage()});
    });
    probe.start();
    frame->run(run, [&](int, int) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2) {}
        return StoredDataFrame::Next;
    });
    probe.stop();
    ASSERT_GE(seen.size(), 2u) << "events ran during the run";
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.value);
        EXPECT_TRUE(s.barPaints) << "the bar is held only between slices";
        EXPECT_THAT(s.label.toStdString(), testing::MatchesRegex("Retrieving system log record [0-9]+/300"));
        EXPECT_TRUE(s.bar == s.barAsCalled) << "the bar at " << s.value;
        EXPECT_TRUE(s.labelPixels == s.labelAsCalled) << s.label.toStdString();
    }
}

TEST_F(FrameTest, ProgressEventsOfTheIndexFillTheFirstThirtyAndOnlyDuringTheRun)
{
    logList({1});
    store([](orvsim::HandheldStore &s) {
        s.index_events[kLogList] = {{10012, orvsim::hz8::progressEvent(2, 80, 0)},
                                    {10012, orvsim::hz8::progressEvent(1, 50, 0)},
                                    {10012, orvsim::hz8::progressEvent(1, 100, 1)}};
    });
    StoredDataFrame::Run run;
    run.list = kLogList;
    run.progressEvents = true;
    run.label = QStringLiteral("L ");
    frame->run(run, [&](int, int) {
        devicetest::waitFor([&] { return values.size() >= 2; }, 2000);
        return StoredDataFrame::Next;
    });
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values[0], 15);
    EXPECT_EQ(labels[0], "Retrieving indices 50");
    EXPECT_EQ(values[1], 30);
    EXPECT_EQ(labels[1], "Retrieving indices 100");
    // Outside a run the events change nothing.
    values.clear();
    auto *d = frame->progressDialog();
    const QString before = d->labelText();
    emit proto_->progressData(std::make_shared<P12_progress_indication>(P12_progress_indication{1, 40, 0, {}}));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(d->labelText(), before);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(FrameTest, DeletesTheSelectedRowOnceAndKeepsARefusedOne)
{
    logList({1, 2, 3, 4, 5});
    readLog();
    testsupport::ModalDriver driver;
    int emptied = 0;
    auto cleanup = [&] { ++emptied; };
    frame->deleteSelected(table, kLogList, cleanup);  // no selection
    EXPECT_TRUE(deletions().empty());
    EXPECT_TRUE(driver.boxes.isEmpty()) << "nothing selected, nothing asked";
    // Asked first; No keeps the record.
    table->selectRow(2);
    driver.answers = {QMessageBox::No};
    frame->deleteSelected(table, kLogList, cleanup);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "Delete record");
    EXPECT_EQ(driver.boxes[0].text, "Do you really want to delete the selected record?");
    EXPECT_TRUE(deletions().empty());
    EXPECT_THAT(column0(), ElementsAre("5", "4", "3", "2", "1"));
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes};
    frame->deleteSelected(table, kLogList, cleanup);
    ASSERT_EQ(deletions().size(), 1u);
    EXPECT_EQ(deletions()[0].list, uint32_t(kLogList));
    EXPECT_EQ(deletions()[0].id, 3u);
    EXPECT_EQ(deletions()[0].all, 0);
    EXPECT_THAT(column0(), ElementsAre("5", "4", "2", "1"));
    sim_->addFault({orvsim::FaultKind::Refuse, 1, 8312});
    table->selectRow(0);
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
    frame->deleteSelected(table, kLogList, cleanup);
    EXPECT_THAT(column0(), ElementsAre("5", "4", "2", "1"));
    ASSERT_EQ(driver.boxes.size(), 2);
    EXPECT_EQ(driver.boxes[1].title, "Database error");
    EXPECT_EQ(driver.boxes[1].text, "Could not delete record!");
    EXPECT_EQ(emptied, 0);
    while (model->rowCount() > 0) {
        table->selectRow(0);
        driver.answers = {QMessageBox::Yes};
        frame->deleteSelected(table, kLogList, cleanup);
    }
    EXPECT_EQ(emptied, 1);
}

TEST_F(FrameTest, PurgeAsksFirstAndARefusedPurgeKeepsTheRows)
{
    logList({1, 2, 3});
    readLog();
    int emptied = 0;
    {
        testsupport::ModalDriver driver;
        driver.answers = {QMessageBox::No};
        frame->deleteAll(table, kLogList, [&] { ++emptied; });
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_EQ(driver.boxes[0].title, "Purge records");
        EXPECT_EQ(driver.boxes[0].text, "Do you really want to purge records?");
        EXPECT_TRUE(deletions().empty());
    }
    {
        sim_->addFault({orvsim::FaultKind::Refuse, 1, 8312});
        testsupport::ModalDriver driver;
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        frame->deleteAll(table, kLogList, [&] { ++emptied; });
        EXPECT_EQ(model->rowCount(), 3);
        ASSERT_EQ(driver.boxes.size(), 2);
        EXPECT_EQ(driver.boxes[1].text, "Could not delete record!");
    }
    {
        testsupport::ModalDriver driver;
        driver.answers = {QMessageBox::Yes};
        frame->deleteAll(table, kLogList, [&] { ++emptied; });
        EXPECT_EQ(model->rowCount(), 0);
        EXPECT_EQ(emptied, 1);
        const auto d = deletions();  // the refused purge never reached the store
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].list, uint32_t(kLogList));
        EXPECT_EQ(d[0].id, 0u);
        EXPECT_EQ(d[0].all, 1);
        EXPECT_EQ(d[0].purge, 0);
    }
}

// An export that asks the list order, into "assay" of an "hz8_" folder.
StoredDataFrame::ExportPlan assayPlan()
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = QStringLiteral("hz8");
    plan.subfolder = QStringLiteral("assay");
    plan.askOrder = true;
    return plan;
}

TEST_F(FrameTest, ExportRootFollowsTheSerialAndTheChosenFolder)
{
    struct Case {
        std::string serial;
        QString expected;
    } cases[] = {{"C2345678", "hz8_5678"}, {"CABCDE/x", "hz8_DE_x"}, {"CBC", "hz8_"}};
    for (const auto &c : cases) {
        StoredDataFrame::ExportPlan plan;
        plan.prefix = QStringLiteral("hz8");
        EXPECT_EQ(StoredDataFrame::rootName(plan, q(c.serial)), c.expected) << c.serial;
    }
    StoredDataFrame::ExportPlan tail;
    tail.prefix = QStringLiteral("pl2");
    tail.serialCount = -1;
    // No "..", and no trailing dot, which FAT and NTFS drop.
    EXPECT_EQ(StoredDataFrame::rootName(tail, QStringLiteral("C1234567..")), "pl2_4567_");

    testsupport::TempDir dir;
    const StoredDataFrame::ExportPlan plan = assayPlan();
    testsupport::LogCapture log;
    {
        testsupport::ModalDriver driver;
        driver.files = {QString()};
        EXPECT_FALSE(frame->beginExport(plan, [] { return QStringLiteral("C1234567"); }).ok);
        EXPECT_FALSE(QSettings().contains("LastSaveLoadDir"));
    }
    {
        testsupport::ModalDriver driver;
        driver.files = {q(dir.path())};
        driver.inputs = {QStringLiteral("Descending order")};
        const auto t = frame->beginExport(plan, [] { return QStringLiteral("C1234567"); });
        ASSERT_TRUE(t.ok);
        EXPECT_TRUE(t.descending);
        EXPECT_EQ(t.folder, q(dir.path()) + "/hz8_4567/assay/");
        EXPECT_TRUE(QFileInfo(t.folder).isDir());
        EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), q(dir.path()));
        EXPECT_EQ(driver.dialogs.value(1), "Export list order");
    }
    {
        testsupport::ModalDriver driver;
        driver.files = {q(dir.path())};
        driver.inputs = {QString()};  // the order dialog left as it opened
        EXPECT_FALSE(frame->beginExport(plan, [] { return QStringLiteral("C1234567"); }).descending);
    }
    EXPECT_THAT(log.lines("DEVICES").join('\n').toStdString(),
                HasSubstr(("Exporting all data to directory: " + dir.path() + "/hz8_4567/assay/")));
}

TEST_F(FrameTest, CancelOfTheOrderQuestionEndsTheExportBeforeAnythingIsWritten)
{
    testsupport::TempDir dir;
    const StoredDataFrame::ExportPlan plan = assayPlan();
    testsupport::LogCapture log;
    testsupport::ModalDriver driver;
    driver.files = {q(dir.path())};
    driver.inputs = {testsupport::ModalDriver::kCancel};
    bool serialAsked = false;
    const auto t = frame->beginExport(plan, [&] {
        serialAsked = true;
        return QStringLiteral("C1234567");
    });
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(driver.dialogs.value(1), "Export list order");
    EXPECT_FALSE(serialAsked);
    EXPECT_TRUE(driver.boxes.isEmpty());
    EXPECT_TRUE(QDir(q(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_THAT(log.lines("DEVICES").join('\n').toStdString(), Not(HasSubstr("Exporting all data")));
}

TEST_F(FrameTest, AnUnreadableSerialOrAFolderThatCannotBeMadeEndsTheExportWithOneMessage)
{
    testsupport::TempDir dir;
    StoredDataFrame::ExportPlan plan;
    plan.prefix = QStringLiteral("hz8");
    plan.subfolder = QStringLiteral("identify");
    {
        testsupport::ModalDriver driver;
        driver.files = {q(dir.path())};
        EXPECT_FALSE(frame->beginExport(plan, [] { return QString(); }).ok);
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("serial number"));
        EXPECT_TRUE(QDir(q(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
    ASSERT_TRUE(QDir().mkpath(q(dir.path()) + "/hz8_5678"));
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/hz8_5678/identify", "a file where the folder goes"));
    {
        testsupport::ModalDriver driver;
        driver.files = {q(dir.path())};
        EXPECT_FALSE(frame->beginExport(plan, [] { return QStringLiteral("C2345678"); }).ok);
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("Could not create the folder"));
    }
}

// Rows put in a batch at a time give the table that rows put in one by one gave:
// the same cells, alignments and index widgets, and the same column widths
// (fitted to every row, a long text in a later batch widening its column).
TEST(StoredDataRows, BatchesGiveTheTableRowByRowInsertionGave)
{
    struct Table {
        QTableView view;
        QStandardItemModel model{0, 4};
        Table()
        {
            storeddata::prepareTable(&view, &model,
                                     {QStringLiteral("Id"), QStringLiteral("Date"), QStringLiteral("Note"),
                                      QStringLiteral("A long header of its own")});
            view.resize(700, 300);
            view.show();
        }
    };
    std::vector<QStringList> rows;
    for (int r = 0; r < 40; ++r) {
        QStringList cells{QString::number(r * 37), QStringLiteral("03/14/2024"), QString()};
        if (r % 5 != 4) cells << QStringLiteral("value %1").arg(r);
        if (r == 33) cells[1] = QStringLiteral("a much longer text in a late row");
        rows.push_back(cells);
    }
    const std::function<void()> none;
    Table one, batched;
    for (int r = 0; r < int(rows.size()); ++r) {
        storeddata::insertRow(&one.model, r, rows[size_t(r)]);
        if (r % 3 == 0) storeddata::addPlayButton(&one.view, &one.model, r, 2, none);
        storeddata::fitRow(&one.view, r);
        storeddata::centreCells(&one.model, r, 2);
    }
    {
        storeddata::RowBatch batch(&batched.view, &batched.model);
        for (int r = 0; r < int(rows.size()); ++r) {
            std::function<void(int)> after;
            if (r % 3 == 0)
                after = [&batched, none](int row) {
                    storeddata::addPlayButton(&batched.view, &batched.model, row, 2, none);
                };
            batch.append(rows[size_t(r)], 2, {}, after);
            if (r % 7 == 6) batch.flush();
        }
        EXPECT_LT(batched.model.rowCount(), int(rows.size())) << "the last rows wait for the flush";
        batch.flush();
    }
    ASSERT_EQ(batched.model.rowCount(), one.model.rowCount());
    ASSERT_EQ(batched.model.columnCount(), one.model.columnCount());
    for (int r = 0; r < one.model.rowCount(); ++r) {
        for (int c = 0; c < one.model.columnCount(); ++c) {
            const QModelIndex a = one.model.index(r, c), b = batched.model.index(r, c);
            EXPECT_EQ(b.data(), a.data()) << r << "," << c;
            EXPECT_EQ(b.data(Qt::TextAlignmentRole), a.data(Qt::TextAlignmentRole)) << r << "," << c;
            EXPECT_EQ(batched.view.indexWidget(b) != nullptr, one.view.indexWidget(a) != nullptr) << r << "," << c;
        }
    }
    for (int c = 0; c < one.model.columnCount(); ++c)
        EXPECT_EQ(batched.view.columnWidth(c), one.view.columnWidth(c)) << "column " << c;
    EXPECT_GT(one.view.columnWidth(1), batched.view.fontMetrics().horizontalAdvance(QStringLiteral("03/14/2024")))
        << "the long text widened its column";
}

// Read after read into one table (its delegate and the sizes it measured kept),
// the columns come out as a fresh table fitted row by row gives: also after the
// table's font changed between reads, and for texts a read measured before.
TEST(StoredDataRows, ReadsIntoOneTableFitAsAFreshTableDoes)
{
    QTableView view;
    view.resize(600, 300);
    view.show();
    const QStringList columns{QStringLiteral("Id"), QStringLiteral("Note")};
    auto rows = [](int from, const QString &note) {
        std::vector<QStringList> r;
        for (int i = from; i < from + 30; ++i) r.push_back({QString::number(i * 1013), note.arg(i % 4)});
        return r;
    };
    // The widths row-by-row fitting gives in a table of its own, in `font`.
    auto fresh = [&](const std::vector<QStringList> &cells, const QFont &font) {
        QTableView other;
        other.setFont(font);
        other.resize(600, 300);
        other.show();
        QStandardItemModel model(0, 2);
        storeddata::prepareTable(&other, &model, columns);
        for (int r = 0; r < int(cells.size()); ++r) {
            storeddata::insertRow(&model, r, cells[size_t(r)]);
            storeddata::fitRow(&other, r);
        }
        return std::vector<int>{other.columnWidth(0), other.columnWidth(1)};
    };
    struct Read {
        std::vector<QStringList> cells;
        int pointSize;  // 0: the view's own font
    };
    const Read reads[] = {
        {rows(1, QStringLiteral("note %1")), 0},
        {rows(1, QStringLiteral("note %1")), 0},           // every text measured before
        {rows(20, QStringLiteral("a wider note %1")), 0},  // some new, some known
        {rows(20, QStringLiteral("a wider note %1")), 22}, // known texts, a larger font
    };
    for (const Read &read : reads) {
        if (read.pointSize > 0) {
            QFont f = view.font();
            f.setPointSize(read.pointSize);
            view.setFont(f);
        }
        auto *model = new QStandardItemModel(0, 2, &view);
        storeddata::prepareTable(&view, model, columns);
        {
            storeddata::RowBatch batch(&view, model);
            for (int r = 0; r < int(read.cells.size()); ++r) {
                batch.append(read.cells[size_t(r)]);
                if (r % 11 == 10) batch.flush();
            }
            batch.flush();
        }
        const std::vector<int> expected = fresh(read.cells, view.font());
        EXPECT_EQ(view.columnWidth(0), expected[0]) << read.pointSize;
        EXPECT_EQ(view.columnWidth(1), expected[1]) << read.pointSize;
    }
    // The view's own plain delegate and the one that remembers, made once.
    EXPECT_EQ(view.findChildren<QAbstractItemDelegate *>().size(), 2) << "a delegate of its own for every read";
}

// A shown table of records (ids from 1000) whose Note cell holds a play button,
// made as its row comes near the rows in view.
struct NoteTable {
    NoteTable()
    {
        storeddata::prepareTable(&view, &model, {QStringLiteral("Id"), QStringLiteral("Note")});
        view.resize(400, 300);
        view.show();
    }
    // `n` rows through a batch flushed every `every` rows.
    void fill(int n, int every)
    {
        storeddata::RowBatch batch(&view, &model);
        for (int r = 0; r < n; ++r) {
            const int id = 1000 + r;
            batch.append({QString::number(id)}, 0, {}, [this, id](int row) {
                storeddata::addPlayButton(&view, &model, row, 1, [this, id] { played.push_back(id); });
            });
            if (r % every == every - 1) batch.flush();
        }
        batch.flush();
    }
    int widgets() const
    {
        int made = 0;
        for (int r = 0; r < model.rowCount(); ++r) made += view.indexWidget(model.index(r, 1)) ? 1 : 0;
        return made;
    }
    // Plays the note of the row's button; the id of the record it plays.
    int play(int row)
    {
        auto *b = qobject_cast<QPushButton *>(view.indexWidget(model.index(row, 1)));
        if (!b) return -1;
        b->click();
        return played.back();
    }

    QTableView view;
    QStandardItemModel model{0, 2};
    std::vector<int> played;
};

// A long table's index widgets are made as their rows come near the rows in
// view, each bound to its own record however rows above it come and go.
TEST(StoredDataRows, IndexWidgetsComeWithTheirRowsIntoView)
{
    NoteTable t;
    QTableView &view = t.view;
    QStandardItemModel &model = t.model;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int n = 600;
    t.fill(n, 150);
    EXPECT_EQ(t.play(0), 1000);
    EXPECT_GT(t.widgets(), 10);
    EXPECT_LT(t.widgets(), n / 3) << "rows far from the view have no widgets yet";
    EXPECT_FALSE(view.indexWidget(model.index(n - 1, 1)));
    const int width = view.columnWidth(1);

    view.scrollToBottom();
    EXPECT_EQ(t.play(n - 1), 1000 + n - 1);
    EXPECT_EQ(view.columnWidth(1), width) << "the column was fitted to the first row's widget";

    // Rows taken out above: the rest keep their own records.
    model.removeRows(0, 100);
    view.scrollToTop();
    QCoreApplication::processEvents();
    for (int row : {0, 5, 20}) EXPECT_EQ(t.play(row), 1100 + row) << row;
    const int middle = model.rowCount() / 2;
    view.scrollTo(model.index(middle, 0), QAbstractItemView::PositionAtCenter);
    EXPECT_EQ(t.play(middle), 1100 + middle);

    // A table emptied and read anew starts with its first row's widget.
    model.removeRows(0, model.rowCount());
    QCoreApplication::processEvents();
    {
        storeddata::RowBatch batch(&view, &model);
        batch.append({QStringLiteral("7")}, 0, {}, [&t](int row) {
            storeddata::addPlayButton(&t.view, &t.model, row, 1, [&t] { t.played.push_back(7); });
        });
        batch.flush();
    }
    EXPECT_EQ(t.play(0), 7);
}

// Rows taken out one by one (a purge, a delete of a selection) queue one look
// for the widgets of the rows that come into view, however many rows went, and
// the look gives those rows their own widgets.
TEST(StoredDataRows, AThousandRowsTakenOutOneByOneQueueOneLook)
{
    NoteTable t;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
    const int n = 1200, purged = 1000;
    t.fill(n, n);
    QObject *look = t.view.findChild<QObject *>(QStringLiteral("row_widgets"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(look, nullptr);
    ASSERT_FALSE(t.view.indexWidget(t.model.index(purged, 1))) << "a row far from the view has a widget already";
    QCoreApplication::processEvents();
    testsupport::QueuedCalls calls;
    calls.watch(look);
    for (int i = 0; i < purged; ++i) t.model.removeRow(0);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(calls.counts.value(look), 1);
    ASSERT_EQ(t.model.rowCount(), n - purged);
    EXPECT_EQ(t.play(0), 1000 + purged) << "the row that came into view has its own widget";
}

// A record table's compact model against items: the same rows through a batch
// into each give every role of every cell, the flags, the headers, the column
// widths and the index widgets alike, and stay alike through sorting, edits,
// removals and rows put in one by one.
TEST(StoredDataRows, ACompactTableIsWhatATableOfItemsIs)
{
    const int kUser = Qt::UserRole + 3;
    struct Table {
        QTableView view;
        std::unique_ptr<QAbstractItemModel> model;
        explicit Table(QAbstractItemModel *m) : model(m)
        {
            storeddata::prepareTable(&view, model.get(),
                                     {QStringLiteral("Id"), QStringLiteral("Date"), QStringLiteral("Note"),
                                      QStringLiteral("Value")});
            view.resize(700, 300);
            view.show();
        }
    };
    Table items(new QStandardItemModel(0, 4)), compact(new storeddata::RecordModel(4));
    auto *records = qobject_cast<storeddata::RecordModel *>(compact.model.get());
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(qobject_cast<QStandardItemModel *>(compact.model.get()), nullptr) << "no item calls to break";
    auto *itemModel = static_cast<QStandardItemModel *>(items.model.get());
    std::vector<int> played;
    const std::function<void()> none;
    for (Table *t : {&items, &compact}) {
        storeddata::RowBatch batch(&t->view, t->model.get());
        for (int r = 0; r < 60; ++r) {
            // Null and empty texts, rows short of the columns, a late wide cell,
            // centred cells, backgrounds and roles of their own.
            QStringList cells{QString::number((r * 7919) % 1000), r % 4 ? QStringLiteral("03/14/2024") : QString()};
            if (r % 5 != 4) cells << (r % 3 ? QStringLiteral("") : QString::fromUtf8("Nota \u00e9 %1").arg(r));
            if (r % 5 == 0) cells << QStringLiteral("value %1").arg(r % 9);
            if (r == 41) cells[0] = QStringLiteral("a long text in a late row");
            const QVariant background = r % 3 == 0 ? QVariant(QColor(200, 220, 255)) : QVariant();
            QVector<storeddata::RecordModel::Role> roles;
            if (r % 2) roles.push_back({0, kUser, r});
            if (r % 7 == 3) roles.push_back({1, Qt::ForegroundRole, QColor(Qt::red)});
            std::function<void(int)> after;
            if (r % 6 == 1)
                after = [t, none](int row) { storeddata::addPlayButton(&t->view, t->model.get(), row, 2, none); };
            batch.append(cells, r % 4, roles, after, background);
            if (r % 13 == 12) batch.flush();
        }
        batch.flush();
    }
    const QVector<int> kRoles{Qt::DisplayRole,    Qt::EditRole,       Qt::TextAlignmentRole, Qt::BackgroundRole,
                              Qt::ForegroundRole, Qt::SizeHintRole,   Qt::FontRole,          Qt::DecorationRole,
                              Qt::CheckStateRole, Qt::ToolTipRole,    kUser};
    auto same = [&](const char *when) {
        QAbstractItemModel *a = items.model.get(), *b = compact.model.get();
        ASSERT_EQ(b->rowCount(), a->rowCount()) << when;
        ASSERT_EQ(b->columnCount(), a->columnCount()) << when;
        for (int c = 0; c < a->columnCount(); ++c) {
            EXPECT_EQ(b->headerData(c, Qt::Horizontal), a->headerData(c, Qt::Horizontal)) << when << c;
            EXPECT_EQ(compact.view.columnWidth(c), items.view.columnWidth(c)) << when << " column " << c;
        }
        for (int r = 0; r < a->rowCount(); ++r) {
            EXPECT_EQ(b->headerData(r, Qt::Vertical), a->headerData(r, Qt::Vertical)) << when << r;
            for (int c = 0; c < a->columnCount(); ++c) {
                const QModelIndex x = a->index(r, c), y = b->index(r, c);
                for (int role : kRoles) {
                    EXPECT_EQ(y.data(role), x.data(role)) << when << " " << r << "," << c << " role " << role;
                    EXPECT_EQ(y.data(role).isNull(), x.data(role).isNull()) << when << " " << r << "," << c;
                }
                EXPECT_EQ(b->itemData(y), a->itemData(x)) << when << " " << r << "," << c;
                EXPECT_EQ(b->flags(y), a->flags(x)) << when << " " << r << "," << c;
                EXPECT_EQ(compact.view.indexWidget(y) != nullptr, items.view.indexWidget(x) != nullptr)
                    << when << " " << r << "," << c;
            }
        }
        EXPECT_FALSE(b->index(0, 0, b->index(0, 0)).isValid()) << "no rows below a row";
        EXPECT_EQ(b->rowCount(b->index(0, 0)), 0);
    };
    same("read");

    // A persistent index follows its row as the model sorts.
    const QPersistentModelIndex fifth(compact.model->index(5, 0)), fifthItem(items.model->index(5, 0));
    for (int column : {0, 2, 3, 1})
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            items.model->sort(column, order);
            compact.model->sort(column, order);
            same("sorted");
            EXPECT_EQ(fifth.row(), fifthItem.row());
        }
    itemModel->setSortRole(kUser);
    records->setSortRole(kUser);
    items.model->sort(0);
    compact.model->sort(0);
    same("sorted by a role of its own");

    for (QAbstractItemModel *m : {items.model.get(), compact.model.get()}) {
        m->setData(m->index(3, 1), QStringLiteral("edited"));
        m->setData(m->index(4, 0), QVariant(), Qt::BackgroundRole);
        m->setData(m->index(6, 2), QVariant(), Qt::DisplayRole);
        m->setData(m->index(7, 3), 42, kUser);
        m->removeRows(10, 5);
        storeddata::insertRow(m, 2, {QStringLiteral("9"), QStringLiteral("one by one")});
        storeddata::centreCells(m, 2, 1);
    }
    same("edited");
    EXPECT_EQ(compact.model->index(4, 1).data().toString(), "edited") << "moved down by the row put in above";

    // Columns taken off the end go with what the rows held there; put back, they are empty.
    itemModel->setColumnCount(3);
    records->setColumnCount(3);
    same("narrowed");
    itemModel->setColumnCount(4);
    records->setColumnCount(4);
    for (QAbstractItemModel *m : {items.model.get(), compact.model.get()})
        m->setHeaderData(3, Qt::Horizontal, QStringLiteral("Value"));
    same("widened again");

    for (QAbstractItemModel *m : {items.model.get(), compact.model.get()}) storeddata::clearRows(m);
    same("emptied");
    EXPECT_EQ(compact.model->rowCount(), 0);
}

// Qt's own checks of a model, over the compact one through what the pages do to
// it: reads in batches (a late row wider than the columns), rows put in one by
// one, cells centred and edited, sorts, removals, headers, columns narrowed and
// widened, and the table emptied, with a view over it throughout.
TEST(StoredDataRows, ACompactTablePassesQtsModelChecks)
{
    static QStringList complaints;
    complaints.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &c, const QString &m) {
        if (c.category && QByteArray(c.category) == "qt.modeltest") complaints << m;
    });
    {
        QTableView view;
        storeddata::RecordModel *model = storeddata::addTable(&view, &view, {QStringLiteral("Id"), QStringLiteral("Text")});
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        {
            storeddata::RowBatch batch(&view, model);
            for (int r = 0; r < 150; ++r) {
                QStringList cells{QString::number(1000 - r), QStringLiteral("row %1").arg(r)};
                if (r == 120) cells << QStringLiteral("a third cell");
                batch.append(cells, r % 3, {{0, Qt::UserRole, r}});
                if (r % 40 == 39) batch.flush();
            }
            batch.flush();
        }
        EXPECT_EQ(model->rowCount(), 150);
        EXPECT_EQ(model->columnCount(), 3);
        storeddata::insertRow(model, 0, {QStringLiteral("7"), QStringLiteral("first")});
        storeddata::insertRow(model, model->rowCount(), {QStringLiteral("8")});
        storeddata::centreCells(model, 1, 2);
        model->setData(model->index(2, 1), QStringLiteral("edited"));
        model->setData(model->index(3, 0), QColor(Qt::red), Qt::ForegroundRole);
        for (int column : {0, 1, 2})
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) model->sort(column, order);
        model->setSortRole(Qt::UserRole);
        model->sort(0);
        view.selectRow(10);
        EXPECT_TRUE(model->removeRows(5, 20));
        EXPECT_TRUE(model->removeRow(0));
        EXPECT_FALSE(model->removeRows(model->rowCount() - 1, 2)) << "past the end";
        EXPECT_FALSE(model->insertRows(model->rowCount() + 1, 1)) << "past the end";
        EXPECT_TRUE(model->insertRows(3, 2));
        model->setHeaderData(2, Qt::Horizontal, QStringLiteral("More"));
        model->setColumnCount(2);
        model->setColumnCount(4);
        EXPECT_FALSE(model->index(0, 2).data().isValid()) << "what the third column held went with it";
        storeddata::clearRows(model);
        EXPECT_EQ(model->rowCount(), 0);
        storeddata::insertRow(model, 0, {QStringLiteral("9"), QStringLiteral("after emptying")});
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
}

TEST(StoredDataFiles, CsvFieldsThatNeedItAreQuoted)
{
    exports::CsvLine line(QStringLiteral(";"));
    line << "plain" << "a;b" << "say \"hi\"" << "two\nlines" << "";
    EXPECT_EQ(line.joined(), "plain;\"a;b\";\"say \"\"hi\"\"\";\"two\nlines\";");
    EXPECT_EQ(line.terminated(), "plain;\"a;b\";\"say \"\"hi\"\"\";\"two\nlines\";;");
    EXPECT_EQ(exports::CsvLine::quoted("a,b", ";"), "a,b");
    EXPECT_EQ(exports::CsvLine::quoted("a,b", ","), "\"a,b\"");
}

TEST(StoredDataFiles, SpcTextLastLineAndFwhmRule)
{
    const int32_t counts[4] = {0, 5, 9, 1};
    exports::SpcSpectrum s;
    s.liveTime = 300;
    s.clockTime = 302;
    s.counts = counts;
    s.channels = 4;
    s.a[1] = 3;
    struct Case {
        double fwhm;
        const char *last;
    } cases[] = {{7.5, "7.50"}, {100, "1.00"}, {750, "7.50"}, {99.99f, "99.99"}};
    for (const auto &c : cases) {
        s.fwhm = c.fwhm;
        EXPECT_EQ(exports::spcText(s),
                  QStringLiteral("300\n302\n0\n5\n9\n1\n%1 0.000000 3.000000 0.000000").arg(c.last))
            << c.fwhm;
    }
    exports::SpcStyle vn16;
    vn16.fwhm = exports::SpcStyle::AlwaysDivide;
    vn16.finalLineEnd = true;
    vn16.unsignedCounts = true;
    const int32_t big[1] = {-1};
    s.counts = big;
    s.channels = 1;
    s.fwhm = 7.5;
    s.liveTime = 3000000000ull;
    EXPECT_EQ(exports::spcText(s, vn16), "3000000000\n302\n4294967295\n0.07 0.000000 3.000000 0.000000\n");
}

TEST(StoredDataFiles, ExportFilesAppearWholeOrNotAtAll)
{
    testsupport::TempDir dir;
    const QString path = q(dir.file("out.csv"));
    {
        exports::ExportFile f;
        ASSERT_TRUE(f.open(path));
        f << "half";
        EXPECT_FALSE(QFile::exists(path)) << "nothing under the name before the commit";
    }
    EXPECT_FALSE(QFile::exists(path)) << "an uncommitted file is dropped";
    exports::ExportFile f;
    ASSERT_TRUE(f.open(path));
    f << "whole\n";
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(readAll(path), "whole\n");
    exports::ExportFile g;
    EXPECT_FALSE(g.open(q(dir.file("missing/x.csv"))));
    EXPECT_THAT(g.error().toStdString(), HasSubstr("Could not write the file"));
}

// The files a run hands over settle together at its end: on a live line each is
// written (and an older track the run left no file under goes); when the line
// ended the run an earlier file of the name is kept and one without an earlier
// file holds what arrived, each said so; a stopped run writes none. A file of
// one name written twice in a run is its last one; a file made of nothing is
// told and not written. No hidden file is left.
TEST(StoredDataFiles, TheFilesOfARunSettleByItsOutcome)
{
    testsupport::TempDir dir;
    const QString folder = q(dir.path());
    const QString earlier = folder + QStringLiteral("/holes.csv"), fresh = folder + QStringLiteral("/assay.csv");
    const QString spectrum = folder + QStringLiteral("/spectrum_1024_id_7.spc");
    const QString track = folder + QStringLiteral("/gps_survey_id_3.kml");
    const QString none =
        QStringLiteral("no hole spectrum arrived; ") + folder + QStringLiteral("/assay_spectrum.spc was not written");
    const struct {
        const char *name;
        int outcome;                  // 0 live, 1 ended by the line, 2 stopped
        QByteArray holes, assay, spc; // the files afterwards ("" none)
        bool track;                   // the earlier track is there afterwards
        QStringList told;
        int kept, held, written;
    } cases[] = {
        {"live", 0, "new holes\n", "new assays\n", "second\n", false, {none}, 0, 0, 3},
        {"ended by the line",
         1,
         "earlier holes\n",
         "new assays\n",
         "second\n",
         true,
         {earlier + " was not written, and an earlier one of its name is kept.",
          fresh + " holds the 2 hole assays that arrived.", spectrum + " holds the 1 spectrum that arrived.",
          track + " was not written, and an earlier one of its name is kept.", none},
         2,
         2,
         0},
        {"stopped", 2, "earlier holes\n", "", "", true, {}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(fresh);
        QFile::remove(spectrum);
        for (const auto &[path, text] : {std::make_pair(earlier, QByteArray("earlier holes\n")),
                                         std::make_pair(track, QByteArray("an earlier track\n"))}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        storeddata::RunFiles files;
        for (const auto &[path, text, held, what] :
             {std::make_tuple(earlier, QStringLiteral("new holes\n"), 3, QStringLiteral("holes")),
              std::make_tuple(fresh, QStringLiteral("new assays\n"), 2, QStringLiteral("hole assays"))}) {
            auto f = std::make_unique<exports::ExportFile>();
            ASSERT_TRUE(f->open(path));
            *f << text;
            files.add(std::move(f), held, what);
        }
        EXPECT_EQ(files.write(spectrum, "first\n", 1, "spectrum"), "");
        EXPECT_EQ(files.write(spectrum, "second\n", 1, "spectrum"), "");
        files.remove(track);
        files.unmade(none);
        EXPECT_EQ(readAll(earlier), QByteArray("earlier holes\n")) << "nothing is written before the end";
        EXPECT_FALSE(QFileInfo::exists(fresh));
        EXPECT_FALSE(QFileInfo::exists(spectrum));
        storeddata::RunFiles::Settled settled;
        if (c.outcome == 2)
            files.discard();
        else
            settled = files.settle(c.outcome == 1);
        EXPECT_EQ(settled.failed, 0);
        EXPECT_EQ(settled.lines, c.told);
        EXPECT_EQ(settled.kept, c.kept);
        EXPECT_EQ(settled.held, c.held);
        EXPECT_EQ(settled.written, c.written);
        EXPECT_EQ(settled.unmade, c.outcome == 2 ? 0 : 1);
        EXPECT_EQ(readAll(earlier), c.holes);
        EXPECT_EQ(QFileInfo::exists(fresh), !c.assay.isEmpty());
        if (!c.assay.isEmpty()) EXPECT_EQ(readAll(fresh), c.assay);
        EXPECT_EQ(QFileInfo::exists(spectrum), !c.spc.isEmpty());
        if (!c.spc.isEmpty()) EXPECT_EQ(readAll(spectrum), c.spc);
        EXPECT_EQ(QFileInfo::exists(track), c.track);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.filter(QRegularExpression("^\\.")).isEmpty()) << left.join(", ").toStdString();
    }
}

// A file that cannot wait under its hidden name (its folder is gone) is told at
// once, and a file whose name became a folder before the end is told then; the
// others of the run are written.
TEST(StoredDataFiles, AFileThatCannotBeWrittenIsToldAndTheOthersAreWritten)
{
    testsupport::TempDir dir;
    const QString folder = q(dir.path());
    storeddata::RunFiles files;
    EXPECT_THAT(files.write(folder + "/missing/x.spc", "x", 1, "spectrum").toStdString(),
                HasSubstr("Could not write the file"));
    EXPECT_EQ(files.write(folder + "/taken.spc", "x", 1, "spectrum"), "");
    EXPECT_EQ(files.write(folder + "/fine.spc", "fine", 1, "spectrum"), "");
    ASSERT_TRUE(QDir().mkpath(folder + "/taken.spc/inside"));
    const storeddata::RunFiles::Settled s = files.settle(false);
    EXPECT_EQ(s.failed, 1);
    EXPECT_EQ(s.written, 1);
    ASSERT_EQ(s.lines.size(), 1);
    EXPECT_THAT(s.lines[0].toStdString(), HasSubstr("Could not write the file " + folder.toStdString() + "/taken.spc"));
    EXPECT_EQ(s.firstError, s.lines[0]);
    EXPECT_EQ(readAll(folder + "/fine.spc"), "fine");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"fine.spc"});
}

TEST(StoredDataFiles, AnEarlierFileStaysUntilTheCommitAndNoTemporaryFileIsLeft)
{
    testsupport::TempDir dir;
    const QString path = q(dir.file("note.ogg"));
    ASSERT_TRUE(writeWholeFile(path, "first"));
    {
        WholeFile f(path);
        ASSERT_TRUE(f.open());
        f.write("second, never finished");
        EXPECT_EQ(readAll(path), "first");
    }
    EXPECT_EQ(readAll(path), "first") << "a cancelled write keeps the earlier file";
    ASSERT_TRUE(writeWholeFile(path, "second"));
    EXPECT_EQ(readAll(path), "second");
    EXPECT_EQ(QDir(q(dir.path())).entryList(QDir::Files | QDir::Hidden), QStringList{"note.ogg"})
        << "no temporary file is left beside it";
    // The file gets the permissions a plain new file would (the umask), not a temporary file's 0600.
    QFile plain(q(dir.file("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(QFileInfo(path).permissions(), QFileInfo(plain.fileName()).permissions());
    QString error;
    EXPECT_FALSE(writeWholeFile(q(dir.file("missing/x.ogg")), "x", &error));
    EXPECT_THAT(error.toStdString(), HasSubstr("Could not write the file"));
}

TEST(StoredDataCells, TimesAndPositions)
{
    const QDateTime t = storeddata::fromSeconds(1552550709);
    EXPECT_EQ(storeddata::dateCell(t, "MM/dd/yyyy"), "03/14/2019");
    EXPECT_EQ(storeddata::timeCell(t), "08:05:09");
    EXPECT_EQ(storeddata::dateTimeField(t, "dd/MM/yyyy"), "14/03/2019 08:05:09");
    EXPECT_EQ(storeddata::dateTimeField(storeddata::fromSeconds(0), "MM/dd/yyyy"), "01/01/1970 00:00:00");
    EXPECT_EQ(storeddata::timeCell(storeddata::fromMilliseconds(86399123), "hh:mm:ss.zzz"), "23:59:59.123");

    EXPECT_EQ(storeddata::gpsCell(48.5, true, 1), "48.50000000");
    EXPECT_EQ(storeddata::gpsCell(8.5, true, 1), " 8.50000000");
    EXPECT_EQ(storeddata::gpsCell(-0.1278, false, 1, 12, 9), "-0.127800000");
    EXPECT_EQ(storeddata::gpsCell(48.5, true, 0), QString::fromUtf8("48\u00b030'0.00N"));
    EXPECT_EQ(storeddata::gpsCell(-16.25, false, 0), QString::fromUtf8("16\u00b015'0.00W"));
    EXPECT_EQ(storeddata::gpsCell(0.0, true, 0), "-");
    EXPECT_EQ(storeddata::gpsCell(0.0, true, 1), "-");
    EXPECT_EQ(storeddata::gpsCell(48.5, true, 2), "");

    EXPECT_EQ(storeddata::gpsStatusCell(1 | (123 << 6)), "GPS fix(1) - 1.23");
    EXPECT_EQ(storeddata::gpsStatusCell(0), "INVALID(0) - 0");
    EXPECT_EQ(storeddata::gpsStatusCell(9 | (250 << 6)), "SBAS(9) - 2.5");
    EXPECT_EQ(storeddata::gpsStatusCell(63), "INVALID(63) - 0");
}

// Voice notes made by the outside tools.
class NoteTest : public FrameTest {
protected:
    QByteArray makeNote(double seconds) { return testsupport::makeOggNote(q(tmp.path()), seconds); }
    testsupport::TempDir tmp;
};

TEST_F(NoteTest, ANoteIsSavedWholeAndPlayedOnlyWhenItArrivedWhole)
{
    const QByteArray ogg = makeNote(0.4);
    ASSERT_FALSE(ogg.isEmpty());
    store([&](orvsim::HandheldStore &s) {
        orvsim::hz8::addNote(s, 7, Bytes(ogg.begin(), ogg.end()));
        orvsim::hz8::addNote(s, 8, Bytes(200000, 0x4F));
    });
    const QString path = q(tmp.file("note_7.ogg"));
    ASSERT_TRUE(testsupport::writeFile(tmp.file("note_7.ogg"), std::string(300000, 'x')));
    QString error;
    ASSERT_TRUE(frame->saveNote(7, path, &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), ogg) << "an older, longer file is replaced whole";
    EXPECT_FALSE(frame->saveNote(8, q(tmp.file("note_8.ogg")), &error));
    EXPECT_FALSE(QFile::exists(q(tmp.file("note_8.ogg"))));
    EXPECT_THAT(error.toStdString(), HasSubstr("could not be downloaded whole"));

    testsupport::NoteRecorder recorder;
    testsupport::ModalDriver driver;
    frame->playNote(8);
    EXPECT_TRUE(recorder.played.empty());
    ASSERT_EQ(driver.boxes.size(), 1);
    frame->playNote(7);
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_EQ(recorder.played[0].wav.left(4), "RIFF");
}

} // namespace
