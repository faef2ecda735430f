#ifndef ORVANE_SPECTRUM_TIME_UTILS_H
#define ORVANE_SPECTRUM_TIME_UTILS_H

// Blocks the calling thread for the given number of milliseconds (none when 0
// or negative).
void msSleep(int milliseconds);

#endif
