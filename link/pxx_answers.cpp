#include "link/pxx_answers.h"

#include "link/comm.h"
#include "link/utils.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace {

// A line whose recent answers take this long (the middle one of them) has shown
// itself slow, and its waits are lengthened.
const int kSlowLineMs = 20;
// Only a line whose quickest answers take this long has shown that no answer comes
// in less than half of that: a busy machine delays a quick line's answers by tens
// of ms, and a quick answer must not then be taken for an earlier request's.
const int kTooSoonLineMs = 100;
// On a slow line a request waits this many round trips beyond its own time-out.
const int kRoundTrips = 3;
// A request written without waiting is expected to be answered within its wait, and
// within at least this long (and the line's round trips): the next waiting request
// waits for that answer meanwhile.
const int kUnwaitedTurnMs = 1000;
// An answer this much overdue is not looked for any more.
const int64_t kForgetMs = 30000;
const size_t kMostPending = 64;
// A frame that comes within twice the time the last answer to its code took, and
// this much more, comes as the waiting request's own answer would.
const int kAnswerSlackMs = 100;
const int kLongestRttMs = 60000;
const int kRttSamples = 5;

int wait_for(int timeout_ms, int rtt)
{
    if (rtt < kSlowLineMs) return timeout_ms;
    const long long w = (long long)std::max(timeout_ms, 0) + (long long)kRoundTrips * rtt;
    return int(std::min<long long>(w, INT_MAX));
}

// When an answer stops being expected and becomes late.
int64_t overdue_at(const answer_entry &e, int rtt)
{
    if (e.overdue_ms) return e.overdue_ms;
    if (e.current) return INT64_MAX;
    const int turn = std::max(wait_for(e.timeout_ms, rtt), wait_for(kUnwaitedTurnMs, rtt));
    return e.sent_ms + turn;
}

// The line's round trip is the middle one of its last answers: one answer that
// took long (a command the instrument works on) does not make a line slow, and a
// line that became slow shows it after a few answers. An answer to a request
// written without waiting is taken as the oldest one's it can be (the probes of an
// identification, some of which may have gone unanswered), so only the answers of
// waiting requests tell how soon an answer can come at the least.
void add_sample(answers_state *a, int64_t ms, bool exact)
{
    const int64_t v = std::min<int64_t>(std::max<int64_t>(ms, 0), kLongestRttMs);
    a->rtt[a->rtt_next] = v;
    a->rtt_next = (a->rtt_next + 1) % kRttSamples;
    if (a->rtt_count < kRttSamples) ++a->rtt_count;
    int64_t sorted[kRttSamples];
    std::copy(a->rtt, a->rtt + a->rtt_count, sorted);
    std::sort(sorted, sorted + a->rtt_count);
    a->rtt_ms.store(int(sorted[(a->rtt_count - 1) / 2]));
    if (!exact) return;
    a->exact[a->exact_next] = v;
    a->exact_next = (a->exact_next + 1) % kRttSamples;
    if (a->exact_count < kRttSamples) ++a->exact_count;
    a->rtt_least = int(*std::min_element(a->exact, a->exact + a->exact_count));
}

void note_answer_time(answers_state *a, int reply_code, int64_t ms)
{
    const int v = int(std::min<int64_t>(std::max<int64_t>(ms, 0), kLongestRttMs));
    for (auto &t : a->answer_times)
        if (t.reply_code == reply_code) {
            t.ms = v;
            return;
        }
    a->answer_times[a->answer_times_next] = {reply_code, v};
    a->answer_times_next = (a->answer_times_next + 1) % 16;
}

// Until when after its write a frame comes as a request's own answer would.
int64_t answer_due_ms(const answers_state *a, int reply_code)
{
    int64_t took = a->rtt_ms.load();
    for (const auto &t : a->answer_times)
        if (t.reply_code == reply_code && t.reply_code != 0) took = t.ms;
    return 2 * took + kAnswerSlackMs;
}

void purge(answers_state *a, int64_t now)
{
    const int rtt = a->rtt_ms.load();
    auto gone = [&](const answer_entry &e) { return !e.current && overdue_at(e, rtt) + kForgetMs < now; };
    a->pending.erase(std::remove_if(a->pending.begin(), a->pending.end(), gone), a->pending.end());
    while (a->pending.size() > kMostPending && !a->pending.front().current) a->pending.pop_front();
}

answer_entry *find(answers_state *a, uint64_t id)
{
    for (answer_entry &e : a->pending)
        if (e.id == id) return &e;
    return nullptr;
}

answer_entry *waiting_now(answers_state *a)
{
    for (answer_entry &e : a->pending)
        if (e.current && !e.closed) return &e;
    return nullptr;
}

// Everything written before the entry at i is done with: the instrument answers in order.
void drop_before(answers_state *a, size_t i) { a->pending.erase(a->pending.begin(), a->pending.begin() + long(i)); }

} // namespace

int answers_line_rtt(answers_state *a) { return a ? a->rtt_ms.load() : 0; }

int answers_wait_ms(answers_state *a, int timeout_ms) { return wait_for(timeout_ms, answers_line_rtt(a)); }

uint64_t answers_unwaited(answers_state *a, int code, int timeout_ms)
{
    if (!a) return 0;
    std::lock_guard<std::mutex> g(a->lock);
    const int64_t now = utils_now_ms();
    purge(a, now);
    const uint64_t id = a->next_id++;
    a->pending.push_back({id, code + PXX_REPLY_OFFSET, timeout_ms, now, 0, false, false, false, false});
    return id;
}

void answers_forget(answers_state *a, uint64_t id)
{
    if (!a || !id) return;
    {
        std::lock_guard<std::mutex> g(a->lock);
        a->pending.erase(
            std::remove_if(a->pending.begin(), a->pending.end(), [id](const answer_entry &e) { return e.id == id; }),
            a->pending.end());
    }
    a->cond.notify_all();
}

void answers_wait_turn(answers_state *a)
{
    if (!a) return;
    std::unique_lock<std::mutex> g(a->lock);
    for (;;) {
        const int64_t now = utils_now_ms();
        purge(a, now);
        if (a->ended) return;
        const int rtt = a->rtt_ms.load();
        int64_t until = 0;
        for (const answer_entry &e : a->pending)
            if (!e.current && !e.overdue_ms && overdue_at(e, rtt) > now) until = std::max(until, overdue_at(e, rtt));
        if (!until) return;
        a->cond.wait_for(g, std::chrono::milliseconds(until - now));
    }
}

uint64_t answers_begin(answers_state *a, int code, int timeout_ms)
{
    if (!a) return 0;
    std::lock_guard<std::mutex> g(a->lock);
    const int64_t now = utils_now_ms();
    purge(a, now);
    const uint64_t id = a->next_id++;
    a->pending.push_back({id, code + PXX_REPLY_OFFSET, timeout_ms, now, 0, true, false, false, false});
    a->untold = false;
    return id;
}

void answers_sent(answers_state *a, uint64_t id)
{
    if (!a || !id) return;
    std::lock_guard<std::mutex> g(a->lock);
    if (answer_entry *e = find(a, id)) {
        e->sent_ms = utils_now_ms();
        e->answered = false;
        e->closed = false;
    }
}

int answers_close(answers_state *a, uint64_t id)
{
    if (!a || !id) return ANSWER_NOBODYS;
    std::lock_guard<std::mutex> g(a->lock);
    answer_entry *e = find(a, id);
    if (!e) return ANSWER_NOBODYS;
    e->closed = true;
    if (e->answered) return ANSWER_DELIVER;
    if (!a->untold) return ANSWER_NOBODYS;
    // The dropped frame was this request's answer or the late one of a request
    // before it, which is then taken as answered too.
    a->untold = false;
    e->answered = true;
    for (size_t i = 0; i < a->pending.size(); ++i)
        if (a->pending[i].id == id) {
            drop_before(a, i);
            break;
        }
    return ANSWER_UNTOLD;
}

void answers_end(answers_state *a, uint64_t id)
{
    if (!a || !id) return;
    {
        std::lock_guard<std::mutex> g(a->lock);
        for (auto it = a->pending.begin(); it != a->pending.end(); ++it) {
            if (it->id != id) continue;
            if (it->answered) {
                a->pending.erase(it);
            } else {
                it->current = false;
                it->closed = true;
                it->overdue_ms = std::max<int64_t>(utils_now_ms(), 1);
            }
            break;
        }
        a->untold = false;
    }
    a->cond.notify_all();
}

int answers_route(answers_state *a, int conn, const PXX_frame *f, int size, bool fill)
{
    if (!a || !f) return ANSWER_NOBODYS;
    const int code = f->code;
    const bool any = code == PXX_CODE_RETRY || code == PXX_CODE_REFUSAL;
    std::lock_guard<std::mutex> g(a->lock);
    if (a->pending.empty()) return ANSWER_NOBODYS;
    const int64_t now = utils_now_ms();
    purge(a, now);
    auto may_own = [&](const answer_entry &e) { return any || e.reply_code == code; };
    size_t i = 0;
    while (i < a->pending.size() && (a->pending[i].claimed || !may_own(a->pending[i]))) ++i;
    if (i == a->pending.size()) return ANSWER_NOBODYS;
    answer_entry &e = a->pending[i];
    answer_entry *now_waiting = waiting_now(a);
    size_t own = i;
    if (!e.current) {
        const int rtt = a->rtt_ms.load();
        const int64_t since = now_waiting ? now - now_waiting->sent_ms : 0;
        // Still expected, or the waiting request cannot have caused it, or too soon
        // after its write to answer it: the earlier request's.
        if (!now_waiting || !may_own(*now_waiting) || overdue_at(e, rtt) > now ||
            (a->rtt_least >= kTooSoonLineMs && since < a->rtt_least / 2)) {
            add_sample(a, now - e.sent_ms, false);
            drop_before(a, i + 1);
            a->cond.notify_all();
            return ANSWER_DROPPED;
        }
        if (since > answer_due_ms(a, now_waiting->reply_code)) {
            // The late answer of e, or the waiting request's own: nobody's.
            a->untold = true;
            e.claimed = true;
            return ANSWER_DROPPED;
        }
        // As the waiting request's answer comes: the earlier one never answered.
        while (!a->pending[own].current || a->pending[own].closed) ++own;
    }
    answer_entry &mine = a->pending[own];
    mine.answered = true;
    add_sample(a, now - mine.sent_ms, true);
    note_answer_time(a, mine.reply_code, now - mine.sent_ms);
    const bool open = !mine.closed;
    drop_before(a, own);
    a->untold = false;
    // Into the slots while this request still holds them.
    if (open && fill) comm_fill_rsp_buff(conn, code, f, size);
    a->cond.notify_all();
    return open ? ANSWER_DELIVER : ANSWER_DROPPED;
}

bool answers_expected(answers_state *a)
{
    if (!a) return false;
    std::lock_guard<std::mutex> g(a->lock);
    const int rtt = a->rtt_ms.load();
    if (rtt < kSlowLineMs) return false;
    const int64_t now = utils_now_ms();
    for (const answer_entry &e : a->pending)
        if (!e.current && !e.overdue_ms && overdue_at(e, rtt) > now) return true;
    return false;
}

void answers_line_ended(answers_state *a)
{
    if (!a) return;
    {
        std::lock_guard<std::mutex> g(a->lock);
        a->ended = true;
    }
    a->cond.notify_all();
}
