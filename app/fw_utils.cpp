#include "app/fw_utils.h"

#include "app/console.h"
#include "spectrum/picked_file.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QTime>

#include <cstdio>
#include <cstring>
#include <limits>

const char MFW_MAGIC[20] = "MALTROVE FIRMWARE";

namespace {

// Scrambling of payload words. Word i is XOR-ed with a key drawn from its index
// by a 32-bit integer hash, then rotated left by the key's low five bits:
//     k = hash(i + 0x4D465721),  s = rotl(w, k & 31) ^ k
// and restored by w = rotr(s ^ k, k & 31). It hides the image from casual reading
// and changes with the position of every word; it is no protection against
// anyone who reads this code. The instruments undo the same transformation.
uint32_t wordKey(uint32_t index)
{
    uint32_t h = index + 0x4D465721u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t rotl(uint32_t v, unsigned r) { return r ? (v << r) | (v >> (32 - r)) : v; }
uint32_t rotr(uint32_t v, unsigned r) { return r ? (v >> r) | (v << (32 - r)) : v; }

uint32_t wordAt(const char *data, int i)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data) + 4 * size_t(i);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putWord(char *data, int i, uint32_t w)
{
    auto *p = reinterpret_cast<unsigned char *>(data) + 4 * size_t(i);
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

uint32_t xorOfWords(const QByteArray &buf)
{
    uint32_t x = 0;
    const int n = buf.size() / 4;
    for (int i = 0; i < n; ++i) x ^= wordAt(buf.constData(), i);
    return x;
}

QString quoted(const QString &name) { return Console::escape(name); }

} // namespace

uint32_t scrambleMFWWord(uint32_t word, uint32_t index)
{
    const uint32_t k = wordKey(index);
    return rotl(word, k & 31) ^ k;
}

uint32_t unscrambleMFWWord(uint32_t word, uint32_t index)
{
    const uint32_t k = wordKey(index);
    return rotr(word ^ k, k & 31);
}

bool isMFWEncrypted(const MFWHeader &header) { return (header.flags & 1u) != 0; }

QString mfwDescription(const MFWHeader &header)
{
    const void *end = std::memchr(header.description, 0, sizeof header.description);
    const int n = end ? int(static_cast<const char *>(end) - header.description) : int(sizeof header.description);
    return QString::fromUtf8(header.description, n);
}

bool createMFW(const QString &outputFile, const QString &binaryFile, unsigned int deviceId,
               const QString &description, unsigned int major, unsigned int minor, bool scramble,
               int maxLength)
{
    QFile in;
    QString why;
    // A cut binary may be of any size; one taken as it is no larger than an image.
    const qint64 most = maxLength >= 0 ? -1 : qint64(kMaxFirmwareImageBytes);
    const PickedRead opened = openPickedFile(binaryFile, most, QStringLiteral("a firmware image"), in, &why);
    if (opened != PickedRead::Read) {
        Console::log("ERROR", QStringLiteral("Can't open file %1!").arg(quoted(binaryFile)));
        if (opened != PickedRead::Unopened) Console::log("ERROR", Console::escape(why));
        return false;
    }
    const qint64 size = in.size();
    const qint64 limit = std::numeric_limits<int>::max() - MFW_HEADER_SIZE;
    qint64 length = size, toRead = size;
    if (maxLength >= 0) {
        length = maxLength;
        toRead = qMin<qint64>(size, maxLength);
    }
    if (length > limit) {
        Console::log("DEVICES", QStringLiteral("Can't read data from %1!").arg(quoted(binaryFile)));
        return false;
    }

    QByteArray payload(int(length), char(0xFF));
    if (toRead > 0 && in.read(payload.data(), toRead) < 0) {
        Console::log("DEVICES", QStringLiteral("Can't read data from %1!").arg(quoted(binaryFile)));
        return false;
    }
    in.close();

    MFWHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.magic, MFW_MAGIC, sizeof h.magic);
    const QByteArray text = description.toUtf8();
    std::memcpy(h.description, text.constData(), qMin<size_t>(sizeof h.description, size_t(text.size())));
    h.len = uint32_t(length);
    h.device_id = deviceId;
    h.version = ((major << 8) & 0xFFFFu) | (minor & 0xFFu);
    h.raw_checksum = xorOfWords(payload);
    if (scramble) {
        const int n = payload.size() / 4;
        char *d = payload.data();
        for (int i = 0; i < n; ++i) putWord(d, i, scrambleMFWWord(wordAt(d, i), uint32_t(i)));
        h.enc_checksum = xorOfWords(payload);
        h.flags = 1;
    } else {
        h.enc_checksum = h.raw_checksum;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    h.date = uint32_t(d.day()) | uint32_t(d.month()) << 8 | (uint32_t(d.year()) & 0xFFFFu) << 16;
    h.time = uint32_t(t.second()) | uint32_t(t.minute()) << 8 | uint32_t(t.hour()) << 16;

    // Written aside and renamed at the end, so a failed write never leaves a
    // truncated container behind under the chosen name.
    QSaveFile out(outputFile);
    if (!out.open(QIODevice::WriteOnly)) {
        Console::log("ERROR", QStringLiteral("Can't open file %1!").arg(quoted(outputFile)));
        return false;
    }
    const bool written = out.write(reinterpret_cast<const char *>(&h), sizeof h) == qint64(sizeof h) &&
                         out.write(payload) == qint64(payload.size());
    if (!written || !out.commit()) {
        out.cancelWriting();
        Console::log("ERROR", QStringLiteral("Can't write file %1!").arg(quoted(outputFile)));
        return false;
    }
    return true;
}

bool loadMFW(QIODevice &device, const QString &name, MFWHeader &header, QByteArray &buffer)
{
    if (device.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header)) {
        Console::log("MAIN",
                     QStringLiteral("File %1 is shorter than a firmware header (%2 bytes)!")
                         .arg(quoted(name))
                         .arg(MFW_HEADER_SIZE));
        return false;
    }
    if (qint64(header.len) > qint64(buffer.size())) return false;

    buffer.fill(char(0xFF));
    // A container cut short is damaged, whatever its checksums happen to say.
    if (header.len > 0 && device.read(buffer.data(), header.len) != qint64(header.len)) {
        Console::log("MAIN", QStringLiteral("File %1 ends before its firmware image is complete!").arg(quoted(name)));
        return false;
    }

    std::printf("header.len:%u\n", unsigned(header.len));

    uint32_t stored = 0, raw = 0;
    const bool scrambled = isMFWEncrypted(header);
    const int n = buffer.size() / 4;
    for (int i = 0; i < n; ++i) {
        const uint32_t w = wordAt(buffer.constData(), i);
        stored ^= w;
        raw ^= scrambled ? unscrambleMFWWord(w, uint32_t(i)) : w;
    }
    std::printf("raw_check:%u  header:%u\n", unsigned(raw), unsigned(header.raw_checksum));
    std::fflush(stdout);

    if (raw != header.raw_checksum) {
        Console::log("MAIN", QStringLiteral("Incorrect raw checksum while loading %1!").arg(quoted(name)));
        return false;
    }
    if (stored != header.enc_checksum) {
        Console::log("MAIN", QStringLiteral("Incorrect enc checksum while loading %1!").arg(quoted(name)));
        return false;
    }
    return true;
}

bool loadMFW(const QString &file, MFWHeader &header, QByteArray &buffer)
{
    // Any size: no more than the header and the buffer is read.
    QFile f;
    QString why;
    const PickedRead opened = openPickedFile(file, -1, QStringLiteral("a firmware container"), f, &why);
    if (opened != PickedRead::Read) {
        if (opened == PickedRead::NotAFile) Console::log("MAIN", Console::escape(why));
        return false;
    }
    return loadMFW(f, file, header, buffer);
}

QDataStream &operator<<(QDataStream &stream, MFWHeader &header)
{
    stream.writeRawData(reinterpret_cast<const char *>(&header), sizeof header);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, MFWHeader &header)
{
    if (stream.readRawData(reinterpret_cast<char *>(&header), sizeof header) != int(sizeof header))
        stream.setStatus(QDataStream::ReadPastEnd);
    return stream;
}
