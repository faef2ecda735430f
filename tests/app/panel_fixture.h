#ifndef ORVANE_TESTS_APP_PANEL_FIXTURE_H
#define ORVANE_TESTS_APP_PANEL_FIXTURE_H

// Device panels connected to simulated instruments through the real link library,
// with the console shown in a pane the test reads:
//
//     class MyTest : public paneltest::PanelTest {};
//     TEST_F(MyTest, Connects) {
//         orvsim::Simulator sim(orvsim::configForType(3));
//         auto panel = std::make_unique<DevicePanel>();
//         ASSERT_TRUE(paneltest::connectPanel(*panel, sim));
//         EXPECT_THAT(consoleText(), HasSubstr("CONNECTED."));
//     }
//
// A Session stands in for the main window around one panel on its own simulated
// instrument, for tests that press a tab's buttons from inside a running event
// loop and drop the line meanwhile (test_panel_drops.cpp, test_stored_drops.cpp):
//
//     paneltest::Session s(12);
//     ASSERT_TRUE(connectPanel(*s.panel, s.sim));
//     ... s.tab() ...; s.sim.dropLine(); ... once back in the loop, s.panel is null
//
// goOn() and backOut() answer a window as an operator going on with it or backing
// out of it would.
//
// Link with orvane_app and orvane_sim, as a QT test.

#include "app/console.h"
#include "app/device_panel.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/support/qt_events.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QWizard>

#include <memory>
#include <utility>
#include <vector>

namespace paneltest {

using testsupport::drain;

class PanelTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        devicetest::DeviceTest::SetUp();
        pane = std::make_unique<QTextEdit>();
        Console::create(pane.get());
        Console::addLevel(QStringLiteral("MAIN"), Console::RED, Console::BOLD);
        Console::addLevel(QStringLiteral("DEVICES"), Console::BLUE, Console::PLAIN);
    }
    void TearDown() override
    {
        drain();
        devicetest::DeviceTest::TearDown();
        drain();
        pane.reset();
    }
    QString consoleText()
    {
        drain();
        return pane->toPlainText();
    }
    // Waits until the console shows `text`.
    bool waitConsole(const QString &text, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return pane->toPlainText().contains(text); }, ms);
    }

    std::unique_ptr<QTextEdit> pane;
};

// Starts the panel on the simulator's TCP port (listening first when needed) and
// waits until its status leaves "connecting".
inline bool connectPanel(DevicePanel &panel, orvsim::Simulator &sim, int ms = 5000)
{
    if (sim.port() <= 0 && sim.listenTcp() <= 0) return false;
    if (!panel.init(QString::fromStdString(sim.tcpConnString()))) return false;
    return QTest::qWaitFor([&] { return panel.status() != DevicePanel::CONNECTING; }, ms) &&
           panel.status() == DevicePanel::CONNECTED;
}

// Stands in for the main window: records what the tabs ask of it.
class TestHost : public QWidget, public DeviceTabHost {
public:
    void closeDevicePanel(DevicePanel *panel) override { closed.push_back(panel); }
    void restartDevicePanel(const QString &conn, DevicePanel *panel) override
    {
        restarts.emplace_back(conn, panel);
    }

    std::vector<DevicePanel *> closed;
    std::vector<std::pair<QString, DevicePanel *>> restarts;
};

// A panel on a simulated instrument of the device type in a host window of a
// laptop's size. The panel is deleted with the session unless its instrument's
// line ended and the shell deleted it (`panel` is then null).
struct Session {
    explicit Session(int type) : sim(orvsim::configForType(type))
    {
        host.resize(1280, 720);
        auto *layout = new QVBoxLayout(&host);
        panel = new DevicePanel();
        layout->addWidget(panel);
        host.show();
    }
    ~Session()
    {
        delete panel.data();
        drain();
    }
    DeviceUI *tab() const { return panel ? panel->deviceUI() : nullptr; }

    orvsim::Simulator sim;
    TestHost host;
    QPointer<DevicePanel> panel;
};

inline QSet<QWidget *> visibleWindows()
{
    QSet<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.insert(w);
    return out;
}

// The operator backing out of a window: a box's Escape button, a dialog
// rejected, a popup closed; a progress dialog is left to its run.
inline void backOut(QWidget *w)
{
    if (qobject_cast<QProgressDialog *>(w)) return; // its run ends by itself
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        // An operator backing out takes the box's way out, or its only button.
        QAbstractButton *b = box->buttons().size() == 1 ? box->buttons().first() : nullptr;
        for (auto out : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close})
            if (!b) b = box->button(out);
        if (b)
            b->click();
        else
            box->reject();
    } else if (auto *d = qobject_cast<QDialog *>(w)) {
        d->reject();
    } else if (w->windowType() == Qt::Popup) {
        w->close();
    }
}

// The operator going on: yes to a question, `folder` to a folder dialog and the
// offered file name in `folder` to a save dialog (a dialog to open a file is
// rejected), OK to an input, the next page of a wizard.
inline void goOn(QWidget *w, const QString &folder)
{
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        QAbstractButton *b = nullptr;
        for (auto want : {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Save, QMessageBox::Open})
            if (!b) b = box->button(want);
        if (!b) b = box->defaultButton();
        if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
        if (b) b->click();
    } else if (auto *fd = qobject_cast<QFileDialog *>(w)) {
        auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *bb = fd->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (fd->fileMode() == QFileDialog::ExistingFile || fd->fileMode() == QFileDialog::ExistingFiles || !edit ||
            !bb) {
            fd->reject(); // nothing to open here
            return;
        }
        QString name = QFileInfo(edit->text()).fileName();
        if (name.isEmpty()) name = QStringLiteral("dropped");
        // A folder dialog of getExistingDirectory(..., ShowDirsOnly) is in no Directory mode.
        const bool folders = fd->fileMode() == QFileDialog::Directory || fd->testOption(QFileDialog::ShowDirsOnly);
        edit->setText(folders ? folder : folder + QLatin1Char('/') + name);
        QAbstractButton *accept = bb->button(QDialogButtonBox::Open);
        if (!accept) accept = bb->button(QDialogButtonBox::Save);
        if (accept) QTest::mouseClick(accept, Qt::LeftButton);
    } else if (auto *in = qobject_cast<QInputDialog *>(w)) {
        in->accept();
    } else if (auto *wizard = qobject_cast<QWizard *>(w)) {
        wizard->next();
    } else if (auto *d = qobject_cast<QDialog *>(w)) {
        if (!qobject_cast<QProgressDialog *>(d)) d->accept();
    }
}

} // namespace paneltest

#endif
