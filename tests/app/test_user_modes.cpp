/*
 * Tests how a passphrase selects a user mode and how that mode survives a restart. unlock() puts
 * the mode number into the session store, from which Permissions::current() reads it.
 * persistMode() turns it into a token in the settings that depends on the host name and on a key
 * file, and restoreMode() puts it back into the session if the token is valid. Most tests follow
 * that order, with restart() in between to empty the session.
 */
#include "app/console.h"
#include "app/passphrase.h"
#include "app/permissions.h"
#include "app/session_settings.h"
#include "tests/app/console_wait.h"
#include "tests/support/qt_test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Belongs to the session store; a test below checks that it does not appear in QSettings.
const char *kModeKey = "Application/Mode";

// Starts each test without settings, key file or session mode, and with an empty console pane.
class UserModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        // The key file lies outside the settings, so clearing them does not remove it. A key left
        // from an earlier test would let old tokens stay valid.
        QFile::remove(Passphrase::keyFilePath());
        SessionSettings::remove(kModeKey);
        Console::create(&pane);
        // The level is added once per process, while the console is attached anew in each test
        // because `pane` is a new widget.
        static bool registered = false;
        if (!registered) Console::addLevel("MAIN", Console::RED, Console::BOLD);
        registered = true;
    }
    // The session store outlives the fixture, so a mode left in it would reach the next test of
    // the process.
    void TearDown() override { SessionSettings::remove(kModeKey); }

    // Simulates the next start: the session store is empty and the settings are
    // read afresh from disk.
    void restart()
    {
        // Writes pending changes before the session is emptied, as a real program end would.
        QSettings().sync();
        SessionSettings::remove(kModeKey);
    }

    // Console lines may still be waiting as events; they are processed first, so the text is up to
    // date.
    QString mainLines()
    {
        drainEvents();
        return pane.toPlainText();
    }

    QTextEdit pane;
};

// The modes are ordered by their numbers 1, 2 and 4. A Permissions object made without an argument
// is USER.
TEST_F(UserModes, ComparisonsFollowTheNumericOrder)
{
    Permissions guru(Permissions::UBERGURU), master(Permissions::MASTER), user;
    EXPECT_TRUE(guru == Permissions::UBERGURU);
    EXPECT_TRUE(guru >= Permissions::MASTER);
    EXPECT_FALSE(master == Permissions::UBERGURU);
    EXPECT_TRUE(master >= Permissions::MASTER);
    EXPECT_TRUE(user < Permissions::MASTER);
    EXPECT_TRUE(user <= Permissions::USER);
    EXPECT_TRUE(guru > Permissions::MASTER);
    EXPECT_EQ(user.mode(), Permissions::USER);
}

// An absent value reads as 0, which is no mode, and still gives USER.
TEST_F(UserModes, CurrentReadsTheSessionStore)
{
    EXPECT_FALSE(SessionSettings::value(kModeKey, QVariant()).isValid());
    EXPECT_EQ(SessionSettings::value(kModeKey, QVariant()).toInt(), 0);
    EXPECT_EQ(Permissions::current().mode(), Permissions::USER);
    // The numbers are matched exactly and not as bit flags: 3 is not USER and MASTER together but
    // an unknown value, and unknown values fall back to USER.
    for (auto [stored, want] : std::initializer_list<std::pair<int, Permissions::Mode>>{
             {1, Permissions::USER}, {2, Permissions::MASTER}, {3, Permissions::USER},
             {4, Permissions::UBERGURU}, {8, Permissions::USER}}) {
        SessionSettings::setValue(kModeKey, stored);
        EXPECT_EQ(Permissions::current().mode(), want) << stored;
    }
}

// Another spelling of the key is another entry. The fallback 1 differs from the stored 2, so each
// result shows where it came from.
TEST_F(UserModes, SessionStoreIsFlatAndCaseSensitive)
{
    SessionSettings::setValue(kModeKey, 2);
    EXPECT_EQ(SessionSettings::value(kModeKey, 1).toInt(), 2);
    EXPECT_FALSE(SessionSettings::value("application/mode", QVariant()).isValid());
    EXPECT_FALSE(QSettings().contains(kModeKey)); // never reaches the native store
    SessionSettings::remove(kModeKey);
    EXPECT_EQ(SessionSettings::value(kModeKey, 1).toInt(), 1);
}

// The search goes from the widget up through its parents and stops at the first "perm" property. A
// null widget or a chain without the property gives USER.
TEST_F(UserModes, MyFindsTheNearestSnapshot)
{
    EXPECT_EQ(Permissions::my(nullptr).mode(), Permissions::USER);
    QWidget tab;
    QWidget page(&tab);
    QWidget field(&page);
    EXPECT_EQ(Permissions::my(&field).mode(), Permissions::USER);

    tab.setProperty("perm", QVariant::fromValue(Permissions(Permissions::MASTER)));
    EXPECT_EQ(Permissions::my(&field).mode(), Permissions::MASTER);
    page.setProperty("perm", QVariant::fromValue(Permissions(Permissions::UBERGURU)));
    // The tab still holds MASTER, so USER shows that the search ended at the page and did not go
    // on upwards.
    EXPECT_EQ(Permissions::my(&field).mode(), Permissions::UBERGURU);
    // A "perm" of another type decides too, as USER.
    page.setProperty("perm", QVariant(QStringLiteral("master")));
    EXPECT_EQ(Permissions::my(&field).mode(), Permissions::USER);
}

// An empty text or an empty key gives an empty result. Otherwise the length follows Base64: 6
// bytes make 8 characters, and 8 bytes make 12 with padding.
TEST_F(UserModes, LegacyEncodeEdgeCases)
{
    EXPECT_EQ(Passphrase::encode("abcdef", ""), "");
    EXPECT_EQ(Passphrase::encode("", "host"), "");
    EXPECT_EQ(Passphrase::encode("abcdef", "x").size(), 8);
    EXPECT_EQ(Passphrase::encode("abcdefgh", "host").size(), 12);
    // XOR with the repeated key, then Base64.
    EXPECT_EQ(Passphrase::encode("AB", "\x01"), QString::fromLatin1(QByteArray("@C").toBase64()));
}

// unlock() returns the number of the mode, stores it in the session and reports the switch on the
// console.
TEST_F(UserModes, DeliveredPhrasesUnlockTheirModes)
{
    struct Case {
        const char *phrase;
        int mode;
        const char *line;
        // UTF-8. The literal with the umlaut is split in two, because the hex escape would
        // otherwise take the following "be" as further digits.
        const char *shown;
    } cases[] = {
        {"vrix", 1, "Switched to 'USER' mode.", "User"},
        {"trelwich", 2, "Switched to 'MASTER' mode.", "Master"},
        {"glimmervatsen", 4, "Switched to 'UBERGURU' mode.", "\xC3\x9C" "berGuru"},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so a line from the previous one cannot satisfy the check.
        pane.clear();
        EXPECT_EQ(Passphrase::unlock(c.phrase), c.mode) << c.phrase;
        EXPECT_EQ(SessionSettings::value(kModeKey, QVariant()).toInt(), c.mode);
        EXPECT_TRUE(mainLines().contains(c.line)) << c.phrase;
        EXPECT_EQ(Permissions::displayName(c.mode), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(Permissions::displayName(3), "N/A");
}

// Starts in MASTER, so a wrong phrase that reset the mode to USER would be noticed. Blanks, case,
// a missing letter and a doubled phrase all count: the whole text must match exactly.
TEST_F(UserModes, WrongPhrasesChangeNothing)
{
    Passphrase::unlock("trelwich");
    for (const char *wrong : {"vrix ", "Vrix", " trelwich", "", "glimmervatse", "vrixvrix"}) {
        pane.clear();
        EXPECT_EQ(Passphrase::unlock(wrong), 0) << wrong;
        EXPECT_TRUE(mainLines().contains("wrong passphrase.")) << wrong;
        EXPECT_EQ(Permissions::current().mode(), Permissions::MASTER);
    }
}

TEST_F(UserModes, PhrasesAreSettingsKeptAsSaltedHashes)
{
    // A stored phrase replaces the default of that one mode, so the old phrase must stop working.
    Passphrase::setPhrase(Permissions::MASTER, "new master phrase");
    EXPECT_EQ(Passphrase::match("trelwich"), 0);
    EXPECT_EQ(Passphrase::match("new master phrase"), Permissions::MASTER);
    EXPECT_EQ(Passphrase::match("vrix"), Permissions::USER); // the others keep their defaults

    const QString stored = QSettings().value(Passphrase::settingsKey(Permissions::MASTER)).toString();
    EXPECT_FALSE(stored.contains("new master phrase"));
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$"));
    // The same phrase hashes differently each time (salted).
    EXPECT_NE(Passphrase::hashPhrase("x"), Passphrase::hashPhrase("x"));
    // The salt differs at each call, so checking must take it from the stored text and cannot
    // compare two fresh hashes.
    EXPECT_TRUE(Passphrase::verifyPhrase("x", Passphrase::hashPhrase("x")));
    // A damaged or clear-text setting unlocks nothing.
    for (const char *bad : {"trelwich", "pbkdf2-sha256$10000$AAAA$AAAA", "pbkdf2-sha256$0$c2FsdA==$",
                            "pbkdf2-sha256$99999999$c2FsdA==$heJtF29RwcpsUDdmJsPqF3gz6+ezoB+y5rv0vTNPM7c="}) {
        QSettings().setValue(Passphrase::settingsKey(Permissions::MASTER), bad);
        // The default phrase is tried on purpose: a damaged setting must not bring the default
        // back.
        EXPECT_EQ(Passphrase::match("trelwich"), 0) << bad;
    }
}

// Each round overwrites the token of the one before, so the second also shows that a later save
// wins.
TEST_F(UserModes, SavedModeSurvivesARestartOnTheSameHost)
{
    for (auto [phrase, mode] : {std::pair<const char *, int>{"trelwich", 2}, {"glimmervatsen", 4}}) {
        Passphrase::unlock(phrase);
        ASSERT_TRUE(Passphrase::persistMode("bench-7"));
        const QString token = QSettings().value(Passphrase::PRIVILEGES_KEY).toString();
        EXPECT_FALSE(token.isEmpty());
        restart();
        // USER before the restore proves that the mode below comes from the token and not from the
        // session.
        EXPECT_EQ(Permissions::current().mode(), Permissions::USER);
        EXPECT_EQ(Passphrase::restoreMode("bench-7"), mode);
        EXPECT_EQ(Permissions::current().mode(), mode);
    }
}

TEST_F(UserModes, TokenFailsOnAnotherHost)
{
    Passphrase::unlock("trelwich");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    restart();
    EXPECT_EQ(Passphrase::restoreMode("bench-8"), 0);
    EXPECT_EQ(Permissions::current().mode(), Permissions::USER);
    // A refused token leaves the session without an entry; USER is then what current() gives for
    // an absent value.
    EXPECT_FALSE(SessionSettings::value(kModeKey, QVariant()).isValid());
}

TEST_F(UserModes, TokenCannotBeForgedFromTheHostName)
{
    Passphrase::unlock("trelwich");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    // Kept to be tried again later, after the key has changed.
    const QString genuine = QSettings().value(Passphrase::PRIVILEGES_KEY).toString();

    // The old XOR form of any short word and the host name is refused.
    for (const char *word : {"corvex", "halvindr", "master", "uberguru"}) {
        QSettings().setValue(Passphrase::PRIVILEGES_KEY, Passphrase::encode(word, "bench-7"));
        restart();
        EXPECT_EQ(Passphrase::restoreMode("bench-7"), 0) << word;
    }
    // The token depends on this installation's key: another key, another token.
    QFile::remove(Passphrase::keyFilePath());
    // restart() emptied the session, and persistMode() would remove the token instead of writing
    // one without a mode above USER.
    Passphrase::unlock("trelwich");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    EXPECT_NE(QSettings().value(Passphrase::PRIVILEGES_KEY).toString(), genuine);
    // Puts the old token back: valid under the former key, it must be refused under the new one.
    QSettings().setValue(Passphrase::PRIVILEGES_KEY, genuine);
    restart();
    EXPECT_EQ(Passphrase::restoreMode("bench-7"), 0);

    // Without the key nothing is restored, even a token made with it before.
    Passphrase::unlock("trelwich");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    QFile::remove(Passphrase::keyFilePath());
    restart();
    EXPECT_EQ(Passphrase::restoreMode("bench-7"), 0);
}

// The key file exists only after the first save, so the test unlocks and saves before looking at
// it.
TEST_F(UserModes, InstallationKeyIsPrivateToTheOwner)
{
    Passphrase::unlock("trelwich");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    QFileInfo key(Passphrase::keyFilePath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Nothing in the settings file gives the phrases or the key away.
    QSettings().sync();
    QFile settings(QSettings().fileName());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_FALSE(text.contains("trelwich"));
    QFile keyFile(key.filePath());
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    // Trimmed, so a newline at the end of the key file cannot hide a match.
    EXPECT_FALSE(text.contains(keyFile.readAll().trimmed()));
}

// Saving returns true although it deletes the token: USER is the state without one, and an earlier
// MASTER token must not come back at the next start.
TEST_F(UserModes, SavingInUserModeRemovesTheToken)
{
    Passphrase::unlock("trelwich");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    ASSERT_TRUE(QSettings().contains(Passphrase::PRIVILEGES_KEY));
    Passphrase::unlock("vrix");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    EXPECT_FALSE(QSettings().contains(Passphrase::PRIVILEGES_KEY));
    restart();
    EXPECT_EQ(Passphrase::restoreMode("bench-7"), 0);

    // With no mode set at all the same holds.
    Passphrase::unlock("glimmervatsen");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    // Takes the mode away without unlocking USER, so persistMode() finds no value at all.
    SessionSettings::remove(kModeKey);
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    EXPECT_FALSE(QSettings().contains(Passphrase::PRIVILEGES_KEY));
}

// Goes from no token through plain text to a real token with one changed character; restoreMode()
// returns 0 each time.
TEST_F(UserModes, AbsentOrDamagedTokenGivesUser)
{
    EXPECT_EQ(Passphrase::restoreMode("bench-7"), 0);
    QSettings().setValue(Passphrase::PRIVILEGES_KEY, "not set");
    EXPECT_EQ(Passphrase::restoreMode("bench-7"), 0);
    Passphrase::unlock("trelwich");
    ASSERT_TRUE(Passphrase::persistMode("bench-7"));
    QString token = QSettings().value(Passphrase::PRIVILEGES_KEY).toString();
    // Picks a letter other than the present one, so the token surely changes whatever it holds.
    token[3] = token[3] == 'A' ? 'B' : 'A';
    QSettings().setValue(Passphrase::PRIVILEGES_KEY, token);
    // Empties the session, or the mode unlocked above would still be there when current() is
    // checked.
    restart();
    EXPECT_EQ(Passphrase::restoreMode("bench-7"), 0);
    EXPECT_EQ(Permissions::current().mode(), Permissions::USER);
}

} // namespace
