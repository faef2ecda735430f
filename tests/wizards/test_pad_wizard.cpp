// The pad calibration wizard: a forward model of four pads, the parameter
// table, the buttons and the failures of the calculation.

#include "tests/wizards/wizard_test_util.h"
#include "wizards/pad_calib_wizard.h"

#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

using namespace wiztest;

namespace {

// The model: element e (K, U, Th) gives S[e][w] counts per minute in window w
// (K, U, Th) per unit of concentration; the site adds B[w].
const double S[3][3] = {{300, 4, 1}, {60, 150, 6}, {40, 70, 120}};
// Counts per minute that the site adds to each window, whatever pad is measured.
const double B[3] = {100, 50, 30};
// One row for each pad in the order K, U, Th and background, with its K, U and Th concentrations
// in the columns.
const float Q[4][3] = {{8, 2, 4}, {1, 20, 3}, {1, 2, 40}, {1, 1, 2}};
// Windows (keV) and the channel each pad's counts are put in (3 keV per channel).
const float Rois[3][2] = {{1370, 1570}, {1660, 1860}, {2410, 2810}};
// Each channel lies inside its window: 490 * 3 = 1470 keV, 586 * 3 = 1758 keV and 870 * 3 = 2610
// keV.
const int WindowChannel[3] = {490, 586, 870};

// Inverts by cofactors, independently of the wizard's own calculation. The matrix must not be
// singular, as the determinant is a divisor.
std::array<std::array<double, 3>, 3> inverse(const double m[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    std::array<std::array<double, 3>, 3> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Stepping the indices cyclically gives each cofactor its right sign without a
            // separate factor. Rows follow j and columns follow i, which supplies the
            // transposition that the inverse needs.
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    return r;
}

// One minute of a pad of concentrations q, as the instrument sends it.
QVector<int> padMinute(const float q[3], int channels = 1024)
{
    QVector<int> counts(channels, 0);
    for (int w = 0; w < 3; ++w) {
        // The K pad in the K window, for example, gives 100 + 8 * 300 + 2 * 60 + 4 * 40 = 2780
        // counts.
        double rate = B[w];
        for (int e = 0; e < 3; ++e) rate += q[e] * S[e][w];
        // The channel scales with the length of the spectrum, so with 2048 channels the K counts
        // go to 980 instead of 490.
        const int ch = WindowChannel[w] * channels / 1024;
        if (ch < channels) counts[ch] = static_cast<int>(std::lround(rate));
    }
    return counts;
}

// Stands in for the device side: the constructor presets the parameters, and the overrides record
// what the wizard asks for. The using lines open protected members to the tests.
class FakePadWizard : public PadCalibWizard {
public:
    FakePadWizard()
    {
        for (int p = 0; p < 4; ++p) {
            for (int e = 0; e < 3; ++e) qMatrix[p][e] = Q[p][e];
            corrections[p] = 1;
        }
        for (int w = 0; w < 3; ++w) {
            rois[w][0] = Rois[w][0];
            rois[w][1] = Rois[w][1];
            // The device background equals the site's, so subtracting it leaves just the counts of
            // the pad's own content.
            deviceBg[w] = static_cast<float>(B[w]);
            doseCoeffs[w] = 1;
        }
    }

    QStringList calls;
    int shown = 0;
    float savedQ[4][3] = {};

    void showSpectrum(std::shared_ptr<Spectrum>) override { ++shown; }
    void stabilization() override { calls << "stabilization"; }
    bool saveCalibParams() override
    {
        calls << "saveCalibParams";
        // Taken from the page and not from qMatrix, so a test can tell edited values from stored
        // ones.
        measurePage()->getQMatrix(savedQ);
        return true;
    }

    using PadCalibWizard::calibrated;
    using PadCalibWizard::calibVectors;
    using PadCalibWizard::corrections;
    using PadCalibWizard::deviceBg;
    using PadCalibWizard::measurePage;
    using PadCalibWizard::qMatrix;
    using PadCalibWizard::rois;
};

class PadWizard : public ::testing::Test {
protected:
    void SetUp() override { testsupport::clearSettings(); }

    // Separate from SetUp so that a test can build a second wizard and see what the first one
    // stored.
    void make()
    {
        wizard = std::make_unique<FakePadWizard>();
        // Attached before the window is shown and before any click, so no measurement request is
        // missed.
        requests = std::make_unique<QSignalSpy>(wizard.get(), &PadCalibWizard::measureRequest);
        wizard->show();
        settle();
        page = wizard->measurePage();
        table = page->findChild<QTableWidget *>("table");
        params = nullptr;
        // The measuring page has a second table without a known name, so it is found as the one
        // that is not "table".
        for (QTableWidget *t : page->findChildren<QTableWidget *>())
            if (t != table) params = t;
    }
    // Ten one-minute spectra of a pad.
    void measurePad(int row, const QVector<int> &minute, int n = 10, unsigned liveUs = 60000000)
    {
        // The spin box sets how many spectra complete the measurement, so it must be set before
        // the click in column 3 that starts it.
        qobject_cast<QSpinBox *>(table->cellWidget(row, 2))->setValue(n);
        clickCell(table, row, 3);
        for (int i = 0; i < n; ++i) emit wizard->spectrumData(live(minute, liveUs, liveUs + 500000, 7.0f, 1));
    }
    void measureAll()
    {
        for (int p = 0; p < 4; ++p) measurePad(p, padMinute(Q[p]));
    }
    // A cell holds either one editor or a container with several, as in the row of windows, where
    // index 0 is the lower edge and 1 the upper. Without such an editor the result is null.
    QLineEdit *editor(int row, int column, int index = 0) const
    {
        QWidget *cell = params->cellWidget(row, column);
        if (auto *e = qobject_cast<QLineEdit *>(cell)) return e;
        return cell ? cell->findChildren<QLineEdit *>().value(index) : nullptr;
    }
    QAbstractButton *button(QWizard::WizardButton b) const { return wizard->button(b); }
    QString subtitle() const { return wizard->page(1)->subTitle(); }
    QString conc(int r, int c) const
    {
        return cellText(wizard->page(1)->findChild<QTableWidget *>("conc_matrix"), r, c);
    }
    QString vec(int r, int c) const { return cellText(wizard->page(1)->findChild<QTableWidget *>("calib_vecs"), r, c); }

    // The spy is declared after the wizard and is therefore destroyed before it. The plain
    // pointers below belong to the wizard and are renewed by make().
    std::unique_ptr<FakePadWizard> wizard;
    std::unique_ptr<QSignalSpy> requests;
    PadMeasurePage *page = nullptr;
    QTableWidget *table = nullptr;
    QTableWidget *params = nullptr;
};

} // namespace

TEST_F(PadWizard, ForwardModelGivesTheInverseSensitivities)
{
    make();
    ASSERT_FALSE(button(QWizard::NextButton)->isEnabled());
    measureAll();
    ASSERT_TRUE(button(QWizard::NextButton)->isEnabled());
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(wizard->currentId(), 1);
    ASSERT_TRUE(wizard->calibrated);

    const auto Si = inverse(S);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Rates are concentrations times S, so concentrations are rates times the inverse of
            // S. The weight of window j for element i is thus entry [j][i] of the inverse, scaled
            // by 100000.
            const double expected = 100000 * Si[j][i];
            EXPECT_NEAR(wizard->calibVectors[i][j], expected, 1e-4 * std::fabs(expected) + 1e-3) << i << j;
            EXPECT_EQ(vec(i, j), QString::number(static_cast<double>(wizard->calibVectors[i][j]), 'f', 2));
        }
    // With the site's background as the device background the background pad
    // assays as its own concentrations, and the testing matrix gives back every pad.
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(conc(r, j).toDouble(), Q[r][j], 0.011) << r << j;
    EXPECT_EQ(subtitle(), "Press \"Finish\" to upload results to the device.");
}

TEST_F(PadWizard, TestingMatrixKeepsItsFormula)
{
    make();
    // Pad corrections other than 1 and a background pad with content.
    editor(0, 3)->setText("1.10");
    editor(3, 3)->setText("0.90");
    measureAll();
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_TRUE(wizard->calibrated);
    EXPECT_FLOAT_EQ(wizard->corrections[0], 1.1f);
    EXPECT_FLOAT_EQ(wizard->corrections[3], 0.9f);

    // The background pad's assay, computed here from its window rates.
    double rate[3];
    for (int w = 0; w < 3; ++w) {
        rate[w] = 0; // the device background takes the site's away
        for (int e = 0; e < 3; ++e) rate[w] += Q[3][e] * S[e][w];
    }
    for (int j = 0; j < 3; ++j) {
        double a = 0;
        for (int w = 0; w < 3; ++w) a += wizard->calibVectors[j][w] * rate[w];
        // The assay is divided by the same scale of 100000 and is not allowed to fall below zero.
        a = std::max(0.0, a / 100000);
        for (int r = 0; r < 4; ++r) {
            // The background's corrected content is taken off its assay and the corrected pad
            // content is added. For the K pad and element K this is a - 0.9 * 1 + 1.1 * 8 = a +
            // 7.9. The correction is chosen by the column's element, not by the row's pad.
            const double t = a - 0.9 * Q[3][j] + wizard->corrections[j] * Q[r][j];
            EXPECT_NEAR(conc(r, j).toDouble(), t, 0.011) << r << j;
        }
    }
}

TEST_F(PadWizard, ParameterTableShowsAndReturnsTheMembers)
{
    make();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->rowCount(), 6);
    EXPECT_EQ(params->columnCount(), 4);
    const char *rows[] = {"K pad", "U pad", "Th pad", "Bg pad", "Rois.", "Device bg."};
    for (int r = 0; r < 6; ++r) EXPECT_EQ(params->verticalHeaderItem(r)->text(), rows[r]);
    EXPECT_EQ(params->horizontalHeaderItem(3)->text(), "Corr");
    EXPECT_EQ(editor(1, 1)->text(), "20.00");
    EXPECT_EQ(editor(2, 3)->text(), "1.00");
    EXPECT_EQ(editor(4, 0, 0)->text(), "1370.00");
    EXPECT_EQ(editor(4, 0, 1)->text(), "1570.00");
    EXPECT_EQ(editor(5, 2)->text(), "30.00");
    // Windows and device background have no correction, so their last cell can be neither edited
    // nor selected.
    for (int r : {4, 5}) EXPECT_EQ(params->item(r, 3)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(cellText(table, 3, 0), "Bg");
    EXPECT_EQ(qobject_cast<QSpinBox *>(table->cellWidget(0, 2))->value(), 600);

    editor(4, 1, 1)->setText("1900");
    // A negative device background is accepted, unlike an unfinished number.
    editor(5, 0)->setText("-12.5");
    float k[2], u[2], th[2], bg[3];
    page->getRois(k, u, th);
    page->getDeviceBg(bg);
    EXPECT_FLOAT_EQ(u[1], 1900);
    EXPECT_FLOAT_EQ(th[0], 2410);
    EXPECT_FLOAT_EQ(bg[0], -12.5f);

    // Save Parameters reads the table; the stored members are not touched.
    editor(0, 0)->setText("9.5");
    QTest::mouseClick(button(QWizard::CustomButton2), Qt::LeftButton);
    EXPECT_EQ(wizard->calls, QStringList{"saveCalibParams"});
    EXPECT_FLOAT_EQ(wizard->savedQ[0][0], 9.5f);
    // Saving leaves the stored value at 8 although the table says 9.5; the members take over the
    // table when Next is pressed.
    EXPECT_FLOAT_EQ(wizard->qMatrix[0][0], 8.0f);
}

TEST_F(PadWizard, HalfTypedNumbersHoldNext)
{
    make();
    measureAll();
    ASSERT_TRUE(button(QWizard::NextButton)->isEnabled());
    // Each text could be the beginning of a number but is not one yet. setText bypasses the
    // filtering that a validator applies to typed keys, so such states can be set directly.
    for (const char *text : {"", "-", "1e", "+"}) {
        editor(1, 2)->setText(text);
        EXPECT_FALSE(button(QWizard::NextButton)->isEnabled()) << text;
        // Next has to come back as soon as the number is complete, without measuring the pads
        // again.
        editor(1, 2)->setText("3");
        EXPECT_TRUE(button(QWizard::NextButton)->isEnabled()) << text;
    }
    editor(4, 2, 1)->setText("");
    EXPECT_FALSE(button(QWizard::NextButton)->isEnabled());
    editor(4, 2, 1)->setText("2810");
    EXPECT_TRUE(button(QWizard::NextButton)->isEnabled());
    // Beyond the validator's range holds Next too.
    editor(0, 3)->setText("101");
    EXPECT_FALSE(button(QWizard::NextButton)->isEnabled());
}

TEST_F(PadWizard, ButtonsDuringMeasurementAndOnTheResultPage)
{
    make();
    QAbstractButton *stab = button(QWizard::CustomButton1);
    QAbstractButton *save = button(QWizard::CustomButton2);
    EXPECT_EQ(stab->text(), "Stabilization");
    EXPECT_EQ(save->text(), "Save Parameters");
    EXPECT_TRUE(stab->isVisible());
    EXPECT_TRUE(save->isVisible());

    qobject_cast<QSpinBox *>(table->cellWidget(0, 2))->setValue(2);
    clickCell(table, 0, 3);
    // Stabilization is blocked while a pad is being measured, whereas saving the parameters stays
    // possible.
    EXPECT_FALSE(stab->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(button(QWizard::NextButton)->isEnabled());
    EXPECT_EQ(requests->count(), 1);
    emit wizard->spectrumData(live(padMinute(Q[0])));
    emit wizard->spectrumData(live(padMinute(Q[0])));
    EXPECT_TRUE(stab->isEnabled());
    ASSERT_EQ(requests->count(), 2);
    // The argument of the request tells start from stop. The second one, sent after the last of
    // the two spectra, is the stop.
    EXPECT_FALSE(requests->at(1).at(0).toBool());
    EXPECT_EQ(wizard->shown, 2);
    QTest::mouseClick(stab, Qt::LeftButton);
    EXPECT_EQ(wizard->calls, QStringList{"stabilization"});

    // The K pad is already complete with its two spectra, so only the other three are needed to
    // open Next.
    for (int p = 1; p < 4; ++p) measurePad(p, padMinute(Q[p]));
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    EXPECT_FALSE(stab->isVisible());
    EXPECT_FALSE(save->isVisible());
    QTest::mouseClick(button(QWizard::BackButton), Qt::LeftButton);
    EXPECT_TRUE(stab->isVisible());
    EXPECT_TRUE(save->isVisible());
    // The table is as the operator left it, and the next visit recomputes.
    EXPECT_EQ(editor(1, 1)->text(), "20.00");
    editor(3, 0)->setText("2");
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    // The edit made after going back has reached the member, so the result page does not work with
    // the values of the first visit.
    EXPECT_FLOAT_EQ(wizard->qMatrix[3][0], 2.0f);
}

struct BadPads {
    const char *name;
    // Pad whose spectra are spoilt. It is not used when samePads is set, as that case always
    // changes the U pad.
    int row;
    int channels;    // of that pad's spectra
    unsigned liveUs; // of each of its spectra
    bool samePads;   // the U pad measured as the K pad
};

class PadFailures : public PadWizard, public ::testing::WithParamInterface<BadPads> {};

// A successful calibration comes first, so the failure has to clear an existing success flag while
// leaving the shown vectors alone.
TEST_P(PadFailures, NoVectorsAndNotCalibrated)
{
    const BadPads b = GetParam();
    make();
    measureAll();
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_TRUE(wizard->calibrated);
    const QString shownBefore = vec(0, 0);
    QTest::mouseClick(button(QWizard::BackButton), Qt::LeftButton);

    if (b.samePads) {
        // Both the concentrations and the spectra of the U pad are made equal to the K pad's. Two
        // equal rows leave the system without a unique solution.
        for (int e = 0; e < 3; ++e) editor(1, e)->setText(QString::number(Q[0][e]));
        measurePad(1, padMinute(Q[0]));
    } else {
        // A length of 0 cuts the spectrum down to an empty one, while the other lengths keep it
        // whole.
        measurePad(b.row, padMinute(Q[b.row], std::max(b.channels, 1)).mid(0, b.channels), 10, b.liveUs);
    }
    // Unusable spectra still complete the measurement; the failure shows up only in the
    // calculation on the next page.
    ASSERT_TRUE(button(QWizard::NextButton)->isEnabled());
    QTest::mouseClick(button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(wizard->currentId(), 1);
    EXPECT_FALSE(wizard->calibrated);
    EXPECT_EQ(subtitle(), "Failed to find calibration vectors!");
    EXPECT_EQ(vec(0, 0), shownBefore);
    // Reads the three vectors as nine consecutive values. None may become infinite or NaN, even
    // with zero live time or equal pads.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite((&wizard->calibVectors[0][0])[i]));
}

// The 2048-channel case gives the K pad twice as many channels as the other pads, and NoLiveTime
// affects the background pad.
INSTANTIATE_TEST_SUITE_P(Pads, PadFailures,
                         ::testing::Values(BadPads{"SingularDesign", 1, 1024, 60000000, true},
                                           BadPads{"NoChannels", 2, 0, 60000000, false},
                                           BadPads{"TwoThousandChannels", 0, 2048, 60000000, false},
                                           BadPads{"NoLiveTime", 3, 1024, 0, false}),
                         [](const ::testing::TestParamInfo<BadPads> &i) { return std::string(i.param.name); });

TEST_F(PadWizard, WindowSizeIsKept)
{
    make();
    // 600 by 550 unless the pages need more room.
    EXPECT_EQ(wizard->height(), 550);
    EXPECT_GE(wizard->width(), 600);
    wizard->resize(900, 700);
    // Hiding the window is enough to store its size; the wizard need not be finished or destroyed.
    wizard->hide();
    EXPECT_EQ(QSettings().value("PadCalibration/size").toSize(), QSize(900, 700));
    make();
    EXPECT_EQ(wizard->size(), QSize(900, 700));
}

TEST_F(PadWizard, ClosingDuringAMeasurementEndsIt)
{
    make();
    qobject_cast<QSpinBox *>(table->cellWidget(2, 2))->setValue(5);
    clickCell(table, 2, 3);
    // One spectrum of the five requested, so the measurement is still running when the window
    // closes.
    emit wizard->spectrumData(live(padMinute(Q[2])));
    wizard->close();
    ASSERT_EQ(requests->count(), 2);
    // Closing must send the stop request, otherwise the device would be left measuring.
    EXPECT_FALSE(requests->at(1).at(0).toBool());
    // The partial sum is discarded, so a pad that was cut short does not count as measured.
    EXPECT_FALSE(page->spectrum(2));
}
