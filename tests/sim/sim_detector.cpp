#include "tests/sim/sim_detector.h"

#include "tests/sim/sim_records.h"

#include <algorithm>
#include <cmath>

namespace orvsim {

namespace {

const double kSqrt2 = 1.4142135623730951;
const double kFwhmToSigma = 2.3548200450309493;
const int kSteps = 32; // look-up-table steps a channel

// Share of a Gaussian (centre mu, width sigma) that falls in [a, b).
double gaussIn(double a, double b, double mu, double sigma)
{
    return 0.5 * (std::erf((b - mu) / (kSqrt2 * sigma)) - std::erf((a - mu) / (kSqrt2 * sigma)));
}

class Random {
public:
    explicit Random(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double uniform() { return (double(next()) + 0.5) / 4294967296.0; }
    double normal() { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); }
    // Poisson-distributed around lambda (the normal approximation for large values).
    uint32_t poisson(double lambda)
    {
        if (lambda <= 0) return 0;
        if (lambda > 30) return uint32_t(std::max(0.0, std::floor(lambda + std::sqrt(lambda) * normal() + 0.5)));
        const double limit = std::exp(-lambda);
        double p = uniform();
        uint32_t k = 0;
        while (p > limit) {
            p *= uniform();
            ++k;
        }
        return k;
    }

private:
    uint32_t s;
};

struct Placed {
    double mu, sigma, rate;
};

} // namespace

double detectorChannel(const Detector &d, double energy)
{
    double ch = energy / 3.0;
    // More light per keV at low energies, a little less towards the top of the range.
    if (d.nonlinear) ch *= 1.0 + 0.035 * std::exp(-energy / 120.0) - 0.008 * energy / 2615.0;
    return ch;
}

std::vector<uint32_t> detectorSecond(const Detector &d, const DetectorPlacement &at, int channels, uint32_t sequence)
{
    std::vector<uint32_t> counts(size_t(std::max(0, channels)), 0);
    if (channels <= 0) return counts;
    const double scale = 1024.0 / channels; // 1024-scale channels per board channel
    std::vector<Placed> lines;
    for (const DetectorLine &l : d.lines) {
        if (l.energy <= 0 || l.rate <= 0) continue;
        const double mu = at.gain * d.mismatch * detectorChannel(d, l.energy) / scale + at.shift;
        if (mu <= 0) continue;
        const double fwhm = d.resolution / 100.0 * std::sqrt(662.0 / l.energy) * mu;
        lines.push_back({mu, std::max(fwhm / kFwhmToSigma, 0.05), l.rate});
    }
    std::vector<double> expected(counts.size(), 0.0);
    // Raw positions in [a, b) land in output channel `out`.
    auto deposit = [&](double a, double b, int out) {
        if (out < 0 || out >= channels) return;
        const double mid = 0.5 * (a + b);
        double v = (d.background * std::exp(-mid * scale / d.background_len) + d.floor) * (b - a);
        for (const Placed &p : lines)
            if (b > p.mu - 8 * p.sigma && a < p.mu + 8 * p.sigma) v += p.rate * gaussIn(a, b, p.mu, p.sigma);
        expected[size_t(out)] += v;
    };
    const std::vector<uint16_t> *table = at.table;
    if (table && table->size() >= size_t(channels) * kSteps) {
        for (int k = 0; k < channels * kSteps; ++k)
            deposit(double(k) / kSteps, double(k + 1) / kSteps, (*table)[size_t(k)]);
    } else {
        for (int c = 0; c < channels; ++c) deposit(c - 0.5, c + 0.5, c);
    }
    Random rnd(d.seed ^ (sequence * 2654435761u));
    for (size_t c = 0; c < counts.size(); ++c)
        counts[c] = d.noise ? rnd.poisson(expected[c]) : uint32_t(std::floor(expected[c] + 0.5));
    return counts;
}

std::vector<uint16_t> detectorMeasurement(const Detector &d, int channels, double seconds, uint32_t sequence)
{
    Detector longer = d;
    for (DetectorLine &l : longer.lines) l.rate *= seconds;
    longer.background *= seconds;
    longer.floor *= seconds;
    const std::vector<uint32_t> counts = detectorSecond(longer, DetectorPlacement(), channels, sequence);
    std::vector<uint16_t> out(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) out[i] = uint16_t(std::min<uint32_t>(counts[i], 0xffff));
    return out;
}

uint32_t putCounts16(Bytes &payload, size_t at, const std::vector<uint32_t> &counts)
{
    uint32_t total = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const uint16_t c = uint16_t(std::min<uint32_t>(counts[i], 0xffff));
        put16(payload, at + 2 * i, c);
        total += c;
    }
    return total;
}

std::vector<uint16_t> unpackLut(const std::vector<uint8_t> &packed)
{
    std::vector<uint16_t> table;
    table.reserve(packed.size() / 3 * 2);
    for (size_t g = 0; g + 2 < packed.size(); g += 3) {
        const unsigned a = unsigned(packed[g]) << 4 | packed[g + 1] >> 4;
        const unsigned b = unsigned(packed[g + 1] & 0x0f) << 8 | packed[g + 2];
        table.push_back(uint16_t(a >> 1));
        table.push_back(uint16_t(b >> 1));
    }
    return table;
}

} // namespace orvsim
