#ifndef ORVANE_DEVICE_READ_WAIT_H
#define ORVANE_DEVICE_READ_WAIT_H

// Shared by the command sets (not a public interface).

#include "link/pxx_comm.h"

// The wait of a read the instrument may be asked for again: asking it twice changes
// nothing on it (no cursor or pointer moves, no flag clears, nothing starts), so on
// a line that turned slow the link asks it once more before its failure is told.
// A caller's 0 still only writes. Writes, erases, starts, commits, prepares and
// chunk reads that move a pointer keep the caller's wait.
inline int read_wait(int wait) { return wait ? PXX_WAIT_READ : PXX_NO_WAIT; }

#endif
