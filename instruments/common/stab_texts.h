#ifndef ORVANE_INSTRUMENTS_COMMON_STAB_TEXTS_H
#define ORVANE_INSTRUMENTS_COMMON_STAB_TEXTS_H

// The texts of a stored stabilisation: its result code and the bits of the
// peaks it found and stabilised on, as the handheld spectrometers' logs show them.

#include <QString>

namespace stabtexts {

// "Ok" for 0, "HV changed" for -1 ... "External change" for -9, and "Restored
// gamma gain from backup" for -10 where the instrument has that code; empty for
// any other. Translated in `context`.
QString resultText(int code, bool backupCode, const char *context);

// The set bits 0x001 to 0x400 in their order: the first one's name, each later
// one's after `separator` (0x020 reads "stab TH" first, "stab Th" later). Higher
// bits are ignored. `uranThorium` names bit 0x001 ("found U Th").
QString patternText(int pattern, const char *uranThorium, const char *separator);

} // namespace stabtexts

#endif
