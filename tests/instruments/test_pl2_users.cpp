// The PL-2 instrument users on a simulated PL-2: the list, creating and editing a
// user through the edit area (the bytes of 8460), refusals, and the password,
// which appears nowhere but in the masked field.
#include "tests/instruments/pl2_records_fixture.h"

#include "tests/instruments/note_recorder.h"
#include "tests/sim/sim_samples.h"
#include "tests/spectrum/qstring_print.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using orvsim::Bytes;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The 108-byte record the console should send.
Bytes userBytes(uint32_t id, uint32_t operation, const std::string &name, const std::string &phone,
                const std::string &password)
{
    // The id is at 0, then come three text fields of 32 bytes at 8, 40 and 72 and the operation at
    // 104, which ends at 108. Starting from zeros pads short texts and leaves bytes 4 to 7 at
    // zero.
    Bytes b(108, 0);
    orvsim::putU32(b, 0, id);
    // The cap keeps a long text from running into the next field. It counts bytes, so a text with
    // longer characters has to be cut at a character by the caller. A text of exactly 32 bytes has
    // no zero after it.
    std::memcpy(b.data() + 8, name.data(), std::min<size_t>(32, name.size()));
    std::memcpy(b.data() + 40, phone.data(), std::min<size_t>(32, phone.size()));
    std::memcpy(b.data() + 72, password.data(), std::min<size_t>(32, password.size()));
    // The tests use 0 for creating a user and 1 for modifying one.
    orvsim::putU32(b, 104, operation);
    return b;
}

// Opens the page with two users in the instrument, and reaches the edit area through its three
// text fields. The tests press the page's buttons and compare the 8460 requests since a mark()
// with userBytes().
class Pl2Users : public pl2test::Pl2Records {
protected:
    bool openUsers()
    {
        return openWith(
            [](orvsim::HandheldStore &s) {
                orvsim::pl2::addUser(s, 1, {"Field Officer", "+44 20 7946 0011", ""});
                orvsim::pl2::addUser(s, 2, {"Duty Chemist", "", ""});
            },
            "tab_5");
    }
    QLineEdit *name() const { return w<QLineEdit>("text_user_name"); }
    QLineEdit *phone() const { return w<QLineEdit>("text_phone"); }
    QLineEdit *password() const { return w<QLineEdit>("text_password"); }
    bool idle() const
    {
        // The list's commands and the edit area take turns, so idle means that the first frame is
        // enabled and the second is not. Checking one of them alone would miss a page where both
        // are open.
        return w("frame_btn_users")->isEnabled() && !w("frame_update_users")->isEnabled();
    }
    // The last user record sent.
    std::vector<orvsim::Request> sent(size_t from) const { return requestsSince(from, 8460); }
    void selectUser(int id)
    {
        // Users are picked by id because the newest stands on top: with users 1 and 2, id 1 is in
        // row 1. The list has to be read first, or there is no row to find.
        const QStringList ids = column("table_users", 0);
        w<QTableView>("table_users")->selectRow(ids.indexOf(QString::number(id)));
    }
};

TEST_F(Pl2Users, CreatingAUserSendsItsRecordAndTheListShowsIt)
{
    ASSERT_TRUE(openUsers());
    EXPECT_TRUE(press("btn_read_users").isEmpty());
    // The columns are id, name and phone, with the highest id first. There is no column for the
    // password.
    EXPECT_EQ(table("table_users"), (QList<QStringList>{{"2", "Duty Chemist", ""}, {"1", "Field Officer", "+44 20 7946 0011"}}));
    EXPECT_TRUE(idle());
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);

    press("btn_create_user");
    EXPECT_FALSE(w("frame_btn_users")->isEnabled());
    EXPECT_TRUE(w("frame_update_users")->isEnabled());
    // The same button sends new and changed users, and its text tells which of the two is under
    // way.
    EXPECT_EQ(w<QPushButton>("btn_update_user")->text(), "Create user");
    // 32 characters of which some take two bytes: cut before the character that would not fit.
    const QString longName = QString::fromUtf8("\xc3\x9c" "ber-Ma\xc3\x9f" "stab Kr\xc3\xb6" "ger Gr\xc3\xbc" "n Ostseew");
    // The length is in characters, and four of them take two bytes, which makes 36 bytes. A limit
    // counted in characters would let the whole name through. The literal is split after each
    // escape because a hex escape also swallows following letters such as the b of "ber".
    ASSERT_EQ(longName.size(), 32);
    name()->setText(longName);
    phone()->setText("555-0199");
    password()->setText("pW#sentinel-typed");
    size_t from = mark();
    EXPECT_TRUE(press("btn_update_user").isEmpty());
    auto s = sent(from);
    ASSERT_EQ(s.size(), 1u);
    const std::string utf8 = longName.toStdString();
    ASSERT_GT(utf8.size(), 32u);
    // While the first byte left out is a continuation byte (10xxxxxx), the loop takes one more
    // byte off, so no character is cut in half. Here the 33rd byte is the plain "s" after "Ost",
    // so all 32 bytes stay.
    std::string cut = utf8.substr(0, 32);
    while (!cut.empty() && (uint8_t(utf8[cut.size()]) & 0xC0) == 0x80) cut.pop_back();
    // A new user goes out with id 0, and the instrument gives the number: the list read below
    // shows this one as 3.
    EXPECT_EQ(s[0].payload, userBytes(0, 0, cut, "555-0199", "pW#sentinel-typed"));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(name()->text().isEmpty() && phone()->text().isEmpty() && password()->text().isEmpty());

    // Created with empty texts: all zero but the operation word.
    press("btn_create_user");
    from = mark();
    press("btn_update_user");
    s = sent(from);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].payload, userBytes(0, 0, "", "", ""));

    press("btn_read_users");
    EXPECT_THAT(column("table_users", 0), ElementsAre("4", "3", "2", "1"));
    // Row 0 is user 4 with the empty texts, so the long name of user 3 is in row 1. It comes back
    // exactly as it was cut.
    EXPECT_EQ(cell("table_users", 1, 1), QString::fromStdString(cut));
    EXPECT_EQ(cell("table_users", 1, 2), "555-0199");
}

TEST_F(Pl2Users, EditingLoadsThePasswordMaskedAndSendsTheModifiedUser)
{
    ASSERT_TRUE(openUsers());
    press("btn_read_users");
    size_t from = mark();
    press("btn_edit_user");
    EXPECT_TRUE(idle()) << "no row selected: nothing happens";
    // Not even a read goes out when no row is selected.
    EXPECT_TRUE(prepared(P11_KIND_USER, from).empty());

    selectUser(1);
    from = mark();
    press("btn_edit_user");
    // The table has no password, so editing fetches the user's whole record from the instrument,
    // and only that of the selected id.
    EXPECT_THAT(prepared(P11_KIND_USER, from), ElementsAre(1u));
    EXPECT_EQ(page()->userEdit(), PL2Data::UserModifying);
    EXPECT_EQ(page()->editedUserId(), 1);
    EXPECT_EQ(w<QPushButton>("btn_update_user")->text(), "Modify user");
    EXPECT_EQ(name()->text(), "Field Officer");
    EXPECT_EQ(phone()->text(), "+44 20 7946 0011");
    EXPECT_EQ(password()->text(), QString::fromStdString(orvsim::pl2::passwordOf(1)));
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    // The field holds the real password, as it has to be sent back, but shows something else in
    // its place.
    EXPECT_NE(password()->displayText(), password()->text());
    EXPECT_FALSE(w("frame_btn_users")->isEnabled());

    phone()->setText("+44 20 7946 0999");
    from = mark();
    press("btn_update_user");
    auto s = sent(from);
    ASSERT_EQ(s.size(), 1u);
    // The request carries the whole record, not just the changed phone. The password goes back as
    // it was loaded; without the loading above, changing a phone number would send an empty one.
    EXPECT_EQ(s[0].payload, userBytes(1, 1, "Field Officer", "+44 20 7946 0999", orvsim::pl2::passwordOf(1)));
    EXPECT_TRUE(idle());
    // The password does not stay in the field once it has been sent.
    EXPECT_TRUE(password()->text().isEmpty());
    EXPECT_EQ(cell("table_users", 1, 2), "+44 20 7946 0011") << "the table shows the old values until read";
    press("btn_read_users");
    EXPECT_EQ(cell("table_users", 1, 2), "+44 20 7946 0999");
}

// "Create user" and "Edit user" lead back without a word to the instrument: Cancel
// sends nothing, empties the fields and offers the list's commands again.
TEST_F(Pl2Users, CancelLeavesCreatingAndEditingWithoutSendingAnything)
{
    ASSERT_TRUE(openUsers());
    press("btn_read_users");
    for (const char *start : {"btn_create_user", "btn_edit_user"}) {
        SCOPED_TRACE(start);
        // Editing needs a selected row, while creating does not mind one, so both passes can share
        // the step.
        selectUser(1);
        press(start);
        ASSERT_FALSE(idle());
        EXPECT_TRUE(w<QPushButton>("btn_cancel_user")->isEnabled());
        // Text is typed over whatever the start button put there, so that the emptying after
        // Cancel can be seen in both passes.
        name()->setText("Typed by accident");
        password()->setText("pW#never-sent");
        const size_t from = mark();
        EXPECT_TRUE(press("btn_cancel_user").isEmpty());
        // Gives a request that was merely queued the time to go out before the checks that there
        // is none.
        QTest::qWait(50);
        EXPECT_TRUE(sent(from).empty());
        // Stronger than the line above: no request of any code went out, not just no user record.
        EXPECT_TRUE(codesSince(from).empty());
        EXPECT_TRUE(idle());
        EXPECT_EQ(page()->userEdit(), PL2Data::UserIdle);
        EXPECT_EQ(page()->editedUserId(), 0);
        EXPECT_TRUE(name()->text().isEmpty() && phone()->text().isEmpty() && password()->text().isEmpty());
    }
    // The next creation starts from empty fields and sends what is typed then.
    press("btn_create_user");
    name()->setText("Night Shift");
    const size_t from = mark();
    press("btn_update_user");
    const auto s = sent(from);
    ASSERT_EQ(s.size(), 1u);
    // Only the name was typed, so the empty phone and password also show that nothing from the
    // cancelled edits was carried over.
    EXPECT_EQ(s[0].payload, userBytes(0, 0, "Night Shift", "", ""));
}

TEST_F(Pl2Users, ARefusedReadStaysIdleAndARefusedSendKeepsNameAndPhone)
{
    ASSERT_TRUE(openUsers());
    press("btn_read_users");
    selectUser(2);
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0});
    // The refusal hits the request that prepares the read, so the page gets no record and does not
    // enter the edit area.
    press("btn_edit_user");
    ASSERT_EQ(lastBoxes.size(), 1);
    EXPECT_EQ(lastBoxes[0].title, "Database error");
    EXPECT_EQ(lastBoxes[0].text, "Could not read user!");
    EXPECT_TRUE(idle());
    EXPECT_TRUE(name()->text().isEmpty());

    press("btn_create_user");
    name()->setText("Night Shift");
    phone()->setText("0100");
    password()->setText("pW#sentinel-refused");
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8460, 0});
    press("btn_update_user");
    ASSERT_EQ(lastBoxes.size(), 1);
    EXPECT_EQ(lastBoxes[0].title, "Database error");
    EXPECT_EQ(lastBoxes[0].text, "Could not save user!");
    // Also after a refused send the edit area closes, and the list's commands are offered again.
    EXPECT_TRUE(idle());
    EXPECT_EQ(name()->text(), "Night Shift");
    EXPECT_EQ(phone()->text(), "0100");
    // The name and the phone stay so that they need not be typed again, but the password is
    // dropped as after a successful send.
    EXPECT_TRUE(password()->text().isEmpty());

    // The instrument refuses to modify a user it does not hold.
    store([](orvsim::HandheldStore &s) { s.lists[P11_LIST_USERS] = {2}; });
    // The table still shows the rows read at the beginning, since a change in the store reaches it
    // only with the next read.
    selectUser(2);
    press("btn_edit_user");
    // User 2 leaves the instrument's list between the reading and the sending. The simulator
    // refuses the change by itself this time, without a planted fault.
    store([](orvsim::HandheldStore &s) { s.lists[P11_LIST_USERS] = {1}; });
    press("btn_update_user");
    ASSERT_EQ(lastBoxes.size(), 1);
    EXPECT_EQ(lastBoxes[0].text, "Could not save user!");
}

// ---- The password nowhere --------------------------------------------------------------

TEST_F(Pl2Users, NoPasswordReachesTheTablesTheConsoleTheFilesOrTheSettings)
{
    // The records lead to a user: the identify records name metadata 80, which belongs to user 1,
    // and the first-respond record points to identify 70. Saving and showing them therefore
    // involves a user whose record also holds a password.
    ASSERT_TRUE(openWith(
        [](orvsim::HandheldStore &s) {
            orvsim::pl2::addUser(s, 1, {"Field Officer", "0100", ""});
            orvsim::pl2::addUser(s, 2, {"", "", ""});
            orvsim::pl2::Identify r;
            r.metadataId = 80;
            orvsim::pl2::addIdentify(s, 10, r);
            orvsim::pl2::addIdentify(s, 70, r, false);
            orvsim::pl2::addMetadata(s, 80, 1, "1 m", "");
            orvsim::pl2::addFirstRespond(s, 90, 0, 70, 70, 70);
        },
        "tab_5"));
    // Capturing starts before the first press, so all that the steps below write is searched.
    testsupport::LogCapture log;
    testsupport::TempDir out;
    // Both users are loaded and sent back, so their passwords pass through the page in both
    // directions before anything is searched.
    press("btn_read_users");
    selectUser(1);
    press("btn_edit_user");
    press("btn_update_user");
    selectUser(2);
    press("btn_edit_user");
    press("btn_update_user");
    showTab("tab_identify");
    press("btn_save_identify", {q(out.path())}, {"XML file (Ansi N42)"});
    showTab("tab_first_respond");
    press("btn_read_ident_spect");
    clickRow("table_ident_spect_records", 0);
    press("btn_save_ident_spect", {q(out.path())});
    // Without this count the loop over the files could pass on an empty directory.
    ASSERT_EQ(filesUnder(q(out.path())).size(), 3);

    // The checks below search for this one marker, so they mean something only as long as the
    // simulator's passwords contain it.
    const QByteArray sentinel(orvsim::pl2::kPasswordSentinel);
    for (const QString &file : filesUnder(q(out.path())))
        EXPECT_FALSE(bytes(file).contains(sentinel)) << file.toStdString();
    EXPECT_FALSE(log.all().toUtf8().contains(sentinel));
    // QSettings writes to its file with a delay. Syncing first makes sure that the file read next
    // holds the latest values.
    QSettings().sync();
    EXPECT_FALSE(bytes(QSettings().fileName()).contains(sentinel));
    for (QTableView *t : page()->findChildren<QTableView *>()) {
        QAbstractItemModel *m = PL2Data::modelOf(t);
        // The test for m skips a table that has no model. The others are searched cell by cell,
        // whether or not their page is in front.
        for (int r = 0; m && r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                EXPECT_FALSE(m->index(r, c).data().toString().contains(sentinel)) << t->objectName().toStdString();
    }
    // The name was found through the metadata, so the search above ran with user data on the page
    // and not over empty tables.
    EXPECT_EQ(table("table_ident_spect_meta_data")[0], (QStringList{"User name", "Field Officer"}));
}

// ---- orvane-sim's PL-2 ---------------------------------------------------------------

TEST_F(Pl2Users, TheSampleInstrumentHoldsRecordsOfEveryKindAndANote)
{
    ASSERT_TRUE(openWith({}, "tab_identify"));
    // The samples come after the page is open, so the rows counted below are there because of the
    // read buttons.
    orvsim::fillSamples(*sim, 11);
    // Each row names a page, its read button and the table that the button fills, so a new kind of
    // record needs one more row here.
    const struct {
        const char *page, *read, *table;
    } tabs[] = {{"tab_identify", "btn_read_identify", "table_identify_records"},
                {"tab_survey", "btn_read_survey", "table_survey_records"},
                {"tab_alarms", "btn_read_alarms", "table_alarms_records"},
                {"tab", "btn_read_stab", "table_stab_records"},
                {"tab_4", "btn_read_calib", "table_calib_records"},
                {"tab_logs", "btn_read_logs", "table_logs_records"},
                {"tab_5", "btn_read_users", "table_users"},
                {"tab_first_respond", "btn_read_ident_spect", "table_ident_spect_records"}};
    // All eight tabs in view down the page's side, none behind a scroll arrow.
    QTabBar *bar = w<QTabWidget>("tab_data")->tabBar();
    // A tab that had been scrolled away would have its rectangle outside the bar's.
    for (int i = 0; i < bar->count(); ++i) EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << i;
    for (const auto &t : tabs) {
        showTab(t.page);
        EXPECT_TRUE(press(t.read).isEmpty()) << t.read;
        EXPECT_GT(rows(t.table), 0) << t.table;
    }
    // This relies on the loop having ended on the first-respond page, with its list read. Clicking
    // a record fills the metadata table beside it.
    clickRow("table_ident_spect_records", 0);
    EXPECT_EQ(rows("table_ident_spect_meta_data"), 4);
    showTab("tab_identify");
    // The recorder has to exist before the click so that it receives the note.
    testsupport::NoteRecorder recorder;
    // The play button sits in column 3 of the last row, the record that has the note. A cell
    // without a button would give null and end the test at the check below.
    auto *play = qobject_cast<QPushButton *>(indexWidget("table_identify_records", rows("table_identify_records") - 1, 3));
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(recorder.played.size(), 1u);
}

} // namespace
