#ifndef ORVANE_TESTS_SPECTRUM_SYNC_COUNTER_H
#define ORVANE_TESTS_SPECTRUM_SYNC_COUNTER_H

// Counts the syncs to disk (fsync, fdatasync) that the test executable makes,
// Qt's included: the executable's own definitions stand in for the C library's
// and pass each call on.

namespace synccounter {

int syncs();

} // namespace synccounter

#endif
