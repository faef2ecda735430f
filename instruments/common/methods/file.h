#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_FILE_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_FILE_H

// The method text file of the assay-method dialogs: one value per line ("\n"; a
// "\r\n" reads as well), UTF-8, in this order for C components with V values per
// standard row and S standards (row 0 the background standard):
//
//   1                      the method's name (as it was opened)
//   2C lines               component name 1, unit 1, ... component name C, unit C
//   V·C lines              values of rows 1 to C, V per row, value 1 first
//   V lines                values of row 0
//   12·C lines             ROI windows of rows 1 to C: low 1, high 1, ... low 6, high 6
//   C, C, C lines          correction factors, detection limits, alarm limits of 1 to C
//   3 lines                measure, calibration and local-background time
//   per standard 0..S-1    a flag line; when it is not 0, a 1024-channel block and
//                          a 256-channel block
//   local background       (when the layout has one) a flag line, and when it is
//                          not 0 its two blocks
//
// HZ-8 (C 6, V 6, S 7, local background): 148 lines, then the flags and blocks;
// VN-8MK2: the same without the local background; VN-16/17: C 9, V 9, S 10 (247).
// A block: the live time, the real time (unsigned 64-bit), exactly 1024 or 256
// count lines (unsigned 32-bit; zeros past a shorter stored spectrum) and a
// trailer of four fields joined by single blanks: the FWHM field times 100 (an
// integer), then the three calibration values.
//
// Numbers are written in the text stream's default real form (number(), 6
// significant digits, the shorter of fixed and scientific) when that reads back as
// the same float, else with the few more digits (at most 9) that do, so a method
// saved and loaded again keeps its ROI windows and calibration bit for bit. Text
// lines lose their control characters, so a name cannot break the line structure.
//
// readMethodFile() parses and checks the whole file before the caller fills or
// sends anything: every line present, numbers where numbers belong (values,
// factors and limits are kept as the texts that stood in the file, for the
// editor), each flagged standard with its two whole blocks and their trailers,
// and nothing but empty lines after the last flag line. A short or foreign file
// gives false and *error names the first line that is wrong. The file goes through
// the gate of picked files (spectrum/picked_file.h): what is not a regular file,
// or is larger than the layout's lines can be (maxFileBytes), is refused before
// it is read, a file whose last line has no end was cut short and is refused too,
// and a line past its bound (kMaxMethodTextLineBytes for the names,
// kMaxNumberLineBytes for the rest) as soon as it is met.
//
//     methods::MethodFileLayout layout;            // the HZ-8's numbers by default
//     methods::MethodFile file;
//     if (!methods::readMethodFile(path, layout, file, &why)) "Could not load method!";
//     ... file.values[1][0] is value 1 of component 1, file.values[0] those of row 0
//     methods::writeMethodFile(path, layout, file, &why);   // whole or not at all

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <cstdint>

class QIODevice;

namespace methods {

// The longest name or unit line of a method file.
constexpr qint64 kMaxMethodTextLineBytes = 4096;

struct MethodFileLayout {
    int components = 6;
    int values = 6;
    int standards = 7;
    bool localBackground = true;

    // The lines before the first flag line.
    int headerLines() const { return 1 + 2 * components + values * (components + 1) + 15 * components + 3; }
    // The largest file of this layout: every standard with its blocks, each line at its bound.
    qint64 maxFileBytes() const;
};

constexpr int kBlockChannels[2] = {1024, 256};

struct MethodFileBlock {
    uint64_t liveTime = 0;
    uint64_t clockTime = 0;
    QVector<uint32_t> counts; // exactly 1024 or 256 after a read; a writer pads or cuts
    int64_t fwhm100 = 0;      // the FWHM field times 100
    float calibration[3] = {0, 0, 0};
};

struct MethodFileSpectra {
    uint32_t flag = 0;         // spectra in use (blocks follow when not 0)
    MethodFileBlock blocks[2]; // 1024 and 256 channels
};

struct MethodFile {
    QString name;
    QStringList componentNames;     // C
    QStringList units;              // C
    QVector<QStringList> values;    // rows 0 to C, V texts each (row 0: background standard)
    QVector<QVector<float>> roiLow; // components 1 to C at [0] to [C - 1], 6 each
    QVector<QVector<float>> roiHigh;
    QStringList correction, detection, alarm; // C texts
    uint32_t times[3] = {0, 0, 0};            // measure, calibration, local background [s]
    QVector<MethodFileSpectra> spectra;       // standards 0 to S - 1, then the local background

    // Empty texts and zeros in the layout's shape.
    static MethodFile shaped(const MethodFileLayout &layout);
};

// A float as the files write it.
QString number(float v);

QString methodFileText(const MethodFileLayout &layout, const MethodFile &file);
bool writeMethodFile(const QString &path, const MethodFileLayout &layout, const MethodFile &file,
                     QString *error = nullptr);

bool readMethodFile(QIODevice &in, const MethodFileLayout &layout, MethodFile &out, QString *error = nullptr);
bool readMethodFile(const QString &path, const MethodFileLayout &layout, MethodFile &out, QString *error = nullptr);

} // namespace methods

#endif
