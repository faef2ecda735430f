// Every export of every family names its folder after the instrument's serial
// number, read when the export starts. Over a link whose round trip is longer
// than 100 ms (Bluetooth, a slow serial adaptor) that read must still succeed:
// the serial number answers 300 ms late here, and every export button of every
// tab is pressed.
#include "app/device_panel.h"
#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/registered_types.h"
#include "tests/sim/sim.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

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
    paneltest::TestHost host;
    host.resize(1280, 720);
    auto *layout = new QVBoxLayout(&host);
    QPointer<DevicePanel> panel = new DevicePanel();
    layout->addWidget(panel);
    host.show();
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

INSTANTIATE_TEST_SUITE_P(Types, ExportSerial, ::testing::ValuesIn(testsupport::registeredTabTypes()),
                         [](const ::testing::TestParamInfo<int> &i) { return "Type" + std::to_string(i.param); });

} // namespace
