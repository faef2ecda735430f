// A method file cut inside its last line (an interrupted copy, a full disk) is
// refused whole by every family's method dialog: a method is saved to a file
// through the editor's own Save, its name changed in the file (so that a load
// that went through would show) and its last line cut, and the editor's Load is
// given it: the box says the file was cut short, no field of the editor changes
// and nothing goes to the instrument.
#include "app/permissions.h"
#include "instruments/register_tabs.h"
#include "tests/app/family_session.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim_vn16_methods.h"
#include "tests/support/bad_files.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

struct MethodFamily {
    const char *name;
    int type;
    // The tab's command for the dialog where no button of the tab offers it.
    const char *unoffered = nullptr;
};

// Every tab that holds a method dialog with a file's Save and Load.
const MethodFamily kFamilies[] = {
    {"Hz8", 12}, {"Vn20a", 14}, {"Vn16", 15}, {"Vn17", 21}, {"Vn8mk2", 23, "methodCalibrations"}};

// The editor as the operator reads it: every line edit it shows, by name.
std::map<QString, QString> fields(QWidget *dialog)
{
    std::map<QString, QString> out;
    for (QLineEdit *e : dialog->findChildren<QLineEdit *>())
        if (e->isVisible() && !e->objectName().isEmpty()) out[e->objectName()] = e->text();
    return out;
}

QAbstractButton *named(QWidget *in, const char *name)
{
    for (QAbstractButton *b : in->findChildren<QAbstractButton *>(QLatin1String(name)))
        if (b->isVisible()) return b;
    return nullptr;
}

// The method editor shown: the dialog with a file's Save and Load.
QWidget *editorShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w) && w->isVisible() && named(w, "btn_save_to_file") &&
            named(w, "btn_load_from_file"))
            return w;
    return nullptr;
}

// The method's file with another name on its first line, cut inside its last line.
bool renameAndCut(const QString &path)
{
    const std::string bytes = testsupport::readFile(path.toStdString());
    const size_t first = bytes.find('\n');
    return first != std::string::npos && testsupport::writeFile(path.toStdString(), "Cut copy" + bytes.substr(first)) &&
           testsupport::cutInsideTheLastLine(path.toStdString());
}

class CutMethodFiles : public paneltest::PanelTest, public ::testing::WithParamInterface<MethodFamily> {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
};

TEST_P(CutMethodFiles, AreRefusedWithNoFieldChangedAndNothingSent)
{
    const int type = GetParam().type;
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("method.txt"));
    familytest::Session s(type, Permissions::UBERGURU, [type](orvsim::Instrument &in) {
        if (type == 15 || type == 21) orvsim::installVn16Methods(in);
    });
    ASSERT_TRUE(s.open());
    DeviceUI *tab = s.tab();
    const char *unoffered = GetParam().unoffered;
    QAbstractButton *button = unoffered ? nullptr : familytest::commandNamed(tab, QStringLiteral("Method calibration"));
    ASSERT_TRUE(unoffered || button);
    const std::function<void()> command = [&] {
        if (button)
            button->click();
        else
            ASSERT_TRUE(QMetaObject::invokeMethod(tab, unoffered, Qt::DirectConnection)) << unoffered;
    };

    QStringList boxes;         // title: text, and the line below it
    std::deque<QString> files; // for the file dialogs, in turn
    bool listed = false, saved = false, cut = false;
    std::map<QString, QString> before, after;
    int sent = -1;
    const bool inTime = familytest::runInLoop(tab, command, [&](QWidget *w) {
        if (auto *fd = qobject_cast<QFileDialog *>(w)) {
            const QString answer = files.empty() ? QString() : files.front();
            if (!files.empty()) files.pop_front();
            QTimer::singleShot(0, fd, [fd, answer] {
                auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (answer.isEmpty() || !edit) {
                    fd->reject();
                    return;
                }
                edit->setText(answer);
                static_cast<QDialog *>(fd)->accept();
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            boxes << box->windowTitle() + ": " + box->text() +
                         (box->informativeText().isEmpty() ? QString() : "\n" + box->informativeText());
            QTimer::singleShot(0, box, [box, type] {
                // ORVANE_GRAB_DIR=<folder>: each box as the operator sees it.
                if (const QString grabs = qEnvironmentVariable("ORVANE_GRAB_DIR"); !grabs.isEmpty())
                    box->grab().save(QStringLiteral("%1/method_box_type%2.png").arg(grabs).arg(type));
                paneltest::backOut(box);
            });
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            // The list first; each page of it comes in a dialog of its own, which
            // the sequence below works on.
            if (listed) return;
            listed = true;
            QTimer::singleShot(0, d, [&, d] {
                QAbstractButton *method = named(d, "btn_method_1");
                if (!method) return d->reject();
                method->click();
                QPointer<QWidget> editor;
                QTest::qWaitFor([&] { return (editor = editorShown()) != nullptr; }, 5000);
                if (!editor) return;
                files = {path};
                named(editor, "btn_save_to_file")->click();
                saved = QFileInfo::exists(path);
                cut = saved && renameAndCut(path);
                if (editor && cut) {
                    boxes.clear();
                    before = fields(editor);
                    files = {path};
                    const int from = s.sim.requestCount();
                    named(editor, "btn_load_from_file")->click();
                    sent = s.sim.requestCount() - from;
                    if (editor) after = fields(editor);
                }
                if (auto *shown = qobject_cast<QDialog *>(editor.data())) shown->reject();
            });
        }
    });
    ASSERT_TRUE(inTime);
    ASSERT_TRUE(listed) << "no method dialog";
    ASSERT_TRUE(saved) << "the editor saved no file: " << boxes.join("; ").toStdString();
    ASSERT_TRUE(cut) << "the saved file does not end its last line";
    EXPECT_EQ(boxes, QStringList{"Database error: Could not load method!\nThe file method.txt ends inside a line: it "
                                 "was cut short; nothing was loaded."});
    ASSERT_FALSE(before.empty());
    EXPECT_NE(before.count(QStringLiteral("e_method_name")), 0u);
    EXPECT_EQ(after, before) << "a field changed";
    EXPECT_EQ(sent, 0) << "the load sent requests";
}

INSTANTIATE_TEST_SUITE_P(Families, CutMethodFiles, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<MethodFamily> &i) { return std::string(i.param.name); });

} // namespace
