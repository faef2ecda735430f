#ifndef ORVANE_WIZARDS_LIN_WIZARD_H
#define ORVANE_WIZARDS_LIN_WIZARD_H

// The energy-linearisation wizard and its pages. A family derives its wizard
// from LinWizard and implements the pure virtual operations (everything that
// talks to the instrument or knows the LUT's format); the base holds the page
// flow, the etalon measurements, the peak assignment, the test table and the
// LUT file requests.
//
// Pages: 0 the etalon measurement page (MeasureEtalonPage), 2 the result page
// (ui->lin_res_page), 3 the upload page (UploadLUTPage, added after a
// successful evaluation in calibration mode or a LUT loaded from a file).
// There is no page 1.

#include "analysis/lin.h"
#include "device/spectrum.h"
#include "wizards/measure_rec.h"

#include <QList>
#include <QPair>
#include <QVector>
#include <QWizard>
#include <QWizardPage>

#include <memory>

class LinWizard;
class QDataStream;
class QHideEvent;
class QLabel;
class QTableWidget;
class QTextEdit;
class QVBoxLayout;
class specGraphWidget;
class Ui_LinWizardMeasureEtalonPage;
class Ui_UploadLUTPage;

// The etalon table of the measurement page, one row each, in table order:
// "Am + Cs + Co" (type 1), "Th" (3), "Ba" (2), "Ra" (6), "Eu" (4), "Ag" (5),
// 120 s each; the first two are mandatory.
extern const QList<MeasureRec> calib_list;

// The form of the result page. Subclasses fill nuc_table and result_desc in
// linearizeAndGenerateLUT(). setupUi builds lin_wizard.ui on the wizard, which
// adds lin_res_page as page 2.
class Ui_LinWizard {
public:
    QWizardPage *lin_res_page = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *result_label = nullptr;
    // Columns: 0 "Nuc", 1 "Nom.ene [keV]", 2 "Found [ch]", 3 "Corr [ch]",
    // 4 "Nominal [ch]", 5 "Calc [ch]", 6 "Diff", 7 "Rel [%]".
    QTableWidget *nuc_table = nullptr;
    QTextEdit *result_desc = nullptr;

    void setupUi(QWizard *wizard);
    void retranslateUi(QWizard *wizard);
};

// Base of the wizard's own pages: LinWizard::spectrumData hands every live
// spectrum to the current page through spectrumData, which does nothing here.
class LinWizardPage : public QWizardPage {
public:
    explicit LinWizardPage(QWidget *parent = nullptr) : QWizardPage(parent) {}
    virtual void spectrumData(const QVector<int> &counts, int liveTime, int clockTime, float fwhm);
};

// Page 0: one row per etalon of calib_list, each measured as the sum of the
// live spectra of its duration (one spectrum counts as one second), shown with
// its peaks in the graph, saved and loaded as .spc text.
class MeasureEtalonPage : public LinWizardPage {
    Q_OBJECT
public:
    struct SpectrumData {
        unsigned long long liveTime = 0;  // sum of the live times added (or read)
        unsigned long long clockTime = 0; // sum of the clock times added (or read)
        float fwhm = 0;                   // of the last spectrum added (or read)
    };
    // Per row: the accumulated counts (owned by the page, null while the row
    // has no spectrum) and their times.
    using SpectrumList = QVector<QPair<QVector<int> *, SpectrumData>>;

    // The graph may be null. channels: the length of a new measurement (the
    // wizard passes 1024; at most 1024 are kept).
    MeasureEtalonPage(specGraphWidget *graph, unsigned long long channels, bool testMode);
    ~MeasureEtalonPage() override;

    // Adds one live spectrum to the row being measured; ignored when idle.
    void spectrumData(const QVector<int> &counts, int liveTime, int clockTime, float fwhm) override;
    // False while measuring; in test mode any row with counts, else every
    // mandatory row with counts.
    bool isComplete() const override;
    // Shows counts with a fresh peak search in the graph (needs a graph and a wizard).
    void showSpectrum(QVector<int> &counts, int liveTime);
    const SpectrumList &spectra() const { return m_spectra; }

public slots:
    void measureEtalon();
    void measureDone();
    void saveSpectrum();
    void loadSpectrum();
    void rowSelected(int row);

protected:
    // Hiding the page (also with its wizard) ends a measurement as a cancel does.
    void hideEvent(QHideEvent *event) override;

private:
    int rowOfSender(int column) const;
    // The end of a measurement or a load; drop: the row being measured loses its counts.
    void finishMeasure(bool drop);
    QString defaultFileName(int row) const;
    LinWizard *linWizard() const;

    Ui_LinWizardMeasureEtalonPage *ui;
    unsigned long long received = 0;
    unsigned long long channels;
    int current = -1;
    SpectrumList m_spectra;
    specGraphWidget *graph;
    bool testMode;
};

// Page 3: the LUT upload. The subclass's uploadLUT() reports its progress
// through uploadProgress(0..99); the wizard then reports 100 or -1.
class UploadLUTPage : public LinWizardPage {
public:
    UploadLUTPage();
    ~UploadLUTPage() override;

    // -1: failure (bar full, "FAILURE"); 100: "SUCCESS" and the test check box
    // shown; 0 to 99 move the bar.
    void uploadProgress(int value);
    // True when the bar is full.
    bool isComplete() const override;

private:
    friend class LinWizard;
    Ui_UploadLUTPage *ui;
};

class LinWizard : public QWizard {
    Q_OBJECT
public:
    LinWizard(specGraphWidget *graph, bool testMode, QWidget *parent = nullptr);
    ~LinWizard() override;

    // Pages 0, 2, 3 in turn; after a LUT was loaded from a file, 3 from any
    // other page and -1 on page 3.
    int nextId() const override;

    // The largest accepted difference in channels between the found and the
    // nominal channel of a reference line (single lines and the average error).
    virtual float maxChannelDiff() const;
    // Starts the live spectra and routes each to spectrumData(). Called by the
    // etalon page when a measurement starts; false when the instrument did not
    // start it (the page then tells it and stays idle).
    virtual bool startMeasure() = 0;
    // Stops routing spectra to the wizard and stops the measurement. Called at
    // the end of a measurement (time up, cancelled, page hidden) and after a
    // spectrum was loaded from a file, also when no measurement ran.
    virtual void stopMeasure() = 0;
    // Stores the instrument's FWHM at Cs-137 (percent) and its detector flag
    // where the pointers point; either may be null (the etalon page asks for
    // the FWHM alone). The flag is false before the call. May cache.
    virtual void loadParams(float *fwhm, bool *flag) = 0;
    // Calibration mode, on entering the result page: computes the curve from
    // the assigned peaks, generates and keeps the LUT, fills ui->nuc_table (all
    // eight columns) and ui->result_desc; true on success.
    virtual bool linearizeAndGenerateLUT(assigned_peaks &peaks) = 0;
    // On entering page 3: sends the current LUT (generated or loaded), reporting
    // progress with uploadProgress(0..99) on page(3); true when the instrument
    // took the whole table.
    virtual bool uploadLUT() = 0;
    // Reads a LUT as saveLUTToStream writes it; true only for a complete table
    // (a partial one is discarded).
    virtual bool loadLUTFromStream(QDataStream &stream) = 0;
    // The size of a LUT file: a larger one is refused before it is read.
    virtual qint64 lutFileBytes() const = 0;
    // Writes the current LUT; false when there is none or it was not written whole.
    virtual bool saveLUTToStream(QDataStream &stream) = 0;

    // A LUT was uploaded: the tab runs its stabilisation next.
    bool needsStabilization() const;
    // The upload page's "Test linearization after stabilization?" is checked.
    bool needsTestResults() const;

public slots:
    // Live spectra from the subclass's instrument; handed to the current page.
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void uploadLUTFromFileRequest();
    void saveLUTToFileRequest();
    void currentIdChanged(int id);

protected slots:
    // Test mode's table: found against nominal channel of every line, lines
    // beyond maxChannelDiff() in red, and the average error.
    void fillNucTable(const assigned_peaks &peaks);

protected:
    Ui_LinWizard *ui;
    bool lutUploaded = false;
    bool testMode;
    bool lutFromFile = false;

private:
    void evaluate();
    void showCustomButtons();
    UploadLUTPage *uploadPage() const;
    UploadLUTPage *addUploadPage();
    void resizeToTable(int extra);
};

#endif
