// Every family's tab fits a laptop screen. For every device type with a tab of its
// own, the tab is opened against the simulator in the real main window, 1280 x 720
// with the console shown, in the program's style (and in Qt's own, which the
// program falls back to): the window keeps its size and its minimum stays within
// it, and on every page of the tab (the pages of its inner tab widgets too) no
// visible label, button, check box or header shows a text wider than itself.
//
// Every window a command of the tab opens (the first of each command) lies inside
// a 1280 x 720 screen, as the program places it, and shows no cut text; a command
// that one pressed before hid is pressed in its state again.
//
// ORVANE_GRAB_DIR=<folder> saves the window with each page as a PNG there, to be
// looked at.
#include "app/device_panel.h"
#include "app/main_window.h"
#include "app/orv_tab_widget.h"
#include "app/window_placement.h"
#include "deviceui/device_ui.h"
#include "instruments/bw3x/bw35_data.h"
#include "instruments/bw3x/bw35_device_ui.h"
#include "instruments/register_tabs.h"
#include "spectrum/four_graph.h"
#include "spectrum/spec_graph.h"
#include "tests/app/modal_driver.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/state_commands.h"
#include "tests/app/tab_commands.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_hz8_records.h"
#include "tests/sim/sim_program.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QEventLoop>
#include <QPointer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

const QSize kScreen(1280, 720);

std::vector<int> registeredTypes()
{
    registerInstrumentTabs();
    return DeviceUI::tabMakerTypes();
}

// A button's text as drawn: mnemonics gone.
QString drawnText(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("&(?!&)")), QString());
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

int textWidth(const QFontMetrics &fm, const QString &text)
{
    int w = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

// The room a push button, check box or radio button leaves its text, and the
// text's need (with its icon).
bool buttonTextCut(QAbstractButton *b, QString *why)
{
    const QString text = drawnText(b->text());
    if (text.isEmpty()) return false;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = text;
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox *>(b)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton *>(b)) element = QStyle::SE_RadioButtonContents;
    if (auto *push = qobject_cast<QPushButton *>(b)) {
        if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
        if (push->menu()) opt.features |= QStyleOptionButton::HasMenu;
    }
    const int room = b->style()->subElementRect(element, &opt, b).width();
    int need = textWidth(b->fontMetrics(), text);
    if (!b->icon().isNull()) need += b->iconSize().width() + 4;
    if (room >= need) return false;
    *why = QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(need).arg(room);
    return true;
}

// Every cut text among the visible widgets under `root`.
QStringList cutTexts(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        QString why;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty() || label->pixmap() || label->movie()) continue;
            if (label->wordWrap()) {
                const int need = label->heightForWidth(label->width());
                if (label->height() < need)
                    why = QStringLiteral("\"%1\" needs %2 px of height, has %3")
                              .arg(label->text())
                              .arg(need)
                              .arg(label->height());
            } else if (label->width() < label->sizeHint().width()) {
                why = QStringLiteral("\"%1\" needs %2 px, has %3")
                          .arg(label->text())
                          .arg(label->sizeHint().width())
                          .arg(label->width());
            }
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly || tool->text().isEmpty()) continue;
            if (tool->width() < tool->sizeHint().width())
                why = QStringLiteral("\"%1\" needs %2 px, has %3")
                          .arg(tool->text())
                          .arg(tool->sizeHint().width())
                          .arg(tool->width());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            buttonTextCut(button, &why);
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            // A caption elided to fit its tab.
            const bool across = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast ||
                                bar->shape() == QTabBar::TriangularWest || bar->shape() == QTabBar::TriangularEast;
            const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i)) continue;
                const QString text = drawnText(bar->tabText(i));
                if (text.isEmpty()) continue;
                int need = bar->fontMetrics().horizontalAdvance(text) + space;
                if (!bar->tabIcon(i).isNull()) need += bar->iconSize().width() + 4;
                const QRect r = bar->tabRect(i);
                const int have = across ? r.height() : r.width();
                if (have < need) why += QStringLiteral("tab \"%1\" needs %2 px, has %3; ").arg(text).arg(need).arg(have);
            }
            // Tabs scrolled out of sight show part of a caption, and hide others.
            for (const char *arrow : {"ScrollLeftButton", "ScrollRightButton"}) {
                auto *b = bar->findChild<QToolButton *>(QLatin1String(arrow));
                if (b && b->isVisible()) {
                    why += QStringLiteral("tabs out of sight behind scroll arrows; ");
                    break;
                }
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model()) continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                if (text.isEmpty()) continue;
                const int need = header->sectionSizeHint(i);
                if (header->sectionSize(i) < need)
                    why += QStringLiteral("column \"%1\" needs %2 px, has %3; ")
                               .arg(text)
                               .arg(need)
                               .arg(header->sectionSize(i));
            }
        }
        if (!why.isEmpty()) out << describe(w) + QStringLiteral(": ") + why;
    }
    return out;
}

// The page of a tab widget that holds `w` most closely (null: none under `top`).
QWidget *holdingPage(QWidget *w, QWidget *top)
{
    for (QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        QWidget *stack = p->parentWidget();
        if (stack && qobject_cast<QStackedWidget *>(stack) && qobject_cast<QTabWidget *>(stack->parentWidget()))
            return p;
    }
    return top;
}

QSize minimumOf(const QWidget *w)
{
    return w->minimumSize().expandedTo(w->layout() ? w->layout()->minimumSize() : w->minimumSizeHint());
}

std::string sizeText(const QSize &s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); }

// What holds a window's minimum up: from `w` down, the widget whose minimum is
// the largest in the direction asked, with its own minimum.
QString minimumChain(const QWidget *w, Qt::Orientation o)
{
    QString out;
    while (w) {
        out += QStringLiteral("\n  %1 \"%2\" minimum %3")
                   .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                        QString::fromStdString(sizeText(minimumOf(w))));
        const QWidget *next = nullptr;
        int most = -1;
        for (const QWidget *c : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Hidden pages of a stack count too.
            if (c->isWindow() || c->isHidden() && !qobject_cast<const QStackedWidget *>(w)) continue;
            const QSize m = minimumOf(c);
            const int v = o == Qt::Horizontal ? m.width() : m.height();
            if (v > most) most = v, next = c;
        }
        w = next;
    }
    return out;
}

// Every row of `list` as the tab shows it: children of open rows too.
QList<QTreeWidgetItem *> everyRow(QTreeWidget *list)
{
    QList<QTreeWidgetItem *> out;
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        bool shown = true;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent()) shown = shown && p->isExpanded();
        if (shown) out << *it;
    }
    return out;
}

QModelIndex indexOf(QTreeWidget *list, QTreeWidgetItem *item, int column)
{
    QTreeWidgetItem *up = item->parent();
    if (!up) return list->model()->index(list->indexOfTopLevelItem(item), column);
    return list->model()->index(up->indexOfChild(item), column, indexOf(list, up, 0));
}

// The texts of a device summary that do not show whole where the list stands
// unscrolled: a name cut or out of sight, or a value up to the summary's bound cut
// or out of sight (only a value wider than the bound may scroll sideways).
QStringList cutSummaryTexts(QTreeWidget *list)
{
    QStringList out;
    const int bound = Ui_DevicePanel::kSummaryWidthChars * list->fontMetrics().averageCharWidth();
    const int room = list->viewport()->width();
    for (QTreeWidgetItem *row : everyRow(list)) {
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString text = row->text(c);
            if (text.isEmpty()) continue;
            const QModelIndex i = indexOf(list, row, c);
            const QRect r = list->visualRect(i);
            const int need = list->sizeHintForIndex(i).width();
            if (c > 0 && need > bound) continue;
            if (r.width() < need || r.left() < 0 || r.left() + need > room)
                out << QStringLiteral("%1: \"%2\" needs %3 px from %4, has %5 of %6 in sight")
                           .arg(list->objectName(), text)
                           .arg(need)
                           .arg(r.left())
                           .arg(std::min(r.width(), room - r.left()))
                           .arg(room);
        }
    }
    return out;
}

// Opens every row that holds others, as an operator may, and lets the list follow.
void openEveryRow(QTreeWidget *list)
{
    list->expandAll();
    QTest::qWait(50);
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    list->doItemsLayout();
}

QString fileName(QString path)
{
    path.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return path;
}

// Every page the instrument can show: the HZ-8 with core logging on.
void showEveryPage(int type, orvsim::Instrument &in)
{
    if (type != 12) return;
    orvsim::installHz8(in);
    orvsim::HandheldState &h = orvsim::handheldState(in);
    orvsim::putU32(h.records[8201], 26, 1);
    orvsim::hz8::addSamples(h);
}

// A simulated instrument's tab in the main window at a laptop's size.
class LaptopWindow : public shelltest::ShellTest {
protected:
    void TearDown() override
    {
        ticks.reset();
        window.reset();
        sim.reset();
        program.reset();
        ShellTest::TearDown();
    }

    // The instrument does its own work as time passes, as orvane-sim runs it.
    void runInstrument()
    {
        ticks = std::make_unique<QTimer>();
        QObject::connect(ticks.get(), &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            program->run(*sim, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        });
        ticks->start(100);
    }

    // True once the tab of the instrument of `type` is open, in `style`.
    bool open(int type, const QString &styleName)
    {
        QStyle *style = QStyleFactory::create(styleName);
        if (!style) return false;
        QApplication::setStyle(style);
        // The instrument as orvane-sim plays it, its records at working values:
        // the summaries show texts of the widths an operator sees.
        orvsim::ProgramOptions options;
        options.type = type;
        ticks.reset();
        program = std::make_unique<orvsim::Program>(options);
        if (!program->valid()) return false;
        sim = std::make_unique<orvsim::Simulator>(program->config());
        program->prepare(*sim);
        sim->withInstrument([type](orvsim::Instrument &in) { showEveryPage(type, in); });
        if (sim->listenTcp() <= 0) return false;
        window = std::make_unique<MainWindow>();
        window->resize(kScreen);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        QMetaObject::invokeMethod(window.get(), "onConnectRequest",
                                  Q_ARG(QString, QString::fromStdString(sim->tcpConnString())), Q_ARG(int, 0));
        const bool up = QTest::qWaitFor(
            [&] {
                panel = qobject_cast<DevicePanel *>(window->tabWidget()->widget(0));
                return panel && panel->status() == DevicePanel::CONNECTED && panel->deviceUI();
            },
            8000);
        QTest::qWait(400); // the tab's first reads and events
        return up;
    }

    // The program's style where it is installed, else Qt's own.
    static QString programStyle()
    {
        return QStyleFactory::keys().contains(QStringLiteral("cleanlooks"), Qt::CaseInsensitive)
                   ? QStringLiteral("cleanlooks")
                   : QStringLiteral("Fusion");
    }

    // The window keeps the laptop's size, its minimum stays within it, and the
    // console shows its lines.
    void expectLaptopSizeWithTheConsole()
    {
        EXPECT_EQ(sizeText(window->size()), sizeText(kScreen));
        const QSize least = minimumOf(window.get()).expandedTo(window->minimumSizeHint());
        EXPECT_LE(least.width(), kScreen.width()) << minimumChain(window.get(), Qt::Horizontal).toStdString();
        EXPECT_LE(least.height(), kScreen.height()) << minimumChain(window.get(), Qt::Vertical).toStdString();
        auto *console = window->findChild<QTextEdit *>(QStringLiteral("console"));
        ASSERT_NE(console, nullptr);
        EXPECT_TRUE(console->isVisible());
        EXPECT_GE(console->height(), 40);
    }

    void save(const QString &name)
    {
        if (grabs.isEmpty()) return;
        QDir().mkpath(grabs);
        window->grab().save(grabs + QLatin1Char('/') + name + ".png");
    }

    std::unique_ptr<orvsim::Program> program;
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<QTimer> ticks;
    std::unique_ptr<MainWindow> window;
    DevicePanel *panel = nullptr;
    QString grabs = qEnvironmentVariable("ORVANE_GRAB_DIR");
};

class TabFit : public LaptopWindow, public ::testing::WithParamInterface<std::tuple<int, const char *>> {
protected:
    // Checks `page` as shown, saves the window, then does the same for every page
    // of the tab widgets it holds.
    void visit(QWidget *page, const QString &path)
    {
        SCOPED_TRACE(path.toStdString());
        QTest::qWait(60);
        // A loaded machine may not have run the layouts the page's showing asked for.
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QString &cut : cutTexts(page)) {
            if (reported.contains(cut)) continue;
            reported.insert(cut);
            ADD_FAILURE() << path.toStdString() << ": " << cut.toStdString();
        }
        EXPECT_EQ(sizeText(window->size()), sizeText(kScreen));
        // The summaries show their names whole, and their values whole up to the
        // summary's bound, opened rows too.
        for (QTreeWidget *summary : page->findChildren<QTreeWidget *>()) {
            const QString name = summary->objectName();
            if (!summary->isVisible() || (name != "device_summary" && name != "spectrum_summary")) continue;
            // A summary the tab fills on its Refresh (the F77-A V2's) is refreshed.
            auto *refresh = panel->findChild<QPushButton *>(QStringLiteral("refresh_button"));
            if (name == "device_summary" && summary->topLevelItemCount() == 0 && refresh && refresh->isVisible()) {
                refresh->click();
                QTest::qWait(100);
            }
            openEveryRow(summary);
            ++summaries;
            rows += everyRow(summary).size();
            for (const QString &cut : cutSummaryTexts(summary))
                ADD_FAILURE() << path.toStdString() << ": " << cut.toStdString();
        }
        save(prefix + fileName(path));

        for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
            if (!tabs->isVisible() || holdingPage(tabs, page) != page) continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
                tabs->setCurrentIndex(i);
                visit(tabs->widget(i), path + QLatin1Char('/') + tabs->tabText(i));
            }
            tabs->setCurrentIndex(shown);
        }
    }

    QSet<QString> reported;
    QString prefix;
    int summaries = 0, rows = 0; // the summary lists checked, and their rows
};

TEST_P(TabFit, EveryPageFitsALaptopWindowWithTheConsoleShown)
{
    const int type = std::get<0>(GetParam());
    const QString styleName = QLatin1String(std::get<1>(GetParam()));
    if (!QStyleFactory::keys().contains(styleName, Qt::CaseInsensitive))
        GTEST_SKIP() << "no style " << styleName.toStdString();
    prefix = QStringLiteral("type%1_%2_").arg(type, 2, 10, QLatin1Char('0')).arg(styleName);
    ASSERT_TRUE(open(type, styleName));

    expectLaptopSizeWithTheConsole();
    auto *console = window->findChild<QTextEdit *>(QStringLiteral("console"));

    visit(panel, QStringLiteral("tab"));
    // Every tab has a device summary with something in it.
    EXPECT_GE(summaries, 1);
    EXPECT_GT(rows, 0);

    // On a larger screen the summaries take the height the buttons do not need,
    // and the console keeps its lines.
    const int consoleLines = console->height();
    window->resize(1400, 950);
    panel->findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(0);
    QTest::qWait(100);
    EXPECT_LE(console->height(), consoleLines + 2);
    auto *commands = panel->findChild<QGroupBox *>(QStringLiteral("commands_box"));
    for (const char *name : {"device_summary", "spectrum_summary"}) {
        auto *summary = panel->findChild<QTreeWidget *>(QLatin1String(name));
        auto *tabs = panel->findChild<QTabWidget *>(QStringLiteral("summary_tab_widget"));
        if (!commands || !summary || !tabs || tabs->indexOf(summary->parentWidget()->parentWidget()) < 0) continue;
        tabs->setCurrentWidget(summary->parentWidget()->parentWidget());
        QTest::qWait(50);
        save(prefix + QStringLiteral("1400x950_") + QLatin1String(name));
        if (summary->verticalScrollBar()->maximum() == 0) continue;
        const int spare = commands->height() - commands->sizeHint().height();
        EXPECT_LE(spare, 2) << name << " scrolls while the commands box keeps " << spare << " px";
    }
}

// The check itself: each kind of cut text is seen, and only those.
TEST(TabFitCheck, SeesEveryKindOfCutTextAndOnlyThose)
{
    QWidget page;
    page.resize(720, 300);
    auto *cutLabel = new QLabel(QStringLiteral("A label much wider than its room"), &page);
    cutLabel->setObjectName(QStringLiteral("cut_label"));
    cutLabel->setGeometry(0, 0, 40, 20);
    auto *label = new QLabel(QStringLiteral("Fits"), &page);
    label->setGeometry(0, 30, 200, 20);
    auto *cutButton = new QPushButton(QStringLiteral("Start &Accumulate"), &page);
    cutButton->setObjectName(QStringLiteral("cut_button"));
    cutButton->setGeometry(0, 60, 50, 30);
    auto *button = new QPushButton(QStringLiteral("Stop"), &page);
    button->setGeometry(0, 100, 200, 30);
    auto *cutCheck = new QCheckBox(QStringLiteral("Store one-second spectra"), &page);
    cutCheck->setObjectName(QStringLiteral("cut_check"));
    cutCheck->setGeometry(0, 140, 60, 20);
    auto *hidden = new QPushButton(QStringLiteral("Hidden and much too narrow"), &page);
    hidden->setGeometry(0, 170, 20, 20);
    hidden->hide();
    auto *tree = new QTreeWidget(&page);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setGeometry(250, 0, 340, 290);
    tree->setHeaderLabels({QStringLiteral("Id"), QStringLiteral("A long column caption")});
    tree->header()->setStretchLastSection(false);
    tree->header()->resizeSection(0, 60);
    tree->header()->resizeSection(1, 40);
    // Record tabs down the side, too many for the height: elided, and scrolled
    // (a caption cut by the bar's edge, others behind its arrows).
    const QStringList captions = {QStringLiteral("Identify"), QStringLiteral("Stabilization"),
                                  QStringLiteral("Calibration"), QStringLiteral("Survey"), QStringLiteral("Alarms")};
    for (const bool elide : {true, false}) {
        auto *bar = new QTabBar(&page);
        bar->setObjectName(elide ? QStringLiteral("cut_tabs") : QStringLiteral("scrolled_tabs"));
        bar->setShape(QTabBar::RoundedWest);
        bar->setElideMode(elide ? Qt::ElideLeft : Qt::ElideNone);
        bar->setUsesScrollButtons(!elide);
        for (const QString &c : captions) bar->addTab(c);
        bar->setGeometry(elide ? 600 : 660, 0, 50, 290);
    }
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    const QStringList cut = cutTexts(&page);
    QStringList seen;
    for (const QString &c : cut) seen << c.section(QLatin1Char(':'), 0, 0);
    seen.sort();
    EXPECT_EQ(seen.join(QLatin1Char(',')).toStdString(),
              "QCheckBox cut_check,QHeaderView ,QLabel cut_label,QPushButton cut_button,QTabBar cut_tabs,"
              "QTabBar scrolled_tabs")
        << cut.join(QLatin1Char('\n')).toStdString();
}

// The summaries while the instrument measures: every dose row is in sight without
// scrolling, on a laptop screen with the console shown.
class SummaryDoses : public LaptopWindow, public ::testing::WithParamInterface<int> {};

TEST_P(SummaryDoses, AreInSightWhileMeasuring)
{
    const int type = GetParam();
    ASSERT_TRUE(open(type, programStyle()));
    runInstrument();
    // A measurement runs: the tab's own start where it has one (some measure by themselves).
    for (QAbstractButton *b : tabcommands::commands(panel->deviceUI())) {
        const QString text = drawnText(b->text());
        if (text == "Start measure" || text == "Start meas") b->click();
    }
    auto *pages = panel->findChild<QTabWidget *>(QStringLiteral("summary_tab_widget"));
    ASSERT_NE(pages, nullptr);
    int doses = 0;
    QStringList rows;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            doses = 0;
            for (const char *name : {"device_summary", "spectrum_summary"}) {
                auto *list = panel->findChild<QTreeWidget *>(QLatin1String(name));
                if (!list) continue;
                for (QTreeWidgetItem *row : everyRow(list))
                    if (row->text(0).contains(QLatin1String("Dose"), Qt::CaseInsensitive)) ++doses;
            }
            return doses > 0;
        },
        5000))
        << "no dose row in the summaries of type " << type;
    QTest::qWait(300);
    for (const char *name : {"device_summary", "spectrum_summary"}) {
        auto *list = panel->findChild<QTreeWidget *>(QLatin1String(name));
        if (!list || pages->indexOf(list->parentWidget()->parentWidget()) < 0) continue;
        pages->setCurrentWidget(list->parentWidget()->parentWidget());
        QTest::qWait(50);
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        list->doItemsLayout();
        save(QStringLiteral("doses_type%1_%2").arg(type).arg(QLatin1String(name)));
        int shown = 0, all = 0;
        for (QTreeWidgetItem *row : everyRow(list)) {
            ++all;
            // Whole from top to bottom (a wide value may scroll sideways).
            const QRect r = list->visualItemRect(row);
            const bool inSight = r.isValid() && r.top() >= 0 && r.bottom() < list->viewport()->height();
            shown += inSight;
            if (row->text(0).contains(QLatin1String("Dose"), Qt::CaseInsensitive))
                EXPECT_TRUE(inSight) << name << ": \"" << row->text(0).toStdString() << "\" out of sight";
        }
        std::cout << "type " << type << " " << name << ": " << shown << " of " << all << " rows in sight"
                  << std::endl;
    }

    // Every dose row opened, through the next refresh: names, values and units whole.
    auto *list = panel->findChild<QTreeWidget *>(QStringLiteral("spectrum_summary"));
    ASSERT_NE(list, nullptr);
    pages->setCurrentWidget(list->parentWidget()->parentWidget());
    openEveryRow(list);
    QTest::qWait(1200);
    openEveryRow(list);
    save(QStringLiteral("doses_type%1_spectrum_summary_opened").arg(type));
    list->scrollToBottom();
    save(QStringLiteral("doses_type%1_spectrum_summary_opened_end").arg(type));
    list->scrollToTop();
    int units = 0;
    for (QTreeWidgetItem *row : everyRow(list)) units += row->text(1).endsWith(QLatin1String("/hr]"));
    EXPECT_EQ(units, 12) << "four doses in three units each";
    for (const QString &cut : cutSummaryTexts(list)) ADD_FAILURE() << cut.toStdString();
}

// The family whose summary shows doses while it measures: the BW-3x.
INSTANTIATE_TEST_SUITE_P(Types, SummaryDoses, ::testing::Values(4),
                         [](const ::testing::TestParamInfo<int> &i) { return "type" + std::to_string(i.param); });

// The BW-3x Data page at a laptop's size: each record graph keeps room for its
// curve, and the page scrolls below that.
class RecordPlots : public LaptopWindow {};

TEST_F(RecordPlots, KeepTheirHeightAndThePageScrolls)
{
    ASSERT_TRUE(open(4, programStyle()));
    auto *tab = dynamic_cast<BW35DeviceUI *>(panel->deviceUI());
    ASSERT_NE(tab, nullptr);
    auto *pages = panel->findChild<QTabWidget *>(QStringLiteral("tab_widget"));
    pages->setCurrentWidget(tab->dataPage());
    QTest::qWait(100);
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    save(QStringLiteral("bw3x_data_plots"));
    EXPECT_EQ(sizeText(window->size()), sizeText(kScreen));
    BW35Data *data = tab->dataPage();
    for (specGraphWidget *g : {data->stabilisationGraph(), data->profileGraphWidget(), data->assayIdentGraphWidget()}) {
        g->grab(); // lays the plot out as it is drawn
        EXPECT_GE(g->plotRect().height(), BW35Data::kPlotHeight) << g->height() << " px high";
    }
    auto *scroll = data->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// Overlapping siblings among the visible widgets under `root`: two widgets of one
// layout drawn over each other.
QStringList overlaps(QWidget *root)
{
    QStringList out;
    for (QWidget *parent : root->findChildren<QWidget *>()) {
        if (!parent->isVisible() || !parent->layout()) continue;
        QList<QWidget *> laid;
        QLayout *l = parent->layout();
        std::function<void(QLayout *)> collect = [&](QLayout *layout) {
            for (int i = 0; i < layout->count(); ++i) {
                QLayoutItem *item = layout->itemAt(i);
                if (item->widget() && item->widget()->isVisible()) laid << item->widget();
                if (item->layout()) collect(item->layout());
            }
        };
        collect(l);
        for (int i = 0; i < laid.size(); ++i)
            for (int j = i + 1; j < laid.size(); ++j)
                if (laid[i]->geometry().intersects(laid[j]->geometry()))
                    out << describe(laid[i]) + QStringLiteral(" over ") + describe(laid[j]);
    }
    return out;
}

// A spectrum tab opened from the toolbar keeps the window on the laptop's screen
// with the console shown, and nothing of it is drawn over anything else.
class SpectrumTab : public LaptopWindow {};

TEST_F(SpectrumTab, FitsALaptopWindowWithTheConsoleShown)
{
    QApplication::setStyle(QStyleFactory::create(programStyle()));
    window = std::make_unique<MainWindow>();
    window->resize(kScreen);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *action = window->findChild<QAction *>(QStringLiteral("action_spectrum"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    QTest::qWait(200);
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_GE(window->tabWidget()->count(), 1);
    QWidget *tab = window->tabWidget()->currentWidget();
    save(QStringLiteral("spectrum_tab"));
    expectLaptopSizeWithTheConsole();
    for (const QString &cut : cutTexts(tab)) ADD_FAILURE() << cut.toStdString();
    for (const QString &o : overlaps(tab)) ADD_FAILURE() << o.toStdString();
}

// The HZ-8 core plots at a laptop's width: each of the five plots keeps room for
// its curve beside the depth axis, and its tick labels do not run into the
// next plot's.
class CorePlots : public LaptopWindow {};

TEST_F(CorePlots, KeepTheirShapeBesideTheirTable)
{
    ASSERT_TRUE(open(12, programStyle()));
    auto *pages = panel->findChild<QTabWidget *>(QStringLiteral("tab_widget"));
    auto *kinds = panel->findChild<QTabWidget *>(QStringLiteral("tab_data"));
    ASSERT_TRUE(pages && kinds);
    pages->setCurrentIndex(1);
    QTest::qWait(100);
    ASSERT_EQ(kinds->tabText(kinds->count() - 1), "Cores");
    kinds->setCurrentIndex(kinds->count() - 1);
    auto *read = panel->findChild<QPushButton *>(QStringLiteral("btn_read_cores"));
    auto *records = panel->findChild<QTableView *>(QStringLiteral("table_core_records"));
    auto *info = panel->findChild<QTableView *>(QStringLiteral("table_core_info"));
    auto *graph = dynamic_cast<FourGraph *>(panel->findChild<QWidget *>(QStringLiteral("graph_core")));
    ASSERT_TRUE(read && records && info && graph);
    testsupport::ModalDriver driver; // the read's own boxes, should it show one
    QTimer::singleShot(0, read, &QPushButton::click);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return info->model() && info->model()->rowCount() > 0 && read->isEnabled(); }, 15000));
    QTest::qWait(200);
    EXPECT_TRUE(driver.boxes.isEmpty()) << driver.texts().join(QLatin1Char('\n')).toStdString();
    save(QStringLiteral("hz8_cores"));

    EXPECT_EQ(sizeText(window->size()), sizeText(kScreen));
    int right = -1;
    for (int c = 0; c < FOUR_GRAPH_COLUMNS; ++c) {
        SCOPED_TRACE(c);
        QCPAxisRect *rect = graph->axisRect(c);
        // Room for a curve.
        EXPECT_GE(rect->rect().width(), 60);
        // The depth labels of this plot lie right of the previous plot.
        QCPAxis *depth = rect->axis(QCPAxis::atLeft);
        const QFontMetrics depthFont(depth->tickLabelFont());
        int widest = 0;
        for (const QString &label : depth->tickVectorLabels())
            widest = std::max(widest, depthFont.horizontalAdvance(label));
        const int labelsFrom = rect->rect().left() - depth->tickLabelPadding() - widest;
        EXPECT_GT(labelsFrom, right) << "the depth labels start at " << labelsFrom;
        right = rect->rect().right();
        // The values under the plot do not run into each other.
        QCPAxis *values = rect->axis(QCPAxis::atBottom);
        const QFontMetrics valueFont(values->tickLabelFont());
        const bool upright = std::abs(values->tickLabelRotation()) < 45;
        const QVector<double> ticks = values->tickVector();
        const QVector<QString> texts = values->tickVectorLabels();
        for (int i = 1; i < ticks.size() && i < texts.size(); ++i) {
            const double apart = std::abs(values->coordToPixel(ticks[i]) - values->coordToPixel(ticks[i - 1]));
            // Turned labels take their glyphs' height across; a gap between them.
            auto across = [&](const QString &t) {
                return upright ? valueFont.horizontalAdvance(t) : valueFont.tightBoundingRect(t).height();
            };
            const double need = (across(texts[i]) + across(texts[i - 1])) / 2.0 + 2;
            EXPECT_GE(apart, need) << "\"" << texts[i - 1].toStdString() << "\" and \"" << texts[i].toStdString()
                                   << "\"";
        }
    }
}

// The first window each command opens, on a screen of a laptop's size.
class FirstWindows : public LaptopWindow, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        LaptopWindow::SetUp();
        // The offscreen platform's screen is smaller: the program is told the laptop's.
        WindowPlacement::setArea(QRect(QPoint(0, 0), kScreen));
    }
    void TearDown() override
    {
        WindowPlacement::setArea(QRect());
        LaptopWindow::TearDown();
    }

    // The window's panel now (a command may have ended the one it had).
    bool connected()
    {
        panel = window ? qobject_cast<DevicePanel *>(window->tabWidget()->widget(0)) : nullptr;
        return panel && !panel->retired() && panel->status() == DevicePanel::CONNECTED && panel->deviceUI();
    }

    // Clicks `button` from a running loop, as an operator's click is; the first
    // window it opens is checked once shown, and every window it opens is backed
    // out of. Returns the first window's description (empty: it opened none).
    QString press(QAbstractButton *button, const QString &name)
    {
        QString first;
        tabcommands::pressAndBackOut(
            button, 20000,
            [&](QWidget *w) {
                first = QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->windowTitle());
                check(w, name);
            },
            name);
        return first;
    }

    // The window as the operator first sees it: inside the screen, nothing cut.
    void check(QWidget *w, const QString &name)
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect frame = w->frameGeometry();
        ++windows;
        if (!QRect(QPoint(0, 0), kScreen).contains(frame)) {
            ++outside;
            ADD_FAILURE() << name.toStdString() << ": " << describe(w).toStdString() << " \""
                          << w->windowTitle().toStdString() << "\" lies at " << frame.x() << ", " << frame.y()
                          << ", " << sizeText(frame.size()) << ", beyond the screen";
        }
        // Qt's own file dialog lays itself out.
        if (!qobject_cast<QFileDialog *>(w))
            for (const QString &cut : cutTexts(w))
            ADD_FAILURE() << name.toStdString() << ": " << describe(w).toStdString() << ": " << cut.toStdString();
        if (!grabs.isEmpty()) {
            QDir().mkpath(grabs);
            w->grab().save(grabs + QStringLiteral("/window_type%1_%2.png").arg(GetParam()).arg(fileName(name)));
        }
    }

    int windows = 0, outside = 0;
};

TEST_P(FirstWindows, LieInsideALaptopScreenWithNothingCut)
{
    const int type = GetParam();
    ASSERT_TRUE(open(type, programStyle()));
    const QList<tabcommands::Command> all = tabcommands::everyCommand(panel->deviceUI());
    ASSERT_FALSE(all.isEmpty());
    // A command hidden by one pressed before (tests/app/state_commands.h): the
    // commands that show it again are pressed, and their windows checked too.
    auto inItsState = [&](const tabcommands::Command &c) {
        return tabcommands::findInItsState(type, panel->deviceUI(), c, [&](QAbstractButton *back) {
            press(back, tabcommands::commandName(back));
        });
    };
    auto shown = [&](const tabcommands::Command &c) {
        return connected() && tabcommands::find(panel->deviceUI(), c) != nullptr;
    };
    for (const tabcommands::Command &c : all) {
        if (!connected()) {
            // A command that ended the connection (Restart, Disconnect): a fresh one.
            window.reset();
            sim.reset();
            ASSERT_TRUE(open(type, programStyle()));
        }
        QAbstractButton *button = connected() ? inItsState(c) : nullptr;
        if (!button) {
            // The last command may be taking the line down (Restart, a firmware
            // upload) as the tab is looked at: the shell brings the line back with a
            // tab made anew, or a fresh connection is made, and either tab is given
            // the time its first reads take on a slow machine.
            (void)QTest::qWaitFor([&] { return !connected() || shown(c); }, 5000);
            if (!connected()) (void)QTest::qWaitFor([&] { return connected(); }, 5000);
            if (!connected()) {
                window.reset();
                sim.reset();
                ASSERT_TRUE(open(type, programStyle()));
            }
            (void)QTest::qWaitFor([&] { return shown(c); }, 5000);
            button = connected() ? inItsState(c) : nullptr;
        }
        if (!button) {
            ADD_FAILURE() << "\"" << c.name().toStdString() << "\" (object \"" << c.objectName.toStdString()
                          << "\", rank " << c.rank << ", page " << c.page << " of tab widget " << c.tabs
                          << "): not found again";
            continue;
        }
        const QString name = tabcommands::commandName(button);
        SCOPED_TRACE(name.toStdString());
        press(button, name);
    }
    RecordProperty("windows", windows);
    RecordProperty("outside", outside);
    std::cout << "type " << type << ": " << windows << " windows, " << outside << " beyond the screen" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Types, FirstWindows, ::testing::ValuesIn(registeredTypes()),
                         [](const ::testing::TestParamInfo<int> &i) { return "type" + std::to_string(i.param); });

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, const char *>> &i)
{
    return "type" + std::to_string(std::get<0>(i.param)) + "_" + std::get<1>(i.param);
}

// The program's style where it is installed, and Qt's own that it falls back to.
INSTANTIATE_TEST_SUITE_P(Types, TabFit,
                         ::testing::Combine(::testing::ValuesIn(registeredTypes()),
                                            ::testing::Values("cleanlooks", "Fusion")),
                         caseName);

} // namespace
