// A parameter file restores what it saved, on every family's parameter page:
// every row is set to a value other than the instrument's, the page is saved to
// a file through its Save button, a fresh page (the instrument's values again)
// loads it through Load, and every row that a file carries shows what was saved,
// to the precision the row shows. The same file cut inside its last line (an
// interrupted copy, a full disk) is refused whole on every page, and so is a
// file a page only saves (the BW-3x slave board's report): no row changes and
// nothing goes to the instrument.
#include "deviceui/params_dialog.h"
#include "deviceui/params_tree.h"
#include "deviceui/simple_params_serializer.h"
#include "instruments/register_tabs.h"
#include "tests/app/family_session.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim_p4_entries.h"
#include "tests/support/bad_files.h"
#include "tests/support/temp_dir.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Every page built on the parameter dialog, by the command that opens it ("@r,c":
// the icon in that cell of the commands box).
struct Page {
    const char *name;
    int type;
    const char *command;
    const char *file = "params.txt"; // its extension picks the file's format
    void (*setup)(orvsim::Instrument &) = nullptr;
    bool loadOffers = true; // Load's file dialog offers the file
};

QAbstractButton *opener(DeviceUI *tab, const QString &command)
{
    if (!command.startsWith(QLatin1Char('@'))) return familytest::commandNamed(tab, command);
    const QStringList cell = command.mid(1).split(QLatin1Char(','));
    auto *box = tab->findChild<QGroupBox *>(QStringLiteral("commands_box"));
    auto *grid = box ? qobject_cast<QGridLayout *>(box->layout()) : nullptr;
    QLayoutItem *item = grid ? grid->itemAtPosition(cell.value(0).toInt(), cell.value(1).toInt()) : nullptr;
    return item ? qobject_cast<QAbstractButton *>(item->widget()) : nullptr;
}

const Page kPages[] = {
    {"Bw21", 1, "Parameters"},    {"Vn12", 2, "Parameters"},  {"Bw3x", 4, "Parameters"},    {"Hz4", 6, "Parameters"},
    {"Vn3", 8, "@0,0"},           {"Vn20", 9, "Parameters"},  {"Pl2", 11, "Parameters"},    {"Hz8", 12, "Parameters"},
    {"Vn20a", 14, "Parameters"},  {"Vn16", 15, "Parameters"}, {"Vn14", 16, "Parameters"},   {"F77av2", 17, "Params"},
    {"Vn19bg", 20, "Parameters"}, {"Vn17", 21, "Parameters"}, {"Vn8mk2", 23, "Parameters"},
};

// The slave board's report shows only in standby, when the page holds the board's rows.
void bw3xInStandby(orvsim::Instrument &in) { orvsim::installBw3x(in); }

// The files a page saves that its Load does not offer: the page's load refuses
// them all the same when cut.
const Page kSavedOnly[] = {
    {"Bw3xSlaveReport", 4, "Parameters", "slave.asc", bw3xInStandby, false},
};

std::vector<Page> everyFile()
{
    std::vector<Page> out(std::begin(kPages), std::end(kPages));
    out.insert(out.end(), std::begin(kSavedOnly), std::end(kSavedOnly));
    return out;
}

// A row of the tree: its label path and editor.
struct Row {
    QString path; // labels from the top, "/" between
    QString key;  // the key path a file carries it under
    QWidget *editor = nullptr;
};

const int kKeyRole = Qt::UserRole; // the tree's key of an item
const int kSecretRole = Qt::UserRole + 1;

// The key path as the tree saves it: the enclosing sections' keys that are not
// empty and the row's own, joined with ".".
QString keyPath(QTreeWidgetItem *item)
{
    QStringList parts;
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) {
        const QString k = p->data(0, kKeyRole).toString();
        if (!k.isEmpty()) parts.prepend(k);
    }
    parts << item->data(0, kKeyRole).toString();
    return parts.join(QLatin1Char('.'));
}

// The rows a parameter file carries: shown, editable, with a key, not secret and
// not one of those the file never holds (serial numbers, models).
std::vector<Row> savedRows(ParamsDialog *d)
{
    std::vector<Row> out;
    QTreeWidget *tree = d->tree();
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *at, const QString &prefix) {
        for (int i = 0; i < at->childCount(); ++i) {
            QTreeWidgetItem *c = at->child(i);
            const QString path = prefix + c->text(0);
            QWidget *editor = tree->itemWidget(c, 1);
            const QVariant key = c->data(0, kKeyRole);
            const auto *edit = qobject_cast<QLineEdit *>(editor);
            const bool secret = c->data(0, kSecretRole).toBool() || (edit && edit->echoMode() != QLineEdit::Normal);
            const QString k = keyPath(c);
            const bool never = SimpleParamsSerializer::isNeverWritten(k) ||
                               (!k.contains("Params", Qt::CaseInsensitive) &&
                                SimpleParamsSerializer::isNeverWritten(QStringLiteral("Params.") + k));
            if (editor && editor->isEnabled() && !c->isHidden() && !key.toString().isNull() && !secret && !never)
                out.push_back({path, keyPath(c), editor});
            walk(c, path + QLatin1Char('/'));
        }
    };
    walk(tree->invisibleRootItem(), QString());
    return out;
}

// What a row shows, as the operator reads it.
QString shown(QWidget *e)
{
    if (auto *c = qobject_cast<QComboBox *>(e)) return QString::number(c->currentIndex()) + ":" + c->currentText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(e)) return s->text();
    if (auto *b = qobject_cast<QCheckBox *>(e)) return b->isChecked() ? "checked" : "unchecked";
    if (auto *l = qobject_cast<QLineEdit *>(e)) return l->text();
    return QString();
}

// Sets the row to a value other than the one it shows, as far as its editor lets.
void changeRow(QWidget *e)
{
    if (auto *s = qobject_cast<QSpinBox *>(e)) {
        if (s->maximum() > s->minimum()) s->setValue(s->value() < s->maximum() ? s->value() + 1 : s->value() - 1);
    } else if (auto *s = qobject_cast<QDoubleSpinBox *>(e)) {
        // A few steps of its last shown decimal, so that the row's precision is what is tested.
        const double step = 7 * std::pow(10.0, -s->decimals());
        if (s->value() + step <= s->maximum())
            s->setValue(s->value() + step);
        else if (s->value() - step >= s->minimum())
            s->setValue(s->value() - step);
    } else if (auto *c = qobject_cast<QComboBox *>(e)) {
        if (c->count() > 1) c->setCurrentIndex((c->currentIndex() + 1) % c->count());
    } else if (auto *b = qobject_cast<QCheckBox *>(e)) {
        b->click();
    } else if (auto *l = qobject_cast<QLineEdit *>(e)) {
        const QString was = l->text();
        QStringList tries;
        for (const QString &c : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("b")}) {
            if (!was.isEmpty()) tries << was.left(was.size() - 1) + c;
            tries << was + c;
        }
        for (const QString &t : tries) {
            if (t == was || !ParamsTree::fitsEditor(l, t)) continue;
            l->setText(t);
            return;
        }
    }
}

// Answers the next file dialog with `path` (Save or Open), from the poll of a loop.
void answerFile(QFileDialog *fd, const QString &path)
{
    auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *bb = fd->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!edit || !bb) {
        fd->reject();
        return;
    }
    edit->setText(path);
    QAbstractButton *go = bb->button(QDialogButtonBox::Save);
    if (!go) go = bb->button(QDialogButtonBox::Open);
    // A name the dialog does not take (none of its filters) is the operator giving up.
    if (go && go->isEnabled())
        go->click();
    else
        fd->reject();
}

void pressNamed(ParamsDialog *d, const QString &text)
{
    for (QAbstractButton *b : d->findChildren<QDialogButtonBox *>().value(0)->buttons())
        if (b->text() == text) b->click();
}

// Presses `command` from inside a running event loop; `onPage` works on the
// parameter page's dialog, which is then cancelled. File dialogs get `file`;
// every message box is kept and closed.
QStringList runPage(QAbstractButton *command, const QString &file, const std::function<void(ParamsDialog *)> &onPage,
                    bool *opened)
{
    QStringList boxes;
    *opened = false;
    const bool inTime = familytest::pressInLoop(command, [&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            boxes << box->windowTitle() + ": " + box->text();
            QTimer::singleShot(0, box, [box] {
                // ORVANE_GRAB_DIR=<folder>: each box as the operator sees it.
                static int grabbed = 0;
                if (const QString grabs = qEnvironmentVariable("ORVANE_GRAB_DIR"); !grabs.isEmpty())
                    box->grab().save(QStringLiteral("%1/params_box%2.png").arg(grabs).arg(++grabbed));
                paneltest::backOut(box);
            });
        } else if (auto *fd = qobject_cast<QFileDialog *>(w)) {
            QTimer::singleShot(0, fd, [fd, file] { answerFile(fd, file); });
        } else if (auto *pd = qobject_cast<ParamsDialog *>(w); pd && !*opened) {
            *opened = true;
            QTimer::singleShot(0, pd, [pd, onPage] {
                onPage(pd);
                auto *bb = pd->findChildren<QDialogButtonBox *>().value(0);
                if (bb && bb->button(QDialogButtonBox::Cancel))
                    bb->button(QDialogButtonBox::Cancel)->click();
                else
                    pd->reject();
            });
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            QTimer::singleShot(0, d, [d] { d->reject(); });
        }
    });
    if (!inTime) boxes << QStringLiteral("<timed out>");
    return boxes;
}

// A fresh page with every row set to a value other than the instrument's, saved
// to `file` through its Save button: what each row showed then, and its key path.
void saveChangedPage(const Page &page, const QString &file, std::map<QString, QString> &saved,
                     std::map<QString, QString> &keys)
{
    familytest::Session s(page.type, Permissions::UBERGURU, page.setup);
    ASSERT_TRUE(s.open());
    QAbstractButton *command = opener(s.tab(), QString::fromLatin1(page.command));
    ASSERT_NE(command, nullptr) << page.command;
    bool opened = false;
    const QStringList boxes = runPage(
        command, file,
        [&](ParamsDialog *d) {
            for (const Row &r : savedRows(d)) changeRow(r.editor);
            // What the rows show once every change (and what follows from it) is made.
            for (const Row &r : savedRows(d)) {
                saved[r.path] = shown(r.editor);
                keys[r.path] = r.key;
            }
            pressNamed(d, QStringLiteral("Save"));
        },
        &opened);
    ASSERT_TRUE(opened) << "no parameter page";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

class ParamFiles : public paneltest::PanelTest, public ::testing::WithParamInterface<Page> {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
};

TEST_P(ParamFiles, EveryRowComesBackAsSaved)
{
    const Page &page = GetParam();
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file("params.txt"));
    std::map<QString, QString> saved; // row path -> what it showed when saved
    std::map<QString, QString> keys;  // row path -> key path
    saveChangedPage(page, file, saved, keys);
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(QFileInfo::exists(file));

    familytest::Session s(page.type, Permissions::UBERGURU, page.setup);
    ASSERT_TRUE(s.open());
    QAbstractButton *command = opener(s.tab(), QString::fromLatin1(page.command));
    ASSERT_NE(command, nullptr);
    std::map<QString, QString> loaded;
    bool opened = false;
    const QStringList boxes = runPage(
        command, file,
        [&](ParamsDialog *d) {
            pressNamed(d, QStringLiteral("Load"));
            for (const Row &r : savedRows(d)) loaded[r.path] = shown(r.editor);
        },
        &opened);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    int compared = 0;
    for (const auto &row : saved) {
        const auto it = loaded.find(row.first);
        if (it == loaded.end()) continue; // a row the instrument's values do not offer now
        ++compared;
        EXPECT_EQ(it->second.toStdString(), row.second.toStdString())
            << row.first.toStdString() << " (key " << keys[row.first].toStdString() << ")";
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, ParamFiles, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page> &i) { return std::string(i.param.name); });

class CutParamFiles : public ParamFiles {};

TEST_P(CutParamFiles, AFileCutInsideItsLastLineChangesNoRowAndSendsNothing)
{
    const Page &page = GetParam();
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file(page.file));
    // Values other than the instrument's, so that a load that went through would show.
    std::map<QString, QString> saved, keys;
    saveChangedPage(page, file, saved, keys);
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(testsupport::cutInsideTheLastLine(file.toStdString()))
        << "the page's file is empty or does not end its last line";

    familytest::Session s(page.type, Permissions::UBERGURU, page.setup);
    ASSERT_TRUE(s.open());
    QAbstractButton *command = opener(s.tab(), QString::fromLatin1(page.command));
    ASSERT_NE(command, nullptr);
    std::map<QString, QString> before, after;
    int sent = -1;
    bool opened = false;
    const QStringList boxes = runPage(
        command, file,
        [&](ParamsDialog *d) {
            for (const Row &r : savedRows(d)) before[r.path] = shown(r.editor);
            const int from = s.sim.requestCount();
            if (page.loadOffers)
                pressNamed(d, QStringLiteral("Load"));
            else
                d->loadFromFile(file);
            sent = s.sim.requestCount() - from;
            for (const Row &r : savedRows(d)) after[r.path] = shown(r.editor);
        },
        &opened);
    ASSERT_TRUE(opened);
    const QString told = QStringLiteral("Load parameters: The parameter file %1 could not be read.\nThe file %2 ends "
                                        "inside a line: it was cut short; nothing was loaded.")
                             .arg(QDir::toNativeSeparators(file), QFileInfo(file).fileName());
    EXPECT_EQ(boxes, QStringList{told});
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after, before) << "a row changed";
    EXPECT_EQ(sent, 0) << "the load sent requests";
}

INSTANTIATE_TEST_SUITE_P(Pages, CutParamFiles, ::testing::ValuesIn(everyFile()),
                         [](const ::testing::TestParamInfo<Page> &i) { return std::string(i.param.name); });

} // namespace
