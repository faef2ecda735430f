// The program's settings store: the keys, groups and arrays a QSettings gives
// (the stored files rely on them), views in one call chain that keep their own
// groups, and changes that reach the disk together, a moment later or when the
// program quits, instead of a write (two syncs to disk) for every value.
#include "spectrum/program_settings.h"
#include "tests/spectrum/sync_counter.h"
#include "tests/support/progress_wait.h"
#include "tests/support/qt_test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        ProgramSettings().sync();
    }

    // What the store's file on the disk holds now.
    static QByteArray onDisk()
    {
        QFile f(ProgramSettings().fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ProgramSettingsTest, KeysGroupsAndArraysAreThoseOfQSettings)
{
    {
        ProgramSettings s;
        s.setValue(QStringLiteral("LastSaveLoadDir"), QStringLiteral("/data"));
        s.beginGroup(QStringLiteral("Main window"));
        s.setValue(QStringLiteral("size"), QSize(800, 600));
        s.beginGroup(QStringLiteral("inner"));
        s.setValue(QStringLiteral("x"), 1);
        s.endGroup();
        s.beginWriteArray(QStringLiteral("nodes"), 2);
        for (int i = 0; i < 2; ++i) {
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("node name"), QStringLiteral("n%1").arg(i));
        }
        s.endArray();
        s.beginWriteArray(QStringLiteral("colors"));
        for (int i = 0; i < 3; ++i) {
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("rgb"), i * 10);
        }
        s.endArray();
        s.setValue(QStringLiteral("after"), true);
        s.endGroup();
    }
    QSettings q;
    EXPECT_EQ(q.value("LastSaveLoadDir").toString(), "/data");
    EXPECT_EQ(q.value("Main window/size").toSize(), QSize(800, 600));
    EXPECT_EQ(q.value("Main window/inner/x").toInt(), 1);
    q.beginGroup("Main window");
    ASSERT_EQ(q.beginReadArray("nodes"), 2);
    for (int i = 0; i < 2; ++i) {
        q.setArrayIndex(i);
        EXPECT_EQ(q.value("node name").toString(), QStringLiteral("n%1").arg(i));
    }
    q.endArray();
    ASSERT_EQ(q.beginReadArray("colors"), 3) << "an array's size is its highest index set, plus one";
    for (int i = 0; i < 3; ++i) {
        q.setArrayIndex(i);
        EXPECT_EQ(q.value("rgb").toInt(), i * 10);
    }
    q.endArray();
    EXPECT_TRUE(q.value("after").toBool()) << "the group came back after the arrays";
    q.endGroup();

    // And what a QSettings wrote reads the same.
    q.beginGroup("Kml");
    q.beginWriteArray("classes");
    for (int i = 0; i < 4; ++i) {
        q.setArrayIndex(i);
        q.setValue("v", i + 100);
    }
    q.endArray();
    q.endGroup();
    ProgramSettings s;
    s.beginGroup(QStringLiteral("Kml"));
    ASSERT_EQ(s.beginReadArray(QStringLiteral("classes")), 4);
    for (int i = 0; i < 4; ++i) {
        s.setArrayIndex(i);
        EXPECT_EQ(s.value(QStringLiteral("v")).toInt(), i + 100);
    }
    s.endArray();
    EXPECT_TRUE(s.contains(QStringLiteral("classes/size")));
    s.remove(QString());
    s.endGroup();
    EXPECT_FALSE(q.contains("Kml/classes/1/v")) << "an empty key removes the group";
    EXPECT_TRUE(q.contains("Main window/size")) << "and nothing else";
    s.remove(QStringLiteral("Main window/nodes"));
    EXPECT_FALSE(q.contains("Main window/nodes/1/node name"));
    EXPECT_TRUE(q.contains("Main window/colors/1/rgb"));
}

// A view opened while another one stands in a group (a helper called from a
// dialog that reads its own group) reads and writes from the top.
TEST_F(ProgramSettingsTest, ViewsInOneCallChainKeepTheirOwnGroups)
{
    ProgramSettings outer;
    outer.beginGroup(QStringLiteral("ParamsDialog"));
    outer.setValue(QStringLiteral("pos"), QPoint(3, 4));
    {
        ProgramSettings inner;
        inner.setValue(QStringLiteral("LastSaveLoadDir"), QStringLiteral("/media/stick"));
        EXPECT_FALSE(inner.contains(QStringLiteral("pos")));
        EXPECT_EQ(inner.value(QStringLiteral("ParamsDialog/pos")).toPoint(), QPoint(3, 4)) << "seen at once";
    }
    EXPECT_EQ(outer.value(QStringLiteral("pos")).toPoint(), QPoint(3, 4));
    EXPECT_FALSE(outer.contains(QStringLiteral("LastSaveLoadDir")));
    outer.endGroup();
    EXPECT_EQ(outer.value(QStringLiteral("LastSaveLoadDir")).toString(), "/media/stick");
    EXPECT_FALSE(QSettings().contains("ParamsDialog/LastSaveLoadDir"));
}

// A hundred values, each through a view of its own and each followed by a turn of
// the event loop (the program's dialogs store theirs as they close), reach the
// disk in one write, a moment later: two syncs, not two hundred.
TEST_F(ProgramSettingsTest, AHundredValuesReachTheDiskInOneWriteAMomentLater)
{
    const int syncsBefore = synccounter::syncs();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 100; ++i) {
        ProgramSettings s;
        s.beginGroup(QStringLiteral("Burst"));
        s.setValue(QStringLiteral("k%1").arg(i), i);
        s.endGroup();
        QCoreApplication::processEvents();
    }
    const qint64 spent = clock.elapsed();
    EXPECT_FALSE(onDisk().contains("k99=99")) << "written before the moment passed";
    ASSERT_TRUE(QTest::qWaitFor([] { return onDisk().contains("k99=99"); }, testsupport::kStallMs)) << "never written";
    const int writes = (synccounter::syncs() - syncsBefore) / 2;
    EXPECT_GE(writes, 1);
    // One for each moment that passed while they came (one, but on a machine that
    // stood still between them).
    EXPECT_LE(writes, 1 + spent / ProgramSettings::kWriteDelayMs) << writes << " writes";
    for (int i : {0, 42, 99}) EXPECT_TRUE(onDisk().contains(QByteArray("k") + QByteArray::number(i) + "=")) << i;
}

// Where the operator must hear that a setting was stored (a user mode, a
// passphrase), sync() writes it at once.
TEST_F(ProgramSettingsTest, SyncWritesAtOnceAndSaysWhetherItCould)
{
    const int syncsBefore = synccounter::syncs();
    ProgramSettings s;
    s.setValue(QStringLiteral("Application/Privileges"), QStringLiteral("token"));
    EXPECT_TRUE(s.sync());
    EXPECT_TRUE(onDisk().contains("Privileges=token"));
    EXPECT_GE(synccounter::syncs() - syncsBefore, 1);
}

// What waits is written when the program quits (the end of its event loop).
TEST_F(ProgramSettingsTest, QuittingWritesWhatWaits)
{
    ProgramSettings().setValue(QStringLiteral("Main window/pos"), QPoint(10, 20));
    ASSERT_FALSE(onDisk().contains("pos=")) << "written before the moment passed";
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_TRUE(onDisk().contains("pos=@Point(10 20)")) << onDisk().toStdString();
}

} // namespace
