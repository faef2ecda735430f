#include "device/line_silence.h"

#include "device/protocol.h"

void LineSilence::begin(const Protocol *line)
{
    line_ = line;
    conn_ = line ? line->connId() : -1;
    sent_ = Protocol::answersOn(conn_).sent;
    silent_ = false;
}

void LineSilence::end()
{
    line_ = nullptr;
    conn_ = -1;
    sent_ = 0;
    silent_ = false;
}

bool LineSilence::silent() const
{
    if (silent_ || conn_ <= 0) return silent_;
    const Protocol::Answers a = Protocol::answersOn(conn_);
    // Only what was sent since begin(): an earlier run's silence is not this one's.
    if (a.sent != sent_ && a.silent()) silent_ = true;
    return silent_;
}

bool LineSilence::lastUnanswered() const
{
    if (conn_ <= 0) return false;
    const Protocol::Answers a = Protocol::answersOn(conn_);
    return a.sent != sent_ && a.lastUnanswered;
}

bool LineSilence::requestUnanswered() const
{
    if (conn_ <= 0) return false;
    const Protocol::Answers a = Protocol::answersOn(conn_);
    return a.sent != sent_ && a.requestUnanswered;
}

bool LineSilence::requestRefused() const
{
    if (conn_ <= 0) return false;
    const Protocol::Answers a = Protocol::answersOn(conn_);
    return a.sent != sent_ && a.requestRefused;
}

bool LineSilence::decide()
{
    if (silent()) return true;
    if (!lastUnanswered() || !line_) return false;
    // Not answered, or not asked at all (the line is gone): the line is silent.
    if (!line_->askLine()) silent_ = true;
    return silent_;
}
