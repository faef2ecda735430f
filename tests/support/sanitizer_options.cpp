// Sanitizer settings of the test executables, read by the sanitizer runtimes at start.

extern "C" {

// The suite runs twice as many tests at once as there are cores, and a machine may run
// several suites side by side: with the runtime's 256 MB of freed memory held back per
// process, three suites need more memory than a 24 GB machine has, and it pages until
// tests of seconds run out of their time-outs. A quarter of it still catches a use
// after a free within the last 64 MB freed.
const char *__asan_default_options() { return "detect_leaks=1:strict_string_checks=1:quarantine_size_mb=64"; }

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
