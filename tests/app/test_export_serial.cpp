// Every export of every family names its folder after the instrument's serial
// number, read when the export starts. Over a link whose round trip is longer
// than 100 ms (Bluetooth, a slow serial adaptor) that read must still succeed:
// the serial number answers 300 ms late here, and every export button of every
// tab is pressed. And over a link where every reply comes 300 ms late (a radio
// or routed link adding 150 ms each way), every read and every export of every
// tab, over the simulator's sample records, writes the same files as over a
// quick line and tells no failure.
#include "app/device_panel.h"
#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/registered_types.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_samples.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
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

// What failing reads and exports tell on the console or in a box.
const QRegularExpression kFailure(QStringLiteral("fail|cannot|could not|not read|nothing was|lost|error"),
                                  QRegularExpression::CaseInsensitiveOption);

struct LinkRun {
    QStringList files; // under the chosen folder, with their sizes
    QStringList told;  // failure lines of the console and the boxes
    int requests = 0;
    qint64 ms = 0;
};

class LateLink : public ExportSerial {
protected:
    // Presses every read and then every export of the type's tab, over the sample
    // records, with every reply `lateMs` late once the tab has made its first reads.
    LinkRun readAndExportEverything(int type, int lateMs);
};

LinkRun LateLink::readAndExportEverything(int type, int lateMs)
{
    LinkRun out;
    orvsim::Simulator sim(orvsim::configForType(type));
    orvsim::fillSamples(sim, type);
    ShownPanel shown;
    QPointer<DevicePanel> &panel = shown.panel;
    if (!connectPanel(*panel, sim)) {
        ADD_FAILURE() << "no connection";
        return out;
    }
    QTest::qWait(200);
    drain();
    pane->clear();
    if (lateMs > 0) sim.addFault({orvsim::FaultKind::Delay, -1, -1, 0, 0, lateMs});
    const int before = sim.requestCount();
    QElapsedTimer clock;
    clock.start();
    testsupport::TempDir folder;
    const QString where = QString::fromStdString(folder.path());
    for (const QRegularExpression *which : {&kReadButton, &kAnyExportButton}) {
        DeviceUI *tab = panel ? panel->deviceUI() : nullptr;
        if (!tab) break;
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
    }
    out.ms = clock.elapsed();
    out.requests = sim.requestCount() - before;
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
    return out;
}

TEST_P(LateLink, EveryReadAndExportOverASlowLinkWritesWhatAQuickOneDoes)
{
    const int type = GetParam();
    const LinkRun quick = readAndExportEverything(type, 0);
    EXPECT_TRUE(quick.told.isEmpty()) << quick.told.join('\n').toStdString();
    const LinkRun late = readAndExportEverything(type, 300);
    EXPECT_TRUE(late.told.isEmpty()) << late.told.join('\n').toStdString();
    // Each family's files (the families with exports write some), the same over either line.
    const std::set<int> others = {4, 6, 9, 13}; // exports without a stored-data page
    EXPECT_EQ(quick.files.isEmpty(), foldersNamed(type) == 0 && !others.count(type))
        << quick.files.join(' ').toStdString();
    EXPECT_EQ(late.files.join('\n').toStdString(), quick.files.join('\n').toStdString());
    if (qEnvironmentVariableIsSet("ORVANE_LATE_LINK_VERBOSE"))
        qDebug() << "type" << type << "files" << quick.files.size() << late.files.size() << "requests" << quick.requests
                 << late.requests << "ms" << quick.ms << late.ms;
}

INSTANTIATE_TEST_SUITE_P(Types, LateLink, ::testing::ValuesIn(testsupport::registeredTabTypes()),
                         [](const ::testing::TestParamInfo<int> &i) { return "Type" + std::to_string(i.param); });

INSTANTIATE_TEST_SUITE_P(Types, ExportSerial, ::testing::ValuesIn(testsupport::registeredTabTypes()),
                         [](const ::testing::TestParamInfo<int> &i) { return "Type" + std::to_string(i.param); });

} // namespace
