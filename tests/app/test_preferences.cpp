// The preferences dialog and its three pages: each stores and restores its own
// settings and writes them only on its own button.
#include "app/configuration_widget.h"
#include "app/download_manager.h"
#include "app/export_widget.h"
#include "app/kml_output_widget.h"
#include "app/passphrase.h"
#include "app/permissions.h"
#include "app/preferences_dialog.h"
#include "app/session_settings.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/shown_whole.h"
#include "tests/deviceui/modal.h"
#include "tests/support/temp_dir.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using shelltest::drain;

namespace {

// Drives the preferences dialog and its pages through their real widgets, looked up by object
// name, and checks the outcome in QSettings and through the pages' static readers. Most tests edit
// a page, hide and show it to see the edits dropped, then edit again, press the page's button and
// read the store. Pages load from the store when shown, so a value put there during a test appears
// only after the next show. Where a button or cell opens a modal window, its answer is registered
// beforehand, because the call does not return until that window is closed.
class Preferences : public shelltest::ShellTest {};

// Searches the descendants at any depth and gives null unless both the name and the type T match,
// so a widget renamed in a page must be renamed here too.
template <class T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

// Hides and shows a page again, as switching pages does.
void reshow(QWidget *w)
{
    // show() on a widget that is already visible sends no show event, so the hide has to come
    // first for the page to load its stored values again.
    w->hide();
    w->show();
}

TEST_F(Preferences, ExportPageStoresOnlyOnItsButton)
{
    ExportWidget page;
    page.show();
    auto *delimiter = child<QComboBox>(&page, "comboBox_delimiter");
    auto *date = child<QComboBox>(&page, "comboBox_date");
    EXPECT_EQ(delimiter->currentText(), "semicolon (;)");
    EXPECT_EQ(date->currentText(), "MM/DD/YYYY");
    EXPECT_EQ(ExportWidget::delimiter(), QLatin1Char(';'));
    // The page spells the format for the reader, the static reader spells it for Qt, where MM is
    // the month, mm would be minutes, and day and year are lower case.
    EXPECT_EQ(ExportWidget::dateFormat(), "MM/dd/yyyy");

    delimiter->setCurrentIndex(1);
    date->setCurrentIndex(1);
    reshow(&page);
    EXPECT_EQ(delimiter->currentIndex(), 0);
    // A missing key and a stored 0 both read as 0 through toInt(), so only contains() shows that
    // nothing was written.
    EXPECT_FALSE(QSettings().contains("Application/Export/Delimiter"));

    delimiter->setCurrentIndex(1);
    date->setCurrentIndex(1);
    child<QPushButton>(&page, "btn_set")->click();
    QSettings s;
    EXPECT_EQ(s.value("Application/Export/Delimiter").toInt(), 1);
    EXPECT_EQ(s.value("Application/Export/Date format").toInt(), 1);
    EXPECT_EQ(ExportWidget::delimiter(), QLatin1Char(','));
    EXPECT_EQ(ExportWidget::dateFormat(), "dd/MM/yyyy");

    // A second page has no widget state in common with the first, so what it shows can only have
    // come from the store.
    ExportWidget fresh;
    fresh.show();
    EXPECT_EQ(child<QComboBox>(&fresh, "comboBox_delimiter")->currentText(), "comma (,)");
    EXPECT_EQ(child<QComboBox>(&fresh, "comboBox_date")->currentText(), "DD/MM/YYYY");

    // Any non-zero value is the second choice.
    s.setValue("Application/Export/Delimiter", 7);
    // The 7 was set through s without a sync, yet the page sees it, since QSettings objects on the
    // same store within one process share their changes at once.
    reshow(&fresh);
    EXPECT_EQ(child<QComboBox>(&fresh, "comboBox_delimiter")->currentIndex(), 1);
    EXPECT_EQ(ExportWidget::delimiter(), QLatin1Char(','));
}

TEST_F(Preferences, EveryPageIsShownWholeAtTheSmallestSize)
{
    PreferencesDialog dialog(nullptr);
    dialog.show();
    dialog.resize(100, 100); // as small as the operator can make it
    drain();
    // The layout's minimum size has to win over the 100 by 100 asked for; otherwise the dialog
    // could be made smaller than its contents need.
    EXPECT_GE(dialog.width(), dialog.layout()->minimumSize().width());
    EXPECT_GE(dialog.height(), dialog.layout()->minimumSize().height());

    auto *list = child<QListWidget>(&dialog, "contentsWidget");
    auto *stack = child<QStackedWidget>(&dialog, "pagesWidget");
    for (const char *page : {"configuration_widget", "kml_widget", "export_settings"}) {
        SCOPED_TRACE(page);
        // The stack holds the parent widget of each page, not the page itself, for which indexOf()
        // would give -1. The index is then used as a list row, so rows and stack pages must stay
        // in the same order.
        list->setCurrentRow(stack->indexOf(child<QWidget>(&dialog, page)->parentWidget()));
        drain();
        testsupport::expectShownWhole(child<QWidget>(&dialog, page));
    }

    // The captions under the page icons are not cut.
    for (int i = 0; i < list->count(); ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        EXPECT_GE(r.width(), list->fontMetrics().horizontalAdvance(list->item(i)->text())) << i;
        // visualItemRect() is in viewport coordinates, so an item that lies inside the viewport's
        // rectangle can be seen in full without scrolling.
        EXPECT_TRUE(list->viewport()->rect().contains(r)) << i;
    }

    // Nor are the headers of the colour classes.
    list->setCurrentRow(1);
    drain();
    QHeaderView *header = child<QTableWidget>(&dialog, "tableWidget")->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << i;
        // The right edge of a section is its position plus its width: one starting at 200 and 90
        // wide needs a viewport of at least 290. A wider header would have to be scrolled.
        EXPECT_LE(header->sectionViewportPosition(i) + header->sectionSize(i), header->viewport()->width()) << i;
    }
    EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), "Minimum counts");
    EXPECT_EQ(header->model()->headerData(2, Qt::Horizontal).toString(), "Maximum counts");
}

// Holds a page that is already shown, over a store without classes. table and opacity belong to
// the page and are valid only until it is reset.
class KmlPage : public Preferences {
protected:
    void SetUp() override
    {
        Preferences::SetUp();
        page = std::make_unique<KmlOutputWidget>();
        page->show();
        table = child<QTableWidget>(page.get(), "tableWidget");
        opacity = child<QSpinBox>(page.get(), "spinBox");
    }
    void TearDown() override
    {
        // Left to the unique_ptr, the page would live until the fixture's destructor, which runs
        // after the base TearDown.
        page.reset();
        Preferences::TearDown();
    }
    void setText(int row, int col, const QString &text)
    {
        // Add creates an item only in the colour column, so item() is null for a limit cell that
        // was never filled. The table takes ownership of the new item.
        if (!table->item(row, col)) table->setItem(row, col, new QTableWidgetItem());
        table->item(row, col)->setText(text);
    }
    std::unique_ptr<KmlOutputWidget> page;
    QTableWidget *table = nullptr;
    QSpinBox *opacity = nullptr;
};

TEST_F(KmlPage, StartsEmptyWithAVisibleOpacity)
{
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(opacity->value(), 100);
    EXPECT_EQ(child<QLabel>(page.get(), "labelCaption")->text(), "HZ-8(BW-73) - Survey export");
    // What the exports read from the same empty store matches the page.
    EXPECT_EQ(KmlOutputWidget::storedOpacity(), 100);
    // Opacity is a percentage and alpha runs from 0 to 255, so 100 becomes 255.
    EXPECT_EQ(KmlOutputWidget::alphaOf(KmlOutputWidget::storedOpacity()), 255);
    EXPECT_TRUE(KmlOutputWidget::storedClasses().isEmpty());
}

TEST_F(KmlPage, AddedClassesAreStoredOnSaveInTableOrder)
{
    child<QPushButton>(page.get(), "btn_add")->click();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->background().color(), QColor(Qt::black));
    EXPECT_EQ(table->item(0, 0)->text(), "");
    EXPECT_EQ(table->item(0, 1), nullptr);
    setText(0, 1, "10");
    setText(0, 2, "abc");
    child<QPushButton>(page.get(), "btn_add")->click();
    setText(1, 1, "5");
    setText(1, 2, "50");
    opacity->setValue(40);

    // Nothing is stored before Save; showing again drops the edits.
    reshow(page.get());
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(QSettings().contains("hz8-kml/opacity"));

    // The reshow removed both rows, so the table is filled again from row 0, this time with a
    // third row.
    child<QPushButton>(page.get(), "btn_add")->click();
    setText(0, 1, "10");
    setText(0, 2, "abc");
    child<QPushButton>(page.get(), "btn_add")->click();
    setText(1, 1, "5");
    setText(1, 2, "50");
    child<QPushButton>(page.get(), "btn_add")->click(); // never typed into
    opacity->setValue(40);
    child<QPushButton>(page.get(), "btn_kml_save")->click();

    const auto classes = KmlOutputWidget::storedClasses();
    // The list is indexed right below, so a wrong size has to end the test here.
    ASSERT_EQ(classes.size(), 3);
    EXPECT_EQ(classes[0].color, QColor(Qt::black));
    EXPECT_EQ(classes[0].min, 10);
    EXPECT_EQ(classes[0].max, 0); // not a number
    EXPECT_EQ(classes[1].min, 5);
    EXPECT_EQ(classes[1].max, 50);
    // The limit cells of the third row have no items at all, and the save must take them as 0
    // rather than follow a null pointer.
    EXPECT_EQ(classes[2].min, 0);
    EXPECT_EQ(classes[2].max, 0);
    EXPECT_EQ(KmlOutputWidget::storedOpacity(), 40);
    // 40 * 255 / 100 = 102.
    EXPECT_EQ(KmlOutputWidget::alphaOf(40), 102);
    // Overlapping classes: the upper row wins.
    EXPECT_EQ(KmlOutputWidget::classOf(classes, 7), 1);
    // The stored classes are 10..0, 5..50 and 0..0. A value of 7 lies only in the second, 0 only
    // in the third, and 51 is above all the upper limits, which gives -1 for no class.
    EXPECT_EQ(KmlOutputWidget::classOf(classes, 0), 2); // 10..0 holds nothing
    EXPECT_EQ(KmlOutputWidget::classOf(classes, 51), -1);

    reshow(page.get());
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(1, 1)->text(), "5");
    EXPECT_EQ(table->item(1, 2)->text(), "50");
    EXPECT_EQ(opacity->value(), 40);

    // Delete takes the current row; an empty table saves an empty array.
    table->setCurrentCell(0, 1);
    child<QPushButton>(page.get(), "btn_delete")->click();
    EXPECT_EQ(table->rowCount(), 2);
    table->setRowCount(0);
    // With no rows left there is no current row, and Delete must pass over that quietly.
    child<QPushButton>(page.get(), "btn_delete")->click();
    child<QPushButton>(page.get(), "btn_kml_save")->click();
    EXPECT_TRUE(KmlOutputWidget::storedClasses().isEmpty());
    // QSettings keeps an array's length under its size key. If the 3 from the earlier save stayed
    // there, the old classes would be loaded again.
    EXPECT_EQ(QSettings().value("hz8-kml/colors/size").toInt(), 0);
}

TEST_F(KmlPage, ColourCellOpensTheChooser)
{
    child<QPushButton>(page.get(), "btn_add")->click();
    testsupport::whenModal<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(QColor(200, 10, 20));
        d->accept();
    });
    page->cellClick(0, 0);
    EXPECT_EQ(table->item(0, 0)->background().color(), QColor(200, 10, 20));

    testsupport::whenModal<QColorDialog>([](QColorDialog *d) {
        // A new colour is picked before the reject, so a page that took the dialog's colour
        // without looking at its result would fail the check below.
        d->setCurrentColor(Qt::green);
        d->reject();
    });
    page->cellClick(0, 0);
    EXPECT_EQ(table->item(0, 0)->background().color(), QColor(200, 10, 20));

    // Other columns do nothing (no chooser comes up).
    page->cellClick(0, 1);
    // This is the colour column again, but the table has only row 0, so a row past the end must
    // not open the chooser either.
    page->cellClick(5, 0);
}

// Unlike the KML fixture, this one does not show the page, so a test can first put values in the
// store for the first show to load.
class ConfigPage : public Preferences {
protected:
    void SetUp() override
    {
        Preferences::SetUp();
        page = std::make_unique<ConfigurationWidget>();
    }
    void TearDown() override
    {
        page.reset();
        Preferences::TearDown();
    }
    // Saves and answers the restart warning.
    QString save()
    {
        QString text;
        // The handler writes to a local by reference, which holds because the click returns only
        // after the box is accepted. The text stays empty if no box was answered.
        testsupport::whenModal<QMessageBox>([&](QMessageBox *box) {
            text = box->text();
            box->accept();
        });
        child<QPushButton>(page.get(), "btn_set_settings")->click();
        return text;
    }
    std::unique_ptr<ConfigurationWidget> page;
};

TEST_F(ConfigPage, FirstStartShowsTheDefaults)
{
    page->show();
    EXPECT_EQ(child<QComboBox>(page.get(), "comboBox")->currentText(), "None");
    EXPECT_EQ(child<QComboBox>(page.get(), "comboBox")->count(), 5);
    EXPECT_EQ(child<QSpinBox>(page.get(), "spinBox")->value(), 100);
    EXPECT_EQ(child<QComboBox>(page.get(), "combobox_update")->currentText(), "No");
    EXPECT_EQ(child<QLineEdit>(page.get(), "edit_web_source")->text(), defaultWebSource());
    EXPECT_TRUE(child<QRadioButton>(page.get(), "radioButton_current")->isChecked());
    // The path field and its browse button are usable only with the custom choice, which is not
    // the one taken while no directory is stored.
    EXPECT_FALSE(child<QLineEdit>(page.get(), "data_dir_path")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(page.get(), "btn_browse_dir")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(page.get(), "current_privileges")->text(), "User");
    EXPECT_EQ(child<QLineEdit>(page.get(), "new_passphrase")->maxLength(), 24);
    EXPECT_EQ(child<QLineEdit>(page.get(), "new_passphrase")->echoMode(), QLineEdit::Password);
}

TEST_F(ConfigPage, SetSettingsWritesThePageAndWarns)
{
    page->show();
    child<QComboBox>(page.get(), "comboBox")->setCurrentIndex(2);
    child<QSpinBox>(page.get(), "spinBox")->setValue(150);
    child<QComboBox>(page.get(), "combobox_update")->setCurrentIndex(1);
    child<QLineEdit>(page.get(), "edit_web_source")->setText("https://example.invalid/data");
    // Unsaved edits go when the page is shown again.
    reshow(page.get());
    EXPECT_EQ(child<QComboBox>(page.get(), "comboBox")->currentIndex(), 0);
    EXPECT_FALSE(QSettings().contains("Colors/ColorTheme"));
    // The scale factor is kept in an ini file of its own, so the check on the default store says
    // nothing about it.
    EXPECT_FALSE(QFileInfo::exists(ConfigurationWidget::scaleFactorFile()));

    // Theme 3 differs from the 2 dropped above, so the value found in the store can only come from
    // this second round.
    child<QComboBox>(page.get(), "comboBox")->setCurrentIndex(3);
    child<QSpinBox>(page.get(), "spinBox")->setValue(150);
    child<QComboBox>(page.get(), "combobox_update")->setCurrentIndex(1);
    child<QLineEdit>(page.get(), "edit_web_source")->setText("https://example.invalid/data");
    // The spy counts only signals sent after it is attached, so it must exist before the save.
    QSignalSpy changed(page.get(), &ConfigurationWidget::stylesheetChanged);
    EXPECT_EQ(save(), "The application needs to restart to use a new settings.");
    EXPECT_EQ(changed.count(), 1);

    QSettings s;
    EXPECT_EQ(s.value("Colors/ColorTheme").toInt(), 3);
    EXPECT_EQ(s.value("Application/AutoUpdate").toInt(), 1);
    EXPECT_EQ(s.value("Application/WebSource").toString(), "https://example.invalid/data");
    // An empty string stands for the current directory choice; the key is written, not left out.
    EXPECT_EQ(s.value("Application/DataDir").toString(), "");
    EXPECT_FALSE(s.contains("Application/Privileges")); // user mode: no token
    EXPECT_EQ(QSettings(ConfigurationWidget::scaleFactorFile(), QSettings::IniFormat).value("ScaleFactor").toInt(),
              150);

    ConfigurationWidget fresh;
    fresh.show();
    EXPECT_EQ(child<QComboBox>(&fresh, "comboBox")->currentText(), "Dark and blue theme");
    EXPECT_EQ(child<QSpinBox>(&fresh, "spinBox")->value(), 150);
    EXPECT_EQ(child<QComboBox>(&fresh, "combobox_update")->currentText(), "Yes");
}

TEST_F(ConfigPage, DataDirectoryWithVariablesSurvivesASave)
{
    // Set before the page is shown, since the stored path is expanded on loading. The variable
    // stays set for the rest of the process.
    setenv("ORVANE_TEST_DATA", "/srv/field", 1);
    QSettings().setValue("Application/DataDir", "%ORVANE_TEST_DATA%/data");
    page->show();
    EXPECT_TRUE(child<QRadioButton>(page.get(), "radioButton_custom")->isChecked());
    EXPECT_EQ(child<QLineEdit>(page.get(), "data_dir_path")->text(), "/srv/field/data");
    EXPECT_TRUE(child<QPushButton>(page.get(), "btn_browse_dir")->isEnabled());
    save();
    // The field showed /srv/field/data, but an untouched path is saved in its stored form with the
    // variable. Saving the expanded text would tie the setting to the variable's present value.
    EXPECT_EQ(QSettings().value("Application/DataDir").toString(), "%ORVANE_TEST_DATA%/data");

    child<QLineEdit>(page.get(), "data_dir_path")->setText("/srv/other");
    save();
    // Once the text is edited, it is stored as typed and replaces the form with the variable.
    EXPECT_EQ(QSettings().value("Application/DataDir").toString(), "/srv/other");

    child<QRadioButton>(page.get(), "radioButton_current")->setChecked(true);
    EXPECT_FALSE(child<QLineEdit>(page.get(), "data_dir_path")->isEnabled());
    save();
    EXPECT_EQ(QSettings().value("Application/DataDir").toString(), "");
}

TEST_F(ConfigPage, BrowseStoresAChosenFolderAtOnce)
{
    testsupport::TempDir chosen;
    QSettings().setValue("Application/DataDir", "/nonexistent-start");
    page->show();
    testsupport::whenModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    child<QPushButton>(page.get(), "btn_browse_dir")->click();
    // A cancelled chooser must leave both the store and the field as they were.
    EXPECT_EQ(QSettings().value("Application/DataDir").toString(), "/nonexistent-start");
    EXPECT_EQ(child<QLineEdit>(page.get(), "data_dir_path")->text(), "/nonexistent-start");

    const QString dir = QString::fromStdString(chosen.path());
    testsupport::whenModal<QFileDialog>([&](QFileDialog *d) {
        d->setDirectory(dir);
        d->selectFile(dir);
        // accept() is protected in QFileDialog but public in QDialog, so the call goes through the
        // base type. It is virtual, so QFileDialog's own version still runs.
        static_cast<QDialog *>(d)->accept();
    });
    child<QPushButton>(page.get(), "btn_browse_dir")->click();
    // Browse does not wait for btn_set_settings: the folder is already in the store, although that
    // button was not pressed.
    EXPECT_EQ(QSettings().value("Application/DataDir").toString(), dir);
    EXPECT_EQ(child<QLineEdit>(page.get(), "data_dir_path")->text(), dir);
}

TEST_F(ConfigPage, UnlockSwitchesTheModeAndSetSettingsKeepsIt)
{
    page->show();
    auto *phrase = child<QLineEdit>(page.get(), "new_passphrase");
    auto *mode = child<QLineEdit>(page.get(), "current_privileges");
    phrase->setText("not the phrase");
    child<QPushButton>(page.get(), "btn_unlock_mode")->click();
    // The field is emptied after a wrong phrase as well as after the right one, so no typed phrase
    // stays in it.
    EXPECT_TRUE(phrase->text().isEmpty());
    EXPECT_EQ(mode->text(), "User");
    EXPECT_EQ(Permissions::current(), Permissions::USER);

    phrase->setText("trelwich");
    child<QPushButton>(page.get(), "btn_unlock_mode")->click();
    EXPECT_TRUE(phrase->text().isEmpty());
    EXPECT_EQ(mode->text(), "Master");
    EXPECT_EQ(Permissions::current(), Permissions::MASTER);
    // Unlocking alone stores nothing.
    EXPECT_FALSE(QSettings().contains("Application/Privileges"));

    save();
    EXPECT_TRUE(QSettings().contains("Application/Privileges"));
    // The session's entry is removed first, so that the mode has to come back from the value just
    // saved and not from this session.
    SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
    EXPECT_EQ(Passphrase::restoreMode(), int(Permissions::MASTER));
}

TEST_F(Preferences, DialogShowsTheExportPageFirstAndKeepsTheLastOne)
{
    PreferencesDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Program preferences");
    auto *list = child<QListWidget>(&dialog, "contentsWidget");
    auto *stack = child<QStackedWidget>(&dialog, "pagesWidget");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Configuration");
    EXPECT_EQ(list->item(1)->text(), "KML output");
    EXPECT_EQ(list->item(2)->text(), "Export settings");
    EXPECT_FALSE(list->item(0)->icon().isNull());
    EXPECT_EQ(list->iconSize(), QSize(96, 84));

    dialog.show();
    drain();
    // findChild() gives null unless the export page lies inside the stack's current page, so this
    // comparison checks both which page is up and that it is the dialog's own.
    EXPECT_EQ(stack->currentWidget()->findChild<ExportWidget *>(), dialog.exportPage());
    // The export page is up without its list row being selected; the list gains a selection only
    // when a row is chosen.
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // Switching away from the configuration page drops its unsaved theme.
    list->setCurrentRow(0);
    EXPECT_EQ(stack->currentIndex(), 0);
    // The lookup starts at the configuration page rather than the dialog, because a name as
    // general as comboBox need not be unique across the pages.
    auto *theme = child<QComboBox>(dialog.configurationPage(), "comboBox");
    theme->setCurrentIndex(2);
    list->setCurrentRow(1);
    list->setCurrentRow(0);
    EXPECT_EQ(theme->currentIndex(), 0);

    child<QPushButton>(&dialog, "btn_close")->click();
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    // The first show came up on the export page; this one stays on index 0, the page in use when
    // the dialog was closed. Closing hides the dialog, so the same object can be shown again.
    EXPECT_EQ(stack->currentIndex(), 0);
    dialog.hide();
}

} // namespace
