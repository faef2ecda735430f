// Round trip of a command through PXX_send_cmd over loopback TCP to the simulator,
// beside a bare socket ping-pong of the same sizes in the same run: each on its own,
// and the two alternating exchange by exchange (so that both meet the same machine
// at the same moment), with the ratio of their times.

#include "bench/bench_loopback.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// The simulator's handlers and the bare peer both choose their reply by these codes, so the two
// sides exchange the same sizes.
const int kEmptyCmd = 8101;
const int kLargeCmd = 8102;
const int kLargeReply = 8170;

// Set by setUpLink before the benchmarks run; until then g_conn holds no connection.
benchlink::SimLink g_link;
int g_conn = -1;

bool setUpLink()
{
    bool ok = g_link.open(12, [](orvsim::Simulator &sim) {
        sim.setHandler(kEmptyCmd, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(); });
        sim.setHandler(kLargeCmd, [](orvsim::Instrument &, const orvsim::Request &) {
            return orvsim::Reply::ok(orvsim::Bytes(kLargeReply, 0x3C));
        });
    });
    g_conn = g_link.conn();
    return ok;
}

// The bare peer: reads one 13-byte request, answers with a reply frame's worth of bytes.
struct BarePeer : benchlink::BareSocketPair {
    // The base's start is named in full because this one hides it.
    bool start()
    {
        return BareSocketPair::start([](int fd) { serve(fd); });
    }
    // Answers requests one at a time until a read or a send fails, which is how the loop ends when
    // the client closes its socket.
    static void serve(int server_fd)
    {
        // Built once at the larger size; the short answer is just its first 13 bytes, so no
        // allocation falls into a timed exchange.
        std::vector<uint8_t> reply(PXX_HEADER_SIZE + kLargeReply + 1, 0x3C);
        uint8_t req[13];
        while (readAll(server_fd, req, sizeof req)) {
            // The command code sits in bytes 4 and 5, low byte first: 8102 arrives as 0xA6, 0x1F,
            // that is 166 + 31 * 256, and gets the large reply.
            size_t n = (req[4] | (req[5] << 8)) == kLargeCmd ? reply.size() : 13;
            // MSG_NOSIGNAL turns a send to a closed socket into an error return instead of a
            // signal that would end the process.
            if (send(server_fd, reply.data(), n, MSG_NOSIGNAL) != ssize_t(n)) break;
        }
    }
    // reply_size must be what serve sends for this code and must fit buf. Asking for more would
    // wait for bytes that never come; asking for less would leave some to be taken for the next
    // reply.
    bool roundTrip(int code, size_t reply_size)
    {
        static std::vector<uint8_t> buf(PXX_HEADER_SIZE + kLargeReply + 1);
        uint8_t req[13];
        PXX_build_frame(req, sizeof req, code, 1000, nullptr, 0);
        if (send(client_fd, req, sizeof req, MSG_NOSIGNAL) != 13) return false;
        return readAll(client_fd, buf.data(), reply_size);
    }
} g_bare;

void BM_PxxSendCmd_EmptyReply(benchmark::State &state)
{
    for (auto _ : state) {
        if (PXX_send_cmd(g_conn, kEmptyCmd, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1000, 1) != 0)
            state.SkipWithError("command failed");
    }
}

void BM_PxxSendCmd_8170ByteReply(benchmark::State &state)
{
    static std::vector<uint8_t> reply(kLargeReply);
    int len = 0;
    for (auto _ : state) {
        // The length is checked besides the result, so a short reply cannot pass as a fast one.
        if (PXX_send_cmd(g_conn, kLargeCmd, 0, nullptr, 0, reply.data(), kLargeReply, &len, nullptr, nullptr,
                         1000, 1) != 0 ||
            len != kLargeReply)
            state.SkipWithError("command failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLargeReply);
}

void BM_BareSocket_EmptyReply(benchmark::State &state)
{
    for (auto _ : state)
        if (!g_bare.roundTrip(kEmptyCmd, 13)) state.SkipWithError("socket failed");
}

void BM_BareSocket_8170ByteReply(benchmark::State &state)
{
    for (auto _ : state)
        if (!g_bare.roundTrip(kLargeCmd, PXX_HEADER_SIZE + kLargeReply + 1)) state.SkipWithError("socket failed");
    // Counts the payload alone, as the link's benchmark does, so the two throughputs compare
    // directly although the frame's extra bytes travel too.
    state.SetBytesProcessed(int64_t(state.iterations()) * kLargeReply);
}

// One link exchange and one bare exchange per iteration, each timed apart; the
// reported time is the link's.
void BM_Paired(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const bool large = state.range(0) != 0;
    static std::vector<uint8_t> reply(kLargeReply);
    Clock::duration link{}, bare{};
    for (auto _ : state) {
        // Three clock readings bound the two exchanges: t1 ends the link's and starts the bare
        // one's. The results are checked after t2, outside both spans.
        const auto t0 = Clock::now();
        int len = 0;
        const int r =
            large ? PXX_send_cmd(g_conn, kLargeCmd, 0, nullptr, 0, reply.data(), kLargeReply, &len, nullptr, nullptr,
                                 1000, 1)
                  : PXX_send_cmd(g_conn, kEmptyCmd, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1000, 1);
        const auto t1 = Clock::now();
        const bool ok =
            large ? g_bare.roundTrip(kLargeCmd, PXX_HEADER_SIZE + kLargeReply + 1) : g_bare.roundTrip(kEmptyCmd, 13);
        const auto t2 = Clock::now();
        if (r != 0 || (large && len != kLargeReply) || !ok) {
            state.SkipWithError("exchange failed");
            // Leaves before the failed pair enters the sums or any counter is set.
            return;
        }
        link += t1 - t0;
        bare += t2 - t1;
        // Reports the link's span only; the bare exchange in the same iteration would otherwise be
        // counted in.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = double(state.iterations());
    // Means per exchange: 60 us on the link beside 40 us bare gives a ratio of 1.5, so the link
    // layer adds half the bare time again.
    const double link_us = std::chrono::duration<double, std::micro>(link).count() / n;
    const double bare_us = std::chrono::duration<double, std::micro>(bare).count() / n;
    state.counters["link_us"] = link_us;
    state.counters["bare_us"] = bare_us;
    state.counters["link_to_bare"] = bare_us > 0 ? link_us / bare_us : 0;
}

// UseManualTime makes the library take the times set in the loop. The others use wall-clock time,
// because waiting for a reply costs hardly any CPU time and would go unseen.
BENCHMARK(BM_Paired)->ArgName("reply_8170")->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_BareSocket_EmptyReply)->UseRealTime();
BENCHMARK(BM_PxxSendCmd_EmptyReply)->UseRealTime();
BENCHMARK(BM_BareSocket_8170ByteReply)->UseRealTime();
BENCHMARK(BM_PxxSendCmd_8170ByteReply)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The bare peer starts only once the link is up; if either fails, the set-up reports failure.
    return benchlink::runBenchmarks(
        argc, argv, "bench_link", [] { return setUpLink() && g_bare.start(); }, g_link, g_bare);
}
