// The PL-2 identifications and first-responder identifications on a simulated
// PL-2, through the tab's own buttons and tables: the list, the detail views, the
// `.spc` and N42 exports with their voice notes, read back by xmllint and ogginfo.
#include "tests/instruments/pl2_records_fixture.h"

#include "instruments/pl2/pl2_records.h"
#include "spectrum/gps_coords.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/instruments/note_recorder.h"
#include "tests/spectrum/n42_check.h"

#include <QHeaderView>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using orvsim::pl2::Identify;
using orvsim::pl2::Nuclide;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

const uint32_t kT0 = 1700000000;  // 11/14/2023 22:13:20 UTC

// Consecutive counts give neighbouring channels different values, so a shifted or truncated
// spectrum shows up at its ends: ramp(256, 5000) runs from 5000 to 5255.
std::vector<uint32_t> ramp(size_t n, uint32_t start)
{
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = start + uint32_t(i);
    return v;
}

// Identification 10: three nuclides, a note, a position; 11: 40 claimed nuclides,
// no position; 12: nothing found.
Identify first()
{
    Identify r;
    r.time = kT0;
    r.identTime = 60;
    // Refers to a note that the store holds only when the test adds it; the tests that export
    // without one set this to 0 or expect a message.
    r.noteId = 7;
    r.flags = 3;
    r.gm = 140;
    r.neutrons = 2;
    r.dose = 0.5f;
    r.satellites = 8;
    r.latitude = 48.5f;
    r.longitude = -2.25f;
    r.altitude = 5.3f;
    r.b1024.counts = ramp(1024, 100);
    r.b256.counts = ramp(256, 5000);
    // Fwhm is held in hundredths: 1234 becomes 12 in the graph and 12.34 in the `.spc` file. The
    // 1024 spectrum keeps its default, 745.
    r.b256.fwhm = 1234;
    r.b256.a[0] = 1.5f;
    r.b256.a[1] = 12.0f;
    r.b256.a[2] = 0.25f;
    // One off the 1024 spectrum's default times (300000000 and 298000000), so the checks can tell
    // which of the two spectra a displayed or exported time came from.
    r.b256.clock = 300000001;
    r.b256.live = 298000001;
    // Sits directly behind the 1024 counts and is expected to turn up as data[1024] of the graph's
    // first spectrum.
    r.after1024 = 777;
    r.nuclides = {{"Cs-137", 3, 92.5f}, {"Co-60", 2, 5.0f}, {"K-40", 5, 100.0f}};
    return r;
}

Identify crowded()
{
    Identify r;
    r.time = kT0 + 100;
    // The second field runs through 0 to 7 four times, so each of those values occurs among the
    // nuclides.
    for (int i = 0; i < 32; ++i) r.nuclides.push_back({"N-" + std::to_string(i), uint32_t(i % 8), 50.0f});
    // Claims more entries than the 32 pushed above. A reader that trusted this count would run
    // past the nuclides the record holds.
    r.nuclideCount = 40;
    return r;
}

class Pl2Identify : public pl2test::Pl2Records {
protected:
    // Stores the three records and, when a note is given, files it under id 7, the id that first()
    // refers to. With no argument record 10 still names note 7, but the store does not hold it.
    bool openIdentifications(const QByteArray &note = {})
    {
        return openWith(
            [&](orvsim::HandheldStore &s) {
                orvsim::pl2::addIdentify(s, 10, first());
                orvsim::pl2::addIdentify(s, 11, crowded());
                // A default record: time 0, no nuclides, no note and no position, while its
                // spectra still carry default times.
                orvsim::pl2::addIdentify(s, 12, Identify());
                if (!note.isEmpty()) orvsim::pl2::addNote(s, 7, orvsim::Bytes(note.begin(), note.end()));
            },
            "tab_identify");
    }
    SpecPan *identPan() const { return page()->identifyPanel(); }
    testsupport::TempDir dir;
};

TEST_F(Pl2Identify, TheListShowsNamesNotesAndAtMost32Nuclides)
{
    ASSERT_TRUE(openIdentifications());
    EXPECT_TRUE(press("btn_read_identify").isEmpty());
    // The list runs from the highest id down, so in the tests on these records row 0 is 12, row 1
    // is 11 and row 2 is 10.
    EXPECT_THAT(column("table_identify_records", 0), ElementsAre("12", "11", "10"));
    EXPECT_EQ(cell("table_identify_records", 2, 1), "11/14/2023");
    EXPECT_EQ(cell("table_identify_records", 2, 2), "22:13:20");
    EXPECT_EQ(cell("table_identify_records", 2, 4), "Cs-137, Co-60, K-40");
    EXPECT_EQ(cell("table_identify_records", 0, 4), "");
    EXPECT_EQ(cell("table_identify_records", 1, 4).split(", ").size(), 32);
    // The Play button hangs on the record's note id alone: no note was stored here, yet row 2 has
    // the button, while rows 0 and 1, whose records name no note, have no widget.
    auto *play = qobject_cast<QPushButton *>(indexWidget("table_identify_records", 2, 3));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->text(), "Play");
    EXPECT_EQ(indexWidget("table_identify_records", 0, 3), nullptr);
    EXPECT_EQ(indexWidget("table_identify_records", 1, 3), nullptr);
    EXPECT_THAT(centred("table_identify_records", 2), ElementsAre(true, true, true, true, false));
}

TEST_F(Pl2Identify, TheDetailShowsTheRecordOnceForEachRowShown)
{
    ASSERT_TRUE(openIdentifications());
    press("btn_read_identify");
    // Moves off the first layer before the click, so that the check below would notice a record
    // load that resets the view to layer 0.
    identPan()->switchToLayer(1);
    // Taken before the click, so that the downloads counted afterwards are those the click caused.
    size_t from = mark();
    clickRow("table_identify_records", 2);
    EXPECT_THAT(prepared(P11_KIND_IDENTIFY, from), ElementsAre(10u)) << "one download for a click that selects";
    EXPECT_EQ(identPan()->currentLayerId(), 1) << "the layer shown stays";

    // The expected coordinates come from the same formatter, so this pins the values and the
    // latitude/longitude flag (1 or 0), not the text format itself.
    EXPECT_EQ(table("table_identify_gps"),
              (QList<QStringList>{{"Latitude", formatGpsCoords(48.5, 1)},
                                  {"Longitude", formatGpsCoords(-2.25, 0)},
                                  {"Altitude", "5.3"},
                                  {"Satellites", "8"}}));
    // The rows follow the record's order. The second field selects the label: 3 gives MED, 2 gives
    // IND and 5 gives NOR; the confidence is shown with one decimal.
    EXPECT_EQ(table("table_identify_nuclides"),
              (QList<QStringList>{{"Cs-137", "MED", "92.5%"}, {"Co-60", "IND", "5.0%"}, {"K-40", "NOR", "100.0%"}}));
    // The times are those of the 1024 spectrum; the 256 spectrum's would read 298000001 and
    // 300000001.
    EXPECT_EQ(table("table_identify_info"), (QList<QStringList>{{"Live time", "298000000"},
                                                                {"Clock time", "300000000"},
                                                                {"GM total", "140"},
                                                                {"Neutron total", "2"},
                                                                {"Dose", "0.5"}}));
    const TGraphSpectrum &s1024 = identPan()->graph->spect[0], &s256 = identPan()->graph->spect[1];
    EXPECT_EQ(s1024.channels, 1024);
    EXPECT_EQ(s1024.data[0], 100);
    // 100 + 1023, the last value of the ramp.
    EXPECT_EQ(s1024.data[1023], 1123);
    EXPECT_EQ(s1024.data[1024], 777) << "the word behind the counts goes along";
    EXPECT_FLOAT_EQ(s1024.fwhm, 7.0f) << "745 hundredths in whole units";
    EXPECT_EQ(s1024.liveTime, 298000000);
    // first() leaves the 1024 coefficients alone, so this is the record's default; the 256
    // spectrum below carries the values set there.
    EXPECT_FLOAT_EQ(s1024.a3[1], 3.0f);
    EXPECT_EQ(s256.channels, 256);
    EXPECT_EQ(s256.data[255], 5255);
    EXPECT_FLOAT_EQ(s256.fwhm, 12.0f);
    EXPECT_FLOAT_EQ(s256.a3[2], 0.25f);

    // The row already selected: downloaded again. Another row: once.
    from = mark();
    clickRow("table_identify_records", 2, 4);
    EXPECT_THAT(prepared(P11_KIND_IDENTIFY, from), ElementsAre(10u));
    from = mark();
    clickRow("table_identify_records", 1, 2);
    EXPECT_THAT(prepared(P11_KIND_IDENTIFY, from), ElementsAre(11u));
    EXPECT_EQ(rows("table_identify_nuclides"), 32) << "40 claimed, 32 held";
    // Record 11 has no satellites, and the view then puts a dash in place of the zero coordinates.
    // The text export still prints them as 0.000000.
    EXPECT_EQ(table("table_identify_gps")[0], (QStringList{"Latitude", "-"}));
    EXPECT_EQ(table("table_identify_gps")[3], (QStringList{"Satellites", "-"}));

    // A record that does not arrive whole leaves the view as it was.
    testsupport::LogCapture log;
    // Added right before the click, so that it strikes the download of record 12 and not the
    // earlier ones.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0});
    clickRow("table_identify_records", 0);
    // Record 12 has no nuclides, so 32 rows can only be what record 11 left in the table.
    EXPECT_EQ(rows("table_identify_nuclides"), 32);
    EXPECT_THAT(log.lines("DEVICES").join("\n").toStdString(), HasSubstr("identify record 12 did not arrive whole"));
}

TEST_F(Pl2Identify, SpcExportWritesTheGroupsTheSpectraAndTheNotes)
{
    const QByteArray ogg = testsupport::makeOggNote(q(dir.path()), 0.4);
    ASSERT_FALSE(ogg.isEmpty()) << "sox and oggenc make the note";
    ASSERT_TRUE(openIdentifications(ogg));
    testsupport::LogCapture log;
    // The first list answers the folder dialog, the second the form dialog. No message box is
    // expected, since the note is in the store this time.
    EXPECT_TRUE(press("btn_save_identify", {q(dir.path())}, {"Spectrum file"}).isEmpty());
    // The folder name carries the instrument id, the same 12345 that the N42 export writes as
    // InstrumentID.
    const QString root = q(dir.path()) + "/pl2_12345/ident/";
    EXPECT_TRUE(log.lines("DEVICES").contains("Exporting all data to directory: " + root));
    // Shared by records 12 and 11, whose spectra both keep the default times. The comparison is
    // exact: the 1024 line has a blank before its line end, the other has none.
    const QString one = "      Spectrum 1024: CT:300000000 LT:298000000 \n      Spectrum 255: CT:300000000 LT:298000000\n";
    // Entries come in list order, highest id first. Time 0 prints as the start of 1970, and record
    // 11's kT0 + 100 seconds turns 22:13:20 into 22:15:00. Record 10 needs its own spectrum lines
    // because its 256 times are one higher.
    EXPECT_EQ(
        QString::fromUtf8(bytes(root + "identify.dat")),
        "12 01/01/1970 00:00:00 ident_time:0 flags:0 gm_total:0 neut_total:0 dose:0.00 note_id:0 lat:0.000000 "
        "lon:0.000000 alt:  0.0m satelittes:0\n" +
            one +
            "11 11/14/2023 22:15:00 ident_time:0 flags:0 gm_total:0 neut_total:0 dose:0.00 note_id:0 lat:0.000000 "
            "lon:0.000000 alt:  0.0m satelittes:0\n" +
            one +
            "10 11/14/2023 22:13:20 ident_time:60 flags:3 gm_total:140 neut_total:2 dose:0.50 note_id:7 "
            "lat:48.500000 lon:-2.250000 alt:  5.3m satelittes:8\n"
            "      Spectrum 1024: CT:300000000 LT:298000000 \n"
            "      Spectrum 255: CT:300000001 LT:298000001\n");

    // The layout is live time, clock time, one count a line, then fwhm and the three coefficients.
    // The last of these is at index 2 + 1024 = 1026, and the final line end makes split() add an
    // empty string.
    const QStringList s1024 = QString::fromUtf8(bytes(root + "spectrum_1024_id_10.spc")).split('\n');
    ASSERT_EQ(s1024.size(), 1028) << "1027 lines, each ended";
    EXPECT_EQ(s1024.mid(0, 3), (QStringList{"298000000", "300000000", "100"}));
    EXPECT_EQ(s1024[1026], "7.45 0.000000 3.000000 0.000000") << "the graph's 7, the file's 7.45";
    EXPECT_EQ(s1024[1027], "");
    const QStringList s256 = QString::fromUtf8(bytes(root + "spectrum_256_id_10.spc")).split('\n');
    // 2 + 256 + 1 lines plus the empty string after the last line end, which puts the calibration
    // line at index 258.
    ASSERT_EQ(s256.size(), 260);
    EXPECT_EQ(s256.mid(0, 3), (QStringList{"298000001", "300000001", "5000"}));
    EXPECT_EQ(s256[258], "12.34 1.500000 12.000000 0.250000");
    // A record with no nuclides and time 0 still gets its spectra written.
    EXPECT_TRUE(QFile::exists(root + "spectrum_256_id_12.spc"));

    // The file is named after the note id, not the record id, and holds the note's bytes
    // unchanged.
    EXPECT_EQ(bytes(root + "note_7.ogg"), ogg);
    QString out;
    EXPECT_EQ(storedpagetest::runTool("ogginfo", {root + "note_7.ogg"}, &out), 0) << out.toStdString();
    // Records 11 and 12 carry no note id, so a single note file is expected for three records.
    EXPECT_EQ(QDir(root).entryList({"note_*"}).size(), 1);
    EXPECT_TRUE(QDir(root).entryList({"*.N42"}).isEmpty());

    // A cancelled form dialog writes `.spc` spectra too; a note that does not
    // arrive is told and left out, the rest is written.
    QDir(root).removeRecursively();
    // The folder was emptied first, so files of the first export cannot satisfy the checks below.
    // The note goes while record 10 still refers to it, which makes its download fail.
    store([](orvsim::HandheldStore &s) { s.records.erase({P11_KIND_NOTE, 7}); });
    const QStringList boxes = press("btn_save_identify", {q(dir.path())}, {testsupport::ModalDriver::kCancel});
    EXPECT_THAT(boxes.join("\n").toStdString(), HasSubstr("Voice note 7 could not be downloaded whole"));
    EXPECT_TRUE(QFile::exists(root + "spectrum_1024_id_11.spc"));
    EXPECT_FALSE(QFile::exists(root + "note_7.ogg"));
}

TEST_F(Pl2Identify, N42ExportWritesOneWellFormedDocumentARecord)
{
    ASSERT_TRUE(openWith(
        [](orvsim::HandheldStore &s) {
            Identify r = first();
            r.metadataId = 80;
            // The store holds no note here. Leaving the id at 7 would bring up the message about a
            // note that could not be downloaded, and the export below expects no box.
            r.noteId = 0;
            orvsim::pl2::addIdentify(s, 10, r);
            // Same record without metadata, so its document has to fall back to "Not defined" for
            // the user.
            Identify bare = first();
            bare.noteId = 0;
            orvsim::pl2::addIdentify(s, 11, bare);
            orvsim::pl2::addMetadata(s, 80, 3, "1 m", "none");
            // The ampersand and angle brackets must be escaped in the document, or it would not be
            // well formed; the XPath query then returns the name as entered here.
            orvsim::pl2::addUser(s, 3, {"A&B <team>", "+1 555 0100", ""});
        },
        "tab_identify"));
    EXPECT_EQ(press("btn_save_identify", {q(dir.path())}, {"XML file (Ansi N42)"}), QStringList());
    const QString root = q(dir.path()) + "/pl2_12345/ident/";
    // The chosen form replaces the `.spc` spectra, but identify.dat is written with either form.
    EXPECT_TRUE(QDir(root).entryList({"*.spc"}).isEmpty());
    EXPECT_TRUE(QFile::exists(root + "identify.dat"));
    // Matching on local-name() works whatever namespace the document declares; a plain element
    // name in XPath 1.0 would match only elements without one.
    const QString item = "//*[local-name()='ScanMetaDataItem']";
    for (int id : {10, 11}) {
        SCOPED_TRACE(id);
        const QString path = root + QString("spectrum_id_%1.N42").arg(id);
        QString error;
        ASSERT_TRUE(n42check::wellFormed(path, &error)) << error.toStdString();
        // One for the 1024 channels and one for the 256.
        EXPECT_EQ(n42check::xpath(path, "count(//*[local-name()='Spectrum'])"), "2");
        EXPECT_EQ(n42check::xpath(path, "string(//*[local-name()='InstrumentID'])"), "12345");
        EXPECT_EQ(n42check::xpath(path, "string(" + item + "[1]/*[local-name()='ScanMetaDataFieldValue'])"),
                  id == 10 ? "A&B <team>" : "Not defined");
    }
    // The second metadata item is the phone number, after the user name in the first.
    EXPECT_EQ(n42check::xpath(root + "spectrum_id_10.N42",
                              "string(" + item + "[2]/*[local-name()='ScanMetaDataFieldValue'])"),
              "+1 555 0100");
    // Name and phone come from the stored user and belong in the document; the password sentinel
    // must not get there with them.
    EXPECT_FALSE(bytes(root + "spectrum_id_10.N42").contains(orvsim::pl2::kPasswordSentinel));
}

// ---- First responder -------------------------------------------------------------------

class Pl2FirstRespond : public pl2test::Pl2Records {
protected:
    // Entries 90 (sample 70 with a user, background 71, calibration 72), 91 (sample
    // 73 of the same own id, metadata without a user), 92 (sample 74, background 75
    // not held).
    bool openEntries()
    {
        return openWith(
            [](orvsim::HandheldStore &s) {
                const uint32_t scale[] = {1000, 2000, 3000, 4000, 5000};
                const uint32_t ids[] = {70, 71, 72, 73, 74};
                for (int k = 0; k < 5; ++k) {
                    Identify r;
                    // Samples 70 and 73 share own id 700, so the exports of entries 90 and 91
                    // compete for one file name.
                    r.ownId = k == 3 || k == 0 ? 700 : ids[k];
                    r.time = kT0 + uint32_t(k);
                    // Each spectrum starts at a count of its own, so the first channel tells where
                    // it came from: 1000 and 1500 for record 70, 2000 and 2500 for 71, up to 5000
                    // and 5500 for 74.
                    r.b1024.counts = ramp(1024, scale[k]);
                    r.b256.counts = ramp(256, scale[k] + 500);
                    // The last digit is the index k, so the time rows show which record they were
                    // taken from. The 256 spectra keep their default times.
                    r.b1024.live = 100000000 + uint32_t(k);
                    r.b1024.clock = 110000000 + uint32_t(k);
                    r.gm = 10 + uint32_t(k);
                    r.dose = 0.25f;
                    // Sample 74 gets no metadata, which leaves the table empty for entry 92.
                    r.metadataId = k == 0 ? 80 : k == 3 ? 81 : 0;
                    if (k == 0) {
                        r.satellites = 9;
                        r.latitude = 52.25f;
                        r.longitude = 0.125f;
                        r.altitude = 14.0f;
                        r.nuclides = {{"Cs-137", 3, 97.0f}};
                    }
                    orvsim::pl2::addIdentify(s, ids[k], r, false);
                }
                orvsim::pl2::addMetadata(s, 80, 1, "2 m", "Lead apron");
                // User id 0 stands for metadata that names no user.
                orvsim::pl2::addMetadata(s, 81, 0, "5 m", "");
                // The empty phone number is shown as "Not defined".
                orvsim::pl2::addUser(s, 1, {"Field Officer", "", ""});
                orvsim::pl2::addFirstRespond(s, 90, kT0, 70, 71, 72);
                orvsim::pl2::addFirstRespond(s, 91, kT0 + 60, 73, 71, 72);
                // Record 75 is never added, so this entry's background cannot be fetched.
                orvsim::pl2::addFirstRespond(s, 92, kT0 + 120, 74, 75, 72);
            },
            "tab_first_respond");
    }
    const TGraphSpectrum &slot(int s) const { return page()->firstRespondPanel()->graph->spect[s]; }
    testsupport::TempDir dir;
};

TEST_F(Pl2FirstRespond, TheViewShowsSixSpectraTheMetadataAndTheTimes)
{
    ASSERT_TRUE(openEntries());
    EXPECT_FALSE(w<QPushButton>("btn_save_ident_spect")->isHidden());
    EXPECT_TRUE(press("btn_read_ident_spect").isEmpty());
    // Row 0 is entry 92, row 1 is 91 and row 2 is 90.
    EXPECT_THAT(column("table_ident_spect_records", 0), ElementsAre("92", "91", "90"));
    EXPECT_EQ(cell("table_ident_spect_records", 1, 2), "22:14:20");

    clickRow("table_ident_spect_records", 2);
    // The slots come in pairs, 1024 channels then 256, for sample, background and calibration in
    // that order.
    const struct {
        int slot, channels;
        int32_t first;
    } layers[] = {{0, 1024, 1000}, {1, 256, 1500}, {2, 1024, 2000}, {3, 256, 2500}, {4, 1024, 3000}, {5, 256, 3500}};
    for (const auto &s : layers) {
        EXPECT_EQ(slot(s.slot).channels, s.channels) << s.slot;
        EXPECT_EQ(slot(s.slot).data[0], s.first) << s.slot;
    }
    EXPECT_EQ(page()->firstRespondPanel()->currentLayerId(), 0);
    EXPECT_EQ(table("table_ident_spect_meta_data"), (QList<QStringList>{{"User name", "Field Officer"},
                                                                        {"Phone", "Not defined"},
                                                                        {"Distance", "2 m"},
                                                                        {"Shielding", "Lead apron"}}));
    EXPECT_EQ(table("table_ident_spect_nuclides"), (QList<QStringList>{{"Cs-137", "MED", "97.0%"}}));
    EXPECT_EQ(table("table_ident_spect_gps")[2], (QStringList{"Altitude", "14"}));
    // GM, neutrons and dose are the sample's; a GM total of 11 would be the background's. The
    // times are those of the 1024 spectra, ending in 0, 1 and 2 for records 70, 71 and 72.
    EXPECT_EQ(table("table_ident_spect_info"), (QList<QStringList>{{"Sample live time", "100000000"},
                                                                   {"Sample clock time", "110000000"},
                                                                   {"GM total", "10"},
                                                                   {"Neutron total", "0"},
                                                                   {"Dose", "0.25"},
                                                                   {"Background live time", "100000001"},
                                                                   {"Background clock time", "110000001"},
                                                                   {"Calibration live time", "100000002"},
                                                                   {"Calibration clock time", "110000002"}}));

    // Then one whose metadata names no user: exactly its two rows.
    clickRow("table_ident_spect_records", 1);
    // The table showed four rows before, so this also checks that the user rows of the previous
    // entry are gone.
    EXPECT_EQ(table("table_ident_spect_meta_data"), (QList<QStringList>{{"Distance", "5 m"}, {"Shielding", ""}}));

    // A background the instrument does not hold: its layers empty, the
    // calibration rows follow the sample's.
    clickRow("table_ident_spect_records", 0);
    EXPECT_EQ(rows("table_ident_spect_meta_data"), 0);
    EXPECT_EQ(slot(0).data[0], 5000);
    // The slot keeps its channel count but its counts are zero; the background of the entry shown
    // before, starting at 2000, must not linger.
    EXPECT_EQ(slot(2).channels, 1024);
    EXPECT_EQ(slot(2).data[0], 0);
    EXPECT_EQ(slot(3).channels, 256);
    EXPECT_EQ(slot(3).data[0], 0);
    EXPECT_EQ(slot(4).data[0], 3000);
    const auto info = table("table_ident_spect_info");
    // Nine rows less the two for the background. The sample's five take indices 0 to 4, so the
    // calibration starts at 5.
    ASSERT_EQ(info.size(), 7);
    EXPECT_EQ(info[5][0], "Calibration live time");
}

TEST_F(Pl2FirstRespond, ExportWritesAFileAnEntryIntoAUtf8FolderAndCountsTheIncomplete)
{
    ASSERT_TRUE(openEntries());
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "f"
    // after \xbc would be read as one of them.
    const QString chosen = q(dir.path()) + QString::fromUtf8("/pr\xc3\xbc" "fung");
    ASSERT_TRUE(QDir().mkpath(chosen));
    const QStringList boxes = press("btn_save_ident_spect", {chosen});
    ASSERT_EQ(boxes.size(), 1);
    // Entry 92 is the one left out, for want of its background; the other two are still written.
    EXPECT_THAT(boxes[0].toStdString(),
                HasSubstr("1 of 3 first respond records were not exported: the instrument did not send it whole."));
    const QString root = chosen + "/pl2_12345/first_respond/";
    // Entries are exported in list order, so 91 takes the plain name for own id 700 and 90,
    // finding it used, gets its entry number appended.
    EXPECT_THAT(QDir(root).entryList(QDir::Files, QDir::Name),
                ElementsAre("PL2_identify_12345_700.N42", "PL2_identify_12345_700_90.N42"));
    for (const QString &name : QDir(root).entryList(QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        ASSERT_TRUE(n42check::wellFormed(root + name, &error)) << error.toStdString();
        // Three records with two spectra each.
        EXPECT_EQ(n42check::xpath(root + name, "count(//*[local-name()='Spectrum'])"), "6");
    }
    // Of the two entries only 90 has a user, which confirms that the suffixed file is really its
    // own.
    EXPECT_EQ(n42check::xpath(root + "PL2_identify_12345_700_90.N42",
                              "string(//*[local-name()='ScanMetaDataItem'][1]/*[local-name()='ScanMetaDataFieldValue'])"),
              "Field Officer");
    // The buttons must be usable again after an export that was partly incomplete.
    for (const char *b : {"btn_read_ident_spect", "btn_delete_ident_spect", "btn_delete_all_ident_spect",
                          "btn_save_ident_spect"})
        EXPECT_TRUE(w<QPushButton>(b)->isEnabled()) << b;

    // A cancelled folder dialog leaves the buttons usable.
    press("btn_save_ident_spect", {QString()});
    EXPECT_TRUE(w<QPushButton>("btn_save_ident_spect")->isEnabled());
}

} // namespace
