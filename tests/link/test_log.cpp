/*
 * Feeds lines to the log and checks where they come out: in the redirect callback, on stdout or in
 * a module's file. The fixture installs capture as the redirect before each test; it stores what
 * it is given in g_seen and answers with g_redirect_result, which a test sets to say whether the
 * line counts as taken. The log's levels and redirect are global state, so they are reset around
 * each test, and a test that needs another redirect sets it itself.
 */
#include "link/log.h"
#include "tests/support/foreign_locale.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds module and text as copies, so an entry can be checked after the callback has returned.
struct Captured {
    std::string module;
    int conn;
    std::string text;
};

std::vector<Captured> g_seen;
// With 0 the module's print flag still decides about stdout; with 1 the line is taken and stays
// off stdout. A module's file gets the line even when it is taken.
int g_redirect_result = 0;

// Appends without a lock, so it suits only tests that log from one thread at a time.
int capture(const char *module, int conn, const char *text)
{
    g_seen.push_back({module, conn, text});
    return g_redirect_result;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset also drops the redirect, so it has to come before log_redirect.
        log_reset_for_tests();
        g_seen.clear();
        g_redirect_result = 0;
        log_redirect(capture);
    }
    void TearDown() override { log_reset_for_tests(); }
};

TEST_F(LogTest, SplitsConnectionNumber)
{
    // The head before the colon counts as a connection number only if all of it reads as one.
    // Leading blanks and a minus sign are accepted; otherwise conn is 0 and the text keeps its
    // head, as with "12a:".
    struct Case {
        const char *text;
        int conn;
        const char *rest;
    } cases[] = {
        {"12:Comm thread started (id=12,ind=0).\n", 12, "Comm thread started (id=12,ind=0).\n"},
        {"NetBT socket connection error 'x': y\n", 0, "NetBT socket connection error 'x': y\n"},
        {"  7:padded", 7, "padded"},
        {"-3:negative", -3, "negative"},
        {"12a:not a number", 0, "12a:not a number"},
        {"no colon at all", 0, "no colon at all"},
        {":empty head", 0, ":empty head"},
    };
    for (const Case &c : cases) {
        g_seen.clear();
        // The number arrives through an argument, so the split has to work on the formatted text,
        // not on the format string.
        log_write("COMM", "%s", c.text);
        ASSERT_EQ(g_seen.size(), 1u) << c.text;
        EXPECT_EQ(g_seen[0].conn, c.conn) << c.text;
        EXPECT_EQ(g_seen[0].text, c.rest) << c.text;
        EXPECT_EQ(g_seen[0].module, "COMM");
    }
}

TEST_F(LogTest, ColonBeyondSixtyFourCharactersIsNotLookedFor)
{
    // 64 digits put the colon at the 65th character, one past the range searched, so even an
    // all-digit head stays in the text.
    std::string digits(64, '1');
    log_write("COMM", "%s:tail", digits.c_str());
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].conn, 0);
    EXPECT_EQ(g_seen[0].text, digits + ":tail");

    g_seen.clear();
    // This colon is within range, so the 0 comes from the head itself: blanks may lead the number,
    // as in "  7:padded", but not follow it.
    std::string within = "5" + std::string(62, ' ');  // 63 characters, colon is the 64th
    const char *rest = nullptr;
    EXPECT_EQ(log_split_conn((within + ":x").c_str(), &rest), 0)
        << "trailing blanks after the number do not read as one number";
}

TEST_F(LogTest, ErrorsGoThroughRedirectAsErrorModule)
{
    log_error("3:failed %d\n", 42);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].module, "ERROR");
    EXPECT_EQ(g_seen[0].conn, 3);
    EXPECT_EQ(g_seen[0].text, "failed 42\n");
}

TEST_F(LogTest, TakenMessageStaysOffStdoutButReachesFile)
{
    testsupport::TempDir dir;
    std::string path = dir.file("comm.log");
    // The three flags are: write to the file, print to stdout, keep what the file already holds.
    // Printing is on here, so an empty stdout can only be due to the redirect's 1.
    ASSERT_EQ(log_addlevel("COMM", 1, 1, 0, path.c_str()), 0);
    g_redirect_result = 1;
    testing::internal::CaptureStdout();
    log_write("COMM", "4:hello\n");
    log_append("COMM", "world\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    // The log still has the file open here, so both lines must have been flushed by the time their
    // calls returned.
    std::string file = testsupport::readFile(path);
    // The time-stamped line, then the appended text without a stamp.
    EXPECT_NE(file.find(" hello\n"), std::string::npos) << file;
    EXPECT_EQ(file.substr(file.size() - 6), "world\n");
    EXPECT_EQ(file.find("4:hello"), std::string::npos) << "the connection number is split off";
}

TEST_F(LogTest, PrintFlagDecidesStdoutWhenNotTaken)
{
    // g_redirect_result is still 0: capture sees all three lines but takes none, which leaves
    // stdout to the print flags.
    ASSERT_EQ(log_addlevel("MAIN", 0, 1, 0, ""), 0);
    ASSERT_EQ(log_addlevel("QUIET", 0, 0, 0, ""), 0);
    testing::internal::CaptureStdout();
    log_write("MAIN", "shown\n");
    log_write("QUIET", "hidden\n");
    log_write("UNKNOWN", "never added\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "shown\n");
    EXPECT_EQ(g_seen.size(), 3u) << "modules never added still reach the redirect";
    EXPECT_EQ(log_setlevel("QUIET", 1), 0);
    EXPECT_EQ(log_setlevel("MISSING", 1), -1);
}

// A line is formatted only when it would reach something: the check before the
// formatting must agree with where the line then goes.
TEST_F(LogTest, OnlyLinesThatReachSomethingAreFormatted)
{
    enum Redirect { None, All, Levels };
    // Quiet is a level with file and print both off. It still differs from Missing: under
    // log_redirect_levels a Quiet module's line reaches the callback, a Missing one's does not.
    enum Level { Missing, Printing, Quiet, ToFile };
    struct Case {
        Redirect redirect;
        Level level;
        bool wanted;
    } cases[] = {
        {None, Missing, false}, {None, Printing, true},  {None, Quiet, false},  {None, ToFile, true},
        {All, Missing, true},   {All, Printing, true},   {All, Quiet, true},    {All, ToFile, true},
        {Levels, Missing, false}, {Levels, Printing, true}, {Levels, Quiet, true}, {Levels, ToFile, true},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        const std::string what = "redirect " + std::to_string(c.redirect) + ", level " + std::to_string(c.level);
        log_reset_for_tests();
        g_seen.clear();
        g_redirect_result = 1;
        if (c.redirect == All) log_redirect(capture);
        if (c.redirect == Levels) log_redirect_levels(capture);
        const std::string path = dir.file("trace.log");
        // A file left by an earlier case would make reached true for a later one: {All, ToFile}
        // runs just before {Levels, Missing}, which expects nothing.
        std::remove(path.c_str());
        if (c.level == Printing) ASSERT_EQ(log_addlevel("TRACE", 0, 1, 0, ""), 0);
        if (c.level == Quiet) ASSERT_EQ(log_addlevel("TRACE", 0, 0, 0, ""), 0);
        if (c.level == ToFile) ASSERT_EQ(log_addlevel("TRACE", 1, 0, 0, path.c_str()), 0);

        // Asked before anything is written, then compared with what the two calls below really
        // reach, so the forecast and the routing are held to the same table.
        EXPECT_EQ(log_wanted("TRACE"), c.wanted ? 1 : 0) << what;
        testing::internal::CaptureStdout();
        log_write("TRACE", "2:line %d\n", 1);
        log_append("TRACE", "more\n");
        const std::string out = testing::internal::GetCapturedStdout();
        const bool reached = !g_seen.empty() || !out.empty() || !testsupport::readFile(path).empty();
        EXPECT_EQ(reached, c.wanted) << what;
        if (!g_seen.empty()) EXPECT_EQ(g_seen[0].text, "line 1\n") << what;
        // A null module is wanted in all twelve combinations, even with no redirect and no level.
        EXPECT_EQ(log_wanted(nullptr), 1) << what;
    }
    // Errors are always formatted and counted.
    log_reset_for_tests();
    g_seen.clear();
    // No level named ERROR is added, yet the line arrives, unlike TRACE in the {Levels, Missing}
    // case.
    log_redirect_levels(capture);
    log_error("failed\n");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].module, "ERROR");
}

TEST_F(LogTest, SamePathSharesOneFileClosedOnce)
{
    testsupport::TempDir dir;
    std::string path = dir.file("shared.log");
    ASSERT_EQ(log_addlevel("A", 1, 0, 0, path.c_str()), 0);
    ASSERT_EQ(log_addlevel("B", 1, 0, 0, path.c_str()), 0);
    log_write("A", "from a\n");
    log_write("B", "from b\n");
    EXPECT_EQ(log_close(), 0);  // a double fclose would abort under the sanitizers
    std::string file = testsupport::readFile(path);
    EXPECT_NE(file.find("from a"), std::string::npos);
    EXPECT_NE(file.find("from b"), std::string::npos);
}

TEST_F(LogTest, UnopenableFileIsReportedAndNotAdded)
{
    // The directory does not exist, so the open fails. The failure is itself logged as an error
    // line, which is why g_seen holds one entry.
    EXPECT_EQ(log_addlevel("BAD", 1, 1, 0, "/nonexistent-dir/x/y.log"), -1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].module, "ERROR");
    EXPECT_NE(g_seen[0].text.find("Error opening logfile '/nonexistent-dir/x/y.log'"), std::string::npos);
    // The -1 shows that the failed call left no level behind under this name.
    EXPECT_EQ(log_setlevel("BAD", 0), -1);
    EXPECT_EQ(log_seterror(1, 1, 0, "/nonexistent-dir/e.log"), -1);
}

TEST_F(LogTest, AppendAddsNewlineAndReinitReopens)
{
    testsupport::TempDir dir;
    std::string path = dir.file("a.log");
    // "old" has no line end, so a newline must go in before "new". After log_reinit the file
    // already ends in one, and no blank line may appear.
    ASSERT_TRUE(testsupport::writeFile(path, "old"));
    ASSERT_EQ(log_addlevel("A", 1, 0, 1, path.c_str()), 0);
    log_append("A", "new\n");
    EXPECT_EQ(testsupport::readFile(path), "old\nnew\n");
    EXPECT_EQ(log_reinit(), 0);
    log_append("A", "again\n");
    EXPECT_EQ(testsupport::readFile(path), "old\nnew\nagain\n");
}

TEST_F(LogTest, OverlongMessageIsCutNotOverrun)
{
    // Twice the buffer is cut to LOG_MSG_BUF - 1 characters, the last place being the terminating
    // null. With no colon in the text, the split takes nothing off the count.
    std::string big(LOG_MSG_BUF * 2, 'x');
    log_write("COMM", "%s", big.c_str());
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text.size(), size_t(LOG_MSG_BUF - 1));
}

TEST_F(LogTest, FilesReopenedOrClosedWhileOtherThreadsLog)
{
    testsupport::TempDir dir;
    std::string path = dir.file("busy.log");
    // capture appends to a plain vector, and two writers calling it at once would race.
    log_redirect(nullptr);
    ASSERT_EQ(log_addlevel("BUSY", 1, 0, 0, path.c_str()), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> lines{0};
    auto writer = [&] {
        for (int i = 0; !stop.load(); ++i) {
            log_write("BUSY", "%d:line %d\n", i % 7, i);
            ++lines;
        }
    };
    std::thread a(writer), b(writer);
    // At least 200 reopenings, and more until 1000 lines are logged; a fixed count alone could be
    // over before the writers had started.
    for (int i = 0; i < 200 || lines.load() < 1000; ++i) EXPECT_EQ(log_reinit(), 0);
    // Comes before stop is set, so that the writers are still logging while the file closes.
    log_close();  // a writer never writes into a closed file
    stop = true;
    a.join();
    b.join();
    EXPECT_NE(testsupport::readFile(path).find("line"), std::string::npos);
}

} // namespace

// The program's QApplication sets the C library's locale from the environment;
// a log line (and the file a module may write it to) still reads its numbers
// with a decimal point, as does every text formatted for the log.
TEST_F(LogTest, NumbersReadTheSameUnderADecimalComma)
{
    testsupport::CommaNumbers comma;
    ASSERT_TRUE(comma.ok()) << "the test locale of the build is missing (Debian package \"locales\")";
    char probe[16];
    // Proves that the comma locale is in force; without it the checks below would pass whatever
    // the log did.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the comma locale took";

    testsupport::TempDir dir;
    const std::string path = dir.file("lin.log");
    ASSERT_EQ(log_addlevel("LIN", 1, 0, 0, path.c_str()), 0);
    log_write("LIN", "y = %+f*x%+f gain %.2f%% %g\n", 1.25, -0.5, 99.5, 0.125);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text, "y = +1.250000*x-0.500000 gain 99.50% 0.125\n");
    log_close();
    EXPECT_NE(testsupport::readFile(path).find("y = +1.250000*x-0.500000 gain 99.50% 0.125\n"), std::string::npos);

    char text[16];
    EXPECT_EQ(log_format(text, sizeof text, "%.1f", 661.66), 5);
    EXPECT_STREQ(text, "661.7");
    // A size of 4 holds "1.5" and the null, while the result is the uncut length of "1.500", 5.
    EXPECT_EQ(log_format(text, 4, "%.3f", 1.5), 5) << "cut as snprintf cuts";
    EXPECT_STREQ(text, "1.5");
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the thread's own locale is back";
}
