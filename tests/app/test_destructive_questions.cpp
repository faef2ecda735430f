// Nothing is lost by one key. Every question before something is deleted, erased,
// purged or reset to its factory state, on every family's tab, pages and dialogs,
// refuses by default and on Escape. For every device type with a tab of its own,
// each command that may ask such a question is pressed from inside a running event
// loop, as an operator's click is, and the question is answered with Enter (or
// Escape), as a keyboard does: the instrument must then have received none of its
// generation's destructive commands, and every question the table names must have
// been met.
#include "app/device_panel.h"
#include "app/permissions.h"
#include "app/session_settings.h"
#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"
#include "tests/app/box_answerer.h"
#include "tests/app/family_session.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/registered_types.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_p4_entries.h"
#include "tests/sim/sim_qx07.h"
#include "tests/sim/sim_samples.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using familytest::commandNamed;
using familytest::Place;
using familytest::placesOf;
using familytest::show;
using paneltest::drain;

namespace {


// The commands that delete, erase, purge or reset, by device type.
std::vector<int> destructiveCodes(int type)
{
    switch (type) {
    case 2: return {1023};                               // VN-12: the linear look-up table
    case 4: return {8013, 8020, 1023, 8028, 8104, 8105}; // BW-3x: logs, their layout, the LUT, the library, identity
    case 6: return {8308};                               // HZ-4: the measure log
    case 12: return {8312, 8349, 8520, 8567};            // HZ-8: the handhelds' and its cloud records
    case 13: return {8206};                              // QX-07: records
    case 17: return {8025};                              // F77-A V2: its logs
    case 20: return {8220};                              // VN-19BG: records
    case 11:
    case 14:
    case 15:
    case 21:
    case 23: return {8312, 8349, 8520}; // handhelds: records, a method, the factory methods
    default: return {};
    }
}

// The device files whose writing erases, by device type: the VN-20's stabilisation log.
std::vector<std::string> destructiveFiles(int type)
{
    if (type == 9) return {"log/stab/clear"};
    return {};
}

// The questions each type must have put, as their texts.
QStringList expectedQuestions(int type)
{
    const QString records = "Do you really want to delete records?", purge = "Do you really want to purge records?";
    const QString method = "Do you really want to delete this measure method?\nThis action is not recoverable!!!\n";
    const QString factory =
        "Do you really to restore measure methods to factory defaults?\nAll methods will be deleted!";
    const QString lut = "The device LUT will be erased. Do you want to continue?";
    const QString selected = "Do you really want to delete the selected record?";
    switch (type) {
    case 2: return {lut};
    case 4:
        return {"Do you really want to delete profile log?", "Do you really want to delete stab log?", lut,
                "Changing log allocation will completely erase memory!\nWould you like to continue?",
                "The User nuclide library will be erased - MODEL"};
    case 6: return {"Do you really want to delete measure log?"};
    case 9: return {"Do you really want to erase the whole stabilization log on the instrument?"};
    case 11:
        return {purge, selected, "Do you really want to delete the selected user?",
                "Do you really want to delete all users?"};
    case 12:
        return {records,
                purge,
                selected,
                "Do you really want to delete the cloud records on the instrument?",
                "Do you really want to delete core log?",
                "Do you really want to delete all core logs?",
                method,
                "Do you really want to restore measure methods to factory defaults?\nAll methods will be deleted!"};
    case 13: return {"Do you really want to delete this record?", "Do you really want to delete all records?"};
    case 14:
        return {purge, factory, "Do you really want to delete the selected pallet?",
                "Do you really want to delete all pallets?"};
    case 15:
    case 21: return {records, purge, selected, method, factory};
    case 17: return {"Do you really want to delete all measurements?", "Do you really want to delete all stab logs?"};
    case 20:
    case 23: return {records, purge, selected}; // the VN-8 Mk2's method dialog (the HZ-8's) has no button on its tab
    default: return {};
    }
}

// What an instrument needs to offer every page that deletes: the BW-3x in standby
// with every log, a QX-07 record, the HZ-8 its core log.
void offerEverything(int type, orvsim::Instrument &in)
{
    if (type == 4) orvsim::installBw3x(in, orvsim::Bw3xSetup());
    if (type == 13) {
        orvsim::qx07::Measurement m;
        m.values = {1.0f};
        orvsim::qx07::addRecord(in, 0, orvsim::qx07::RecordBuilder(7).discrete(0, m));
    }
    if (type != 12) return;
    orvsim::installHz8(in);
    orvsim::Bytes &params = orvsim::handheldState(in).records[8201];
    if (params.size() < 30) return;
    orvsim::putU32(params, 26, 1); // core logs
}

// A session on the type's instrument in Master mode (the mode that shows every
// deletion), with everything offered.
struct Session : familytest::Session {
    explicit Session(int type)
        : familytest::Session(type, Permissions::MASTER, [type](orvsim::Instrument &in) { offerEverything(type, in); })
    {}
};

// Commands whose names say they may destroy something, and the linearisation that
// begins by erasing the look-up table.
bool mayDestroy(const QAbstractButton *b)
{
    static const QRegularExpression words(QStringLiteral("delet|purg|clear|eras|factory|^linearization$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(b->text()).hasMatch() || words.match(b->objectName()).hasMatch();
}

// The commands that may destroy something, each with the place it is pressed in.
std::vector<std::pair<Place, QAbstractButton *>> destructiveCommands(DeviceUI *tab)
{
    std::vector<std::pair<Place, QAbstractButton *>> out;
    QSet<QAbstractButton *> seen;
    for (const Place &p : placesOf(tab)) {
        show(p);
        for (QAbstractButton *b : p.root->findChildren<QAbstractButton *>()) {
            if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b)) continue;
            if (!b->isVisible() || !b->isEnabled() || !mayDestroy(b) || seen.contains(b)) continue;
            seen.insert(b);
            out.emplace_back(p, b);
        }
    }
    return out;
}

struct Question {
    QString title, text;
    bool refusesByDefault = false;
    bool refusesOnEscape = false;
};

// What a press brought: the questions met, in order.
struct Pressed {
    std::vector<Question> questions;
    bool timedOut = false;
};

bool refusing(QAbstractButton *b, QMessageBox *box)
{
    if (!b) return false;
    const auto which = box->standardButton(b);
    return which == QMessageBox::No || which == QMessageBox::Cancel;
}

bool isQuestion(QMessageBox *box)
{
    return (box->button(QMessageBox::Yes) && box->button(QMessageBox::No)) ||
           (box->button(QMessageBox::Ok) && box->button(QMessageBox::Cancel));
}

// Clicks `button` from inside a running event loop. Every question that shows gets
// `key`; `inDialog` sees the first other modal dialog (the one the command opens)
// and goes on in it; what opens after is backed out of. Returns once the command
// has returned and no window of it is open.
Pressed pressAnswering(QAbstractButton *button, Qt::Key key, const std::function<void(QDialog *)> &inDialog = {})
{
    Pressed out;
    bool dialogSeen = false;
    out.timedOut = !familytest::pressInLoop(button, [&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            if (!isQuestion(box)) {
                QTimer::singleShot(0, box, [box] { paneltest::backOut(box); });
                return;
            }
            Question q;
            q.title = box->windowTitle();
            q.text = box->text();
            q.refusesByDefault = refusing(box->defaultButton(), box);
            q.refusesOnEscape = refusing(box->escapeButton(), box);
            out.questions.push_back(q);
            QTimer::singleShot(0, box, [box, key] { testsupport::pressKey(box, key); });
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            const bool first = !dialogSeen;
            dialogSeen = true;
            if (first && inDialog)
                QTimer::singleShot(0, d, [d, inDialog] {
                    QPointer<QDialog> window(d);
                    inDialog(d);
                    // Done in it (what it asked has been answered): closed as the operator would.
                    if (window && window->isVisible()) window->reject();
                });
            else
                QTimer::singleShot(0, d, [d] { d->reject(); });
        }
    });
    return out;
}

int destructiveRequests(const orvsim::Simulator &sim, size_t from, int type)
{
    const std::vector<int> codes = destructiveCodes(type);
    const std::vector<std::string> files = destructiveFiles(type);
    const std::vector<orvsim::Request> all = sim.requests();
    int n = 0;
    for (size_t i = from; i < all.size(); ++i) {
        if (std::find(codes.begin(), codes.end(), all[i].code) != codes.end()) ++n;
        // A file operation naming an erasing file (its commit).
        const std::string payload(all[i].payload.begin(), all[i].payload.end());
        if (all[i].code == 8402)
            for (const std::string &f : files) n += payload.find(f) != std::string::npos;
    }
    return n;
}

// A question met by one press, and whether the instrument was spared.
struct Met {
    Question question;
    QString command;
    int destroyed = 0;
};

// The commands of the tab's own windows that ask before they destroy: what opens
// them from the tab and what is done in them.
struct Flow {
    const char *name;
    int type;
    const char *opens; // the tab's command that opens the window
    bool modal;        // a modal dialog (else one shown beside the tab)
    const char *asks;  // the window's button that asks (empty: `inDialog` does it all)
    std::function<void(QDialog *)> inDialog;
    std::function<void(Session &)> prepare;
};

// Ticks the first unticked row of a parameter page's "Model" section and presses OK.
void otherModelAndOk(QDialog *d)
{
    auto *tree = d->findChild<QTreeWidget *>();
    std::function<bool(QTreeWidgetItem *)> tick = [&](QTreeWidgetItem *at) {
        for (int k = 0; k < at->childCount(); ++k) {
            QTreeWidgetItem *c = at->child(k);
            if (at->text(0) == QLatin1String("Model")) {
                auto *box = qobject_cast<QCheckBox *>(tree->itemWidget(c, 1));
                if (box && box->isEnabled() && !box->isChecked()) {
                    box->click();
                    return true;
                }
            }
            if (tick(c)) return true;
        }
        return false;
    };
    if (tree) tick(tree->invisibleRootItem());
    if (auto *bb = d->findChild<QDialogButtonBox *>())
        if (QAbstractButton *ok = bb->button(QDialogButtonBox::Ok)) ok->click();
}

void clickChild(QDialog *d, const char *name)
{
    if (auto *b = d->findChild<QAbstractButton *>(QLatin1String(name))) b->click();
}

// Reads a list of the type's sample records onto its page and selects its first
// row, for the command that deletes the selected record.
std::function<void(Session &)> readAndSelect(int type, const char *read, const char *table)
{
    return [type, read, table](Session &s) {
        orvsim::fillSamples(s.sim, type);
        QAbstractButton *b = commandNamed(s.tab(), QString::fromLatin1(read));
        if (!b) {
            ADD_FAILURE() << "no " << read;
            return;
        }
        b->click();
        drain();
        auto *view = s.tab()->findChild<QTableView *>(QString::fromLatin1(table));
        if (!view || !view->model() || view->model()->rowCount() == 0) {
            ADD_FAILURE() << table << " holds no row to delete";
            return;
        }
        view->selectRow(0);
    };
}

const std::vector<Flow> &flows()
{
    static const std::vector<Flow> f = {
        {"Hz8DeleteMethod", 12, "Method calibration", false, "btn_delete_method", {}, {}},
        {"Hz8FactoryReset", 12, "Method calibration", false, "btn_factory_reset", {}, {}},
        {"Vn16DeleteMethod", 15, "Method calibration", false, "btn_delete_method", {}, {}},
        {"Vn16FactoryReset", 15, "Method calibration", false, "btn_factory_reset", {}, {}},
        {"Vn17DeleteMethod", 21, "Method calibration", false, "btn_delete_method", {}, {}},
        {"Vn17FactoryReset", 21, "Method calibration", false, "btn_factory_reset", {}, {}},
        {"Vn20aFactoryReset", 14, "Method calibration", false, "btn_factory_reset", {}, {}},
        {"Bw3xLogLayout",
         4,
         "Memory management",
         true,
         "",
         [](QDialog *d) { clickChild(d, "create_new_layout_btn"); },
         {}},
        {"Bw3xModel", 4, "Parameters", true, "", otherModelAndOk, {}},
        // "Delete record" of the shared stored-data page, on every family's.
        {"Pl2DeleteRecord",
         11,
         "btn_delete_survey",
         false,
         "",
         {},
         readAndSelect(11, "btn_read_survey", "table_survey_records")},
        {"Pl2DeleteUser", 11, "btn_delete_user", false, "", {}, readAndSelect(11, "btn_read_users", "table_users")},
        {"Hz8DeleteRecord",
         12,
         "btn_delete_survey",
         false,
         "",
         {},
         readAndSelect(12, "btn_read_survey", "table_survey_records")},
        {"Vn20aDeletePallet",
         14,
         "btn_delete_pallet",
         false,
         "",
         {},
         readAndSelect(14, "btn_read_pallets", "table_pallets_records")},
        {"Vn16DeleteRecord",
         15,
         "btn_delete_survey",
         false,
         "",
         {},
         readAndSelect(15, "btn_read_survey", "table_survey_records")},
        {"Vn19bgDeleteRecord",
         20,
         "btn_delete_survey",
         false,
         "",
         {},
         readAndSelect(20, "btn_read_survey", "table_survey_records")},
        {"Vn17DeleteRecord",
         21,
         "btn_delete_survey",
         false,
         "",
         {},
         readAndSelect(21, "btn_read_survey", "table_survey_records")},
        {"Vn8mk2DeleteRecord",
         23,
         "btn_delete_survey",
         false,
         "",
         {},
         readAndSelect(23, "btn_read_survey", "table_survey_records")},
        {"Qx07DeleteRecord",
         13,
         "delete_record_btn",
         false,
         "",
         {},
         [](Session &s) {
             QAbstractButton *read = commandNamed(s.tab(), "read_records_btn");
             if (read) read->click();
             drain();
             if (auto *table = s.tab()->findChild<QTableView *>(QStringLiteral("table")))
                 if (table->model() && table->model()->rowCount() > 0)
                     table->setCurrentIndex(table->model()->index(0, 0));
         }},
    };
    return f;
}

// Presses the flow's command in a fresh session and answers with `key`.
std::vector<Met> runFlow(const Flow &f, Qt::Key key)
{
    std::vector<Met> met;
    Session s(f.type);
    if (!s.open()) {
        ADD_FAILURE() << f.name << ": no connection";
        return met;
    }
    if (f.prepare) f.prepare(s);
    QAbstractButton *opens = commandNamed(s.tab(), QString::fromLatin1(f.opens));
    if (!opens) {
        ADD_FAILURE() << f.name << ": no command " << f.opens;
        return met;
    }
    const size_t from = s.sim.requests().size();
    if (qEnvironmentVariableIsSet("ORVANE_QUESTIONS_VERBOSE")) qDebug() << "flow" << f.name;
    Pressed p;
    if (f.modal || !*f.asks) {
        p = pressAnswering(opens, key, f.inDialog);
    } else {
        // A window beside the tab: open it, then press its button that asks.
        opens->click();
        drain();
        QDialog *window = nullptr;
        for (QDialog *d : s.tab()->findChildren<QDialog *>())
            if (d->isVisible() && !qobject_cast<QMessageBox *>(d)) window = d;
        if (!window) {
            ADD_FAILURE() << f.name << ": " << f.opens << " opened no window";
            return met;
        }
        auto *asks = window->findChild<QAbstractButton *>(QLatin1String(f.asks));
        if (!asks) {
            ADD_FAILURE() << f.name << ": no " << f.asks;
            return met;
        }
        p = pressAnswering(asks, key);
    }
    EXPECT_FALSE(p.timedOut) << f.name;
    if (qEnvironmentVariableIsSet("ORVANE_QUESTIONS_VERBOSE")) qDebug() << f.name << "questions" << p.questions.size();
    const int destroyed = destructiveRequests(s.sim, from, f.type);
    for (const Question &q : p.questions) met.push_back({q, QString::fromLatin1(f.name), destroyed});
    return met;
}

struct Case {
    int type;
    Qt::Key key;
};

class DestructiveQuestions : public paneltest::PanelTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
    void TearDown() override
    {
        SessionSettings::remove(Permissions::SESSION_KEY);
        paneltest::PanelTest::TearDown();
    }
};

TEST_P(DestructiveQuestions, OneKeyDestroysNothing)
{
    const Case c = GetParam();
    std::vector<Met> met;
    // Every command of the tab and its pages that may destroy something, each in a
    // fresh session.
    int commands = 0;
    {
        Session s(c.type);
        ASSERT_TRUE(s.open());
        commands = int(destructiveCommands(s.tab()).size());
    }
    for (int i = 0; i < commands; ++i) {
        Session s(c.type);
        ASSERT_TRUE(s.open());
        const auto list = destructiveCommands(s.tab());
        ASSERT_LT(i, int(list.size()));
        show(list[size_t(i)].first);
        QAbstractButton *b = list[size_t(i)].second;
        const QString name = b->text().isEmpty() ? b->objectName() : b->text();
        if (qEnvironmentVariableIsSet("ORVANE_QUESTIONS_VERBOSE")) qDebug() << "pressing" << name;
        const size_t from = s.sim.requests().size();
        const Pressed p = pressAnswering(b, c.key);
        EXPECT_FALSE(p.timedOut) << name.toStdString();
        const int destroyed = destructiveRequests(s.sim, from, c.type);
        if (p.questions.empty()) {
            EXPECT_EQ(destroyed, 0) << name.toStdString() << " destroyed without asking";
        }
        for (const Question &q : p.questions) met.push_back({q, name, destroyed});
    }
    for (const Flow &f : flows())
        if (f.type == c.type)
            for (const Met &m : runFlow(f, c.key)) met.push_back(m);

    QStringList texts;
    for (const Met &m : met) {
        SCOPED_TRACE(m.command.toStdString() + ": " + m.question.text.toStdString());
        texts << m.question.text;
        // A question that may destroy refuses by default and on Escape, and the key
        // destroyed nothing.
        EXPECT_TRUE(m.question.refusesByDefault);
        EXPECT_TRUE(m.question.refusesOnEscape);
        EXPECT_EQ(m.destroyed, 0);
    }
    for (const QString &want : expectedQuestions(c.type))
        EXPECT_TRUE(texts.contains(want))
            << "never asked: " << want.toStdString() << "\nasked: " << texts.join(" | ").toStdString();
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (int t : testsupport::registeredTabTypes())
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Escape}) out.push_back({t, k});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Types, DestructiveQuestions, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             return "type" + std::to_string(i.param.type) +
                                    (i.param.key == Qt::Key_Return ? "Enter" : "Escape");
                         });

} // namespace
