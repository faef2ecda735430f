/*
 * Checks how a theme number turns into the application's style sheet, base style and palette.
 * Tests pass the number to setStylesheets() directly, or store it in the settings and pass -1 to
 * have it read from there, then look at the result on QApplication. That state is global to the
 * process, so the fixture records the style and palette before a test and puts them back
 * afterwards. Themes 1 and 2 are checked by their sheets, 3 and 4 by palette, base style and
 * tool-tip sheet.
 */
#include "app/stylesheets.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace {

class Themes : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        // The style is remembered by name because setStyle() deletes the style it replaces, which
        // would leave a saved pointer dangling.
        startStyle = QApplication::style()->objectName();
        startPalette = QApplication::palette();
    }
    void TearDown() override
    {
        // The order matters: the sheet goes first because it wraps the base style, and the palette
        // comes last because setStyle() can reset it.
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(startStyle));
        QApplication::setPalette(startPalette);
    }
    void store(int theme) { QSettings().setValue("Colors/ColorTheme", theme); }

    QString startStyle;
    QPalette startPalette;
    Stylesheets themes;
};

// The base style under the application's style sheet.
QString baseStyleName()
{
    // While a sheet is set, QApplication::style() returns Qt's wrapper and not the base style, so
    // the sheet is lifted for the query and then put back.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    const QString name = QApplication::style()->objectName().toLower();
    qApp->setStyleSheet(sheet);
    return name;
}

bool allGroups(const QPalette &p, QPalette::ColorRole role, const QColor &c)
{
    // Checks the three groups separately, since a colour set for one group leaves the others as
    // they were.
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        if (p.color(g, role) != c) return false;
    return true;
}

TEST_F(Themes, NoStoredThemeAppliesNothing)
{
    themes.setStylesheets(-1);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::style()->objectName(), startStyle);
    EXPECT_EQ(QApplication::palette(), startPalette);
}

// Covers an unknown number from the settings, 7, and unknown ones passed directly, 0 and -5.
TEST_F(Themes, UnknownThemeAppliesNothing)
{
    store(7);
    themes.setStylesheets(-1);
    themes.setStylesheets(0);
    themes.setStylesheets(-5);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::style()->objectName(), startStyle);
}

TEST_F(Themes, StyleSheetThemesComeFromTheResources)
{
    store(1);
    themes.setStylesheets(-1);
    const QString dark = qApp->styleSheet();
    // The size limits catch a missing or cut resource; the colours and widget names below sample
    // its content.
    EXPECT_GT(dark.size(), 10000);
    for (const char *c : {"#323232", "#dddddd", "#cdcdcd", "#ffa02f", "#d7801a"})
        EXPECT_TRUE(dark.contains(c)) << c;
    for (const char *w : {"QMainWindow::separator", "QMenuBar", "QToolTip", "QTreeView", "QHeaderView", "QLineEdit",
                          "QTextEdit", "QToolButton", "QComboBox", "QScrollBar", "QTabBar", "QDockWidget",
                          "QToolBar", "QGroupBox", "QRadioButton", "QProgressBar", "QProgressDialog"})
        EXPECT_TRUE(dark.contains(w)) << w;

    // The settings still hold 1, so this also shows that an explicit number wins over the stored
    // one.
    themes.setStylesheets(2);
    const QString blue = qApp->styleSheet();
    EXPECT_GT(blue.size(), 5000);
    for (const char *c : {"#263238", "#CFD8DC", "#546E7A", "#AFBDC4", "#80CBC4"}) EXPECT_TRUE(blue.contains(c)) << c;
    for (const char *w : {"QLabel", "QDialog", "QListView", "QStackedWidget", "QScrollArea", "QSpinBox",
                          "QDialogButtonBox", "QStatusBar"})
        EXPECT_TRUE(blue.contains(w)) << w;
}

TEST_F(Themes, DarkBlueThemeIsFusionWithItsPalette)
{
    // Starting from another style proves that Fusion was set by the theme and was not there
    // already.
    QApplication::setStyle(QStyleFactory::create("Windows"));
    themes.setStylesheets(2);
    themes.setStylesheets(3);
    EXPECT_EQ(baseStyleName(), "fusion");
    const QPalette p = QApplication::palette();
    EXPECT_TRUE(allGroups(p, QPalette::Window, QColor(120, 120, 120)));
    EXPECT_TRUE(allGroups(p, QPalette::Base, QColor(125, 125, 125)));
    EXPECT_TRUE(allGroups(p, QPalette::Button, QColor(53, 53, 53)));
    EXPECT_TRUE(allGroups(p, QPalette::BrightText, Qt::red));
    EXPECT_TRUE(allGroups(p, QPalette::HighlightedText, Qt::black));
    // The tool-tip sheet replaces the material one at once.
    EXPECT_EQ(qApp->styleSheet(), Stylesheets::TOOLTIP_STYLE);
}

TEST_F(Themes, LightThemeKeepsTheStyleWhenLightIsMissing)
{
    QApplication::setStyle(QStyleFactory::create("Windows"));
    themes.setStylesheets(1);
    themes.setStylesheets(4);
    // The Light style may not be installed. The base style is checked just when it is absent, the
    // palette and sheet in both cases.
    if (!QStyleFactory::keys().contains("Light", Qt::CaseInsensitive)) {
        EXPECT_EQ(baseStyleName(), "windows");
    }
    const QPalette p = QApplication::palette();
    EXPECT_TRUE(allGroups(p, QPalette::Window, QColor(250, 250, 250)));
    EXPECT_TRUE(allGroups(p, QPalette::Button, QColor(213, 213, 213)));
    EXPECT_TRUE(allGroups(p, QPalette::BrightText, QColor(160, 160, 164)));
    EXPECT_TRUE(allGroups(p, QPalette::Highlight, QColor(142, 190, 218)));
    EXPECT_EQ(qApp->styleSheet(), Stylesheets::TOOLTIP_STYLE);
}

TEST_F(Themes, LoadFromFileStopsAtTheFirstZeroByte)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("sheet.qss");
    // The explicit length keeps the bytes after the zero: 22 of sheet, the zero, 7 of garbage and
    // the literal's own terminator make 31.
    testsupport::writeFile(path, std::string("QLabel { color: red; }\0garbage", 31));
    themes.loadFromFile(QString::fromStdString(path));
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red; }");
    // A file that cannot be opened must leave the current sheet in place, not clear it.
    themes.loadFromFile(QString::fromStdString(dir.file("missing.qss")));
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red; }");
}

} // namespace
