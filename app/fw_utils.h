#ifndef ORVANE_APP_FW_UTILS_H
#define ORVANE_APP_FW_UTILS_H

#include <QByteArray>
#include <QString>

#include <cstdint>

class QDataStream;
class QIODevice;

// The header of an MFW firmware container: 72 bytes, little-endian, followed by
// `len` bytes of firmware image. Read and written as one block.
#pragma pack(push, 1)
struct MFWHeader {
    char magic[20];        // "MALTROVE FIRMWARE" and three zero bytes
    char description[20];  // UTF-8, zero-padded; 20 bytes have no terminator
    uint32_t len;          // payload length
    uint32_t device_id;    // firmware family of the image
    uint32_t version;      // byte 0 minor, byte 1 major
    uint32_t raw_checksum; // XOR of the payload words before scrambling
    uint32_t enc_checksum; // XOR of the payload words as stored
    uint32_t date;         // byte 0 day, byte 1 month, bytes 2-3 year
    uint32_t time;         // byte 0 second, byte 1 minute, byte 2 hour
    uint32_t flags;        // bit 0: payload scrambled
};
#pragma pack(pop)
static_assert(sizeof(MFWHeader) == 72, "MFW header is 72 bytes");

const int MFW_HEADER_SIZE = int(sizeof(MFWHeader));
// The largest image a container of a family whose image length is not fixed may
// carry; a larger file is refused before it is read.
constexpr int kMaxFirmwareImageBytes = 16 * 1024 * 1024;
extern const char MFW_MAGIC[20];

// Builds a container from a raw image. maxLength -1 takes the binary as it is (a
// binary larger than kMaxFirmwareImageBytes is refused); otherwise the image is
// padded with 0xFF or cut to maxLength bytes. False (with a console line) when the
// binary cannot be read or the container not written; a failed write leaves any
// earlier file of that name as it was. The binary is opened through the gate of
// picked files (spectrum/picked_file.h).
bool createMFW(const QString &outputFile, const QString &binaryFile, unsigned int deviceId,
               const QString &description, unsigned int major, unsigned int minor, bool scramble,
               int maxLength);

// Reads a container into header and the start of buffer (whose size is the image
// length the caller expects; the rest is 0xFF) and verifies both checksums over
// the whole buffer. False when the file cannot be read, is shorter than its header,
// holds more than the buffer, or a checksum disagrees. The file goes through the
// gate of picked files: what is not a regular file is never opened.
bool loadMFW(const QString &file, MFWHeader &header, QByteArray &buffer);
// The same from an open device; `name` is what the messages call it.
bool loadMFW(QIODevice &device, const QString &name, MFWHeader &header, QByteArray &buffer);

bool isMFWEncrypted(const MFWHeader &header);

// The reversible transformation of scrambled payload words (by word index).
uint32_t scrambleMFWWord(uint32_t word, uint32_t index);
uint32_t unscrambleMFWWord(uint32_t word, uint32_t index);

// Header fields as the operator sees them.
inline unsigned mfwMajor(const MFWHeader &h) { return (h.version >> 8) & 0xFF; }
inline unsigned mfwMinor(const MFWHeader &h) { return h.version & 0xFF; }
QString mfwDescription(const MFWHeader &header);

QDataStream &operator<<(QDataStream &stream, MFWHeader &header);
QDataStream &operator>>(QDataStream &stream, MFWHeader &header);

#endif
