/*
 * Moves a concentration table between memory, a data stream and a file, and decides whether 116
 * bytes are a valid table. Loading runs the bytes through the picked-file gate and then the check,
 * and only then copies them to the caller.
 */
#include "spectrum/concentration_serializer.h"

#include "spectrum/picked_file.h"

#include <QSaveFile>

#include <cstring>

QDataStream &operator<<(QDataStream &out, const P6_conc_lut &lut)
{
    out.writeRawData(reinterpret_cast<const char *>(&lut), CONC_LUT_SIZE);
    return out;
}

QDataStream &operator>>(QDataStream &in, P6_conc_lut &lut)
{
    char bytes[CONC_LUT_SIZE];
    // Reading into a local buffer first leaves the table untouched when the stream ends early.
    if (in.readRawData(bytes, CONC_LUT_SIZE) != CONC_LUT_SIZE) {
        in.setStatus(QDataStream::ReadPastEnd);
        return in;
    }
    memcpy(&lut, bytes, CONC_LUT_SIZE);
    return in;
}

uint32_t concLutChecksum(const void *image)
{
    const unsigned char *p = static_cast<const unsigned char *>(image);
    uint32_t x = 0;
    // Word 0 holds the check value and is left out; words 1 to 28 cover bytes 4 to 115. Building
    // each word from bytes makes the result independent of host byte order and alignment.
    for (int w = 1; w <= 28; ++w) {
        const unsigned char *q = p + 4 * w;
        x ^= static_cast<uint32_t>(q[0]) | static_cast<uint32_t>(q[1]) << 8 | static_cast<uint32_t>(q[2]) << 16 |
             static_cast<uint32_t>(q[3]) << 24;
    }
    return x;
}

bool concLutCheck(const void *image, size_t size)
{
    if (!image || size != CONC_LUT_SIZE) return false;
    const unsigned char *p = static_cast<const unsigned char *>(image);
    // An all-zero image would pass the comparison below, since the XOR of zero words is 0 and so
    // is the stored word.
    bool allZero = true;
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != 0) {
            allZero = false;
            break;
        }
    }
    if (allZero) return false;
    const uint32_t stored = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return stored == concLutChecksum(image);
}

bool concLutCheck(const P6_conc_lut &lut)
{
    return concLutCheck(&lut, sizeof lut);
}

bool saveConcLutFile(const QString &path, const P6_conc_lut &lut)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QDataStream out(&file);
    out << lut;
    // Leaving without commit discards the temporary file, so an existing file at the path stays as
    // it was.
    if (out.status() != QDataStream::Ok) return false;
    return file.commit();
}

bool loadConcLutFile(const QString &path, P6_conc_lut *lut, QString *error)
{
    if (!lut) return false;
    QByteArray bytes;
    if (readPickedFile(path, CONC_LUT_SIZE, QStringLiteral("a concentration table"), &bytes, error) != PickedRead::Read)
        return false;
    if (!concLutCheck(bytes.constData(), static_cast<size_t>(bytes.size()))) return false;
    memcpy(lut, bytes.constData(), CONC_LUT_SIZE);
    return true;
}
