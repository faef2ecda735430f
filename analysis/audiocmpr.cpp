#include "analysis/audiocmpr.h"

#include "link/log.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <sys/stat.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define AUDIO_CHUNK 4096
#define WAV_HEADER_SIZE 44
#define WAV_MAX_DATA (0xFFFFFFFFu - 36u)

static const char *AUDIO_MODULE = "AUDIOCMPR";

short audio_pcm16(float sample, int *clipped)
{
    const float v = floorf(sample * 32767.f + .5f);
    if (!(v <= 32767.f)) {
        /* NaN lands here as well */
        if (clipped) *clipped = 1;
        return v < -32768.f ? -32768 : 32767;
    }
    if (v < -32768.f) {
        if (clipped) *clipped = 1;
        return -32768;
    }
    return (short)v;
}

static void put16(unsigned char *p, unsigned v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static void wav_header(unsigned char *h, uint32_t data_bytes, unsigned channels, uint32_t rate)
{
    memcpy(h, "RIFF", 4);
    put32(h + 4, data_bytes + 36);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, channels);
    put32(h + 24, rate);
    put32(h + 28, rate * channels * 2);
    put16(h + 32, channels * 2);
    put16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
}

/* The note is read front to back, as a stream: no scan of the whole file for
 * further logical streams, and a damaged page is a hole to step over. The
 * pages read are watched for the end-of-stream page of the first stream: a
 * note that ends without it was cut, and what it holds is not the note. */
struct note_reader {
    FILE *in;
    ogg_sync_state pages;
    int have_serial;
    int serial;
    int ended; /* the first stream's end-of-stream page went by */
};

static void watch_pages(struct note_reader *r, const void *data, size_t bytes)
{
    if (r->ended || bytes == 0) return;
    char *buffer = ogg_sync_buffer(&r->pages, (long)bytes);
    if (!buffer) return;
    memcpy(buffer, data, bytes);
    ogg_sync_wrote(&r->pages, (long)bytes);
    ogg_page og;
    int got;
    while ((got = ogg_sync_pageout(&r->pages, &og)) != 0) {
        if (got < 0) continue; /* bytes skipped to the next page */
        if (!r->have_serial) {
            r->serial = ogg_page_serialno(&og);
            r->have_serial = 1;
        }
        if (ogg_page_serialno(&og) == r->serial && ogg_page_eos(&og)) {
            r->ended = 1;
            return;
        }
    }
}

static size_t stream_read(void *ptr, size_t size, size_t nmemb, void *source)
{
    struct note_reader *r = (struct note_reader *)source;
    const size_t n = fread(ptr, size, nmemb, r->in);
    watch_pages(r, ptr, n * size);
    return n;
}

static const ov_callbacks STREAM_CALLBACKS = {stream_read, NULL, NULL, NULL};

/* The first chunk must hold an Ogg page: returns 0 when it does, -2 for a
 * short input without one, -1 for a long one. */
static int probe_first_page(FILE *in)
{
    ogg_sync_state oy;
    ogg_page og;
    ogg_sync_init(&oy);
    char *buffer = ogg_sync_buffer(&oy, AUDIO_CHUNK);
    const size_t bytes = buffer ? fread(buffer, 1, AUDIO_CHUNK, in) : 0;
    ogg_sync_wrote(&oy, (long)bytes);
    const int found = ogg_sync_pageout(&oy, &og) == 1;
    ogg_sync_clear(&oy);
    if (found) return 0;
    if (bytes < AUDIO_CHUNK) return -2;
    log_error("Input does not appear to be an Ogg bitstream.\n");
    return -1;
}

static const char *open_error_text(int code)
{
    switch (code) {
    case OV_ENOTVORBIS: return "This Ogg bitstream does not contain Vorbis audio data.\n";
    case OV_EBADHEADER: return "Corrupt secondary header.  Exiting.\n";
    case OV_EREAD: return "End of file before finding all Vorbis headers!\n";
    case OV_EVERSION:
    case OV_EFAULT:
    default: return "Error reading initial header packet.\n";
    }
}

/* Decodes the first logical stream into out; returns 0 or -1. */
static int decode_stream(OggVorbis_File *vf, FILE *out, const char *wav_path, int channels, uint64_t *data_bytes)
{
    int16_t block[AUDIO_CHUNK];
    unsigned char bytes[AUDIO_CHUNK * 2];
    const int per_channel = AUDIO_CHUNK / channels;
    for (;;) {
        float **pcm = NULL;
        int section = 0;
        const long samples = ov_read_float(vf, &pcm, per_channel, &section);
        if (samples == 0) return 0; /* end of the stream */
        if (samples == OV_HOLE) {
            log_error("Corrupt or missing data in bitstream; continuing...\n");
            continue;
        }
        if (samples < 0) {
            log_error("Corrupt or missing data in bitstream; continuing...\n");
            return 0; /* a broken link ends the stream: keep what was decoded */
        }
        if (section != 0) return 0; /* only the first logical stream */

        int clipped = 0;
        const long n = samples > per_channel ? per_channel : samples;
        for (int c = 0; c < channels; ++c) {
            const float *mono = pcm[c];
            for (long k = 0; k < n; ++k) block[k * channels + c] = audio_pcm16(mono[k], &clipped);
        }
        if (clipped) log_write(AUDIO_MODULE, "Clipping in frame %ld\n", (long)vf->vd.sequence);

        const size_t count = (size_t)n * (size_t)channels;
        for (size_t i = 0; i < count; ++i) put16(bytes + 2 * i, (unsigned)(uint16_t)block[i]);
        if (*data_bytes + count * 2 > WAV_MAX_DATA) {
            log_error("Error writing file '%s'!\n", wav_path);
            return -1;
        }
        if (fwrite(bytes, 2, count, out) != count) {
            log_error("Error writing file '%s'!\n", wav_path);
            return -1;
        }
        *data_bytes += count * 2;
    }
}

int audio_decompress(const char *ogg_path, const char *wav_path, int wav)
{
    if (!ogg_path || !wav_path) return -1;
    FILE *in = fopen(ogg_path, "rb");
    if (!in) {
        log_error("Audio decompressor could not open input file!\n");
        return -1;
    }
    FILE *out = fopen(wav_path, "wb");
    if (!out) {
        log_error("Audio decompressor could not create output file!\n");
        fclose(in);
        return -1;
    }

    int result = 0;
    uint64_t data_bytes = 0;
    int channels = 1;
    uint32_t rate = 22050;
    OggVorbis_File vf;
    int vf_open = 0;
    unsigned char header[WAV_HEADER_SIZE];
    memset(header, 0, sizeof header);

    if (wav && fwrite(header, 1, sizeof header, out) != sizeof header) {
        log_error("Error writing file '%s'!\n", wav_path);
        result = -1;
    }
    if (result == 0) result = probe_first_page(in);
    if (result == 0 && fseek(in, 0, SEEK_SET) != 0) {
        log_error("Error reading first page of Ogg bitstream data.\n");
        result = -1;
    }
    struct note_reader reader;
    memset(&reader, 0, sizeof reader);
    reader.in = in;
    ogg_sync_init(&reader.pages);
    if (result == 0) {
        const int code = ov_open_callbacks(&reader, &vf, NULL, 0, STREAM_CALLBACKS);
        if (code < 0) {
            log_error("%s", open_error_text(code));
            result = -1;
        } else {
            vf_open = 1;
        }
    }
    if (result == 0) {
        const vorbis_info *vi = ov_info(&vf, 0);
        if (!vi || vi->channels < 1 || vi->channels > 255 || vi->rate <= 0 ||
            (uint64_t)vi->rate * (uint64_t)vi->channels * 2u > 0xFFFFFFFFu) {
            log_error("Error: Corrupt header during playback initialization.\n");
            result = -1;
        } else {
            channels = vi->channels;
            rate = (uint32_t)vi->rate;
            result = decode_stream(&vf, out, wav_path, channels, &data_bytes);
            if (result == 0 && !reader.ended) {
                log_error("End of input before the end of the voice note\n");
                result = -1;
            }
        }
    }
    if (vf_open) ov_clear(&vf);
    ogg_sync_clear(&reader.pages);

    if (result == 0 && wav) {
        wav_header(header, (uint32_t)data_bytes, (unsigned)channels, rate);
        if (fseek(out, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof header, out) != sizeof header) {
            log_error("Error writing file '%s'!\n", wav_path);
            result = -1;
        }
    }
    if (fclose(out) != 0 && result == 0) {
        log_error("Error writing file '%s'!\n", wav_path);
        result = -1;
    }
    fclose(in);
    /* Nothing to play is better than a file that looks like a note but is
     * not; only a plain file is removed, never a device the path names. */
    struct stat st;
    if (result != 0 && stat(wav_path, &st) == 0 && S_ISREG(st.st_mode)) remove(wav_path);
    return result;
}
