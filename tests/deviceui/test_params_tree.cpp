/*
 * Checks how ParamsTree builds rows with editors, finds them again, and moves their values to and
 * from a serializer. Trees are built by chained calls that depend on order: a new section becomes
 * the place where later rows go until up() leaves it, and calls such as readOnly() or secret()
 * apply to the row just added. Values are read back by label, while editors and signals go by a
 * dotted name made from the keys. A recording serializer takes the place of a file, logging each
 * call and supplying chosen answers.
 */
#include "deviceui/params_dialog.h"
#include "deviceui/params_serializer.h"
#include "deviceui/params_tree.h"
#include "deviceui/simple_params_serializer.h"
#include "tests/deviceui/qt_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const auto NO_GROUP = ParamsTree::NO_GROUP;

// Records what the tree hands over, in order.
struct Recorder : ParamsSerializer {
    // One entry per call. The path form puts a "|" between path and key and the plain form has
    // none, so a test can tell which overload was used.
    QStringList calls;
    // Values to give back, under the full dotted key. A key that is not listed returns the
    // caller's default, as an absent entry in a file would.
    QHash<QString, QString> answers;

    // A null key and an empty key would look alike in the log, but the tree treats them
    // differently: an empty key is saved, a null one is not.
    static QString k(const QString &key) { return key.isNull() ? QStringLiteral("<null>") : key; }
    void store(const QString &key, const QString &value) override { calls << "store " + k(key) + "=" + value; }
    void store(const QStringList &path, const QString &key, const QString &value) override
    {
        // join() keeps empty elements, so the path {"Params", ""} shows up as "Params/" and a
        // section without a key remains visible.
        calls << "store " + path.join('/') + "|" + k(key) + "=" + value;
    }
    QString load(const QString &key, const QString &d) override
    {
        calls << "load " + k(key);
        return answers.value(key, d);
    }
    QString load(const QStringList &path, const QString &key, const QString &d) override
    {
        calls << "load " + path.join('/') + "|" + k(key);
        return answers.value(paramsKeyPath(path, key), d);
    }
    bool saveAll(const QString &) override { return true; }
};

// Finds an editor by its object name at any depth, and gives null if there is none.
QWidget *editorOf(ParamsTree &t, const QString &name) { return t.findChild<QWidget *>(name); }

TEST(ParamsTreeBuild, EachEditorTypeReadsBackByLabel)
{
    ParamsTree t;
    QIntValidator v(0, 999);
    // The last number of a numeric row is its count of decimals, and it picks the editor: 0 gives
    // a whole-number box, 2 or 3 a box for doubles. "Top" has no key, so its label serves as one.
    t.addSection("Master", "Params", true)
        ->addParam("Battery type", "battery", 2u, QStringList{"NiMH", "Alkaline", "Li-ion"})
        ->addParam("Name", "name", QString("unit 7"), QString())
        ->addParam("Code", "code", QString("42"), v)
        ->addParam("Show dose", "show_dose", true, NO_GROUP)
        ->addParam("Volume", "audio_vol", QVariant(3), QVariant(0), QVariant(4), 0)
        ->addParam("Dose calibration", "dose_calib", QVariant(1.25), QVariant(-10), QVariant(10), 2)
        ->addParam("Float row", "f", QVariant(0.5f), QVariant(0), QVariant(1), 3)
        ->up()
        ->addParam("Top", QVariant(7), QVariant(0), QVariant(9), 0);

    struct Want {
        const char *label;
        int type;
        QVariant value;
    } wants[] = {
        {"Battery type", QMetaType::Int, 2},
        {"Name", QMetaType::QString, QString("unit 7")},
        {"Code", QMetaType::QString, QString("42")},
        {"Show dose", QMetaType::UInt, 1u},
        {"Volume", QMetaType::Int, 3},
        {"Dose calibration", QMetaType::Double, 1.25},
        {"Float row", QMetaType::Double, 0.5},
        {"Top", QMetaType::Int, 7},
    };
    for (const Want &w : wants) {
        const QVariant got = t.value(w.label, "", QVariant("default"));
        // The type is compared on its own because QVariant treats equal numbers of different types
        // as equal: 1u and 1 would pass the value check alone.
        EXPECT_EQ(got.userType(), w.type) << w.label;
        EXPECT_EQ(got, w.value) << w.label;
    }
    EXPECT_TRUE(qobject_cast<QComboBox *>(editorOf(t, "Params.battery")));
    EXPECT_TRUE(qobject_cast<QDoubleSpinBox *>(editorOf(t, "Params.f")));
    // The name starts with a dot because the section part of a top-level row is empty.
    EXPECT_TRUE(qobject_cast<QSpinBox *>(editorOf(t, ".Top")));
    EXPECT_EQ(t.value("Missing", "", 5), QVariant(5));
}

TEST(ParamsTreeBuild, LookUpBySection)
{
    // Four rows are labelled "Gain" or lead to one: a section at the top, a row of value 1 in
    // "defaults" and a row of value 2 in "inner", below "actual". The expectations depend on this
    // order.
    ParamsTree t;
    t.addSection("Gain", false)->up();
    t.addSection("Slave", "SlaveParams", true)
        ->addSection("defaults", false)->addParam("Gain", QVariant(1), 0, 100, 0)->up()
        ->addSection("actual", true)
        ->addSection("inner", true)->addParam("Gain", QVariant(2), 0, 100, 0)->up()
        ->up()
        ->up();
    // The first row labelled "Gain" is a section: the default.
    EXPECT_EQ(t.value("Gain", "", 99), QVariant(99));
    // With a section named, rows outside it are passed over, so the top "Gain" no longer hides the
    // others.
    EXPECT_EQ(t.value("Gain", "defaults", 99), QVariant(1));
    EXPECT_EQ(t.value("Gain", "actual", 99), QVariant(2)); // any level above counts
    // Both "Gain" rows lie below "Slave"; the first in tree order wins.
    EXPECT_EQ(t.value("Gain", "Slave", 99), QVariant(1));
    EXPECT_EQ(t.value("Gain", "nowhere", 99), QVariant(99));
    EXPECT_EQ(t.value("gain", "", 99), QVariant(99)); // case matters
}

TEST(ParamsTreeBuild, ChoiceOutsideItemsShowsTheFirst)
{
    ParamsTree t;
    // Three items have the indexes 0 to 2, so 3 is just past the end and falls back to 0. An empty
    // list has nothing to select and gives -1, the index QComboBox uses for no choice. The default
    // of -9 could not be mistaken for either.
    t.addParam("A", 3u, QStringList{"x", "y", "z"})->addParam("B", 7u, QStringList{"x"})->addParam("E", 0u, QStringList{});
    EXPECT_EQ(t.value("A", "", -9), QVariant(0));
    EXPECT_EQ(t.value("B", "", -9), QVariant(0));
    EXPECT_EQ(t.value("E", "", -9), QVariant(-1));
}

TEST(ParamsTreeBuild, EditorNamesFollowTheKeys)
{
    ParamsTree t;
    // Connected before the first row is added, as the signal for the starting value is sent from
    // inside addParam().
    QSignalSpy spy(&t, &ParamsTree::valueChanged);
    t.addParam("Top", "k", QVariant(5), 0, 10, 0);
    // Emitted while the row was added, before the editor had its name.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "");
    EXPECT_EQ(spy[0][1], QVariant(5));

    t.addSection("A", "a", true)->addParam("K", "k", QVariant(1), 0, 9, 0)
        ->addSection("B", "b", true)->addParam("K", "k", QVariant(1), 0, 9, 0)->up()
        ->addSection("Low level discriminator", ParamsDialog::DONT_SAVE, true)
        ->addParam("Segments", "LLDiscr", QVariant(1), 0, 9, 0)->up()->up();
    EXPECT_TRUE(editorOf(t, ".k"));
    EXPECT_TRUE(editorOf(t, "a.k"));
    EXPECT_TRUE(editorOf(t, "a.b.k"));
    // A DONT_SAVE section still takes its place in an editor's name, as an empty part, hence the
    // two dots. paramsKeyPath() skips such parts, so this name and the key in a file can differ.
    EXPECT_TRUE(editorOf(t, "a..LLDiscr"));
}

TEST(ParamsTreeBuild, ChangeValueByName)
{
    ParamsTree t;
    t.addParam("Top", "k", QVariant(5), 0, 10, 0)
        ->addSection("S", "s", true)->addParam("D", "d", QVariant(1.0), 0, 100, 2)->addParam("T", "t", QString("x"), "");
    // Created after the rows, so the signals sent while building do not count towards the two
    // expected below.
    QSignalSpy spy(&t, &ParamsTree::valueChanged);
    t.changeValue("k", 8); // the key alone is no name
    EXPECT_EQ(t.value("Top", "", 0), QVariant(5));
    t.changeValue(".k", 8);
    EXPECT_EQ(t.value("Top", "", 0), QVariant(8));
    // The box ends at 100, so 500 is cut to 100 and the signal carries a double.
    t.changeValue("s.d", 500.0); // clamped by the box
    EXPECT_EQ(t.value("D", "", 0), QVariant(100.0));
    t.changeValue("s.t", "y"); // only spin boxes
    EXPECT_EQ(t.value("T", "", ""), QVariant("x"));
    // The unknown name and the text row must send nothing, which leaves one signal for each spin
    // box that changed.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toString(), ".k");
    EXPECT_EQ(spy[1][0].toString(), "s.d");
    EXPECT_EQ(spy[1][1].userType(), QMetaType::Double);
}

TEST(ParamsTreeBuild, InsertionPointMoves)
{
    ParamsTree t;
    QTreeWidgetItem *root = t.insertionPoint();
    // At the top there is no level to leave and no visible row to turn into a section, so both
    // calls do nothing.
    t.up()->asSection(true);
    EXPECT_EQ(t.insertionPoint(), root);
    // With no row added to "S" yet, asSection() has nothing to act on and the insertion point
    // stays in "S".
    t.addSection("S", true)->asSection(true); // no rows in S yet
    EXPECT_EQ(t.insertionPoint()->text(0), "S");
    // asSection() makes the row just added the parent of the rows that follow. "S" was given no
    // key, so its label begins the child's name: "S.row.c".
    t.addParam("Row", "row", true, NO_GROUP)->asSection(false)->addParam("Child", "c", QVariant(2), 0, 9, 0);
    EXPECT_EQ(t.insertionPoint()->text(0), "Row");
    EXPECT_TRUE(qobject_cast<QCheckBox *>(t.itemWidget(t.insertionPoint(), 1))); // keeps its editor
    EXPECT_TRUE(editorOf(t, "S.row.c"));
    // Two steps lead from "Row" through "S" to the root; the two extra ones must stay there.
    t.up()->up()->up()->up();
    EXPECT_EQ(t.insertionPoint(), root);
}

TEST(ParamsTreeBuild, ExclusiveGroups)
{
    ParamsTree t;
    // Adding "B" checked clears "A", as both are in group 1. "C" joins unchecked and changes
    // nothing, and "Free" belongs to no group.
    t.addParam("A", true, ParamsTree::ExclusiveGroup(1))
        ->addParam("B", true, ParamsTree::ExclusiveGroup(1))
        ->addParam("C", false, ParamsTree::ExclusiveGroup(1))
        ->addParam("Free", true, NO_GROUP);
    EXPECT_EQ(t.value("A", "", 9), QVariant(0u));
    EXPECT_EQ(t.value("B", "", 9), QVariant(1u)); // the last one added checked stays
    auto *b = qobject_cast<QCheckBox *>(editorOf(t, ".B"));
    t.show();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->isChecked()); // cannot be unchecked by clicking

    SimpleParamsSerializer s;
    s.store(".B", "0");
    s.store("B", "0");
    // The refused 0 is not reported as a misfit: the value is valid, but a group keeps one box
    // checked.
    EXPECT_TRUE(t.loadValues(s).isEmpty());
    EXPECT_TRUE(b->isChecked()); // nor by loading 0
    // Checking another member is the way to clear "B". Its stored 0 is still there and now agrees
    // with the result.
    s.store("C", "1");
    t.loadValues(s);
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(t.value("C", "", 9), QVariant(1u));
    EXPECT_EQ(t.value("Free", "", 9), QVariant(1u));
}

TEST(ParamsTreeFiles, SaveWalksEnabledKeyedRowsInPreOrder)
{
    ParamsTree t;
    t.addSection("Master", "Params", true)
        ->addParam("Volume", "audio_vol", QVariant(3), 0, 4, 0)
        ->addParam("Informative", "info", QVariant(1), 0, 4, 0)->readOnly()
        ->addParam("Not saved", ParamsDialog::DONT_SAVE, true, NO_GROUP)
        ->addParam("Empty key", "", QString("e"), "")
        ->addParam("Pass", "manual_mode_passphrase", QString("open sesame"), "")->secret()
        ->addSection("a3", "", false)->addParam("0", "a3[0]", QVariant(0.5), -1, 1, 3)->up()
        ->up()
        ->addParam("Params.top", QVariant(2), 0, 9, 0)
        ->addSection("Slave", "SlaveParams", true)
        ->addSection("Low level discriminator", ParamsDialog::DONT_SAVE, true)
        ->addParam("Segments", "LLDiscr", QVariant(1000), 0, 65535, 0);
    Recorder r;
    t.saveValues(r);
    // The read-only row, the DONT_SAVE row and the secret are missing. The empty key is saved, as
    // it is not null, and so is the row in the collapsed section. Sections with an empty or null
    // key leave an empty path element, seen as "Params/" and "SlaveParams/". The top-level row
    // goes through the overload without a path.
    EXPECT_EQ(r.calls, QStringList({"store Params|audio_vol=3", "store Params|=e", "store Params/|a3[0]=0.5",
                                    "store Params.top=2", "store SlaveParams/|LLDiscr=1000"}));
}

TEST(ParamsTreeFiles, LoadOffersEveryEditorRowButTheReadOnlyOnes)
{
    // A read-only row shows what the instrument holds: a file never changes it.
    ParamsTree t;
    t.addSection("Master", "Params", true)
        ->addParam("Informative", "info", QVariant(1), 0, 4, 0)->readOnly()
        ->addParam("Not saved", ParamsDialog::DONT_SAVE, false, NO_GROUP)
        ->addParam("Pass", "manual_mode_passphrase", QString(), "")->secret()
        ->up()
        ->addParam("Top", "top", QVariant(2), 0, 9, 0);
    Recorder r;
    // An answer for the read-only row is offered on purpose: if the tree asked for it, the value
    // would change from 1 to 4 and the check below would fail.
    r.answers = {{"Params.info", "4"}, {"Params.manual_mode_passphrase", " s3cret"}, {"top", "9"}};
    EXPECT_TRUE(t.loadValues(r).isEmpty());
    // Loading covers more rows than saving: the DONT_SAVE row is asked for with a null key, and
    // the secret is taken from a file although it is not written to one. Its leading space has to
    // survive, since it is part of the passphrase.
    EXPECT_EQ(r.calls, QStringList({"load Params|<null>", "load Params|manual_mode_passphrase", "load top"}));
    EXPECT_EQ(t.value("Informative", "", 0), QVariant(1));
    EXPECT_EQ(t.value("Top", "", 0), QVariant(9));
    auto *pass = qobject_cast<QLineEdit *>(t.findChild<QWidget *>("Params.manual_mode_passphrase"));
    EXPECT_EQ(pass->text(), " s3cret");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
}

struct MisfitCase {
    const char *what;
    QString text;
    // True if loadValues() must accept the text without reporting it.
    bool fits;
};

TEST(ParamsTreeFiles, ValuesThatDoNotFitAreReportedByKeyAndLeftAlone)
{
    // Builds a new tree for every case, so a value accepted in one case cannot hide a failure in
    // the next.
    auto build = [](ParamsTree &t, QIntValidator &v) {
        t.addSection("Master", "Params", true)
            ->addParam("Spin", "spin", QVariant(5), 0, 255, 0)
            ->addParam("Dbl", "dbl", QVariant(1.5), 0, 10, 2)
            ->addParam("Check", "check", true, NO_GROUP)
            ->addParam("Combo", "combo", 1u, QStringList{"a", "b", "c"})
            ->addParam("Mask", "mask", QString("1a2b"), "HHHH")
            ->addParam("Valid", "valid", QString("12"), v)
            ->up();
    };
    // Each key is tried at its limits. The spin box ends at 255, so 256 is refused, not clamped as
    // changeValue() would do. The box with two decimals refuses 1.234 because it could show it
    // only rounded. The check box takes 2 but not -1, three choices allow the indexes 0 to 2, and
    // "HHHH" holds four hexadecimal digits, so "12345" is too long.
    const std::pair<const char *, std::vector<MisfitCase>> table[] = {
        {"Params.spin", {{"", "256", false}, {"", "1.5", false}, {"", "abc", false}, {"", "-1", false},
                         {"", "255", true}, {"", "+7", true}}},
        {"Params.dbl", {{"", "11", false}, {"", "x", false}, {"", "1.234", false}, {"", "nan", false},
                        {"", "9.99", true}, {"", "2", true}}},
        {"Params.check", {{"", "true", false}, {"", "-1", false}, {"", "0", true}, {"", "2", true}}},
        {"Params.combo", {{"", "3", false}, {"", "-1", false}, {"", "x", false}, {"", "2", true}}},
        {"Params.mask", {{"", "12345", false}, {"", "zz", false}, {"", "beef", true}}},
        {"Params.valid", {{"", "abc", false}, {"", "7", true}}},
    };
    for (const auto &[key, cases] : table) {
        for (const MisfitCase &c : cases) {
            QIntValidator v(0, 999);
            ParamsTree t;
            build(t, v);
            // Saving into a recorder gives a snapshot of all the rows. Comparing it with a second
            // one after the load shows that neither the refused row nor its neighbours changed.
            Recorder before;
            t.saveValues(before);
            Recorder r;
            // A single key gets an answer; the other rows receive their defaults back and must not
            // be reported.
            r.answers = {{key, c.text}};
            const QStringList misfits = t.loadValues(r);
            if (c.fits) {
                EXPECT_TRUE(misfits.isEmpty()) << key << " " << c.text.toStdString();
            } else {
                EXPECT_EQ(misfits, QStringList{key}) << c.text.toStdString();
                Recorder after;
                t.saveValues(after);
                EXPECT_EQ(after.calls, before.calls) << key << " " << c.text.toStdString(); // untouched
            }
        }
    }
}

TEST(ParamsTreeFiles, CheckBoxTakesAnyNonZeroNumber)
{
    ParamsTree t;
    t.addParam("C", "c", false, NO_GROUP);
    // The same tree is used throughout, and the order makes each load change the box: from
    // unchecked to 1, then to 0, then to 1 again.
    for (auto [text, want] : {std::pair<const char *, unsigned>{"2", 1u}, {"0", 0u}, {"1", 1u}}) {
        Recorder r;
        r.answers = {{"c", text}};
        t.loadValues(r);
        EXPECT_EQ(t.value("C", "", 9), QVariant(want)) << text;
    }
}

TEST(ParamsTreeNodes, RecordAndRestoreExpandedSections)
{
    ParamsTree t;
    t.addSection("A", true)->addParam("x", QVariant(1), 0, 9, 0)
        ->addSection("B", false)->addParam("y", QVariant(1), 0, 9, 0)->up()->up()
        ->addSection("Empty", true)->up()
        ->addParam("row", true, NO_GROUP)->asSection(true)->addParam("z", QVariant(1), 0, 9, 0);
    QList<ParamsTree::nodes> nodes;
    t.writeNodes(nodes);
    // "Empty" has no children and is left out. "row" counts, as asSection() gave it a child.
    ASSERT_EQ(nodes.size(), 3); // rows with children only; never the hidden row
    EXPECT_EQ(nodes[0].name, "A");
    EXPECT_EQ(nodes[0].expand, 1);
    EXPECT_EQ(nodes[1].name, "B");
    EXPECT_EQ(nodes[1].expand, 0);
    EXPECT_EQ(nodes[2].name, "row");

    // Entries are matched by label and applied in order, and a name without a row is ignored. "B"
    // must be recorded as open although its parent "A" is now closed.
    t.readNodes({{"A", 0}, {"B", 1}, {"nothing", 1}, {"row", 1}, {"row", 0}});
    // The list is filled anew, not appended to; otherwise index 0 would still show the old state
    // of "A".
    t.writeNodes(nodes);
    EXPECT_EQ(nodes[0].expand, 0);
    EXPECT_EQ(nodes[1].expand, 1);
    EXPECT_EQ(nodes[2].expand, 0); // a later entry overrides
}

TEST(ParamsTreeRows, HiddenRowAndRowHeight)
{
    ParamsTree t;
    // The tree holds one hidden row from the start, so code that counts top-level items has to
    // allow for it.
    EXPECT_EQ(t.topLevelItemCount(), 1);
    EXPECT_TRUE(t.topLevelItem(0)->isHidden());
    EXPECT_EQ(t.rowHeight(), 0);
    Recorder r;
    // The hidden row must not reach a file, in either direction.
    t.saveValues(r);
    t.loadValues(r);
    EXPECT_TRUE(r.calls.isEmpty());

    t.addParam("Row", QVariant(1), 0, 9, 0);
    t.show();
    EXPECT_GT(t.rowHeight(), 0);
    // Clearing removes the rows and their editors at once but leaves a hidden row in place, so the
    // tree is back in its starting state and can be filled again.
    t.clear();
    EXPECT_EQ(t.topLevelItemCount(), 1);
    EXPECT_EQ(t.rowHeight(), 0);
    EXPECT_FALSE(t.findChild<QWidget *>(".Row"));
    t.addParam("Again", QVariant(1), 0, 9, 0);
    EXPECT_EQ(t.insertionPoint(), t.invisibleRootItem());
    EXPECT_EQ(t.value("Again", "", 0), QVariant(1));
}

TEST(ParamsTreeBuild, ATwoLineLabelIsShownWhole)
{
    ParamsTree t;
    t.addSection("One line", "one", false)->up();
    // With uniform heights, Qt measures one row and uses that height for all, which is faster in
    // long trees. The setting holds until a label with a line break is added.
    EXPECT_TRUE(t.uniformRowHeights());
    t.addSection("Slave - ONLY IN STANDBY\nPLEASE TURN OFF THE DEVICE", "SlaveParams", false)->up();
    EXPECT_FALSE(t.uniformRowHeights()) << "rows of one height would cut its second line";
}

} // namespace
