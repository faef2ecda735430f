#include "link/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <mutex>

namespace {

struct log_level {
    char name[LOG_MODULE_NAME_MAX];
    char path[LOG_PATH_MAX];
    int print;
    FILE *file;
    int owner;
};

// The table is written only at start-up, but a lock keeps late additions from
// racing with connection threads that log.
std::mutex g_lock;
log_level levels[LOG_MAX_LEVELS];
int levels_num = 0;

FILE *error_fd = nullptr;
char error_fname[LOG_PATH_MAX];
int error_display = 1;
int log_num_errors = 0;

log_redirect_fn redirect_output = nullptr;
// A redirect set with log_redirect_levels hears only modules that have an entry.
bool redirect_all = true;

// What the last error on this thread said: a connection thread hands it on as the
// reason its transport did not open.
thread_local char t_last_error[LOG_LAST_ERROR_MAX];

void copy_text(char *dst, size_t cap, const char *src)
{
    if (!src) src = "";
    std::snprintf(dst, cap, "%s", src);
}

void format_time(char *buf, size_t cap)
{
    std::time_t now = std::time(nullptr);
    std::tm tmv;
    localtime_r(&now, &tmv);
    std::strftime(buf, cap, "%d/%m/%Y %H:%M:%S", &tmv);
}

// The C locale, for numbers that read the same whatever the machine's locale
// (the program's QApplication sets the C library's from the environment, and
// "%f" would then write a decimal comma under German). Null when it cannot be
// made: the thread's own locale stays.
locale_t c_locale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

int format_c(char *buf, size_t cap, const char *format, va_list ap)
{
    const locale_t c = c_locale();
    const locale_t old = c ? uselocale(c) : locale_t(0);
    const int n = std::vsnprintf(buf, cap, format, ap);
    if (c) uselocale(old);
    return n;
}

// Formats into buf; a message longer than the buffer is cut at its end.
void format_msg(char *buf, const char *format, va_list ap)
{
    int n = format_c(buf, LOG_MSG_BUF, format, ap);
    if (n < 0) buf[0] = 0;
}

FILE *open_log(const char *path, int append, bool newline_on_append)
{
    FILE *f = std::fopen(path, append ? "a" : "w");
    if (f && append && newline_on_append) {
        std::fputc('\n', f);
        std::fflush(f);
    }
    return f;
}

// The last entry with the module's name, or null. Called with g_lock held.
log_level *find_level(const char *module)
{
    if (!module) return nullptr;
    for (int i = levels_num - 1; i >= 0; --i)
        if (std::strcmp(levels[i].name, module) == 0) return &levels[i];
    return nullptr;
}

// Whether a line of the module would reach anything: a redirect that hears it,
// standard output or a file. Asked before the line is formatted, so that the
// analysis trace nobody shows costs next to nothing.
bool wanted(const char *module)
{
    if (!module) return true;
    std::lock_guard<std::mutex> g(g_lock);
    if (redirect_output && redirect_all) return true;
    const log_level *e = find_level(module);
    return e && (redirect_output || e->print || e->file);
}

void deliver(const char *module, bool timestamp, const char *text)
{
    int print = 1;
    log_redirect_fn redirect;
    {
        std::lock_guard<std::mutex> g(g_lock);
        redirect = redirect_output;
        if (module) {
            log_level *e = find_level(module);
            print = e ? e->print : 0;
            if (!e && !redirect_all) redirect = nullptr;
        }
    }
    const char *rest = text;
    int conn = log_split_conn(text, &rest);
    int taken = 0;
    if (redirect) taken = redirect(module ? module : "", conn, rest);
    if (!taken && print) {
        std::fputs(rest, stdout);
        std::fflush(stdout);
    }
    // Looked up under the lock, so that a file that log_close or log_reinit closed on
    // another thread is never written.
    std::lock_guard<std::mutex> g(g_lock);
    log_level *e = find_level(module);
    FILE *file = e ? e->file : nullptr;
    if (file) {
        if (timestamp) {
            char ts[64];
            format_time(ts, sizeof ts);
            std::fprintf(file, "%s ", ts);
        }
        std::fputs(rest, file);
        std::fflush(file);
    }
}

} // namespace

int log_format(char *buf, size_t cap, const char *format, ...)
{
    if (!buf || cap == 0) return -1;
    va_list ap;
    va_start(ap, format);
    const int n = format_c(buf, cap, format, ap);
    va_end(ap);
    if (n < 0) buf[0] = 0;
    return n;
}

int log_split_conn(const char *text, const char **rest)
{
    *rest = text;
    if (!text) return 0;
    char head[65];
    int i = 0;
    for (; i < 64 && text[i] && text[i] != ':'; ++i) head[i] = text[i];
    if (i >= 64 || text[i] != ':') return 0;
    head[i] = 0;
    int conn;
    char tail;
    // The whole head must read as one decimal number ("%d" skips leading blanks).
    if (std::sscanf(head, "%d%c", &conn, &tail) != 1) return 0;
    *rest = text + i + 1;
    return conn;
}

int log_wanted(const char *module) { return wanted(module) ? 1 : 0; }

void log_vwrite(const char *module, bool timestamp, const char *format, va_list ap)
{
    if (!wanted(module)) return;
    char buf[LOG_MSG_BUF];
    format_msg(buf, format, ap);
    deliver(module, timestamp, buf);
}

int log_write(const char *module, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    log_vwrite(module, true, format, ap);
    va_end(ap);
    return 0;
}

int log_append(const char *module, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    log_vwrite(module, false, format, ap);
    va_end(ap);
    return 0;
}

int log_error(const char *format, ...)
{
    char buf[LOG_MSG_BUF];
    va_list ap;
    va_start(ap, format);
    format_msg(buf, format, ap);
    va_end(ap);

    log_redirect_fn redirect;
    int display;
    {
        std::lock_guard<std::mutex> g(g_lock);
        ++log_num_errors;
        redirect = redirect_output;
        display = error_display;
    }
    const char *rest = buf;
    int conn = log_split_conn(buf, &rest);
    copy_text(t_last_error, sizeof t_last_error, rest);
    for (size_t n = std::strlen(t_last_error); n > 0 && (t_last_error[n - 1] == '\n' || t_last_error[n - 1] == '\r');)
        t_last_error[--n] = 0;
    int taken = 0;
    if (redirect) taken = redirect("ERROR", conn, rest);
    if (!taken && display) {
        std::fputs(rest, stderr);
        std::fflush(stderr);
    }
    std::lock_guard<std::mutex> g(g_lock);
    if (error_fd) {
        char ts[64];
        format_time(ts, sizeof ts);
        std::fprintf(error_fd, "%s:", ts);
        std::fputs(rest, error_fd);
        std::fflush(error_fd);
    }
    return 0;
}

int log_addlevel(const char *name, int use_file, int print, int append, const char *path)
{
    utils_unbuff();
    if (!path) path = "";
    FILE *file = nullptr;
    int owner = 0;
    bool shared = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (levels_num >= LOG_MAX_LEVELS) return -1;
        for (int i = 0; i < levels_num; ++i) {
            if (std::strcmp(levels[i].path, path) == 0) {
                file = levels[i].file;
                shared = true;
                break;
            }
        }
    }
    if (!file && use_file) {
        file = open_log(path, append, true);
        if (!file) {
            log_error("Error opening logfile '%s': %s\n", path, std::strerror(errno));
            return -1;
        }
        owner = 1;
        shared = false;
    }
    (void)shared;
    std::lock_guard<std::mutex> g(g_lock);
    if (levels_num >= LOG_MAX_LEVELS) {
        if (owner) std::fclose(file);
        return -1;
    }
    log_level &e = levels[levels_num++];
    copy_text(e.name, sizeof e.name, name);
    copy_text(e.path, sizeof e.path, path);
    e.print = print;
    e.file = file;
    e.owner = owner;
    return 0;
}

int log_setlevel(const char *name, int print)
{
    std::lock_guard<std::mutex> g(g_lock);
    for (int i = 0; i < levels_num; ++i) {
        if (std::strcmp(levels[i].name, name ? name : "") == 0) {
            levels[i].print = print;
            return 0;
        }
    }
    return -1;
}

int log_seterror(int use_file, int print, int append, const char *path)
{
    utils_unbuff();
    FILE *f = nullptr;
    if (use_file) {
        f = open_log(path ? path : "", append, false);
        if (!f) {
            log_error("Error opening logfile '%s': %s\n", path ? path : "", std::strerror(errno));
            return -1;
        }
    }
    std::lock_guard<std::mutex> g(g_lock);
    if (error_fd) std::fclose(error_fd);
    error_fd = f;
    error_display = print;
    copy_text(error_fname, sizeof error_fname, path);
    return 0;
}

void log_redirect(log_redirect_fn callback)
{
    std::lock_guard<std::mutex> g(g_lock);
    redirect_output = callback;
    redirect_all = true;
}

void log_redirect_levels(log_redirect_fn callback)
{
    std::lock_guard<std::mutex> g(g_lock);
    redirect_output = callback;
    redirect_all = false;
}

int log_close()
{
    std::lock_guard<std::mutex> g(g_lock);
    for (int i = 0; i < levels_num; ++i) {
        if (levels[i].owner && levels[i].file) std::fclose(levels[i].file);
    }
    for (int i = 0; i < levels_num; ++i) {
        levels[i].file = nullptr;
        levels[i].owner = 0;
    }
    if (error_fd) std::fclose(error_fd);
    error_fd = nullptr;
    return 0;
}

int log_reinit()
{
    std::unique_lock<std::mutex> g(g_lock);
    for (int i = 0; i < levels_num; ++i) {
        if (!levels[i].owner || !levels[i].file) continue;
        FILE *old = levels[i].file;
        std::fclose(old);
        FILE *f = std::fopen(levels[i].path, "a");
        // Entries sharing the file follow the owner to its new handle.
        for (int j = 0; j < levels_num; ++j)
            if (levels[j].file == old) levels[j].file = f;
        if (!f) {
            char path[LOG_PATH_MAX];
            copy_text(path, sizeof path, levels[i].path);
            levels[i].owner = 0;
            g.unlock();
            log_error("Error opening logfile '%s': %s\n", path, std::strerror(errno));
            return -1;
        }
    }
    if (error_fd) {
        std::fclose(error_fd);
        error_fd = std::fopen(error_fname, "a");
        if (!error_fd) {
            char path[LOG_PATH_MAX];
            copy_text(path, sizeof path, error_fname);
            g.unlock();
            log_error("Error opening logfile '%s': %s\n", path, std::strerror(errno));
            return -1;
        }
    }
    return 0;
}

void utils_unbuff() {}

void log_reset_for_tests()
{
    log_close();
    std::lock_guard<std::mutex> g(g_lock);
    levels_num = 0;
    redirect_output = nullptr;
    redirect_all = true;
    error_display = 1;
    error_fname[0] = 0;
    log_num_errors = 0;
}

const char *log_last_error() { return t_last_error; }

void log_clear_last_error() { t_last_error[0] = 0; }
