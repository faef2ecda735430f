// An instrument whose line ends never takes the console down. For every device
// type with a tab of its own, every visible command is pressed from inside a
// running event loop, as an operator's click is; when the command opens a window
// the line is dropped while it is open (at once, a while later, or right after the
// operator went on with the window). The panel must then be gone once control is
// back in that loop, with one DISCONNECTED line, and the sanitizers silent.
#include "app/device_panel.h"
#include "app/fw_utils.h"
#include "app/upg_firmware_wizard.h"
#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"
#include "tests/app/family_session.h"
#include "tests/app/modal_driver.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_records.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWizard>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using paneltest::connectPanel;
using paneltest::drain;

namespace {

// Every device type whose family registers a tab of its own.
const int kTypes[] = {1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 23, 72};

enum class Drop {
    OnShow,      // as soon as the first window shows
    AfterAWhile, // 300 ms later, the window still waiting
    AfterAnswer, // right after the operator went on with the window
};

const char *dropName(Drop d)
{
    switch (d) {
    case Drop::OnShow: return "when the window shows";
    case Drop::AfterAWhile: return "a while after it showed";
    case Drop::AfterAnswer: return "after it was answered";
    }
    return "";
}

QSet<QWidget *> visibleWindows()
{
    QSet<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.insert(w);
    return out;
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->windowTitle());
}

QString commandName(const QAbstractButton *b)
{
    if (!b->text().isEmpty()) return b->text();
    if (!b->toolTip().isEmpty()) return b->toolTip();
    return b->objectName();
}

// The operator backing out of a window.
void backOut(QWidget *w)
{
    if (qobject_cast<QProgressDialog *>(w)) return; // its run ends by itself
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        QAbstractButton *b = box->escapeButton();
        if (!b) b = box->defaultButton();
        if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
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

// The operator going on: yes to a question, a folder or a new file in `folder`,
// OK to an input, the next page of a wizard.
void goOn(QWidget *w, const QString &folder)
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
        fd->setDirectory(folder);
        edit->setText(fd->fileMode() == QFileDialog::Directory ? folder : folder + QStringLiteral("/dropped"));
        QAbstractButton *accept = bb->button(QDialogButtonBox::Open);
        if (!accept) accept = bb->button(QDialogButtonBox::Save);
        if (accept) accept->click();
    } else if (auto *in = qobject_cast<QInputDialog *>(w)) {
        in->accept();
    } else if (auto *wizard = qobject_cast<QWizard *>(w)) {
        wizard->next();
    } else if (auto *d = qobject_cast<QDialog *>(w)) {
        if (!qobject_cast<QProgressDialog *>(d)) d->accept();
    }
}

using familytest::Session;

// The visible, enabled push and tool buttons of the commands box (page -1) or of
// page `page` of the tab's pages, which is made current first.
QList<QAbstractButton *> commands(DeviceUI *tab, int page)
{
    QList<QAbstractButton *> out;
    QWidget *where = nullptr;
    if (page < 0) {
        where = tab ? tab->findChild<QGroupBox *>(QStringLiteral("commands_box")) : nullptr;
    } else if (auto *pages = tab ? tab->findChild<QTabWidget *>(QStringLiteral("tab_widget")) : nullptr) {
        if (page >= pages->count()) return out;
        pages->setCurrentIndex(page);
        QTest::qWait(50);
        where = pages->widget(page);
    }
    if (!where) return out;
    for (QAbstractButton *b : where->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b)) continue;
        if (b->isVisible() && b->isEnabled()) out << b;
    }
    return out;
}

int pageCount(DeviceUI *tab)
{
    auto *pages = tab ? tab->findChild<QTabWidget *>(QStringLiteral("tab_widget")) : nullptr;
    return pages ? pages->count() : 0;
}

struct Pressed {
    QString window;    // the first window the command opened; empty: none
    bool gone = false; // the panel, once back in the loop
    bool timedOut = false;
};

// Clicks `button` from inside a running event loop and drops the line while the
// first window it opens is open; returns once the panel is gone (or the command
// opened no window).
Pressed pressAndDrop(Session &s, QAbstractButton *button, Drop drop, const QString &folder)
{
    Pressed out;
    const QSet<QWidget *> before = visibleWindows();
    QEventLoop loop;
    QPointer<QWidget> first;
    bool dropped = false, answered = false, returned = false;
    QSet<QWidget *> answering;
    QElapsedTimer since, clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.elapsed() > 30000) {
            out.timedOut = true;
            loop.quit();
            return;
        }
        if (!dropped) {
            if (out.window.isEmpty()) {
                for (QWidget *w : visibleWindows()) {
                    if (!before.contains(w) && w != &s.host) {
                        first = w;
                        out.window = describe(w);
                        since.start();
                        break;
                    }
                }
            }
            if (out.window.isEmpty()) {
                // A command that opened nothing within a moment of returning.
                if (returned && since.isValid() && since.elapsed() > 400) loop.quit();
                return;
            }
            if (drop == Drop::AfterAWhile && since.elapsed() < 300) return;
            if (drop == Drop::AfterAnswer && !answered) {
                answered = true;
                // Queued: what the answer starts may open a window of its own, and
                // this poll must keep running meanwhile.
                if (first)
                    QTimer::singleShot(0, first, [w = first, folder] {
                        if (w) goOn(w, folder);
                    });
                return;
            }
            s.sim.dropLine();
            dropped = true;
            return;
        }
        if (!s.panel) {
            out.gone = true;
            loop.quit();
            return;
        }
        // Windows that tell the end of the operation, answered as an operator would.
        for (QWidget *w : visibleWindows()) {
            if (before.contains(w) || w == &s.host || answering.contains(w)) continue;
            if (w->windowModality() == Qt::NonModal && w->windowType() != Qt::Popup) continue;
            answering.insert(w);
            QTimer::singleShot(0, w, [w] { backOut(w); });
        }
    });
    poll.start(5);
    QTimer::singleShot(0, button, [&, button] {
        button->click();
        returned = true;
        if (out.window.isEmpty() && !since.isValid()) since.start();
    });
    loop.exec();
    poll.stop();
    if (qEnvironmentVariableIsSet("ORVANE_DROPS_VERBOSE"))
        qDebug() << button->text() << "opened" << out.window << "gone" << !s.panel << clock.elapsed() << "ms";
    if (!out.window.isEmpty() && !out.gone) out.gone = !s.panel;
    return out;
}

class PanelDrops : public paneltest::PanelTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
    int ended() { return consoleText().count(QStringLiteral("DISCONNECTED.")); }
};

TEST(PanelDropsTable, CoversEveryTypeWithATabOfItsOwn)
{
    registerInstrumentTabs();
    EXPECT_EQ(DeviceUI::tabMakerTypes(), std::vector<int>(std::begin(kTypes), std::end(kTypes)));
}

TEST_P(PanelDrops, EveryWindowOfTheTabOutlivesItsInstrument)
{
    const int type = GetParam();
    testsupport::TempDir folder;
    int windows = 0, pages = 0;
    {
        Session s(type);
        ASSERT_TRUE(connectPanel(*s.panel, s.sim));
        QTest::qWait(200);
        ASSERT_FALSE(commands(s.tab(), -1).isEmpty()) << "no command on the tab of type " << type;
        pages = pageCount(s.tab());
    }
    // Every timing for the commands; the buttons of the tab's pages (the first
    // holds the commands box and its summary) when their window shows.
    for (Drop drop : {Drop::OnShow, Drop::AfterAWhile, Drop::AfterAnswer}) {
        for (int page = -1; page < (drop == Drop::OnShow ? pages : 0); ++page) {
            for (int index = 0;; ++index) {
                Session s(type);
                ASSERT_TRUE(connectPanel(*s.panel, s.sim));
                QTest::qWait(200); // the tab's first reads
                const QList<QAbstractButton *> list = commands(s.tab(), page);
                if (index >= list.size()) break;
                if (page >= 0 && qobject_cast<QGroupBox *>(list[index]->parentWidget()) &&
                    list[index]->parentWidget()->objectName() == QLatin1String("commands_box"))
                    continue; // pressed above
                const QString name = commandName(list[index]);
                SCOPED_TRACE(QStringLiteral("type %1, page %2, command \"%3\", line dropped %4")
                                 .arg(type)
                                 .arg(page)
                                 .arg(name, QLatin1String(dropName(drop)))
                                 .toStdString());
                const int endedBefore = ended();
                const Pressed p = pressAndDrop(s, list[index], drop, QString::fromStdString(folder.path()));
                ASSERT_FALSE(p.timedOut) << "opened " << p.window.toStdString();
                if (p.window.isEmpty()) continue;
                ++windows;
                EXPECT_TRUE(p.gone) << "opened " << p.window.toStdString();
                EXPECT_EQ(ended() - endedBefore, 1) << "opened " << p.window.toStdString();
            }
        }
    }
    RecordProperty("windows", windows);
}

INSTANTIATE_TEST_SUITE_P(Types, PanelDrops, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<int> &i) { return "type" + std::to_string(i.param); });

// ---- The firmware upload of a tab held in its panel ----

class PanelFirmware : public PanelDrops {
protected:
    // A container for the HZ-8 of `pages` 64-byte pages.
    QString container(int pages)
    {
        const QString bin = QString::fromStdString(dir.file("fw.bin"));
        const QString mfw = QString::fromStdString(dir.file("fw.mfw"));
        QFile f(bin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64 * pages, char(0x5A)));
        f.close();
        EXPECT_TRUE(createMFW(mfw, bin, 12, "HZ-8 test", 2, 7, true, -1));
        return mfw;
    }

    // Presses "Upgrade firmware" from a running loop, takes the container from a
    // file and starts the upload; `watch` runs every few milliseconds meanwhile and
    // returns true to end the wizard with Cancel. Returns once the panel is gone.
    void upload(Session &s, const QString &path, const std::function<void(UploadFirmwareWizard *)> &watch)
    {
        QAbstractButton *button = nullptr;
        for (QAbstractButton *b : commands(s.tab(), -1))
            if (b->text() == QLatin1String("Upgrade firmware")) button = b;
        ASSERT_NE(button, nullptr);
        modal.files = {path};
        QEventLoop loop;
        QPointer<UploadFirmwareWizard> wizard;
        bool started = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!s.panel || clock.elapsed() > 30000) {
                loop.quit();
                return;
            }
            if (!wizard) wizard = qobject_cast<UploadFirmwareWizard *>(QApplication::activeModalWidget());
            if (!wizard) return;
            if (!started) {
                started = true;
                // Queued, each step: the upload runs inside the last one.
                QTimer::singleShot(0, wizard, [wizard] {
                    wizard->findChild<QRadioButton *>(QStringLiteral("radio_file"))->click();
                    wizard->next();
                });
                QTimer::singleShot(
                    50, wizard, [wizard] { wizard->findChild<QPushButton *>(QStringLiteral("browse_btn"))->click(); });
                QTimer::singleShot(300, wizard, [wizard] { wizard->next(); });
                return;
            }
            watch(wizard);
        });
        poll.start(5);
        QTimer::singleShot(0, button, [button] { button->click(); });
        loop.exec();
        EXPECT_LT(clock.elapsed(), 30000) << "the panel did not go";
    }

    testsupport::TempDir dir;
    testsupport::ModalDriver modal;
};

TEST_F(PanelFirmware, ALineLostMidUploadEndsTheWizardAsAFailure)
{
    Session s(12);
    ASSERT_TRUE(connectPanel(*s.panel, s.sim));
    QTest::qWait(200);
    const QString path = container(40);
    s.sim.addFault({orvsim::FaultKind::Drop, 1, 8102, 0, 5}); // the sixth page
    QString label;
    upload(s, path, [&](UploadFirmwareWizard *w) {
        if (w->uploadRunning() || !modal.texts().size()) return;
        label = w->findChild<QLabel *>(QStringLiteral("upload_label"))->text();
        QTimer::singleShot(0, w, [w] { w->reject(); });
    });
    const QString failure = QStringLiteral("Firmware install: FAILURE: the connection to the instrument was lost");
    EXPECT_TRUE(s.panel.isNull());
    EXPECT_EQ(label, failure);
    EXPECT_EQ(modal.texts(), QStringList{failure});
    EXPECT_THAT(consoleText().toStdString(), ::testing::HasSubstr(failure.toStdString()));
    EXPECT_EQ(ended(), 1);
}

TEST_F(PanelFirmware, TheRestartAfterASuccessfulUploadClosesTheTab)
{
    Session s(12);
    ASSERT_TRUE(connectPanel(*s.panel, s.sim));
    QTest::qWait(200);
    const QString path = container(8);
    modal.answers = {QMessageBox::Yes}; // install it
    bool restarted = false;
    upload(s, path, [&](UploadFirmwareWizard *w) {
        const QString label = w->findChild<QLabel *>(QStringLiteral("upload_label"))->text();
        if (!restarted && label == QLatin1String("Firmware install: SUCCESS")) {
            restarted = true;
            s.sim.dropLine(); // the instrument starts its new firmware
        }
    });
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(s.panel.isNull());
    const std::string text = consoleText().toStdString();
    EXPECT_THAT(text, ::testing::HasSubstr("Firmware install: SUCCESS"));
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("FAILURE")));
    EXPECT_EQ(ended(), 1);
}

} // namespace
