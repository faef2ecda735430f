// The histogram dialog of the device tabs and the stored-spectrum preview.

#include "device/p9_comm.h"
#include "spectrum/spec_graph.h"
#include "tests/wizards/wizard_test_util.h"
#include "wizards/histogram_dialog.h"
#include "wizards/spec_widget.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace wiztest;

namespace {

// Maps each label in the summary to its text. A label that is missing makes at() throw, which
// fails the test; count() is used where absence is expected.
std::map<QString, QString> summary(HistogramDialog &d)
{
    std::map<QString, QString> out;
    auto *tree = d.findChild<QTreeWidget *>("spectrum_summary");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out[tree->topLevelItem(i)->text(0)] = tree->topLevelItem(i)->text(1);
    return out;
}

QTableWidget *table(HistogramDialog &d) { return d.findChild<QTableWidget *>("table"); }

// Builds 1024 channels of zeros with the given channel and count pairs set; channels must stay
// below 1024. Times are in microseconds, and the total is passed on as given, not summed from the
// counts.
std::shared_ptr<Spectrum> spectrumWith(std::initializer_list<std::pair<int, int>> channels, unsigned live,
                                       unsigned clock, unsigned total, unsigned sequence)
{
    QVector<int> counts(1024, 0);
    for (const auto &c : channels) counts[c.first] = c.second;
    return std::make_shared<Spectrum>(counts, live, clock, total, sequence, 7.0f);
}

} // namespace

TEST(HistogramDialog, ListsTheNonEmptyChannelsAndTheSummary)
{
    HistogramDialog d(20, nullptr);
    EXPECT_EQ(d.windowTitle(), "Histogram");
    // Dead time is 1 - 999000 / 1250000 = 20.08 %. The spec count is the sum 17 - 5 = 12, while
    // the total count is the spectrum's own 4242. A negative count is not empty, so it is listed
    // too.
    d.spectrumData(spectrumWith({{3, 17}, {700, -5}}, 999000, 1250000, 4242, 77));
    QTableWidget *t = table(d);
    ASSERT_EQ(t->rowCount(), 20);
    EXPECT_EQ(cellText(t, 0, 0), "3");
    EXPECT_EQ(cellText(t, 0, 1), "17");
    EXPECT_EQ(cellText(t, 1, 0), "700");
    EXPECT_EQ(cellText(t, 1, 1), "-5");
    // Rows without a channel have no item at all, rather than an empty text.
    for (int r = 2; r < 20; ++r) EXPECT_EQ(t->item(r, 0), nullptr) << r;

    const auto s = summary(d);
    EXPECT_EQ(s.at("Live time"), "999 [ms]");
    EXPECT_EQ(s.at("Clock time"), "1250 [ms]");
    EXPECT_EQ(s.at("Dead time"), "20.08 [%]");
    EXPECT_EQ(s.at("Total count"), "4242");
    EXPECT_EQ(s.at("Spec count"), "12");
    EXPECT_EQ(s.at("Sequence number"), "77");
}

TEST(HistogramDialog, MoreChannelsThanRowsListsTheLowestAndSumsAll)
{
    HistogramDialog d(20, nullptr);
    QVector<int> counts(1024, 0);
    // Fills 25 channels, 10 to 970 in steps of 40, with the counts 1 to 25. The 20 rows reach
    // channel 770 only, yet the sum must be 325, that of all 25.
    for (int i = 0; i < 25; ++i) counts[10 + 40 * i] = i + 1;
    d.spectrumData(std::make_shared<Spectrum>(counts, 1000, 1000, 0, 1, 0.0f));
    QTableWidget *t = table(d);
    for (int r = 0; r < 20; ++r) {
        EXPECT_EQ(cellText(t, r, 0), QString::number(10 + 40 * r));
        EXPECT_EQ(cellText(t, r, 1), QString::number(r + 1));
    }
    EXPECT_EQ(summary(d).at("Spec count"), QString::number(25 * 26 / 2));

    // The next spectrum replaces everything.
    d.spectrumData(spectrumWith({{5, 1}}, 1000, 1000, 0, 2));
    EXPECT_EQ(cellText(t, 0, 0), "5");
    // The second row was filled before, so a null item shows that old cells are removed and not
    // just overwritten.
    EXPECT_EQ(t->item(1, 0), nullptr);
}

TEST(HistogramDialog, VnThreeRecordHasNoSequenceNumber)
{
    HistogramDialog d(20, nullptr);
    auto rec = std::make_shared<P9_mca_spect>();
    // The record is a plain structure whose fields would otherwise be undefined; the test relies
    // on all the unset counts being zero.
    std::memset(rec.get(), 0, sizeof *rec);
    rec->total_count = 123456;
    // Below one millisecond the shown live time is cut to 0, but the dead time is still worked out
    // from microseconds: 1 - 999 / 2000 = 50.05 %. From the shown values it would be 100 %.
    rec->live_time = 999;
    rec->clock_time = 2000;
    // The largest 16-bit count. Together with the 2 in channel 511 the sum is 65537, which no
    // longer fits into 16 bits.
    rec->counts[0] = 65535;
    rec->counts[511] = 2;
    d.spectrumData(rec);
    QTableWidget *t = table(d);
    EXPECT_EQ(cellText(t, 0, 0), "0");
    EXPECT_EQ(cellText(t, 0, 1), "65535");
    EXPECT_EQ(cellText(t, 1, 0), "511");
    const auto s = summary(d);
    EXPECT_EQ(s.at("Live time"), "0 [ms]");
    EXPECT_EQ(s.at("Clock time"), "2 [ms]");
    EXPECT_EQ(s.at("Dead time"), "50.05 [%]");
    EXPECT_EQ(s.at("Total count"), "123456");
    EXPECT_EQ(s.at("Spec count"), "65537");
    EXPECT_EQ(s.count("Sequence number"), 0u);
}

TEST(HistogramDialog, TimesBeyondThirtyTwoBitsAndAClockOfZero)
{
    HistogramDialog d(20, nullptr);
    auto s = spectrumWith({{1, 1}}, 0, 0, 0, 0);
    // The constructor takes the times as unsigned, so larger ones need the 64-bit setters. Cut to
    // 32 bits, 5000000000 would become 705032704 and show as 705032 ms.
    s->setLiveTime64(5000000000ULL); // 5000 s
    s->setClockTime64(10000000000ULL);
    d.spectrumData(s);
    EXPECT_EQ(summary(d).at("Live time"), "5000000 [ms]");
    EXPECT_EQ(summary(d).at("Dead time"), "50.00 [%]");

    // A clock time of zero would make the quotient 0 / 0 or 5 / 0, so both live times are tried;
    // neither "nan" nor "inf" may reach the user.
    for (unsigned live : {0u, 5u}) {
        d.spectrumData(spectrumWith({{1, 1}}, live, 0, 0, 0));
        const QString dead = summary(d).at("Dead time");
        EXPECT_FALSE(dead.contains("nan") || dead.contains("inf")) << dead.toStdString();
    }
    EXPECT_EQ(summary(d).at("Clock time"), "0 [ms]");
}

TEST(HistogramDialog, RowCountFollowsTheConstructor)
{
    for (unsigned long long rows : {0ULL, 5ULL, 20ULL, 33ULL}) {
        HistogramDialog d(rows, nullptr);
        EXPECT_EQ(table(d)->rowCount(), static_cast<int>(rows));
    }
    // A table without rows ignores every spectrum.
    HistogramDialog d(0, nullptr);
    d.spectrumData(spectrumWith({{3, 17}}, 1000, 1000, 1, 1));
    EXPECT_EQ(summary(d).size(), 0u);
    // The typed null pointers pick one overload each; both must return without touching the
    // record.
    d.spectrumData(std::shared_ptr<Spectrum>());
    d.spectrumData(std::shared_ptr<P9_mca_spect>());
}

// The dialog is shown without exec(), so the click alone has to hide it and set the result.
TEST(HistogramDialog, OkCloses)
{
    HistogramDialog d(20, nullptr);
    d.show();
    auto *box = d.findChild<QDialogButtonBox *>("button_box");
    ASSERT_NE(box, nullptr);
    box->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(SpecWidget, ShowsTheCountsOverTheirOwnChannels)
{
    SpecWidget w(nullptr);
    EXPECT_EQ(w.windowTitle(), "Spectrum preview");
    EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
    specGraphWidget *g = w.graph();
    ASSERT_NE(g, nullptr);

    QVector<int> first(1024, 0);
    // A rising ramp leaves 300 in channel 300, which would show up below if the shorter spectrum
    // did not clear the rest.
    for (int i = 0; i < 1024; ++i) first[i] = i;
    w.loadSpectrum(&first);
    EXPECT_EQ(g->numChannels(), 1024);
    // The second coefficient is the channel width: 3072 / 1024 = 3 here, and 3072 / 256 = 12 for
    // the shorter spectrum.
    EXPECT_FLOAT_EQ(g->spect[0].a3[1], 3.0f);

    QVector<int> counts(256, 0);
    for (int i = 0; i < 256; ++i) counts[i] = 1000 - i;
    w.loadSpectrum(&counts);
    EXPECT_EQ(counts.size(), 256); // the caller keeps its vector
    // The second spectrum replaces the first in slot 0 instead of taking the next one.
    EXPECT_EQ(g->currentSpect, 0);
    EXPECT_EQ(g->numChannels(), 256);
    EXPECT_EQ(g->spect[0].channels, 256);
    EXPECT_FLOAT_EQ(g->spect[0].a3[1], 12.0f);
    EXPECT_EQ(g->spect[0].data[0], 1000);
    EXPECT_EQ(g->spect[0].data[255], 745);
    // Nothing of the first spectrum is left beyond the new length.
    EXPECT_EQ(g->spect[0].data[300], 0);
    EXPECT_EQ(g->spect[0].liveTime, 0);
}

TEST(SpecWidget, NullOrEmptyCountsClearTheWindow)
{
    SpecWidget w(nullptr);
    QVector<int> counts(512, 9);
    w.loadSpectrum(&counts);
    ASSERT_EQ(w.graph()->spect[0].data[10], 9);
    w.loadSpectrum(nullptr);
    EXPECT_EQ(w.graph()->spect[0].data[10], 0);
    // Filled again, since otherwise the empty vector would meet a window that is already clear and
    // prove nothing.
    w.loadSpectrum(&counts);
    QVector<int> empty;
    w.loadSpectrum(&empty);
    EXPECT_EQ(w.graph()->spect[0].data[10], 0);
}

// Cancel only hides the window. The same object then takes a spectrum of another length and can be
// shown again.
TEST(SpecWidget, CancelHidesAndTheWindowIsReused)
{
    SpecWidget w(nullptr);
    QVector<int> counts(1024, 1);
    w.loadSpectrum(&counts);
    w.show();
    ASSERT_TRUE(w.isVisible());
    auto *cancel = w.findChild<QPushButton *>("btn_cancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());

    QVector<int> next(256, 4);
    w.loadSpectrum(&next);
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.graph()->spect[0].channels, 256);
}
