#ifndef ORVANE_SPECTRUM_SPECTRUM_PANEL_H
#define ORVANE_SPECTRUM_SPECTRUM_PANEL_H

// The main window's spectrum tab: a spectrum panel whose ten graph slots hold
// spectra opened from files, dropped on the tab bar or made by the processing
// operations; beside it the list of slots (which are drawn), the parameters of
// the selected slot with their editor, the processing operations and the
// analyses (peak search, stabilisation, nuclide identification).

#include "analysis/XP_subr.h"
#include "device/spectrum.h"

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class QStandardItemModel;
class TGenericDialog;
class Ui_SpectrumPanel;
class specGraphWidget;

#define SPECTRUM_PANEL_PEAKS 200

class SpectrumPanel : public QWidget {
    Q_OBJECT
public:
    // index -1: an empty tab; any other index with a spectrum puts the spectrum
    // into slot 0 under its "label" property.
    SpectrumPanel(int index, std::shared_ptr<Spectrum> spectrum);
    ~SpectrumPanel() override;

    specGraphWidget *spectGraph() const { return m_graph; }

    // The slot the operations work on; -1 until one is chosen.
    int selectedSlot() const { return m_selected; }
    // The slot's name in the slot list (empty for an empty slot).
    QString slotName(int slot) const;
    QStandardItemModel *slotModel() const { return m_slots; }
    // The peak list of the last peak search.
    const XP_peak *peakList() const { return m_peaks; }
    int peakCount() const { return m_peak_count; }

public slots:
    void loadedSpectrum(int index, QString text);
    void loadedSpectrum(int index);
    void changeParams();
    void preferences();
    void clearSpectrum();
    void clearPeaks();
    void average();
    void gauss();
    void averageGauss();
    void nonLinearBg();
    void subtract();
    void stripNonLinearBg();
    void derivationOne();
    void derivationTwo();
    void copySpectrum();

private slots:
    void visibleLayer(QModelIndex modelIndex);
    void showSpectrumInfo(QModelIndex modelIndex);
    void peakSearch();
    void stabAnalysis();
    void nuclideAnalysis();
    void button_path();

private:
    bool selectSourceTarget(int &source, int &target);
    bool selectSourceSourceTarget(int &source1, int &source2, int &target);
    // With a selected slot s: asks for the source and destination, preset to s and s + 1.
    bool pickSourceTarget(int &source, int &target);
    void nonLinBg(int source, int target);
    void stripNonLinBg(int source, int target);
    void subtract(int source1, int source2, int target);
    void derivation(int source, int target, int passes);
    // Copies the source over the target, runs `work` on the target's values
    // and finishes the target under `name`.
    template <class Work> void filterInto(int source, int target, Work work, const QString &name);
    void finishTarget(int target, const QString &name);
    QString sourceNumber(int slot) const { return QString::number(slot + 1); }

    Ui_SpectrumPanel *ui;
    TGenericDialog *m_preferences = nullptr;
    specGraphWidget *m_graph = nullptr;
    int m_selected = -1;
    XP_peak m_peaks[SPECTRUM_PANEL_PEAKS];
    int m_peak_count = 0;
    QStandardItemModel *m_slots = nullptr;
    // Bound to the preferences dialog for its whole life.
    int m_use_user_library = 0;
    QString m_user_library;
};

#endif
