#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_SILENCE_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_SILENCE_H

// A line that stays up but went silent (a serial adaptor whose cable was pulled,
// a radio link out of range), as the line itself says it, per command: the link
// counts this thread's commands on a connection that went unanswered in a row,
// the exchange that puts the line back in step after an unanswered request
// included (Protocol::answers()). Two in a row is silence, whatever the run was
// reading; one unanswered command followed by an answered one is a failed
// record on a live line; a refusal or a short reply is an answer, however long
// it took. A run counts from its start, and its silence ends with it.
//
// A run or a record that ends with its last command unanswered asks the line
// once before it decides (decide()): the link's in-step exchange, answered (a
// live line, a failed record) or not (silent: the line ended the run).
//
//     storeddata::Silence silence(p10.get());
//     ... if (!p10->stabLogRead(n, position, entry) && (!p10->online() || silence.decide())) { lost ...; break; }

class Protocol;

namespace storeddata {

class Silence {
public:
    Silence() = default;
    explicit Silence(const Protocol *line) { begin(line); }
    // Counts from now on the commands this thread sends over `line`'s
    // connection (none: the line never goes silent).
    void begin(const Protocol *line);
    // Counts no more; silent() is false until the next begin().
    void end();
    // Two commands in a row unanswered, one of them sent since begin(); it stays
    // so until end().
    bool silent() const;
    // The last command sent since begin() went unanswered, and the line has
    // not been asked since.
    bool lastUnanswered() const;
    // Where the last command went unanswered, asks the line once: true when it
    // is silent (already, or it did not answer now).
    bool decide();
    // The last request sent since begin() got no answer of its own (the line may
    // have answered the exchange after it): a record lost, not refused.
    bool requestUnanswered() const;

private:
    const Protocol *line_ = nullptr;
    int conn_ = -1;
    unsigned sent_ = 0; // the commands sent on conn_ at begin()
    mutable bool silent_ = false;
};

} // namespace storeddata

#endif
