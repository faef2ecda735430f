// The spectrum tab: slot list, parameter table, the "Change" editor, spectra
// arriving from drops and files.

#include "deviceui/params_dialog.h"
#include "spectrum/spec_graph.h"
#include "spectrum/spectrum_panel.h"
#include "spectrum/specpan.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/spectrum/tab_test_util.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace graphtest;
using namespace tabtest;

namespace {

// Opens a whole spectrum tab and works it as a user would, with clicks on its slot list, buttons
// and dialogs, then compares the list rows, the parameter table and the graph's slots. Counts are
// put into the graph first and loadedSpectrum() then names and selects the row, so the tests
// follow that order. A modal dialog blocks the click that opens it, so its answer has to be set up
// before the click. The fixture starts from cleared settings and keeps the tab in a member that
// open() fills.
QTableWidget *info(SpectrumPanel &p) { return p.findChild<QTableWidget *>("info"); }
QTableView *slotView(SpectrumPanel &p) { return p.findChild<QTableView *>("spectrum_slots"); }
QPushButton *button(SpectrumPanel &p, const char *name) { return p.findChild<QPushButton *>(name); }
SpecPan *panelOf(SpectrumPanel &p) { return qobject_cast<SpecPan *>(p.spectGraph()->parentWidget()); }

// A missing item and an empty text both come back as an empty string. A test that needs to tell
// them apart has to ask the table itself.
QString cell(SpectrumPanel &p, int row, int column)
{
    QTableWidgetItem *item = info(p)->item(row, column);
    return item ? item->text() : QString();
}

// Clicks the check box of a slot row through the view.
void clickCheckBox(SpectrumPanel &p, int row)
{
    QTableView *view = slotView(p);
    const QModelIndex index = view->model()->index(row, 0);
    // The option is filled the way the view would fill it, because the style works out the check
    // box position from it. Without HasCheckIndicator the style sets no room aside for a box.
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = view->visualRect(index);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Clicks ten pixels in from the right edge, away from the check box at the left, so the row is
// selected without being toggled.
void clickRow(SpectrumPanel &p, int row)
{
    QTableView *view = slotView(p);
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.right() - 10, r.center().y()));
}

class Tab : public ::testing::Test {
protected:
    void SetUp() override { testsupport::clearSettings(); }
    // ASSERT_TRUE leaves only this function when it fails; the calling test goes on. In a second
    // call the new tab is built before the old one is destroyed.
    void open(int index, std::shared_ptr<Spectrum> s)
    {
        tab = std::make_unique<SpectrumPanel>(index, std::move(s));
        tab->resize(1200, 700);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    }
    std::unique_ptr<SpectrumPanel> tab;
};

TEST_F(Tab, AnEmptyTabDoesNothingUntilASlotIsChosen)
{
    open(-1, nullptr);
    QStandardItemModel *m = tab->slotModel();
    for (int r = 0; r < 10; ++r) {
        // Row r carries the number r + 1, so the empty rows read 1 to 10 while slots count from 0.
        EXPECT_EQ(m->item(r)->text(), QString::number(r + 1));
        EXPECT_FALSE(m->item(r)->isEnabled());
        EXPECT_EQ(m->item(r)->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(tab->selectedSlot(), -1);
    EXPECT_EQ(tab->spectGraph()->numChannels(), 1024);
    // Any dialog would block the click; the watch closes it and notes it.
    bool dialog = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            dialog = true;
            w->close();
        }
    });
    // A modal dialog runs its own event loop, in which this timer keeps firing. A dialog opened by
    // one of the clicks is therefore closed and the loop below can go on.
    watch.start(5);
    for (const char *name : {"change_params_btn", "clear_spectrum_btn", "average_btn", "gauss_btn", "avg_gauss_btn",
                             "nonlinear_btn", "strip_non_btn", "first_derivation_btn", "second_derivation_btn",
                             "copy_spetrum_btn", "substract_btn", "peak_search_btn", "stab_anal_btn",
                             "nuclide_anal_btn"})
        button(*tab, name)->click();
    // Gives the watch a few more ticks for a dialog that appears only after its click has
    // returned.
    QTest::qWait(20);
    watch.stop();
    EXPECT_FALSE(dialog);
}

TEST_F(Tab, ATabOpenedWithASpectrumShowsItInSlotZero)
{
    // The live time does not fit in 32 bits, so a narrowed value would show in the table.
    auto s = spectrumOf(QVector<int>(256, 4), "HZ-8 : Accumulated", 5000000000ULL, 7.25f);
    s->setProperty("neutrons", 2);
    open(0, s);
    QStandardItem *row = tab->slotModel()->item(0);
    EXPECT_EQ(row->text(), "1 HZ-8 : Accumulated");
    EXPECT_TRUE(row->isEnabled());
    EXPECT_EQ(row->checkState(), Qt::Checked);
    EXPECT_EQ(tab->selectedSlot(), 0);
    EXPECT_EQ(tab->spectGraph()->numChannels(), 256);
    EXPECT_EQ(tab->spectGraph()->currentSpect, 0);
    EXPECT_EQ(panelOf(*tab)->channels(), 256);
    EXPECT_EQ(panelOf(*tab)->label(), "HZ-8 : Accumulated");
    EXPECT_EQ(cell(*tab, 0, 0), "Live time");
    EXPECT_EQ(cell(*tab, 0, 1), "5000000000 us");
    EXPECT_EQ(cell(*tab, 1, 1), "5000001000 us");
    EXPECT_EQ(cell(*tab, 2, 1), "7.25 %");
    // Rows 0 to 2 hold live time, clock time and resolution, rows 3 to 5 the three a3 values, and
    // row 6 the neutrons. Row 4 is therefore a3[1].
    EXPECT_EQ(cell(*tab, 4, 0), "a3[1]");
    EXPECT_EQ(cell(*tab, 4, 1), "12.00");
    EXPECT_EQ(cell(*tab, 6, 1), "Yes");
}

TEST_F(Tab, ASignedSpectrumOpensInValueMode)
{
    auto s = spectrumOf(QVector<int>(480, -3), "QX-07");
    // This property is what turns on value mode and the signed display; open() itself passes
    // nothing about either.
    s->setProperty("negative_values", 1);
    s->setChannels(480);
    open(0, s);
    EXPECT_TRUE(panelOf(*tab)->valueMode());
    EXPECT_TRUE(tab->spectGraph()->negativeValues());
}

TEST_F(Tab, RowTextsAndNames)
{
    open(-1, nullptr);
    tab->spectGraph()->liveData(1, 1, QVector<int>(1024, 1), 9);
    // Names the row, selects it and puts the name on the panel. The row text gets the slot number
    // in front, so slot 9 reads "10 tenth".
    tab->loadedSpectrum(9, "tenth");
    EXPECT_EQ(tab->slotModel()->item(9)->text(), "10 tenth");
    EXPECT_EQ(tab->slotName(9), "tenth");
    EXPECT_EQ(panelOf(*tab)->label(), "tenth");
    EXPECT_EQ(tab->selectedSlot(), 9);
    // Slots the list does not have are refused.
    tab->loadedSpectrum(10, "x");
    tab->loadedSpectrum(-1, "x");
    EXPECT_EQ(tab->selectedSlot(), 9);
    // An empty name leaves the row empty.
    tab->loadedSpectrum(3);
    EXPECT_FALSE(tab->slotModel()->item(3)->isEnabled());
    EXPECT_EQ(tab->slotModel()->item(3)->checkState(), Qt::Unchecked);
    EXPECT_EQ(tab->spectGraph()->spect[3].enabled, 0);
}

TEST_F(Tab, TheCheckBoxesShowAndHideSlots)
{
    open(0, spectrumOf(QVector<int>(1024, 4), "first"));
    tab->spectGraph()->liveData(1, 1, QVector<int>(1024, 9), 1);
    tab->loadedSpectrum(1, "second");
    EXPECT_EQ(tab->spectGraph()->currentSpect, 1);

    clickCheckBox(*tab, 1);
    EXPECT_EQ(tab->slotModel()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(tab->spectGraph()->spect[1].enabled, 0);
    // Hiding a slot does not move the graph to another one: slot 1 stays current and only the
    // table is emptied.
    EXPECT_EQ(tab->spectGraph()->currentSpect, 1);
    EXPECT_EQ(cell(*tab, 0, 1), QString());

    clickCheckBox(*tab, 1);
    EXPECT_EQ(tab->spectGraph()->spect[1].enabled, 1);
    // A click on the row moves the selection, the graph's current slot and the table together.
    clickRow(*tab, 0);
    EXPECT_EQ(tab->selectedSlot(), 0);
    EXPECT_EQ(tab->spectGraph()->currentSpect, 0);
    EXPECT_EQ(cell(*tab, 0, 1), "300000000 us");
}

TEST_F(Tab, ClearSpectrumSlotEmptiesTheRow)
{
    open(0, spectrumOf(QVector<int>(1024, 4), "first"));
    button(*tab, "clear_spectrum_btn")->click();
    EXPECT_FALSE(tab->slotModel()->item(0)->isEnabled());
    EXPECT_EQ(tab->spectGraph()->spect[0].data[5], 0);
    EXPECT_EQ(tab->spectGraph()->spect[0].enabled, 0);
    // The emptied slot stays selected, although its row is now disabled.
    EXPECT_EQ(tab->selectedSlot(), 0);
    // The item itself is gone, which cell() could not tell from an empty text.
    EXPECT_EQ(info(*tab)->item(0, 1), nullptr);
}

// --- "Change" -----------------------------------------------------------------

struct ChangeAnswer {
    // Edits by row: -1 for none; rows 0-5 are the spin boxes.
    int row = -1;
    // Used only when row names a spin box.
    double value = 0;
    // The entry to pick in the dialog's combo box; -1 leaves it as the dialog set it.
    int neutrons = -1;
    bool accept = true;
};

// Has to be called before the button is clicked. The answer is captured by value because the
// handler runs after this function has returned; labels is a plain pointer, so the caller's list
// must live until the dialog is answered.
void answerChange(ChangeAnswer a, QStringList *labels = nullptr)
{
    testsupport::whenModal<ParamsDialog>([a, labels](ParamsDialog *d) {
        if (labels) *labels = QStringList({d->name()});
        // The spin boxes come in the order of the table rows: 0 is the live time, 2 the resolution
        // and 3 the first a3 value.
        const QList<QDoubleSpinBox *> spins = d->findChildren<QDoubleSpinBox *>();
        if (a.row >= 0 && a.row < spins.size()) spins[a.row]->setValue(a.value);
        if (a.neutrons >= 0)
            if (QComboBox *box = d->findChild<QComboBox *>()) box->setCurrentIndex(a.neutrons);
        QDialogButtonBox *buttons = d->findChild<QDialogButtonBox *>();
        if (a.accept) buttons->button(QDialogButtonBox::Ok)->click();
        else buttons->button(QDialogButtonBox::Cancel)->click();
    });
}

TEST_F(Tab, ChangeLeavesEveryUneditedValueExactlyAsItWas)
{
    open(0, spectrumOf(QVector<int>(1024, 4), "first"));
    // A reference to the graph's own slot, so each check below reads what the dialog wrote there.
    TGraphSpectrum &t = tab->spectGraph()->spect[0];
    t.liveTime = 5000000001LL;
    t.clockTime = 5100000003LL;
    // These values do not survive rounding to a few decimals: at two, 7.123456 would come back as
    // 7.12 and 1.5e-5 as 0. Accepting the dialog must not write back a box nobody edited.
    t.fwhm = 7.123456f;
    t.a3[0] = -1.23456f;
    t.a3[1] = 2.9991234f;
    t.a3[2] = 1.5e-5f;
    t.neutrons = 3;
    // A copy, taken before the first dialog, that all later runs are compared with.
    const TGraphSpectrum before = t;

    QStringList name;
    answerChange({}, &name);
    button(*tab, "change_params_btn")->click();
    EXPECT_EQ(name, QStringList({"Spectrum params"}));
    EXPECT_EQ(t.liveTime, before.liveTime);
    EXPECT_EQ(t.clockTime, before.clockTime);
    EXPECT_EQ(t.fwhm, before.fwhm);
    EXPECT_EQ(t.a3[0], before.a3[0]);
    EXPECT_EQ(t.a3[1], before.a3[1]);
    EXPECT_EQ(t.a3[2], before.a3[2]);
    EXPECT_EQ(t.neutrons, 3);

    ChangeAnswer fwhm;
    fwhm.row = 2;
    fwhm.value = 8.5;
    answerChange(fwhm);
    button(*tab, "change_params_btn")->click();
    EXPECT_FLOAT_EQ(t.fwhm, 8.5f);
    EXPECT_EQ(t.liveTime, before.liveTime);
    EXPECT_EQ(t.a3[1], before.a3[1]);
    EXPECT_EQ(t.neutrons, 3);
    EXPECT_EQ(cell(*tab, 2, 1), "8.50 %");

    ChangeAnswer times;
    times.row = 0;
    // Beyond 32 bits again, but a whole number a double holds exactly, so the slot can be compared
    // for equality.
    times.value = 6000000000.0;
    times.neutrons = 0;
    answerChange(times);
    button(*tab, "change_params_btn")->click();
    EXPECT_EQ(t.liveTime, 6000000000LL);
    EXPECT_EQ(t.clockTime, before.clockTime);
    EXPECT_EQ(t.neutrons, 0);

    ChangeAnswer cancel;
    cancel.row = 3;
    cancel.value = 100;
    cancel.accept = false;
    answerChange(cancel);
    button(*tab, "change_params_btn")->click();
    EXPECT_EQ(t.a3[0], before.a3[0]);
    // The live time accepted in the run before is still shown; the cancelled one changed neither
    // slot nor table.
    EXPECT_EQ(cell(*tab, 0, 1), "6000000000 us");
}

// --- arriving spectra -------------------------------------------------------

TEST_F(Tab, ADroppedSpectrumFillsANewOrAnExistingTab)
{
    // What the main window's tab bar does with a drop: decode the drag form...
    SpecPan source(nullptr, 1, 1024, QStringLiteral("VN-16"), false, 2, true);
    source.addNamedLayer(QStringLiteral("Single"), 0, 1024, 0, false);
    source.switchToLayer(0);
    source.graph->liveData(10, 11, linesAt({{662, 20000}}), 0);
    std::unique_ptr<QMimeData> mime(source.graph->dragMimeData());
    ASSERT_TRUE(mime);
    auto dropped = std::make_shared<Spectrum>();
    QByteArray bytes = mime->data(QStringLiteral("application/x-orvane"));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    // The serializer works on the shared spectrum it is given, so the read below fills dropped
    // itself.
    SimpleSpectrumSerializer ser(dropped);
    in >> ser;

    // ... and open a tab with it,
    open(0, dropped);
    // The name joins the source panel's label and the name of its current layer.
    EXPECT_EQ(tab->slotModel()->item(0)->text(), "1 VN-16 : Single");
    // At 3 keV per channel the 662 keV line falls near channel 220. Channel 1023 is compared as
    // well, to show that the counts arrived up to the end.
    EXPECT_EQ(tab->spectGraph()->spect[0].data[220], source.graph->spect[0].data[220]);
    EXPECT_EQ(tab->spectGraph()->spect[0].data[1023], source.graph->spect[0].data[1023]);

    // ... or put it into a slot of an existing one.
    tab->spectGraph()->showSpectrum(4, dropped, nullptr);
    // showSpectrum() has filled slot 4 of the graph; this call brings the list and the selection
    // into step with it.
    tab->loadedSpectrum(4, dropped->property("label").toString());
    EXPECT_EQ(tab->slotModel()->item(4)->text(), "5 VN-16 : Single");
    EXPECT_EQ(tab->selectedSlot(), 4);
    EXPECT_EQ(tab->spectGraph()->currentSpect, 4);
}

TEST_F(Tab, TheLoadButtonOpensASpectrumFileIntoTheChosenSlot)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("cs137.spc"));
    ASSERT_TRUE(writeSpc(path, spectrumOf(linesAt({{662, 20000}}), QString())));
    open(-1, nullptr);
    testsupport::whenModal<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(path);
        // The slot question opens once the file dialog has been accepted, so its answer has to be
        // waiting before that.
        answerSlotQuestion(2);
        // accept() is protected in QFileDialog but public in QDialog, hence the call through the
        // base class.
        static_cast<QDialog *>(d)->accept();
    });
    QPushButton *load = nullptr;
    for (QPushButton *b : panelOf(*tab)->findChildren<QPushButton *>())
        if (b->toolTip() == "Load spectrum from file") load = b;
    ASSERT_TRUE(load && load->isVisibleTo(panelOf(*tab)));
    // Returns after both dialogs have been answered, so the checks below see the finished load.
    // The file was written without a label, and the row takes the file's name.
    load->click();
    EXPECT_EQ(tab->slotModel()->item(2)->text(), "3 cs137.spc");
    EXPECT_EQ(tab->selectedSlot(), 2);
    EXPECT_EQ(tab->spectGraph()->spect[2].channels, 1024);
    EXPECT_GT(tab->spectGraph()->spect[2].data[220], 100);
    EXPECT_EQ(cell(*tab, 0, 1), "300000000 us");
}

} // namespace
