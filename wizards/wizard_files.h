#ifndef ORVANE_WIZARDS_WIZARD_FILES_H
#define ORVANE_WIZARDS_WIZARD_FILES_H

// What the measuring pages share: the last folder of their file dialogs, the
// messages of a failed save or a refused file, the reader of the etalon page's
// spectrum files and the bounded adding of live counts.

#include <QString>
#include <QVector>

#include <algorithm>

class QTableWidget;
class QTextStream;
class QWidget;

namespace wizards_detail {

// The most channels a calibration spectrum may hold: what the peak search, the
// peak assignment and the assay records take.
constexpr int kMaxSpectrumChannels = 1024;

// The setting "LastSaveLoadDir" (the current directory when unset).
QString lastSaveLoadDir();
// Makes the folder of `path` (up to its last "/") the last one.
void setLastSaveLoadDir(const QString &path);

// "Spectrum load error": "Bad spectrum file format in "<path>"".
void tellBadFormat(QWidget *parent, const QString &path);
// "Spectrum save error": "Failed to save spectrum to "<path>"".
void tellSaveFailed(QWidget *parent, const QString &path);

// The width a table needs to show every column whole: its header, its frame
// and room for a vertical scroll bar.
int wholeTableWidth(const QTableWidget *table);
// The height a table needs to show every row whole: its header, its rows and its frame.
int wholeTableHeight(const QTableWidget *table);

// An etalon spectrum file: live time, clock time, one count per line, then a
// line "FWHM a0 a1 a2". Reading stops at the first line that is neither a
// count nor that trailer; only a trailer sets fwhm.
struct EtalonFile {
    unsigned long long liveTime = 0;
    unsigned long long clockTime = 0;
    QVector<int> counts;
    float fwhm = 0;
};
// False for a file without counts or with more than kMaxSpectrumChannels.
bool readEtalonFile(QTextStream &in, EtalonFile *out);

// Adds received counts to an accumulator channel by channel, over the
// channels both have, with the 32-bit wrap-around of the instruments' sums.
template <class T>
void addCounts(int *acc, int accChannels, const T *counts, int n)
{
    const int m = std::min(accChannels, n);
    for (int i = 0; i < m; ++i)
        acc[i] = static_cast<int>(static_cast<unsigned int>(acc[i]) + static_cast<unsigned int>(counts[i]));
}

inline void addCounts(QVector<int> &acc, const QVector<int> &counts)
{
    addCounts(acc.data(), acc.size(), counts.constData(), counts.size());
}

} // namespace wizards_detail

#endif
