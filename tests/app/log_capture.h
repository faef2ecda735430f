/*
 * Keeps each line the logger hands over as a pair of module and trimmed text in one process-wide
 * list, which is read back in logging order. The list and its mutex are static because the logger
 * gets a plain function pointer with no object behind it, so instances alive together would share
 * both the lines and the redirect.
 */
#ifndef ORVANE_TESTS_APP_LOG_CAPTURE_H
#define ORVANE_TESTS_APP_LOG_CAPTURE_H

// Collects the console lines logged while it lives, by channel, straight from the
// module logger (no pane needed).

#include "link/log.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <utility>
#include <vector>

namespace testsupport {

class LogCapture {
public:
    LogCapture()
    {
        // Lines of an earlier instance outlive it in the static list, so they go before the
        // redirect starts.
        clear();
        log_redirect(&LogCapture::take);
    }
    ~LogCapture() { log_redirect(nullptr); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines(const char *channel) const
    {
        std::lock_guard<std::mutex> g(lock());
        QStringList out;
        for (const auto &l : store())
            if (l.first == QLatin1String(channel)) out << l.second;
        return out;
    }
    QString all() const
    {
        std::lock_guard<std::mutex> g(lock());
        QStringList out;
        for (const auto &l : store()) out << l.first + QLatin1String(": ") + l.second;
        return out.join(QLatin1Char('\n'));
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(lock());
        store().clear();
    }

private:
    static int take(const char *module, int, const char *text)
    {
        // The logging thread may differ from the one reading the list.
        std::lock_guard<std::mutex> g(lock());
        store().emplace_back(QString::fromUtf8(module), QString::fromUtf8(text).trimmed());
        return 1;
    }
    static std::mutex &lock()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::pair<QString, QString>> &store()
    {
        static std::vector<std::pair<QString, QString>> s;
        return s;
    }
};

} // namespace testsupport

#endif
