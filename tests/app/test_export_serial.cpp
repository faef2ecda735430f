// Every export of every family names its folder after the instrument's serial
// number, read when the export starts. Over a link whose round trip is longer
// than 100 ms (Bluetooth, a slow serial adaptor) that read must still succeed:
// the serial number answers 300 ms late here, and every export button of every
// tab is pressed. And over a line of 150 or 300 ms each way (a radio or routed
// link) from the first command on, with the instrument going on by itself, every
// tab identifies, shows the summary a direct line shows, opens its parameter page
// with the same fields, and every read and every export over the simulator's
// sample records fills the same lists and writes the same files as over a direct
// line, telling no failure.
#include "app/device_panel.h"
#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/registered_types.h"
#include "tests/app/tab_commands.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"
#include "tests/support/temp_dir.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using paneltest::connectPanel;
using paneltest::drain;

// The exports that name a folder after the serial number, at least, by type
// (the families with stored-data pages, over the simulator's records).
int foldersNamed(int type)
{
    switch (type) {
    case 11: return 6; // PL-2
    case 12: return 8; // HZ-8
    case 14: return 1; // VN-20A
    case 15: return 6; // VN-16
    case 17: return 2; // F77-A V2
    case 20: return 3; // VN-19BG
    case 21: return 7; // VN-17
    case 23: return 7; // VN-8 Mk2
    default: return 0;
    }
}

const QRegularExpression kExportButton(QStringLiteral("^btn_(save|export|download_pallet)"));

// Answers every window an export opens as an operator going on would: the folder
// (or a new file in it), the first choice offered, OK; the texts of its boxes kept.
class Operator {
public:
    explicit Operator(QString folder) : folder_(std::move(folder))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    QStringList boxes;

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == last_ || qobject_cast<QProgressDialog *>(w)) return;
        last_ = w;
        if (auto *box = qobject_cast<QMessageBox *>(w)) boxes << box->text();
        paneltest::goOn(w, folder_);
    }

    QString folder_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

// A panel in a shown window of 1280 x 720.
struct ShownPanel {
    ShownPanel()
    {
        host.resize(1280, 720);
        auto *layout = new QVBoxLayout(&host);
        panel = new DevicePanel();
        layout->addWidget(panel);
        host.show();
    }
    paneltest::TestHost host;
    QPointer<DevicePanel> panel;
};

class ExportSerial : public paneltest::PanelTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
};

TEST_P(ExportSerial, EveryExportReadsASerialNumberThatAnswersLate)
{
    const int type = GetParam();
    orvsim::Simulator sim(orvsim::configForType(type));
    ShownPanel shown;
    QPointer<DevicePanel> &panel = shown.panel;
    ASSERT_TRUE(connectPanel(*panel, sim));
    QTest::qWait(200);
    sim.addFault({orvsim::FaultKind::Delay, -1, 8007, 0, 0, 300});

    DeviceUI *tab = panel->deviceUI();
    ASSERT_TRUE(tab);
    QList<QPushButton *> buttons;
    for (QPushButton *b : tab->findChildren<QPushButton *>())
        if (kExportButton.match(b->objectName()).hasMatch() && b->isEnabled()) buttons << b;
    testsupport::TempDir folder;
    const QString where = QString::fromStdString(folder.path());
    for (QPushButton *b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        Operator op(where);
        b->click();
        drain();
        for (const QString &text : op.boxes)
            EXPECT_FALSE(text.contains(QStringLiteral("serial number"))) << text.toStdString();
        if (!panel) break;
    }
    const QString console = consoleText();
    EXPECT_FALSE(console.contains(QStringLiteral("Could not read the serial number"))) << type;
    const int started = console.count(QStringLiteral("Exporting all data to directory: ") + where);
    EXPECT_GE(started, foldersNamed(type)) << "exports that named their folder";
    // None named it without the serial's characters.
    for (const QString &made : QDir(where).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_FALSE(made.endsWith(QLatin1Char('_'))) << made.toStdString();
    delete panel.data();
    drain();
}

// The commands that read a list onto a page, and those that export.
const QRegularExpression kReadButton(QStringLiteral("^(btn_read_|read_btn$|read_records_btn$|[a-z_]+_read_btn$)"));
const QRegularExpression kAnyExportButton(
    QStringLiteral("^(btn_(save|export|download_pallet)|save_btn$|export_data_btn$|[a-z_]+_save_btn$)"));
// The command that opens the parameter page.
const QRegularExpression kParametersButton(QStringLiteral("^(Parameters|Params)$"));
// The types whose tab has no parameter page.
const std::set<int> kNoParameterPage = {5, 10, 13, 72};

// What failing reads and exports tell on the console or in a box.
// A line that says something was not answered, not refreshed or not done is one.
const QRegularExpression kFailure(QStringLiteral("fail|cannot|could not|not read|nothing was|lost|error|did not "
                                                 "answer|not refreshed|refused|not exported|not shown|not written|"
                                                 "were not|did not send|ended after|is kept|are kept|that arrived"),
                                  QRegularExpression::CaseInsensitiveOption);
// Summary rows that the instrument's clock moves on between two looks.
const QRegularExpression kClockRow(QStringLiteral("time|date"), QRegularExpression::CaseInsensitiveOption);

struct LinkRun {
    QStringList summary; // "summary:label|value" rows of the summaries once the tab is open
    QSet<QString> live;  // the rows whose values a direct line shows changing as the instrument goes on
    QStringList params;  // the parameter page's fields, as shown
    QStringList ready;   // the lists as the tab filled them by itself, before any command
    QStringList pages;   // the lists the reads filled
    QStringList files;   // under the chosen folder, with their sizes
    QStringList told;    // failure lines of the console and the boxes
    int requests = 0;
    qint64 ms = 0;
};

QStringList rowsOf(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(parent); ++c) cells << model->index(r, c, parent).data().toString();
        out << cells.join(QLatin1Char('|'));
        for (const QString &child : rowsOf(model, model->index(r, 0, parent))) out << QStringLiteral("  ") + child;
    }
    return out;
}

// The fields of a parameter page as an operator reads them.
QStringList fieldsOf(QWidget *page)
{
    QStringList out;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const QString name = w->objectName() + QLatin1Char('=');
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (!qobject_cast<QAbstractSpinBox *>(w->parentWidget())) out << name + e->text();
        } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
            out << name + s->text();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            out << name + c->currentText();
        } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            out << name + (b->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        }
    }
    return out;
}

// The rows of the tab's lists: not their headers, a choice's pop-up or a summary.
QStringList listRows(DeviceUI *tab)
{
    QStringList out;
    for (QAbstractItemView *view : tab->findChildren<QAbstractItemView *>()) {
        if (qobject_cast<QHeaderView *>(view) || qobject_cast<QComboBox *>(view->parentWidget()) ||
            view->inherits("QComboBoxListView") || view->objectName().endsWith(QLatin1String("_summary")) ||
            !view->model())
            continue;
        for (const QString &row : rowsOf(view->model())) out << view->objectName() + QLatin1Char(':') + row;
    }
    return out;
}

QString rowLabel(const QString &row) { return row.section(QLatin1Char('|'), 0, 0); }

// The rows of the panel's summaries; those of the clock and of `live` say only
// whether they show a value.
QStringList summaryRows(DevicePanel &panel, const QSet<QString> &live)
{
    QStringList out;
    for (const char *name : {"device_summary", "spectrum_summary"}) {
        auto *tree = panel.findChild<QTreeWidget *>(QLatin1String(name));
        if (!tree) continue;
        for (const QString &cells : rowsOf(tree->model())) {
            const QString row = QLatin1String(name) + QLatin1Char(':') + cells;
            const QString label = rowLabel(row);
            const bool moves =
                live.contains(label) || kClockRow.match(cells.section(QLatin1Char('|'), 0, 0)).hasMatch();
            out << (moves
                        ? label + (cells.section(QLatin1Char('|'), 1).isEmpty() ? QString() : QStringLiteral("|shown"))
                        : row);
        }
    }
    return out;
}

// The instrument going on by itself (live records, status changes), as orvane-sim
// runs it: its tickers on a timer, so the tab's own reads of what it announces go
// on beside the operator's commands.
class Ticking {
public:
    Ticking(orvsim::Simulator &sim, int type)
    {
        QObject::connect(&timer_, &QTimer::timeout,
                         [&sim, type] { orvsim::runTickers(sim, type, QDateTime::currentMSecsSinceEpoch()); });
        timer_.start(100);
    }

private:
    QTimer timer_;
};

// The parameter page an operator opens and looks at: its fields are kept, and it is
// left with Cancel (so nothing is written back); boxes on the way are answered.
class ParameterReader {
public:
    ParameterReader()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    QStringList fields, boxes;
    bool opened = false;

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == last_ || qobject_cast<QProgressDialog *>(w)) return;
        last_ = w;
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            boxes << box->text();
            paneltest::goOn(w, QString());
            return;
        }
        if (auto *d = qobject_cast<QDialog *>(w)) {
            opened = true;
            fields = fieldsOf(d);
            d->reject();
        }
    }

    QTimer timer_;
    QPointer<QWidget> last_;
};

// What one case does over both lines: open the tab (its summaries and parameter
// page), or press every read and then every export (an export of a list may need
// the list read first). Over 300 ms each way the reads and the exports are cases of
// their own, so that the slowest family's end within a test's time. A line that
// turns slow (a radio link that fades) is direct while the tab opens and turns just
// before the parameter page is asked for.
enum class Phase { Open, ReadsAndExports, Reads, Exports, TurnsBeforeParameters };
const char *const kPhaseNames[] = {"Open", "ReadsAndExports", "Reads", "Exports", "TurnsBeforeParameters"};

struct LateCase {
    int type;
    int each_way_ms;
    Phase phase;
};

class LateLink : public paneltest::PanelTest, public ::testing::WithParamInterface<LateCase> {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
    // Opens the type's tab over a line of `each_way` ms each way (0: a direct line)
    // from the first command on, with the instrument going on by itself; then reads
    // its summaries and opens its parameter page, or presses every read, or every
    // export, over the simulator's sample records.
    // Over a slow line `direct` is the run over a direct line.
    LinkRun use(int type, int each_way, Phase phase, const LinkRun *direct = nullptr);
};

LinkRun LateLink::use(int type, int each_way, Phase phase, const LinkRun *direct)
{
    LinkRun out;
    orvsim::Simulator sim(orvsim::configForType(type));
    orvsim::fillSamples(sim, type);
    const bool turns = phase == Phase::TurnsBeforeParameters;
    if (turns) phase = Phase::Open;
    sim.setLineDelay(turns ? 0 : each_way);
    Ticking ticking(sim, type);
    ShownPanel shown;
    QPointer<DevicePanel> &panel = shown.panel;
    QElapsedTimer clock;
    clock.start();
    if (!connectPanel(*panel, sim, 20000) ||
        !QTest::qWaitFor([&] { return panel->deviceUI() && panel->deviceUI()->isVisible(); }, 5000)) {
        ADD_FAILURE() << "no connection";
        return out;
    }
    if (phase == Phase::Open) {
        if (!direct) {
            // What the tab reads as it opens, once it has settled; the rows that move on
            // as the instrument goes on are told by a second look.
            QTest::qWait(1500);
            const QStringList first = summaryRows(*panel, {});
            QTest::qWait(2500);
            const QStringList second = summaryRows(*panel, {});
            for (int i = 0; i < first.size() && i < second.size(); ++i)
                if (first[i] != second[i]) out.live << rowLabel(first[i]);
            out.summary = summaryRows(*panel, out.live);
        } else {
            // A slow line shows the same, once what the tab reads has come.
            out.live = direct->live;
            QTest::qWaitFor([&] { return summaryRows(*panel, out.live) == direct->summary; }, 30000);
            out.summary = summaryRows(*panel, out.live);
        }
    } else if (!direct) {
        // What the tab reads by itself as it opens, before the operator presses anything.
        QTest::qWait(1500);
        if (panel && panel->deviceUI()) out.ready = listRows(panel->deviceUI());
    } else {
        // A tab whose polls keep a slow line busy fills its lists by itself slowly: the
        // VN-20's six log entries, each behind a pass of its status and spectra.
        QTest::qWaitFor([&] { return panel && panel->deviceUI() && listRows(panel->deviceUI()) == direct->ready; },
                        180000);
        if (panel && panel->deviceUI()) out.ready = listRows(panel->deviceUI());
    }
    testsupport::TempDir folder;
    const QString where = QString::fromStdString(folder.path());
    if (DeviceUI *tab = phase == Phase::Open && panel ? panel->deviceUI() : nullptr) {
        QAbstractButton *parameters = nullptr;
        for (QAbstractButton *b : tabcommands::commands(tab))
            if (kParametersButton.match(tabcommands::commandName(b)).hasMatch()) parameters = b;
        if (!parameters && !kNoParameterPage.count(type)) ADD_FAILURE() << "no parameter page command";
        if (parameters) {
            ParameterReader reader;
            if (turns) sim.setLineDelay(each_way);
            parameters->click();
            drain();
            if (!reader.opened) out.told << QStringLiteral("the parameter page did not open");
            out.params = reader.fields;
            for (const QString &text : reader.boxes)
                if (kFailure.match(text).hasMatch()) out.told << QStringLiteral("Parameters: ") + text;
        }
    }
    for (const QRegularExpression *which : {&kReadButton, &kAnyExportButton}) {
        DeviceUI *tab = panel ? panel->deviceUI() : nullptr;
        const bool reads = which == &kReadButton;
        if (!tab || phase == Phase::Open || (reads && phase == Phase::Exports) || (!reads && phase == Phase::Reads))
            continue;
        QList<QPointer<QPushButton>> buttons;
        for (QPushButton *b : tab->findChildren<QPushButton *>())
            if (which->match(b->objectName()).hasMatch() && b->isEnabled()) buttons << b;
        for (const QPointer<QPushButton> &b : buttons) {
            if (!b || !b->isEnabled()) continue;
            Operator op(where);
            b->click();
            drain();
            for (const QString &text : op.boxes)
                if (kFailure.match(text).hasMatch()) out.told << b->objectName() + ": " + text;
        }
        if (reads) out.pages = listRows(tab);
    }
    out.ms = clock.elapsed();
    out.requests = sim.requestCount();
    for (const QString &line : consoleText().split(QLatin1Char('\n')))
        if (kFailure.match(line).hasMatch()) out.told << line;
    QDirIterator it(where, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.files << QDir(where).relativeFilePath(path) + QStringLiteral(" %1").arg(QFileInfo(path).size());
    }
    out.files.sort();
    delete panel.data();
    drain();
    pane->clear();
    return out;
}

void expectSame(const char *what, const QStringList &late, const QStringList &quick)
{
    EXPECT_EQ(late.join('\n').toStdString(), quick.join('\n').toStdString()) << what;
}

TEST_P(LateLink, EveryTabDoesOverASlowLinkWhatItDoesOverACable)
{
    const int type = GetParam().type;
    const Phase phase = GetParam().phase;
    const LinkRun quick = use(type, 0, phase == Phase::TurnsBeforeParameters ? Phase::Open : phase);
    EXPECT_TRUE(quick.told.isEmpty()) << quick.told.join('\n').toStdString();
    const LinkRun late = use(type, GetParam().each_way_ms, phase, &quick);
    EXPECT_TRUE(late.told.isEmpty()) << late.told.join('\n').toStdString();
    if (phase == Phase::Open || phase == Phase::TurnsBeforeParameters) {
        EXPECT_FALSE(quick.summary.isEmpty());
        EXPECT_EQ(quick.params.isEmpty(), kNoParameterPage.count(type) > 0) << quick.params.join(' ').toStdString();
        expectSame("summary", late.summary, quick.summary);
        expectSame("parameter page", late.params, quick.params);
    }
    if (phase != Phase::Open && phase != Phase::TurnsBeforeParameters)
        expectSame("lists the tab read by itself", late.ready, quick.ready);
    if (phase == Phase::Reads || phase == Phase::ReadsAndExports) expectSame("pages read", late.pages, quick.pages);
    if (phase == Phase::Exports || phase == Phase::ReadsAndExports) {
        // Each family's files (the families with exports write some), the same over either line.
        const std::set<int> others = {4, 6, 9, 13}; // exports without a stored-data page
        EXPECT_EQ(quick.files.isEmpty(), foldersNamed(type) == 0 && !others.count(type))
            << quick.files.join(' ').toStdString();
        expectSame("files", late.files, quick.files);
    }
    if (qEnvironmentVariableIsSet("ORVANE_LATE_LINK_VERBOSE"))
        qDebug() << "type" << type << GetParam().each_way_ms << int(phase) << "files" << quick.files.size() << "rows"
                 << quick.pages.size() << "fields" << quick.params.size() << "requests" << quick.requests
                 << late.requests << "ms" << quick.ms << late.ms;
}

std::vector<LateCase> lateCases()
{
    std::vector<LateCase> out;
    for (int type : testsupport::registeredTabTypes()) {
        for (Phase phase : {Phase::Open, Phase::ReadsAndExports}) out.push_back({type, 150, phase});
        for (Phase phase : {Phase::Open, Phase::Reads, Phase::Exports}) out.push_back({type, 300, phase});
    }
    // The VN-20's parameter page, asked for just after its line turned slow: its reads
    // are asked again with the wait the line now shows.
    out.push_back({9, 300, Phase::TurnsBeforeParameters});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Types, LateLink, ::testing::ValuesIn(lateCases()),
                         [](const ::testing::TestParamInfo<LateCase> &i) {
                             return "Type" + std::to_string(i.param.type) + "_" + std::to_string(i.param.each_way_ms) +
                                    "msEachWay_" + kPhaseNames[int(i.param.phase)];
                         });

INSTANTIATE_TEST_SUITE_P(Types, ExportSerial, ::testing::ValuesIn(testsupport::registeredTabTypes()),
                         [](const ::testing::TestParamInfo<int> &i) { return "Type" + std::to_string(i.param); });

} // namespace
