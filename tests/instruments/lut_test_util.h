#ifndef ORVANE_TESTS_INSTRUMENTS_LUT_TEST_UTIL_H
#define ORVANE_TESTS_INSTRUMENTS_LUT_TEST_UTIL_H

// Reference lines and curves for the look-up-table tests, and a decoder of the
// packed table written from the board's documentation (independent of the
// console's code).

#include "analysis/lin.h"
#include "analysis/p4_lin.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace luttest {

// The six reference lines the curve needs, each found `offset` channels from
// its nominal channel (pairs of energy and offset).
inline assigned_peaks referenceSet(std::initializer_list<std::pair<double, double>> offsets = {})
{
    const struct {
        const char *name;
        double energy;
    } lines[] = {{"Cs", 31.6}, {"Am", 59.6}, {"Cs", 662}, {"Co", 1173}, {"Co", 1332}, {"Th", 2615}};
    assigned_peaks p;
    std::memset(&p, 0, sizeof p);
    for (const auto &l : lines) {
        assigned_peak &a = p.entry[p.count++];
        a.nominal = double(float(l.energy) / 3.0f);
        a.found = a.nominal;
        for (const auto &o : offsets)
            if (o.first == l.energy) a.found += o.second;
        std::strncpy(a.name, l.name, sizeof a.name);
    }
    return p;
}

// y = x everywhere.
inline lin_curve identityCurve()
{
    lin_curve c;
    std::memset(&c, 0, sizeof c);
    c.gain = 1;
    c.x2 = c.x3 = 1e9;
    c.p2_k = 1;
    return c;
}

inline lin_curve curveOf(assigned_peaks peaks)
{
    lin_curve c;
    std::memset(&c, 0, sizeof c);
    p4_lin_generate_curve(&peaks, &c, 0, 100);
    return c;
}

// The output channel of every input step, from the packed bytes: groups of
// three bytes holding two 12-bit codes 2c + 1, high bits first.
inline std::vector<int> decodePacked(const uint8_t *packed, int size)
{
    std::vector<int> out;
    for (int g = 0; g + 2 < size; g += 3) {
        const int a = packed[g] * 16 + packed[g + 1] / 16;
        const int b = (packed[g + 1] % 16) * 256 + packed[g + 2];
        out.push_back((a - 1) / 2);
        out.push_back((b - 1) / 2);
    }
    return out;
}

inline uint16_t byteSum(const uint8_t *bytes, int size)
{
    unsigned sum = 0;
    for (int i = 0; i < size; ++i) sum += bytes[i];
    return uint16_t(sum % 65536);
}

} // namespace luttest

#endif
