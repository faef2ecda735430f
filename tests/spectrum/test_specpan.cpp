// The spectrum panel: layers, layer buttons, the button column and the
// scroll bar that follows the graph's zoom.

#include "spectrum/specpan.h"
#include "tests/spectrum/graph_test_util.h"
#include "tests/spectrum/qstring_print.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace graphtest;

namespace {

// Drives a spectrum panel without its surrounding tab and checks what reaches the graph, the
// signals and the child widgets. The helpers look widgets up by type, tool tip or position among
// the children. The fixture builds a fresh panel for each test, and most tests bind named layers
// to graph slots before they switch between them. A switch made by id, name or selector entry has
// to show up in the graph's slot flags and in the layer buttons, and the zoom tests check that
// graph and scroll bar agree whichever of the two was moved.
QComboBox *selector(SpecPan &p) { return p.findChild<QComboBox *>(); }
QScrollBar *scrollBar(SpecPan &p) { return p.findChild<QScrollBar *>(); }

// Goes by tool tip alone and finds hidden buttons too, so a test can look at a button the current
// mode does not show. Returns null when no tip matches.
QPushButton *toolButton(SpecPan &p, const QString &tip)
{
    for (QPushButton *b : p.findChildren<QPushButton *>())
        if (b->toolTip() == tip) return b;
    return nullptr;
}

// isVisibleTo() asks whether a button would show if the panel were shown, so this works on panels
// that were never opened. Layer buttons are left out by their empty tool tip.
QStringList shownTools(SpecPan &p)
{
    QStringList tips;
    for (QPushButton *b : p.findChildren<QPushButton *>())
        if (!b->toolTip().isEmpty() && b->isVisibleTo(&p)) tips << b->toolTip();
    return tips;
}

// Layer buttons are the ones without a tool tip, counted from 1 in child order. For n = 2 the
// first such button makes i 1 and is passed over, the second makes it 2 and is returned. A new
// button without a tip would shift the count.
QPushButton *layerButton(SpecPan &p, int n)
{
    int i = 0;
    for (QPushButton *b : p.findChildren<QPushButton *>())
        if (b->toolTip().isEmpty() && ++i == n) return b;
    return nullptr;
}

// QIcon has no comparison of its own, so icons are compared as pixels, both drawn at the same
// size.
QImage iconImage(const QIcon &icon) { return icon.pixmap(24, 24).toImage(); }

class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The false and the 2 are the value mode and toolbar arguments that ButtonColumnByMode
        // varies; this pair shows eight buttons and hides the load button.
        p.reset(new SpecPan(nullptr, 1, 1024, QString(), false, 2, true));
        p->resize(1000, 400);
    }
    // The slots 0, 1 and 4 leave a gap on purpose of the checks: "Counts" is the third selector
    // entry but lives in slot 4, so mixing up entry and slot shows.
    void addHz8Layers()
    {
        p->addNamedLayer("Accumulated 1024 channel spectrum", 0, 1024, 0, false);
        p->addNamedLayer("Accumulated 256 channel spectrum", 1, 256, 0, false);
        p->addNamedLayer("Counts", 4, 1024, 0, true);
    }
    std::unique_ptr<SpecPan> p;
};

TEST_F(Panel, TheSelectorShowsFromTheSecondLayer)
{
    EXPECT_EQ(p->currentLayerId(), 0);
    p->addNamedLayer("One", 0, 1024, 0, false);
    // isHidden() is used because the panel itself is not shown here, and isVisible() would be
    // false in both cases.
    EXPECT_TRUE(selector(*p)->isHidden());
    p->addNamedLayer("Two", 1, 1024, 0, false);
    EXPECT_FALSE(selector(*p)->isHidden());
    EXPECT_EQ(selector(*p)->count(), 2);
}

TEST_F(Panel, LayersBindNamesToSlots)
{
    addHz8Layers();
    p->addNamedLayer("Counts", 7, 99, 1, false);      // a second binding of a name is ignored
    p->addNamedLayer("Too far", 10, 99, 1, false);    // so is a slot past the ten
    p->addNamedLayer("Negative", -1, 99, 1, false);
    EXPECT_EQ(selector(*p)->count(), 3);
    EXPECT_EQ(p->layerId("Counts"), 4);
    EXPECT_EQ(p->layerId("counts"), -1);
    EXPECT_EQ(p->graph->spect[1].channels, 256);
    EXPECT_EQ(p->graph->spect[4].info_labels, 1);
    EXPECT_EQ(p->graph->infoPanel(4), QStringList({"time", "", "value"}));
    // Still the panel's own 1024, so the ignored second binding did not write its 99 into slot 7.
    EXPECT_EQ(p->graph->spect[7].channels, 1024);

    // A channel count of -1 leaves the slot's count alone. The zero set beforehand would reveal a
    // write.
    p->graph->spect[6].channels = 0;
    p->addNamedLayer("Kept", 6, -1, 0, false);
    EXPECT_EQ(p->graph->spect[6].channels, 0);
}

TEST_F(Panel, SwitchingShowsOnlyThatLayersSlot)
{
    addHz8Layers();
    QSignalSpy changed(p.get(), &SpecPan::currentLayerChanged);
    p->switchToLayer(1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(p->graph->currentSpect, 1);
    EXPECT_EQ(p->graph->numChannels(), 256);
    EXPECT_EQ(p->graph->spect[1].enabled, 1);
    EXPECT_EQ(p->graph->spect[0].enabled, 0);
    EXPECT_EQ(p->graph->spect[4].enabled, 0);
    EXPECT_EQ(p->currentLayerId(), 1);
    EXPECT_EQ(p->currentLayerName(), "Accumulated 256 channel spectrum");

    p->switchToLayer(QString("Counts"));
    EXPECT_EQ(p->currentLayerId(), 4);
    EXPECT_EQ(p->graph->spect[1].enabled, 0);

    // A name no layer has hides every layer's slot and reports nothing.
    p->switchToLayer(QString("nothing"));
    // One signal came from the switch to slot 1 and one from "Counts". The unknown name adds none,
    // and slot 4 stays the current layer although it is now hidden.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(p->currentLayerId(), 4);
    EXPECT_EQ(p->graph->spect[4].enabled, 0);
    p->switchToLayer(12);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Panel, SignedLayersTurnTheSignedDisplayOn)
{
    p->addNamedLayer("Spectrum", 0, 1024, 0, false);
    p->addNamedLayer("Susceptibility", 1, 480, 1, false);
    p->switchToLayer(1);
    EXPECT_TRUE(p->graph->negativeValues());
    // Going back to an unsigned layer has to clear the flag again, or the signed display would
    // stick.
    p->switchToLayer(0);
    EXPECT_FALSE(p->graph->negativeValues());
}

TEST_F(Panel, LayerButtonsFollowTheCurrentLayer)
{
    addHz8Layers();
    p->setLayerButtons(0, {"Start Accumulate", "Stop Accumulate"});
    p->setLayerButtons(25, {"ignored"});
    QSignalSpy pressed(p.get(), &SpecPan::layersButton);
    p->switchToLayer(0);
    QPushButton *b1 = layerButton(*p, 1), *b2 = layerButton(*p, 2);
    ASSERT_TRUE(b1 && b2);
    EXPECT_FALSE(b1->isHidden());
    EXPECT_EQ(b1->text(), "Start Accumulate");
    EXPECT_EQ(b2->text(), "Stop Accumulate");
    EXPECT_EQ(p->graphLayout()->horizontalSpacing(), 5);
    // The signal carries the layer id and then the button number counted from 1, so the second
    // button on layer 0 reports 0 and 2.
    b2->click();
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(pressed.at(0).at(1).toInt(), 2);

    for (bool byName : {true, false}) {
        // Returns to layer 0 first so that the buttons are shown and labelled again; otherwise the
        // second round would find them already hidden and prove nothing about switching by id.
        p->switchToLayer(0);
        if (byName) p->switchToLayer(QString("Counts"));
        else p->switchToLayer(4);
        EXPECT_TRUE(b1->isHidden());
        EXPECT_TRUE(b2->isHidden());
        EXPECT_EQ(b1->text(), QString());
        EXPECT_EQ(p->graphLayout()->horizontalSpacing(), 0);
    }
    // indexOf() gives -1 for a widget outside the layout, so the hidden buttons must have kept
    // their place in the grid.
    EXPECT_GE(p->graphLayout()->indexOf(b1), 0);
    EXPECT_GE(p->graphLayout()->indexOf(b2), 0);
}

TEST_F(Panel, LayerButtonsWithoutLayersReportSlotZero)
{
    QSignalSpy pressed(p.get(), &SpecPan::layersButton);
    // Called by name through the meta-object, so a renamed slot still compiles and shows up as a
    // missing signal in the next check.
    QMetaObject::invokeMethod(p.get(), "layerButton1");
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(pressed.at(0).at(1).toInt(), 1);
}

TEST_F(Panel, TheSelectorSwitchesToTheEntrysOwnSlot)
{
    p->addNamedLayer("Third", 3, 1024, 0, false);
    p->addNamedLayer("First", 1, 1024, 0, false);
    QSignalSpy changed(p.get(), &SpecPan::currentLayerChanged);
    // Emitted by hand because setCurrentIndex() does not emit activated(). Entry 0 was added for
    // slot 3, so reporting the entry index instead of the slot would give 0.
    emit selector(*p)->activated(0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
    emit selector(*p)->activated(1);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 1);
}

TEST_F(Panel, EnablingLayerEntries)
{
    addHz8Layers();
    EXPECT_TRUE(p->layerEnabled(4));
    p->enableLayer(4, false);
    EXPECT_FALSE(p->layerEnabled(4));
    p->enableLayer(4, true);
    EXPECT_TRUE(p->layerEnabled(4));
    // Id 11 lies past the ten slots and is ignored. Slot 9 exists but no layer was bound to it,
    // which also reads as not enabled.
    p->enableLayer(11, false);
    EXPECT_FALSE(p->layerEnabled(9));
}

TEST_F(Panel, ButtonColumnByMode)
{
    const QStringList all = {"Autoscale", "Scale up", "Scale down", "Zoom extent", "Zoom whole spectrum",
                             "Toggle linear/logarithmic scale", "Toggle channel/keV axis",
                             "Load spectrum from file", "Save spectrum to file"};
    struct Case {
        bool valueMode;
        int toolbar;
        int shown;
        bool load;
    } cases[] = {{false, 2, 8, false}, {true, 2, 6, false}, {false, 1, 9, true}, {false, 0, 0, false}};
    for (const Case &c : cases) {
        SpecPan pan(nullptr, 1, 1024, QString(), c.valueMode, c.toolbar, true);
        const QStringList tips = shownTools(pan);
        EXPECT_EQ(tips.size(), c.shown) << c.toolbar;
        EXPECT_EQ(tips.contains("Load spectrum from file"), c.load);
        for (const QString &t : tips) EXPECT_TRUE(all.contains(t)) << t.toStdString();
        for (const QString &t : all) {
            // Looked up in every mode, since buttons a mode hides still exist and keep their fixed
            // size.
            QPushButton *b = toolButton(pan, t);
            ASSERT_TRUE(b) << t.toStdString();
            EXPECT_EQ(b->size(), QSize(28, 28));
        }
    }
}

TEST_F(Panel, ZoomButtonAndScrollBarFollowTheGraph)
{
    p->addNamedLayer("Spectrum", 0, 1024, 0, false);
    p->switchToLayer(0);
    p->graph->liveData(1, 1, QVector<int>(1024, 5), 0);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    render(p.get());
    QPushButton *zoom = toolButton(*p, "Zoom extent");
    zoom->click();
    EXPECT_TRUE(zoom->isChecked());
    EXPECT_TRUE(p->graph->zoomMode);

    const QRect r = p->graph->plotRect();
    const int w = r.right() - r.left();
    // With w = 800 the drag runs from 200 to 400 pixels right of the plot's left edge. Finishing
    // it also ends zoom mode, which releases the button.
    drag(p->graph, QPoint(r.left() + w / 4, r.center().y()), QPoint(r.left() + w / 2, r.center().y()));
    render(p.get());
    EXPECT_FALSE(zoom->isChecked());
    EXPECT_FALSE(p->graph->zoomMode);
    QScrollBar *bar = scrollBar(*p);
    EXPECT_TRUE(bar->isEnabled());
    const int shown = p->graph->zoomEnd - p->graph->zoomStart;
    EXPECT_NEAR(bar->pageStep(), shown, 1);
    EXPECT_EQ(bar->value(), p->graph->zoomStart);
    // The bar counts in channels: with 256 channels in view the page is 256 and the maximum 768,
    // so the last position ends exactly at channel 1024.
    EXPECT_EQ(bar->maximum(), 1024 - bar->pageStep());

    bar->setValue(100);
    EXPECT_EQ(p->graph->zoomStart, 100);
    // Scrolling shifts both ends of the zoom, so the width has to stay what the drag made it.
    EXPECT_EQ(p->graph->zoomEnd - p->graph->zoomStart, shown);

    toolButton(*p, "Zoom whole spectrum")->click();
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(p->graph->zoomStart, 0);
    EXPECT_EQ(p->graph->zoomEnd, 1024);

    // Zoom mode is turned on again first, because Autoscale must also cancel a zoom that was armed
    // but not dragged.
    zoom->click();
    toolButton(*p, "Autoscale")->click();
    EXPECT_FALSE(zoom->isChecked());
    EXPECT_FALSE(p->graph->zoomMode);
    EXPECT_FALSE(bar->isEnabled());

    // The wheel zoom moves the scroll bar too.
    wheel(p->graph, r.center(), 120);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->value(), p->graph->zoomStart);
}

TEST_F(Panel, ScaleAndAxisIconsShowTheStateInForce)
{
    QPushButton *log = toolButton(*p, "Toggle linear/logarithmic scale");
    QPushButton *axis = toolButton(*p, "Toggle channel/keV axis");
    const QImage lin = iconImage(QIcon(":/icons/lin.png")), lg = iconImage(QIcon(":/icons/log.png"));
    const QImage ch = iconImage(QIcon(":/icons/channel.png")), kev = iconImage(QIcon(":/icons/kev.png"));
    // Without this check missing icon resources would give null images on both sides, and every
    // comparison below would pass.
    ASSERT_FALSE(lin.isNull());
    EXPECT_EQ(iconImage(log->icon()), lin);
    EXPECT_EQ(iconImage(axis->icon()), ch);
    // The icon shows the scale in force, not the one a click would bring: linear before this
    // click, logarithmic after it.
    log->click();
    EXPECT_EQ(p->graph->logScale, 1);
    EXPECT_EQ(iconImage(log->icon()), lg);
    axis->click();
    EXPECT_TRUE(p->graph->energyAxis);
    EXPECT_EQ(iconImage(axis->icon()), kev);
    log->click();
    EXPECT_EQ(iconImage(log->icon()), lin);
}

TEST_F(Panel, ScaleButtonsReachTheGraph)
{
    p->graph->liveData(1, 1, QVector<int>(1024, 700), 0);
    p->graph->spectEnable(0, 1);
    p->graph->displayGraph();
    p->show();
    render(p.get());
    ASSERT_EQ(p->graph->stepInEffect(), 18);
    toolButton(*p, "Scale up")->click();
    // Scaling up starts from the automatic step in effect and lowers the index by one, 18 to 17.
    EXPECT_EQ(p->graph->scaleIndex(), 17);
    render(p.get());
    toolButton(*p, "Scale down")->click();
    toolButton(*p, "Scale down")->click();
    // Two presses from 17 end at 18, not 19, so the index does not run past 18 here.
    EXPECT_EQ(p->graph->scaleIndex(), 18);
}

} // namespace
