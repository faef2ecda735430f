/*
 * Builds, checks and moves one fixed-size block held in m_bytes, whose fields are read and written
 * at byte offsets. generate() fills it from a curve and load() from a stream; both leave zeros on
 * failure, so empty() tells whether there is a table to save. No method resizes the buffer, and
 * the offset arithmetic relies on that.
 */
#include "instruments/common/calibration/lut_block.h"

#include "analysis/p4_lin.h"

#include <QDataStream>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace calibration {

static_assert(LutBlock::kStepTableAt + 4 * LutBlock::kSteps <= LutBlock::kPackedAt, "step table");
static_assert(LutBlock::kPackedAt + LutBlock::kPackedSize <= LutBlock::kHistogramAt, "packed table");
// The histogram takes 4 * 1024 = 0x1000 bytes and ends exactly at the checksum, 0x50FFC, so one
// more channel would overwrite it.
static_assert(LutBlock::kHistogramAt + 4 * LutBlock::kChannels <= LutBlock::kChecksumAt, "histogram");
static_assert(LutBlock::kChecksumAt + 2 <= LutBlock::kSize, "checksum");
static_assert(LutBlock::kPackedSize == 3 * (LutBlock::kSteps / 2), "three bytes a pair of steps");

LutBlock::LutBlock() : m_bytes(kSize, '\0') {}

void LutBlock::clear() { m_bytes.fill('\0'); }

bool LutBlock::generate(const lin_curve &curve)
{
    clear();
    std::vector<int32_t> steps(kSteps, 0), histogram(kChannels, 0);
    int16_t sum = 0;
    auto *packedOut = reinterpret_cast<uint8_t *>(m_bytes.data() + kPackedAt);
    // The packed bytes go straight into the block, so a refusal could leave part of a table
    // behind; hence the second clear().
    if (p4_lin_generate_lut(&curve, kSteps, packedOut, 0, kPackedSize, steps.data(), histogram.data(), &sum) != 0) {
        clear();
        return false;
    }
    for (int k = 0; k < kSteps; ++k) putInt32(kStepTableAt + 4 * k, steps[size_t(k)]);
    for (int c = 0; c < kChannels; ++c) putInt32(kHistogramAt + 4 * c, histogram[size_t(c)]);
    // The cast keeps the bit pattern: a sum of -1 is stored as 65535, which matches the modulo
    // 65536 of packedSum().
    qToLittleEndian<quint16>(quint16(sum), m_bytes.data() + kChecksumAt);
    return true;
}

const uint8_t *LutBlock::packed() const { return reinterpret_cast<const uint8_t *>(m_bytes.constData() + kPackedAt); }

uint16_t LutBlock::checksum() const { return qFromLittleEndian<quint16>(m_bytes.constData() + kChecksumAt); }

uint16_t LutBlock::packedSum() const
{
    uint32_t sum = 0;
    const uint8_t *p = packed();
    // At most 49152 * 255 = 12533760, so 32 bits cannot overflow before the mask.
    for (int i = 0; i < kPackedSize; ++i) sum += p[i];
    return uint16_t(sum & 0xffff);
}

bool LutBlock::consistent() const { return checksum() == packedSum(); }

bool LutBlock::empty() const
{
    const uint8_t *p = packed();
    return std::all_of(p, p + kPackedSize, [](uint8_t b) { return b == 0; });
}

int LutBlock::stepChannel(int step) const { return step < 0 || step >= kSteps ? 0 : int32At(kStepTableAt + 4 * step); }

int LutBlock::histogram(int channel) const
{
    return channel < 0 || channel >= kChannels ? 0 : int32At(kHistogramAt + 4 * channel);
}

int32_t LutBlock::int32At(int offset) const { return qFromLittleEndian<qint32>(m_bytes.constData() + offset); }

void LutBlock::putInt32(int offset, int32_t value) { qToLittleEndian<qint32>(value, m_bytes.data() + offset); }

bool LutBlock::load(QDataStream &in)
{
    // One byte more than a block: a longer file is not a block either.
    QByteArray read(kSize + 1, '\0');
    const int n = in.readRawData(read.data(), read.size());
    if (n != kSize) {
        clear();
        return false;
    }
    std::memcpy(m_bytes.data(), read.constData(), size_t(kSize));
    // A block of zeros passes consistent(), as its checksum 0 equals the sum of its bytes, so
    // empty() has to reject it separately.
    if (!consistent() || empty()) {
        clear();
        return false;
    }
    return true;
}

bool LutBlock::save(QDataStream &out) const
{
    if (empty()) return false;
    return out.writeRawData(m_bytes.constData(), kSize) == kSize && out.status() == QDataStream::Ok;
}

} // namespace calibration
