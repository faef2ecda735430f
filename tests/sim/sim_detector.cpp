/*
 * Synthesises gamma spectra for the simulated instruments. Lines and a falling background are
 * turned into an expected count per channel, which is then either rounded or replaced by a Poisson
 * draw from a seeded generator, so the same detector, arguments and sequence number repeat the
 * same spectrum. detectorSecond works in raw channels with gain, shift and an optional look-up
 * table, while detectorSpectrum works in energy through a quadratic scale. The remaining functions
 * prepare sources and peak lists for these two, or convert counts and tables to and from their
 * packed forms.
 */
#include "tests/sim/sim_detector.h"

#include "tests/sim/sim_records.h"

#include <algorithm>
#include <cmath>

namespace orvsim {

namespace {

const double kSqrt2 = 1.4142135623730951;
// Full width at half maximum of a Gaussian divided by its sigma, 2 * sqrt(2 * ln 2).
const double kFwhmToSigma = 2.3548200450309493;
const int kSteps = 32; // look-up-table steps a channel

// Share of a Gaussian (centre mu, width sigma) that falls in [a, b).
double gaussIn(double a, double b, double mu, double sigma)
{
    return 0.5 * (std::erf((b - mu) / (kSqrt2 * sigma)) - std::erf((a - mu) / (kSqrt2 * sigma)));
}

// A xorshift generator: the seed fixes the whole stream. A state of 0 would yield 0 for ever,
// hence the substitute seed.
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
    // The half step keeps the result strictly between 0 and 1, so the logarithm in normal() stays
    // finite.
    double uniform() { return (double(next()) + 0.5) / 4294967296.0; }
    double normal() { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); }
    // Poisson-distributed around lambda (the normal approximation for large values).
    uint32_t poisson(double lambda)
    {
        if (lambda <= 0) return 0;
        if (lambda > 30) return uint32_t(std::max(0.0, std::floor(lambda + std::sqrt(lambda) * normal() + 0.5)));
        // Multiplies uniform draws until the product falls to exp(-lambda) or below. For lambda 1
        // the limit is 0.368: draws 0.9, 0.6, 0.5 give 0.9, 0.54, 0.27, so the result is 2.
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

// A line as it falls on the raw channel axis: mu and sigma in board channels, rate in expected
// counts.
struct Placed {
    double mu, sigma, rate;
};

} // namespace

double detectorChannel(const Detector &d, double energy)
{
    // The base scale is 3 keV per channel over 1024 channels. With nonlinear set, 60 keV moves
    // from channel 20 to about 20.42.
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
        // Resolution is the percentage width at 662 keV. With resolution 7 and mu 220.67 at 662
        // keV, FWHM is 15.4 channels and sigma 6.56.
        const double fwhm = d.resolution / 100.0 * std::sqrt(662.0 / l.energy) * mu;
        lines.push_back({mu, std::max(fwhm / kFwhmToSigma, 0.05), l.rate});
    }
    std::vector<double> expected(counts.size(), 0.0);
    // Raw positions in [a, b) land in output channel `out`.
    auto deposit = [&](double a, double b, int out) {
        if (out < 0 || out >= channels) return;
        // Background is taken at the middle of the interval, with the position converted to the
        // 1024 scale that background_len uses. Lines further than 8 sigma away add practically
        // nothing and are skipped. Results accumulate, since many table steps may share one output
        // channel.
        const double mid = 0.5 * (a + b);
        double v = (d.background * std::exp(-mid * scale / d.background_len) + d.floor) * (b - a);
        for (const Placed &p : lines)
            if (b > p.mu - 8 * p.sigma && a < p.mu + 8 * p.sigma) v += p.rate * gaussIn(a, b, p.mu, p.sigma);
        expected[size_t(out)] += v;
    };
    const std::vector<uint16_t> *table = at.table;
    // The table is indexed by raw position in steps of 1/32 channel, so 1024 channels need 32768
    // entries. A missing or shorter table means a direct mapping, with each channel centred on its
    // whole number.
    if (table && table->size() >= size_t(channels) * kSteps) {
        for (int k = 0; k < channels * kSteps; ++k)
            deposit(double(k) / kSteps, double(k + 1) / kSteps, (*table)[size_t(k)]);
    } else {
        for (int c = 0; c < channels; ++c) deposit(c - 0.5, c + 0.5, c);
    }
    // The odd multiplier is one-to-one modulo 2^32, so different sequence numbers give different
    // seeds.
    Random rnd(d.seed ^ (sequence * 2654435761u));
    for (size_t c = 0; c < counts.size(); ++c)
        counts[c] = d.noise ? rnd.poisson(expected[c]) : uint32_t(std::floor(expected[c] + 0.5));
    return counts;
}

std::vector<uint16_t> detectorMeasurement(const Detector &d, int channels, double seconds, uint32_t sequence)
{
    // Rates are scaled before the draw, so the noise is that of one long exposure and not one
    // second's noise multiplied up.
    Detector longer = d;
    for (DetectorLine &l : longer.lines) l.rate *= seconds;
    longer.background *= seconds;
    longer.floor *= seconds;
    const std::vector<uint32_t> counts = detectorSecond(longer, DetectorPlacement(), channels, sequence);
    std::vector<uint16_t> out(counts.size());
    // Saturates instead of wrapping: 70000 becomes 65535, not 4464.
    for (size_t i = 0; i < counts.size(); ++i) out[i] = uint16_t(std::min<uint32_t>(counts[i], 0xffff));
    return out;
}

std::vector<uint32_t> detectorSpectrum(const Detector &d, const EnergyScale &scale, int channels, double seconds,
                                       uint32_t sequence, const std::vector<DetectorLine> &peaks)
{
    std::vector<uint32_t> counts(size_t(std::max(0, channels)), 0);
    if (channels <= 0) return counts;
    const double t = std::max(seconds, 0.0);
    struct Line {
        double energy, sigma, area;
    };
    std::vector<Line> lines;
    const auto add = [&](double energy, double area) {
        if (energy <= 0 || area <= 0) return;
        // Widths grow as the square root of the energy: FWHM/E falls as 1/sqrt(E).
        const double fwhm = d.resolution / 100.0 * std::sqrt(662.0 * energy) * d.mismatch;
        lines.push_back({energy * d.mismatch, std::max(fwhm / kFwhmToSigma, 0.1), area});
    };
    for (const DetectorLine &l : d.lines) add(l.energy, l.rate * t);
    // Extra peaks carry a finished area in their rate field, so they are not multiplied by the
    // time, unlike the detector's own lines.
    for (const DetectorLine &p : peaks) add(p.energy, p.rate);
    const auto energyAt = [&](double c) { return scale.a0 + scale.a1 * c + scale.a2 * c * c; };
    Random rnd(d.seed ^ (sequence * 2654435761u) ^ uint32_t(channels));
    for (int c = 0; c < channels; ++c) {
        double lo = energyAt(c - 0.5), hi = energyAt(c + 0.5);
        // A scale that falls with the channel number would give negative widths and areas.
        // Energies below 0 hold no counts, so an interval reaching under 0 is cut there.
        if (hi < lo) std::swap(lo, hi);
        double v = 0;
        if (hi > 0) {
            lo = std::max(lo, 0.0);
            // The detector's background is given per 3 keV channel.
            const double mid = 0.5 * (lo + hi);
            // A channel 6 keV wide gets twice the background of one 3 keV wide.
            v = (d.background * std::exp(-mid / 3.0 / d.background_len) + d.floor) * (hi - lo) / 3.0 * t;
            for (const Line &l : lines)
                if (hi > l.energy - 8 * l.sigma && lo < l.energy + 8 * l.sigma)
                    v += l.area * gaussIn(lo, hi, l.energy, l.sigma);
        }
        counts[size_t(c)] = d.noise ? rnd.poisson(v) : uint32_t(std::floor(v + 0.5));
    }
    return counts;
}

std::vector<int32_t> detectorSpectrum32(const Detector &d, const EnergyScale &scale, int channels, double seconds,
                                        uint32_t sequence, const std::vector<DetectorLine> &peaks)
{
    const std::vector<uint32_t> c = detectorSpectrum(d, scale, channels, seconds, sequence, peaks);
    std::vector<int32_t> out(c.size());
    for (size_t i = 0; i < c.size(); ++i) out[i] = int32_t(std::min<uint32_t>(c[i], 0x7fffffff));
    return out;
}

// Fields not set here, such as resolution, seed and noise, keep the Detector defaults.
Detector backgroundOnly()
{
    // A field instrument's crystal in an ordinary room, without the check source.
    Detector d;
    d.lines.clear();
    d.background = 8;
    d.floor = 0.4;
    return d;
}

Detector cesiumSource(double rate)
{
    Detector d = backgroundOnly();
    // A rate of 500 puts 500 counts a second in the 661.7 keV line and 40 in the 32.2 keV one.
    d.lines = {{32.2, 0.08 * rate}, {661.7, rate}};
    return d;
}

// Here the rate field holds photons per decay, not counts a second; nuclidePeaks turns it into
// areas. The name must match exactly, and an unknown one gives an empty list.
std::vector<DetectorLine> nuclideLines(const std::string &name)
{
    // The strongest lines, energy in keV and photons per decay.
    static const struct {
        const char *name;
        std::vector<DetectorLine> lines;
    } table[] = {
        {"Am-241", {{59.5, 0.36}}},
        {"Ba-133", {{81.0, 0.33}, {302.9, 0.18}, {356.0, 0.62}}},
        {"Co-57", {{122.1, 0.86}, {136.5, 0.11}}},
        {"Co-60", {{1173.2, 1.0}, {1332.5, 1.0}}},
        {"Cs-137", {{661.7, 0.85}}},
        {"Eu-152", {{121.8, 0.29}, {344.3, 0.27}, {1408.0, 0.21}}},
        {"I-131", {{364.5, 0.82}, {637.0, 0.07}}},
        {"Ir-192", {{316.5, 0.83}, {468.1, 0.48}}},
        {"K-40", {{1460.8, 0.11}}},
        {"Na-22", {{511.0, 1.8}, {1274.5, 1.0}}},
        {"Ra-226", {{186.2, 0.036}, {351.9, 0.37}, {609.3, 0.46}, {1764.5, 0.15}}},
        {"Tc-99m", {{140.5, 0.89}}},
        {"Th-232", {{238.6, 0.43}, {583.2, 0.30}, {911.2, 0.26}, {2614.5, 0.36}}},
        {"U-235", {{185.7, 0.57}, {143.8, 0.11}}},
        {"U-238", {{1001.0, 0.008}, {766.4, 0.003}}},
    };
    for (const auto &n : table)
        if (name == n.name) return n.lines;
    return {};
}

std::string nuclideName(uint32_t code)
{
    static const struct {
        unsigned z;
        const char *symbol;
    } elements[] = {{11, "Na"}, {19, "K"},  {27, "Co"}, {43, "Tc"}, {53, "I"}, {55, "Cs"}, {56, "Ba"},
                    {63, "Eu"}, {77, "Ir"}, {88, "Ra"}, {90, "Th"}, {92, "U"}, {95, "Am"}};
    // The low 8 bits hold the atomic number and the next 9 the mass number: 0x8937 is 55 and 137,
    // giving "Cs-137". An element not listed gives an empty string.
    const unsigned z = code & 0xff, a = (code >> 8) & 0x1ff;
    for (const auto &e : elements)
        if (e.z == z) return std::string(e.symbol) + "-" + std::to_string(a);
    return std::string();
}

std::vector<DetectorLine> nuclidePeaks(const std::vector<std::string> &names, double area)
{
    std::vector<DetectorLine> out;
    for (const std::string &n : names) {
        const std::vector<DetectorLine> lines = nuclideLines(n);
        double strongest = 0;
        for (const DetectorLine &l : lines) strongest = std::max(strongest, l.rate);
        // The strongest line gets the full area: Ba-133 with area 1000 gives 1000 at 356.0 keV and
        // about 532 at 81.0. Unknown names have no lines, so the division is never reached with
        // strongest at 0.
        for (const DetectorLine &l : lines) out.push_back({l.energy, area * l.rate / strongest});
    }
    return out;
}

// The rates returned are areas already multiplied by the time, as detectorSpectrum expects of its
// peaks argument.
std::vector<DetectorLine> soilPeaks(double k, double u, double th, double seconds)
{
    // Counts a second in each line for 1 % K, 1 ppm U and 1 ppm Th.
    return {{1460.8, 6.0 * k * seconds}, {609.3, 1.6 * u * seconds},  {1120.3, 0.5 * u * seconds},
            {1764.5, 0.5 * u * seconds}, {238.6, 1.2 * th * seconds}, {583.2, 0.6 * th * seconds},
            {911.2, 0.5 * th * seconds}, {2614.5, 0.4 * th * seconds}};
}

std::vector<uint32_t> standardSpectrum(int channels, int standard, double seconds, uint32_t seed,
                                       const EnergyScale &scale)
{
    // K %, U ppm, Th ppm of each pad; the background pad holds next to nothing.
    static const double pads[][3] = {{0.1, 0.3, 0.5},   {6.0, 0.5, 1.0},  {0.8, 30.0, 2.0},  {0.8, 2.0, 60.0},
                                     {3.0, 15.0, 30.0}, {2.0, 5.0, 12.0}, {1.0, 10.0, 20.0}, {4.0, 2.0, 8.0},
                                     {1.5, 20.0, 5.0},  {2.5, 8.0, 40.0}};
    // Numbers past the last pad wrap round, so 13 selects pad 3; negative ones select pad 0.
    const double *pad = pads[size_t(std::max(standard, 0)) % (sizeof pads / sizeof pads[0])];
    EnergyScale at = scale;
    // The scale passed in is for 1024 channels. With 512, a1 doubles and a2 quadruples, so channel
    // c lies at the energy 2c had before; a0 stays.
    if (channels > 0 && channels != 1024) {
        const double f = 1024.0 / channels;
        at.a1 *= f;
        at.a2 *= f * f;
    }
    return detectorSpectrum(backgroundOnly(), at, channels, seconds, seed, soilPeaks(pad[0], pad[1], pad[2], seconds));
}

uint32_t putCounts16(Bytes &payload, size_t at, const std::vector<uint32_t> &counts)
{
    uint32_t total = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const uint16_t c = uint16_t(std::min<uint32_t>(counts[i], 0xffff));
        put16(payload, at + 2 * i, c);
        // The total sums the capped values, so it agrees with what the payload carries: 70000 and
        // 10 give 65545.
        total += c;
    }
    return total;
}

std::vector<uint16_t> unpackLut(const std::vector<uint8_t> &packed)
{
    std::vector<uint16_t> table;
    table.reserve(packed.size() / 3 * 2);
    // Three bytes hold two 12-bit entries, high bits first, and each loses its lowest bit: 12 34
    // 56 in hex gives 0x123 and 0x456, stored as 145 and 555. An incomplete group at the end is
    // ignored.
    for (size_t g = 0; g + 2 < packed.size(); g += 3) {
        const unsigned a = unsigned(packed[g]) << 4 | packed[g + 1] >> 4;
        const unsigned b = unsigned(packed[g + 1] & 0x0f) << 8 | packed[g + 2];
        table.push_back(uint16_t(a >> 1));
        table.push_back(uint16_t(b >> 1));
    }
    return table;
}

} // namespace orvsim
