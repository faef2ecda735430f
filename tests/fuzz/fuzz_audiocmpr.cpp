// The voice-note decoder over arbitrary note files.
#include "analysis/audiocmpr.h"
#include "link/log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Installed as the log hook by Paths, so messages logged during decoding are dropped here and
// don't flood the run.
int quiet(const char *, int, const char *)
{
    return 1;
}

struct Paths {
    std::string dir, in, out;
    Paths()
    {
        const char *tmp = getenv("TMPDIR");
        dir = std::string(tmp ? tmp : "/tmp") + "/fuzz-audiocmpr-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
        // two file names can be built only afterwards.
        if (!mkdtemp(&dir[0])) abort();
        in = dir + "/note.ogg";
        out = dir + "/note.wav";
        log_redirect(quiet);
    }
    ~Paths()
    {
        // rmdir removes only an empty directory, so both files go first.
        remove(in.c_str());
        remove(out.c_str());
        rmdir(dir.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Paths paths;
    FILE *f = fopen(paths.in.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    const int r = audio_decompress(paths.in.c_str(), paths.out.c_str(), 1);
    if (r != 0 && r != -1 && r != -2) __builtin_trap();
    if (r == 0) {
        FILE *o = fopen(paths.out.c_str(), "rb");
        if (!o) __builtin_trap();
        fseek(o, 0, SEEK_END);
        // A canonical WAV header takes 44 bytes, so a successful decode must leave at least that
        // much.
        if (ftell(o) < 44) __builtin_trap();
        fclose(o);
    }
    // Without this, a leftover output could satisfy the checks for the next input.
    remove(paths.out.c_str());
    return 0;
}
