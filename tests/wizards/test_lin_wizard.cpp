// The linearisation wizard: its page flow in both modes, the evaluation of
// the etalon spectra, the test table and the LUT files.

#include "tests/app/modal_driver.h"
#include "tests/support/form_members.h"
#include "tests/support/temp_dir.h"
#include "tests/wizards/fake_lin_wizard.h"
#include "tests/wizards/wizard_test_util.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>

#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWizard>

#include <gtest/gtest.h>

#include <utility>

#include <cmath>

using namespace wiztest;
using testsupport::TempDir;

namespace {

// Tests compare a row's colour with this exact value, so it has to equal the mark that the wizard
// puts on lines beyond the limit.
const QColor kRed(210, 50, 50);

// One second of each etalon on a detector of gain 1.02.
QVector<int> amCsCoSecond()
{
    // Rates are written as the two-minute total divided by 120, so the default 120 spectra of
    // measure() add up to about the named count, for example 40000 in the 59.6 keV line.
    return linesAt({{59.6, 40000 / 120.0},
                    {31.6, 6000 / 120.0},
                    {662, 30000 / 120.0},
                    {1173, 25000 / 120.0},
                    {1332, 22000 / 120.0}},
                   1.02);
}

QVector<int> thoriumSecond()
{
    return linesAt({{239, 30000 / 120.0}, {338, 15000 / 120.0}, {583, 20000 / 120.0}, {2615, 25000 / 120.0}}, 1.02);
}

QTableWidget *etalonTable(FakeLinWizard &w) { return w.etalons()->findChild<QTableWidget *>("table"); }

// "Measure" on a row, then `seconds` live spectra through the wizard's slot.
void measure(FakeLinWizard &w, int row, const QVector<int> &second, int seconds = 120)
{
    // Column 2 holds the "Measure" cell. The click has to come first, since it selects the row
    // that the following spectra belong to.
    clickCell(etalonTable(w), row, 2);
    // The spectra are handed over directly, with no timer or device, so a two-minute measurement
    // takes no real waiting.
    for (int i = 0; i < seconds; ++i) w.spectrumData(live(second));
}

// Qt reports a widget as visible only while its window is shown, so a test must call show() before
// it expects true here.
bool visible(FakeLinWizard &w, QWizard::WizardButton b) { return w.button(b)->isVisible(); }

QString plain(QTextEdit *e) { return e->toPlainText(); }

// Builds the wizard's input from pairs of nominal and found channel, in the order given, for tests
// that need no measurement.
assigned_peaks linesOf(std::initializer_list<std::pair<double, double>> nominalFound)
{
    assigned_peaks p;
    std::memset(&p, 0, sizeof p);
    for (const auto &l : nominalFound) {
        // count serves as the next free index and is then raised, so entries are packed from 0 and
        // count ends as the number of pairs.
        assigned_peak &a = p.entry[p.count++];
        a.nominal = l.first;
        a.found = l.second;
        std::strncpy(a.name, "Cs", sizeof a.name);
    }
    return p;
}

} // namespace

// --- page flow

struct FlowCase {
    const char *name;
    // True for the test of an existing linearization, which ends on page 2 and uploads nothing.
    bool testMode;
    // Outcome the fake gives for the evaluation. With false the flow stops on page 2 with FAILURE
    // and no upload page is added.
    bool evaluation;
    // Outcome the fake gives for the upload. It matters only in a case that reaches page 3.
    bool upload;
};

// Settings are cleared before each case, so nothing stored by an earlier wizard can influence the
// next one.
class LinFlow : public ::testing::TestWithParam<FlowCase> {
protected:
    void SetUp() override { testsupport::clearSettings(); }
};

// One body walks all four cases and returns early where a flow ends: test mode and a failed
// evaluation stop on page 2, the other two go on through Commit to page 3.
TEST_P(LinFlow, PagesTextsAndFlags)
{
    const FlowCase c = GetParam();
    FakeLinWizard w(nullptr, c.testMode);
    w.evaluation = c.evaluation;
    w.upload = c.upload;
    w.show();
    settle();
    EXPECT_EQ(w.windowTitle(), c.testMode ? "Test linearization" : "Linearization");
    ASSERT_EQ(w.currentId(), 0);
    // Page 3, the upload, is absent at the start. It is added after a successful evaluation or
    // when a table is loaded from a file.
    EXPECT_EQ(w.pageIds(), (QList<int>{0, 2}));
    EXPECT_EQ(visible(w, QWizard::CustomButton1), !c.testMode);
    EXPECT_FALSE(visible(w, QWizard::CustomButton2));
    EXPECT_EQ(w.button(QWizard::CustomButton1)->text(), "Upload LUT from file");
    EXPECT_FALSE(w.button(QWizard::NextButton)->isEnabled());

    measure(w, 0, amCsCoSecond());
    // A linearization needs both etalon rows before Next opens, while a test run is content with
    // one.
    if (!c.testMode) {
        EXPECT_FALSE(w.button(QWizard::NextButton)->isEnabled());
        measure(w, 1, thoriumSecond());
    }
    ASSERT_TRUE(w.button(QWizard::NextButton)->isEnabled());
    const int measured = c.testMode ? 1 : 2;
    // Each measured row starts and stops the device exactly once, which gives 1 call in test mode
    // and 2 otherwise.
    EXPECT_EQ(w.calls.count("startMeasure"), measured);
    EXPECT_EQ(w.calls.count("stopMeasure"), measured);
    // Emptied here so that the next comparison sees just the calls caused by pressing Next.
    w.calls.clear();

    QTest::mouseClick(w.button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(w.currentId(), 2);
    Ui_LinWizard *ui = w.form();
    if (c.testMode) {
        EXPECT_EQ(w.calls, QStringList{"loadParams"});
        EXPECT_FALSE(ui->result_label->isVisible());
        // Columns 3 and 5 stay hidden in the test table, which is why the table tests below skip
        // them when they check colours.
        EXPECT_TRUE(ui->nuc_table->isColumnHidden(3));
        EXPECT_TRUE(ui->nuc_table->isColumnHidden(5));
        EXPECT_GT(ui->nuc_table->rowCount(), 0);
        EXPECT_FALSE(visible(w, QWizard::CancelButton));
        EXPECT_FALSE(visible(w, QWizard::CustomButton1));
        EXPECT_FALSE(visible(w, QWizard::CustomButton2));
        EXPECT_EQ(w.uploadPage(), nullptr);
        EXPECT_TRUE(visible(w, QWizard::FinishButton));
        EXPECT_FALSE(w.needsStabilization());
        EXPECT_FALSE(w.needsTestResults());
        return;
    }

    // The comparison includes the order: the parameters have to be loaded before the table is
    // computed from them.
    EXPECT_EQ(w.calls, (QStringList{"loadParams", "linearizeAndGenerateLUT"}));
    EXPECT_TRUE(visible(w, QWizard::CustomButton1));
    if (!c.evaluation) {
        EXPECT_EQ(ui->result_label->text(), "Result: <b>FAILURE<b/>");
        // Without an upload page there is no way forward from a failed result, and nothing can be
        // saved either.
        EXPECT_EQ(w.uploadPage(), nullptr);
        EXPECT_FALSE(visible(w, QWizard::CustomButton2));
        EXPECT_FALSE(w.needsStabilization());
        return;
    }
    EXPECT_EQ(ui->result_label->text(), "Result: <b>SUCCESS<b/>");
    EXPECT_TRUE(visible(w, QWizard::CustomButton2));
    ASSERT_NE(w.uploadPage(), nullptr);
    EXPECT_EQ(ui->lin_res_page->subTitle(), "Press commit to upload LUT to device.");
    EXPECT_FALSE(ui->lin_res_page->isFinalPage());
    // On a commit page Qt shows Commit in place of Next, and the step cannot be undone with Back
    // afterwards.
    EXPECT_TRUE(ui->lin_res_page->isCommitPage());

    w.calls.clear();
    QTest::mouseClick(w.button(QWizard::CommitButton), Qt::LeftButton);
    ASSERT_EQ(w.currentId(), 3);
    // Entering page 3 starts the upload by itself; the operator presses nothing more.
    EXPECT_EQ(w.calls, QStringList{"uploadLUT"});
    EXPECT_EQ(w.progressSeen, QList<int>{40});
    UploadLUTPage *up = w.uploadPage();
    auto *label = up->findChild<QLabel *>("result_label");
    auto *box = up->findChild<QCheckBox *>("test_results");
    auto *bar = up->findChild<QProgressBar *>("upload_progress");
    // The bar ends at 100 after a failed upload as well, so the outcome has to be read from the
    // title and the label.
    EXPECT_EQ(bar->value(), 100);
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(visible(w, QWizard::CancelButton));
    EXPECT_FALSE(visible(w, QWizard::CustomButton1));
    EXPECT_FALSE(visible(w, QWizard::CustomButton2));
    EXPECT_TRUE(w.button(QWizard::FinishButton)->isEnabled());
    // Stabilization is requested only when a new table really reached the device.
    EXPECT_EQ(w.needsStabilization(), c.upload);
    if (c.upload) {
        EXPECT_EQ(up->title(), "LUT succesfully uploaded to device.");
        EXPECT_EQ(label->text(), "SUCCESS");
        ASSERT_TRUE(box->isVisible());
        // The box starts unchecked, and the answer follows its state afterwards, so the caller
        // must ask after the wizard is finished.
        EXPECT_FALSE(w.needsTestResults());
        box->setChecked(true);
        EXPECT_TRUE(w.needsTestResults());
    } else {
        EXPECT_EQ(up->title(), "Failed to upload LUT to device.");
        EXPECT_EQ(label->text(), "FAILURE");
        EXPECT_FALSE(box->isVisible());
        EXPECT_FALSE(w.needsTestResults());
    }
    QTest::mouseClick(w.button(QWizard::FinishButton), Qt::LeftButton);
    // Finish accepts the dialog even when the upload failed, so the result code alone does not
    // tell that a table was uploaded.
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// EvaluationFailed never reaches the upload, so its last flag has no effect, and the TestRun
// branch returns before either outcome flag is looked at.
INSTANTIATE_TEST_SUITE_P(Modes, LinFlow,
                         ::testing::Values(FlowCase{"Uploaded", false, true, true},
                                           FlowCase{"UploadFailed", false, true, false},
                                           FlowCase{"EvaluationFailed", false, false, true},
                                           FlowCase{"TestRun", true, true, true}),
                         [](const ::testing::TestParamInfo<FlowCase> &i) { return std::string(i.param.name); });

// The hand-written result form takes its members from the generated one (the
// macro in lin_wizard.cpp): each is the result page's object of its own name,
// and retranslateUi gives the generated form back the same objects.
TEST(LinWizard, ResultFormMembersAreThePagesObjectsOfTheirNames)
{
    // A plain QWizard is enough here, because setupUi adds the result page to whatever wizard it
    // is given.
    QWizard wizard;
    Ui_LinWizard ui;
    ui.setupUi(&wizard);
    ASSERT_NE(ui.lin_res_page, nullptr);
    EXPECT_EQ(ui.lin_res_page, wizard.findChild<QWizardPage *>(QStringLiteral("lin_res_page")));
    EXPECT_EQ(wizard.page(2), ui.lin_res_page);
    const std::pair<const char *, QObject *> members[] = {
        {"verticalLayout", ui.verticalLayout},
        {"result_label", ui.result_label},
        {"nuc_table", ui.nuc_table},
        {"result_desc", ui.result_desc},
    };
    // A fatal assertion inside a helper leaves only the helper. This wrapper makes the test stop
    // too, before the pointers are used below.
    ASSERT_NO_FATAL_FAILURE(testsupport::expectNamedMembers(ui.lin_res_page, members));
    EXPECT_EQ(ui.lin_res_page->layout(), ui.verticalLayout);
    // Both texts are spoiled on purpose: if retranslateUi worked on other objects than these
    // members, the "x" and "y" would remain.
    ui.lin_res_page->setTitle(QStringLiteral("x"));
    ui.nuc_table->horizontalHeaderItem(0)->setText(QStringLiteral("y"));
    ui.retranslateUi(&wizard);
    EXPECT_EQ(ui.lin_res_page->title(), "Linearization result");
    EXPECT_EQ(ui.nuc_table->horizontalHeaderItem(0)->text(), "Nuc");
}

// Going back and forth must repeat the evaluation from a clean table without adding the upload
// page a second time.
TEST(LinWizard, BackAndNextEvaluateAgainAndAddOneUploadPage)
{
    FakeLinWizard w(nullptr, false);
    w.show();
    measure(w, 0, amCsCoSecond());
    measure(w, 1, thoriumSecond());
    QTest::mouseClick(w.button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(w.currentId(), 2);
    w.form()->nuc_table->insertRow(0); // whatever the subclass left is cleared
    QTest::mouseClick(w.button(QWizard::BackButton), Qt::LeftButton);
    ASSERT_EQ(w.currentId(), 0);
    // Page 2 changes which buttons are shown, so returning to page 0 has to bring Cancel back and
    // take the save button away.
    EXPECT_TRUE(visible(w, QWizard::CancelButton));
    EXPECT_FALSE(visible(w, QWizard::CustomButton2));
    QTest::mouseClick(w.button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(w.currentId(), 2);
    EXPECT_EQ(w.calls.count("linearizeAndGenerateLUT"), 2);
    EXPECT_EQ(w.form()->nuc_table->rowCount(), 0);
    // Id 3 is still there once after two evaluations, next to the two pages that exist from the
    // start.
    EXPECT_EQ(w.pageIds(), (QList<int>{0, 2, 3}));
}

TEST(LinWizard, EachRowIsAnalysedUnderItsEtalonType)
{
    // A thorium spectrum measured in the row "Ba" is searched for the barium lines.
    FakeLinWizard w(nullptr, true);
    w.show();
    // Row 2 is the barium row. The type has to come from the clicked row and not from the content
    // of the spectrum.
    measure(w, 2, thoriumSecond());
    QTest::mouseClick(w.button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(w.currentId(), 2);
    QTableWidget *t = w.form()->nuc_table;
    // Tl is the name under which thorium's own lines would appear, so finding it would mean that
    // the row's type was ignored.
    for (int i = 0; i < t->rowCount(); ++i) EXPECT_NE(cellText(t, i, 0), "Tl") << i;
}

// --- the test table

TEST(LinWizard, TestTableOfSyntheticEtalonsAtAGainOfOnePointZeroTwo)
{
    FakeLinWizard w(nullptr, true);
    w.show();
    measure(w, 0, amCsCoSecond());
    measure(w, 1, thoriumSecond());
    QTest::mouseClick(w.button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(w.currentId(), 2);

    // What the assignment gives for the summed spectra, computed here.
    QVector<int> amCsCo = amCsCoSecond(), th = thoriumSecond();
    // The wizard adds up 120 identical spectra, so multiplying each channel by 120 gives the same
    // sum.
    for (int &v : amCsCo) v *= 120;
    for (int &v : th) v *= 120;
    lin_etalon rec[LIN_ETALONS];
    // The slots without a measurement must be zero, since just two of the records are filled
    // below.
    std::memset(rec, 0, sizeof rec);
    // The first etalon row goes to slot 1 and the second to slot 3. The 120000000 is the 120
    // seconds in microseconds. The records point into the vectors above, which must outlive the
    // call.
    rec[1] = {120000000, amCsCo.constData(), 1024};
    rec[3] = {120000000, th.constData(), 1024};
    assigned_peaks expected;
    lin_assign_peaks(rec, 7.5, &expected, 0);
    // Nine lines were put into the two spectra. At least eight must be assigned, otherwise the
    // loop below would compare too little to mean anything.
    ASSERT_GE(expected.count, 8);

    QTableWidget *t = w.form()->nuc_table;
    ASSERT_EQ(t->rowCount(), expected.count);
    double sum = 0;
    for (int i = 0; i < expected.count; ++i) {
        const assigned_peak &a = expected.entry[i];
        const double d = a.found - a.nominal;
        sum += d * d;
        // The name field may be filled without a terminating zero, so the length is limited to
        // four characters.
        EXPECT_EQ(cellText(t, i, 0), QString::fromLatin1(a.name, strnlen(a.name, 4)));
        // Nominal channels are 3 keV wide, so channel 220.67 is shown as 662.0 keV.
        EXPECT_EQ(cellText(t, i, 1), QString::number(a.nominal * 3.0, 'f', 1));
        EXPECT_EQ(cellText(t, i, 2), QString::number(a.found, 'f', 1));
        EXPECT_EQ(cellText(t, i, 4), QString::number(a.nominal, 'f', 1));
        EXPECT_EQ(cellText(t, i, 6), QString::number(d, 'f', 1));
        EXPECT_EQ(cellText(t, i, 7), QString::number(std::fabs(d / a.nominal) * 100, 'f', 1));
        // The detector's gain shows as 2 % of every line's channel.
        EXPECT_NEAR(d, 0.02 * a.nominal, 0.8) << a.nominal * 3;
        // With a shift of 2 % the limit of 3.5 channels is crossed at nominal channel 175, or 525
        // keV: the 338 keV line is off by about 2.3 and stays plain, the 583 keV line by about 3.9
        // and turns red.
        EXPECT_EQ(rowColour(t, i) == kRed, std::fabs(d) > 3.5) << a.nominal * 3;
        EXPECT_EQ(t->item(i, 3), nullptr);
    }
    // The cast matters, because the text shows the value after rounding to float. The average is
    // the root of the mean squared difference, so shifts of opposite sign do not cancel.
    const float rms = static_cast<float>(std::sqrt(sum / expected.count));
    const QStringList lines = plain(w.form()->result_desc).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Average error: %1 [ch]").arg(QString::number(rms)));
    // The 2615 keV line alone is off by about 17 channels, which helps to lift the average over
    // the limit.
    EXPECT_EQ(lines[1], "Average channel difference too big!");
}

struct TableCase {
    const char *name;
    // Pairs of nominal and found channel, one for each table row.
    std::vector<std::pair<double, double>> lines;
    float limit; // -1: the base's 3.5
    // One flag for each line, in the same order, telling whether its row is marked.
    std::vector<bool> red;
    QString average; // empty: no average line
    // Judged on the average alone, so it can be false while a single row is red.
    bool warning;
};

class NucTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(NucTable, MarksAndAverage)
{
    const TableCase c = GetParam();
    FakeLinWizard w(nullptr, true);
    // Has to be set before fillNucTable, which compares both the rows and the average with it.
    w.limit = c.limit;
    assigned_peaks p;
    std::memset(&p, 0, sizeof p);
    for (const auto &l : c.lines) {
        assigned_peak &a = p.entry[p.count++];
        a.nominal = l.first;
        a.found = l.second;
        std::strncpy(a.name, " K", sizeof a.name);
    }
    // The table is filled directly, without measuring or opening page 2, so the inputs can sit
    // exactly on the limit.
    w.fillNucTable(p);
    QTableWidget *t = w.form()->nuc_table;
    ASSERT_EQ(t->rowCount(), static_cast<int>(c.lines.size()));
    for (size_t i = 0; i < c.red.size(); ++i) {
        // The mark covers the whole row. Columns 3 and 5 are left out because they are hidden in
        // this table.
        for (int col : {0, 1, 2, 4, 6, 7})
            EXPECT_EQ(rowColour(t, static_cast<int>(i), col) == kRed, c.red[i]) << i << " " << col;
        EXPECT_EQ(cellText(t, static_cast<int>(i), 0), " K");
    }
    const QString text = plain(w.form()->result_desc);
    // With no lines the mean would be 0 divided by 0, and that must not reach the text.
    EXPECT_FALSE(text.contains("nan")) << text.toStdString();
    QStringList expected;
    if (!c.average.isEmpty()) expected << QStringLiteral("Average error: %1 [ch]").arg(c.average);
    if (c.warning) expected << "Average channel difference too big!";
    // Comparing the whole text also proves that a line which is not expected is absent.
    EXPECT_EQ(text, expected.join('\n'));
    if (c.warning) {
        EXPECT_TRUE(w.form()->result_desc->toHtml().contains("#ff0000"));
    }
}

// The limit itself still passes: 3.5 is plain and 3.5001 is red. NegativeBeyond has differences of
// -4 and 0.5, so one row is red but the average is sqrt(16.25 / 2) = 2.85044. AverageAbove has 3
// and 4, giving sqrt(25 / 2) = 3.53553, over 3.5 but under the 5 of WiderLimit. With no line the
// warning appears without an average.
INSTANTIATE_TEST_SUITE_P(
    Lines, NucTable,
    ::testing::Values(TableCase{"AtTheLimit", {{100, 103.5}}, -1, {false}, "3.5", false},
                      TableCase{"JustAbove", {{100, 103.5001}}, -1, {true}, "3.5001", true},
                      TableCase{"NegativeBeyond", {{100, 96}, {200, 200.5}}, -1, {true, false}, "2.85044", false},
                      TableCase{"AverageAbove", {{100, 103}, {200, 204}}, -1, {false, true}, "3.53553", true},
                      TableCase{"WiderLimit", {{100, 103}, {200, 204}}, 5, {false, false}, "3.53553", false},
                      TableCase{"NoLine", {}, -1, {}, "", true}),
    [](const ::testing::TestParamInfo<TableCase> &i) { return std::string(i.param.name); });

TEST(LinWizard, TestTableTextsAndZeroNominalChannel)
{
    FakeLinWizard w(nullptr, true);
    // The first line works out as 220.6667 * 3 = 662.0 keV, a difference of 2.5933 shown as 2.6,
    // and 2.5933 / 220.6667 = 1.2 %.
    assigned_peaks p = linesOf({{220.6667, 223.26}, {0, 1}});
    w.fillNucTable(p);
    QTableWidget *t = w.form()->nuc_table;
    EXPECT_EQ(cellText(t, 0, 1), "662.0");
    EXPECT_EQ(cellText(t, 0, 2), "223.3");
    EXPECT_EQ(cellText(t, 0, 4), "220.7");
    EXPECT_EQ(cellText(t, 0, 6), "2.6");
    EXPECT_EQ(cellText(t, 0, 7), "1.2");
    // A nominal channel of 0 is divided as the smallest double step.
    EXPECT_EQ(cellText(t, 1, 7), QString::number(1.0 / 2.220446049250313e-16 * 100.0, 'f', 1));

    // A second fill clears the items and keeps the rows.
    assigned_peaks one = linesOf({{100, 100}});
    w.fillNucTable(one);
    EXPECT_EQ(t->rowCount(), 2);
    // The row left over from the first fill remains in the table but holds no item, so readers of
    // a cell have to expect null.
    EXPECT_EQ(t->item(1, 0), nullptr);
}

// --- LUT files

class LutFiles : public ::testing::Test {
protected:
    void SetUp() override { testsupport::clearSettings(); }
    QString path(const char *name) const { return QString::fromStdString(dir.file(name)); }
    // GoogleTest builds a new fixture for each test, so the tests do not see each other's files.
    TempDir dir;
};

TEST_F(LutFiles, GeneratedTableIsSavedAsTheSubclassWritesIt)
{
    FakeLinWizard w(nullptr, false);
    w.show();
    measure(w, 0, amCsCoSecond());
    measure(w, 1, thoriumSecond());
    QTest::mouseClick(w.button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_TRUE(visible(w, QWizard::CustomButton2));
    EXPECT_EQ(w.button(QWizard::CustomButton2)->text(), "Save LUT to file");

    testsupport::ModalDriver modal;
    // The answer must be queued before the click, because the file dialog is modal and the click
    // does not return until it is closed.
    modal.files.push_back(path("table.dat"));
    QTest::mouseClick(w.button(QWizard::CustomButton2), Qt::LeftButton);
    ASSERT_EQ(modal.fileStarts.size(), 1);
    EXPECT_EQ(modal.dialogs[0], "Choose a filename to save the LUT");
    EXPECT_EQ(modal.fileStarts[0], QDir::currentPath() + "/lut.dat");
    EXPECT_TRUE(modal.boxes.isEmpty());
    QFile f(path("table.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds exactly the bytes that the subclass wrote, with no header or line ending
    // added.
    EXPECT_EQ(f.readAll(), QByteArray(FakeLinWizard::kLutBytes, 'L'));
}

TEST_F(LutFiles, FailedSavesLeaveNoFile)
{
    FakeLinWizard w(nullptr, false);
    w.show();
    testsupport::ModalDriver modal;
    // No table yet, then a folder nothing can be written to.
    modal.files = {path("none.dat"), QStringLiteral("/proc/lut.dat")};
    w.saveLUTToFileRequest();
    // Now there is a table to write, so the second failure can come only from the path.
    w.lut = QByteArray(8, 'x');
    w.saveLUTToFileRequest();
    ASSERT_EQ(modal.boxes.size(), 2);
    EXPECT_EQ(modal.boxes[0].title, "LUT save");
    EXPECT_EQ(modal.boxes[0].text, "Failed to save LUT to \"" + path("none.dat") + "\"");
    EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(modal.boxes[1].text, "Failed to save LUT to \"/proc/lut.dat\"");
    EXPECT_FALSE(QFile::exists(path("none.dat")));
    // Hidden files are listed too, so a temporary file left behind by the failed save would also
    // be noticed.
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A cancelled dialog asks the subclass nothing.
    w.calls.clear();
    // Both queued answers are used up by now, so this dialog ends as if it were cancelled.
    w.saveLUTToFileRequest();
    EXPECT_TRUE(w.calls.isEmpty());
}

TEST_F(LutFiles, TableFromAFileGoesStraightToTheUpload)
{
    ASSERT_TRUE(writeText(path("good.dat"), QString(FakeLinWizard::kLutBytes, 'G')));
    FakeLinWizard w(nullptr, false);
    w.show();
    testsupport::ModalDriver modal;
    modal.files.push_back(path("good.dat"));
    QTest::mouseClick(w.button(QWizard::CustomButton1), Qt::LeftButton);
    ASSERT_EQ(modal.fileStarts.size(), 1);
    EXPECT_EQ(modal.dialogs[0], "Choose a filename to upload the LUT");
    EXPECT_EQ(modal.fileStarts[0], QDir::currentPath() + "/lut.dat");
    // The wizard jumps from page 0 to page 3 without a measurement, and the Next button is never
    // involved.
    ASSERT_EQ(w.currentId(), 3);
    // The file is read and then uploaded. There is no evaluation, since the table comes
    // ready-made.
    EXPECT_EQ(w.calls, (QStringList{"loadLUTFromStream", "uploadLUT"}));
    EXPECT_EQ(w.lut, QByteArray(FakeLinWizard::kLutBytes, 'G'));
    EXPECT_TRUE(w.lutFromFile);
    EXPECT_TRUE(w.needsStabilization());
    // In Qt, -1 means that no page follows, which makes the upload page the last one.
    EXPECT_EQ(w.nextId(), -1);
    EXPECT_FALSE(visible(w, QWizard::BackButton));
    EXPECT_TRUE(visible(w, QWizard::FinishButton));
    EXPECT_TRUE(w.uploadPage()->isFinalPage());
}

TEST_F(LutFiles, ShortOrCancelledFileChangesNothing)
{
    ASSERT_TRUE(writeText(path("short.dat"), QStringLiteral("abc")));
    FakeLinWizard w(nullptr, false);
    w.show();
    testsupport::ModalDriver modal;
    // The empty string stands for a cancelled dialog and is used by the first click; the second
    // click gets the file of three bytes.
    modal.files = {QString(), path("short.dat")};
    QTest::mouseClick(w.button(QWizard::CustomButton1), Qt::LeftButton);
    // Cancelling must not reach the subclass at all, neither to load nor to upload.
    EXPECT_TRUE(w.calls.isEmpty());
    QTest::mouseClick(w.button(QWizard::CustomButton1), Qt::LeftButton);
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "LUT upload");
    EXPECT_EQ(modal.boxes[0].text, "Failed to load LUT from \"" + path("short.dat") + "\"");
    EXPECT_EQ(w.currentId(), 0);
    EXPECT_EQ(w.uploadPage(), nullptr);
    EXPECT_FALSE(w.lutFromFile);
    // After the failed load the normal route from page 0 to the result page is still in place, so
    // the operator can go on measuring.
    EXPECT_EQ(w.nextId(), 2);
}
