/*
 * Exercises a dialog holding a tree of parameters, from building the page to storing it. Fields
 * are added with a label and a key, read back by label through value(), and saved or loaded by a
 * serializer chosen from the file's extension. Window geometry, section states and the last used
 * folder go to QSettings, which outlives a dialog, so the fixture clears it before each test.
 * Calls that open a message box or file dialog block, and their answers are arranged beforehand.
 * Several checks compare whole files byte for byte, so a change to the shared page or to the file
 * format also changes the expected data files.
 */
#include "deviceui/params_dialog.h"
#include "deviceui/simple_params_serializer.h"
#include "deviceui/slave_params_serializer.h"
#include "tests/deviceui/modal.h"
#include "tests/deviceui/params_page.h"
#include "tests/deviceui/qt_print.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::answerMessageBox;
using testsupport::TempDir;
using testsupport::whenModal;

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

std::string dataFile(const char *name) { return testDataFile(name); }

// The ampersand that marks a shortcut key is dropped, and the list is sorted because the order of
// buttons in the box depends on the platform. Expected lists must therefore be alphabetical.
QStringList buttonTexts(ParamsDialog &d)
{
    QStringList out;
    for (QAbstractButton *b : d.findChild<QDialogButtonBox *>()->buttons()) out << b->text().remove('&');
    out.sort();
    return out;
}

// Gives null if the page has no such button. Load and Save exist only when the constructor's flags
// ask for them, as 3 does.
QPushButton *button(ParamsDialog &d, const QString &text)
{
    for (QAbstractButton *b : d.findChild<QDialogButtonBox *>()->buttons())
        if (b->text().remove('&') == text) return qobject_cast<QPushButton *>(b);
    return nullptr;
}

// Answers the next file dialog with `path`.
void chooseFile(const QString &path)
{
    // The path is captured by value because the function has returned by the time the file dialog
    // opens.
    whenModal<QFileDialog>([path](QFileDialog *fd) {
        fd->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs and takes the selected file.
        static_cast<QDialog *>(fd)->accept();
    });
}

class ParamsDialogTest : public ::testing::Test {
protected:
    // A folder, size or section state stored by an earlier test would otherwise change how the
    // next dialog opens.
    void SetUp() override { testsupport::clearSettings(); }
    TempDir dir;
};

TEST_F(ParamsDialogTest, FlagsChooseTheButtons)
{
    // 3 adds Load and Save, 4 takes Cancel away, and 7 does both.
    struct {
        int flags;
        QStringList buttons;
    } cases[] = {
        {0, {"Cancel", "OK"}},
        {3, {"Cancel", "Load", "OK", "Save"}},
        {4, {"OK"}},
        {7, {"Load", "OK", "Save"}},
    };
    for (const auto &c : cases) {
        ParamsDialog d("HZ-8 params", "hz-8_params.txt", c.flags);
        EXPECT_EQ(buttonTexts(d), c.buttons) << c.flags;
        EXPECT_EQ(d.windowTitle(), "Params");
        // The name given to the constructor titles the group box; the window itself is called
        // "Params" until setCaption() is used.
        EXPECT_EQ(d.findChild<QGroupBox *>("group_box")->title(), "HZ-8 params");
        EXPECT_TRUE(d.isModal());
    }
    ParamsDialog d("X", "", 0);
    d.setCaption("Preferences");
    EXPECT_EQ(d.windowTitle(), "Preferences");
}

TEST_F(ParamsDialogTest, EachEditorTypeReadsBackByLabel)
{
    ParamsDialog d("Page", "", 0);
    buildPage(d);
    EXPECT_EQ(d.value("Audio volume", "", 0).userType(), QMetaType::Int);
    EXPECT_EQ(d.value("Audio volume", "", 0).toInt(), 2);
    // The second argument is the section. The misfit test finds the same field with an empty
    // section, so it may be left out.
    EXPECT_EQ(d.value("Contrast", "Master", 0u).toInt(), -5);
    EXPECT_EQ(d.value("Battery type", "", (unsigned short)9).toInt(), 1);
    // A check box gives an unsigned 0 or 1 whatever the default's type.
    for (QVariant v : {d.value("Show dose", "", false), d.value("Show dose", "", 0), d.value("Show dose", "", 0.0f)}) {
        EXPECT_EQ(v.userType(), QMetaType::UInt);
        EXPECT_EQ(v.toUInt(), 1u);
    }
    EXPECT_DOUBLE_EQ(d.value("Dose calibration", "", 0.0f).toDouble(), 1.25);
    // A mask reads back as text of eight hex digits, without the 0x prefix that it has in a file.
    EXPECT_EQ(d.value("Error mask", "", QString()).toString(), "0000001f");
    EXPECT_EQ(d.value("Device name", "", "dflt").toString(), "Field unit 7");
    EXPECT_EQ(d.value("Flags", "defaults", (unsigned char)0).toInt(), 31);
    EXPECT_EQ(d.value("Segments", "Slave", 0LL).toInt(), 1000);
    EXPECT_EQ(d.value("Top level", "", 0).toInt(), 3);

    // Defaults keep their own types.
    EXPECT_EQ(d.value("none", "", 7LL).userType(), QMetaType::LongLong);
    // The two narrow integer types are the exception: such a default comes back as Int.
    EXPECT_EQ(d.value("none", "", (unsigned short)7).userType(), QMetaType::Int);
    EXPECT_EQ(d.value("none", "", (unsigned char)7).userType(), QMetaType::Int);
    EXPECT_EQ(d.value("none", "", 7.0f).userType(), QMetaType::Float);
    EXPECT_EQ(d.value("none", "", 7u).userType(), QMetaType::UInt);
    EXPECT_EQ(d.value("none", "", true).userType(), QMetaType::Bool);
    EXPECT_EQ(d.value("none", "", "text").userType(), QMetaType::QString);
}

TEST_F(ParamsDialogTest, PageWritesItsDefaultsFile)
{
    ParamsDialog d("Page", "", 3);
    buildPage(d);
    const QString path = q(dir.file("defaults.txt"));
    ASSERT_TRUE(d.saveToFile(path));
    // The page is saved untouched, so the expected file is a record of the starting values and
    // keys in buildPage(). Change the two together.
    EXPECT_EQ(testsupport::readFile(dir.file("defaults.txt")), testsupport::readFile(dataFile("params_page_defaults.txt")));
}

TEST_F(ParamsDialogTest, GoldenFileRoundTripsThroughTheButtons)
{
    ParamsDialog d("Page", "page_params.txt", 3);
    buildPage(d);
    // Needed for the last check: only a dialog that was shown can prove that Save and Load did not
    // close it.
    d.show();

    chooseFile(q(dataFile("params_golden.txt")));
    button(d, "Load")->click();
    // Two spaces in a row, quotes and an equals sign must survive in a file whose lines are
    // themselves "key = value".
    EXPECT_EQ(d.value("Device name", "", "").toString(), "Unit  \"north\" = 2");
    EXPECT_EQ(d.value("Error mask", "", "").toString(), "8000ff01");
    // This field is stored in hundredths, as the old-style test shows with 812 for 8.12, so 655.35
    // corresponds to 65535, the largest 16-bit unsigned number.
    EXPECT_DOUBLE_EQ(d.value("FWHM of Cs137", "", 0.0).toDouble(), 655.35);
    // The folder is remembered, not the file. Loading sets it to the data folder and the save
    // below moves it to the temporary one.
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QFileInfo(q(dataFile("params_golden.txt"))).absolutePath());

    const QString out = q(dir.file("saved.txt"));
    chooseFile(out);
    button(d, "Save")->click();
    EXPECT_EQ(testsupport::readFile(dir.file("saved.txt")), testsupport::readFile(dataFile("params_golden.txt")));
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), q(dir.path()));
    EXPECT_TRUE(d.isVisible()); // Save and Load leave the dialog open
}

TEST_F(ParamsDialogTest, SaveLoadSaveIsByteForByte)
{
    const QString first = q(dir.file("first.txt")), second = q(dir.file("second.txt"));
    {
        // This dialog is gone before the second is built, so the second can know the values only
        // from the file.
        ParamsDialog d("Page", "", 3);
        buildPage(d);
        ASSERT_TRUE(d.loadFromFile(q(dataFile("params_golden.txt"))));
        ASSERT_TRUE(d.saveToFile(first));
    }
    ParamsDialog fresh("Page", "", 3);
    buildPage(fresh);
    ASSERT_TRUE(fresh.loadFromFile(first));
    ASSERT_TRUE(fresh.saveToFile(second));
    EXPECT_EQ(testsupport::readFile(dir.file("first.txt")), testsupport::readFile(dir.file("second.txt")));
}

TEST_F(ParamsDialogTest, OldStyleFileLoadsAndSecretsNeverReachAFile)
{
    ParamsDialog d("Page", "", 3);
    buildPage(d);
    QString shown;
    // No message is expected here. The answer is arranged all the same, so that an unexpected one
    // ends up in the failure text.
    answerMessageBox(&shown);
    EXPECT_TRUE(d.loadFromFile(q(dataFile("params_legacy.txt"))));
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    EXPECT_EQ(d.value("Audio volume", "", 0).toInt(), 1);
    EXPECT_EQ(d.value("Contrast", "", 0).toInt(), 12);
    EXPECT_DOUBLE_EQ(d.value("Dose calibration", "", 0.0).toDouble(), 3.75);
    EXPECT_EQ(d.value("Show dose", "", 9).toUInt(), 1u);
    EXPECT_EQ(d.value("Error mask", "", "").toString(), "0000ABCD");
    EXPECT_DOUBLE_EQ(d.value("FWHM of Cs137", "", 0.0).toDouble(), 8.12);
    // The leading space belongs to the value and must not be trimmed on loading.
    EXPECT_EQ(d.value("Passphrase for exit user mode", "", "").toString(), " let me in");
    EXPECT_EQ(d.value("Password", "", "").toString(), "ffff");
    EXPECT_EQ(d.value("Serial number", "", "").toString(), "C1234567"); // read-only: a file never changes it

    // The passphrase and password were just seen in the page, so their absence from the file shows
    // that saving leaves them out, not that they were never loaded.
    ASSERT_TRUE(d.saveToFile(q(dir.file("out.txt"))));
    const std::string out = testsupport::readFile(dir.file("out.txt"));
    EXPECT_EQ(out.find("let me in"), std::string::npos);
    EXPECT_EQ(out.find("passphrase"), std::string::npos);
    EXPECT_EQ(out.find("Password"), std::string::npos);
    EXPECT_EQ(out.find("ffff"), std::string::npos);
    EXPECT_EQ(out.find("X9999999"), std::string::npos);
    EXPECT_EQ(out.find("unknown_key"), std::string::npos);
    // The mask keeps its upper-case digits and gains the 0x prefix. On the next line the value
    // shown as 8.12 is written as the whole number 812.
    EXPECT_NE(out.find("Params.error_mask = 0x0000ABCD\n"), std::string::npos);
    EXPECT_NE(out.find("SlaveParams.defaults.fwhmCs137 = 812\n"), std::string::npos);
    // Editors carry the parameter's key as their object name, which is how a single one is found
    // in the tree.
    auto *pass = qobject_cast<QLineEdit *>(d.tree()->findChild<QWidget *>("Params.manual_mode_passphrase"));
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
}

TEST_F(ParamsDialogTest, MisfitsAreNamedAndLeaveTheirFields)
{
    // Five lines carry a value their field refuses, such as a fraction for contrast and a word for
    // ppCs137. The device name is the one good line among them.
    testsupport::writeFile(dir.file("bad.txt"), "Params.audio_vol = 9\nParams.contrast = 1.5\nParams.battery = 7\n"
                                                "Params.dose_filter_len = 0xZZ\nParams.device_name = ok\n"
                                                "SlaveParams.defaults.ppCs137 = lots\n");
    ParamsDialog d("Page", "", 3);
    buildPage(d);
    QString shown;
    answerMessageBox(&shown);
    // False does not mean that nothing changed: the good line is applied, as the last check shows,
    // and fields with a misfit keep their old values. One message names the five refused keys.
    EXPECT_FALSE(d.loadFromFile(q(dir.file("bad.txt"))));
    for (const char *key : {"Params.audio_vol", "Params.contrast", "Params.battery", "Params.dose_filter_len",
                            "SlaveParams.defaults.ppCs137"})
        EXPECT_TRUE(shown.contains(key)) << key << " in " << shown.toStdString();
    EXPECT_FALSE(shown.contains("device_name"));
    EXPECT_EQ(d.value("Audio volume", "", 0).toInt(), 2);
    EXPECT_EQ(d.value("Contrast", "", 0).toInt(), -5);
    EXPECT_EQ(d.value("Battery type", "", 0).toInt(), 1);
    EXPECT_EQ(d.value("Dose filter length", "", 0).toInt(), 7);
    EXPECT_DOUBLE_EQ(d.value("Peak position of Cs137", "", 0.0).toDouble(), 0.53);
    EXPECT_EQ(d.value("Device name", "", "").toString(), "ok"); // the rest is loaded
}

TEST_F(ParamsDialogTest, FailuresAreToldToTheOperator)
{
    ParamsDialog d("Page", "", 3);
    buildPage(d);
    QString shown;
    answerMessageBox(&shown);
    // Neither folder exists, and saving must not create them.
    EXPECT_FALSE(d.saveToFile(q(dir.file("missing/folder/p.txt"))));
    EXPECT_TRUE(shown.contains("could not be saved")) << shown.toStdString();
    EXPECT_FALSE(QFile::exists(q(dir.file("missing/folder/p.txt"))));

    shown.clear();
    answerMessageBox(&shown);
    EXPECT_FALSE(d.loadFromFile(q(dir.file("absent.txt"))));
    EXPECT_TRUE(shown.contains("could not be read")) << shown.toStdString();
    EXPECT_EQ(d.value("Audio volume", "", 0).toInt(), 2);

    // A wrong file picked (a disk image without a line end) is refused before it is
    // read, by either serializer, and loads nothing.
    d.addNewExport(SlaveParamsSerializer::createSerializer, "Slave params", "asc", ParamsDialog::EXPORT_BOTH);
    for (const char *name : {"disk.txt", "disk.asc"}) {
        // The file reports a size of 1 GiB, far over the limit of 256 kB, but being sparse it
        // takes up hardly any disk space.
        ASSERT_TRUE(testsupport::writeSparseFile(dir.file(name), 1LL << 30));
        // Cleared before each attempt, so that the text of an earlier message cannot satisfy the
        // next check.
        shown.clear();
        answerMessageBox(&shown);
        EXPECT_FALSE(d.loadFromFile(q(dir.file(name)))) << name;
        EXPECT_TRUE(shown.contains("This is not a parameter file: the file is larger than 256 kB."))
            << shown.toStdString();
        EXPECT_EQ(d.value("Audio volume", "", 0).toInt(), 2);
    }

    // A named pipe is never opened: an open of it would wait for a writer.
    ASSERT_EQ(::mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
    shown.clear();
    answerMessageBox(&shown);
    EXPECT_FALSE(d.loadFromFile(q(dir.file("pipe.txt"))));
    EXPECT_TRUE(shown.contains("This is not a parameter file: \"pipe.txt\" is a named pipe.")) << shown.toStdString();

    // A file refused leaves the next dialog where the last file that loaded was:
    // after /dev/zero, not in /dev.
    const QString loaded = QFileInfo(q(dataFile("params_golden.txt"))).absolutePath();
    // Set directly, to have a known folder that the refused files below must not replace.
    QSettings().setValue("LastSaveLoadDir", loaded);
    shown.clear();
    answerMessageBox(&shown);
    // Reading this device never reaches an end, so it has to be refused by its kind; no size limit
    // on what was read would be a good answer.
    EXPECT_FALSE(d.loadFromFile(QStringLiteral("/dev/zero")));
    EXPECT_TRUE(shown.contains("This is not a parameter file: \"zero\" is a device.")) << shown.toStdString();
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), loaded);
    // Only the remembered folder matters in this loop, so the message text is neither cleared nor
    // compared.
    for (const char *name : {"disk.txt", "pipe.txt", "absent.txt"}) {
        answerMessageBox(&shown);
        d.loadFromFile(q(dir.file(name)));
        EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), loaded) << name;
    }
}

TEST_F(ParamsDialogTest, AFileWithNoneOfThePagesValuesSaysSoAndChangesNothing)
{
    ParamsDialog d("Page", "", 3);
    buildPage(d);
    const std::string saved = dir.file("saved.txt");
    // A snapshot of the untouched page. Saving again after each refused file and comparing the
    // bytes covers every value that goes to a file, without naming the fields.
    ASSERT_TRUE(d.saveToFile(q(saved)));
    // A small wrong file: a text without a line end (cut short, as a parameter file
    // would be), and one with lines of no key of the page.
    ASSERT_TRUE(testsupport::writeFile(dir.file("blob.txt"), std::string(200 * 1024, 'x')));
    ASSERT_TRUE(testsupport::writeFile(dir.file("notes.txt"), "shopping = milk\nParams.unknown_key = 3\n"));
    const struct {
        const char *name;
        const char *says;
    } wrong[] = {{"blob.txt", "The file blob.txt ends inside a line: it was cut short; nothing was loaded."},
                 {"notes.txt", "holds none of the values of this page; nothing was loaded."}};
    for (const auto &w : wrong) {
        const char *name = w.name;
        SCOPED_TRACE(name);
        QString shown;
        answerMessageBox(&shown);
        EXPECT_FALSE(d.loadFromFile(q(dir.file(name))));
        EXPECT_TRUE(shown.contains(QLatin1String(w.says))) << shown.toStdString();
        ASSERT_TRUE(d.saveToFile(q(dir.file("after.txt"))));
        EXPECT_EQ(testsupport::readFile(dir.file("after.txt")), testsupport::readFile(saved));
    }
    // One value of the page is a load.
    ASSERT_TRUE(testsupport::writeFile(dir.file("one.txt"), "Params.audio_vol = 3\n"));
    // Any value of the page that fits makes the load succeed; the keys missing from the file are
    // no error.
    EXPECT_TRUE(d.loadFromFile(q(dir.file("one.txt"))));
    EXPECT_EQ(d.value("Audio volume", "", 0).toInt(), 3);
}

TEST_F(ParamsDialogTest, ExtensionChoosesTheSerializer)
{
    ParamsDialog d("Page", "", 3);
    buildPage(d);
    d.addNewExport(&SlaveParamsSerializer::createSerializer, "Slave params", "asc", ParamsDialog::EXPORT_SAVE);

    ASSERT_TRUE(d.saveToFile(q(dir.file("board.asc"))));
    // The report has its own fixed row titles, filled with values of the page: the 31 of Flags and
    // the 1000 of Segments appear here.
    EXPECT_EQ(testsupport::readFile(dir.file("board.asc")),
              "Flags:              31\nLL Discriminator:   1000\nOscillator:         200\nFWHM:               7.5\n"
              "Peak Pos. 662 keV:  0.53\n");
    // Upper case and no dot find no export: the parameter text file.
    for (const char *name : {"upper.TXT", "nodot"}) {
        ASSERT_TRUE(d.saveToFile(q(dir.file(name))));
        EXPECT_EQ(testsupport::readFile(dir.file(name)), testsupport::readFile(dataFile("params_page_defaults.txt")));
    }
    // A save-only export's extension still decides on loading.
    // (The report's reader takes plain pairs: no "Params." prefix is added.)
    testsupport::writeFile(dir.file("in.asc"), "audio_vol = 4\nParams.contrast = 9\n");
    ASSERT_TRUE(d.loadFromFile(q(dir.file("in.asc"))));
    // The bare name matches no key with this reader, so the volume stays at 2. The full key on the
    // second line is applied, which is enough for the load to succeed.
    EXPECT_EQ(d.value("Audio volume", "", 0).toInt(), 2);
    EXPECT_EQ(d.value("Contrast", "", 0).toInt(), 9);
}

TEST_F(ParamsDialogTest, RegisteringTxtAgainReplacesTheDefault)
{
    ParamsDialog d("Page", "", 3);
    d.addParam("Volume", "audio_vol", QVariant(2), 0, 4, 0);
    // A dialog handles "txt" from the start. Registering the extension again must win over that,
    // and a report without rows still counts as a successful save.
    d.addNewExport(&SlaveParamsSerializer::createSerializer, "Report", "txt", ParamsDialog::EXPORT_BOTH);
    ASSERT_TRUE(d.saveToFile(q(dir.file("p.txt"))));
    EXPECT_EQ(testsupport::readFile(dir.file("p.txt")), ""); // the report has no row for it
}

TEST_F(ParamsDialogTest, FileDialogsStartInTheLastFolder)
{
    // Must be stored before the button is clicked, since the file dialog takes its starting folder
    // from here.
    QSettings().setValue("LastSaveLoadDir", q(dir.path()));
    ParamsDialog d("HZ-8 params", "", 3);
    d.addParam("Volume", "audio_vol", QVariant(2), 0, 4, 0);
    QString start, title, filters;
    // Capturing by reference works because click() returns only after the file dialog is closed,
    // while these strings still exist.
    whenModal<QFileDialog>([&](QFileDialog *fd) {
        title = fd->windowTitle();
        // The selected file comes as a full path, so only the part after the last slash is joined
        // to the folder. An empty selection would give an empty name, not an error.
        start = fd->directory().absolutePath() + "/" + fd->selectedFiles().value(0).section('/', -1);
        filters = fd->nameFilters().join(";;");
        fd->reject();
    });
    button(d, "Save")->click();
    EXPECT_EQ(title, "Choose a file to store the parameters");
    // With an empty file name in the constructor, the page's name is what the dialog suggests.
    EXPECT_EQ(start, q(dir.path()) + "/HZ-8 params");
    EXPECT_EQ(filters, "Maltrove parameters (*.txt)");
    EXPECT_FALSE(QFile::exists(q(dir.file("HZ-8 params")))); // cancelled: nothing written

    whenModal<QFileDialog>([&](QFileDialog *fd) {
        title = fd->windowTitle();
        fd->reject();
    });
    button(d, "Load")->click();
    EXPECT_EQ(title, "Choose a file to load the parameters");
}

TEST_F(ParamsDialogTest, ExecResults)
{
    ParamsDialog ok("Page", "", 0);
    ok.addParam("Volume", "audio_vol", QVariant(2), 0, 4, 0);
    whenModal<ParamsDialog>([](ParamsDialog *d) { button(*d, "OK")->click(); });
    EXPECT_EQ(ok.exec(), 1);

    // A name of its own, so that the settings found below can come only from this dialog.
    ParamsDialog closed("Closed", "", 0);
    whenModal<ParamsDialog>([](ParamsDialog *d) { d->close(); });
    // Closing the window counts as cancelling, yet the geometry is still stored, under the page's
    // name.
    EXPECT_EQ(closed.exec(), 0);
    EXPECT_TRUE(QSettings().contains("Closed/size"));
    EXPECT_TRUE(QSettings().contains("Closed/scrollbar position"));

    ParamsDialog cancelled("Page", "", 0);
    whenModal<ParamsDialog>([](ParamsDialog *d) { button(*d, "Cancel")->click(); });
    EXPECT_EQ(cancelled.exec(), 0);
}

// Three sections of 15 parameters each. addSection() enters the new section, so up() has to come
// before the next one, or it would be nested in the last.
void buildLongPage(ParamsDialog &d)
{
    d.addSection("First", true);
    for (int i = 0; i < 15; ++i) d.addParam(QString("a%1").arg(i), QVariant(i), 0, 100, 0);
    d.up()->addSection("Second", false);
    for (int i = 0; i < 15; ++i) d.addParam(QString("b%1").arg(i), QVariant(i), 0, 100, 0);
    d.up()->addSection("Third", true);
    for (int i = 0; i < 15; ++i) d.addParam(QString("c%1").arg(i), QVariant(i), 0, 100, 0);
    d.up();
}

TEST_F(ParamsDialogTest, RemembersGeometryScrollAndSections)
{
    {
        ParamsDialog d("Remembered", "", 0);
        buildLongPage(d);
        d.show();
        d.resize(480, 260);
        // First and Second are set against the flags they were built with, so a restored state
        // cannot be mistaken for the starting one. Index 0 is a row that stands ahead of the
        // sections.
        d.tree()->topLevelItem(1)->setExpanded(false); // "First"
        d.tree()->topLevelItem(2)->setExpanded(true);  // "Second"
        // A scroll bar limits its value to its current range, and that range follows from the
        // expanded rows. The layout must be up to date before the position is set.
        d.tree()->layoutNow();
        d.tree()->verticalScrollBar()->setValue(4);
        d.hide();
    }
    QSettings s;
    EXPECT_EQ(s.value("Remembered/size").toSize(), QSize(480, 260));
    EXPECT_EQ(s.value("Remembered/scrollbar position").toInt(), 4);
    // QSettings arrays store their length under "size" and number their entries from 1. Only the
    // three sections are stored, so First is entry 1 here although it is item 1 of a tree that
    // counts from 0.
    EXPECT_EQ(s.value("Remembered/nodes/size").toInt(), 3);
    EXPECT_EQ(s.value("Remembered/nodes/1/node name").toString(), "First");
    EXPECT_EQ(s.value("Remembered/nodes/1/node expand").toInt(), 0);

    // Another dialog of the same name picks it all up.
    ParamsDialog again("Remembered", "", 0);
    buildLongPage(again);
    again.show();
    EXPECT_EQ(again.size(), QSize(480, 260));
    EXPECT_FALSE(again.tree()->topLevelItem(1)->isExpanded());
    EXPECT_TRUE(again.tree()->topLevelItem(2)->isExpanded());
    EXPECT_TRUE(again.tree()->topLevelItem(3)->isExpanded());
    EXPECT_EQ(again.tree()->verticalScrollBar()->value(), 4);
    EXPECT_EQ(s.value("Remembered/pos").toPoint(), again.pos());
}

TEST_F(ParamsDialogTest, FirstShowingGrowsByAtMostTwentyRows)
{
    ParamsDialog d("Long page", "", 0);
    buildLongPage(d);
    // Three section rows and 45 parameters make 48, and the row ahead of First is the 49th.
    EXPECT_EQ(rowCount(*d.tree()->model()), 49); // hidden and collapsed rows count
    // Taken before show(), because the growth happens on the first showing.
    const QSize before = d.size();
    d.show();
    const int row = d.tree()->rowHeight();
    // A row height of 0 would shrink the allowance of 20 rows to nothing and make the limits below
    // meaningless.
    ASSERT_GT(row, 0);
    EXPECT_GT(d.height(), before.height());
    EXPECT_LE(d.height(), before.height() + 20 * row);
}

TEST_F(ParamsDialogTest, ValueChangedIsPassedOn)
{
    ParamsDialog d("Page", "", 0);
    buildPage(d);
    // Attached after the page is built, so that only the change below is counted.
    QSignalSpy spy(&d, &ParamsDialog::valueChanged);
    // The two dots are part of this key. The signal reports the key exactly as given, not the
    // field's label.
    d.changeValue("SlaveParams.defaults..LLDiscr", 4096);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "SlaveParams.defaults..LLDiscr");
    EXPECT_EQ(spy[0][1].toInt(), 4096);
}

} // namespace
