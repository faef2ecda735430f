#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_SPECTRUM_FILE_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_SPECTRUM_FILE_H

// The calibration-spectrum text file of the assay-method dialogs (Upload and
// Download of a standard spectrum).
//
// Written by Download: the live time, the real (clock) time, then one count per
// channel, each an unsigned decimal on a line ended by "\n"; N + 2 lines and no
// trailer (spcText, spectrum/spc_file.h). writeSpectrumFile() writes it whole
// (WholeFile) or not at all.
//
// Read by Upload for N channels (1024 or 256), line by line from 1, stopping after
// the first empty line (the end of the file reads as one):
//   1        live time, unsigned 64-bit
//   2        real time, unsigned 64-bit
//   3 + i    the count of channel i (i = 0 to N - 1), unsigned 32-bit (a negative
//            32-bit number is taken as its bits)
//   N + 3,   split at blanks: four fields are the trailer "fwhm a3[0] a3[1] a3[2]"
//   N + 4    (kept in `trailer`, never a count), one field is passed over, any
//            other number of fields ends the reading there
//   after    ignored
// A file whose reading stopped at line N + 2 or before is refused with "File must
// have <N+3> or <N+4> lines!" (title "File open error"), so a Download file, a
// file with a trailer and one with more lines all load, with their last channel.
// No more than those N + 4 lines are read, each of at most kMaxNumberLineBytes: a
// longer line refuses the file there, and what is not a regular file is refused
// before it is opened (Refused, with the gate's text; spectrum/picked_file.h).
// A number line that is no number reads as 0 with Lenient (HZ-8, VN-8MK2) and
// refuses the file with the line's rule text with Strict: "First line must be live
// time!", "Second line must be clock time!", "Line between 2 and <N+1> must be
// spectrum data!" (VN-16/17, VN-20A).
//
//     methods::SpectrumText s;
//     QString error;
//     if (methods::readSpectrumFile(path, 1024, methods::Lenient, s, &error) != methods::SpectrumRead::Ok)
//         QMessageBox::warning(this, methods::spectrumFileErrorTitle(), error);   // the file and its text

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

class QIODevice;

namespace methods {

struct SpectrumText {
    uint64_t liveTime = 0;
    uint64_t clockTime = 0;
    QVector<uint32_t> counts; // N, zeros where the file had none
    QStringList trailer;      // the four fields of a trailer line, when one was read
};

enum NumberRule { Lenient, Strict };

enum class SpectrumRead {
    Ok,
    CannotOpen, // the message is empty, as the dialogs show it
    TooShort,   // "File must have ... lines!"
    NotANumber, // Strict only: the line's rule text
    Refused,    // not a regular file, or a line past its bound: the gate's text
};

// The title of every box of a refused upload file.
QString spectrumFileErrorTitle();
QString lineCountMessage(int channels);

// The file's text for `n` counts.
QByteArray spectrumFileText(uint64_t liveTime, uint64_t clockTime, const uint32_t *counts, int n);
bool writeSpectrumFile(const QString &path, uint64_t liveTime, uint64_t clockTime, const uint32_t *counts, int n,
                       QString *error = nullptr);

SpectrumRead readSpectrum(QIODevice &in, int channels, NumberRule rule, SpectrumText &out, QString *message);
SpectrumRead readSpectrum(const QByteArray &text, int channels, NumberRule rule, SpectrumText &out, QString *message);
SpectrumRead readSpectrumFile(const QString &path, int channels, NumberRule rule, SpectrumText &out, QString *message);

// Reading numbers the way the files hold them: unsigned decimals; a count may also
// be a negative 32-bit decimal (its bits). False when the text is none.
bool parseU64(const QString &text, uint64_t *out);
bool parseU32(const QString &text, uint32_t *out);
bool parseCount(const QString &text, uint32_t *out);

// The FWHM a trailer's first field gives where the upload carries it (VN-8MK2): the
// number v itself below 10, else v / 100 (the method file's FWHM times 100), cut to
// a whole number; 0 for a text that is no number, and within 0 to 65535.
uint16_t trailerFwhm(const QString &field);

} // namespace methods

#endif
