/*
 * Checks small helpers of the application: replacing environment names in a text, formatting
 * signed numbers, cleaning file names, finding the log folder and the button that steps through
 * captions. The log folder tests join several of these, since LogDir::path() takes the data folder
 * from the settings, resolves environment names in it and adds the cleaned name of the panel
 * around a widget. Settings and environment are shared by the whole process, so LogDirTest clears
 * the former before each test and EnvGuard removes the variables it was given. The button tests
 * drive the widget with simulated clicks and read back caption, style sheet and check state.
 */
#include "app/log_dir.h"
#include "app/string_utils.h"
#include "app/switching_button.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the device panel.
class FakePanel : public QWidget, public LogDirOwner {
public:
    // The class is both a QWidget and a LogDirOwner, so it can sit in a parent chain and supply
    // the name that LogDir::path() looks for there.
    explicit FakePanel(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }

private:
    QString m_name;
};

// Sets variables for one scope, or removes those given as null. At the end all of them are unset,
// not put back to an earlier value, so use names that nothing else relies on.
class EnvGuard {
public:
    explicit EnvGuard(std::initializer_list<std::pair<const char *, const char *>> vars)
    {
        for (auto [k, v] : vars) {
            names.push_back(k);
            if (v) qputenv(k, v);
            else qunsetenv(k);
        }
    }
    ~EnvGuard()
    {
        for (auto *k : names) qunsetenv(k);
    }
    // Holds the pointers, not copies of the texts; the names have to outlive the guard, as string
    // literals do.
    std::vector<const char *> names;
};

// A name that is not set stays as written, and its closing % may open the next token: in
// %ORVT_A%ORVT_B% the first part remains and %ORVT_B% becomes x. Inserted text is not resolved
// again, so %ORVT_C% ends as %ORVT_B%.
TEST(ResolveEnv, Table)
{
    EnvGuard env({{"ORVT_A", nullptr}, {"ORVT_B", "x"}, {"ORVT_C", "%ORVT_B%"}, {"ORVT_U", "\xC3\xA9t\xC3\xA9"}});
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"%ORVT_A%ORVT_B%", "%ORVT_Ax"},
        {"%ORVT_B%%ORVT_B%", "xx"},
        {"100%", "100%"},
        {"% %", "% %"},
        {"%%", "%%"},
        {"%ORVT_C%", "%ORVT_B%"},
        {"%ORVT_U%%ORVT_B%", "\xC3\xA9t\xC3\xA9x"},
        {"pre/%ORVT_B%/post", "pre/x/post"},
        {"no tokens", "no tokens"},
    };
    for (const Case &c : cases) {
        QString s = QString::fromUtf8(c.in);
        EXPECT_EQ(resolveEnv(s), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(s, QString::fromUtf8(c.out)) << c.in; // in place
    }
}

TEST(SignedNum, Forms)
{
    EXPECT_EQ(signedNum(0.0, 2), "+0.00");
    EXPECT_EQ(signedNum(-1.5, 1), "-1.5");
    EXPECT_EQ(signedNum(2.25f, 2), "+2.25");
    // Just the sign is compared, because the digit after it depends on how -0.5 is rounded to no
    // decimals.
    EXPECT_EQ(signedNum(-0.5f, 0).left(1), "-");
    EXPECT_EQ(signedNum(3), "+3");
    EXPECT_EQ(signedNum(-3), "-3");
    EXPECT_EQ(signedNum(0u), "+0");
    // A char argument selects an overload other than the C library's strlen(), which takes a
    // pointer.
    EXPECT_EQ(strlen('x'), 1);
}

TEST(SafeFileNamePart, KeepsOneFolder)
{
    EXPECT_EQ(safeFileNamePart("USBF/AB123456"), "USBF_AB123456");
    EXPECT_EQ(safeFileNamePart(".."), "_");
    EXPECT_EQ(safeFileNamePart("a\\b\nc"), "a_b_c");
    EXPECT_FALSE(safeFileNamePart("../../etc").contains(".."));
    EXPECT_EQ(safeFileNamePart("C12345"), "C12345");
}

// A name made from record texts or times copies to a memory stick (FAT, exFAT)
// or another desktop (NTFS): none of the characters they refuse, no trailing
// dot or blank, which they drop.
TEST(SafeFileNamePart, WritesOnEveryFileSystemAnExportGoesTo)
{
    // In "well \t " the tab becomes an underscore, so the blank before it is no longer at the end
    // and stays, while the last blank goes. The 0x7f is a QChar of its own because in a literal
    // the b after it would be read as part of the hex escape.
    struct Case {
        QString text, name;
    } cases[] = {
        {"a\\b", "a_b"},
        {"a/b", "a_b"},
        {"a:b", "a_b"},
        {"a*b", "a_b"},
        {"a?b", "a_b"},
        {"a\"b", "a_b"},
        {"a<b", "a_b"},
        {"a>b", "a_b"},
        {"a|b", "a_b"},
        {QString("a") + QChar(0x7f) + "b", "a_b"},
        {"spectrum1024_17_03. 14.2024 09:26:53.spc", "spectrum1024_17_03. 14.2024 09_26_53.spc"},
        {"Soil sample. ", "Soil sample"},
        {"core 12...", "core 12__"},
        {"well \t ", "well _"},
        {QString::fromUtf8("B\xc3\xa4r \xc2\xb5R"), QString::fromUtf8("B\xc3\xa4r \xc2\xb5R")}, // letters stay
    };
    for (const Case &c : cases) EXPECT_EQ(safeFileNamePart(c.text), c.name) << c.text.toStdString();

    // Each name can be made on the disk as it is.
    testsupport::TempDir dir;
    // Several cases share the name a_b; WriteOnly simply opens the same file again. A separator
    // left in a name would point into a folder that does not exist and fail here.
    for (const Case &c : cases) {
        QFile f(QString::fromStdString(dir.path()) + "/" + safeFileNamePart(c.text));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << c.name.toStdString();
    }
}

class LogDirTest : public ::testing::Test {
protected:
    // A DataDir stored by one test would otherwise change the folder the next one expects.
    void SetUp() override { testsupport::clearSettings(); }
};

TEST_F(LogDirTest, InsideAPanelWithEmptyDataDir)
{
    // The panel is declared before its children, so they are destroyed first; the other way round
    // the parent would delete widgets that live on the stack.
    FakePanel panel("C1234567");
    QWidget tab(&panel);
    QWidget page(&tab);
    EXPECT_EQ(LogDir::path(&page), QDir::currentPath() + "/logs/C1234567/");
}

TEST_F(LogDirTest, DataDirWithEnvironmentName)
{
    EnvGuard env({{"ORVT_TEMP", "C:/Tmp"}});
    // The setting keeps the name unresolved; it is replaced when the path is asked for.
    QSettings().setValue("Application/DataDir", "%ORVT_TEMP%/orv");
    FakePanel panel("N");
    QWidget page(&panel);
    EXPECT_EQ(LogDir::path(&page), "C:/Tmp/orv/logs/N/");
}

TEST_F(LogDirTest, OutsideEveryPanelTheNameIsEmpty)
{
    QWidget lonely;
    EXPECT_EQ(LogDir::path(&lonely), QDir::currentPath() + "/logs//");
    EXPECT_EQ(LogDir::path(nullptr), QDir::currentPath() + "/logs//");
}

TEST_F(LogDirTest, InstrumentNameCannotLeaveTheLogFolder)
{
    QSettings().setValue("Application/DataDir", "/data");
    FakePanel panel("../../etc/x");
    const QString p = LogDir::path(&panel);
    EXPECT_TRUE(p.startsWith("/data/logs/"));
    EXPECT_FALSE(p.contains(".."));
    // "/data/logs/" has three slashes and the end of the path one more. The instrument name must
    // add none; taken as it is, it would bring the count to 7.
    EXPECT_EQ(p.count('/'), 4);
}

TEST(SwitchingButtonTest, TwoCaptionsAlternate)
{
    SwitchingButton b(QStringList{"Start assay", "Stop assay"});
    EXPECT_EQ(b.text(), "Start assay");
    EXPECT_EQ(b.parent(), nullptr);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.text(), "Stop assay");
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.text(), "Start assay");
    // next() steps without a click, and reset() returns to the first caption from any position.
    b.next();
    EXPECT_EQ(b.text(), "Stop assay");
    b.reset();
    EXPECT_EQ(b.text(), "Start assay");
}

TEST(SwitchingButtonTest, OneCaptionStays)
{
    SwitchingButton b(QStringList{"Only"});
    QSignalSpy clicked(&b, &QPushButton::clicked);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.text(), "Only");
    EXPECT_EQ(clicked.count(), 3);
}

// The cast selects the constructor that takes a parent, so there is no caption list at all. A
// click must then leave the text alone and still do what a checkable button does.
TEST(SwitchingButtonTest, NoCaptionsOnlyToggles)
{
    SwitchingButton b(static_cast<QWidget *>(nullptr));
    b.setText("fixed");
    b.setCheckable(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.isChecked());
    EXPECT_EQ(b.text(), "fixed");
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.isChecked());
}

// The button stood at its second caption. New captions start at the first, X, and do not carry the
// old position over.
TEST(SwitchingButtonTest, NewCaptionsStartAgain)
{
    SwitchingButton b(QStringList{"A", "B", "C"});
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.text(), "B");
    b.setTexts({"X", "Y"});
    EXPECT_EQ(b.text(), "X");
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.text(), "Y");
}

TEST(SwitchingButtonTest, StyleSheetsFollowTheCaption)
{
    SwitchingButton b(QStringList{"Start", "Stop"}, QStringList{"color: green;", "color: red;"});
    EXPECT_EQ(b.styleSheet(), "color: green;");
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.styleSheet(), "color: red;");
    b.setStyleSheet("color: blue;");
    // Switching the enabled state makes the button apply its own sheet again, which replaces the
    // blue one set from outside.
    b.setEnabled(false);
    b.setEnabled(true);
    EXPECT_EQ(b.styleSheet(), "color: red;"); // the sheet of the caption on display again

    // Right after the last caption was shown the index is 0: its sheet applies.
    b.setStyleSheets({"a: 1;", "b: 2;"});
    // Stop, the second caption, is on display, so the second of the new sheets is expected and not
    // the one at index 0.
    EXPECT_EQ(b.styleSheet(), "b: 2;");
}

// The second caption has no sheet of its own; the green one must be taken off, not kept from the
// caption before.
TEST(SwitchingButtonTest, ShortStyleSheetListLeavesLaterCaptionsPlain)
{
    SwitchingButton b(QStringList{"One", "Two", "Three"}, QStringList{"color: green;"});
    EXPECT_EQ(b.styleSheet(), "color: green;");
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.text(), "Two");
    EXPECT_TRUE(b.styleSheet().isEmpty());
}

} // namespace
