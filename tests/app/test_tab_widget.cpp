// The main tab widget: its tab bar and the spectra dropped onto it.
#include "app/console.h"
#include "app/orv_tab_widget.h"
#include "device/spectrum.h"
#include "deviceui/gendlg.h"
#include "spectrum/simple_spectrum_serializer.h"
#include "spectrum/spec_graph.h"
#include "spectrum/spectrum_panel.h"
#include "tests/app/console_wait.h"
#include "tests/deviceui/modal.h"

#include <QComboBox>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextEdit>
#include <QUrl>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The MIME type of a spectrum drag. A drop carrying the same bytes under another type, such as
// text/plain, is expected to be refused.
const char *kMime = "application/x-orvane";

// One spectrum as it travels in a drag, with defaults that expose narrowing and sign errors. Cut
// to 32 bits, live would read back as 5 and clock as 7. The counts include a negative value and
// 100000, which does not fit in 16 bits, and 7.25 is exact in both float and double.
struct Payload {
    quint64 live = 0x100000005ull; // above 32 bits
    quint64 clock = 0x200000007ull;
    double fwhm = 7.25;
    qint32 neutrons = 12;
    QString label = QStringLiteral("Cs-137 <check>");
    qint32 negative = 0;
    std::vector<qint32> counts = {1, 2, 3, -4, 100000};
};

// The drag form written field by field, big-endian, independently of the writer.
QByteArray encode(const Payload &p)
{
    // With the default payload the result is 108 bytes: 16 for the two times, 32 for four doubles,
    // 4 for neutrons, 4 for the label's length, 28 for its 14 UTF-16 characters, 4 for negative
    // and 20 for five counts. The malformed cases cut and patch at these offsets, so a change of
    // field order or label must be carried over to them.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << p.live << p.clock << 0.0 << 3.0 << 0.0 << p.fwhm << p.neutrons << p.label << p.negative;
    // The counts have no length field in front of them; the reader has to derive their number from
    // the bytes that remain.
    for (qint32 c : p.counts) out << c;
    return bytes;
}

// Fixture with a shown tab widget and a text pane for console output. Tests add pages, then send
// synthetic drag events straight to the widget, so no mouse or real drag is involved.
class TabWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed size gives the literal drop points in the tests their meaning: (300, 200) and
        // (10, 300) lie over the page, well below the tab strip.
        tabs.resize(600, 400);
        tabs.show();
        Console::create(&pane);
        Console::addLevel(QStringLiteral("MAIN"), Console::RED, Console::BOLD);
    }

    // Enters, moves and drops at `pos`; true when the drop was accepted.
    bool dropAt(const QPoint &pos, const QByteArray &bytes, const char *mime = kMime)
    {
        // Enter has to come before move and drop, because Qt passes the later drag events to the
        // widget that accepted the enter. The mime data lives on this stack frame, so a handler
        // must have decoded the bytes by the time sendEvent returns.
        QMimeData data;
        data.setData(QLatin1String(mime), bytes);
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tabs, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tabs, &move);
        QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The drop starts out refused, so a true result means that a handler accepted it.
        drop.ignore();
        QCoreApplication::sendEvent(&tabs, &drop);
        return drop.isAccepted();
    }

    QWidget *addPage(const QString &title)
    {
        auto *page = new QWidget();
        tabs.addTab(page, title);
        QCoreApplication::processEvents(); // lays the tab bar out
        return page;
    }

    // Right of the last tab, inside the strip a drop is taken from.
    QPoint besideTabs() const
    {
        // The bar's geometry is already in the tab widget's coordinates, unlike tabRect(), which
        // needs mapTo(). The 100 pixels clear the last tab and still fall inside the 600 pixel
        // width when the titles are short.
        const QRect bar = tabs.tabBar()->geometry();
        return QPoint(bar.right() + 100, bar.center().y());
    }

    OrvTabWidget tabs;
    QTextEdit pane;
};

TEST_F(TabWidget, TabBarIsHiddenWithExactlyOnePage)
{
    QWidget *first = addPage("one");
    EXPECT_TRUE(tabs.tabBar()->isHidden());
    addPage("two");
    EXPECT_FALSE(tabs.tabBar()->isHidden());
    // Deleting a page also takes its tab away, so the count drops from two to one and the bar must
    // hide again without any call to removeTab().
    delete first;
    EXPECT_TRUE(tabs.tabBar()->isHidden());
    EXPECT_TRUE(tabs.acceptDrops());
    EXPECT_TRUE(tabs.tabBar()->acceptDrops());
}

// Runs enter, move and leave for three kinds of data at a point where a spectrum is welcome, so
// the answer depends on the data alone. A last pair of events then keeps the right data and
// changes the place.
TEST_F(TabWidget, OnlyOurOwnDragsAreAcceptedAtEnterAndMove)
{
    addPage("one");
    addPage("two");
    const QPoint pos = besideTabs();
    struct Case {
        const char *name;
        std::function<void(QMimeData &)> fill;
        bool accepted;
    };
    const Case cases[] = {
        {"file from a file manager", [](QMimeData &d) { d.setUrls({QUrl::fromLocalFile("/tmp/spectrum.spc")}); },
         false},
        {"text", [](QMimeData &d) { d.setText("1\n2\n3"); }, false},
        {"spectrum", [](QMimeData &d) { d.setData(kMime, encode(Payload())); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        // A file manager proposes Move: a drop it is told was taken deletes its file.
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(&tabs, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        // Qt hands the move the enter's answer to start from.
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        move.setAccepted(enter.isAccepted());
        QCoreApplication::sendEvent(&tabs, &move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        // Ends this drag so that the next case does not inherit its target.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&tabs, &leave);
    }
    // Our own type where no drop is taken (over the page) is refused as well.
    QMimeData ours;
    ours.setData(kMime, encode(Payload()));
    QDragEnterEvent enter(QPoint(10, 300), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tabs, &enter);
    QDragMoveEvent below(QPoint(10, 300), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
    // The enter's answer is passed on but not checked; the move over the page is what must be
    // refused, even if the enter was taken.
    below.setAccepted(enter.isAccepted());
    QCoreApplication::sendEvent(&tabs, &below);
    EXPECT_FALSE(below.isAccepted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&tabs, &leave);
}

TEST_F(TabWidget, DecodesTheDragFormWithItsSixtyFourBitTimes)
{
    Payload p;
    // Starts non-empty to show that a successful decode clears the error text.
    QString error = "x";
    auto s = OrvTabWidget::decodeSpectrum(encode(p), &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(s->liveTime(), p.live);
    EXPECT_EQ(s->clockTime(), p.clock);
    EXPECT_FLOAT_EQ(s->fwhmCs137(), 7.25f);
    EXPECT_EQ(s->property("neutrons").toInt(), 12);
    EXPECT_EQ(s->property("label").toString(), p.label);
    EXPECT_EQ(s->data(), QVector<int>({1, 2, 3, -4, 100000}));
    EXPECT_EQ(s->channels(), 5);

    // What the program's own writer produces decodes the same way.
    auto source = std::make_shared<Spectrum>(*s);
    QByteArray written;
    {
        // No byte order or precision is set here, unlike in encode(), so the bytes are whatever
        // the serializer yields on a stream with default settings.
        QDataStream out(&written, QIODevice::WriteOnly);
        out << SimpleSpectrumSerializer(source);
    }
    auto back = OrvTabWidget::decodeSpectrum(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->data(), s->data());
    EXPECT_EQ(back->liveTime(), p.live);
}

// Each entry breaks the format in one way and must give both an empty result and an error text.
// Cutting at 10 bytes ends inside the second time, at 60 inside the label's characters, which
// start at byte 56, and taking off 2 bytes leaves half a count.
TEST_F(TabWidget, MalformedPayloadsAreRefused)
{
    const QByteArray whole = encode(Payload());
    Payload none;
    none.counts.clear();
    Payload odd;
    QByteArray oddLabel = encode(odd);
    // The label's length field (after 48 bytes of times and doubles and 4 of
    // neutrons) made odd: no UTF-16 text has an odd byte count.
    oddLabel[52 + 3] = char(oddLabel[52 + 3] | 1);
    QByteArray huge = encode(Payload());
    // Whole four-byte zeros are appended, so the payload stays well formed and breaks just the
    // channel limit, with MAX_DROP_CHANNELS + 6 counts in all.
    huge.append(QByteArray(4 * (OrvTabWidget::MAX_DROP_CHANNELS + 1), '\0'));
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut in the times", whole.left(10)},
        {"cut in the label", whole.left(60)},
        {"torn last count", whole.left(whole.size() - 2)},
        {"no channels", encode(none)},
        {"odd label length", oddLabel},
        {"too many channels", huge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(OrvTabWidget::decodeSpectrum(c.bytes, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// With one page the tab bar is hidden, so there is no strip to aim at and the corner takes its
// place. The middle of the page must still refuse the same bytes.
TEST_F(TabWidget, OnePageTakesDropsInItsTopLeftCorner)
{
    addPage("device");
    QSignalSpy spy(&tabs, &OrvTabWidget::createSpectrum);
    // The main window answers by adding a spectrum page.
    QObject::connect(&tabs, &OrvTabWidget::createSpectrum, &tabs, [this] { addPage("Spectrum_1"); });

    EXPECT_FALSE(dropAt(QPoint(300, 200), encode(Payload())));
    EXPECT_EQ(spy.count(), 0);

    EXPECT_TRUE(dropAt(QPoint(10, 10), encode(Payload())));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 0);
    auto s = spy[0][1].value<std::shared_ptr<Spectrum>>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->liveTime(), Payload().live);
    // The connected handler adds a page without selecting it, so the move to index 1 has to come
    // from the tab widget after the signal returns.
    EXPECT_EQ(tabs.currentIndex(), 1);
}

// Tries three places with the same payload: a tab of an ordinary page, the page area and the free
// strip beside the tabs. Just the last one emits the signal and so adds a third page, which
// becomes current.
TEST_F(TabWidget, TwoPagesTakeDropsBesideTheTabs)
{
    addPage("device one");
    addPage("device two");
    QSignalSpy spy(&tabs, &OrvTabWidget::createSpectrum);
    QObject::connect(&tabs, &OrvTabWidget::createSpectrum, &tabs, [this] { addPage("Spectrum_1"); });

    // On the tab of a page that is no spectrum page: nothing.
    const QPoint onFirst = tabs.tabBar()->mapTo(&tabs, tabs.tabBar()->tabRect(0).center());
    EXPECT_FALSE(dropAt(onFirst, encode(Payload())));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(tabs.currentIndex(), 0);

    // Far below the tab bar: not taken.
    EXPECT_FALSE(dropAt(QPoint(300, 300), encode(Payload())));

    EXPECT_TRUE(dropAt(besideTabs(), encode(Payload())));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.currentIndex(), 2);
}

// Answers the slot question: `entry` 1 to 10 with Ok, or 0 for Cancel; records
// where the choice started.
void answerSlot(int entry, int *startedAt)
{
    // Call this before the drop: the dialog is modal and opens inside dropAt(), which does not
    // return until it is answered. Entries count from 1 and combo indexes from 0, so entry 4 picks
    // index 3. startedAt may be null; otherwise it must outlive the dialog, and gets -1 if no
    // combo box is found.
    testsupport::whenModal<TGenericDialog>([entry, startedAt](TGenericDialog *d) {
        auto *combo = d->findChild<QComboBox *>();
        if (startedAt) *startedAt = combo ? combo->currentIndex() : -1;
        for (QPushButton *b : d->findChildren<QPushButton *>()) {
            if (entry > 0 && b->text() == "Ok") {
                combo->setCurrentIndex(entry - 1);
                b->click();
                return;
            }
            if (entry == 0 && b->text() == "Cancel") {
                b->click();
                return;
            }
        }
    });
}

// A drop on a spectrum page's tab fills a slot of that page and emits no createSpectrum. The tab
// has index 1, so the choice starts at 1; entry 4 then stores the spectrum in slot 3, while Cancel
// stores the second one in slot 1.
TEST_F(TabWidget, DropOnASpectrumTabAsksForTheSlot)
{
    addPage("device");
    auto *page = new SpectrumPanel(-1, nullptr);
    tabs.addTab(page, "Spectrum_1");
    QCoreApplication::processEvents();
    QSignalSpy spy(&tabs, &OrvTabWidget::createSpectrum);
    const QPoint onSpectrum = tabs.tabBar()->mapTo(&tabs, tabs.tabBar()->tabRect(1).center());

    int startedAt = -1;
    answerSlot(4, &startedAt);
    EXPECT_TRUE(dropAt(onSpectrum, encode(Payload())));
    EXPECT_EQ(startedAt, 1); // the entry of the tab's own position
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(page->slotName(3), Payload().label);
    EXPECT_EQ(page->spectGraph()->currentSpect, 3);
    EXPECT_EQ(page->spectGraph()->spect[3].channels, 5);
    EXPECT_EQ(page->spectGraph()->spect[3].data[4], 100000);

    // Cancel still shows it, in the starting slot.
    Payload other;
    other.label = "second";
    answerSlot(0, nullptr);
    EXPECT_TRUE(dropAt(onSpectrum, encode(other)));
    EXPECT_EQ(page->slotName(1), "second");
}

// Eleven device pages put the spectrum tab at index 11, but the choice has ten entries, so the
// starting index is held at 9 and Cancel stores there.
TEST_F(TabWidget, SpectrumTabBeyondTheTenthStartsAtTheLastSlot)
{
    for (int i = 0; i < 11; ++i) addPage(QString("device %1").arg(i));
    auto *page = new SpectrumPanel(-1, nullptr);
    tabs.addTab(page, "S");
    // Selecting the tab makes the bar scroll to it; twelve tabs may not fit in 600 pixels, and the
    // drop point must lie on a visible tab.
    tabs.tabBar()->setCurrentIndex(11);
    QCoreApplication::processEvents();
    const QRect r = tabs.tabBar()->tabRect(11);
    ASSERT_TRUE(r.isValid());
    int startedAt = -1;
    answerSlot(0, &startedAt);
    EXPECT_TRUE(dropAt(tabs.tabBar()->mapTo(&tabs, r.center()), encode(Payload())));
    EXPECT_EQ(startedAt, 9);
    EXPECT_EQ(page->slotName(9), Payload().label);
}

// The corner refuses a valid payload while there are no pages, and refuses the same bytes under a
// foreign type once there is one.
TEST_F(TabWidget, NoPageAndForeignDataTakeNothing)
{
    QSignalSpy spy(&tabs, &OrvTabWidget::createSpectrum);
    EXPECT_FALSE(dropAt(QPoint(10, 10), encode(Payload())));
    addPage("one");
    EXPECT_FALSE(dropAt(QPoint(10, 10), encode(Payload()), "text/plain"));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(TabWidget, TruncatedDropIsRefusedWithAMessage)
{
    addPage("device");
    QSignalSpy spy(&tabs, &OrvTabWidget::createSpectrum);
    QString message;
    // Set up before the drop, since the message box is opened, and has to be answered, while
    // dropAt() is still running.
    testsupport::answerMessageBox(&message);
    const QByteArray whole = encode(Payload());
    // Leaves 105 of 108 bytes, so the last count is torn. The type and place are right, which
    // means the refusal comes from decoding.
    EXPECT_FALSE(dropAt(QPoint(10, 10), whole.left(whole.size() - 3)));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_THAT(message.toStdString(), ::testing::HasSubstr("not a valid spectrum"));
    drainEvents();
    EXPECT_THAT(pane.toPlainText().toStdString(), ::testing::HasSubstr("Spectrum drop refused"));
}

} // namespace
