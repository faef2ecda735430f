#ifndef ORVANE_WIZARDS_HISTOGRAM_DIALOG_H
#define ORVANE_WIZARDS_HISTOGRAM_DIALOG_H

// Lists, for each live spectrum, the non-empty channels (lowest first, as
// many as the table has rows) and a summary: live, clock and dead time, total
// count, the sum of the counts and the sequence number. A device tab connects
// its protocol's live-spectrum signal to one of the spectrumData slots and
// runs the dialog modally; every spectrum replaces the previous contents.

#include "device/p9_protocol.h"
#include "device/spectrum.h"

#include <QDialog>

#include <memory>

class Ui_HistogramDialog;

class HistogramDialog : public QDialog {
    Q_OBJECT
public:
    // The table gets exactly `rows` rows (the tabs pass 20).
    explicit HistogramDialog(unsigned long long rows, QWidget *parent = nullptr);
    ~HistogramDialog() override;

public slots:
    // 512 16-bit counts; no sequence number.
    void spectrumData(std::shared_ptr<P9_mca_spect> spectrum);
    void spectrumData(std::shared_ptr<Spectrum> spectrum);

private:
    // Times in microseconds; sequence may be null.
    template <class T>
    void updateHistogram(const T *counts, int n, unsigned long long live, unsigned long long clock, float deadTime,
                         unsigned long long total, const int *sequence);
    void fitSummary();

    Ui_HistogramDialog *ui;
};

#endif
