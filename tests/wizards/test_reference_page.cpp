// The generic reference measurement page: measuring, the spectrum slots,
// completeness and the .spc files.

#include "spectrum/simple_spectrum_serializer.h"
#include "tests/app/modal_driver.h"
#include "tests/support/temp_dir.h"
#include "tests/wizards/wizard_test_util.h"
#include "wizards/measure_etalon_page.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QWizard>

#include <gtest/gtest.h>

#include <memory>

using namespace wiztest;
using testsupport::TempDir;

namespace {

// In each record the first number pair after the strings' index is the measuring time: the spin
// box takes the former in normal mode and the latter in test mode. The final flag marks the row as
// mandatory.
QList<MeasureRec> references()
{
    // Rows 0 and 2 are mandatory and row 1 is not, so completeness can tell them apart. The 40000
    // lies above the spin box's maximum of 36000 on purpose; RowsColumnsAndTimes expects it cut
    // down.
    return {
        {"Source A", "src_a", 0, 30, 5, true},
        {"Source B", "src_b", 1, 40000, 6, false},
        {"Source C", "src_c", 2, 10, 7, true},
    };
}

// Drives the page as a user and a device would: clicks in the table start a measurement,
// spectrumData() delivers spectra, and the two spies record what the page asks for and shows.
// Every test has to call make() first, since the widget pointers are null until then.
class ReferencePage : public ::testing::Test {
protected:
    // The page remembers the last used directory in the settings, so a value left by an earlier
    // test would change the paths the file dialogs start with.
    void SetUp() override { testsupport::clearSettings(); }

    // The page inside a wizard, as its owners use it.
    void make(bool testMode, QList<MeasureRec> records = references())
    {
        // A second make() in one test destroys the former wizard here, and its page with it. All
        // pointers and spies below therefore have to be fetched anew.
        wizard = std::make_unique<QWizard>();
        page = new tst::MeasureEtalonPage(records, testMode);
        // The wizard takes ownership of the page, which is why the fixture keeps only a raw
        // pointer to it.
        wizard->setPage(0, page);
        wizard->show();
        settle();
        table = page->findChild<QTableWidget *>("table");
        progress = page->findChild<QProgressBar *>("meas_progress");
        cancel = page->findChild<QPushButton *>("cancel_meas");
        // The spies are attached after the page was shown, so signals sent while it is being built
        // are not counted.
        requests = std::make_unique<QSignalSpy>(page, &tst::MeasureEtalonPage::measureRequest);
        shown = std::make_unique<QSignalSpy>(page, &tst::MeasureEtalonPage::showSpectrum);
    }
    QSpinBox *spin(int row) const { return qobject_cast<QSpinBox *>(table->cellWidget(row, 2)); }
    // The first argument of each request in order of arrival: true when a measurement starts,
    // false when it ends.
    QList<bool> requested() const
    {
        QList<bool> out;
        for (const auto &args : *requests) out << args.at(0).toBool();
        return out;
    }
    // The temporary shared pointer dies here, but the spy's recorded argument still holds the
    // object. The result may dangle once the spy is cleared, unless the page or the test keeps the
    // spectrum.
    Spectrum *shownAt(int i) const { return (*shown)[i].at(0).value<std::shared_ptr<Spectrum>>().get(); }
    // Runs a whole measurement. The page counts one spectrum as one second whatever its live time,
    // so n spectra end a measurement of n seconds. With n = 0 nothing is fed and the measurement
    // stays open.
    void measure(int row, const QVector<int> &counts, int n, unsigned liveUs = 1000000)
    {
        spin(row)->setValue(n);
        clickCell(table, row, 3);
        for (int i = 0; i < n; ++i) page->spectrumData(live(counts, liveUs, liveUs + 10000, 7.0f, 100));
    }
    QString path(const char *name) const { return QString::fromStdString(dir.file(name)); }
    void load(int row, const QString &file)
    {
        // The answer must be queued before the click, because the file dialog runs within it and
        // is already over when clickCell() returns.
        modal.files.push_back(file);
        clickCell(table, row, 5);
    }

    TempDir dir;
    testsupport::ModalDriver modal;
    std::unique_ptr<QWizard> wizard;
    // These four belong to the wizard and are valid only as long as it lives.
    tst::MeasureEtalonPage *page = nullptr;
    QTableWidget *table = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *cancel = nullptr;
    // Declared after the wizard, so they are destroyed before the page they watch.
    std::unique_ptr<QSignalSpy> requests, shown;
};

} // namespace

TEST_F(ReferencePage, RowsColumnsAndTimes)
{
    make(false);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(page->spectraSize(), 3u);
    EXPECT_EQ(cellText(table, 0, 0), "Source A");
    EXPECT_EQ(cellText(table, 1, 1), "No");
    EXPECT_EQ(cellText(table, 2, 1), "Yes");
    EXPECT_EQ(spin(0)->value(), 30);
    EXPECT_EQ(spin(1)->value(), 36000); // the spin box's most
    EXPECT_EQ(spin(1)->minimum(), 0);
    const char *captions[] = {"Measure type", "Mandatory", "Measure time [s]", "Measure", "Save", "Load"};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(table->horizontalHeaderItem(c)->text(), captions[c]);
    // A cell widget does not create a table item, so the cells under the spin box and the buttons
    // need one of their own.
    for (int c = 2; c < 6; ++c) EXPECT_NE(table->item(0, c), nullptr);

    page->setColumn(tst::MeasureEtalonPage::Mandatory, false);
    EXPECT_TRUE(table->isColumnHidden(1));
    page->setColumn(tst::MeasureEtalonPage::Mandatory, true);
    EXPECT_FALSE(table->isColumnHidden(1));
    // The columns run from 0 to 5, so 6 and -1 lie just outside at either end. Both calls only
    // have to return.
    page->setColumn(static_cast<tst::MeasureEtalonPage::ColumnId>(6), false);
    page->setColumn(static_cast<tst::MeasureEtalonPage::ColumnId>(-1), false);

    page->enableAllTableWidgets(false);
    EXPECT_FALSE(spin(2)->isEnabled());
    EXPECT_FALSE(table->cellWidget(1, 5)->isEnabled());
    page->enableAllTableWidgets(true);
    EXPECT_TRUE(table->cellWidget(1, 5)->isEnabled());

    // Test mode takes the short times, 5 and 6, from the same records.
    make(true);
    EXPECT_EQ(spin(0)->value(), 5);
    EXPECT_EQ(spin(1)->value(), 6);
}

// A row's spectrum is one object from the first delivery to the end: counts, times and total are
// added to it, and whoever was shown it sees it grow.
TEST_F(ReferencePage, ThreeSpectraAccumulateOnOneObject)
{
    make(false);
    QSignalSpy complete(page, &QWizardPage::completeChanged);
    spin(1)->setValue(3);
    clickCell(table, 1, 3);
    EXPECT_EQ(requested(), QList<bool>{true});
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), 3);
    EXPECT_EQ(rowColour(table, 1, 5), kMeasuring);
    EXPECT_FALSE(spin(0)->isEnabled());
    EXPECT_FALSE(page->isComplete());

    // At 1024 channels a channel is 3 keV wide, so the 662 keV line lies at 662 / 3 = 220.7.
    // Channel 220 is therefore in the peak and a good place to check the sum.
    const QVector<int> c = linesAt({{662, 500}});
    page->spectrumData(live(c, 1000000, 1100000, 7.0f, 10));
    EXPECT_EQ(progress->value(), 1);
    page->spectrumData(live(c, 1000000, 1100000, 7.0f, 10));
    EXPECT_EQ(progress->value(), 2);
    // Two of three spectra do not yet change completeness; the signal comes once, with the last.
    EXPECT_EQ(complete.count(), 0);
    page->spectrumData(live(c, 1000000, 1100000, 7.0f, 10));
    EXPECT_EQ(requested(), (QList<bool>{true, false}));
    EXPECT_EQ(complete.count(), 1);

    const std::shared_ptr<Spectrum> s = page->spectrum(1);
    ASSERT_TRUE(s);
    ASSERT_EQ(shown->count(), 3);
    // Compares addresses, not contents: all three signals carried the very object the row holds
    // afterwards.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shownAt(i), s.get());
    EXPECT_EQ(s->size(), 1024u);
    EXPECT_EQ(s->data()[220], 3 * c[220]);
    EXPECT_EQ(s->liveTime(), 3000000u);
    EXPECT_EQ(s->clockTime(), 3300000u);
    EXPECT_EQ(s->totalCount(), 30u);
    EXPECT_EQ(rowColour(table, 1), kHolds);
    EXPECT_EQ(rowColour(table, 0), kEmpty);
    EXPECT_TRUE(spin(0)->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    // No measurement runs any more, so a late spectrum must not be added. The sum stays at three
    // times the counts.
    page->spectrumData(live(c));
    EXPECT_EQ(s->data()[220], 3 * c[220]);
}

// Two spectra of 1024 channels are followed by two of 512. The sums restart at the change, giving
// 2 + 2 = 4 per channel, while the live time keeps all four seconds.
TEST_F(ReferencePage, ChannelCountChangeRestartsTheSumsNotTheTimes)
{
    make(false);
    spin(0)->setValue(4);
    clickCell(table, 0, 3);
    page->spectrumData(live(flat(1024, 5)));
    page->spectrumData(live(flat(1024, 5)));
    page->spectrumData(live(flat(512, 2)));
    page->spectrumData(live(flat(512, 2)));
    const std::shared_ptr<Spectrum> s = page->spectrum(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 512u);
    EXPECT_EQ(s->data()[0], 4);
    EXPECT_EQ(s->data()[511], 4);
    EXPECT_EQ(s->liveTime(), 4000000u);
}

// Zero does not mean endless here: the measurement ends with the first spectrum, just as one
// second would, and the row keeps what it got.
TEST_F(ReferencePage, ZeroSecondsEndWithTheFirstSpectrum)
{
    make(false);
    spin(2)->setValue(0);
    clickCell(table, 2, 3);
    page->spectrumData(live(flat(256, 1)));
    EXPECT_EQ(requested(), (QList<bool>{true, false}));
    ASSERT_TRUE(page->spectrum(2));
    EXPECT_EQ(page->spectrum(2)->size(), 256u);
}

// A cancelled repeat leaves the row empty. Neither the partial sum nor the spectrum of the
// earlier, finished measurement comes back.
TEST_F(ReferencePage, CancelDropsTheRowsSpectrum)
{
    make(false);
    measure(0, flat(1024, 1), 2);
    ASSERT_TRUE(page->spectrum(0));
    // Forgets the requests of the first measurement, so that only the cancelled one is compared
    // below.
    requests->clear();
    spin(0)->setValue(10);
    clickCell(table, 0, 3);
    page->spectrumData(live(flat(1024, 1)));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(requested(), (QList<bool>{true, false}));
    EXPECT_FALSE(page->spectrum(0));
    EXPECT_EQ(rowColour(table, 0), kEmpty);
}

// In normal mode every mandatory row must hold a spectrum, here rows 0 and 2. In test mode a
// single spectrum in any row is enough, even in the optional one.
TEST_F(ReferencePage, Completeness)
{
    make(false);
    EXPECT_FALSE(page->isComplete());
    measure(1, flat(64, 1), 1); // optional
    EXPECT_FALSE(page->isComplete());
    measure(0, flat(64, 1), 1);
    EXPECT_FALSE(page->isComplete());
    measure(2, flat(64, 1), 1);
    EXPECT_TRUE(page->isComplete());

    make(true);
    EXPECT_FALSE(page->isComplete());
    measure(1, flat(64, 1), 1);
    EXPECT_TRUE(page->isComplete());

    // Without records the two rules part: no mandatory row is missing, so normal mode is complete,
    // but test mode still wants one spectrum and can never get it.
    make(false, {});
    EXPECT_TRUE(page->isComplete());
    make(true, {});
    EXPECT_FALSE(page->isComplete());
}

TEST_F(ReferencePage, SpectrumOfARowAndBeyondTheRows)
{
    make(false);
    measure(0, flat(16, 1), 1);
    EXPECT_TRUE(page->spectrum(0));
    EXPECT_FALSE(page->spectrum(1));
    EXPECT_FALSE(page->spectrum(3));
    // This is 2^32 - 1, which turns into -1 when cut to a 32-bit int. The row has to be checked at
    // its full width before it is used as an index.
    EXPECT_FALSE(page->spectrum(4294967295ULL));
    EXPECT_FALSE(page->spectrum(~0ULL));
}

TEST_F(ReferencePage, RowClicksShowTheirSpectrum)
{
    make(false);
    measure(2, flat(16, 3), 1);
    shown->clear();
    // Emits the table's signal directly, without a mouse. Row 1 holds nothing, so nothing may be
    // shown.
    table->cellClicked(1, 0);
    EXPECT_EQ(shown->count(), 0);
    table->cellClicked(2, 4);
    ASSERT_EQ(shown->count(), 1);
    EXPECT_EQ(shownAt(0), page->spectrum(2).get());
    // Not while measuring.
    spin(0)->setValue(5);
    clickCell(table, 0, 3);
    table->cellClicked(2, 0);
    EXPECT_EQ(shown->count(), 1);
}

// Hiding the page acts like Cancel when a measurement runs and sends nothing when none does.
TEST_F(ReferencePage, HidingDuringAMeasurementEndsIt)
{
    make(false);
    wizard->hide();
    EXPECT_TRUE(requested().isEmpty());
    wizard->show();
    spin(0)->setValue(10);
    clickCell(table, 0, 3);
    page->spectrumData(live(flat(16, 1)));
    wizard->close();
    EXPECT_EQ(requested(), (QList<bool>{true, false}));
    EXPECT_FALSE(page->spectrum(0));
    // The device may still deliver after the page has gone; that spectrum must not fill the row
    // again.
    page->spectrumData(live(flat(16, 1)));
    EXPECT_FALSE(page->spectrum(0));
}

TEST_F(ReferencePage, SavedSpectrumLoadsBackIntoTheSameObject)
{
    make(false);
    QVector<int> c(1024);
    // Neighbouring channels differ, for instance 0, 7, 14, so counts shifted by a channel in the
    // file would be noticed.
    for (int i = 0; i < 1024; ++i) c[i] = (i * 7) % 101;
    // Three times 2000000000 is 6000000000, beyond the 4294967295 of 32 bits, so the live time
    // must be kept, written and read in 64 bits.
    measure(0, c, 3, 2000000000u); // 6000 s in all
    const std::shared_ptr<Spectrum> s = page->spectrum(0);

    clickCell(table, 1, 4); // nothing to save
    EXPECT_TRUE(modal.fileStarts.isEmpty());
    modal.files.push_back(path("a.spc"));
    clickCell(table, 0, 4);
    ASSERT_EQ(modal.fileStarts.size(), 1);
    EXPECT_EQ(modal.dialogs[0], "Choose a filename to save the spectrum");
    // No directory is remembered yet, so the dialog starts in the current one. The proposed name
    // is the record's second string.
    EXPECT_EQ(modal.fileStarts[0], QDir::currentPath() + "/src_a");
    const QStringList lines = fileLines(path("a.spc"));
    ASSERT_EQ(lines.size(), 1028);
    EXPECT_EQ(lines[0], "6000000000");
    // The trailer is at index 1026 because two lines stand before the 1024 counts. Its first field
    // is the resolution, checked again after loading.
    EXPECT_EQ(lines[1026], "7.00 0.000000 3.000000 0.000000");
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QString::fromStdString(dir.path()));

    // Row 0 takes a different spectrum, then the saved one back.
    ASSERT_TRUE(writeText(path("b.spc"), spcText(9, 10, flat(512, 3), "5.00 0 6 0")));
    load(0, path("b.spc"));
    // Loading refills the object the row already holds, so pointers handed out earlier see the new
    // contents.
    EXPECT_EQ(page->spectrum(0).get(), s.get());
    EXPECT_EQ(s->size(), 512u);
    requests->clear();
    shown->clear();
    load(0, path("a.spc"));
    // One save and two loads have asked for a file by now, so the latest dialog has index 2.
    ASSERT_EQ(modal.fileStarts.size(), 3);
    EXPECT_EQ(modal.dialogs[2], "Choose a filename to load the spectrum");
    EXPECT_EQ(modal.fileStarts[2], QString::fromStdString(dir.path()) + "/src_a");
    EXPECT_TRUE(modal.boxes.isEmpty());
    EXPECT_EQ(page->spectrum(0).get(), s.get());
    EXPECT_EQ(s->data(), [&] {
        QVector<int> sum = c;
        for (int &v : sum) v *= 3;
        return sum;
    }());
    EXPECT_EQ(s->liveTime(), 6000000000ULL);
    EXPECT_FLOAT_EQ(s->fwhmCs137(), 7.0f);
    // A load ends as a measurement does, although none ran.
    EXPECT_EQ(requested(), QList<bool>{false});
    ASSERT_EQ(shown->count(), 1);
    EXPECT_EQ(shownAt(0), s.get());
    EXPECT_EQ(rowColour(table, 0), kHolds);

    // Into an empty row: a new object.
    load(2, path("b.spc"));
    ASSERT_TRUE(page->spectrum(2));
    EXPECT_NE(page->spectrum(2).get(), s.get());
}

// One faulty file and what loading it into a filled row must lead to. With rowKept the old
// spectrum stays; otherwise the row is emptied.
struct BadFile {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    QString text; // empty: the file cannot be opened
    bool rowKept;
    const char *message;
};

class ReferenceLoadErrors : public ReferencePage, public ::testing::WithParamInterface<BadFile> {};

TEST_P(ReferenceLoadErrors, ToldAndTheRowStaysKnown)
{
    const BadFile b = GetParam();
    make(false);
    // The row is filled first, since only then can keeping it be told from emptying it.
    measure(0, flat(1024, 2), 1);
    const std::shared_ptr<Spectrum> before = page->spectrum(0);
    QSignalSpy complete(page, &QWizardPage::completeChanged);
    requests->clear();
    // On Linux this path exists but grants no read permission, so the failure comes from opening
    // it and not from a missing file.
    QString file = QStringLiteral("/proc/sys/vm/drop_caches");
    if (!b.text.isEmpty()) {
        file = path("bad.spc");
        ASSERT_TRUE(writeText(file, b.text));
    }
    load(0, file);
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "Spectrum load error");
    EXPECT_EQ(modal.boxes[0].text, QString::fromLatin1(b.message) + "\"" + file + "\"");
    EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Critical);
    // Unlike a successful load, a failed one does not report the end of a measurement.
    EXPECT_TRUE(requested().isEmpty());
    if (b.rowKept) {
        EXPECT_EQ(page->spectrum(0).get(), before.get());
        EXPECT_EQ(before->size(), 1024u);
        EXPECT_EQ(before->data()[0], 2);
        EXPECT_EQ(rowColour(table, 0), kHolds);
    } else {
        EXPECT_FALSE(page->spectrum(0));
        EXPECT_EQ(rowColour(table, 0), kEmpty);
        EXPECT_EQ(complete.count(), 1);
        EXPECT_FALSE(page->isComplete());
    }
}

// A file that does not open or has a wrong number of counts leaves the row alone. A wrong trailer,
// with three fields or none, costs the row its spectrum.
INSTANTIATE_TEST_SUITE_P(
    Files, ReferenceLoadErrors,
    ::testing::Values(BadFile{"DoesNotOpen", "", true, "Failed to load spectrum from file "},
                      BadFile{"ThreeFieldTrailer", spcText(1, 2, flat(16, 1), "7.00 0 3"), false,
                              "Bad spectrum file format in "},
                      BadFile{"NoTrailer", spcText(1, 2, flat(16, 1), ""), false, "Bad spectrum file format in "},
                      BadFile{"NoCounts", spcText(1, 2, {}), true, "Bad spectrum file format in "},
                      BadFile{"TooManyCounts", spcText(1, 2, flat(2000, 1)), true, "Bad spectrum file format in "}),
    [](const ::testing::TestParamInfo<BadFile> &i) { return std::string(i.param.name); });

TEST_F(ReferencePage, FailedSaveSaysSo)
{
    make(false);
    measure(0, flat(16, 1), 1);
    // Nobody can create a file directly under /proc, not even root, so the save fails wherever the
    // test runs on Linux.
    modal.files.push_back("/proc/ref.spc");
    clickCell(table, 0, 4);
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "Spectrum save error");
    // The directory is remembered only after a successful save.
    EXPECT_FALSE(QSettings().contains("LastSaveLoadDir"));
}
