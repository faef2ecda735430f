// The handheld tabs built in HandheldTabFrame go in its order, whichever way
// their panel ends (closed, or its line dropped and the shell deleting it): the
// split is stored with the spectrum panel still one of its panes, so the next
// tab of the model opens with the split the operator left.
#include "instruments/common/tabs/handheld_tab_frame.h"
#include "spectrum/specpan.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim.h"
#include "tests/support/qt_test_env.h"

#include "app/device_panel.h"
#include "instruments/register_tabs.h"

#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <tuple>

using tabs::HandheldTabFrame;

namespace {

// The device types whose tab is built in the frame, with their model's name.
const struct FrameCase {
    int type;
    const char *model;
} kFrameCases[] = {{12, "HZ-8"}, {23, "VN-8 Mk2"}, {11, "PL-2"}, {15, "VN-16"}, {21, "VN-17"}};

enum class End { Closed, LineDropped };

void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.model << " (type " << c.type << ")"; }
void PrintTo(End e, std::ostream *os) { *os << (e == End::Closed ? "closed" : "line dropped"); }

class HandheldFrame : public paneltest::PanelTest, public ::testing::WithParamInterface<std::tuple<FrameCase, End>> {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        testsupport::clearSettings();
        registerInstrumentTabs();
    }
    void TearDown() override
    {
        testsupport::clearSettings();
        paneltest::PanelTest::TearDown();
    }

    static HandheldTabFrame *frameOf(const paneltest::Session &s) { return qobject_cast<HandheldTabFrame *>(s.tab()); }
    static QSplitter *splitterOf(const paneltest::Session &s) { return frameOf(s)->form()->splitter; }
};

TEST_P(HandheldFrame, TheSplitIsStoredWithTheSpectrumPanelInIt)
{
    const FrameCase c = std::get<0>(GetParam());
    const End end = std::get<1>(GetParam());
    const QString key = QString::fromLatin1(c.model) + QStringLiteral(" panel/splitter");

    QList<int> left;
    {
        paneltest::Session s(c.type);
        ASSERT_TRUE(paneltest::connectPanel(*s.panel, s.sim));
        HandheldTabFrame *tab = frameOf(s);
        ASSERT_NE(tab, nullptr) << "type " << c.type << " is not built in the frame";
        ASSERT_EQ(tab->devClass(), QString::fromLatin1(c.model));
        QSplitter *splitter = splitterOf(s);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.host));
        paneltest::drain();
        ASSERT_EQ(splitter->count(), 2);
        ASSERT_EQ(splitter->indexOf(tab->spectrumPanel()), 1);
        // A split the tab would not choose itself: the commands wider (they stand
        // at their least width), as far as the spectrum panel allows.
        const QList<int> before = splitter->sizes();
        splitter->setSizes({before[0] + 20, before[1] - 20});
        left = splitter->sizes();
        ASSERT_NE(left, before);
        EXPECT_FALSE(QSettings().contains(key));

        if (end == End::Closed) {
            delete s.panel.data();
        } else {
            s.sim.dropLine();
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.panel.isNull(); }, 5000)) << "the shell keeps the panel";
        }
        ASSERT_TRUE(QSettings().contains(key));
    }

    paneltest::Session next(c.type);
    ASSERT_TRUE(paneltest::connectPanel(*next.panel, next.sim));
    ASSERT_NE(frameOf(next), nullptr);
    paneltest::drain();
    EXPECT_EQ(splitterOf(next)->sizes(), left);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<FrameCase, End>> &info)
{
    std::string name = std::get<0>(info.param).model;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name + (std::get<1>(info.param) == End::Closed ? "_closed" : "_line_dropped");
}

INSTANTIATE_TEST_SUITE_P(Tabs, HandheldFrame,
                         ::testing::Combine(::testing::ValuesIn(kFrameCases),
                                            ::testing::Values(End::Closed, End::LineDropped)),
                         caseName);

} // namespace
