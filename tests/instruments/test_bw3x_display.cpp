// The BW-3x remote display and memory layout dialog against a simulated BW-3x.
#include "tests/instruments/bw3x_fixture.h"

#include "deviceui/params_dialog.h"
#include "instruments/bw3x/bw35_display.h"
#include "instruments/bw3x/memory_management_dialog.h"
#include "tests/app/box_answerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using orvsim::P4LogDescriptor;
using testsupport::BoxAnswerer;

namespace {

// Tests plant a canned reply in the simulator, work the real widgets, and then check the widgets,
// the requests received since a mark() and the console text. The display tests feed a 1024-byte
// screen under code 8027, while the memory tests feed a log list under code 8019 and read back the
// table and the payloads sent. A reply must be planted before the click or dialog that reads it.
// Helpers that answer modal dialogs must exist before the button press, because the press does not
// return until those dialogs have closed.
class Bw3xDisplay : public bw3xtest::Bw3xTest {
protected:
    BW35Display *page() const { return tab->displayPage(); }
    QComboBox *rate() const { return page()->findChild<QComboBox *>("comboBox"); }
    void setScreen(const Bytes &b)
    {
        edit([&](Instrument &in) { in.state<orvsim::P4Records>().replies[8027] = b; });
    }
    std::vector<uint32_t> events()
    {
        std::vector<uint32_t> e;
        edit([&](Instrument &in) { e = in.state<orvsim::P4Records>().events; });
        return e;
    }
    // The page in view, as an operator has it.
    void showPage()
    {
        // The refresh timer runs only while the page is visible, which takes both a shown window
        // and the page as current tab. A failed ASSERT here leaves this function only, not the
        // test that called it.
        panel->resize(900, 600);
        panel->show();
        tab->form()->tab_widget->setCurrentWidget(page());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
};

TEST_F(Bw3xDisplay, PictureIsTheScreenAsAPortableBitmapShowsIt)
{
    ASSERT_TRUE(open());
    Bytes screen(1024);
    // The i / 16 term keeps rows from repeating: row r starts with 593 * r, which is 81 * r modulo
    // 256, so all 64 rows begin with a different byte and a swapped or shifted row shows up.
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 37 + i / 16);
    setScreen(screen);
    click(page()->findChild<QPushButton *>("btn_short"));
    EXPECT_EQ(events(), (std::vector<uint32_t>{1}));
    // P4 (raw PBM): a set bit is black, rows of 16 bytes, the most significant bit first.
    QByteArray pbm("P4\n128 64\n");
    // The length is passed because the data holds zero bytes, the very first one included; an
    // append that took a C string would stop there.
    pbm.append(reinterpret_cast<const char *>(screen.data()), int(screen.size()));
    // Both sides are converted to RGB32 so that colours are compared, not the pixel format or
    // colour table each image happens to use.
    const QImage expected = QImage::fromData(pbm, "PBM").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(page()->lastScreen().convertToFormat(QImage::Format_RGB32), expected);

    const QPixmap shown = page()->findChild<QLabel *>("image_label")->pixmap(Qt::ReturnByValue);
    EXPECT_EQ(shown.size(), QSize(512, 256)) << "four times, whole pixels";
    // FastTransformation copies the nearest pixel, so each source pixel becomes a 4 by 4 block;
    // smooth scaling would blend greys at the edges and fail the comparison.
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_RGB32),
              expected.scaled(512, 256, Qt::IgnoreAspectRatio, Qt::FastTransformation));

    // One set bit pins down orientation and polarity without relying on the PBM reader: 0x80 in
    // byte 0 must blacken the top left pixel and leave its right and lower neighbours white.
    Bytes corner(1024, 0);
    corner[0] = 0x80;
    setScreen(corner);
    click(page()->findChild<QPushButton *>("btn_long"));
    EXPECT_EQ(events(), (std::vector<uint32_t>{1, 2}));
    const QImage one = page()->lastScreen().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(one.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(one.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(one.pixel(0, 1), qRgb(255, 255, 255));
}

TEST_F(Bw3xDisplay, RefreshRunsOnlyWhileChosenAndInView)
{
    ASSERT_TRUE(open());
    QTimer *timer = page()->timer();
    // The index selects the period: 1 is 1000 ms, 2 is 500 ms, 3 is 250 ms and 0 is off. Choosing
    // it on a hidden page is remembered and takes effect once the page appears.
    rate()->setCurrentIndex(3);
    EXPECT_FALSE(timer->isActive()) << "the page is not in view";
    showPage();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 250);
    rate()->setCurrentIndex(1);
    rate()->setCurrentIndex(2);
    EXPECT_EQ(timer->interval(), 500);
    // Two reads after the mark show that the timer repeats and really polls the screen; a single
    // read could come from one shot.
    const size_t from = mark();
    EXPECT_TRUE(waitRequests(from, 8027, 2));
    rate()->setCurrentIndex(0);
    EXPECT_FALSE(timer->isActive());

    // Hiding the page stops the timer but keeps the choice, so coming back resumes at 1000 ms
    // without touching the combo box.
    rate()->setCurrentIndex(1);
    tab->form()->tab_widget->setCurrentIndex(0);
    EXPECT_FALSE(timer->isActive()) << "hidden behind another page";
    tab->form()->tab_widget->setCurrentWidget(page());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
}

TEST_F(Bw3xDisplay, ScreenThatDoesNotAnswerKeepsThePictureAndTurnsRefreshOff)
{
    ASSERT_TRUE(open());
    showPage();
    // A picture has to be there before the fault; otherwise the last check would only compare two
    // null images.
    click(page()->findChild<QPushButton *>("btn_short"));
    const QImage before = page()->lastScreen();
    ASSERT_FALSE(before.isNull());
    rate()->setCurrentIndex(3);
    ASSERT_TRUE(page()->timer()->isActive());
    sim->addFault(Fault{FaultKind::Silence, -1, 8027});
    // The next tick's read gets no answer within its 2 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page()->timer()->isActive(); }, 6000));
    EXPECT_EQ(rate()->currentText(), "Turn off");
    EXPECT_EQ(page()->lastScreen(), before);
    EXPECT_TRUE(waitConsole("could not be read; refreshing is off"));
}

class Bw3xMemory : public bw3xtest::Bw3xTest {
protected:
    void setList(const Bytes &list)
    {
        edit([&](Instrument &in) { in.state<orvsim::P4Records>().replies[8019] = list; });
    }
    std::unique_ptr<MemoryManagementDialog> dialog()
    {
        // Tests read the fields as soon as this returns, so setList() must come before dialog().
        auto d = std::make_unique<MemoryManagementDialog>(tab->p3Protocol(), tab->p4Protocol());
        d->show();
        return d;
    }
    static QStringList row(MemoryManagementDialog &d, int r)
    {
        QStringList out;
        auto *t = d.findChild<QTableWidget *>("log_table");
        // A cell without an item becomes an empty string, so the row keeps its full column count
        // and a missing item shows as a mismatch.
        for (int c = 0; c < t->columnCount(); ++c) out << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return out;
    }
    static QString field(MemoryManagementDialog &d, const char *name) { return d.findChild<QLineEdit *>(name)->text(); }
    static void press(MemoryManagementDialog &d, const char *name)
    {
        // The click is handled inside this call, including any modal dialogs it opens, so results
        // can be checked right after it.
        QTest::mouseClick(d.findChild<QPushButton *>(name), Qt::LeftButton);
    }
};

TEST_F(Bw3xMemory, LayoutArithmeticAndNames)
{
    ASSERT_TRUE(open());
    // The arguments are total sectors, available sectors and sector size, then type, record size,
    // flags and sectors for each log. Total memory is 1000 * 4096 = 4096000.
    setList(orvsim::p4LogList(1000, 990, 4096,
                              {{1, 52, 0x2, 3}, {2, 264, 0x2, 1}, {9, 100, 0x0, 5}, {4, 2088, 0x8, 4}, {7, 1092, 0xA, 2}}));
    auto d = dialog();
    EXPECT_EQ(d->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(field(*d, "totalMemoryText"), "4096000");
    EXPECT_EQ(field(*d, "sectorSizeText"), "4096");
    EXPECT_EQ(field(*d, "totalSectorText"), "1000");
    EXPECT_EQ(field(*d, "availableSectorText"), "990");
    // A record takes 12 bytes more than its listed size, and one sector is not counted for
    // records: 52 + 12 = 64, and (3 - 1) * 4096 / 64 = 128.
    EXPECT_EQ(row(*d, 0), (QStringList{"Stabilization", "3", "64", "128", "-"}));
    EXPECT_EQ(row(*d, 1), (QStringList{"Survey", "1", "276", "0", "-"})) << "one sector holds no records";
    // The division is over the whole area and rounds down: 4 * 4096 / 112 gives 146, whereas whole
    // records per sector would give 4 * 36 = 144. An unlisted type still gets its row.
    EXPECT_EQ(row(*d, 2), (QStringList{"UNKNOWN", "5", "112", "146", "-"}));
    EXPECT_EQ(row(*d, 3).value(0), "Spectra");
    EXPECT_EQ(row(*d, 4).value(0), "ASPECT");
    auto *t = d->findChild<QTableWidget *>("log_table");
    EXPECT_EQ(t->item(0, 0)->background().style(), Qt::NoBrush) << "not shaded: bit 1 set, bit 3 clear";
    // Rows 2 and 3 carry flags 0x0 and 0x8, and both are shaded.
    EXPECT_EQ(t->item(2, 0)->background().color(), QColor(210, 210, 210));
    EXPECT_EQ(t->item(3, 0)->background().color(), QColor(210, 210, 210));
    EXPECT_EQ(t->item(0, 0)->textAlignment(), int(Qt::AlignCenter));

    // A list that claims more entries than it holds shows the ten it holds.
    std::vector<P4LogDescriptor> many(10, P4LogDescriptor{3, 100, 0x2, 4});
    setList(orvsim::p4LogList(100, 90, 4096, many, 200));
    auto d2 = dialog();
    EXPECT_EQ(d2->findChild<QTableWidget *>("log_table")->rowCount(), 10);
}

TEST_F(Bw3xMemory, OccupancyIsReadInItsOrderAndRefusedCountsShowADash)
{
    ASSERT_TRUE(open());
    setList(orvsim::p4LogList(100, 90, 4096, {{1, 52, 0x2, 3}, {3, 2288, 0x2, 3}, {4, 2088, 0x8, 4}, {5, 2088, 0, 4},
                                              {6, 1472, 0x2, 3}, {7, 1092, 0x2, 2}}));
    auto d = dialog();
    // The fault is set once the dialog is open, so it meets the count request made by the button.
    sim->addFault(Fault{FaultKind::Refuse, 1, 8011});
    const size_t from = mark();
    press(*d, "read_occupied_space_btn");
    std::vector<int> counts;
    for (int c : codesSince(from))
        if (c != 8019) counts.push_back(c);
    EXPECT_EQ(counts, (std::vector<int>{8009, 8014, 8011, 8023, 8017, 8017, 8032}));
    EXPECT_EQ(row(*d, 0).value(4), "3") << "the simulated stab log";
    EXPECT_EQ(row(*d, 1).value(4), "-") << "refused";
    EXPECT_EQ(row(*d, 2).value(4), "2");
    EXPECT_EQ(row(*d, 3).value(4), "1");
    EXPECT_EQ(row(*d, 4).value(4), "2");
    EXPECT_EQ(row(*d, 5).value(4), "1") << "the air-spectrum count in its row";

    // Clearing the spectra empties both spectrum logs' counts.
    bw3xtest::ModalLook<ParamsDialog> look(
        [](ParamsDialog *p) {
            EXPECT_EQ(p->name(), "Choose logs to clear");
            // Boxes are picked by position: index 2 is row 2, type 4, which is sent as mask 0x08.
            p->findChildren<QCheckBox *>().value(2)->setChecked(true);
        },
        true);
    const size_t clear = mark();
    press(*d, "clear_memory_btn");
    ASSERT_EQ(requestsSince(clear, 8013).size(), 1u);
    EXPECT_EQ(orvsim::get32(requestsSince(clear, 8013)[0].payload, 0), 0x08u);
    // Row 3 had no tick of its own yet drops to 0 along with row 2, while row 0 keeps its count.
    EXPECT_EQ(row(*d, 2).value(4), "0");
    EXPECT_EQ(row(*d, 3).value(4), "0");
    EXPECT_EQ(row(*d, 0).value(4), "3");
    EXPECT_TRUE(waitConsole("Spect log cleared"));
}

TEST_F(Bw3xMemory, ClearTicksAreFoundByRow)
{
    ASSERT_TRUE(open());
    setList(orvsim::p4LogList(100, 90, 4096, {{2, 264, 0x2, 3}, {1, 52, 0x2, 3}, {1, 52, 0x2, 3}}));
    auto d = dialog();
    // The second "Stabilization" only: its own box, not the first one of that name.
    bw3xtest::ModalLook<ParamsDialog> look([](ParamsDialog *p) { p->findChildren<QCheckBox *>().value(2)->setChecked(true); },
                                           true);
    size_t from = mark();
    press(*d, "clear_memory_btn");
    // The mask follows the log's type, not its row: the ticked box is at index 2, where a row bit
    // would be 0x04, but type 1 sends 0x01.
    EXPECT_EQ(orvsim::get32(requestsSince(from, 8013).at(0).payload, 0), 0x01u);
    EXPECT_TRUE(waitConsole("Stab log cleared"));

    // Nothing ticked: the command still goes, with mask 0, and no line.
    bw3xtest::ModalLook<ParamsDialog> none({}, true);
    from = mark();
    // The console still holds the line from the first clear, so the number of matches is compared
    // instead of testing for none.
    const int before = consoleText().count("cleared");
    press(*d, "clear_memory_btn");
    EXPECT_EQ(orvsim::get32(requestsSince(from, 8013).at(0).payload, 0), 0u);
    EXPECT_EQ(consoleText().count("cleared"), before);
}

// Answers the sector questions in turn with the values given (-1 cancels).
class SectorAnswers {
public:
    explicit SectorAnswers(std::vector<int> values) : values_(std::move(values))
    {
        // The timer fires inside the event loop of the modal dialog, which is how a question gets
        // answered while press() is still waiting. The lambda uses this, and the connection ends
        // with timer_, a member.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *p = qobject_cast<ParamsDialog *>(QApplication::activeModalWidget());
            // The timer may tick again while an answered dialog is still the active one; without
            // last_ that dialog would use up the next value too.
            if (!p || p == last_) return;
            last_ = p;
            titles << p->name();
            // An unexpected extra question is recorded and cancelled, so the test fails on its
            // titles instead of hanging in the dialog.
            const int v = next_ < values_.size() ? values_[next_++] : -1;
            auto *spin = p->findChild<QSpinBox *>();
            // The maximum is noted before a value is set, since it shows how many sectors the
            // dialog still had to give.
            if (spin) ranges.push_back(spin->maximum());
            if (v < 0) {
                p->reject();
                return;
            }
            spin->setValue(v);
            p->accept();
        });
        timer_.start(5);
    }
    QStringList titles;
    std::vector<int> ranges;

private:
    std::vector<int> values_;
    size_t next_ = 0;
    QTimer timer_;
    // A QPointer turns null when its dialog is destroyed, so a later dialog created at the same
    // address is not mistaken for the answered one.
    QPointer<QDialog> last_;
};

TEST_F(Bw3xMemory, NewLayoutAsksEachOfferedLogAndWritesIt)
{
    ASSERT_TRUE(open());
    setList(orvsim::p4LogList(100, 5, 4096, {{1, 52, 0x2, 3}, {9, 100, 0x0, 7}, {2, 264, 0x8, 1}, {3, 2288, 0x2, 2}}));
    auto d = dialog();
    // One answer is enough: 4 of the 5 available sectors go to the first log, and the single one
    // left is too few to ask about.
    SectorAnswers sectors({4});
    BoxAnswerer boxes({QMessageBox::Ok, QMessageBox::Cancel});
    const size_t from = mark();
    press(*d, "create_new_layout_btn");
    EXPECT_EQ(sectors.titles, QStringList{"Enter new number of sectors for log Stabilization"});
    EXPECT_EQ(sectors.ranges, std::vector<int>{5});
    ASSERT_EQ(requestsSince(from, 8020).size(), 1u);
    const Bytes sent = requestsSince(from, 8020)[0].payload;
    // The payload has 16 bytes ahead of the entries, then 8 bytes per log with the sector count as
    // 16 bits at offset 6, so log n is read at 16 + 8 * n + 6.
    EXPECT_EQ(orvsim::get16(sent, 16 + 6), 4) << "the first offered log";
    EXPECT_EQ(orvsim::get16(sent, 24 + 6), 7) << "not offered: kept";
    EXPECT_EQ(orvsim::get16(sent, 32 + 6), 0) << "one sector left: none, without a question";
    EXPECT_EQ(orvsim::get16(sent, 40 + 6), 0);
    EXPECT_EQ(boxes.texts(), (QStringList{"Changing log allocation will completely erase memory!\nWould you like to continue?",
                                          "Changes will take effect after restart.\nWould you like to do it now?"}));
    EXPECT_TRUE(d->isVisible()) << "Cancel: no restart, the dialog stays";
    const QString console = consoleText();
    EXPECT_THAT(console.toStdString(), ::testing::HasSubstr("New log allocation:"));
    // The new totals use the table's arithmetic: (4 - 1) * 4096 / 64 = 192. With 0 sectors the
    // total is 0, not a negative number.
    EXPECT_THAT(console.toStdString(), ::testing::HasSubstr("Stabilization 4 sectors 64 Bytes/record 192 total records"));
    EXPECT_THAT(console.toStdString(), ::testing::HasSubstr("Survey 0 sectors 276 Bytes/record 0 total records"));
}

TEST_F(Bw3xMemory, OneSectorIsRefusedAndACancelledQuestionWritesNothing)
{
    ASSERT_TRUE(open());
    setList(orvsim::p4LogList(100, 5, 4096, {{1, 52, 0x2, 3}, {3, 2288, 0x2, 2}}));
    auto d = dialog();
    {
        // The block destroys these answerers before the next pair is made; two timers alive
        // together would both act on the same question.
        SectorAnswers sectors({1, 3});
        // The three answers go to the erase warning, the one-sector notice and the restart
        // question, in that order.
        BoxAnswerer boxes({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        const size_t from = mark();
        press(*d, "create_new_layout_btn");
        EXPECT_EQ(sectors.ranges, (std::vector<int>{5, 5})) << "a refused sector leaves the rest";
        EXPECT_EQ(boxes.texts().value(1), "One sector is not allowed.Setting to zero!");
        const Bytes sent = requestsSince(from, 8020).at(0).payload;
        EXPECT_EQ(orvsim::get16(sent, 16 + 6), 0);
        EXPECT_EQ(orvsim::get16(sent, 24 + 6), 3);
        // The restart is counted on the simulator's side, so it is waited for instead of checked
        // at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return restarts() == 1; }, 3000));
        EXPECT_FALSE(d->isVisible()) << "restarted: the dialog closes";
        EXPECT_TRUE(waitConsole("restart: OK"));
    }
    d = dialog();
    // Cancelling after the erase warning was accepted must still send no 8020, so the old layout
    // stays.
    SectorAnswers cancel({-1});
    BoxAnswerer boxes({QMessageBox::Ok});
    const size_t from = mark();
    press(*d, "create_new_layout_btn");
    EXPECT_TRUE(requestsSince(from, 8020).empty());

    // The open dialog already has its list, so this refusal is met only because the button reads
    // the list afresh before building a layout.
    sim->addFault(Fault{FaultKind::Refuse, 1, 8019});
    press(*d, "create_new_layout_btn");
    EXPECT_TRUE(waitConsole("Error!"));
}

} // namespace
