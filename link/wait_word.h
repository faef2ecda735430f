#ifndef ORVANE_LINK_WAIT_WORD_H
#define ORVANE_LINK_WAIT_WORD_H

// waitset and waitget (see link/transport.h) of the transports whose context keeps
// the wait mask and the result word as `wait_mask` and `wait_result`.

template <class Ctx>
int transport_waitset(Ctx *c, int mask)
{
    if (!c) return -1;
    c->wait_mask = mask;
    return 0;
}

template <class Ctx>
int transport_waitget(Ctx *c, int mask, int *extra)
{
    if (extra) *extra = 0;
    if (!c) return 0;
    return c->wait_result & mask;
}

#endif
