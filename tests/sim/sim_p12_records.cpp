#include "tests/sim/sim_p12_records.h"

#include "tests/sim/sim_handheld.h"

#include <algorithm>
#include <cstring>

namespace orvsim {

using namespace p12;

std::string getText(const Bytes &b, size_t at, size_t width)
{
    std::string s;
    for (size_t i = at; i < at + width && i < b.size() && b[i]; ++i) s.push_back(char(b[i]));
    return s;
}

Bytes p12EthernetList(const P12Network &n)
{
    Bytes b(kEthernetListSize, 0);
    putText(b, 0, 16, n.method);
    putText(b, 16, 20, n.address);
    putText(b, 36, 20, n.netmask);
    putText(b, 56, 20, n.gateway);
    putText(b, 1064, 1053, n.nameserver);
    return b;
}

P12Ipv4Request p12Ipv4Of(const Request &r)
{
    return {getText(r.payload, 0, 64), getText(r.payload, 64, 16), getText(r.payload, 80, 20),
            getText(r.payload, 100, 20), getText(r.payload, 120, 20)};
}

P12NameServerRequest p12NameServerOf(const Request &r)
{
    return {getText(r.payload, 0, 20), getText(r.payload, 20, 32)};
}

} // namespace orvsim
