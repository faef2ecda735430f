// The "Stored data" page as the HZ-8 tab holds it, end to end against a simulated
// HZ-8: read, view, delete and export identifications, assays and core logs; every
// file is read back by an outside reader, a record that fails is counted and not
// exported.
#include "app/console.h"
#include "instruments/hz8/hz8_data.h"
#include "spectrum/simple_spectrum_serializer.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/hz8_data_fixture.h"
#include "tests/instruments/hz8_fixture.h"
#include "tests/sim/sim_hz8_records.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;
namespace hz8 = orvsim::hz8;

// Tests drive the stored-data page the way a user does. They find its buttons and tables by object
// name, click with the dialog answers prepared, and compare the table rows, the message boxes and
// the requests that reached the simulated instrument. An export goes to a temporary folder, where
// Python, pdfinfo, xmllint, ogrinfo or the spectrum serializer reads the files back. The first
// test plants cut records among the samples to check the failure counts, and the second runs on
// whole samples and expects reads and exports to raise no box. Within a test the order matters,
// because later counts build on the records read or deleted before.
class Hz8StoredData : public hz8test::Hz8Test {
protected:
    template <class W = QWidget>
    W *w(const char *name) const
    {
        // findChild matches both the object name and the type W and gives null when nothing fits.
        // The callers dereference the result at once, so a renamed widget ends the test run with a
        // crash instead of a failed expectation.
        return tab->storedData()->findChild<W *>(QString::fromLatin1(name));
    }
    int rows(const char *table) const { return w<QTableView>(table)->model()->rowCount(); }
    QList<testsupport::BoxSeen> press(const char *button, const QString &folder = QString(),
                                      const QString &order = QString(),
                                      std::deque<QMessageBox::StandardButton> answers = {})
    {
        // The answers must be queued before the click, because click() runs the connected handler
        // before it returns and any modal dialog opens inside that call. The driver is local, so
        // the boxes returned belong to this one press.
        testsupport::ModalDriver driver;
        // An empty folder or order means that no such answer is queued, which suits buttons that
        // ask for neither.
        if (!folder.isEmpty()) driver.files = {folder};
        if (!order.isEmpty()) driver.inputs = {order};
        driver.answers = std::move(answers);
        w<QPushButton>(button)->click();
        return driver.boxes;
    }
    static int outside(const QString &program, const QStringList &args, QString *output = nullptr)
    {
        return hz8test::runTool(program, args, output);
    }
    // Every row of a CSV file has the width of its first row for Python's reader.
    static bool csvEven(const QString &path, QString *output)
    {
        // The return value says only that Python ran through; the evenness is in the output, so
        // callers must also compare the text. A header and three rows of equal width print "4
        // True". A file with just a header prints "1 False", since no data row supplies a width,
        // and an empty file makes rows[0] raise, which returns false.
        return outside("python3",
                       {"-c",
                        "import csv, sys\n"
                        "rows = list(csv.reader(open(sys.argv[1], newline=''), delimiter=';'))\n"
                        "print(len(rows), sorted(set(len(r) for r in rows[1:])) == [len(rows[0])])\n",
                        path},
                       output) == 0;
    }
    static bool spcReads(const QString &path, int channels)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return false;
        QTextStream in(&f);
        // The spectrum starts with size 0, so the size compared at the end can only come from the
        // file.
        auto s = std::make_shared<Spectrum>(0);
        SimpleSpectrumSerializer reader(s);
        in >> reader;
        // A clean parse is not enough: the channel count must match too, so a 256-channel spectrum
        // saved under a 1024 name fails here.
        return reader.isOk() && s->size() == static_cast<unsigned long long>(channels);
    }
};

TEST_F(Hz8StoredData, ReadsViewsDeletesAndExportsThroughTheTab)
{
    ASSERT_TRUE(open([](orvsim::Instrument &in) {
        hz8::Identify fail;
        orvsim::Hz8Setup setup;
        setup.version = "1.02";
        orvsim::installHz8(in, setup);
        auto &h = orvsim::handheldState(in);
        orvsim::putU32(h.records[8201], 26, 1); // core logging on
        hz8::addSamples(h);
        hz8::addIdentify(h.store, 13, fail);
        // The record keeps its place in the store but loses its tail, so the tab still asks for it
        // and then has to count it as failed.
        h.store.records[{2, 13}].resize(500); // cut: does not arrive whole
        h.store.records[{11, 23}] = hz8::assayRecord(23, {});
        h.store.records[{11, 23}].resize(500); // cut
        // The cut assay was put into the store by hand, so its number also has to go into the
        // list. That makes it the fourth assay in the count below, beside the three that arrive
        // whole.
        h.store.lists[8].push_back(23);
    }));
    QTabWidget *pages = tab->form()->tab_widget;
    ASSERT_EQ(pages->widget(1), tab->storedData());
    EXPECT_EQ(pages->tabText(1), "Stored data");
    pages->setCurrentIndex(1);
    auto *kinds = w<QTabWidget>("tab_data");
    EXPECT_EQ(kinds->tabText(0), "Identify");
    EXPECT_EQ(kinds->tabText(kinds->count() - 1), "Cores");

    // Identifications: one of four fails; view; delete one.
    auto boxes = press("btn_read_ident");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("1 of 4 identify records"));
    // The cut record 13 gets no row: four are asked for, one fails, three are shown.
    ASSERT_EQ(rows("table_ident_records"), 3);
    w<QTableView>("table_ident_records")->selectRow(0);
    EXPECT_EQ(rows("table_ident_nuclides"), 2);
    EXPECT_EQ(w<QTableView>("table_ident_nuclides")->model()->index(0, 0).data().toString(), "Cs-137");
    // The mark is taken after the read, so that the words compared below come from this deletion
    // alone.
    const size_t from = mark();
    // Row 0 is still selected from the view above, and that is the record which goes. It is
    // neither 10 nor 11, as both are exported further down.
    boxes = press("btn_delete_ident", QString(), QString(), {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Do you really want to delete the selected record?");
    EXPECT_EQ(wordsSince(from, 8312), (std::vector<uint32_t>{2}));
    EXPECT_EQ(rows("table_ident_records"), 2);

    testsupport::TempDir out;
    // The dialog is given the parent folder, while the files are expected one level deeper in
    // hz8_0012, so the export has to add that level itself.
    const QString root = QString::fromStdString(out.path()) + "/hz8_0012";
    boxes = press("btn_save_ident", QString::fromStdString(out.path()));
    ASSERT_EQ(boxes.size(), 1);
    // The total is now three although the table holds two rows: the deleted record is gone, but
    // record 13 is still in the instrument and is counted as failed again on export.
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("1 of 3 identify records"));
    for (int id : {10, 11}) {
        // Each identification leaves two files, one per resolution, and both have to load with
        // their own channel count.
        EXPECT_TRUE(spcReads(root + QStringLiteral("/identify/spectrum_1024_id_%1.spc").arg(id), 1024)) << id;
        EXPECT_TRUE(spcReads(root + QStringLiteral("/identify/spectrum_256_id_%1.spc").arg(id), 256)) << id;
    }
    // A failed record must leave no file behind, not even a partial one.
    EXPECT_FALSE(QFile::exists(root + "/identify/spectrum_1024_id_13.spc"));

    // Assays.
    boxes = press("btn_read_assay");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(rows("table_assay_records"), 3);
    w<QTableView>("table_assay_records")->selectRow(0);
    EXPECT_EQ(rows("table_assay_results"), 3);
    boxes = press("btn_save_assay", QString::fromStdString(out.path()), "Descending order");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("1 of 4 assay records"));
    QString csv;
    ASSERT_TRUE(csvEven(root + "/assay/assay.csv", &csv));
    // The header and the three whole assays make four rows; the cut assay 23 adds none.
    EXPECT_EQ(csv.trimmed(), "4 True");
    EXPECT_FALSE(QFile::exists(root + "/assay/spectrum_1024_id_23.spc"));

    // Core logs: the read shows the first; the export writes a CSV and a PDF each.
    EXPECT_TRUE(press("btn_read_cores").isEmpty());
    EXPECT_EQ(rows("table_core_records"), 2);
    // No row has been selected here, so the six lines can only come from the read filling the view
    // by itself.
    EXPECT_EQ(rows("table_core_info"), 6);
    // An empty list of boxes is the success check: nothing failed and nothing was asked in a
    // message box.
    EXPECT_TRUE(press("btn_save_cores", QString::fromStdString(out.path())).isEmpty());
    for (int id : {40, 41}) {
        QString count;
        // Only the number of rows is compared, not their widths. Python's reader returns an empty
        // row for a blank line, so blank lines count as well.
        ASSERT_EQ(
            outside("python3",
                    {"-c",
                     "import csv, sys\nprint(len(list(csv.reader(open(sys.argv[1], newline=''), delimiter=';'))))",
                     root + QStringLiteral("/cores/core_log_id_%1.csv").arg(id)},
                    &count),
            0);
        EXPECT_EQ(count.trimmed(), "16") << "eight lines of head, six measurements, the formula";
        QString info;
        // Exit code 0 shows that pdfinfo could open the document; its printed properties must then
        // carry the company name from the log.
        EXPECT_EQ(outside("pdfinfo", {root + QStringLiteral("/cores/picture_core_id_%1.pdf").arg(id)}, &info), 0);
        EXPECT_THAT(info.toStdString(), HasSubstr("Core profile - company name:Northfield Drilling"));
    }
    // Two confirmations are queued here, where deleting all alarms in the next test gets one.
    press("btn_delete_all_cores", QString(), QString(), {QMessageBox::Yes, QMessageBox::Yes});
    EXPECT_EQ(rows("table_core_records"), 0);
    // The detail table must be emptied with the list, or it would go on showing a core that no
    // longer exists.
    EXPECT_EQ(rows("table_core_info"), 0);
}

TEST_F(Hz8StoredData, SurveysAlarmsStabilisationsAndLogsThroughTheTab)
{
    ASSERT_TRUE(open([](orvsim::Instrument &in) {
        orvsim::Hz8Setup setup;
        setup.version = "1.02";
        orvsim::installHz8(in, setup);
        hz8::addSamples(orvsim::handheldState(in));
    }));
    tab->form()->tab_widget->setCurrentIndex(1);
    testsupport::TempDir out;
    const QString folder = QString::fromStdString(out.path());
    const QString root = folder + "/hz8_0012";
    QString result;

    // Surveys: the view, then survey.csv, a KML track and on-the-fly file each.
    EXPECT_TRUE(press("btn_read_survey").isEmpty());
    ASSERT_EQ(rows("table_survey_records"), 3);
    w<QTableView>("table_survey_records")->selectRow(0);
    // The first row is the shortest of the three surveys, with 30 points, and both detail tables
    // show one line per point.
    EXPECT_EQ(rows("table_info_survey"), 30);
    EXPECT_EQ(rows("table_onfly_survey"), 30);
    EXPECT_TRUE(press("btn_save_survey", folder, "Ascending order").isEmpty());
    ASSERT_TRUE(csvEven(root + "/survey/survey.csv", &result));
    EXPECT_EQ(result.trimmed(), "136 True") << "the header and 60 + 45 + 30 points";
    const QStringList tracks = QDir(root + "/survey/kml").entryList(QDir::Files);
    EXPECT_EQ(tracks.size(), 3);
    int segments = 0;
    for (const QString &t : tracks) {
        EXPECT_EQ(outside("xmllint", {"--noout", root + "/survey/kml/" + t}, &result), 0) << result.toStdString();
        EXPECT_EQ(outside("ogrinfo", {"-ro", "-al", root + "/survey/kml/" + t}, &result), 0) << result.toStdString();
        // Each line between two neighbouring points is a feature of its own, and ogrinfo prints
        // one LINESTRING for each, so the count over the three tracks is the number of segments.
        segments += result.count("LINESTRING");
    }
    // An unbroken track of n points has n - 1 segments: 60 give 59 and 45 give 44. The 30-point
    // walk would give 29, but a gap of four points leaves 26 in two runs, and each run has one
    // segment less than its points, hence 24. A line drawn across the gap would make it 25.
    EXPECT_EQ(segments, 59 + 44 + 24) << "the Pennine walk loses its fix for four points";
    EXPECT_EQ(QDir(root + "/survey").entryList({"onfly_assay_*.csv"}, QDir::Files).size(), 3);

    // Alarms.
    EXPECT_TRUE(press("btn_read_alarms").isEmpty());
    ASSERT_EQ(rows("table_alarms_records"), 3);
    w<QTableView>("table_alarms_records")->selectRow(0);
    EXPECT_EQ(rows("table_alarms_gps"), 6);
    EXPECT_TRUE(press("btn_save_alarms", folder, "Descending order").isEmpty());
    ASSERT_TRUE(csvEven(root + "/alarms/alarms.csv", &result));
    // That is 1 + 3 x 121 = 364.
    EXPECT_EQ(result.trimmed(), "364 True") << "the header and 3 x (1 + 120) lines";

    // Stabilisations: stab.csv and three spectra a record.
    EXPECT_TRUE(press("btn_read_stab").isEmpty());
    ASSERT_EQ(rows("table_stab_records"), 4);
    w<QTableView>("table_stab_records")->selectRow(0);
    EXPECT_TRUE(press("btn_save_stab", folder, "Ascending order").isEmpty());
    ASSERT_TRUE(csvEven(root + "/stab/stab.csv", &result));
    // The header and one line for each of the four stabilisations.
    EXPECT_EQ(result.trimmed(), "5 True");
    for (int channels : {1500, 1024, 256})
        EXPECT_TRUE(spcReads(root + QStringLiteral("/stab/spectrum_%1_id_90.spc").arg(channels), channels)) << channels;

    // The system and calibration logs in the export root.
    EXPECT_TRUE(press("btn_read_logs").isEmpty());
    EXPECT_EQ(rows("table_logs_records"), 5);
    EXPECT_TRUE(press("btn_read_calib").isEmpty());
    EXPECT_EQ(rows("table_calib_records"), 3);
    // The logs are saved with an order queued and the calibrations on the next line without one.
    EXPECT_TRUE(press("btn_save_logs", folder, "Ascending order").isEmpty());
    EXPECT_TRUE(press("btn_save_calib", folder).isEmpty());
    ASSERT_TRUE(csvEven(root + "/logs.csv", &result));
    EXPECT_EQ(result.trimmed(), "6 True");
    ASSERT_TRUE(csvEven(root + "/calib.csv", &result));
    EXPECT_EQ(result.trimmed(), "4 True");

    // Deletion.
    const size_t from = mark();
    press("btn_delete_all_alarms", QString(), QString(), {QMessageBox::Yes});
    // A single word comes back although three alarms are deleted, so the whole kind goes with one
    // request and not one per record.
    EXPECT_EQ(wordsSince(from, 8312), (std::vector<uint32_t>{4}));
    EXPECT_EQ(rows("table_alarms_records"), 0);
}

} // namespace
