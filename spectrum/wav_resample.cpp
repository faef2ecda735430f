#include "spectrum/wav_resample.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kHeader = 44;

uint32_t get32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void put32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The samples the header announces, but no more than the stream holds; the
// buffer grows with what arrives, never with what the header claims.
std::vector<unsigned char> readSamples(QDataStream &in, uint32_t announced)
{
    std::vector<unsigned char> samples;
    constexpr uint32_t chunk = 64 * 1024;
    while (samples.size() < announced) {
        const uint32_t want = std::min<uint32_t>(chunk, announced - static_cast<uint32_t>(samples.size()));
        const size_t at = samples.size();
        samples.resize(at + want);
        const int got = in.readRawData(reinterpret_cast<char *>(samples.data() + at), static_cast<int>(want));
        samples.resize(at + static_cast<size_t>(std::max(got, 0)));
        if (got < static_cast<int>(want)) break;
    }
    return samples;
}

} // namespace

namespace WAV {

bool resample(QDataStream &in, QDataStream &out, unsigned int newRate)
{
    unsigned char header[kHeader];
    if (in.readRawData(reinterpret_cast<char *>(header), kHeader) != kHeader) return false;
    const uint32_t rate = get32(header + 24);
    const std::vector<unsigned char> s = readSamples(in, get32(header + 40));
    const uint32_t d = static_cast<uint32_t>(s.size());

    // Single precision, halves away from zero, as the converted notes always were.
    double length = 0.0;
    if (rate != 0) {
        const float ratio = static_cast<float>(newRate) / static_cast<float>(rate);
        length = std::round(static_cast<double>(ratio * static_cast<float>(d)));
    }
    if (d == 0) length = 0.0;
    if (!(length >= 0.0) || length > static_cast<double>(kMaxOutputBytes)) return false;
    const uint32_t l = static_cast<uint32_t>(length);

    put32(header + 4, l + 36);
    put32(header + 24, newRate);
    put32(header + 28, newRate);
    put32(header + 40, l);
    out.writeRawData(reinterpret_cast<const char *>(header), kHeader);

    std::vector<unsigned char> block;
    block.reserve(64 * 1024);
    for (uint32_t i = 0; i < l; ++i) {
        const float x = static_cast<float>(i) * static_cast<float>(d) / static_cast<float>(l);
        uint32_t k = static_cast<uint32_t>(x);
        if (k >= d) k = d - 1;
        const float f = x - static_cast<float>(k);
        const float a = s[k];
        const float b = k + 1 < d ? s[k + 1] : a;
        const float v = std::round((1.0f - f) * a + f * b);
        block.push_back(static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, v))));
        if (block.size() == block.capacity()) {
            out.writeRawData(reinterpret_cast<const char *>(block.data()), static_cast<int>(block.size()));
            block.clear();
        }
    }
    if (!block.empty()) out.writeRawData(reinterpret_cast<const char *>(block.data()), static_cast<int>(block.size()));
    return true;
}

} // namespace WAV
