#include "instruments/common/storeddata/silence.h"

#include "device/protocol.h"

namespace storeddata {

void Silence::begin(const Protocol *line)
{
    line_ = line;
    conn_ = line ? line->connId() : -1;
    sent_ = Protocol::answersOn(conn_).sent;
    silent_ = false;
}

void Silence::end()
{
    line_ = nullptr;
    conn_ = -1;
    sent_ = 0;
    silent_ = false;
}

bool Silence::silent() const
{
    if (silent_ || conn_ <= 0) return silent_;
    const Protocol::Answers a = Protocol::answersOn(conn_);
    // Only what this run sent: an earlier run's silence is not its own.
    if (a.sent != sent_ && a.silent()) silent_ = true;
    return silent_;
}

bool Silence::lastUnanswered() const
{
    if (conn_ <= 0) return false;
    const Protocol::Answers a = Protocol::answersOn(conn_);
    return a.sent != sent_ && a.lastUnanswered;
}

bool Silence::requestUnanswered() const
{
    if (conn_ <= 0) return false;
    const Protocol::Answers a = Protocol::answersOn(conn_);
    return a.sent != sent_ && a.requestUnanswered;
}

bool Silence::decide()
{
    if (silent()) return true;
    if (!lastUnanswered() || !line_) return false;
    // Not answered, or not asked at all (the line is gone): the line ended the run.
    if (!line_->askLine()) silent_ = true;
    return silent_;
}

} // namespace storeddata
