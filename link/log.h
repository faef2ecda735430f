#ifndef ORVANE_LINK_LOG_H
#define ORVANE_LINK_LOG_H

#include <cstdarg>
#include <cstddef>

// Module logger of the plain-C layers. Every message belongs to a named
// module; a leading "<number>:" is split off as the connection number.

typedef int (*log_redirect_fn)(const char *module, int conn, const char *text);

#define LOG_MODULE_NAME_MAX 20   // 19 characters and the terminator
#define LOG_PATH_MAX 256         // 255 characters and the terminator
#define LOG_MSG_BUF 10000
#define LOG_MAX_LEVELS 64
#define LOG_LAST_ERROR_MAX 256   // what log_last_error keeps, terminator included

int log_write(const char *module, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
int log_append(const char *module, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
int log_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

void log_vwrite(const char *module, bool timestamp, const char *format, va_list ap);

// snprintf in the C locale, as every log line is formatted: numbers read the
// same whatever the machine's locale. Returns what snprintf returns.
int log_format(char *buf, size_t cap, const char *format, ...) __attribute__((format(printf, 3, 4)));

// 1 when a line of the module would reach a redirect, standard output or a file,
// else 0 (log_write then returns without formatting). For callers that prepare
// texts of their own for the log.
int log_wanted(const char *module);

int log_addlevel(const char *name, int use_file, int print, int append, const char *path);
int log_setlevel(const char *name, int print);
int log_seterror(int use_file, int print, int append, const char *path);
// Every line, of any module, is offered to the callback first; a callback that
// returns non-zero has taken it (it is then not printed).
void log_redirect(log_redirect_fn callback);
// As log_redirect, for a callback that wants only the modules added with
// log_addlevel: lines of other modules are then not even formatted.
void log_redirect_levels(log_redirect_fn callback);
// The text of the last log_error on the calling thread since log_clear_last_error,
// without its connection number and line end, cut to LOG_LAST_ERROR_MAX - 1
// bytes; "" when there was none.
const char *log_last_error();
void log_clear_last_error();
int log_close();
int log_reinit();
void utils_unbuff();

// Splits a leading decimal connection number and colon off `text` (looking at
// the first 64 characters at most). Returns the number, or 0 with *rest = text.
int log_split_conn(const char *text, const char **rest);

// Restores the logger to its start state (tests only).
void log_reset_for_tests();

#endif
