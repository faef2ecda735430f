// The consoles' preferences dialog over a temporary settings store: the rows and
// defaults it shows, what Cancel and OK write, and that a stabilisation dialog of
// the same device class reads what it wrote.

#include "instruments/common/params/device_preferences.h"

#include "deviceui/params_dialog.h"
#include "deviceui/params_tree.h"
#include "spectrum/spec_graph.h"
#include "tests/app/modal_driver.h"
#include "tests/support/qt_test_env.h"
#include "wizards/stab_dialog.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using params::DevicePreferences;

namespace {

// A null button is passed over; otherwise the press and release go through QTest, so the button's
// own signals run as they do for an operator.
void click(QAbstractButton *b)
{
    if (b) QTest::mouseClick(b, Qt::LeftButton);
}

// Row paths ("Stabilization/Durations [s]/Cs-137 gain") with the editor's value as text.
QStringList rowsOf(ParamsDialog *d)
{
    QStringList out;
    // The lambda is held in a std::function captured by reference because it calls itself. The
    // walk goes depth first with a parent before its children, and the tests compare whole lists,
    // so the order of the rows is checked along with their values.
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *at, const QString &prefix) {
        for (int i = 0; i < at->childCount(); ++i) {
            QTreeWidgetItem *c = at->child(i);
            const QString path = prefix + c->text(0);
            // A row is listed if it has an editor in column 1. Grouping rows such as
            // "Stabilization" have none and add just their name to the paths below them.
            if (QWidget *e = d->tree()->itemWidget(c, 1)) out << path + "=" + ParamsTree::itemToVariant(e).toString();
            walk(c, path + "/");
        }
    };
    walk(d->tree()->invisibleRootItem(), QString());
    return out;
}

// Goes down one level per path part, matching the label in column 0. An unknown part gives null,
// and so does a path that ends on a row without an editor.
QWidget *editorAt(ParamsDialog *d, const QString &path)
{
    QTreeWidgetItem *at = d->tree()->invisibleRootItem();
    for (const QString &part : path.split('/')) {
        QTreeWidgetItem *next = nullptr;
        // The search stops at the first match, so of two sibling rows with the same label the
        // upper one is taken.
        for (int i = 0; i < at->childCount() && !next; ++i)
            if (at->child(i)->text(0) == part) next = at->child(i);
        if (!next) return nullptr;
        at = next;
    }
    return d->tree()->itemWidget(at, 1);
}

// Listed in the tree's own order, since the test compares the complete list. Natural background
// has a duration and no search area rows.
const QStringList kStabDefaults = {
    "Stabilization/Durations [s]/Cs-137 gain=180",
    "Stabilization/Durations [s]/Cs-137 gain + offset=180",
    "Stabilization/Durations [s]/Cs-137 gain + Am-241 offset=180",
    "Stabilization/Durations [s]/Co-60 gain=180",
    "Stabilization/Durations [s]/Natural background=180",
    "Stabilization/Search area criteria/Cs-137 min1=2000",
    "Stabilization/Search area criteria/Cs-137 min2=200",
    "Stabilization/Search area criteria/Cs-137 gain + offset min1=2000",
    "Stabilization/Search area criteria/Cs-137 gain + offset min2=200",
    "Stabilization/Search area criteria/Cs-137 + Am-241 min1=20000",
    "Stabilization/Search area criteria/Cs-137 + Am-241 min2=8000",
    "Stabilization/Search area criteria/Co-60 min1=1000",
    "Stabilization/Search area criteria/Co-60 min2=0",
};

// The first argument is the label shown and the second the key stored, and they may differ: "Show
// peaks during measurement" is kept under "Measure peaks". The spin row starts at 120 and accepts
// 0 to 999.
QVector<DevicePreferences::Row> vn20Rows()
{
    return {DevicePreferences::check("Show peaks during measurement", "Measure peaks"),
            DevicePreferences::spin("Measure time", "Measure time", 120, 0, 999),
            DevicePreferences::check("Cs-137 mode", "Cs-137 mode", DevicePreferences::CheckedWhenNonZero)};
}

class DevicePreferencesTest : public ::testing::Test {
protected:
    // Cleared before as well as after, so neither a leftover from an earlier run nor this test's
    // own writes can stand in for defaults.
    void SetUp() override { testsupport::clearSettings(); }
    void TearDown() override { testsupport::clearSettings(); }

    // Runs the dialog; `edit` sees it before it is accepted (or cancelled).
    bool run(DevicePreferences &prefs, const std::function<void(ParamsDialog *)> &edit, bool accept)
    {
        testsupport::ModalDriver a;
        // This runs while prefs.exec() below is still blocking, so whatever a test wants to know
        // of the dialog has to be copied into the fixture here. A failed ASSERT leaves this lambda
        // alone, not the test that called run().
        a.handlers = {[&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(pd, nullptr);
            title = pd->windowTitle();
            // A test may call run() twice; without this the second dialog's buttons would be added
            // to the first one's.
            buttons.clear();
            // Check boxes are QAbstractButtons too, hence the cast to QPushButton before the text
            // is taken.
            for (QAbstractButton *b : pd->findChildren<QAbstractButton *>())
                if (qobject_cast<QPushButton *>(b) && b->isVisible()) buttons << b->text();
            // Read before `edit` is applied, so `shown` holds what the dialog opened with and
            // never the test's own changes.
            shown = rowsOf(pd);
            if (edit) edit(pd);
            auto *bb = pd->findChild<QDialogButtonBox *>();
            click(bb->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel));
        }};
        // True after OK and false after Cancel, which the tests check along with the stored keys.
        return prefs.exec();
    }
    // The preference keys of a group (the dialog's own window keys left out).
    static QStringList keysOf(const QString &group)
    {
        QSettings s;
        s.beginGroup(group);
        QStringList out;
        // Inside a group, allKeys() gives names relative to it and includes subgroups, for example
        // "Stabilization/Durations [s]/Co-60 gain".
        for (const QString &k : s.allKeys())
            if (k != "size" && k != "pos" && k != "scrollbar position" && !k.startsWith("nodes")) out << k;
        // Sorted so that the comparison does not depend on the order in which the settings backend
        // returns its keys.
        out.sort();
        return out;
    }

    // These three describe the dialog of the latest run() and are filled by its handler.
    QString title;
    QStringList buttons;
    QStringList shown;
};

TEST_F(DevicePreferencesTest, AFreshStoreShowsTheDefaultsAndCancelWritesNoPreference)
{
    DevicePreferences prefs("VN-20", vn20Rows(), true);
    EXPECT_EQ(prefs.group(), "VN-20 preferences");
    EXPECT_FALSE(run(prefs, {}, false));
    EXPECT_EQ(title, "Preferences");
    EXPECT_FALSE(buttons.contains("Save"));
    EXPECT_FALSE(buttons.contains("Load"));
    // The console's own rows come first in the order given, then the stabilisation block that the
    // constructor's last argument switches on.
    QStringList expected = {"Show peaks during measurement=0", "Measure time=120", "Cs-137 mode=0"};
    expected << kStabDefaults;
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(keysOf("VN-20 preferences").isEmpty());
    // With nothing stored, value() falls back to the row's default; a label that belongs to no row
    // gives -1.
    EXPECT_EQ(prefs.value("Measure time"), 120);
    EXPECT_EQ(prefs.value("No such row"), -1);
}

TEST_F(DevicePreferencesTest, OkWritesEveryKeyWhereTheStabilisationDialogLooks)
{
    DevicePreferences prefs("BW-3x",
                            {DevicePreferences::check("Show peaks during measurement", "measure_peaks"),
                             DevicePreferences::check("Save spectrum every 1s", "save_spect1s")},
                            true);
    ASSERT_TRUE(run(
        prefs,
        [](ParamsDialog *d) {
            // The three values differ from the defaults 0, 180 and 8000, so finding them in the
            // store proves that the edits were written.
            ParamsTree::setItemData(editorAt(d, "Save spectrum every 1s"), 1u);
            ParamsTree::setItemData(editorAt(d, "Stabilization/Durations [s]/Co-60 gain"), 300);
            ParamsTree::setItemData(editorAt(d, "Stabilization/Search area criteria/Cs-137 + Am-241 min2"), 1234.5);
        },
        true));
    QStringList expected = {"measure_peaks", "save_spect1s"};
    // The expected keys are built from the stabTypeSettings() table, so a type added there is
    // expected here without a change to this test.
    for (const StabTypeSettings &t : stabTypeSettings()) {
        expected << QString("Stabilization/Durations [s]/") + t.duration;
        // A type with no search area has a null area1 and contributes its duration key alone.
        if (t.area1) {
            expected << QString("Stabilization/Search area criteria/") + t.area1;
            expected << QString("Stabilization/Search area criteria/") + t.area2;
        }
    }
    expected.sort();
    EXPECT_EQ(keysOf("BW-3x preferences"), expected);
    QSettings s;
    // This row was not edited, yet its key exists with 0: OK writes untouched rows too.
    EXPECT_EQ(s.value("BW-3x preferences/measure_peaks").toInt(), 0);
    EXPECT_EQ(s.value("BW-3x preferences/save_spect1s").toInt(), 1);
    // Compared as text, which also pins the stored form: 300 without decimals here, 1234.5 with
    // its fraction below.
    EXPECT_EQ(s.value("BW-3x preferences/Stabilization/Durations [s]/Co-60 gain").toString(), "300");
    EXPECT_EQ(s.value("BW-3x preferences/Stabilization/Search area criteria/Cs-137 + Am-241 min2").toString(),
              "1234.5");
    // Rows are looked up by label, although the store holds this one under "save_spect1s".
    EXPECT_EQ(prefs.value("Save spectrum every 1s"), 1);
    // Each console keeps its own group.
    EXPECT_TRUE(keysOf("VN-12 preferences").isEmpty());

    // The next dialog opens with what was stored.
    DevicePreferences again("BW-3x",
                            {DevicePreferences::check("Show peaks during measurement", "measure_peaks"),
                             DevicePreferences::check("Save spectrum every 1s", "save_spect1s")},
                            true);
    ASSERT_FALSE(run(again, {}, false));
    EXPECT_TRUE(shown.contains("Save spectrum every 1s=1"));
    EXPECT_TRUE(shown.contains("Stabilization/Durations [s]/Co-60 gain=300"));
    EXPECT_TRUE(shown.contains("Stabilization/Search area criteria/Cs-137 + Am-241 min2=1234.5"));
}

// One stored text and what each kind of row makes of it: checkOne for a plain check row,
// checkNonZero for one made with CheckedWhenNonZero, spin for a number from 0 to 999 with default
// 120.
struct StoredCase {
    const char *stored; // null: absent
    int checkOne, checkNonZero, spin;
};

// GoogleTest finds this by name to print a case. The null of the absent case must not be streamed
// as a C string, so it gets a word instead.
void PrintTo(const StoredCase &c, std::ostream *os) { *os << (c.stored ? c.stored : "absent"); }

class StoredValues : public DevicePreferencesTest, public ::testing::WithParamInterface<StoredCase> {};

// A check box shows checked only by the rule its reader acts on; a number
// outside its range shows clamped; a value that is no number shows the default.
TEST_P(StoredValues, ShowAsTheirReadersTakeThem)
{
    const StoredCase &c = GetParam();
    if (c.stored) {
        QSettings s;
        // The same text goes under all three keys, so one case shows how the rows differ in
        // reading it.
        for (const char *k : {"one", "nonzero", "time"}) s.setValue(QString("X preferences/") + k, c.stored);
    }
    DevicePreferences prefs("X",
                            {DevicePreferences::check("One", "one"),
                             DevicePreferences::check("Non-zero", "nonzero", DevicePreferences::CheckedWhenNonZero),
                             DevicePreferences::spin("Time", "time", 120, 0, 999)},
                            false);
    // value() is asked before the dialog opens, and the dialog's rows must then agree with it.
    EXPECT_EQ(prefs.value("One"), c.checkOne);
    EXPECT_EQ(prefs.value("Non-zero"), c.checkNonZero);
    EXPECT_EQ(prefs.value("Time"), c.spin);
    ASSERT_FALSE(run(prefs, {}, false));
    EXPECT_EQ(shown, (QStringList{QString("One=%1").arg(c.checkOne), QString("Non-zero=%1").arg(c.checkNonZero),
                                  QString("Time=%1").arg(c.spin)}));
}

// For "2" the plain check stays off, as it accepts 1 alone, while the non-zero check is on and the
// number is 2. "-5" is clamped to 0 and "5000" to 999; "abc" leaves both checks off and the number
// at 120.
INSTANTIATE_TEST_SUITE_P(Values, StoredValues,
                         ::testing::Values(StoredCase{nullptr, 0, 0, 120}, StoredCase{"0", 0, 0, 0},
                                           StoredCase{"1", 1, 1, 1}, StoredCase{"2", 0, 1, 2},
                                           StoredCase{"-5", 0, 1, 0}, StoredCase{"5000", 0, 1, 999},
                                           StoredCase{"abc", 0, 0, 120}));

TEST_F(DevicePreferencesTest, WithoutStabilisationOnlyTheTopRowsAreShownAndWritten)
{
    DevicePreferences prefs("VN-3", {DevicePreferences::check("Show peaks during measurement", "Measure peaks")},
                            false);
    // An empty function stands for no edit; run() tests it before calling it.
    ASSERT_TRUE(run(prefs, {}, true));
    EXPECT_EQ(shown, QStringList{"Show peaks during measurement=0"});
    EXPECT_EQ(keysOf("VN-3 preferences"), QStringList{"Measure peaks"});
}

// A stabilisation dialog whose measurement page can be opened without an instrument.
class ProbeStabDialog : public StabDialog {
public:
    // No device is passed, so the overrides below must answer whatever the dialog would otherwise
    // ask of an instrument.
    ProbeStabDialog(specGraphWidget &graph, const QString &model) : StabDialog(nullptr, graph, model, ALL_TYPES) {}
    void getDeviceSpectrumParams(int &channels, float &smoothing, float &fwhm, int &flags) override
    {
        // 512 channels, matching the graph that the test creates.
        channels = 512;
        smoothing = 110;
        fwhm = 8;
        flags = 0;
    }
    int calibrateDevice(float &, float &, float &, float &, float &) override { return 0; }
    void startMeasure() override {}
    void stopMeasure() override {}
    // Opens the protected search area limits to the test.
    float area1() const { return minArea1; }
    float area2() const { return minArea2; }
};

TEST_F(DevicePreferencesTest, AStabilisationOfThatClassRunsTheDurationAndAreasWritten)
{
    DevicePreferences prefs("VN-20", vn20Rows(), true);
    ASSERT_TRUE(run(
        prefs,
        [](ParamsDialog *d) {
            ParamsTree::setItemData(editorAt(d, "Stabilization/Durations [s]/Co-60 gain"), 300);
            // Only min1 is changed; min2 stays at its default 0, which the area2() check below
            // relies on.
            ParamsTree::setItemData(editorAt(d, "Stabilization/Search area criteria/Co-60 min1"), 2500.0);
        },
        true));
    specGraphWidget graph(nullptr, 1, 512, false, false);
    ProbeStabDialog stab(graph, "VN-20");
    // The type has to be chosen before nextPage(), since the duration and areas checked afterwards
    // are those of the selected type.
    stab.findChild<QRadioButton *>("co60_stab")->setChecked(true);
    stab.nextPage();
    // The progress bar runs over the duration, so its maximum shows the 300 seconds that were
    // stored.
    EXPECT_EQ(stab.findChild<QProgressBar *>("progress_bar")->maximum(), 300);
    EXPECT_FLOAT_EQ(stab.area1(), 2500);
    EXPECT_FLOAT_EQ(stab.area2(), 0);
    // Another class keeps the defaults.
    ProbeStabDialog other(graph, "VN-12");
    other.findChild<QRadioButton *>("co60_stab")->setChecked(true);
    other.nextPage();
    // The 300 for VN-20 is still in the store at this point, so 180 shows that the model name
    // selects the group.
    EXPECT_EQ(other.findChild<QProgressBar *>("progress_bar")->maximum(), 180);
}

} // namespace
