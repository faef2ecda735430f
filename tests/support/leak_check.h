#ifndef ORVANE_TESTS_SUPPORT_LEAK_CHECK_H
#define ORVANE_TESTS_SUPPORT_LEAK_CHECK_H

// Pauses LeakSanitizer while a library makes objects it never frees (the offscreen
// platform plugin's screens, made with the QApplication). Nothing in other builds.

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_LSAN 1
#endif
#endif
#ifdef ORVANE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

inline void pauseLeakCheck()
{
#ifdef ORVANE_LSAN
    __lsan_disable();
#endif
}

inline void resumeLeakCheck()
{
#ifdef ORVANE_LSAN
    __lsan_enable();
#endif
}

} // namespace testsupport

#endif
