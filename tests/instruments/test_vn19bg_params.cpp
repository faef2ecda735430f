// The VN-19BG parameter page against a simulated VN-19BG: an untouched OK writes
// back the bytes read, the tree and its buttons by user mode, the Master serial
// number, parameter files, the clock and the tab's summary after an accepted page.
#include "tests/instruments/vn19bg_fixture.h"

#include "instruments/vn19bg/vn19bg_params.h"
#include "tests/instruments/master_serial_cases.h"
#include "tests/instruments/params_dialog_driver.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QFile>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace vn19bgtest;
using namespace paramstest;
using orvsim::FaultKind;
using orvsim::Instrument;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::ModalDriver;

namespace {

// The four bytes are copied, not cast, as the offset in the buffer need not be aligned for a
// float. The caller has to make sure that at + 4 lies within the record.
float f32At(const Bytes &b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

class Vn19bgParams : public Vn19bgTest {
protected:
    // The tab is opened once per test; run() then builds pages of its own on the protocols of that
    // tab.
    void SetUp() override
    {
        Vn19bgTest::SetUp();
        ASSERT_TRUE(open());
    }
    // Replaces the record the instrument returns for 8201, so it must be called before run() shows
    // a page.
    void setRecord(const Bytes &b)
    {
        edit([&](Instrument &in) { orvsim::handheldState(in).records[8201] = b; });
    }
    // Shows one page and answers it, with fill changing the editors before the dialog is closed.
    // The mark and the cleared log are set just before show(), so sent(), written() and devices()
    // speak of the latest run alone. The result is true for an accepted page, even when the
    // instrument refused the write.
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &fill = {}, bool accept = true)
    {
        VN19BGParams page(tab->p3Protocol(), tab->p25Protocol(), Permissions(mode));
        ModalDriver driver;
        driver.handlers = {answerParams(fill, accept)};
        from = mark();
        log->clear();
        return page.show("VN-19BG");
    }
    std::vector<Bytes> sent(int code) const
    {
        std::vector<Bytes> out;
        for (const auto &r : requestsSince(from, code)) out.push_back(r.payload);
        return out;
    }
    // The last parameter record sent, or an empty one if none was; check its size before reading
    // at an offset.
    Bytes written() const
    {
        const auto s = sent(8202);
        return s.empty() ? Bytes() : s.back();
    }
    size_t from = 0;
};

class Vn19bgParamsUntouched : public Vn19bgParams, public ::testing::WithParamInterface<Permissions::Mode> {};

TEST_P(Vn19bgParamsUntouched, WritesBackTheBytesReadAndNoOtherCommand)
{
    // Values no editor shows as stored: all come back as they were, with the
    // seeded bytes between them.
    vn19bg::Params p;
    p.recording = 3;
    p.doseUnits = 7;
    p.maxCps = 250000;
    p.timezone = 15;
    p.gpsSync = -1;
    // Below what the editor can show: it displays 10, yet the 5 that was read must be written back
    // as long as nobody edits the field.
    p.identTime = 5;
    p.k[0] = 1.23456789e-10f;
    p.a[2] = -123456789.0f;
    // NaN is not equal to itself, so a comparison of values would fail here; the test compares the
    // bytes of the record.
    p.b[4] = std::numeric_limits<float>::quiet_NaN();
    p.c[1] = 0.1f;
    // The second argument seeds the bytes between the known fields, so a page that cleared or
    // moved them would be noticed.
    const Bytes b = vn19bg::params(p, 0x29);
    setRecord(b);
    ASSERT_TRUE(run(GetParam(), [](ParamsDialog *d) {
        EXPECT_EQ(shown(d, "Timezone"), "Winter daylight time");
        EXPECT_EQ(shown(d, "Ident Time"), shownNumber(d, "Ident Time", "10"));
        EXPECT_EQ(shown(d, "Dose units"), "Gy");
    }));
    ASSERT_EQ(sent(8202).size(), 1u);
    EXPECT_EQ(written(), b);
    EXPECT_TRUE(sent(8104).empty());
    EXPECT_TRUE(sent(8003).empty());
    EXPECT_EQ(devices(), QStringList{"Parameters set: OK"});
}

INSTANTIATE_TEST_SUITE_P(Modes, Vn19bgParamsUntouched, ::testing::Values(Permissions::USER, Permissions::MASTER));

TEST_F(Vn19bgParams, TheTreeNestsTheDetectorsInsideMeasurementAndEditsLandAtTheirOffsets)
{
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) {
        // The order of the paths matters as well: the first six are compared in sequence.
        const QStringList paths = pathsUnder(d->tree()->invisibleRootItem());
        EXPECT_EQ(paths.mid(0, 6), (QStringList{"Master", "Master/Serial number", "Set current time",
                                                "Overview max cps", "Timezone", "Sync time by GPS"}));
        EXPECT_TRUE(paths.contains("Measurement/Calibration/Detector 5/DR c"));
        EXPECT_TRUE(paths.contains("Measurement/Dose units"));
        EXPECT_EQ(buttonsOf(d).contains("Save"), true);
        set(d, "Timezone", 1);
        set(d, "Overview max cps", 1234);
        set(d, "DR a", 2.5, "Detector 3");
        set(d, "DR c", -0.000000125, "Detector 5");
        set(d, "Saving survey records", 0);
    }));
    const Bytes w = written();
    ASSERT_EQ(w.size(), 1112u);
    // The record holds a code, not the index of the list entry: entry 1 is stored as 14.
    EXPECT_EQ(orvsim::getU32(w, 96), 14u);
    EXPECT_EQ(orvsim::getU32(w, 88), 1234u);
    // The coefficients lie in arrays of five floats, one per detector, a from offset 28 and c from
    // 68. Detector 3 is index 2, so its a stands at 28 + 8 = 36; detector 5 is index 4, so its c
    // stands at 68 + 16 = 84.
    EXPECT_FLOAT_EQ(f32At(w, 28 + 8), 2.5f);
    EXPECT_FLOAT_EQ(f32At(w, 68 + 16), -0.000000125f);
    EXPECT_EQ(orvsim::getU32(w, 0), 0u);
    // The rest as read.
    Bytes want = vn19bg::params(vn19bg::Params());
    // The five edited fields, already checked above, are copied into the expected record. What
    // remains must equal the record as it was read, so an edit that spills into a neighbouring
    // field fails.
    for (size_t at : {96, 88, 36, 84, 0}) std::memcpy(want.data() + at, w.data() + at, 4);
    EXPECT_EQ(w, want);
}

TEST_F(Vn19bgParams, BelowMasterThereIsNoMasterSectionNorSaveAndLoad)
{
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) {
        const QStringList paths = pathsUnder(d->tree()->invisibleRootItem());
        EXPECT_FALSE(paths.contains("Master"));
        EXPECT_FALSE(buttonsOf(d).contains("Save"));
        EXPECT_FALSE(buttonsOf(d).contains("Load"));
    }));
    EXPECT_TRUE(sent(8104).empty());
}

TEST_F(Vn19bgParams, CancelAndAFailedReadSendNothing)
{
    EXPECT_FALSE(run(Permissions::MASTER, {}, false));
    EXPECT_TRUE(sent(8202).empty());
    EXPECT_TRUE(devices().isEmpty());

    // One read of the parameters is refused. run() is not used from here on because the handler
    // has to note whether a dialog opened at all.
    sim->addFault({FaultKind::Refuse, 1, 8201});
    bool opened = false;
    VN19BGParams page(tab->p3Protocol(), tab->p25Protocol(), Permissions(Permissions::MASTER));
    ModalDriver driver;
    driver.handlers = {[&](QDialog *d) {
        opened = true;
        // Should a dialog open after all, it is closed at once, so the test fails on the flag and
        // does not hang.
        d->reject();
    }};
    log->clear();
    from = mark();
    EXPECT_FALSE(page.show("VN-19BG"));
    EXPECT_FALSE(opened);
    EXPECT_EQ(devices(), QStringList{"Params read error!"});
    EXPECT_TRUE(sent(8202).empty());
}

TEST_F(Vn19bgParams, TheMasterSerialNumberGoesOnlyIntoAWholeSerial)
{
    orvsim::useWrittenSerial(*sim);
    for (const auto &c : masterSerialCases('G', true)) {
        SCOPED_TRACE(c.name);
        // The serial number is set anew for each case, as the case before may have written another
        // one.
        edit([&](Instrument &in) {
            orvsim::p3State(in).serial = c.serial;
            orvsim::p3State(in).serial_set = true;
        });
        // The first read of the serial number is refused, and the editor must then stay empty
        // rather than show a partial or older number.
        if (c.failFirstRead) sim->addFault({FaultKind::Refuse, 1, 8007});
        ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
            if (c.failFirstRead) EXPECT_EQ(shown(d, "Serial number"), "");
            if (!c.entered.isEmpty()) set(d, "Serial number", c.entered);
        }));
        expectMasterSerial(c, sent(8104), devices());
    }
}

TEST_F(Vn19bgParams, SetCurrentTimeSendsTheClockOnlyWhenChecked)
{
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) { set(d, "Set current time", true); }));
    EXPECT_EQ(sent(8003).size(), 1u);
    EXPECT_EQ(devices(), (QStringList{"Parameters set: OK", "Set time: OK"}));
    // A second page must start with the box unchecked: the request to set the clock holds for one
    // page and is not remembered.
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) {
        auto *box = qobject_cast<QCheckBox *>(editorOf(d, "Set current time"));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
    }));
    EXPECT_TRUE(sent(8003).empty());

    // A refused write is told and the page still counts as accepted.
    sim->addFault({FaultKind::Refuse, 1, 8202});
    EXPECT_TRUE(run(Permissions::USER));
    EXPECT_EQ(devices(), QStringList{"Parameters set: FAILED"});
}

TEST_F(Vn19bgParams, SaveAndLoadRoundTripWithoutTheSerialOrTheClock)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file("vn19bg.txt"));
    QStringList offered;
    // The page is cancelled after saving, so the file gets the values from the editors although
    // nothing was written to the instrument.
    EXPECT_FALSE(run(
        Permissions::MASTER,
        [&](ParamsDialog *d) {
            set(d, "Ident Time", 321);
            set(d, "DR b", 4.75, "Detector 2");
            set(d, "Set current time", true);
            // The file dialog opens on top of the parameter dialog, so it needs a second driver
            // while the outer one is still at work.
            ModalDriver save;
            save.files = {file};
            pressButton(d, "Save");
            offered = save.offered;
        },
        false));
    EXPECT_EQ(offered, QStringList{"vn-19bg_34567_params.txt"});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string saved = f.readAll().toStdString();
    EXPECT_THAT(saved, HasSubstr("ident_time = 321"));
    EXPECT_THAT(saved, Not(HasSubstr("serial_no")));
    // The box was checked when the file was saved; leaving it out keeps a later load from setting
    // the clock.
    EXPECT_THAT(saved, Not(HasSubstr("set_current_time")));

    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        ModalDriver load;
        load.files = {file};
        pressButton(d, "Load");
        EXPECT_EQ(shown(d, "Ident Time"), shownNumber(d, "Ident Time", "321"));
    }));
    const Bytes w = written();
    EXPECT_EQ(orvsim::getU32(w, 100), 321u);
    // The b array starts at 48 and detector 2 is index 1, hence the 4 bytes added.
    EXPECT_FLOAT_EQ(f32At(w, 48 + 4), 4.75f);
    EXPECT_TRUE(sent(8003).empty());
    EXPECT_TRUE(sent(8104).empty());
}

TEST_F(Vn19bgParams, TheTabRefreshesItsSummaryOnceASecondAfterAnAcceptedPage)
{
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        ModalDriver driver;
        // The page is opened by the tab's own command here, not by run(), since the refresh
        // belongs to the tab.
        driver.handlers = {[&](QDialog *d) { finish(qobject_cast<ParamsDialog *>(d), accept); }};
        const size_t start = mark();
        click(command("Parameters"));
        EXPECT_EQ(requestsSince(start, 8201).size(), 1u);
        // Directly after the dialog closes nothing has been asked for yet, even when it was
        // accepted: the refresh is delayed.
        EXPECT_TRUE(requestsSince(start, 8222).empty());
        // The wait has to outlast the delay of one second with some margin; a shorter one would
        // miss the request.
        QTest::qWait(1400);
        EXPECT_EQ(requestsSince(start, 8222).size(), accept ? 1u : 0u);
    }
}

} // namespace
