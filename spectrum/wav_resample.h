#ifndef ORVANE_SPECTRUM_WAV_RESAMPLE_H
#define ORVANE_SPECTRUM_WAV_RESAMPLE_H

#include <QDataStream>

namespace WAV {

// Largest converted data chunk resample() writes (about 25 minutes at 44.1 kHz).
constexpr unsigned long long kMaxOutputBytes = 64ull * 1024 * 1024;

// Converts an 8-bit mono PCM WAV file (canonical 44-byte header, one unsigned
// byte per sample) to `newRate` by linear interpolation. The header is copied
// with its RIFF size, sample rate, byte rate and data size updated; every other
// header byte is copied unchanged. A data size beyond the bytes present is
// taken as the bytes present. Raw bytes only: the streams' byte order does not
// matter.
//
// Returns false, writing nothing, when the input holds no complete header or the
// converted data would exceed kMaxOutputBytes; true otherwise (a failed write
// shows in the output stream's status).
bool resample(QDataStream &in, QDataStream &out, unsigned int newRate);

} // namespace WAV

#endif
