#ifndef ORVANE_INSTRUMENTS_COMMON_CALIBRATION_LUT_BLOCK_H
#define ORVANE_INSTRUMENTS_COMMON_CALIBRATION_LUT_BLOCK_H

// The look-up-table block of the spectrometer board (BW-3x slave board, VN-12):
// 331776 bytes, which are also the raw LUT file. All values little-endian:
//
//   0x00000  32768 signed 32-bit output channels (0 .. 1023), one per input
//            step k, which stands for the raw position k / 32 channel
//   0x3FFFC  the packed table sent to the board: 16384 groups of 3 bytes, one
//            per pair of steps 2j, 2j + 1, holding A = 2 c(2j) + 1 and
//            B = 2 c(2j+1) + 1 as A >> 4, (A & 15) << 4 | B >> 8, B & 255
//   0x4FFFC  1024 signed 32-bit counts: the steps that map to each channel
//   0x50FFC  unsigned 16-bit checksum: the byte sum of the packed table
//
// Everything else stays zero.

#include "analysis/lin.h"

#include <QByteArray>

#include <cstdint>

class QDataStream;

namespace calibration {

class LutBlock {
public:
    static constexpr int kSize = 0x51000;
    static constexpr int kSteps = 32768;
    static constexpr int kChannels = 1024;
    static constexpr int kStepTableAt = 0x00000;
    static constexpr int kPackedAt = 0x3FFFC;
    static constexpr int kPackedSize = 0xC000;
    static constexpr int kHistogramAt = 0x4FFFC;
    static constexpr int kChecksumAt = 0x50FFC;
    // The packed table goes to the board in 96 chunks of 512 bytes.
    static constexpr int kChunkSize = 512;
    static constexpr int kChunks = kPackedSize / kChunkSize;

    LutBlock();

    // All zeros: no table.
    void clear();
    // The table of a linearisation curve: zeros, then the steps, the packed
    // table, the histogram and the checksum. False (all zeros) when the
    // generator refuses.
    bool generate(const lin_curve &curve);

    const uint8_t *packed() const;
    // The checksum the block holds.
    uint16_t checksum() const;
    // The byte sum of the packed table, modulo 65536.
    uint16_t packedSum() const;
    // The stored checksum is that of the packed table.
    bool consistent() const;
    // No table: the packed table is all zero.
    bool empty() const;
    int stepChannel(int step) const;
    int histogram(int channel) const;
    const QByteArray &bytes() const { return m_bytes; }

    // Reads a whole block: exactly kSize bytes whose checksum is that of their
    // packed table and whose packed table is not all zero. Anything else leaves
    // the block zeroed and gives false.
    bool load(QDataStream &in);
    // Writes the whole block raw; false, nothing written, when it holds no
    // table, and false when the stream did not take every byte.
    bool save(QDataStream &out) const;

private:
    int32_t int32At(int offset) const;
    void putInt32(int offset, int32_t value);

    QByteArray m_bytes;
};

} // namespace calibration

#endif
