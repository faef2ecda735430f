#ifndef ORVANE_DEVICE_LINE_SILENCE_H
#define ORVANE_DEVICE_LINE_SILENCE_H

// The one reading of the silence rule, for every run of commands on the GUI
// thread or a worker (a stored-data run, a summary refresh, a QX-07 storage
// read): how the line answered the commands this thread sent over one
// connection since begin(), as the link counts them (Protocol::answers(), the
// in-step exchange after an unanswered request included). Two in a row
// unanswered is a silent line, whatever was asked; one followed by an answered
// one is a failed command on a live line; a refusal or a short reply is an
// answer, however long it took. Only what was sent since begin() counts, and
// the silence ends with end().
//
// A run that ends with its last command unanswered asks the line once before
// it decides (decide()): the link's in-step exchange, answered (a live line) or
// not (silent). A line already silent is not asked again.
//
//     LineSilence silence(p10.get());
//     ... if (!p10->stabLogRead(n, position, entry) && (!p10->online() || silence.decide())) { lost ...; break; }

class Protocol;

class LineSilence {
public:
    LineSilence() = default;
    explicit LineSilence(const Protocol *line) { begin(line); }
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
    // The last request sent since begin() got no answer of its own: its reply
    // was lost, though the line may have answered the exchange after it.
    bool requestUnanswered() const;
    // The last request sent since begin() was refused by the instrument.
    bool requestRefused() const;
    // Where the last command went unanswered, asks the line once: true when it
    // is silent (already, or it did not answer now).
    bool decide();

private:
    const Protocol *line_ = nullptr;
    int conn_ = -1;
    unsigned sent_ = 0; // the commands sent on conn_ at begin()
    mutable bool silent_ = false;
};

#endif
