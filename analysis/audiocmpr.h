#ifndef ORVANE_ANALYSIS_AUDIOCMPR_H
#define ORVANE_ANALYSIS_AUDIOCMPR_H

// Voice-note decoder: the instruments store voice notes as Ogg Vorbis files;
// the consoles turn them into 16-bit PCM WAV files to play or export.

// Decodes the first logical Vorbis stream of ogg_path into wav_path. With wav
// non-zero the output is a WAV file (44-byte header stating the stream's own
// channel count and sample rate, interleaved signed 16-bit little-endian
// samples); with wav 0 the bare samples.
// Returns 0 on success, -1 on an error (logged through log_error), -2 when the
// input holds less than 4096 bytes and no Ogg page. A note that ends before the
// end-of-stream page of its first stream was cut: -1. A failed decoding leaves
// no output file behind.
int audio_decompress(const char *ogg_path, const char *wav_path, int wav);

// One decoded sample as written: floor(sample * 32767 + 0.5) clamped to
// -32768..32767; *clipped is set to 1 when it had to be clamped.
short audio_pcm16(float sample, int *clipped);

#endif
