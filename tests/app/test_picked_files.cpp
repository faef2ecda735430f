// No file an operator can pick freezes the console or takes it down. On every
// registered device type, each command whose first window asks for a file to
// open, each Load of the first page of a wizard a command opens, and each Load of
// a window a command opens that the table names, is given in turn a 1 GB file
// without a line end (a disk image picked by mistake), a named pipe and
// /dev/zero. Each must tell, with a text that says what the file is, why it
// does not take it, having read no more of it than its format's bound, in
// bounded memory, with nothing sent to the instrument and no stored folder
// pointing beside it, while the console's event loop goes on. A freeze is judged
// by what the console did, not by the clock, so a machine that starves the test
// fails no row: the row fails when the console waits in the open of the named
// pipe, reads past a bound (the whole image, /dev/zero without end), or stands
// still for a minute while it works on the row. A command that asks for a file
// to open first, or a wizard's Load, that is missing from the table fails it.
// Every command is opened: one a tab shows only in some states
// (tests/app/state_commands.h) in its state, and any other that cannot be found
// again fails the table.
#include "app/device_panel.h"
#include "app/permissions.h"
#include "device/p3_comm.h"
#include "device/pxx_device.h"
#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"
#include "tests/app/family_session.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/picked_reads.h"
#include "tests/app/registered_types.h"
#include "tests/app/state_commands.h"
#include "tests/app/tab_commands.h"
#include "tests/sim/sim_p4_entries.h"
#include "tests/sim/sim_vn16_methods.h"
#include "tests/support/progress_wait.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tabcommands::Command;
// A console that stands still this long while it works on a row has stopped
// answering, and a wait for a window or a text that long is over.
using testsupport::kStallMs;

namespace {

// The files a wrong pick gives.
enum class Bad { Image, Pipe, Zero };
const Bad kBad[] = {Bad::Image, Bad::Pipe, Bad::Zero};

const char *badName(Bad b)
{
    switch (b) {
    case Bad::Image: return "a 1 GB file without a line end";
    case Bad::Pipe: return "a named pipe";
    case Bad::Zero: return "/dev/zero";
    }
    return "";
}

// What the text told for it says.
bool saysWhatItIs(Bad b, const QString &text, const char *imageText)
{
    switch (b) {
    case Bad::Image:
        if (imageText) return text.contains(QLatin1String(imageText));
        return text.contains("larger than") || text.contains("longer than");
    case Bad::Pipe: return text.contains("is a named pipe");
    case Bad::Zero: return text.contains("is a device");
    }
    return false;
}

// Every command that asks for a file to open, by device type and the command
// (its text, tool tip or object name; "@r,c" for an icon in that cell of the
// commands box); `steps` says how its windows come to each file dialog:
//   ""       the command's first window is the file dialog
//   @name    click the button of that object name in the newest window
//   >        the newest window (a wizard) goes to its next page
//   <        the newest window is rejected
//   y        the next message box is answered as an operator going on would
//   #name    the button of that object name opens a file dialog
//   =text    every visible button of that text opens one, in turn (the rest of the steps is the text)
struct Row {
    int type;
    const char *command;
    const char *steps;
    // What it tells a disk image when that is not "larger than" or "longer than":
    // a format that takes only the start of a file (a nuclide library) reads that.
    const char *imageText = nullptr;
};

const Row kRows[] = {
    {1, "Parameters", "=Load"},
    {1, "Firmware upload", "@radio_file > #browse_btn"},
    {2, "Parameters", "=Load"},
    {2, "Test linearization", "=Load"},
    {2, "Linearization", "y < y =Upload LUT from file"},
    {4, "Parameters", "=Load"},
    {4, "Upload firmware", "@radio_file > #browse_btn"},
    {4, "Test linearization", "=Load"},
    {4, "Upload nuclib", "", "Invalid nuclide library file!"},
    {4, "Linearization", "y < y =Upload LUT from file"},
    {6, "Parameters", "=Load"},
    {8, "Parameters", "=Load"},
    {9, "Parameters", "=Load"},
    {9, "Upload firmware", "@radio_file > #browse_btn"},
    {9, "Test linearization", "=Load"},
    {9, "Pad calibration", "=Load"},
    {9, "Simulation", ""},
    {9, "Linearization", "< y =Upload LUT from file"},
    {11, "Parameters", "=Load"},
    {11, "Upgrade firmware", "@radio_file > #browse_btn"},
    {12, "Parameters", "=Load"},
    {12, "Upgrade firmware", "@radio_file > #browse_btn"},
    {12, "Method calibration", "@btn_method_1 #btn_load_from_file"},
    {12, "Method calibration", "@btn_method_1 #btn_upload0"},
    {12, "User nuclide library", "#btn_upload", "Corrupted user nuclide library!"},
    {14, "Parameters", "=Load"},
    {14, "Upgrade firmware", "@radio_file > #browse_btn"},
    {14, "Method calibration", "@btn_method_1 #btn_load_from_file"},
    {14, "Method calibration", "@btn_method_1 #btn_upload0"},
    {15, "Parameters", "=Load"},
    {15, "Upgrade firmware", "@radio_file > #browse_btn"},
    {15, "Method calibration", "@btn_method_1 #btn_load_from_file"},
    {15, "Method calibration", "@btn_method_1 #btn_upload0"},
    {15, "User nuclide library", "#btn_upload", "Corrupted user nuclide library!"},
    {15, "Upload effi lookup table", ""},
    {16, "Parameters", "=Load"},
    {16, "Upload firmware", "@radio_file > #browse_btn"},
    {17, "Params", "=Load"},
    {17, "Upload firmware", "@radio_file > #browse_btn"},
    {20, "Parameters", "=Load"},
    {21, "Parameters", "=Load"},
    {21, "Upgrade firmware", "@radio_file > #browse_btn"},
    {21, "Method calibration", "@btn_method_1 #btn_load_from_file"},
    {21, "Method calibration", "@btn_method_1 #btn_upload0"},
    {21, "User nuclide library", "#btn_upload", "Corrupted user nuclide library!"},
    {21, "Upload effi lookup table", ""},
    {23, "Parameters", "=Load"},
    {23, "Upgrade firmware", "@radio_file > #browse_btn"},
    {23, "User nuclide library", "#btn_upload", "Corrupted user nuclide library!"},
    {72, "Upload firmware", "@radio_file > #browse_btn"},
};

// The windows whose buttons ask for a file: a command that opens one needs its rows.
struct WindowSteps {
    const char *className; // the window inherits it
    const char *steps;
};
const WindowSteps kWindowSteps[] = {
    {"UploadFirmwareWizard", "@radio_file > #browse_btn"},
    {"tabs::UserNuclibDialog", "#btn_upload"},
    {"methods::MethodDialogBase", "@btn_method_1 #btn_load_from_file"},
    {"methods::MethodDialogBase", "@btn_method_1 #btn_upload0"},
    {"VN16MethodDialog", "@btn_method_1 #btn_load_from_file"},
    {"VN16MethodDialog", "@btn_method_1 #btn_upload0"},
};

bool inTable(int type, const QString &command, const QString &steps)
{
    for (const Row &r : kRows)
        if (r.type == type && command == QLatin1String(r.command) && steps == QLatin1String(r.steps)) return true;
    return false;
}

// What the table calls a command.
QString commandKey(DeviceUI *tab, QAbstractButton *b)
{
    const QString name = tabcommands::commandName(b);
    if (!name.isEmpty()) return name;
    auto *box = tab->findChild<QGroupBox *>(QStringLiteral("commands_box"));
    if (auto *grid = box ? qobject_cast<QGridLayout *>(box->layout()) : nullptr) {
        const int at = grid->indexOf(b);
        int row = -1, column = -1, rows = 0, columns = 0;
        if (at >= 0) {
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            return QStringLiteral("@%1,%2").arg(row).arg(column);
        }
    }
    return tabcommands::placeOf(b, tab);
}

// A command pressed to bring the tab back to a state (a Stop), its windows backed out of.
void pressBack(QAbstractButton *back) { tabcommands::pressAndBackOut(back, kStallMs, nullptr); }

QAbstractButton *commandOf(DeviceUI *tab, const QString &key)
{
    if (!tab) return nullptr;
    for (const Command &c : tabcommands::everyCommand(tab)) {
        QAbstractButton *b = tabcommands::find(tab, c);
        if (b && commandKey(tab, b) == key) return b;
    }
    return nullptr;
}

long long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
    return -1;
}

// Starts the peak resident size afresh.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->windowTitle());
}

bool asksForAFileToOpen(const QFileDialog *fd)
{
    return fd->acceptMode() == QFileDialog::AcceptOpen &&
           (fd->fileMode() == QFileDialog::ExistingFile || fd->fileMode() == QFileDialog::ExistingFiles);
}

QList<QAbstractButton *> visibleButtons(QWidget *in, const QString &text)
{
    QList<QAbstractButton *> out;
    for (QAbstractButton *b : in->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && (b->text() == text || b->objectName() == text)) out << b;
    return out;
}

// What a command's first window is; every window it opened is backed out of.
struct First {
    QString window;
    QStringList steps; // the rows it needs
};

First firstWindow(QAbstractButton *button)
{
    First out;
    tabcommands::pressAndBackOut(button, kStallMs, [&out](QWidget *w) {
        out.window = describe(w);
        if (auto *fd = qobject_cast<QFileDialog *>(w); fd && asksForAFileToOpen(fd)) out.steps << QString();
        if (!visibleButtons(w, QStringLiteral("Load")).isEmpty()) out.steps << QStringLiteral("=Load");
        for (const WindowSteps &k : kWindowSteps)
            if (w->inherits(k.className)) out.steps << QLatin1String(k.steps);
    });
    return out;
}

// The test's side of a wrong pick: the bad files, made once.
class BadFiles {
public:
    // The file of that kind, named with the extension the dialog asks for.
    QString path(Bad bad, const QFileDialog *fd)
    {
        if (bad == Bad::Zero) {
            pickedreads::watch("/dev/zero");
            return QStringLiteral("/dev/zero");
        }
        QString ext = QStringLiteral(".txt");
        static const QRegularExpression pattern(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
        for (const QString &filter : fd->nameFilters()) {
            const QRegularExpressionMatch m = pattern.match(filter);
            if (m.hasMatch()) {
                ext = m.captured(1);
                break;
            }
        }
        const std::string name = (bad == Bad::Image ? "disk" : "pipe") + ext.toStdString();
        const std::string file = dir_.file(name);
        if (!QFileInfo::exists(QString::fromStdString(file))) {
            const bool made =
                bad == Bad::Image ? testsupport::writeSparseFile(file, 1LL << 30) : ::mkfifo(file.c_str(), 0600) == 0;
            EXPECT_TRUE(made) << file;
            if (bad == Bad::Pipe) pipes_.push_back(file);
            pickedreads::watch(file);
        }
        return QString::fromStdString(file);
    }

    // The folder the bad file lies in.
    QString folder(Bad bad) const
    {
        return bad == Bad::Zero ? QStringLiteral("/dev") : QString::fromStdString(dir_.path());
    }

    // What frees a reader that waits in the open of a pipe.
    void freePipes() const
    {
        for (const std::string &p : pipes_) {
            const int w = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) ::close(w);
        }
    }

private:
    testsupport::TempDir dir_;
    std::vector<std::string> pipes_;
};

// The most a refused file may have been read: the start a format that takes only
// its head reads (a nuclide library, 64 kB) and what Qt's own dialog sniffs, far
// below a disk image or a device read whole.
constexpr long long kMostReadBytes = 1LL << 20;
// How much more memory a refused file may take.
constexpr long long kMoreKb = 100 * 1024;

// A console that stops answering while it works on a row is found out by a
// thread of its own, which frees a reader waiting on a pipe so that the row goes
// on to fail: at once when the console waits in the open of the named pipe, and
// after a minute without a beat of its event loop. Armed only while the row runs
// (never while the test itself reads the serial or reconnects between rows); each
// row starts afresh.
class Watchdog {
public:
    explicit Watchdog(const BadFiles &files) : files_(files)
    {
        beat();
        thread_ = std::thread([this] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!armed_) continue;
                const std::string pipe = pickedreads::openWaitingOn();
                const auto since = std::chrono::steady_clock::now().time_since_epoch().count() - last_.load();
                if (!pipe.empty())
                    stalled("the console waited in the open of the named pipe " + pipe);
                else if (since > std::chrono::steady_clock::duration(std::chrono::milliseconds(kStallMs)).count())
                    stalled("the console stood still for a minute");
            }
        });
    }
    ~Watchdog()
    {
        stop_ = true;
        thread_.join();
    }
    // The product works on a row from now on.
    void arm()
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            why_.clear();
        }
        beat();
        armed_ = true;
    }
    void disarm() { armed_ = false; }
    void beat() { last_ = std::chrono::steady_clock::now().time_since_epoch().count(); }
    // How the console stopped answering during the row; empty when it did not.
    std::string stall() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return why_;
    }

private:
    void stalled(const std::string &why)
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            if (why_.empty()) why_ = why;
        }
        files_.freePipes();
    }

    const BadFiles &files_;
    std::atomic<long long> last_{0};
    std::atomic<bool> stop_{false}, armed_{false};
    mutable std::mutex lock_;
    std::string why_;
    std::thread thread_;
};

struct Told {
    QString text;            // the boxes (text and the line below it) and console lines after the file
    bool told = false;       // something was
    qint64 ms = -1;          // from the file to the first of them, as the machine gave it (shown only)
    long long read = 0;      // the bytes read of the bad file meanwhile
    bool cut = false;        // a read ran on past any bound and was ended
    long long moreKb = 0;    // the peak resident size above what it was when the file was given
    std::vector<int> sent;   // the codes of the requests the instrument got meanwhile
    QStringList pointBeside; // stored settings that now name the bad file's folder
};

// Every stored setting as text.
QHash<QString, QString> storedSettings()
{
    QSettings store;
    QHash<QString, QString> out;
    for (const QString &key : store.allKeys()) out.insert(key, store.value(key).toString());
    return out;
}

// The settings that came to name `folder` (or a file in it) since `before`: the
// next dialog would start beside a file the console did not take.
QStringList pointingInto(const QHash<QString, QString> &before, const QHash<QString, QString> &after,
                         const QString &folder)
{
    QStringList out;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const QString &v = it.value();
        if (v == before.value(it.key())) continue;
        if (v == folder || v.startsWith(folder + QLatin1Char('/'))) out << it.key() + QStringLiteral(" = ") + v;
    }
    return out;
}

struct RowRun {
    std::vector<Told> files; // one for each file dialog answered
    QStringList problems;
};

struct Step {
    enum Kind { Command, Click, Next, Reject, Yes, File } kind;
    QString name;
    QPointer<QAbstractButton> button;
};

// Presses the command from inside a running event loop and walks its steps,
// giving `bad` to every file dialog; backs out of every window at the end.
RowRun runRow(paneltest::Session &s, QTextEdit &console, BadFiles &files, Watchdog &dog, QAbstractButton *command,
              const QString &stepsText, Bad bad)
{
    RowRun run;
    std::deque<Step> steps;
    steps.push_back({stepsText.isEmpty() ? Step::File : Step::Command, QString(), command});
    QStringList tokens = stepsText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "=text" takes the rest, blanks and all.
    for (int i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].startsWith(QLatin1Char('='))) continue;
        tokens[i] = QStringList(tokens.mid(i)).join(QLatin1Char(' '));
        tokens = tokens.mid(0, i + 1);
        break;
    }
    for (const QString &t : tokens) {
        if (t == QLatin1String(">"))
            steps.push_back({Step::Next, QString(), nullptr});
        else if (t == QLatin1String("<"))
            steps.push_back({Step::Reject, QString(), nullptr});
        else if (t == QLatin1String("y"))
            steps.push_back({Step::Yes, QString(), nullptr});
        else if (t.startsWith(QLatin1Char('@')))
            steps.push_back({Step::Click, t.mid(1), nullptr});
        else if (t.startsWith(QLatin1Char('#')))
            steps.push_back({Step::File, t.mid(1), nullptr});
        else if (t.startsWith(QLatin1Char('=')))
            steps.push_back({Step::File, t, nullptr}); // expanded when reached
        else
            run.problems << QStringLiteral("unknown step %1").arg(t);
    }

    enum Phase { Going, Settling, AwaitBox, AwaitDialog, AwaitText, Told_, Closing } phase = Going;
    const QSet<QWidget *> before = paneltest::visibleWindows();
    QSet<QWidget *> seen;
    QPointer<QWidget> newest;
    bool returned = false;
    // Each phase's wait counts the turns of the event loop too (a poll each), so
    // that a starved machine's lost time settles nothing.
    QElapsedTimer since;
    int ticks = 0;
    Told current;
    QHash<QString, QString> settingsAt;
    int requestsAt = 0, consoleAt = 0;
    long long rssAt = 0;
    QEventLoop loop;
    QTimer poll;

    auto ours = [&] {
        QList<QWidget *> out;
        for (QWidget *w : paneltest::visibleWindows())
            if (!before.contains(w) && w != &s.host) out << w;
        return out;
    };
    auto boxOpen = [&] {
        for (QWidget *w : ours())
            if (qobject_cast<QMessageBox *>(w)) return true;
        return false;
    };
    auto queueClick = [](QAbstractButton *b) {
        QPointer<QAbstractButton> held(b);
        QTimer::singleShot(0, b, [held] {
            if (held) held->click();
        });
    };
    auto restart = [&] {
        since.start();
        ticks = 0;
    };
    auto settled = [&] { return since.elapsed() > 300 && ticks >= 20; };
    auto close = [&] {
        phase = Closing;
        restart();
    };
    auto told = [&](const QString &text) {
        if (!current.text.isEmpty()) current.text += QLatin1Char('\n');
        current.text += text;
        if (phase == AwaitText) {
            current.told = true;
            current.ms = since.elapsed();
            phase = Told_;
            restart();
        }
    };

    QObject::connect(&poll, &QTimer::timeout, [&] {
        dog.beat();
        ++ticks;
        for (QWidget *w : ours()) {
            if (seen.contains(w)) continue;
            seen.insert(w);
            QObject::connect(w, &QObject::destroyed, &poll, [&seen, w] { seen.remove(w); });
            if (auto *fd = qobject_cast<QFileDialog *>(w)) {
                if (phase != AwaitDialog || !asksForAFileToOpen(fd)) {
                    run.problems << QStringLiteral("an unexpected %1").arg(describe(fd));
                    QTimer::singleShot(0, fd, [fd] { fd->reject(); });
                    continue;
                }
                const QString path = files.path(bad, fd);
                current = Told();
                requestsAt = s.sim.requestCount();
                consoleAt = console.toPlainText().size();
                resetPeak();
                rssAt = statusKb("VmRSS");
                pickedreads::restart();
                settingsAt = storedSettings();
                phase = AwaitText;
                restart();
                QPointer<QFileDialog> held(fd);
                QTimer::singleShot(0, fd, [held, path] {
                    if (!held) return;
                    auto *edit = held->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                    auto *bb = held->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                    if (!edit || !bb || !bb->button(QDialogButtonBox::Open)) {
                        held->reject();
                        return;
                    }
                    edit->setText(path);
                    // As the name typed and Enter: Qt's own dialog offers only what it
                    // lists, and it lists no pipe; the platform's dialog offers any.
                    static_cast<QDialog *>(held.data())->accept();
                });
            } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
                const QString text =
                    box->text() +
                    (box->informativeText().isEmpty() ? QString() : QLatin1Char('\n') + box->informativeText());
                QPointer<QMessageBox> held(box);
                if ((phase == Going || phase == Settling || phase == AwaitBox) && !steps.empty() &&
                    steps.front().kind == Step::Yes) {
                    steps.pop_front();
                    QTimer::singleShot(0, box, [held] {
                        if (held) paneltest::goOn(held, QString());
                    });
                    phase = Settling;
                    restart();
                    continue;
                }
                if (phase == AwaitText || phase == Told_)
                    told(text);
                else
                    run.problems << QStringLiteral("a box before the file: \"%1\"").arg(text);
                QTimer::singleShot(0, box, [held] {
                    if (!held) return;
                    // ORVANE_PICKED_GRABS=<folder>: each box as the operator sees it.
                    const QString grabs = qEnvironmentVariable("ORVANE_PICKED_GRABS");
                    static int grabbed = 0;
                    if (!grabs.isEmpty()) held->grab().save(QStringLiteral("%1/box%2.png").arg(grabs).arg(++grabbed));
                    paneltest::backOut(held);
                });
            } else if (qobject_cast<QInputDialog *>(w)) {
                run.problems << QStringLiteral("asked for input: %1").arg(describe(w));
                QTimer::singleShot(0, w, [w] { paneltest::backOut(w); });
            } else if (!qobject_cast<QProgressDialog *>(w)) {
                newest = w;
                if (phase == Settling) restart();
            }
        }

        if (phase == AwaitText || phase == Told_) {
            const QString all = console.toPlainText();
            if (all.size() > consoleAt) {
                const QString added = all.mid(consoleAt).trimmed();
                consoleAt = all.size();
                if (!added.isEmpty()) told(added);
            }
        }
        switch (phase) {
        case Going: {
            if (steps.empty()) {
                close();
                return;
            }
            Step step = steps.front();
            steps.pop_front();
            if (step.kind == Step::File && step.name.startsWith(QLatin1Char('='))) {
                // Every button of the text on the newest window, each a file step of its own.
                const QList<QAbstractButton *> all =
                    newest ? visibleButtons(newest, step.name.mid(1)) : QList<QAbstractButton *>();
                if (all.isEmpty()) run.problems << QStringLiteral("no button \"%1\"").arg(step.name.mid(1));
                for (int i = all.size() - 1; i >= 0; --i) steps.push_front({Step::File, all[i]->text(), all[i]});
                return;
            }
            if (step.kind == Step::Yes) {
                // Answered when its box shows.
                steps.push_front(step);
                phase = AwaitBox;
                restart();
                return;
            }
            if (step.kind == Step::Reject) {
                if (auto *d = qobject_cast<QDialog *>(newest.data()))
                    QTimer::singleShot(0, d, [d] { d->reject(); });
                else
                    run.problems << QStringLiteral("no dialog to reject");
                newest = nullptr;
                phase = Settling;
                restart();
                return;
            }
            if (step.kind == Step::Next) {
                if (auto *wizard = qobject_cast<QWizard *>(newest.data()))
                    QTimer::singleShot(0, wizard, [wizard] { wizard->next(); });
                else
                    run.problems << QStringLiteral("no wizard to go on with");
                phase = Settling;
                restart();
                return;
            }
            if (!step.button && !step.name.isEmpty() && newest)
                step.button = visibleButtons(newest, step.name).value(0);
            if (!step.button) {
                run.problems << QStringLiteral("no button \"%1\" in %2")
                                    .arg(step.name, newest ? describe(newest) : QStringLiteral("no window"));
                close();
                return;
            }
            if (step.kind == Step::Command || step.button == command) {
                QPointer<QAbstractButton> held(step.button);
                QTimer::singleShot(0, [&returned, held] {
                    if (held) held->click();
                    returned = true;
                });
            } else {
                queueClick(step.button);
            }
            phase = step.kind == Step::File ? AwaitDialog : Settling;
            restart();
            return;
        }
        case Settling:
            if (settled()) phase = Going;
            return;
        case AwaitBox:
            if (since.elapsed() > kStallMs) {
                run.problems << QStringLiteral("no question to go on with");
                close();
            }
            return;
        case AwaitDialog:
            if (since.elapsed() > kStallMs) {
                run.problems << QStringLiteral("no file dialog opened");
                close();
            }
            return;
        case AwaitText:
            if (since.elapsed() > kStallMs) {
                run.problems << QStringLiteral("nothing told a minute after %1").arg(QLatin1String(badName(bad)));
                run.files.push_back(current);
                close();
            }
            return;
        case Told_:
            // The rest of what it tells, and whatever it would send after it.
            if (boxOpen() || !settled()) return;
            current.moreKb = statusKb("VmHWM") - rssAt;
            current.read = pickedreads::bytesRead();
            current.cut = pickedreads::cut();
            current.pointBeside = pointingInto(settingsAt, storedSettings(), files.folder(bad));
            {
                const std::vector<orvsim::Request> all = s.sim.requests();
                for (size_t i = size_t(requestsAt); i < all.size(); ++i) current.sent.push_back(all[i].code);
            }
            run.files.push_back(current);
            phase = Going;
            return;
        case Closing: {
            const QList<QWidget *> open = ours();
            if (open.isEmpty() && (returned || !command)) {
                if (settled()) loop.quit();
                return;
            }
            if (since.elapsed() > kStallMs) {
                QStringList names;
                for (QWidget *w : open) names << describe(w);
                run.problems << QStringLiteral("windows that do not close: %1").arg(names.join(", "));
                loop.quit();
                return;
            }
            // The newest first: a window over another holds its loop.
            for (int i = open.size() - 1; i >= 0; --i) {
                QPointer<QWidget> held(open[i]);
                QTimer::singleShot(0, open[i], [held] {
                    if (!held) return;
                    if (held->windowModality() == Qt::NonModal && !qobject_cast<QDialog *>(held.data()))
                        held->close();
                    else
                        paneltest::backOut(held);
                });
            }
            restart();
            return;
        }
        }
    });
    poll.start(5);
    dog.arm();
    loop.exec();
    dog.disarm();
    poll.stop();
    const std::string stall = dog.stall();
    if (!stall.empty()) run.problems << QString::fromStdString(stall);
    return run;
}

class PickedFiles : public paneltest::PanelTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
};

TEST_P(PickedFiles, EveryFileDialogTellsAWrongFileAtOnceAndSendsNothing)
{
    const int type = GetParam();
    std::unique_ptr<familytest::Session> s;
    // Every command that asks for a file offered: the BW-3x a VN-8's user library,
    // the VN-20 its simulation, the VN-16 and VN-17 methods to open.
    if (type == 9) QSettings().setValue(QStringLiteral("VN-20 preferences/Cs-137 mode"), 1);
    auto fresh = [&] {
        s.reset();
        s = std::make_unique<familytest::Session>(type, Permissions::UBERGURU, [type](orvsim::Instrument &in) {
            if (type == 15 || type == 21) orvsim::installVn16Methods(in);
            if (type != 4) return;
            orvsim::Bw3xSetup vn8;
            vn8.revision = 0x00000006;
            orvsim::installBw3x(in, vn8);
        });
        return s->open();
    };
    ASSERT_TRUE(fresh());

    // The walk: every command whose first window asks for a file, or is a wizard with Loads.
    const QList<Command> all = tabcommands::everyCommand(s->tab());
    std::set<std::pair<QString, QString>> found;
    int opened = 0;
    for (const Command &c : all) {
        if (!s->panel || s->panel->status() != DevicePanel::CONNECTED) {
            ASSERT_TRUE(fresh());
        }
        QAbstractButton *button = tabcommands::findOnALiveTab(
            type, [&] { return s->tab(); }, c, pressBack, fresh);
        if (!button) {
            ADD_FAILURE() << "type " << type << ": \"" << c.name().toStdString() << "\" not found again";
            continue;
        }
        ++opened;
        const QString key = commandKey(s->tab(), button);
        const First first = firstWindow(button);
        for (const QString &steps : first.steps) found.insert({key, steps});
        if (qEnvironmentVariableIsSet("ORVANE_PICKED_VERBOSE"))
            std::cout << "type " << type << " \"" << key.toStdString() << "\": " << first.window.toStdString() << " ["
                      << first.steps.join("|").toStdString() << "]" << std::endl;
    }
    EXPECT_EQ(opened, all.size()) << "commands the walk did not open";
    RecordProperty("commands", opened);
    for (const auto &[command, steps] : found)
        EXPECT_TRUE(inTable(type, command, steps))
            << "type " << type << ": \"" << command.toStdString() << "\" (" << steps.toStdString()
            << ") asks for a file to open and is not in the table";

    // The walk pressed everything (an assay may run now): the rows start afresh.
    ASSERT_TRUE(fresh());
    // What a read of the serial number gives (a generation may answer it with a retry).
    const auto serialAnswer = [](familytest::Session &on) {
        char serial[P3_SERIAL_LEN + 1] = {0};
        return P3_read_serial(on.panel->device()->connId(), serial, 1000, 1);
    };
    const int answered = serialAnswer(*s);
    EXPECT_GE(answered, 0) << "the instrument does not answer before any file";
    BadFiles files;
    Watchdog dog(files);
    int rows = 0, dialogs = 0;
    for (const Row &row : kRows) {
        if (row.type != type) continue;
        ++rows;
        for (const Bad bad : kBad) {
            SCOPED_TRACE(QStringLiteral("type %1, \"%2\" %3, given %4")
                             .arg(type)
                             .arg(QLatin1String(row.command), QLatin1String(row.steps), QLatin1String(badName(bad)))
                             .toStdString());
            if (!s->panel || s->panel->status() != DevicePanel::CONNECTED) {
                ASSERT_TRUE(fresh());
            }
            QAbstractButton *command = commandOf(s->tab(), QString::fromLatin1(row.command));
            ASSERT_NE(command, nullptr) << "no such command on the tab";
            const RowRun run = runRow(*s, *pane, files, dog, command, QString::fromLatin1(row.steps), bad);
            EXPECT_TRUE(run.problems.isEmpty()) << run.problems.join("; ").toStdString();
            ASSERT_FALSE(run.files.empty()) << "no file dialog was answered";
            dialogs += int(run.files.size());
            for (const Told &t : run.files) {
                if (qEnvironmentVariableIsSet("ORVANE_PICKED_VERBOSE"))
                    std::cout << "  told in " << t.ms << " ms (" << t.read << " bytes read, " << t.moreKb
                              << " kB more): " << t.text.simplified().toStdString() << std::endl;
                EXPECT_TRUE(t.told) << "nothing told";
                EXPECT_TRUE(saysWhatItIs(bad, t.text, row.imageText)) << "told: " << t.text.toStdString();
                EXPECT_LE(t.read, kMostReadBytes) << "read " << t.read << " bytes of it";
                EXPECT_FALSE(t.cut) << "read on and on, until the test ended the read";
                EXPECT_LT(t.moreKb, kMoreKb) << "took " << t.moreKb << " kB more";
                EXPECT_TRUE(t.sent.empty()) << "sent " << t.sent.size() << " requests, the first of code "
                                            << (t.sent.empty() ? 0 : t.sent.front());
                EXPECT_TRUE(t.pointBeside.isEmpty())
                    << "the next dialog starts beside it: " << t.pointBeside.join("; ").toStdString();
            }
            // The instrument is still there, and answers as it did.
            ASSERT_TRUE(s->panel);
            EXPECT_EQ(s->panel->status(), DevicePanel::CONNECTED);
            EXPECT_EQ(serialAnswer(*s), answered);
        }
    }
    RecordProperty("rows", rows);
    // The file dialogs that were given a bad file, each of the three a dialog of its own.
    RecordProperty("dialogs", dialogs);
}

INSTANTIATE_TEST_SUITE_P(Types, PickedFiles, ::testing::ValuesIn(testsupport::registeredTabTypes()),
                         [](const ::testing::TestParamInfo<int> &i) { return "type" + std::to_string(i.param); });

} // namespace
