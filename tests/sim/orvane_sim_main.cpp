// orvane-sim: an instrument on a TCP port or a pty, for trying the console by hand.

#include "tests/sim/sim.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p4.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: orvane-sim (--tcp PORT | --pty) [--serial SERIAL] [--fw VERSION] [--legacy p1|p2]\n"
                 "                  [--revision WORD] [--standby on|off]\n"
                 "  --tcp PORT      listen on 127.0.0.1:PORT (0 picks a free port)\n"
                 "  --pty           create a pty pair and serve its master side\n"
                 "  --serial SERIAL the 8-character serial number (default C1234567); its first\n"
                 "                  character chooses the device type the console identifies;\n"
                 "                  some kinds come with a few stored records to browse\n"
                 "  --fw VERSION    the firmware version text it answers (at most 8 characters)\n"
                 "  --legacy p1|p2  answer as a P1 or P2 instrument instead (types 1 and 2)\n"
                 "  --revision WORD the model revision word (8008), e.g. 0x00010102: byte 0 the\n"
                 "                  model, byte 1 the detector flags, bytes 2 and 3 the boards\n"
                 "  --standby on|off a BW-3x in standby (its slave board can be written) or not\n");
}

} // namespace

int main(int argc, char **argv)
{
    int tcp_port = -1;
    bool pty = false;
    std::string fw;
    orvsim::Config config;
    long long revision = -1;
    int standby = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--tcp" && i + 1 < argc) {
            char *end = nullptr;
            long p = std::strtol(argv[++i], &end, 10);
            if (*end || p < 0 || p > 65535) {
                usage();
                return 2;
            }
            tcp_port = int(p);
        } else if (a == "--pty") {
            pty = true;
        } else if (a == "--serial" && i + 1 < argc) {
            config.serial = argv[++i];
        } else if (a == "--revision" && i + 1 < argc) {
            char *end = nullptr;
            const unsigned long long w = std::strtoull(argv[++i], &end, 0);
            if (*end || w > 0xFFFFFFFFull) {
                usage();
                return 2;
            }
            revision = (long long)w;
        } else if (a == "--standby" && i + 1 < argc) {
            std::string v = argv[++i];
            if (v != "on" && v != "off") {
                usage();
                return 2;
            }
            standby = v == "on";
        } else if (a == "--fw" && i + 1 < argc) {
            fw = argv[++i];
            if (fw.size() > 8) {
                usage();
                return 2;
            }
        } else if (a == "--legacy" && i + 1 < argc) {
            std::string v = argv[++i];
            if (v == "p1") config.answer = orvsim::Answer::P1HighVoltage;
            else if (v == "p2") config.answer = orvsim::Answer::P2Version;
            else {
                usage();
                return 2;
            }
        } else {
            usage();
            return 2;
        }
    }
    if ((tcp_port < 0) == !pty) {
        usage();
        return 2;
    }

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before the simulator's thread starts

    orvsim::Simulator sim(config);
    if (config.answer == orvsim::Answer::Serial) orvsim::fillSamples(sim, orvsim::deviceTypeForSerial(config.serial));
    sim.withInstrument([&](orvsim::Instrument &in) {
        if (revision >= 0) orvsim::p3State(in).model_rev = uint32_t(revision);
        // Bit 12 of the status word is set while the instrument is not in standby.
        if (standby >= 0) orvsim::put32(in.state<orvsim::P4Records>().replies[8006], 4, standby ? 0 : 0x1000);
        if (!fw.empty()) orvsim::p3State(in).fw_version = fw;
    });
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
    const int type = config.answer == orvsim::Answer::Serial ? orvsim::deviceTypeForSerial(config.serial)
                     : config.answer == orvsim::Answer::P1HighVoltage ? 1 : 2;
    std::printf("serial %s, device type %d; Ctrl-C ends\n", config.serial.c_str(), type);
    std::fflush(stdout);
    // The instrument's own work (running measurements) goes on between signals.
    const timespec step = {0, 100 * 1000 * 1000};
    for (;;) {
        const int sig = sigtimedwait(&set, nullptr, &step);
        if (sig == SIGINT || sig == SIGTERM) break;
        if (sig < 0 && errno != EAGAIN && errno != EINTR) break;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        orvsim::runTickers(sim, type, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    sim.stop();
    return 0;
}
