// What the VN-16 and VN-17 "Stored data" pages do when the instrument misbehaves:
// lists and records that do not arrive whole, counts beyond their arrays, refused
// expanded spectra and one-second records, a dropped line.
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/vn16_data_fixture.h"
#include "tests/support/temp_dir.h"

#include "spectrum/specpan.h"

#include <QDir>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace vn16test;
using testing::ElementsAre;
using testing::HasSubstr;

// Shares the page fixture and adds the means to spoil single transfers and to look at the drawn
// spectra. Faults are consumed as they strike, so tests that both read and export place them
// twice.
class Vn16Faults : public DataPage {
protected:
    // Faults that the instrument places on a record transfer as it prepares it.
    void onRecord(std::function<void(orvsim::HandheldStore &, int kind, uint32_t id, int before)> fn)
    {
        store([&](orvsim::HandheldStore &s) {
            orvsim::HandheldStore *sp = &s;
            // Counting from zero again makes "before" the number of records prepared since this
            // call: 0 is the first record, 1 the second.
            s.records_prepared = 0;
            // The hook outlives this function, so it keeps its own copy of fn and a pointer to the
            // store, not references to locals.
            s.on_record = [sp, fn](int kind, uint32_t id, int before) { fn(*sp, kind, id, before); };
        });
    }
    const TGraphSpectrum &slot(const char *holder, int s) const
    {
        // The reference points at the graph's live data, so its contents change with the next row
        // clicked. The named holder must contain a SpecPan, or findChild returns null.
        return w(holder)->findChild<SpecPan *>()->graph->spect[s];
    }
    QString devices(const testsupport::LogCapture &log) const { return log.lines("DEVICES").join("|"); }
};

TEST_P(Vn16Faults, AnnouncedIdsBeyondWhatArrivedAreNotRead)
{
    // 20000 ids announced, three sent: the list is not whole, nothing is read and
    // the operator is told.
    handheld([](orvsim::HandheldState &h) {
        for (uint32_t id : {1u, 2u, 3u}) vn16::addLog(h.store, id, {kT0, "line"});
        // The list's first transfer claims 20000 items while the store holds three.
        h.store.faults.push_back({orvsim::TxStep::Prepare, 0, orvsim::TxFault::ItemCount, 20000});
    });
    ASSERT_TRUE(open());
    showTab("tab_logs");
    testsupport::ModalDriver driver;
    const size_t from = requestCount();
    click("btn_read_logs");
    EXPECT_EQ(rows("table_logs_records"), 0);
    // Not even the three ids that did arrive are used, since a list that is not whole cannot be
    // told from a wrong one.
    EXPECT_TRUE(prepared(5, from).empty());
    EXPECT_EQ(listCount(3), 10000u);
    EXPECT_EQ(testsupport::boxTexts(driver.boxes),
              QStringList({"Could not read the list of system log records from the instrument!"}));
    // As many as it sends, when it announces no more.
    click("btn_read_logs");
    // The single fault is spent by the first click, so the same button now reads all three, last
    // id first.
    EXPECT_EQ(column("table_logs_records", 0), QStringList({"3", "2", "1"}));
}

TEST_P(Vn16Faults, IdListThatBreaksOffIsToldAndReadsNothing)
{
    // More ids than one chunk holds; the second chunk is refused.
    handheld([](orvsim::HandheldState &h) {
        // The ids go straight into the list with no records behind them; the test expects that
        // none is asked for.
        for (uint32_t id = 1; id <= 2100; ++id) h.store.lists[1].push_back(id);
        // Chunks count from 0, so the first one arrives and the second is refused.
        h.store.faults.push_back({orvsim::TxStep::Chunk, 1, orvsim::TxFault::Refuse, 0});
    });
    ASSERT_TRUE(open());
    showTab("tab_survey");
    testsupport::LogCapture log;
    testsupport::ModalDriver driver;
    const size_t from = requestCount();
    click("btn_read_survey");
    EXPECT_EQ(rows("table_survey_records"), 0);
    EXPECT_TRUE(prepared(3, from).empty());
    EXPECT_THAT(devices(log).toStdString(), HasSubstr("Download survey indices failed!"));
    // The failure is told in three places: the DEVICES log, the DEV_LOG log and a message box.
    EXPECT_THAT(log.lines("DEV_LOG"), testing::Contains(QString("Download survey indices failed!")));
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].text, "Download survey indices failed!");
    // A failed read must give the button back, or the operator could not try again.
    EXPECT_TRUE(w("btn_read_survey")->isEnabled());
}

TEST_P(Vn16Faults, RecordsThatDoNotArriveWholeAreNeitherShownNorExported)
{
    struct Case {
        const char *name;
        std::function<void()> fault;
        const char *cause; // the end line's; none for a record that came cut short
    };
    const std::vector<Case> cases = {
        {"refused",
         [this] {
             // Two 8411 requests pass before the refusal, which puts it on record 2, the second
             // one read.
             sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0, 2});
         },
         "the instrument refused it."},
        {"a chunk refused mid-record",
         [this] {
             onRecord([](orvsim::HandheldStore &s, int, uint32_t, int before) {
                 // Records are read as 3, 2, 1, so one record prepared before means id 2. Its
                 // first chunk arrives and the next is refused, leaving a part that must be thrown
                 // away.
                 if (before == 1) s.faults.push_back({orvsim::TxStep::Chunk, 1, orvsim::TxFault::Refuse, 0});
             });
         },
         "the instrument refused it."},
        {"short",
         [this] {
             onRecord([](orvsim::HandheldStore &s, int, uint32_t, int before) {
                 // The transfer ends early without any refusal, so the page has to notice the
                 // missing bytes by itself.
                 if (before == 1) s.faults.push_back({orvsim::TxStep::Chunk, 0, orvsim::TxFault::EndEarly, 0});
             });
         },
         nullptr},
    };
    // Every record answered: none is blamed on the line.
    auto told = [](const Case &c, const QString &text, const QString &start) {
        // With a known cause the whole text must match. Without one only the start is compared,
        // and the text must not claim that the instrument did not answer.
        return c.cause ? text == start + c.cause : text.startsWith(start) && !text.contains("did not answer");
    };
    handheld([](orvsim::HandheldState &h) {
        for (uint32_t id : {1u, 2u, 3u}) vn16::addIdentify(h.store, id, identification(kT0 + id));
    });
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        ASSERT_TRUE(open());
        showTab("tab_ident");
        testsupport::LogCapture log;
        testsupport::ModalDriver driver;
        // Placed after the page is open and its tab shown, so that the read started by the click
        // meets the fault.
        c.fault();
        click("btn_read_ident");
        // The broken record is left out and the read goes on to the next one.
        EXPECT_EQ(column("table_ident_records", 0), QStringList({"3", "1"})) << c.name;
        ASSERT_EQ(driver.boxes.size(), 1) << c.name;
        EXPECT_TRUE(told(c, driver.boxes[0].text, "1 of 3 identify records are not shown: "))
            << c.name << ": " << driver.boxes[0].text.toStdString();
        EXPECT_THAT(devices(log).toStdString(), HasSubstr("1 of 3 identify records")) << c.name;

        // The read used up the fault. Placing it again also restarts the record count where a hook
        // is used, so the export meets it at record 2 as well.
        c.fault();
        driver.files.push_back(QString::fromStdString(dir.path()));
        click("btn_save_ident");
        const QByteArray text = readAll(QString::fromStdString(dir.path()) + "/" + prefix() + "/identify/identify.dat");
        EXPECT_TRUE(text.startsWith("3 ") && text.contains("\n1 ") && !text.contains("\n2 ")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path()) + "/" + prefix() +
                                       "/identify/spectrum_1024_id_2.spc"))
            << c.name;
        // The same driver serves the read and the export, so the second box is the export's.
        ASSERT_EQ(driver.boxes.size(), 2) << c.name;
        EXPECT_TRUE(told(c, driver.boxes[1].text, "1 of 3 identify records were not exported: "))
            << c.name << ": " << driver.boxes[1].text.toStdString();
        // Files of one case would otherwise still be there for the next, which looks for missing
        // names. Faults and the hook are cleared for the same reason before the host is dropped.
        QDir(QString::fromStdString(dir.path()) + "/" + prefix()).removeRecursively();
        sim->clearFaults();
        store([](orvsim::HandheldStore &s) {
            s.faults.clear();
            s.on_record = nullptr;
        });
        host.reset();
    }
}

TEST_P(Vn16Faults, CountsAreClampedToTheirArrays)
{
    const struct {
        // The last row shows the limits: 60 seconds, 25 peaks, 10 nuclides, 20 results and 4096
        // energies. A count of 61 is just past the seconds limit but within that for energies, so
        // only the energies keep all 61.
        int64_t count;
        int seconds, peaks, nuclides, results, energy;
    } cases[] = {{0, 0, 0, 0, 0, 0}, {61, 60, 25, 10, 20, 61}, {0xFFFFFFFFll, 60, 25, 10, 20, 4096}};
    testsupport::TempDir dir;
    uint32_t id = 100;
    for (const auto &c : cases) {
        // A new id each round, 101 to 103, also gives the spectrum file a new name.
        ++id;
        handheld([&](orvsim::HandheldState &h) {
            // Drops the ids of the round before, so row 0 in each table is the record with this
            // round's count.
            h.store.lists.clear();
            vn16::Survey s = survey(kT0, 3);
            s.count = c.count;
            vn16::addSurvey(h.store, id, s);
            vn16::Identify r = identification(kT0);
            r.peakCount = r.nuclideCount = c.count;
            vn16::addIdentify(h.store, id, r);
            vn16::Assay a = assay(kT0);
            // The assay record is given at most 0xFFFF, so its largest case is smaller than that
            // of the other records.
            a.count = c.count > 0xFFFF ? 0xFFFF : c.count;
            vn16::addAssay(h.store, id, a);
            vn16::Stab st = stabRun(kT0);
            st.linear.channels = st.compressed.channels = uint32_t(c.count);
            vn16::Expanded e = expanded();
            e.channels = uint32_t(c.count);
            vn16::addStab(h, id, st, &e);
            vn16::OneSecond o = oneSecond(kT0, true);
            o.linear.channels = o.s256.channels = uint32_t(c.count);
            vn16::addOneSecond(h.store, id, o);
            vn16::Energy en = energy(kT0, true);
            en.count = c.count;
            vn16::addEnergy(h.store, id, en);
        });
        ASSERT_TRUE(open());
        const struct {
            const char *tab, *read, *table, *detail;
            int want;
        } views[] = {{"tab_survey", "btn_read_survey", "table_survey_records", "table_info_survey", c.seconds},
                     {"tab_ident", "btn_read_ident", "table_ident_records", "table_ident_peaks", c.peaks},
                     {"tab_ident", "btn_read_ident", "table_ident_records", "table_ident_nuclides", c.nuclides},
                     {"tab_assay", "btn_read_assay", "table_assay_records", "table_assay_results", c.results}};
        for (const auto &v : views) {
            showTab(v.tab);
            click(v.read);
            clickRow(v.table, 0);
            EXPECT_EQ(rows(v.detail), v.want) << v.detail << " " << c.count;
        }
        showTab("tab_stab");
        click("btn_read_stab");
        clickRow("table_stab_records", 0);
        // Taken in 64 bits: 0xFFFFFFFF squeezed into an int would be -1 and pass as the smaller
        // value. The three rounds give 0, 61 and 1024.
        const int channels = int(std::min<int64_t>(c.count, 1024));
        EXPECT_EQ(slot("frame_9", 0).channels, channels) << c.count;
        // Channels past the announced count must read zero. With 256 or more the last channel
        // holds 6 + 5 * 255 = 1281.
        EXPECT_EQ(slot("frame_9", 1).data[255], c.count >= 256 ? 6 + 5 * 255 : 0) << c.count;
        // The expanded spectrum holds 9 plus the channel number, so the last of its 1500 channels
        // is 1508.
        EXPECT_EQ(slot("frame_9", 2).data[1499], c.count >= 1500 ? 9 + 1499 : 0) << c.count;
        if (vn17()) {
            showTab("tab");
            click("btn_read_1s");
            clickRow("table_1s_spectra", 0);
            // The low bits 0x3FF are channel 1023 itself, so the value shows which place in the
            // record was read. The cast is needed because the drawn data is signed.
            EXPECT_EQ(slot("verticalLayoutWidget", 0).data[1023], c.count >= 1024 ? int32_t(0xEE0003FFu) : 0)
                << "past the block's 1000 counts the pattern, never beyond 1024 " << c.count;
            EXPECT_EQ(slot("verticalLayoutWidget", 1).channels, int(std::min<int64_t>(c.count, 256)));
            testsupport::ModalDriver driver;
            driver.files.push_back(QString::fromStdString(dir.path()));
            click("btn_save_1s");
            const QString root = QString::fromStdString(dir.path()) + "/" + prefix();
            // No header in this file, so line ends equal the energies written: 0, 61 and 4096.
            EXPECT_EQ(readAll(root + "/energy/energy_detail.csv").count('\n'), std::min(c.energy, 4096)) << c.count;
            const QString spc = root + "/spectra_1s/" + QString("spectrum1024_%1_03. 14.2024 09_26_53.spc").arg(id);
            // Three lines besides the counts: two times and the trailer. The announced count
            // decides the length up to 1024, so the rounds give 3, 64 and 1027 lines.
            EXPECT_EQ(readAll(spc).count('\n'), channels + 3) << c.count;
            QDir(root).removeRecursively();
        }
        host.reset();
    }
}

TEST_P(Vn16Faults, RefusedOrShortExpandedSpectrumLeavesItsLayerEmptyAndNoFile)
{
    handheld([](orvsim::HandheldState &h) {
        vn16::Expanded e = expanded();
        vn16::addStab(h, 17, stabRun(kT0), &e);
    });
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path()) + "/" + prefix();
    ASSERT_TRUE(open());
    showTab("tab_stab");
    click("btn_read_stab");
    clickRow("table_stab_records", 0);
    // A good read comes first, so the layer holds real data that a failed request has to clear.
    ASSERT_EQ(slot("frame_9", 2).data[0], 9);
    for (orvsim::FaultKind kind : {orvsim::FaultKind::Refuse, orvsim::FaultKind::Short}) {
        testsupport::LogCapture log;
        // Clicking the row asks for the expanded spectrum again, so the fault must be in place
        // before the click.
        sim->addFault({kind, 1, 8530, 100});
        clickRow("table_stab_records", 0);
        // The layer keeps its 1500 channels and only the counts go to zero, so nothing of the
        // earlier picture is left.
        EXPECT_EQ(slot("frame_9", 2).channels, 1500);
        EXPECT_EQ(slot("frame_9", 2).data[0], 0) << "the expanded layer is emptied";
        EXPECT_EQ(slot("frame_9", 0).data[0], 4) << "the record's own spectra are shown";
        EXPECT_THAT(devices(log).toStdString(), HasSubstr("expanded spectrum of stabilization record 17"));

        testsupport::ModalDriver driver;
        driver.files.push_back(QString::fromStdString(dir.path()));
        driver.inputs.push_back("Ascending order");
        // The click above spent the first fault; the export sends its own 8530 request and needs
        // another.
        sim->addFault({kind, 1, 8530, 100});
        click("btn_save_stab");
        EXPECT_FALSE(QFileInfo::exists(root + "/stab/spectrum_1500_id_17.spc"));
        EXPECT_TRUE(QFileInfo::exists(root + "/stab/spectrum_1024_id_17.spc"));
        // The header and one row: the record stays in the list even though its expanded spectrum
        // is missing.
        EXPECT_EQ(readAll(root + "/stab/stab.dat").count('\n'), 2);
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("its spectrum_1500 file was not written"));
        QDir(root).removeRecursively();
    }
}

// What only the VN-17 has: its rows run on the VN-17 alone.
class Vn17Faults : public Vn16Faults {};

TEST_P(Vn17Faults, OneSecondRecordRefusedThreeTimesIsSkipped)
{
    // Guards the parameter this suite is instantiated with: on the VN-16 the one-second button
    // would have nothing to test.
    ASSERT_TRUE(vn17());
    handheld([](orvsim::HandheldState &h) {
        for (uint32_t id : {1u, 2u, 3u}) {
            vn16::addOneSecond(h.store, id, oneSecond(kT0 + id, true));
            vn16::addEnergy(h.store, id, energy(kT0 + id, true));
        }
    });
    onRecord([](orvsim::HandheldStore &s, int kind, uint32_t id, int) {
        // Kinds 19 and 20 are the one-second and energy records. A new refusal is added each time
        // id 2 is prepared, so every retry fails as well.
        if ((kind == 19 || kind == 20) && id == 2) s.faults.push_back({orvsim::TxStep::Prepare, 0, orvsim::TxFault::Refuse, 0});
    });
    ASSERT_TRUE(open());
    testsupport::LogCapture log;
    testsupport::ModalDriver driver;
    const size_t from = requestCount();
    click("btn_read_1s");
    // Record 2 is asked for three times before the read moves on, while its neighbours need one
    // try each.
    EXPECT_THAT(prepared(19, from), ElementsAre(3u, 2u, 2u, 2u, 1u));
    EXPECT_EQ(column("table_1s_spectra", 0), QStringList({"3", "1"}));
    EXPECT_THAT(devices(log).toStdString(),
                HasSubstr("Record 2 of the 1s spectra did not arrive whole in 3 tries and was skipped."));
    EXPECT_EQ(driver.boxes.size(), 1);

    // The export skips it as well, and the energy record of the same id.
    testsupport::TempDir dir;
    driver.files.push_back(QString::fromStdString(dir.path()));
    click("btn_save_1s");
    const QString root = QString::fromStdString(dir.path()) + "/" + prefix();
    // The header and the rows of records 3 and 1. The debug file checked next has no header, so it
    // has two lines.
    EXPECT_EQ(readAll(root + "/spectra_1s/1s_spectra.csv").count('\n'), 3);
    EXPECT_EQ(readAll(root + "/spectra_1s/debug_energy.csv").count('\n'), 2);
    EXPECT_THAT(devices(log).toStdString(), HasSubstr("Record 2 of the energy records did not arrive whole"));
    // One box came from the read above; the export adds one for the spectra and one for the
    // energies.
    EXPECT_EQ(driver.boxes.size(), 3) << "one box for each part";
}

TEST_P(Vn16Faults, DroppedLineEndsTheReadAndIsTold)
{
    handheld([](orvsim::HandheldState &h) {
        for (uint32_t id : {1u, 2u, 3u}) vn16::addAssay(h.store, id, assay(kT0));
    });
    onRecord([](orvsim::HandheldStore &s, int, uint32_t, int before) {
        // The line drops in the middle of the first record, after its first chunk.
        if (before == 0) s.faults.push_back({orvsim::TxStep::Chunk, 1, orvsim::TxFault::Drop, 0});
    });
    ASSERT_TRUE(open());
    showTab("tab_assay");
    testsupport::ModalDriver driver;
    click("btn_read_assay");
    // Unlike a refused record, a lost line is not skipped over: the read stops, and one box covers
    // it instead of one for each record left.
    EXPECT_EQ(rows("table_assay_records"), 0);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("connection to the instrument was lost"));
}

INSTANTIATE_TEST_SUITE_P(Models, Vn16Faults, kModels, modelName);
// A single parameter value, the VN-17's, so the tests of this class do not run for the other
// model.
INSTANTIATE_TEST_SUITE_P(Models, Vn17Faults, ::testing::Values(21), modelName);

} // namespace
