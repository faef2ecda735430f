#ifndef ORVANE_TESTS_APP_PICKED_READS_H
#define ORVANE_TESTS_APP_PICKED_READS_H

// What the console does with the files the picked-file table gives it, as the
// system sees it: the test executable's own open and read functions stand in for
// the C library's (Qt's calls included) and pass each call on, noting the bytes
// read from a watched file and an open of a watched named pipe that waits for a
// writer, whichever reader and thread make them.

#include <string>

namespace pickedreads {

// Watches the file at `path` (a disk image, a named pipe, a device) from now on.
void watch(const std::string &path);

// Counts afresh: the bytes read so far, and whether a read was cut.
void restart();

// The bytes read from the watched files since restart().
long long bytesRead();

// A read that ran far past any bound reads the end of the file from then on, so
// that a reader of a device that never ends returns and the row fails instead
// of taking the machine's memory. True when that happened since restart().
bool cut();

// The watched pipe that an open now waits in (an open without O_NONBLOCK, which
// waits for a writer); empty when none does.
std::string openWaitingOn();

} // namespace pickedreads

#endif
