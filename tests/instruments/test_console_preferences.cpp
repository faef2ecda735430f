// The "Preferences" button of the BW-21, VN-12 and VN-3 tabs over a temporary
// settings store: the rows each console shows, Cancel writing nothing, OK
// writing that console's keys only, the peak display the check box turns on,
// and a stabilisation of that console taking a changed duration.
#include "tests/instruments/console_fixture.h"

#include "deviceui/params_tree.h"
#include "instruments/common/live/spectrum_tab.h"
#include "spectrum/specpan.h"
#include "tests/sim/sim_p1.h"
#include "tests/sim/sim_p2.h"
#include "tests/sim/sim_p9.h"
#include "wizards/stab_dialog.h"

#include <QGridLayout>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

using live::LiveSpectrumTab;

using testsupport::ModalDriver;

namespace {

struct ConsoleCase {
    const char *name;
    int type;
    const char *deviceClass;
    bool stabilisation;
    const char *start;  // the button that opens a measurement; null: the icon at row 3, column 0
    int (*step)(orvsim::Simulator &);
};

void PrintTo(const ConsoleCase &c, std::ostream *os) { *os << c.name; }

const char *const kCheck = "Show peaks during measurement";
const char *const kDuration = "Stabilization/Durations [s]/Cs-137 gain";

class ConsolePreferences : public consoletest::ConsoleTest<LiveSpectrumTab>,
                           public ::testing::WithParamInterface<ConsoleCase> {
protected:
    QString group() const { return QString(GetParam().deviceClass) + " preferences"; }
    // Presses "Preferences"; `edit` sees the dialog before OK or Cancel.
    void press(const std::function<void(ParamsDialog *)> &edit, bool accept)
    {
        ModalDriver modal;
        modal.handlers.push_back([&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(pd, nullptr);
            caption = pd->windowTitle();
            shown = paramstest::pathsUnder(pd->tree()->invisibleRootItem());
            checked = paramstest::shown(pd, kCheck);
            if (edit) edit(pd);
            paramstest::finish(pd, accept);
        });
        click(command("Preferences"));
    }
    static QStringList keysOf(const QString &group)
    {
        QSettings s;
        s.beginGroup(group);
        QStringList out;
        for (const QString &k : s.allKeys())
            if (k != "size" && k != "pos" && k != "scrollbar position" && !k.startsWith("nodes")) out << k;
        return out;
    }
    long long slot0Sum() const
    {
        const std::vector<int> d = slotData(0);
        return std::accumulate(d.begin(), d.end(), 0LL);
    }
    // One second of the instrument, waited for until the sum moved.
    bool second()
    {
        const long long before = slot0Sum();
        GetParam().step(*sim);
        return QTest::qWaitFor([&] { return slot0Sum() != before; }, 3000);
    }

    int peakSearches() { return consoleText().count("Peak analysis results:"); }

    QString caption, checked;
    QStringList shown;
};

TEST_P(ConsolePreferences, CancelWritesNothingAndOkOnlyThisConsolesKeys)
{
    const ConsoleCase &c = GetParam();
    ASSERT_TRUE(openType(c.type));
    const size_t from = mark();
    press({}, false);
    EXPECT_EQ(caption, "Preferences");
    EXPECT_EQ(checked, "0");
    EXPECT_EQ(shown.contains(kDuration), c.stabilisation);
    EXPECT_EQ(shown.size(), c.stabilisation ? 1 + 3 + 13 : 1) << shown.join(", ").toStdString();
    EXPECT_TRUE(keysOf(group()).isEmpty());

    press(
        [&](ParamsDialog *d) {
            paramstest::set(d, kCheck, 1u);
            if (c.stabilisation) ParamsTree::setItemData(paramstest::editorOf(d, "Cs-137 gain"), 300);
        },
        true);
    EXPECT_TRUE(codesSince(from).empty()) << "nothing goes to the instrument";
    QSettings s;
    EXPECT_EQ(s.value(group() + "/Measure peaks").toString(), "1");
    const QStringList keys = keysOf(group());
    EXPECT_EQ(keys.size(), c.stabilisation ? 1 + 13 : 1) << keys.join(", ").toStdString();
    if (c.stabilisation)
        EXPECT_EQ(s.value(group() + "/Stabilization/Durations [s]/Cs-137 gain").toString(), "300");
    for (const char *other : {"BW-21", "VN-12", "VN-3", "BW-3x"})
        if (QString(other) != c.deviceClass) EXPECT_TRUE(keysOf(QString(other) + " preferences").isEmpty()) << other;

    press({}, false);
    EXPECT_EQ(checked, "1") << "opens as stored";
}

TEST_P(ConsolePreferences, TheCheckBoxShowsPeaksOnTheSumOnly)
{
    const ConsoleCase &c = GetParam();
    ASSERT_TRUE(openType(c.type));
    if (c.start) {
        click(command(c.start));
    } else {
        auto *grid = qobject_cast<QGridLayout *>(tab->form()->commands_box->layout());
        ASSERT_NE(grid, nullptr);
        click(qobject_cast<QPushButton *>(grid->itemAtPosition(3, 0)->widget()));
    }
    ASSERT_TRUE(second());
    EXPECT_FALSE(consoleText().contains("Peak analysis results:")) << "off until asked";

    press([](ParamsDialog *d) { paramstest::set(d, kCheck, 1u); }, true);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(second());
    EXPECT_TRUE(waitConsole("Peak analysis results:"));

    // Only while the accumulated spectrum is on display.
    tab->spectrumPanel()->switchToLayer(1);
    int searches = peakSearches();
    ASSERT_TRUE(second());
    EXPECT_EQ(peakSearches(), searches);

    // A stored 2 is not 1: the box shows unchecked and no peaks are searched.
    QSettings().setValue(group() + "/Measure peaks", 2);
    tab->spectrumPanel()->switchToLayer(0);
    searches = peakSearches();
    ASSERT_TRUE(second());
    EXPECT_EQ(peakSearches(), searches);
    press({}, false);
    EXPECT_EQ(checked, "0");
}

// The consoles with a stabilisation only: a console without one has no row here.
class ConsoleStabilisation : public ConsolePreferences {};

TEST_P(ConsoleStabilisation, AStabilisationOfThisConsoleRunsTheChangedDuration)
{
    const ConsoleCase &c = GetParam();
    ASSERT_TRUE(c.stabilisation) << c.name << " has no stabilisation";
    ASSERT_TRUE(openType(c.type));
    press([](ParamsDialog *d) { ParamsTree::setItemData(paramstest::editorOf(d, "Cs-137 gain"), 300); }, true);
    click(command("Stabilization"));
    QPointer<StabDialog> d = tab->findChild<StabDialog *>();
    ASSERT_NE(d, nullptr);
    ModalDriver boxes; // whatever the stabilisation asks on its way is answered
    d->findChild<QRadioButton *>("cs137_stab")->setChecked(true);
    d->nextPage();
    EXPECT_EQ(d->findChild<QProgressBar *>("progress_bar")->maximum(), 300);
    d->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 3000)) << boxes.texts().join("\n").toStdString();
}

const ConsoleCase kBw21{"Bw21", 1, "BW-21", true, "Start measure", orvsim::stepP1};
const ConsoleCase kVn12{"Vn12", 2, "VN-12", true, "Start measure", orvsim::stepP2};
const ConsoleCase kVn3{"Vn3", 8, "VN-3", false, nullptr, orvsim::stepP9};

INSTANTIATE_TEST_SUITE_P(Consoles, ConsolePreferences, ::testing::Values(kBw21, kVn12, kVn3), testsupport::ByName());
INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleStabilisation, ::testing::Values(kBw21, kVn12), testsupport::ByName());

} // namespace
