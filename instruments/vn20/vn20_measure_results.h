#ifndef ORVANE_INSTRUMENTS_VN20_VN20_MEASURE_RESULTS_H
#define ORVANE_INSTRUMENTS_VN20_VN20_MEASURE_RESULTS_H

#include "device/p10_comm.h"

#include <QString>
#include <QWidget>

class Spectrum;
class Ui_MeasureResults;

// The "Assay" page of the VN-20 tab: whether the instrument reports itself
// stabilised, and the K/U/Th assay (or, in Cs-137 mode, three activities) the
// console computes from the spectrum the tab hands it, with the windows,
// background, matrix and dose coefficients of the instrument's parameter record.
class VN20MeasureResults : public QWidget {
    Q_OBJECT
public:
    explicit VN20MeasureResults(const P10_params &params, QWidget *parent = nullptr);
    ~VN20MeasureResults() override;

    // Computes the assay on the spectrum: "N/A" in every row for a clock time of
    // 29 s or less, a live time of 0, or a channel count outside 1 to 1024.
    void refresh(const Spectrum &spectrum);
    // Replaces the parameter record the assay uses.
    void devParamsChanged(const P10_params &params);
    // On: the third row reads "Cs-137", the dose row is hidden and the results
    // are activities. Off keeps the table as it is.
    void setCS137Mode(bool on);
    bool cs137Mode() const { return m_cs137; }
    const P10_params &params() const { return m_params; }

    // The results line of the measurement log, the rows' texts as shown.
    QString assay_results() const;

    // The row texts ("K", "U", "Th", "DOSE") and the label, as shown.
    QString rowText(int row) const;
    QString stabilisationText() const;

public slots:
    void statusChanged(const P10_status &status);

private:
    void setRow(int row, const QString &text);
    void setAll(const QString &text);

    Ui_MeasureResults *ui;
    P10_params m_params;
    bool m_cs137 = false;
};

#endif
