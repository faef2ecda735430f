// The spectrum graph: slot model, painting, zoom and read-out.

#include "spectrum/spec_graph.h"
#include "tests/spectrum/graph_test_util.h"
#include "tests/spectrum/qstring_print.h"

#include <QAction>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace graphtest;

namespace {

// A test starts with a shown widget and reaches it through three helpers: show() fills and enables
// a slot, paint() renders the widget, and column() turns a channel into a pixel column. column()
// uses the plot rectangle and the zoom window as they stand, so a test paints first and computes
// columns afterwards.
class Graph : public ::testing::Test {
protected:
    // Replaces the widget, so pointers, signal connections and rectangles taken from the previous
    // one no longer apply after the call. The assertion on exposure leaves only this helper when
    // it fails. The calling test carries on with a widget that was not exposed.
    void make(int channels, QSize size = QSize(900, 400), bool signedValues = false, int mode = 0)
    {
        g.reset(new specGraphWidget(nullptr, mode, channels, signedValues, true));
        g->resize(size);
        g->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    }
    // Runs before the test body. A test that needs another channel count, size or signed display
    // calls make() again and drops this widget.
    void SetUp() override { make(1024); }

    // Stores the counts, enables the slot, then calls displayGraph() so that the next paint
    // includes them. The vector may be shorter or longer than the channel count given to make();
    // the slot takes its length from the vector.
    void show(int slot, const QVector<int> &counts)
    {
        g->liveData(1000, 1000, counts, slot);
        g->spectEnable(slot, 1);
        g->displayGraph();
    }
    QImage paint()
    {
        QImage img = render(g.get());
        // With the variable set, each paint overwrites the same image file, so after a run it
        // holds the last picture painted. Filter to one test to look at its picture.
        if (qEnvironmentVariableIsSet("ORVANE_GRAPH_PNG")) img.save(qEnvironmentVariable("ORVANE_GRAPH_PNG"));
        return img;
    }
    // Pixel column of a channel in the last paint's plot.
    int column(double channel) const
    {
        // Scales the distance from zoomStart by the plot's pixel span. With a span of 800 and the
        // window 0 to 1024, channel 300 gives 300 * 800 / 1024 = 234.4, so the column is left +
        // 234. zoomEnd must differ from zoomStart. QRect::right() is left + width - 1, so the span
        // is one less than the width.
        const QRect r = g->plotRect();
        return r.left() + static_cast<int>((channel - g->zoomStart) * (r.right() - r.left()) /
                                           (g->zoomEnd - g->zoomStart));
    }

    std::unique_ptr<specGraphWidget> g;
};

// --- slot model -------------------------------------------------------------

TEST_F(Graph, LiveDataKeepsAtMost16001Channels)
{
    // Slot -1 is accepted, and on a new widget the counts land in slot 0. Of the 17000 values
    // offered, those at indices 0 to 16000 are kept, in the integer array and the float array
    // alike.
    g->liveData(1, 2, QVector<int>(17000, 3), -1);
    EXPECT_EQ(g->spect[0].channels, 16001);
    EXPECT_EQ(g->spect[0].data[16000], 3);
    EXPECT_EQ(g->spect[0].fdata[16000], 3.0f);
    EXPECT_EQ(g->spect[0].liveTime, 1);
    EXPECT_EQ(g->spect[0].clockTime, 2);
}

// A shorter spectrum after a longer one, whichever way the longer one came in,
// leaves no counts of it in the channels past its end.
TEST_F(Graph, AShorterSpectrumLeavesNoCountsOfTheLongerOne)
{
    // Four ways to put 4096 channels into a slot: integer counts, float counts, a ready record and
    // a copy from another slot. They run in slots 1 to 4, so slot 9, the source of the copy, is
    // never one of the targets.
    const std::function<void(int)> longer[] = {
        [this](int s) { g->liveData(1, 1, QVector<int>(4096, 7), s); },
        [this](int s) { g->liveData(1, 1, QVector<float>(4096, 7.5f), s); },
        [this](int s) {
            auto rec = std::make_unique<TGraphSpectrum>();
            rec->channels = 4096;
            std::fill(rec->data, rec->data + 4096, 7);
            g->showSpectrum(s, rec.get(), nullptr);
        },
        [this](int s) {
            g->liveData(1, 1, QVector<int>(4096, 7), 9);
            g->spectCopy(9, s);
        },
    };
    for (size_t i = 0; i < std::size(longer); ++i) {
        const int slot = static_cast<int>(i) + 1;
        longer[i](slot);
        g->liveData(1, 1, QVector<int>(1024, 2), slot);
        const TGraphSpectrum &t = g->spect[slot];
        EXPECT_EQ(t.data[1023], 2) << i;
        // The number of zeros must equal the length of the tail, so a single leftover 7 fails it.
        // data and fdata are separate arrays, and clearing one does not prove that the other was
        // cleared.
        EXPECT_EQ(std::count(t.data + 1024, t.data + GRAPH_MAX_CHANNELS, 0), GRAPH_MAX_CHANNELS - 1024) << i;
        EXPECT_EQ(std::count(t.fdata + 1024, t.fdata + GRAPH_MAX_CHANNELS, 0.0f), GRAPH_MAX_CHANNELS - 1024) << i;
        // Clearing reaches the end of the array as well, not just the 1024 channels in use.
        g->clearData(specGraphWidget::SPECTRA);
        EXPECT_EQ(std::count(t.data, t.data + GRAPH_MAX_CHANNELS, 0), GRAPH_MAX_CHANNELS) << i;
    }
}

TEST_F(Graph, LiveDataOfAnotherSlotWaitsForDisplayGraph)
{
    // Slot 3 is enabled and displayed before the first picture is taken, so its new counts are the
    // one thing that can change the picture later.
    show(0, spectrumWith(1024, 10, {{300, 500, 10}}));
    g->spectEnable(3, 1);
    g->displayGraph();
    const QImage before = paint();
    g->liveData(1, 1, spectrumWith(1024, 10, {{700, 900, 10}}), 3);
    EXPECT_EQ(g->currentSpect, 0);
    // Background 10 plus a line of 900 makes 910 at the line's centre. Slot 0 still has its
    // background of 10 there, so the counts went to the slot named and not to the current one.
    EXPECT_EQ(g->spect[3].data[700], 910);
    EXPECT_EQ(g->spect[0].data[700], 10);
    // The counts are already stored at this point, but the picture stays as it was until
    // displayGraph() is called.
    EXPECT_EQ(paint(), before);
    g->displayGraph();
    EXPECT_NE(paint(), before);
}

TEST_F(Graph, LiveDataClearsPeaksUnlessKept)
{
    XP_peak pk{};
    pk.position = 100;
    g->setPeaks(&pk, 1);
    g->liveData(0, 0, QVector<int>(1024, 1), -1);
    EXPECT_EQ(g->peaks().count, 0);
    g->setPeaks(&pk, 1);
    g->setKeepPeaks(true);
    g->liveData(0, 0, QVector<int>(1024, 1), -1);
    EXPECT_EQ(g->peaks().count, 1);
}

TEST_F(Graph, LiveDataCalibrationFollowsThePreviousChannelCount)
{
    // The slope comes from the count the slot had before the call: 3072 / 512 = 6. The new count
    // would give 3072 / 1024 = 3. The channel count itself is then updated, and the FWHM set
    // earlier is kept.
    g->spect[2].channels = 512;
    g->spect[2].fwhm = 7.5f;
    g->liveData(0, 0, QVector<int>(1024, 1), 2);
    EXPECT_FLOAT_EQ(g->spect[2].a3[1], 6.0f);
    EXPECT_EQ(g->spect[2].channels, 1024);
    EXPECT_FLOAT_EQ(g->spect[2].fwhm, 7.5f);
}

TEST_F(Graph, FloatLiveDataTruncatesTowardZero)
{
    // NaN becomes 0 and 3e10 is held at INT_MAX. A plain cast of either to int is undefined in
    // C++, so the conversion has to treat them before casting.
    g->liveData(0, 0, QVector<float>{1.9f, -1.9f, std::nanf(""), 3e10f}, 1);
    EXPECT_EQ(g->spect[1].channels, 4);
    EXPECT_EQ(g->spect[1].data[0], 1);
    EXPECT_EQ(g->spect[1].data[1], -1);
    EXPECT_EQ(g->spect[1].data[2], 0);
    EXPECT_EQ(g->spect[1].data[3], INT_MAX);
}

TEST_F(Graph, ShowSpectrumGivesARecordWithoutSlopeTheNominalCalibration)
{
    auto rec = std::make_unique<TGraphSpectrum>();
    // With the record zeroed, a3[1] is 0, which makes showSpectrum() fill in 3072 / 1024 = 3. It
    // writes the slope into the caller's record as well as into the slot. The live time of
    // 5000000000 does not fit in 32 bits and must come through whole.
    std::memset(rec.get(), 0, sizeof *rec);
    rec->channels = 1024;
    rec->data[5] = 42;
    rec->liveTime = 5000000000LL;
    g->showSpectrum(4, rec.get(), nullptr);
    EXPECT_FLOAT_EQ(rec->a3[1], 3.0f);
    EXPECT_FLOAT_EQ(g->spect[4].a3[1], 3.0f);
    EXPECT_EQ(g->spect[4].fdata[5], 42.0f);
    EXPECT_EQ(g->spect[4].liveTime, 5000000000LL);
    EXPECT_EQ(g->spect[4].enabled, 1);
    EXPECT_EQ(g->currentSpect, 4);
    EXPECT_EQ(g->numChannels(), 1024);
    // A slot handed back to itself survives.
    g->showSpectrum(4, &g->spect[4], nullptr);
    // Source and target are the same memory here. Clearing the slot before copying from the record
    // would lose the 42.
    EXPECT_EQ(g->spect[4].data[5], 42);
}

TEST_F(Graph, ShowSpectrumFromASpectrumKeepsItsFullTimes)
{
    // The constructor's times are left at 0 and the 64-bit setters supply values above 4294967295,
    // which a 32-bit path would cut short. The neutron count travels as a dynamic property of the
    // object. The slope expected below is 3072 / 256 = 12.
    auto s = std::make_shared<Spectrum>(QVector<int>(256, 7), 0u, 0u, 0u, 0u, 8.25f);
    s->setLiveTime64(6000000000ULL);
    s->setClockTime64(6100000000ULL);
    s->setProperty("neutrons", 3);
    // Set beforehand so that the check for 0 further down shows that the call resets the flag.
    g->spect[6].negative_values = 1;
    g->showSpectrum(6, s, nullptr);
    const TGraphSpectrum &t = g->spect[6];
    EXPECT_EQ(t.liveTime, 6000000000LL);
    EXPECT_EQ(t.clockTime, 6100000000LL);
    EXPECT_EQ(t.channels, 256);
    EXPECT_FLOAT_EQ(t.fwhm, 8.25f);
    EXPECT_EQ(t.neutrons, 3);
    EXPECT_FLOAT_EQ(t.a3[1], 12.0f);
    EXPECT_EQ(t.negative_values, 0);
    EXPECT_EQ(g->numChannels(), 256);
    EXPECT_EQ(g->currentSpect, 6);
}

TEST_F(Graph, ClearDataByBits)
{
    show(0, QVector<int>(1024, 5));
    XP_peak pk{};
    g->setPeaks(&pk, 1);
    // Bit 2 removes the peaks and leaves the counts. Without an argument both go, while the slot
    // keeps its channel count and stays enabled.
    g->clearData(2);
    EXPECT_EQ(g->peaks().count, 0);
    EXPECT_EQ(g->spect[0].data[10], 5);
    g->setPeaks(&pk, 1);
    g->clearData();
    EXPECT_EQ(g->peaks().count, 0);
    EXPECT_EQ(g->spect[0].data[10], 0);
    EXPECT_EQ(g->spect[0].channels, 1024);
    EXPECT_EQ(g->spect[0].enabled, 1);
}

TEST_F(Graph, InfoLabelsAndCaptions)
{
    // The panel returns the three labels in reverse order. A list of two is ignored as a whole, so
    // the earlier labels stay.
    g->setInfoLabels(4, {"value", "", "time"});
    EXPECT_EQ(g->infoPanel(4), QStringList({"time", "", "value"}));
    g->setInfoLabels(4, {"a", "b"});
    EXPECT_EQ(g->infoPanel(4), QStringList({"time", "", "value"}));
    g->setXCaption("x", 12);
    g->setYCaption("y", 12);
    g->setInfoPanel("a", "b", "c", 10);
    // Index 12 is past the ten slots, so the captions set with it must reach none of them, and the
    // default y caption stays in slot 0.
    for (int s = 0; s < 10; ++s) EXPECT_EQ(g->xCaption(s), QString());
    EXPECT_EQ(g->yCaption(0), QString("cnts"));
    specGraphWidget si(nullptr, 0, 1024, true, false);
    EXPECT_EQ(si.yCaption(9), QString("10-3SI"));
}

TEST_F(Graph, PeakOverlayHoldsAtMost50)
{
    // 60 peaks are offered and the first 50 are kept in order, so the last one stored has index 49
    // and position 490.
    std::vector<XP_peak> list(60);
    for (int i = 0; i < 60; ++i) {
        list[i] = XP_peak{};
        list[i].position = 10.0f * i;
        list[i].area = i;
        list[i].doublet = i % 2;
    }
    g->setPeaks(list.data(), list.size());
    EXPECT_EQ(g->peaks().count, 50);
    EXPECT_FLOAT_EQ(g->peaks().peak[49].position, 490.0f);
    EXPECT_FLOAT_EQ(g->peaks().peak[3].area, 3.0f);
    EXPECT_EQ(g->peaks().peak[3].doublet, 1);
    // The cast picks the overload that takes a list, since setPeaks() also accepts a graph_peaks
    // pointer. A null list leaves the 50 stored peaks in place.
    g->setPeaks(static_cast<const XP_peak *>(nullptr), 3);
    EXPECT_EQ(g->peaks().count, 50);

    graph_peaks prepared;
    // Every byte is filled, so no name in the struct has an end. The call must cut the count from
    // 1000 to 50 and put a zero at index 31 of the name.
    std::memset(&prepared, 'x', sizeof prepared);
    prepared.count = 1000;
    g->setPeaks(&prepared);
    EXPECT_EQ(g->peaks().count, 50);
    EXPECT_EQ(g->peaks().peak[0].name[31], 0);
}

TEST_F(Graph, SlotsOutsideTheTenAreRefused)
{
    show(0, QVector<int>(1024, 5));
    auto before = std::make_unique<TGraphSpectrum[]>(10);
    // A byte copy of the ten records, compared after the loop, so a change to any field of any
    // slot shows, including fields the test does not name.
    std::memcpy(before.get(), g->spect, sizeof g->spect);
    auto rec = std::make_unique<TGraphSpectrum>();
    std::memset(rec.get(), 0, sizeof *rec);
    rec->channels = 10;
    auto s = std::make_shared<Spectrum>(QVector<int>(10, 1), 0u, 0u, 0u, 0u, 0.0f);
    // -1 is left out because liveData() accepts it as a slot. The values cover both sides of the
    // range and the extremes of int, where arithmetic on the index could overflow before it is
    // checked. For setXCaption() the negative ones turn into very large unsigned indices.
    for (int slot : {-2, 10, 11, 1000, INT_MAX, INT_MIN}) {
        g->liveData(1, 1, QVector<int>(10, 9), slot);
        g->liveData(1, 1, QVector<float>(10, 9), slot);
        g->setFwhm(1, slot);
        g->spectEnable(slot, 1);
        g->spectClear(slot);
        g->spectCopy(slot, 0);
        g->spectCopy(0, slot);
        g->spectFloat2Int(slot);
        g->showSpectrum(slot, rec.get(), nullptr);
        g->showSpectrum(slot, s, nullptr);
        g->setInfoLabels(slot, {"a", "b", "c"});
        g->setXCaption("x", static_cast<size_t>(slot));
    }
    EXPECT_EQ(std::memcmp(before.get(), g->spect, sizeof g->spect), 0);
    EXPECT_EQ(g->currentSpect, 0);
}

TEST_F(Graph, SpectCopyCopiesTheWholeRecord)
{
    show(1, QVector<int>(300, 4));
    // These fields are set directly on the record, so the byte comparison also covers values that
    // did not come in through liveData().
    g->spect[1].a3[0] = 1.5f;
    g->spect[1].info_labels = 1;
    g->spectCopy(1, 7);
    EXPECT_EQ(std::memcmp(&g->spect[1], &g->spect[7], sizeof(TGraphSpectrum)), 0);
}

// --- scale and menu ---------------------------------------------------------

struct ScaleCase {
    // The number of values is also the channel count the widget is made with.
    QVector<float> values;
    bool signedDisplay;
    // The step expected from stepInEffect(), which lies between 0 and 30.
    int step;
};

TEST_F(Graph, AutomaticScaleStep)
{
    // The expected steps fit a 1-2-5 series with three steps to a decade: full scale 0.5 is step
    // 8, 50 is step 14 and 1000 is step 18. The -40 goes by its magnitude and takes 50. For 1e9
    // the series stops at its last step, 30.
    const ScaleCase cases[] = {
        {{0, 700, 3}, false, 18},       // 500 < 700 <= 1000: full scale 1000
        {{0.1f, 0.3f}, false, 8},       // full scale 0.5, shown as 5 tenths
        {{0, 0, 0}, false, 0},
        {{-40, 10, 3}, true, 14},       // the negative value of largest magnitude decides
        {{1e9f}, false, 30},
    };
    for (const ScaleCase &c : cases) {
        // A new widget for each case, so neither the step nor the sign mode of the previous case
        // carries over. The step is read after a paint.
        make(c.values.size(), QSize(900, 400), c.signedDisplay);
        g->liveData(0, 0, c.values, 0);
        g->spectEnable(0, 1);
        g->displayGraph();
        paint();
        EXPECT_EQ(g->stepInEffect(), c.step) << c.values.front();
    }
}

TEST_F(Graph, ScaleStepsStayInTheirRange)
{
    // Empty channels put the automatic scale at step 0, the lower end. scaleUp() moves to a
    // smaller index and scaleDown() to a larger one, so scaleUp() must stay at 0 here and 40 calls
    // of scaleDown() must stop at 30. Index -1 stands for the automatic scale.
    show(0, QVector<int>(1024, 0));
    paint();
    ASSERT_EQ(g->stepInEffect(), 0);
    g->scaleUp();
    paint();
    EXPECT_EQ(g->scaleIndex(), 0);
    for (int i = 0; i < 40; ++i) {
        g->scaleDown();
        paint();
    }
    EXPECT_EQ(g->scaleIndex(), 30);
    g->scaleUp();
    EXPECT_EQ(g->scaleIndex(), 29);
    g->autoScale();
    EXPECT_EQ(g->scaleIndex(), -1);
}

TEST_F(Graph, ZoomFullReportsIconsBeforeTheExtent)
{
    // Both handlers append to one list, so the comparison checks the order and also that each
    // signal came exactly once.
    QStringList order;
    QObject::connect(g.get(), &specGraphWidget::sendZoomIcons, [&] { order << "icons"; });
    QObject::connect(g.get(), &specGraphWidget::sendZoomExtEvent, [&] { order << "extent"; });
    g->zoomFull();
    EXPECT_EQ(order, QStringList({"icons", "extent"}));
    EXPECT_TRUE(g->zoomMode);
}

TEST_F(Graph, MenuScaleEntriesToggle)
{
    QAction *linear = nullptr, *log = nullptr, *kev = nullptr;
    // The entries are found by their menu text, so changing a text makes the assertion below fail
    // before a null action is used.
    for (QAction *a : g->findChildren<QAction *>()) {
        if (a->text() == "Linear scale") linear = a;
        if (a->text() == "Logarithmic scale") log = a;
        if (a->text() == "KeV") kev = a;
    }
    ASSERT_TRUE(linear && log && kev);
    // Triggering the entry that is already checked switches to the other scale: each of the two
    // entries toggles the mode, and the check marks follow logScale.
    linear->trigger();
    EXPECT_EQ(g->logScale, 1);
    EXPECT_FALSE(linear->isChecked());
    EXPECT_TRUE(log->isChecked());
    log->trigger();
    EXPECT_EQ(g->logScale, 0);
    EXPECT_TRUE(linear->isChecked());
    kev->trigger();
    EXPECT_TRUE(g->energyAxis);
    EXPECT_TRUE(kev->isChecked());
}

// --- painting ---------------------------------------------------------------

TEST_F(Graph, PaintsAxesSpectrumAndPeakAtTheirChannels)
{
    // Background 20 plus a line of 680 gives 700 counts at channel 300, which the automatic scale
    // shows on a full scale of 1000.
    show(0, spectrumWith(1024, 20, {{300, 680, 12}}));
    QImage img = paint();
    const QRect r = g->plotRect();
    ASSERT_GT(r.width(), 700);
    ASSERT_GT(r.height(), 250);

    // Border lines along the left and the bottom of the plot.
    auto border = [](QRgb p) { return qGray(p) < 190; };
    EXPECT_GT(countOf(img, QRect(r.left() - 1, r.top(), 1, r.height()), border), r.height() * 9 / 10);
    EXPECT_GT(countOf(img, QRect(r.left(), r.bottom() + 1, r.width(), 1), border), r.width() * 9 / 10);
    // Tick labels left of the axis and below it.
    EXPECT_GT(countPainted(img, QRect(0, r.top(), r.left() - 9, r.height())), 20);
    EXPECT_GT(countPainted(img, QRect(r.left(), r.bottom() + 8, r.width(), 16)), 50);

    // 700 counts of a full scale of 1000 reach 70 % of the plot height.
    const int x = column(300);
    // With a plot 300 pixels high, 0.7 * 300 = 210, so the line's top is expected 210 pixels above
    // the row just below the plot. Three pixels of tolerance cover rounding and the outline.
    const int expected = r.bottom() + 1 - static_cast<int>(0.7 * r.height());
    const int top = topOf(img, x, r.top(), r.bottom(), greenish);
    EXPECT_NEAR(top, expected, 3);
    // Background channels stay low.
    EXPECT_GT(topOf(img, column(800), r.top(), r.bottom(), greenish), r.bottom() - 10);

    // The peak marker stands above the peak's own column.
    XP_peak pk{};
    pk.position = 300;
    // Amplitude 680 on a background of 20 puts the peak's top at the same 700 counts as the
    // spectrum line under it.
    pk.amplitude = 680;
    pk.fwhm = 12;
    pk.left = 285;
    pk.right = 315;
    pk.bg_a0 = 20;
    pk.energy = 900;
    g->setPeaks(&pk, 1);
    img = paint();
    auto marker = [](QRgb p) { return std::abs(qRed(p) - 255) + std::abs(qGreen(p) - 104) + std::abs(qBlue(p) - 93) < 30; };
    // Searches 11 columns around the peak, from 31 to 5 pixels above the top of the line. The same
    // colour must be absent around channel 600, where there is no peak.
    EXPECT_GT(countOf(img, QRect(x - 5, top - 31, 11, 27), marker), 10);
    EXPECT_EQ(countOf(img, QRect(column(600) - 5, 0, 11, img.height()), marker), 0);
}

// Rows holding a horizontal run of peak-marker pixels (label underlines) in the columns.
std::vector<int> underlineRows(const QImage &img, int x0, int x1)
{
    // Accepts a pixel when its three colour differences from (255, 104, 93) add up to less than
    // 30, which lets slightly blended pixels through. Rows with fewer than 15 such pixels are left
    // out. The result runs from top to bottom, so the difference of neighbouring entries is the
    // distance between two labels.
    auto marker = [](QRgb p) { return std::abs(qRed(p) - 255) + std::abs(qGreen(p) - 104) + std::abs(qBlue(p) - 93) < 30; };
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
        if (countOf(img, QRect(x0, y, x1 - x0 + 1, 1), marker) >= 15) rows.push_back(y);
    return rows;
}

// The limits lie 12 channels to either side, and width 8 and background 20 match the spectra the
// label test draws. Fields not set here are zero.
XP_peak peakAt(float position, float amplitude)
{
    XP_peak pk{};
    pk.position = position;
    pk.amplitude = amplitude;
    pk.fwhm = 8;
    pk.left = position - 12;
    pk.right = position + 12;
    pk.bg_a0 = 20;
    return pk;
}

TEST_F(Graph, OverlappingPeakLabelsAreLiftedOrDropped)
{
    // Measures the text height of the widget's font at 8 points on a one-pixel image. The lift
    // between two labels is expected as a multiple of this height, so the test holds whatever font
    // the system supplies.
    QFont f = g->font();
    f.setPointSize(8);
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter pp(&probe);
    pp.setFont(f);
    const int h = pp.fontMetrics().height();
    pp.end();

    // Two lines four channels apart: their labels would overlap, so the
    // second one goes up by twice the text height.
    show(0, spectrumWith(1024, 20, {{400, 300, 8}, {404, 300, 8}}));
    const XP_peak two[] = {peakAt(400, 280), peakAt(404, 280)};
    g->setPeaks(two, 2);
    QImage img = paint();
    const std::vector<int> rows = underlineRows(img, column(380), column(424));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1] - rows[0], 2 * h);

    // A line reaching nearly to the top leaves no room for a label: the
    // peak keeps its shape but has no marker.
    show(0, spectrumWith(1024, 20, {{400, 970, 8}}));
    // 950 on a background of 20 is 970 of a full scale of 1000, which leaves about 3 % of the plot
    // height above the peak.
    const XP_peak high = peakAt(400, 950);
    g->setPeaks(&high, 1);
    img = paint();
    EXPECT_TRUE(underlineRows(img, column(380), column(424)).empty());
    // Looks for reddish pixels, with red above blue by more than 60 and above green by more than
    // 30, to show that the peak itself is still drawn between channels 396 and 404.
    auto shape = [](QRgb p) { return qRed(p) - qBlue(p) > 60 && qRed(p) - qGreen(p) > 30; };
    EXPECT_GT(countOf(img, QRect(column(396), 0, column(404) - column(396), img.height()), shape), 20);
}

TEST_F(Graph, LogScaleShowsSingleCountsAboveEmptyChannels)
{
    // Zeros in the lower half, ones in the upper half, and a single 1000 that sets the full scale.
    // On the logarithmic axis the ones must stand clear of the bottom while the zeros must not.
    QVector<int> v(1024, 0);
    for (int i = 512; i < 1024; ++i) v[i] = 1;
    v[900] = 1000;
    show(0, v);
    g->scaleLog();
    const QImage img = paint();
    const QRect r = g->plotRect();
    const int ones = topOf(img, column(700), r.top(), r.bottom(), greenish);
    const int zeros = topOf(img, column(200), r.top(), r.bottom(), greenish);
    // topOf() can give -1 for a column without a match. Being above 0 rules that out for the ones,
    // and for the zeros -1 is as good as a top on the last row.
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, r.bottom() - 10);
    EXPECT_TRUE(zeros == -1 || zeros >= r.bottom() - 1) << zeros;
    // On the linear axis one count of a full scale of 1000 is below a pixel.
    g->scaleLog();
    const QImage lin = paint();
    const int linOnes = topOf(lin, column(700), r.top(), r.bottom(), greenish);
    EXPECT_TRUE(linOnes == -1 || linOnes > r.bottom() - 3) << linOnes;
}

TEST_F(Graph, LogScaleOfOnlyOnesHasHeight)
{
    // The logarithm of 1 is 0, so a scale taken from the logarithm of the maximum alone would have
    // no height. The ones must reach the upper tenth of the plot.
    show(0, QVector<int>(1024, 1));
    g->scaleLog();
    const QImage img = paint();
    const QRect r = g->plotRect();
    const int top = topOf(img, column(500), r.top(), r.bottom(), greenish);
    EXPECT_GE(top, r.top());
    EXPECT_LT(top, r.top() + r.height() / 10);
}

TEST_F(Graph, TwoSlotsInPolygonModeEachDrawOnlyTheirOwnSpectrum)
{
    make(1024, QSize(640, 400));
    show(0, spectrumWith(1024, 5, {{200, 900, 10}}));
    show(1, spectrumWith(1024, 5, {{700, 900, 10}}));
    const QImage img = paint();
    const QRect r = g->plotRect();
    // Fewer than three pixels to a channel, the limit below which the spectrum is drawn as a
    // polygon. BarsWhenBinsAreWide asserts the other side of it.
    ASSERT_LT(r.width(), 1024 * 3);
    // Three columns wide, over the middle half of the plot height. A peak of about 905 on a full
    // scale of 1000 passes through the whole strip, while the other slot's background of 5 stays
    // far below it.
    const QRect aboveSlot1Peak(column(700) - 1, r.top() + r.height() / 4, 3, r.height() / 2);
    const QRect aboveSlot0Peak(column(200) - 1, r.top() + r.height() / 4, 3, r.height() / 2);
    EXPECT_EQ(countOf(img, aboveSlot1Peak, greenish), 0);
    EXPECT_GT(countOf(img, aboveSlot1Peak, blueish), 50);
    EXPECT_GT(countOf(img, aboveSlot0Peak, greenish), 50);
    EXPECT_EQ(countOf(img, aboveSlot0Peak, blueish), 0);
}

TEST_F(Graph, BarsWhenBinsAreWide)
{
    make(100, QSize(900, 400));
    QVector<int> v(100, 0);
    // Even channels hold 100 and odd ones 0. At half height a bar must cover channel 10 and leave
    // its neighbour 11 free, so a bar that spills into the next bin shows.
    for (int i = 0; i < 100; i += 2) v[i] = 100;
    show(0, v);
    const QImage img = paint();
    const QRect r = g->plotRect();
    ASSERT_GE((r.right() - r.left()) / 100.0, 3.0);
    const int row = r.top() + r.height() / 2;
    EXPECT_TRUE(greenish(img.pixel(column(10), row)));
    EXPECT_FALSE(greenish(img.pixel(column(11), row)));
}

TEST_F(Graph, SignedDisplayDrawsAboutTheMiddle)
{
    make(100, QSize(900, 400), true);
    QVector<float> v(100, 0);
    for (int i = 10; i < 30; ++i) v[i] = 30;
    for (int i = 60; i < 80; ++i) v[i] = -30;
    g->liveData(0, 0, v, 0);
    g->spectEnable(0, 1);
    g->displayGraph();
    const QImage img = paint();
    const QRect r = g->plotRect();
    // Zero lies at half height on a signed display. The strips below stop three pixels short of
    // it, so a line drawn at zero is not counted as part of the spectrum.
    const int middle = r.top() + r.height() / 2;
    EXPECT_GT(countOf(img, QRect(column(20), r.top(), 1, middle - r.top() - 3), greenish), 10);
    EXPECT_GT(countOf(img, QRect(column(70), middle + 3, 1, r.bottom() - middle - 3), greenish), 10);
    EXPECT_EQ(countOf(img, QRect(column(70), r.top(), 1, middle - r.top() - 3), greenish), 0);
}

TEST_F(Graph, NoChannelsDrawsNothing)
{
    // With no channels there is nothing to divide the plot by, and the paint must still complete.
    // The colour is matched exactly, with tolerance 0.
    make(0);
    g->displayGraph();
    const QImage img = paint();
    EXPECT_EQ(countNear(img, img.rect(), QColor(255, 254, 232), 0), 0);
}

// --- zoom and read-out ------------------------------------------------------

TEST_F(Graph, SelectionNarrowerThanTenChannelsWorthIsIgnored)
{
    show(0, QVector<int>(1024, 5));
    paint();
    const QRect r = g->plotRect();
    const int y = r.center().y();
    g->zoomExtent();
    ASSERT_TRUE(g->zoomMode);
    // Nine pixels are one short of the limit at full width. The selection is dropped, yet it ends
    // the zoom mode, so zoomExtent() has to be called again before the next drag.
    drag(g.get(), QPoint(r.left() + 100, y), QPoint(r.left() + 109, y));
    EXPECT_FALSE(g->zoomMode);
    paint();
    EXPECT_EQ(g->zoomStart, 0);
    EXPECT_EQ(g->zoomEnd, 1024);

    // Connected after the ignored drag, so the counters hold the signals of the accepted one
    // alone.
    int adjusted = 0, extents = 0;
    QObject::connect(g.get(), &specGraphWidget::sendAdjustScrollBar, [&] { ++adjusted; });
    QObject::connect(g.get(), &specGraphWidget::sendZoomExtEvent, [&] { ++extents; });
    g->zoomExtent();
    drag(g.get(), QPoint(r.left() + 100, y), QPoint(r.left() + 110, y));
    EXPECT_EQ(extents, 1);
    paint();
    EXPECT_EQ(adjusted, 1);
    // Ten pixels are about twelve channels here; the window keeps 1/64 of them.
    const double perPx = 1024.0 / (r.right() - r.left());
    EXPECT_NEAR(g->zoomStart, 100 * perPx, 1.01);
    EXPECT_EQ(g->zoomEnd - g->zoomStart, 16);
    EXPECT_FLOAT_EQ(g->zoomWidth, 1.0f / 64);
}

TEST_F(Graph, RepeatedSelectionsFromTheLeftEdgeEachZoom)
{
    show(0, QVector<int>(1024, 5));
    paint();
    const QRect r = g->plotRect();
    const int y = r.center().y();
    const int w = r.right() - r.left();
    for (int round = 1; round <= 2; ++round) {
        g->zoomExtent();
        // The drag starts 20 pixels left of the plot and must count as starting at its edge. It
        // ends at half the width, so the window goes from 1024 to 512 channels in the first round
        // and to 256 in the second.
        drag(g.get(), QPoint(r.left() - 20, y), QPoint(r.left() + w / 2, y));
        paint();
        EXPECT_EQ(g->zoomStart, 0);
        EXPECT_NEAR(g->zoomEnd, 1024 >> round, 2) << round;
        EXPECT_NEAR(g->zoomWidth, 1.0 / (1 << round), 0.01);
    }
}

TEST_F(Graph, SelectionThresholdGrowsWithTheZoom)
{
    show(0, QVector<int>(1024, 5));
    // The three fields describe one window and are set together: 256 of 1024 channels is a width
    // of 0.25. The pixel limit is 10 / 0.25 = 40, so a drag of 39 is ignored and one of 40 zooms.
    g->zoomStart = 0;
    g->zoomEnd = 256;
    g->zoomWidth = 0.25f;
    g->displayGraph();
    paint();
    const QRect r = g->plotRect();
    const int y = r.center().y();
    g->zoomExtent();
    drag(g.get(), QPoint(r.left() + 50, y), QPoint(r.left() + 89, y));
    paint();
    EXPECT_EQ(g->zoomEnd, 256);
    g->zoomExtent();
    drag(g.get(), QPoint(r.left() + 50, y), QPoint(r.left() + 90, y));
    paint();
    EXPECT_LT(g->zoomEnd, 256);
}

TEST_F(Graph, WheelZoomsAboutThePointerWithinLimits)
{
    show(0, QVector<int>(1024, 5));
    paint();
    const QRect r = g->plotRect();
    // Zooming out from the full width must change nothing, however often the wheel turns.
    for (int i = 0; i < 10; ++i) wheel(g.get(), r.center(), -120);
    EXPECT_FLOAT_EQ(g->zoomWidth, 1.0f);
    EXPECT_EQ(g->zoomStart, 0);
    EXPECT_EQ(g->zoomEnd, 1024);

    // One notch at the right edge narrows the width to 0.7 and keeps the channel under the
    // pointer. The start moves to 0.3 * 1024 = 307.2, cut to 307, and the end stays at 1024.
    wheel(g.get(), QPoint(r.right(), r.center().y()), 120);
    EXPECT_NEAR(g->zoomWidth, 0.7, 1e-6);
    EXPECT_NEAR(g->scrollPos, 0.3, 1e-6);
    EXPECT_EQ(g->zoomStart, 307);
    EXPECT_EQ(g->zoomEnd, 1024);

    // The width would fall far below 1/64 after 30 more notches at 0.7 each. It stops there, which
    // is 16 of 1024 channels.
    for (int i = 0; i < 30; ++i) wheel(g.get(), QPoint(r.left(), r.center().y()), 120);
    EXPECT_FLOAT_EQ(g->zoomWidth, 1.0f / 64);
    EXPECT_GE(g->zoomStart, 0);
    EXPECT_GE(g->zoomEnd - g->zoomStart, 16);
    EXPECT_LE(g->zoomEnd, 1024);
}

TEST_F(Graph, ReadOutUsesTheRoundedChannel)
{
    make(1024, QSize(1400, 400));
    show(0, spectrumWith(1024, 3, {}));
    g->spect[0].a3[0] = 0;
    g->spect[0].a3[1] = 3;
    g->spect[0].a3[2] = 0;
    g->displayGraph();
    paint();
    const QRect r = g->plotRect();
    // Points at channel 220.4. The energy must come from the rounded channel, 220 * 3 = 660, and
    // not from the position itself, which would give 661.
    const int x = static_cast<int>(std::lround(r.left() + 220.4 * (r.right() - r.left()) / 1024));
    moveTo(g.get(), QPoint(x, r.center().y()));
    EXPECT_EQ(g->cursorChannel(), 220);
    EXPECT_EQ(g->cursorEnergy(), 660);
    EXPECT_EQ(g->cursorValue(), 3);
    // Beyond the plot the read-out stays at its edge.
    moveTo(g.get(), QPoint(r.right() + 50, r.center().y()));
    // At the edge the channel reads 1024, one past the last index of the counts, and the value
    // must still be that of a channel that exists.
    EXPECT_EQ(g->cursorChannel(), 1024);
    EXPECT_EQ(g->cursorValue(), 3);
}

TEST_F(Graph, ReadOutOf255ChannelsUsesTheSquareLaw)
{
    make(255, QSize(1000, 400));
    show(0, QVector<int>(255, 1));
    // A slope of 11 would make channel 128 read 1408. With 255 channels the slope is not used: the
    // energy is channel * channel * 3 / 64, so 128 gives 768 and 64 gives 192.
    g->spect[0].a3[1] = 11;
    g->displayGraph();
    paint();
    EXPECT_EQ(g->channelEnergy(128), 768);
    EXPECT_EQ(g->channelEnergy(64), 192);
}

TEST_F(Graph, ReadOutComesFromOneAndTheSameSlot)
{
    make(1024, QSize(1400, 400));
    show(0, QVector<int>(1024, 5));
    show(2, QVector<int>(1024, 9));
    // The two slots differ in counts and in slope, so a read-out mixed from both shows: 9 counts
    // belong with 200 and 5 counts with 300.
    g->spect[0].a3[1] = 3;
    g->spect[2].a3[1] = 2;
    g->currentSpect = 2;
    g->displayGraph();
    paint();
    const QRect r = g->plotRect();
    const int x = static_cast<int>(std::lround(r.left() + 100.0 * (r.right() - r.left()) / 1024));
    moveTo(g.get(), QPoint(x, r.center().y()));
    EXPECT_EQ(g->cursorValue(), 9);
    EXPECT_EQ(g->cursorEnergy(), 200);
    // The current slot hidden: channel, energy and value all come from the shown one.
    g->spectEnable(2, 0);
    g->displayGraph();
    paint();
    // The rectangle is taken again because the paint with another set of slots may have laid out
    // the plot differently.
    const QRect r2 = g->plotRect();
    moveTo(g.get(), QPoint(static_cast<int>(std::lround(r2.left() + 100.0 * (r2.right() - r2.left()) / 1024)),
                           r2.center().y()));
    EXPECT_EQ(g->readoutSlot(), 0);
    EXPECT_EQ(g->cursorValue(), 5);
    EXPECT_EQ(g->cursorEnergy(), 300);
}

TEST_F(Graph, SetPositionKeepsTheWindowInside)
{
    show(0, QVector<int>(1024, 5));
    g->zoomStart = 0;
    g->zoomEnd = 200;
    // A window of 200 channels starting at 900 would end at 1100, so it is pushed back to start at
    // 1024 - 200 = 824. Within the range the position is rounded, 10.6 to 11, and scrollPos
    // follows the rounded start.
    g->setPosition(900.4f);
    EXPECT_EQ(g->zoomStart, 824);
    EXPECT_EQ(g->zoomEnd, 1024);
    g->setPosition(10.6f);
    EXPECT_EQ(g->zoomStart, 11);
    EXPECT_EQ(g->zoomEnd, 211);
    EXPECT_FLOAT_EQ(g->scrollPos, 11.0f / 1024);
}

} // namespace

// --- the picture kept between paints ----------------------------------------

// The graph keeps its axes, the rows of each slot and the fills between paints
// and draws again only what changed. After every step of a run of changes its
// picture must be the one a new graph draws at once from the same state (which
// has nothing kept yet), pixel for pixel.
TEST(GraphPicture, EveryStepDrawsWhatANewGraphDraws)
{
    typedef std::function<void(specGraphWidget *)> Step;
    // The same arguments give the same counts, which the comparison needs because the steps are
    // run again on every new graph.
    auto counts = [](int channels, int seed, int scale) {
        QVector<int> v(channels);
        for (int i = 0; i < channels; ++i) {
            const double ch = i * 1024.0 / channels;
            // A falling background with lines, and noise that moves every row.
            double y = 3000 * std::exp(-ch / 80.0) + 300 * std::exp(-ch / 300.0) + 3;
            for (double line : {200.0, 450.0, 800.0}) {
                // The divisor is the line's full width at half height, 0.06 * 200 + 4 = 16 for the
                // first line: half a width from the centre, exp(-2.77 / 4) is about 0.5.
                const double z = (ch - line) / (0.06 * line + 4);
                y += 1500.0 / (1 + seed % 7) * std::exp(-2.77 * z * z);
            }
            // Unsigned arithmetic wraps on overflow, so the mixing is well defined for any channel
            // and seed. The noise factor below runs from 0.7 to just under 1.3.
            const unsigned h = (unsigned(i) * 2654435761u) ^ (unsigned(seed) * 40503u);
            v[i] = static_cast<int>(y * scale * (0.7 + 0.6 * ((h >> 8) % 1000) / 1000.0));
        }
        return v;
    };
    // The cases differ in how many channels share a pixel, from several to a pixel in the first to
    // several pixels to a channel in the third, and in the log and signed modes.
    struct Case {
        const char *name;
        int channels;
        QSize size;
        bool log;
        bool signedValues;
    } cases[] = {
        {"log 4096", 4096, QSize(900, 380), true, false},
        {"linear 1024", 1024, QSize(700, 300), false, false},
        {"wide bins", 200, QSize(800, 300), true, false},
        {"signed", 1024, QSize(600, 300), false, true},
    };
    for (const Case &c : cases) {
        const int n = c.channels;
        std::vector<Step> steps;
        // Captures the case and the generator by reference, which is sound because the steps run
        // within the same pass of the loop that built them.
        steps.push_back([&, n](specGraphWidget *g) {
            for (int s = 0; s < GRAPH_SLOTS; ++s) {
                g->liveData(1000, 1000, counts(n, s, 1), s);
                g->spectEnable(s, 1);
            }
            if (c.log) g->scaleLog();
            g->setNegativeValues(c.signedValues ? 1 : 0);
            g->displayGraph();
        });
        // k is captured by value, since the loop variable is gone by the time the step runs.
        for (int k = 0; k < 3; ++k)
            steps.push_back([&, n, k](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 20 + k, 1), 0); });
        steps.push_back([&, n](specGraphWidget *g) {
            g->liveData(1000, 1000, counts(n, 30, 1), 4);
            g->liveData(1000, 1000, counts(n, 31, 1), 7);
            g->displayGraph();
        });
        steps.push_back([&, n](specGraphWidget *g) {
            for (int s = 0; s < GRAPH_SLOTS; ++s) g->liveData(1000, 1000, counts(n, 40 + s, 1), s);
            g->displayGraph();
        });
        // Ten times the counts in one slot pushes the automatic full scale up, which moves the
        // rows of the other slots too although their counts are unchanged.
        steps.push_back([&, n](specGraphWidget *g) {
            g->liveData(1000, 1000, counts(n, 50, 10), 2);
            g->displayGraph();
        });
        steps.push_back([](specGraphWidget *g) {
            g->spectEnable(3, 0);
            g->displayGraph();
        });
        steps.push_back([](specGraphWidget *g) {
            g->spectEnable(3, 1);
            g->displayGraph();
        });
        steps.push_back([n](specGraphWidget *g) { graphtest::setTwoPeaks(g, n); });
        steps.push_back([&, n](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 60, 1), 0); });
        steps.push_back([n](specGraphWidget *g) {
            g->setCalibLines({100, 1000}, {n / 3, n / 2});
            g->displayGraph();
        });
        steps.push_back([n](specGraphWidget *g) {
            g->zoomStart = n / 4;
            g->zoomEnd = n / 4 + n / 8;
            g->displayGraph();
        });
        steps.push_back([&, n](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 62, 1), 0); });
        // Panned as the scroll bar pans: the same width from another channel.
        steps.push_back([n](specGraphWidget *g) { g->setPosition(float(n / 4 + n / 20)); });
        steps.push_back([&, n](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 63, 1), 0); });
        steps.push_back([n](specGraphWidget *g) { g->setPosition(float(n / 8)); });
        steps.push_back([](specGraphWidget *g) { g->zoomFull(); });
        steps.push_back([](specGraphWidget *g) { g->scaleEnergy(); });
        steps.push_back([](specGraphWidget *g) { g->scaleLog(); });
        steps.push_back([](specGraphWidget *g) {
            g->setXCaption(QStringLiteral("keV"), 0);
            g->displayGraph();
        });
        // Sized from the case and not from the widget's present size, so running the step again on
        // a new graph gives the same result.
        steps.push_back([c](specGraphWidget *g) { g->resize(c.size.width() - 80, c.size.height() + 30); });
        steps.push_back([&, n](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 64, 1), 0); });
        steps.push_back([](specGraphWidget *g) {
            for (int s = 1; s < GRAPH_SLOTS; ++s) g->spectEnable(s, 0);
            g->displayGraph();
        });
        steps.push_back([&, n](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 65, 1), 0); });

        // Uses EXPECT because a lambda that returns a value cannot contain gtest's ASSERT macros,
        // which return without one.
        auto fresh = [&c, n]() {
            auto g = std::make_unique<specGraphWidget>(nullptr, 1, n, c.signedValues, true);
            g->resize(c.size);
            g->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(g.get()));
            return g;
        };
        auto kept = fresh();
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i](kept.get());
            const QImage drawn = render(kept.get());
            // The kept graph is rendered after each step, while the new one runs steps 0 to i and
            // is rendered once at the end. A step must therefore not depend on a render having
            // happened before it.
            auto anew = fresh();
            for (size_t j = 0; j <= i; ++j) steps[j](anew.get());
            // Stops at the first difference, because later steps would build on a picture that is
            // already wrong. The step number in the message counts from 0.
            ASSERT_EQ(drawn, render(anew.get())) << c.name << ", step " << i;
        }
    }
}
