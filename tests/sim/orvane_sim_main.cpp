// orvane-sim: an instrument on a TCP port or a pty, for trying the console by hand.

#include "tests/sim/sim.h"
#include "tests/sim/sim_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Prints to stderr, so stdout stays free for the connection lines that main prints.
void usage()
{
    std::fprintf(stderr,
                 "usage: orvane-sim (--tcp PORT | --pty) [--type N | --serial SERIAL] [--fw VERSION]\n"
                 "                  [--revision WORD] [--standby on|off] [--pad K|U|Th|Bg|source|rows] [--probe]\n"
                 "  --tcp PORT      listen on 127.0.0.1:PORT (0 picks a free port)\n"
                 "  --pty           create a pty pair and serve its master side\n"
                 "  --type N        the device type to play, with its own serial number:\n");
    for (const orvsim::ProgramType &t : orvsim::programTypes()) {
        // An empty serial text prints the type and model alone. A one-character serial is a prefix
        // and gets "..." after it, and a longer one is printed in full.
        if (!*t.serial)
            std::fprintf(stderr, "                    %2d %s\n", t.type, t.model);
        else
            std::fprintf(stderr, "                    %2d %-17s serial %s%s\n", t.type, t.model, t.serial,
                         std::strlen(t.serial) == 1 ? "..." : "");
    }
    std::fprintf(stderr, "  --serial SERIAL the 8-character serial number (default C1234567); its first\n"
                         "                  character chooses the device type the console identifies\n"
                         "  --legacy p1|p2  the same as --type 1 and --type 2\n"
                         "  --fw VERSION    the firmware version text it answers (at most 8 characters)\n"
                         "  --revision WORD the model revision word (8008), e.g. 0x00010102: byte 0 the\n"
                         "                  model, byte 1 the detector flags, bytes 2 and 3 the boards\n"
                         "  --standby on|off a BW-3x in standby (its slave board can be written) or not\n"
                         "  --pad WHICH     the VN-20 measures the K, U, Th or background (Bg) pad, the\n"
                         "                  check source, or (rows, the default) the next pad in the pad\n"
                         "                  calibration's row order at each measurement the console starts\n"
                         "  --probe         the ORV-485 reports a probe plugged in 2 s after each console's\n"
                         "                  first request; SIGUSR1 pulls it out or plugs it in again\n"
                         "The instrument comes with the records its type holds (stored logs, parameters,\n"
                         "calibrations) and runs its measurements by itself; see tests/sim/README.md.\n");
}

// Succeeds when the whole text is one integer from lo to hi, and leaves out untouched otherwise.
// Base 0 accepts hex and octal as well: "0x10" gives 16 and "010" gives 8.
bool number(const char *text, long long lo, long long hi, long long &out)
{
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 0);
    // An empty text must be tested on its own, because strtoll turns it into 0 with end at the
    // terminator. errno catches values too large for long long, which strtoll clamps to the
    // nearest limit.
    if (errno || !*text || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // -1 stands for no --tcp, since 0 is a port the user may ask for.
    int tcp_port = -1;
    bool pty = false;
    orvsim::ProgramOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Options that take a value test this before reading argv[i + 1]. With the value absent or
        // out of its range the test fails, and the argument falls through to the usage text at the
        // end of the chain.
        const bool more = i + 1 < argc;
        long long v = 0;
        if (a == "--tcp" && more && number(argv[i + 1], 0, 65535, v)) {
            tcp_port = int(v);
            ++i;
        } else if (a == "--pty") {
            pty = true;
        } else if (a == "--type" && more && number(argv[i + 1], 0, 255, v)) {
            options.type = int(v);
            ++i;
        } else if (a == "--serial" && more) {
            options.serial = argv[++i];
        } else if (a == "--revision" && more && number(argv[i + 1], 0, 0xFFFFFFFFll, v)) {
            options.revision = v;
            ++i;
        } else if (a == "--standby" && more &&
                   (std::strcmp(argv[i + 1], "on") == 0 || std::strcmp(argv[i + 1], "off") == 0)) {
            options.standby = std::strcmp(argv[++i], "on") == 0;
        } else if (a == "--fw" && more && std::strlen(argv[i + 1]) <= 8) {
            options.fw = argv[++i];
        } else if (a == "--legacy" && more &&
                   (std::strcmp(argv[i + 1], "p1") == 0 || std::strcmp(argv[i + 1], "p2") == 0)) {
            // Writes the same field as --type, so the later of the two on the command line wins.
            options.type = std::strcmp(argv[++i], "p1") == 0 ? 1 : 2;
        } else if (a == "--pad" && more) {
            const std::string p = argv[++i];
            if (p == "K")
                options.pads = orvsim::Vn20Pads::K;
            else if (p == "U")
                options.pads = orvsim::Vn20Pads::U;
            else if (p == "Th")
                options.pads = orvsim::Vn20Pads::Th;
            else if (p == "Bg")
                options.pads = orvsim::Vn20Pads::Background;
            else if (p == "source")
                options.pads = orvsim::Vn20Pads::Source;
            else if (p == "rows")
                options.pads = orvsim::Vn20Pads::Rows;
            else {
                usage();
                return 2;
            }
        } else if (a == "--probe") {
            options.probe = true;
        } else {
            usage();
            return 2;
        }
    }
    // True when both lines were asked for (false == false) or neither (true == true), so exactly
    // one gets past.
    if ((tcp_port < 0) == !pty) {
        usage();
        return 2;
    }
    orvsim::Program program(options);
    std::string why;
    if (!program.valid(&why)) {
        std::fprintf(stderr, "orvane-sim: %s\n", why.c_str());
        return 2;
    }

    // Threads inherit the mask of the thread that creates them. With the three signals blocked in
    // all of them, they stay pending until sigtimedwait below collects them; unblocked, SIGUSR1
    // would end the process by its default action.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before the simulator's thread starts

    const orvsim::Config config = program.config();
    // The constructor starts the simulator's thread, but no line is open until after prepare, so
    // no console can send a request while prepare works.
    orvsim::Simulator sim(config);
    program.prepare(sim);
    if (pty) {
        std::string path = sim.openPty();
        if (path.empty()) {
            std::fprintf(stderr, "orvane-sim: cannot create a pty: %s\n", std::strerror(errno));
            return 1;
        }
        std::printf("pty %s\nconnection string %s\n", path.c_str(), sim.ptyConnString().c_str());
    } else {
        int port = sim.listenTcp(tcp_port);
        if (port < 0) {
            std::fprintf(stderr, "orvane-sim: cannot listen on port %d: %s\n", tcp_port, std::strerror(errno));
            return 1;
        }
        std::printf("tcp 127.0.0.1:%d\nconnection string %s\n", port, sim.tcpConnString().c_str());
    }
    std::printf("serial %s, device type %d; Ctrl-C ends\n", config.serial.c_str(), program.type());
    // Into a pipe stdout is fully buffered, and this process keeps running, so without the flush a
    // script would wait for the connection string.
    std::fflush(stdout);
    // The instrument's own work (running measurements) goes on between signals.
    const timespec step = {0, 100 * 1000 * 1000};
    for (;;) {
        // Gives a signal number, or -1 with EAGAIN after 100 ms without one. program.run therefore
        // gets its turn about ten times a second, and at once after a SIGUSR1.
        const int sig = sigtimedwait(&set, nullptr, &step);
        if (sig == SIGINT || sig == SIGTERM) break;
        if (sig < 0 && errno != EAGAIN && errno != EINTR) break;
        if (sig == SIGUSR1) program.toggleProbe(sim);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        program.run(sim, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    // Joins the simulator's threads while program still exists; the destructor's own call to stop
    // then finds nothing to do.
    sim.stop();
    return 0;
}
