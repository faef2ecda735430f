#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_SILENCE_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_SILENCE_H

// A line that stays up but went silent (a serial adaptor whose cable was pulled,
// a radio link out of range), as the line itself says it, per command. A run
// reads it as the summaries and the QX-07 storage do, with the one reader of the
// rule (device/line_silence.h): two commands in a row unanswered, the in-step
// exchange included, whatever the run was reading; a run counts from its start,
// and its silence ends with it. A run or a record that ends with its last
// command unanswered asks the line once before it decides (decide()).
//
//     storeddata::Silence silence(p10.get());
//     ... if (!p10->stabLogRead(n, position, entry) && (!p10->online() || silence.decide())) { lost ...; break; }

#include "device/line_silence.h"

namespace storeddata {

using Silence = ::LineSilence;

} // namespace storeddata

#endif
