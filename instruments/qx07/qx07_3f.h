#ifndef ORVANE_INSTRUMENTS_QX07_QX07_3F_H
#define ORVANE_INSTRUMENTS_QX07_QX07_3F_H

// QX-07 three-frequency measurements: a header with the kind of each sequence
// and the group size (one row of the measurement a group), and the sequences,
// each a run of samples with a trigger state and a GPS position. FatFs
// instruments keep a sequence as a file of blocks (the sequence, then its GPS
// array); circle-buffer instruments as one part, the GPS array after the
// sequence. Parts and files that hold less than they announce give what they hold.

#include "instruments/qx07/qx07_record.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace qx07 {

const int kMax3fSequences = 600;
const int kMax3fSamples = 510;
const int k3fHeaderSize = int(sizeof(QX07_3f_header));
const int k3fPartSize = int(sizeof(QX07_3f_sequence) + sizeof(QX07_3f_gps_array));
const int k3fGpsKind = 38;

struct ThreeFHeader {
    int count = 0;      // sequences, at most 600 and no more than the header holds kinds for
    int group = 0;      // sequences a row
    QVector<int> kinds; // of each sequence
};
ThreeFHeader threeFHeader(const View &bytes);

enum class Side { None, Susceptibility, Conductivity };
// 32-34 susceptibility, 35-37 conductivity.
Side sideOf(int kind);
// "1", "10" or "100"; empty for other kinds.
QString frequencyText(int kind);
// The view's rows: Count / group rows, labelled "1 kHz" ... by the first kind of
// each group; groups of other kinds give no row, so the rows fill from the top.
QStringList rowLabels(const ThreeFHeader &header);

struct Sample3f {
    int64_t diff = 0;
    float value = 0;
    uint16_t state = 0;
    bool gps = false; // whether its GPS entry arrived
    float latitude = 0, longitude = 0, altitude = 0;
};

struct Sequence3f {
    int kind = 0;
    uint16_t unitFlag = 0;
    int64_t base = 0;
    QVector<Sample3f> samples; // at most 510, and those the bytes hold whole
};
// Entry i of a GPS array: its position, and whether it arrived.
Sample3f positionAt(const View &gps, int i);
// A sequence payload and the GPS array of its samples (either may be short or empty).
Sequence3f sequence3f(int kind, const View &sequence, const View &gps);
// A circle-buffer part: the sequence, the GPS array at 7304.
Sequence3f sequenceFromPart(int kind, const View &part);

// The blocks of a FatFs sequence file in order: kinds 32 to 37 carry a sequence,
// type 38 a GPS array; other headers are stepped over by their 28 bytes.
struct FileBlock3f {
    int type = 0;
    View payload;
};
QVector<FileBlock3f> sequenceFileBlocks(const View &file);
// The file's sequences, each with the file's first GPS array.
QVector<Sequence3f> sequencesOfFile(const View &file);

// "Measurement", "Zero start", "Zero end", "Invalid"; any other state repeats
// the text before it.
QString stateText(uint16_t state, const QString &previous);
// The samples where the state goes from 3 to 0 or from 0 to 3.
QVector<int> stateMarks(const Sequence3f &sequence);
// The graph's unit: "10-3SI" or "CGS", "S/m" or "ohm.m".
QString unit3f(Side side, uint16_t unitFlag);
// Latitude, longitude and altitude cells of the view; "-" in all three unless
// the three are non-zero.
QStringList gpsCells3f(const Sample3f &sample);

// The row file of a measurement row: its title lines, then a line a sample.
QString rowFileText(uint32_t id, int row, const QString &frequency, const Sequence3f *susceptibility,
                    const Sequence3f *conductivity, const QString &delimiter);

} // namespace qx07

#endif
