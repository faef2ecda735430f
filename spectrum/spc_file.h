#ifndef ORVANE_SPECTRUM_SPC_FILE_H
#define ORVANE_SPECTRUM_SPC_FILE_H

// The `.spc` text spectrum, written here and nowhere else: by the graph's Save,
// every export and download, the wizards' saves and the script files. One value
// a line: live time, clock time (all 64 bits), one count per channel, then the
// trailer "FWHM a0 a1 a2" (by default 2 and 6 decimals). SpcStyle holds what its
// callers differ in (the graph, for one, divides the FWHM in single precision
// itself and passes it AsIs).
//
//     SpcSpectrum s;                     // times, counts, FWHM, coefficients
//     SpcStyle style;                    // the default: an export's file
//     style.fwhm = SpcStyle::AlwaysDivide;
//     if (!writeSpc(path, s, style, &error)) ...

#include <QString>

#include <cstdint>

struct SpcStyle {
    enum Fwhm {
        DivideFrom100, // below 100 as it is, from 100 on divided by 100 (750 -> 7.50)
        AlwaysDivide,  // always in hundredths (712 -> 7.12)
        AsIs,          // as it is
    };
    enum Trailer {
        Calibrated, // "FWHM a0 a1 a2", or the FWHM and `calibration` when that is set
        FixedLine,  // `calibration` is the whole last line
        NoTrailer,  // the counts end the file
    };
    Fwhm fwhm = DivideFrom100;
    Trailer trailer = Calibrated;
    bool times = true;           // the two time lines (the graph's value form has none)
    bool finalLineEnd = false;   // a line end after the trailer
    bool unsignedCounts = false; // counts written as unsigned 32-bit values
    bool signedTimes = false;    // the times written as signed 64-bit values
    QString calibration;         // when set, written after the FWHM in place of the coefficients
    int fwhmDecimals = 2;
    int fwhmWidth = 0; // the FWHM right-aligned in at least this many characters
};

struct SpcSpectrum {
    uint64_t liveTime = 0;
    uint64_t clockTime = 0;
    const int32_t *counts = nullptr;
    int channels = 0;
    double fwhm = 0;
    double a[3] = {0, 0, 0};
};

// The file's text.
QString spcText(const SpcSpectrum &s, const SpcStyle &style = SpcStyle());
// Writes it whole through a WholeFile, as one of an export's files; false (and
// *error, "Could not write the file ...") when it cannot be written.
bool writeSpc(const QString &path, const SpcSpectrum &s, const SpcStyle &style = SpcStyle(), QString *error = nullptr);

#endif
