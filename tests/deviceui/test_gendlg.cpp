/*
 * Exercises a panel of input records and the modal dialog that hosts it. Records are added with a
 * pointer to a caller's variable, createAll() builds an editor for each, and getRecords() checks
 * the editors and writes the variables only if the checks pass. The panel tests call these steps
 * directly; the dialog tests go through execute(), which blocks until the dialog closes. So
 * whatever is to answer a dialog or a message box has to be arranged before the call that opens
 * it.
 */
#include "deviceui/gendlg.h"
#include "tests/deviceui/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using testsupport::answerMessageBox;
using testsupport::whenModal;

namespace {

// Matches the whole caption and gives null if no button has it. Callers use the result at once, so
// the text must be the one handed to the dialog's constructor.
QPushButton *buttonWithText(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// The index is the order in which records were added, from 0. Call it after createAll(); a record
// whose editor is of another type gives null.
QLineEdit *lineEdit(const TGenericPanel &p, int index)
{
    return qobject_cast<QLineEdit *>(p.records().at(index).editor);
}

struct TextCase {
    int flags;
    int maxLength;
    QString text;
    QString message; // empty: passes
};

TEST(GenericPanel, TextRecordChecks)
{
    const QString label = "Name";
    // The length limit is inclusive: 64 characters pass with a maximum of 64, and 65 are refused.
    // One message is expected per row even when two rules are broken: "a 1" has both a space and a
    // digit, and the space is the one reported. The UTF-8 bytes decode to a four-character word
    // whose accented last letter is outside the safe set.
    const TextCase cases[] = {
        {0, 64, QString(65, 'a'), "Exceeded maxium field length:Name"},
        {0, 64, QString(64, 'a'), ""},
        {TDlgRecord::NO_SPACES | TDlgRecord::NO_DIGITS, 64, "a 1", "Spaces are not allowed in field:Name"},
        {TDlgRecord::NO_DIGITS, 64, "a1", "Number are not allowed in field:Name"},
        {TDlgRecord::ONLY_SAFE_CHARS, 64, "Ab 9%,-./z", ""},
        {TDlgRecord::ONLY_SAFE_CHARS, 64, "a_b", "Invalid characters in field:Name"},
        {TDlgRecord::ONLY_SAFE_CHARS, 64, QString::fromUtf8("caf\xC3\xA9"), "Invalid characters in field:Name"},
        {TDlgRecord::NOT_EMPTY, 64, "", "Field cannot be empty:Name"},
        {0, 64, "", ""},
        // A character message replaces the length message.
        {TDlgRecord::NO_SPACES, 2, "a b", "Spaces are not allowed in field:Name"},
    };
    for (const TextCase &c : cases) {
        // No row enters this text, so a write by a refused record would show up in the last check.
        QString bound = "start";
        TGenericPanel panel(nullptr, QSize(230, -1));
        panel.addString(label, &bound, QString(), c.maxLength, c.flags, nullptr, QString(), 0);
        panel.createAll();
        lineEdit(panel, 0)->setText(c.text);
        QString shown;
        // The answer comes first because getRecords() does not return until its message box is
        // closed.
        if (!c.message.isEmpty()) answerMessageBox(&shown);
        const bool ok = panel.getRecords();
        EXPECT_EQ(ok, c.message.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(shown, c.message) << c.text.toStdString();
        EXPECT_EQ(bound, ok ? c.text : QString("start"));
    }
}

// For a refused row the result is not compared; the variable must then still hold its starting
// value.
struct IntCase {
    int flags;
    QString text;
    QString message;
    int result;
};

TEST(GenericPanel, IntegerRecordChecks)
{
    // The range 1 to 10 includes its ends, so 10 passes while 0 and 11 are refused as wrong
    // values. Text that is no whole number, such as 1.5, gets the numeric message instead. An
    // empty field has three outcomes: the default 7 with EMPTY_IS_DEFAULT, its own message with
    // NOT_EMPTY, and the numeric message with neither.
    const IntCase cases[] = {
        {0, "11", "Wrong field value:Count", 0},
        {0, "0", "Wrong field value:Count", 0},
        {0, "x", "Field must be numeric value:Count", 0},
        {0, "1.5", "Field must be numeric value:Count", 0},
        {0, "10", "", 10},
        {TDlgRecord::EMPTY_IS_DEFAULT, "", "", 7},
        {TDlgRecord::NOT_EMPTY, "", "Field cannot be an empty:Count", 0},
        {0, "", "Field must be numeric value:Count", 0},
    };
    for (const IntCase &c : cases) {
        int bound = -99;
        TGenericPanel panel(nullptr, QSize(230, -1));
        panel.addInt("Count", &bound, 7, QString(), 1, 10, c.flags, nullptr, QString(), 0);
        panel.createAll();
        // The bound value is not shown in an integer field.
        EXPECT_TRUE(lineEdit(panel, 0)->text().isEmpty());
        lineEdit(panel, 0)->setText(c.text);
        QString shown;
        if (!c.message.isEmpty()) answerMessageBox(&shown);
        const bool ok = panel.getRecords();
        EXPECT_EQ(ok, c.message.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(shown, c.message) << c.text.toStdString();
        EXPECT_EQ(bound, ok ? c.result : -99) << c.text.toStdString();
    }
}

// Writing is all or nothing: the first record is good and the second is over its limit of 10, yet
// neither variable changes. getRecords() must therefore finish checking before it writes anything.
TEST(GenericPanel, FailingLaterRecordLeavesEarlierVariablesAlone)
{
    QString name = "old";
    int count = 3;
    TGenericPanel panel(nullptr, QSize(230, -1));
    panel.addString("Name", &name, QString(), 64, 0, nullptr, QString(), 0);
    panel.addInt("Count", &count, 0, QString(), 1, 10, 0, nullptr, QString(), 0);
    panel.createAll();
    lineEdit(panel, 0)->setText("new");
    lineEdit(panel, 1)->setText("99");
    QString shown;
    answerMessageBox(&shown);
    EXPECT_FALSE(panel.getRecords());
    EXPECT_EQ(shown, "Wrong field value:Count");
    EXPECT_EQ(name, "old");
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(lineEdit(panel, 1)->hasFocus() || !panel.isVisible());
}

// A non-empty return refuses the input and becomes the message text. The number is the one given
// to setValidateEvent(), so 5 with one record reads "cross check 5 of 1".
QString rejectAll(QList<TDlgRecord> *records, int arg)
{
    return QString("cross check %1 of %2").arg(arg).arg(records->size());
}

TEST(GenericPanel, ValidationFunctionCanRefuse)
{
    QString name = "old";
    TGenericPanel panel(nullptr, QSize(230, -1));
    panel.addString("Name", &name, QString(), 64, 0, nullptr, QString(), 0);
    panel.setValidateEvent(&rejectAll, 5);
    panel.createAll();
    lineEdit(panel, 0)->setText("new");
    QString shown;
    answerMessageBox(&shown);
    EXPECT_FALSE(panel.getRecords());
    EXPECT_EQ(shown, "cross check 5 of 1");
    EXPECT_EQ(name, "old");
}

TEST(GenericPanel, WidgetsShowTheBoundValues)
{
    QString text = "shown";
    int choice = 2, checked = 1;
    // Created without a parent. Once createAll() has placed it in the panel, as checked below, Qt
    // deletes it with the panel, so the test must not.
    auto *extra = new QPushButton("search");
    TGenericPanel panel(nullptr, QSize(230, -1));
    panel.addString("Text", &text, QString(), 64, TDlgRecord::READ_ONLY | TDlgRecord::PASSWORD, extra, QString(), 0);
    // The bound integer is an index into the list, so 2 selects the third entry.
    panel.addChoiceInt("spectrum slot", {"1", "2", "3"}, &choice, 0, 8, nullptr, QString(), 0);
    panel.addCheckBox("Enabled", &checked, 0, TDlgRecord::DISABLED, nullptr, QString(), 1, Qt::red);
    // With a null pointer the choice starts at index 0 and the box below starts unchecked,
    // although both records pass 1 after the pointer.
    panel.addChoiceInt("Unbound", {"a", "b"}, nullptr, 1, 0, nullptr, QString(), 0);
    panel.addCheckBox("Unbound box", nullptr, 1, 0, nullptr, QString(), 0, QColor());
    panel.createAll();

    auto *edit = lineEdit(panel, 0);
    EXPECT_EQ(edit->text(), "shown");
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(extra->parentWidget(), &panel);
    EXPECT_EQ(qobject_cast<QComboBox *>(panel.records()[1].editor)->currentIndex(), 2);
    auto *box = qobject_cast<QCheckBox *>(panel.records()[2].editor);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->text(), "Enabled");
    EXPECT_EQ(qobject_cast<QComboBox *>(panel.records()[3].editor)->currentIndex(), 0);
    EXPECT_FALSE(qobject_cast<QCheckBox *>(panel.records()[4].editor)->isChecked());

    bool labelled = false;
    for (QLabel *l : panel.findChildren<QLabel *>()) labelled |= l->text() == "spectrum slot:";
    EXPECT_TRUE(labelled);
}

TEST(GenericDialog, OkWritesTheChosenValues)
{
    int slot = 3, enabled = 0;
    QString library = "lib.txt";
    TGenericDialog dlg(nullptr, "Select spectrum", "OK", "Cancel", QSize(230, -1));
    dlg.panel()->addChoiceInt("spectrum slot", {"1", "2", "3", "4", "5", "6"}, &slot, 0, 8, nullptr, QString(), 0);
    dlg.panel()->addCheckBox("Enabled user nuclide library", &enabled, 0, 0, nullptr, QString(), 0, QColor());
    dlg.panel()->addString("User nuclide library", &library, QString(), 64, 0, nullptr, QString(), 0);

    // Runs inside the modal loop of execute(). The page has one editor of each type, so
    // findChild() by type is enough to tell them apart.
    whenModal<TGenericDialog>([](TGenericDialog *d) {
        d->findChild<QComboBox *>()->setCurrentIndex(5);
        d->findChild<QCheckBox *>()->setChecked(true);
        d->findChild<QLineEdit *>()->setText("user.lib");
        buttonWithText(d, "OK")->click();
    });
    EXPECT_TRUE(dlg.execute(true));
    EXPECT_EQ(dlg.windowTitle(), "Select spectrum");
    EXPECT_EQ(slot, 5);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(library, "user.lib");
    EXPECT_TRUE(buttonWithText(&dlg, "OK")->isDefault());
    // Without autoDefault, Cancel does not become the default button by taking focus, so Enter
    // stays with OK.
    EXPECT_FALSE(buttonWithText(&dlg, "Cancel")->autoDefault());
    EXPECT_EQ(dlg.width(), dlg.sizeHint().width());
}

TEST(GenericDialog, CancelLeavesEverything)
{
    int slot = 3;
    TGenericDialog dlg(nullptr, "Select spectrum", "Go", "Stop", QSize(230, -1));
    dlg.panel()->addChoiceInt("spectrum slot", {"1", "2", "3", "4"}, &slot, 0, 8, nullptr, QString(), 0);
    whenModal<TGenericDialog>([](TGenericDialog *d) {
        // Differs from the bound 3, so a write on cancelling would be seen.
        d->findChild<QComboBox *>()->setCurrentIndex(0);
        buttonWithText(d, "Stop")->click();
    });
    EXPECT_FALSE(dlg.execute(true));
    EXPECT_EQ(slot, 3);
}

TEST(GenericDialog, FailedCheckKeepsTheDialogOpen)
{
    int count = 4;
    TGenericDialog dlg(nullptr, "Count", "OK", "Cancel", QSize(230, -1));
    dlg.panel()->addInt("Count", &count, 0, QString(), 1, 10, 0, nullptr, QString(), 0);
    QString shown;
    whenModal<TGenericDialog>([&shown](TGenericDialog *d) {
        d->findChild<QLineEdit *>()->setText("12");
        answerMessageBox(&shown, d);
        // click() runs the check and the message box before it returns. The second try is then
        // left to the dialog's own event loop, with the dialog as context so that it cannot fire
        // once the dialog is gone.
        buttonWithText(d, "OK")->click();
        // Still open after the message: now a good value.
        QTimer::singleShot(0, d, [d] {
            d->findChild<QLineEdit *>()->setText("9");
            buttonWithText(d, "OK")->click();
        });
    });
    EXPECT_TRUE(dlg.execute(true));
    EXPECT_EQ(shown, "Wrong field value:Count");
    EXPECT_EQ(count, 9);
}

TEST(GenericDialog, UpdateValueShowsWithoutCommitting)
{
    QString text = "one";
    int flag = 0;
    TGenericDialog dlg(nullptr, "Preferences", "OK", "Cancel", QSize(230, -1));
    dlg.panel()->addString("Text", &text, QString(), 64, 0, nullptr, QString(), 0);
    dlg.panel()->addCheckBox("Flag", &flag, 0, 0, nullptr, QString(), 0, QColor());
    // This first run builds the editors that updateValue() changes afterwards; cancelling it
    // leaves the variables as they were.
    whenModal<TGenericDialog>([](TGenericDialog *d) { buttonWithText(d, "Cancel")->click(); });
    EXPECT_FALSE(dlg.execute(true));

    dlg.updateValue(0, "two");
    dlg.updateValue(1, 1);
    EXPECT_EQ(dlg.findChild<QLineEdit *>()->text(), "two");
    EXPECT_TRUE(dlg.findChild<QCheckBox *>()->isChecked());
    EXPECT_EQ(text, "one");
    EXPECT_EQ(flag, 0);

    // Shown again without rebuilding; OK commits what is shown.
    whenModal<TGenericDialog>([](TGenericDialog *d) { buttonWithText(d, "OK")->click(); });
    // Passing false keeps the existing editors. A rebuild would read the variables again and show
    // "one" and an unchecked box.
    EXPECT_TRUE(dlg.execute(false));
    EXPECT_EQ(text, "two");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(dlg.findChildren<QLineEdit *>().size(), 1);
}

} // namespace
