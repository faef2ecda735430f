#include "tests/sim/sim_notes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace orvsim {

namespace {

// A new empty file of its own in the temporary folder; empty when none can be made.
std::string tempFile(const char *suffix)
{
    const char *dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/orvsim_note_XXXXXX" + suffix;
    std::string buf = name;
    const int fd = mkstemps(&buf[0], int(std::char_traits<char>::length(suffix)));
    if (fd < 0) return std::string();
    close(fd);
    return buf;
}

} // namespace

Bytes oggNote(double seconds, int frequency)
{
    const std::string wav = tempFile(".wav"), ogg = tempFile(".ogg");
    Bytes out;
    if (!wav.empty() && !ogg.empty()) {
        // The length in whole milliseconds: "%.3f" would follow the locale (0,500
        // under a decimal comma, which sox does not take).
        const long ms = std::lround(seconds * 1000);
        char command[1024];
        std::snprintf(command, sizeof command,
                      // Repeatable dither and a fixed stream serial: the same note is the
                      // same bytes in every run, so files made from it compare.
                      "sox -R -n -r 8000 -c 1 -b 16 '%s' synth %ld.%03ld sine %d >/dev/null 2>&1 && "
                      "oggenc -Q -s 1 '%s' -o '%s' >/dev/null 2>&1",
                      wav.c_str(), ms / 1000, ms % 1000, frequency, wav.c_str(), ogg.c_str());
        if (std::system(command) == 0) {
            std::ifstream in(ogg, std::ios::binary);
            out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (!wav.empty()) std::remove(wav.c_str());
    if (!ogg.empty()) std::remove(ogg.c_str());
    return out;
}

} // namespace orvsim
