#ifndef ORVANE_TESTS_INSTRUMENTS_HANDHELD_TAB_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_HANDHELD_TAB_FIXTURE_H

// What the tests of the handheld gamma tabs (HZ-8, VN-8 Mk2) look at alike: the
// command grid, the dialogs the commands open, and the live spectrum panel with the
// streaming commands it sends.
//
//     class MyLive : public handheldtest::LiveProbe<hz8test::Hz8Test> {};
//     TEST_F(MyLive, Streams) {
//         ASSERT_TRUE(open());
//         const size_t from = mark();
//         chooseLayer(4);
//         click(layerButton("Start"));
//         EXPECT_EQ(streamSince(from), (handheldtest::Stream{{8016, 0}, {8016, 2}}));
//     }

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_requests.h"

#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include "instruments/common/live/keypad.h"
#include "tests/app/modal_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace handheldtest {

// Closes the next modal dialog (not a message box) that opens while it lives, after
// `look` has seen it.
class DialogCloser {
public:
    explicit DialogCloser(std::function<void(QDialog *)> look = {}) : look_(std::move(look))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || qobject_cast<QMessageBox *>(d) || d == last_) return;
            last_ = d;
            seen << QString::fromLatin1(d->metaObject()->className());
            if (look_) look_(d);
            d->reject();
        });
        timer_.start(5);
    }
    QStringList seen;

private:
    std::function<void(QDialog *)> look_;
    QTimer timer_;
    QPointer<QDialog> last_;
};

// One widget of a tab's command grid: row, column, column span, and its text
// (a button's) or "line".
struct Cell {
    int row, column, span;
    QString text;
    bool operator==(const Cell &o) const
    {
        return row == o.row && column == o.column && span == o.span && text == o.text;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Cell &c)
{
    return os << "(" << c.row << "," << c.column << "," << c.span << "," << c.text.toStdString() << ")";
}

// The cells of the grid in `box`, row by row.
inline std::vector<Cell> commandGrid(QGroupBox *box)
{
    std::vector<Cell> cells;
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid) return cells;
    for (int i = 0; i < grid->count(); ++i) {
        int row, column, rows, columns;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        QWidget *w = grid->itemAt(i)->widget();
        QString text = QStringLiteral("?");
        if (auto *b = qobject_cast<QPushButton *>(w))
            text = b->text();
        else if (auto *f = qobject_cast<QFrame *>(w); f && f->frameShape() == QFrame::HLine)
            text = "line";
        cells.push_back({row, column, columns, text});
    }
    std::sort(cells.begin(), cells.end(),
              [](const Cell &a, const Cell &b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    return cells;
}

// The streaming commands: code and first word (0 for the stops, which carry none).
typedef std::vector<std::pair<int, uint32_t>> Stream;

// A tab fixture (a TabTest whose tab has spectrumPanel() and graph()) with the
// live panel's buttons, its layer selector and the simulator's streaming commands.
template <class Base>
class LiveProbe : public Base {
protected:
    QPushButton *layerButton(const QString &text) const
    {
        for (QPushButton *b : this->tab->spectrumPanel()->template findChildren<QPushButton *>())
            if (b->text() == text && b->isVisibleTo(this->tab->spectrumPanel())) return b;
        return nullptr;
    }
    // Chooses a layer in the panel's own selector, as the operator does.
    void chooseLayer(int slot)
    {
        auto *combo = this->tab->spectrumPanel()->template findChild<QComboBox *>();
        ASSERT_NE(combo, nullptr);
        const int index = combo->findData(slot);
        ASSERT_GE(index, 0);
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
        ASSERT_EQ(this->tab->spectrumPanel()->currentLayerId(), slot);
    }
    Stream streamSince(size_t from) const
    {
        Stream out;
        for (const auto &r : this->requestsSince(from)) {
            if (r.code == 8016 || r.code == 8307 || r.code == 8308 || r.code == 8310)
                out.emplace_back(r.code, r.code == 8308 || r.code == 8310 ? 0u : orvsim::getU32(r.payload, 0));
        }
        return out;
    }
    const TGraphSpectrum &slot(int i) const { return this->tab->graph()->spect[i]; }
    // Pushes the events and then a marker (a pulse record of one sample, or a single
    // 1024-channel spectrum), and waits until the marker was drawn: every event
    // before it was handled by then.
    enum Marker { PulseMarker = 7, SpectrumMarker = 2 };
    bool pushAndSettle(const std::vector<std::pair<uint16_t, orvsim::Bytes>> &events, Marker marker = PulseMarker)
    {
        static int32_t value = 1000;
        ++value;
        for (const auto &e : events) this->sim->pushEvent(e.first, e.second);
        if (marker == PulseMarker) {
            this->sim->pushEvent(10006, orvsim::hz8PulseEvent({value}));
            return QTest::qWaitFor([&] { return slot(7).channels == 1 && slot(7).data[0] == value; }, 3000);
        }
        orvsim::Hz8Spectrum m;
        m.kind = 1;
        m.channels = 1024;
        m.counts.assign(1024, uint32_t(value));
        this->sim->pushEvent(10002, orvsim::hz8SpectrumEvent(m));
        return QTest::qWaitFor([&] { return slot(2).channels == 1024 && slot(2).data[0] == value; }, 3000);
    }
};

// A tab fixture whose tab has liveScreen() with keyPad(): the live screen's form
// by its object names, the lit key buttons and the pending 200 ms clears.
template <class Base>
class ScreenProbe : public Base {
protected:
    struct Form {
        QPushButton *button_up, *button_down, *button_left, *button_right, *button_enter, *button_refresh;
        QComboBox *comboBox;
        QLabel *label;
    };
    Form form() const
    {
        QWidget *s = this->tab->liveScreen();
        return {s->findChild<QPushButton *>("button_up"),    s->findChild<QPushButton *>("button_down"),
                s->findChild<QPushButton *>("button_left"),  s->findChild<QPushButton *>("button_right"),
                s->findChild<QPushButton *>("button_enter"), s->findChild<QPushButton *>("button_refresh"),
                s->findChild<QComboBox *>("comboBox"),       s->findChild<QLabel *>("label")};
    }
    std::vector<QPushButton *> keys() const
    {
        const Form f = form();
        return {f.button_up, f.button_down, f.button_left, f.button_right, f.button_enter};
    }
    // The lit buttons: text=style sheet.
    QStringList lit() const
    {
        QStringList out;
        for (QPushButton *b : keys())
            if (!b->styleSheet().isEmpty()) out << b->text() + "=" + b->styleSheet();
        return out;
    }
    std::vector<QTimer *> pendingClears() const
    {
        std::vector<QTimer *> out;
        for (QTimer *t : this->tab->liveScreen()->keyPad()->template findChildren<QTimer *>())
            if (t->isActive()) out.push_back(t);
        return out;
    }
    static void fire(QTimer *t)
    {
        t->stop();
        QMetaObject::invokeMethod(t, "timeout");
    }
    // Presses a key on the instrument and waits for its echo.
    bool keyEcho(uint32_t code, const QStringList &want)
    {
        orvsim::pushHz8Key(*this->sim, code);
        return QTest::qWaitFor([&] { return lit() == want && !pendingClears().empty(); }, 3000);
    }
    // Keys pressed on the instrument light their button for 200 ms: a second key
    // within the echo clears the first at once and the earlier clear ends the new
    // highlight early; a code that names no key only clears, and has its clear too.
    void expectKeyEchoes()
    {
        const QString lime = "=background-color:lime;";
        live::LiveKeyPad *pad = this->tab->liveScreen()->keyPad();
        EXPECT_EQ(pad->echoInterval(), 200);
        ASSERT_TRUE(keyEcho(106, {"Right" + lime}));
        auto clears = pendingClears();
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0]->interval(), 200);
        EXPECT_TRUE(clears[0]->isSingleShot());
        fire(clears[0]);
        EXPECT_TRUE(lit().isEmpty());

        // The clears below are fired by the test alone.
        pad->setEchoInterval(600000);
        ASSERT_TRUE(keyEcho(106, {"Right" + lime}));
        QTimer *early = pendingClears().front();
        ASSERT_TRUE(keyEcho(103, {"Up" + lime}));
        ASSERT_EQ(pendingClears().size(), 2u);
        fire(early);
        EXPECT_TRUE(lit().isEmpty());
        for (QTimer *t : pendingClears()) fire(t);

        ASSERT_TRUE(keyEcho(28, {"Enter" + lime}));
        orvsim::pushHz8Key(*this->sim, 57);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lit().isEmpty() && pendingClears().size() == 2; }, 3000));
        for (QTimer *t : pendingClears()) fire(t);

        // The real timer: the highlight waits for its 200 ms clear, which ends it
        // by itself (what the machine's clock did meanwhile is no matter of the pad).
        pad->setEchoInterval(live::LiveKeyPad::kEchoMs);
        ASSERT_TRUE(keyEcho(108, {"Down" + lime}));
        clears = pendingClears();
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0]->interval(), live::LiveKeyPad::kEchoMs);
        EXPECT_TRUE(clears[0]->isSingleShot());
        ASSERT_TRUE(QTest::qWaitFor([&] { return lit().isEmpty(); }, 10000));
    }
};

// A tab fixture with the command column: the "Delete database" command checked
// against every answer and every way the instrument can fail it.
template <class Base>
class CommandProbe : public Base {
protected:
    // No sends nothing; Yes sends a deletion of the whole database (no purge), and
    // the restart note comes only when the instrument accepted it.
    void expectDeleteDatabase()
    {
        typedef QList<std::pair<QString, QString>> Boxes;
        const std::pair<QString, QString> question = {"Delete database", "Do you really want to delete records?"};
        const std::pair<QString, QString> restart = {"Data write protection", "Unit restart is required!"};
        const std::pair<QString, QString> failed = {"Delete database", "Could not delete records!"};
        const struct {
            const char *name;
            QMessageBox::StandardButton answer;
            int fault; // -1 none, else a FaultKind on 8312
            Boxes boxes;
            bool sent;
        } cases[] = {
            {"No", QMessageBox::No, -1, {question}, false},
            {"Yes", QMessageBox::Yes, -1, {question, restart}, true},
            {"Yes, refused", QMessageBox::Yes, int(orvsim::FaultKind::Refuse), {question, failed}, true},
            {"Yes, status", QMessageBox::Yes, int(orvsim::FaultKind::Status), {question, failed}, true},
            {"Yes, silence", QMessageBox::Yes, int(orvsim::FaultKind::Silence), {question, failed}, true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            if (c.fault >= 0) this->sim->addFault({orvsim::FaultKind(c.fault), 1, 8312, 5});
            testsupport::ModalDriver driver;
            driver.answers = {c.answer};
            const size_t from = this->mark();
            this->click(this->command("Delete database"));
            Boxes boxes;
            for (const testsupport::BoxSeen &b : driver.boxes) {
                boxes.push_back({b.title, b.text});
                EXPECT_EQ(b.icon, QMessageBox::Critical);
            }
            EXPECT_EQ(boxes, c.boxes);
            const auto sent = this->requestsSince(from, 8312);
            if (!c.sent) {
                EXPECT_TRUE(sent.empty());
                continue;
            }
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].payload, (orvsim::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
        }
    }
};

} // namespace handheldtest

#endif
