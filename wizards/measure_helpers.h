#ifndef ORVANE_WIZARDS_MEASURE_HELPERS_H
#define ORVANE_WIZARDS_MEASURE_HELPERS_H

// What the measuring pages share: their table rows and buttons, their file
// dialogs and whole-file saves, the messages of a failed save or a refused
// file, the reader of the etalon page's spectrum files and the bounded adding
// of live counts.

#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <QVector>

#include <algorithm>
#include <functional>
#include <initializer_list>

class QColor;
class QIODevice;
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

// The file dialogs of the rows: "Choose a filename to save the spectrum" or
// "... to load the spectrum", starting at the last folder and `fileName`. An
// empty result: cancelled.
QString askSaveSpectrum(QWidget *parent, const QString &fileName);
QString askLoadSpectrum(QWidget *parent, const QString &fileName);
// Writes the text whole or not at all; a failure is told and leaves no file,
// a success makes the file's folder the last one.
bool saveSpectrumText(QWidget *parent, const QString &path, const std::function<void(QTextStream &)> &write);

// "Spectrum load error": "Bad spectrum file format in "<path>"", and below it
// `reason` when there is one (why the gate of picked files refused the file).
void tellBadFormat(QWidget *parent, const QString &path, const QString &reason = QString());
// "Spectrum save error": "Failed to save spectrum to "<path>"".
void tellSaveFailed(QWidget *parent, const QString &path);

// The width a table needs to show every column whole: its header, its frame
// and room for a vertical scroll bar.
int wholeTableWidth(const QTableWidget *table);
// The height a table needs to show every row whole: its header, its rows and its frame.
int wholeTableHeight(const QTableWidget *table);

// The row whose cell widget in `column` is `widget`, or -1.
int rowOfCellWidget(const QTableWidget *table, int column, const QObject *widget);
// The background of every item of a row.
void colourRow(QTableWidget *table, int row, const QColor &colour);

// A push button in a cell of a row, with an empty item behind it so that the
// whole row can be coloured, its click connected to a slot of the page.
template <class Page>
struct RowButton {
    int column;
    const char *text;
    void (Page::*slot)();
};
template <class Page>
void addRowButtons(QTableWidget *table, int row, Page *page, std::initializer_list<RowButton<Page>> buttons)
{
    for (const RowButton<Page> &b : buttons) {
        table->setItem(row, b.column, new QTableWidgetItem());
        auto *button = new QPushButton(QString::fromLatin1(b.text));
        table->setCellWidget(row, b.column, button);
        QObject::connect(button, &QPushButton::clicked, page, b.slot);
    }
}

// The completion rule of the measuring pages: in test mode any row with a
// spectrum, else every mandatory row with one.
template <class Has, class Mandatory>
bool rowsComplete(int rows, bool testMode, Has has, Mandatory mandatory)
{
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        any = any || has(r);
        if (!testMode && mandatory(r) && !has(r)) return false;
    }
    return testMode ? any : true;
}

// An etalon spectrum file: live time, clock time, one count per line, then a
// line "FWHM a0 a1 a2". Reading stops at the first line that is neither a
// count nor that trailer; only a trailer sets fwhm. A line longer than
// kMaxNumberLineBytes (spectrum/picked_file.h) refuses the file, `why` saying so.
struct EtalonFile {
    unsigned long long liveTime = 0;
    unsigned long long clockTime = 0;
    QVector<int> counts;
    float fwhm = 0;
};
// False for a file without counts or with more than kMaxSpectrumChannels.
bool readEtalonFile(QIODevice &in, EtalonFile *out, QString *why = nullptr);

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
