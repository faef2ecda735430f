#ifndef ORVANE_SPECTRUM_SIMPLE_SPECTRUM_SERIALIZER_H
#define ORVANE_SPECTRUM_SIMPLE_SPECTRUM_SERIALIZER_H

#include "device/spectrum.h"
#include "spectrum/picked_file.h"

#include <QDataStream>
#include <QTextStream>

#include <memory>

// The two simple forms of a spectrum: the `.spc` text file and the binary form
// that a drag of MIME type "application/x-orvane" carries inside the program.
//
// `.spc` text, one value per line: live time, clock time, one count per channel,
// then the trailer "FWHM a0 a1 a2" (FWHM with 2 decimals, the nominal calibration
// 0, 3072/N, 0 with 6 decimals), written by spcText (spc_file.h). Times are
// written and read with all 64 bits; counts are signed.
//
// Binary form, a QDataStream with its default settings (Qt 5.15, big-endian,
// doubles): live time and clock time as unsigned 64-bit integers, the
// calibration a0, a1, a2 and the FWHM as doubles, the "neutrons" property
// (qint32), the "label" property (QString) and the "negative_values" property
// (qint32, 0 or 1), then one qint32 per channel up to the end of the stream.
//
// Both readers make the spectrum's nominal channel count the number of counts read.
class SimpleSpectrumSerializer {
public:
    explicit SimpleSpectrumSerializer(std::shared_ptr<Spectrum> spectrum = nullptr);

    // Result of the last text read; true on construction.
    bool isOk() const { return m_ok; }
    const std::shared_ptr<Spectrum> &spectrum() const { return m_spectrum; }

    // The trailer calibration written for N channels: a1 = 3072 / N in single precision.
    static float nominalA1(int channels);
    // A count line: a signed 32-bit decimal; an unsigned one above 2^31 wraps; anything else 0.
    static int parseCount(const QString &text);
    // A time line: an unsigned 64-bit decimal, blanks around it allowed; anything else 0.
    static unsigned long long parseTime(const QString &line);

    // Reads a `.spc` text file the operator picked into the bound spectrum, as the
    // text reader does, through the gate of picked files: what is not a regular file
    // and a file larger than the lines of `maxChannels` counts can be are refused
    // before they are read (`error` says why), a line longer than kMaxNumberLineBytes
    // as soon as it is met (a bad format; `error` names the line). Read: the file was
    // read and isOk() tells whether it was a spectrum; the spectrum changes only then.
    PickedRead readPicked(const QString &path, int maxChannels, QString *error);

private:
    friend QTextStream &operator>>(QTextStream &, SimpleSpectrumSerializer &);

    std::shared_ptr<Spectrum> m_spectrum;
    bool m_ok = true;
};

// Each does nothing when no spectrum is bound (the text reader then clears isOk).
QTextStream &operator<<(QTextStream &out, const SimpleSpectrumSerializer &s);
QTextStream &operator>>(QTextStream &in, SimpleSpectrumSerializer &s);
QDataStream &operator<<(QDataStream &out, const SimpleSpectrumSerializer &s);
QDataStream &operator>>(QDataStream &in, SimpleSpectrumSerializer &s);

#endif
