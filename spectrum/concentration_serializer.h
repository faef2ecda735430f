#ifndef ORVANE_SPECTRUM_CONCENTRATION_SERIALIZER_H
#define ORVANE_SPECTRUM_CONCENTRATION_SERIALIZER_H

// The concentration look-up table of the QX-03v2 and its file: the file is the
// 116-byte record itself, byte for byte, with no header.

#include "device/p6_comm.h"

#include <QDataStream>
#include <QString>

#include <cstddef>
#include <cstdint>

constexpr int CONC_LUT_SIZE = 116;

// The 116 bytes raw.
QDataStream &operator<<(QDataStream &out, const P6_conc_lut &lut);
QDataStream &operator>>(QDataStream &in, P6_conc_lut &lut);

// The XOR of the 28 little-endian words after the check word of a 116-byte
// table image.
uint32_t concLutChecksum(const void *image);
// True when a table image of `size` bytes is exactly one table, its check word
// matches, and it is not all zero (an empty table is no table).
bool concLutCheck(const void *image, size_t size);
bool concLutCheck(const P6_conc_lut &lut);

// Writes a table file (QSaveFile, no partial file on failure); false when it
// could not be written.
bool saveConcLutFile(const QString &path, const P6_conc_lut &lut);
// Reads a table file through the gate of picked files (spectrum/picked_file.h);
// false (and lut untouched) unless the file is exactly one table that passes its
// check. *error, when given, holds the gate's reason for a file it refused.
bool loadConcLutFile(const QString &path, P6_conc_lut *lut, QString *error = nullptr);

#endif
