/*
 * Collects log lines in one static list, filled by take, which log_redirect installs. The
 * constructor empties the list and starts the redirection; the destructor ends it. Since all
 * instances share the list, a second one alive at the same time would empty the first's lines, and
 * its end would stop the capture for both.
 */
#ifndef ORVANE_TESTS_LINK_LOG_CAPTURE_H
#define ORVANE_TESTS_LINK_LOG_CAPTURE_H

// Every line the link library logs while a LogCapture lives, from any thread.

#include "link/log.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace linktest {

class LogCapture {
public:
    LogCapture()
    {
        std::lock_guard<std::mutex> g(lock());
        lines().clear();
        log_redirect(&LogCapture::take);
    }
    ~LogCapture() { log_redirect(nullptr); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // "MODULE: text" lines.
    std::vector<std::string> all() const
    {
        std::lock_guard<std::mutex> g(lock());
        std::vector<std::string> out;
        for (const auto &l : lines()) out.push_back(l.first + ": " + l.second);
        return out;
    }
    // A line of `module` holds `part`.
    bool contains(const std::string &module, const std::string &part) const
    {
        std::lock_guard<std::mutex> g(lock());
        for (const auto &l : lines())
            if (l.first == module && l.second.find(part) != std::string::npos) return true;
        return false;
    }
    bool contains(const std::string &text) const
    {
        // Goes through all(), which takes the mutex itself; locking it here as well would
        // deadlock, as std::mutex is not recursive.
        for (const std::string &l : all())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Adds no separator, so a search can match across the end of one line and the start of the
    // next.
    std::string joined() const
    {
        std::string s;
        for (const std::string &l : all()) s += l;
        return s;
    }

private:
    static std::mutex &lock()
    {
        static std::mutex m;
        return m;
    }
    // Module and text of each line.
    static std::vector<std::pair<std::string, std::string>> &lines()
    {
        static std::vector<std::pair<std::string, std::string>> v;
        return v;
    }
    static int take(const char *module, int, const char *text)
    {
        std::lock_guard<std::mutex> g(lock());
        // A null module or text is stored as empty, since a std::string cannot be built from null.
        lines().emplace_back(module ? module : "", text ? text : "");
        return 1;
    }
};

} // namespace linktest

#endif
