#ifndef ORVANE_INSTRUMENTS_F77AV2_F77AV2_ACCUM_H
#define ORVANE_INSTRUMENTS_F77AV2_F77AV2_ACCUM_H

// The accumulated-spectrum tool of the F77-A V2 tab: sums the 1024-channel `.spc`
// spectra of a folder (the spectra the measurement export wrote) into
// "accum.spc" in the same folder.
//
// Only complete spectra count: a live time and a clock time, 1024 counts and a
// last line of four numbers separated by single blanks, the first the FWHM. Other
// files are named on "DEVICES" and left out, as is "accum.spc" itself. The sum is
// written only when at least one spectrum counted and every channel sum fits a
// count of the file (at most 2147483647), and only whole.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

class QWidget;

namespace f77av2 {

const int kAccumChannels = 1024;
// Larger files are no spectrum of this kind.
const qint64 kAccumMaxFileSize = 1 << 20;

struct AccumInput {
    uint64_t live = 0;
    uint64_t clock = 0;
    QVector<uint32_t> counts;  // kAccumChannels when complete
    double fwhm = 0;
};
// Reads one spectrum file's text; true when it is complete.
bool parseAccumInput(const QByteArray &text, AccumInput &out);

struct AccumResult {
    bool written = false;
    QString path;        // the folder's "accum.spc"
    int counted = 0;     // complete spectra summed
    QStringList skipped; // file names left out
    int overflowChannel = -1;  // the first channel whose sum did not fit; -1 none
    QString error;       // why nothing was written
};
// Sums the folder and writes its "accum.spc" (no dialogs, no console lines).
AccumResult accumulateFolder(const QString &folder);

// The tab's button: asks the folder (remembered as "LastCumDir"), sums it and tells
// the operator on "DEVICES" and in a message box.
void createAccumSpectrum(QWidget *parent);

} // namespace f77av2

#endif
