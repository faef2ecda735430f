// Sanitizer settings of the test executables, read by the sanitizer runtimes at start.

extern "C" {

const char *__asan_default_options() { return "detect_leaks=1:strict_string_checks=1"; }

const char *__ubsan_default_options() { return "print_stacktrace=1"; }

// Leaks inside system libraries that the tests cannot free.
const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libxkbcommon\n"
           "leak:libqoffscreen.so\n"
           // glibc's newlocale keeps the search path it made of LOCPATH (a library
           // calls it while loading, before main), set when a run takes its
           // locales from a folder of its own.
           "leak:__argz_add_sep\n";
}
}
