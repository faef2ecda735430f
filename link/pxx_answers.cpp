#include "link/pxx_answers.h"

#include "link/comm.h"
#include "link/utils.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace {

// A line whose round trip is this long has shown itself slow, and its waits are
// lengthened; below it the machine's own delays are larger than the line's.
const int kSlowLineMs = 20;
// A slow line's wait is the time-out and this many of its round trips: what the
// line adds to an exchange, with room for it to vary.
const int kRoundTrips = 2;
// More owed than this (a line silent through some hundreds of requests and
// exchanges): the oldest are let go. The line stays out of step meanwhile.
const size_t kMostOwed = 256;
const int kLongestRttMs = 60000;
// One measure raises the round trip to at most twice what it was, or by this.
const int kMostRiseMs = 1000;
// Frames this close together came in one burst.
const int kBurstMs = 20;
// How long a closed line's owed answers wait for the next connection on the line:
// the longest an instrument works through requests it was given.
const int64_t kKeptMs = 60000;

struct kept_answers {
    int64_t closed_ms;
    std::vector<answer_entry> owed;
};
std::mutex g_kept_lock;
std::map<std::string, kept_answers> g_kept;

int wait_for(int timeout_ms, int rtt)
{
    if (rtt < kSlowLineMs) return timeout_ms;
    const long long w = (long long)std::max(timeout_ms, 0) + (long long)kRoundTrips * rtt;
    return int(std::min<long long>(w, INT_MAX));
}

int clamp_ms(int64_t ms) { return int(std::min<int64_t>(std::max<int64_t>(ms, 0), kLongestRttMs)); }

answer_entry *find(answers_state *a, uint64_t id)
{
    for (answer_entry &e : a->owed)
        if (e.id == id) return &e;
    return nullptr;
}

void remove(answers_state *a, uint64_t id)
{
    a->owed.erase(std::remove_if(a->owed.begin(), a->owed.end(), [id](const answer_entry &e) { return e.id == id; }),
                  a->owed.end());
}

void push(answers_state *a, const answer_entry &e)
{
    a->owed.push_back(e);
    while (a->owed.size() > kMostOwed && !a->owed.front().waiting) a->owed.pop_front();
}

} // namespace

int answers_line_rtt(answers_state *a) { return a ? a->rtt_ms.load() : 0; }

int answers_wait_ms(answers_state *a, int timeout_ms) { return wait_for(timeout_ms, answers_line_rtt(a)); }

bool answers_line_slow(answers_state *a) { return answers_line_rtt(a) >= kSlowLineMs; }

bool answers_in_step(answers_state *a)
{
    if (!a) return true;
    std::lock_guard<std::mutex> g(a->lock);
    return a->owed.empty() && !a->fresh;
}

void answers_set_fresh(answers_state *a, bool fresh)
{
    if (!a) return;
    std::lock_guard<std::mutex> g(a->lock);
    a->fresh = fresh;
}

bool answers_probe_code(answers_state *a, int code)
{
    if (!a) return false;
    std::lock_guard<std::mutex> g(a->lock);
    if (!a->fresh) return false;
    for (int c : a->probe_codes)
        if (c == code + PXX_REPLY_OFFSET) return true;
    return false;
}

int answers_in_step_timeout(answers_state *a)
{
    int longest = 0;
    if (a) {
        std::lock_guard<std::mutex> g(a->lock);
        for (const answer_entry &e : a->owed)
            if (!e.answered) longest = std::max(longest, e.timeout_ms);
    }
    return std::min(std::max(longest, ANSWERS_IN_STEP_LEAST_MS), ANSWERS_IN_STEP_MOST_MS);
}

uint64_t answers_unwaited(answers_state *a, int code, int timeout_ms, bool measures)
{
    if (!a) return 0;
    std::lock_guard<std::mutex> g(a->lock);
    const uint64_t id = a->next_id++;
    push(a, {id, code + PXX_REPLY_OFFSET, timeout_ms, utils_now_ms(), 0, false, false, measures});
    if (measures) {
        for (int &c : a->probe_codes) {
            if (c == code + PXX_REPLY_OFFSET) break;
            if (c == 0) {
                c = code + PXX_REPLY_OFFSET;
                break;
            }
        }
    }
    return id;
}

void answers_forget(answers_state *a, uint64_t id)
{
    if (!a || !id) return;
    std::lock_guard<std::mutex> g(a->lock);
    remove(a, id);
}

uint64_t answers_begin(answers_state *a, int code, int timeout_ms, bool measures)
{
    if (!a) return 0;
    std::lock_guard<std::mutex> g(a->lock);
    const uint64_t id = a->next_id++;
    push(a, {id, code + PXX_REPLY_OFFSET, timeout_ms, utils_now_ms(), 0, true, false, measures});
    return id;
}

void answers_sent(answers_state *a, uint64_t id, int wait_ms)
{
    if (!a || !id) return;
    std::lock_guard<std::mutex> g(a->lock);
    if (answer_entry *e = find(a, id)) {
        e->sent_ms = utils_now_ms();
        e->wait_ms = wait_ms;
        e->answered = false;
        e->waiting = true;
    }
}

int answers_close(answers_state *a, uint64_t id)
{
    if (!a || !id) return ANSWER_NOT_OWED;
    std::lock_guard<std::mutex> g(a->lock);
    answer_entry *e = find(a, id);
    if (!e) return ANSWER_NOT_OWED;
    e->waiting = false;
    return e->answered ? ANSWER_WAITING : ANSWER_NOT_OWED;
}

void answers_end(answers_state *a, uint64_t id)
{
    if (!a || !id) return;
    std::lock_guard<std::mutex> g(a->lock);
    answer_entry *e = find(a, id);
    if (!e) return;
    e->waiting = false;
    if (e->answered) remove(a, id);
}

int answers_owed_codes(answers_state *a, int *reply_codes, int most)
{
    if (!a || !reply_codes || most <= 0) return 0;
    std::lock_guard<std::mutex> g(a->lock);
    int n = 0;
    for (const answer_entry &e : a->owed) {
        if (n >= most) break;
        reply_codes[n++] = e.reply_code;
    }
    return n;
}

int answers_take_dropped(answers_state *a)
{
    if (!a) return 0;
    std::lock_guard<std::mutex> g(a->lock);
    const int n = a->dropped;
    a->dropped = 0;
    return n;
}

int answers_route(answers_state *a, int conn, const PXX_frame *f, int size, bool fill)
{
    if (!a || !f) return ANSWER_NOT_OWED;
    const int code = f->code;
    const bool any = code == PXX_CODE_RETRY || code == PXX_CODE_REFUSAL;
    std::lock_guard<std::mutex> g(a->lock);
    size_t i = 0;
    while (i < a->owed.size() && (a->owed[i].answered || !(any || a->owed[i].reply_code == code))) ++i;
    if (i == a->owed.size()) return ANSWER_NOT_OWED;
    const int64_t now = utils_now_ms();
    answer_entry &e = a->owed[i];
    const int took = clamp_ms(now - e.sent_ms);
    // Only an exchange the instrument does not work on tells the line's round trip,
    // and only one answered in its own wait with nothing late before it; any answer
    // tells that the line is at most that slow.
    const int rtt = a->rtt_ms.load();
    const bool in_time = e.wait_ms <= 0 || took <= e.wait_ms;
    // Right behind a late answer, in one burst, it was held up with it (a line that
    // buffered through a fade): its time is the fade's.
    const bool burst = a->earlier_ms >= e.sent_ms && now - a->earlier_ms < kBurstMs;
    if (e.measures && in_time && !burst) {
        a->rtt_ms.store(std::min(took, std::max(2 * rtt, rtt + kMostRiseMs)));
    } else if (took < rtt) {
        a->rtt_ms.store(took);
    }
    if (e.waiting) {
        // Everything written before it is done with: the instrument answers in order.
        e.answered = true;
        // An in-step exchange answered: what an earlier session left on the line
        // came before it.
        if (e.measures) a->fresh = false;
        a->owed.erase(a->owed.begin(), a->owed.begin() + long(i));
        // Into the slots while this request still holds them.
        if (fill) comm_fill_rsp_buff(conn, code, f, size);
        return ANSWER_WAITING;
    }
    a->owed.erase(a->owed.begin(), a->owed.begin() + long(i) + 1);
    ++a->dropped;
    a->earlier_ms = now;
    return ANSWER_EARLIER;
}

bool answers_expected(answers_state *a)
{
    if (!a) return false;
    std::lock_guard<std::mutex> g(a->lock);
    const int rtt = a->rtt_ms.load();
    if (a->ended || rtt < kSlowLineMs) return false;
    const int64_t now = utils_now_ms();
    for (const answer_entry &e : a->owed)
        if (!e.waiting && e.sent_ms + wait_for(e.timeout_ms, rtt) > now) return true;
    return false;
}

void answers_line_ended(answers_state *a)
{
    if (!a) return;
    std::lock_guard<std::mutex> g(a->lock);
    a->ended = true;
}

void answers_keep(answers_state *a, const char *line)
{
    if (!a || !line || !*line) return;
    kept_answers k{utils_now_ms(), {}};
    {
        std::lock_guard<std::mutex> g(a->lock);
        for (const answer_entry &e : a->owed)
            if (!e.answered) k.owed.push_back(e);
    }
    std::lock_guard<std::mutex> g(g_kept_lock);
    for (auto it = g_kept.begin(); it != g_kept.end();)
        it = k.closed_ms - it->second.closed_ms > kKeptMs ? g_kept.erase(it) : std::next(it);
    if (k.owed.empty())
        g_kept.erase(line);
    else
        g_kept[line] = std::move(k);
}

void answers_take_kept(answers_state *a, const char *line)
{
    if (!a || !line) return;
    kept_answers k;
    {
        std::lock_guard<std::mutex> g(g_kept_lock);
        auto it = g_kept.find(line);
        if (it == g_kept.end()) return;
        k = std::move(it->second);
        g_kept.erase(it);
    }
    if (utils_now_ms() - k.closed_ms > kKeptMs) return;
    std::lock_guard<std::mutex> g(a->lock);
    // The oldest first, before anything this connection writes; none waits or measures.
    for (answer_entry &e : k.owed) {
        e.id = a->next_id++;
        e.waiting = false;
        e.measures = false;
        a->owed.push_back(e);
    }
}
