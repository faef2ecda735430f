#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_HANDHELD_EDITOR_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_HANDHELD_EDITOR_H

// The one implementation of the six-component method dialogs
// (methods/handheld_dialog.h) over a family's form, protocol and records. The
// families' method rows share one byte layout; the editor works on a row as the
// HZ-8 names its fields (P12_calibration_standard), copied out of and back into
// the family's method record. R names the types:
//
//     struct Records {
//         typedef Ui_... Form;  typedef ...Protocol Protocol;
//         typedef ..._calibration_methods Method;
//         typedef ..._calibration_method_name Names;  typedef ..._calib_spectrum CalibSpectrum;
//         typedef ..._spectrum_data Spectrum;  typedef ..._virtual_components Virtual;
//         typedef ..._versions Versions;
//         static constexpr char kSettingsGroup[] = "...";
//         static P12_calibration_standard readRow(const Method &, int r);   // rows 0 to 6
//         static void writeRow(Method &, int r, const P12_calibration_standard &);
//         static uint16_t localBackground(const Method &); // its spectra are stored
//         static void deleteLocalBackground(Method &);     // what a deletion does to it
//         static methods::MethodFileLayout fileLayout();
//         static constexpr bool kSendsFwhm;  // uploads carry the FWHM of their file
//     };
//
// Every instrument call fails when it returns false (silence, refusal, a
// non-zero status). A failed read stops an operation before anything is
// written; a failed save keeps the editor open with the operator's edits.
// Instantiated by the families' dialogs only (extern template there).

#include "instruments/common/methods/handheld_dialog.h"
#include "instruments/common/methods/cells.h"
#include "protocols/p12_records.h"

#include <QString>

#include <memory>

class QLineEdit;
class SpecWidget;

namespace methods {

template <class R>
class HandheldMethodEditor : public HandheldMethodDialog {
public:
    typedef typename R::Form Form;
    typedef typename R::Protocol Protocol;
    typedef typename R::Method Method;
    typedef P12_calibration_standard Row;
    typedef typename R::CalibSpectrum CalibSpectrum;
    typedef typename R::Spectrum Spectrum;
    typedef typename R::Virtual Virtual;

    ~HandheldMethodEditor() override;

    // The settings group that carries the chosen method from page to page.
    static constexpr const char *kSettingsGroup = R::kSettingsGroup;

    Form *form() const { return ui; }
    SpecWidget *spectrumWindow() const { return m_spec; }

    void showPage(int page) override;
    void showMethodsDetails(int index, QString method_name) override;
    bool saveMethod(bool save_to_file = false) override;
    void updateROI(int index, QString component) override;
    void showSpectrum(int spect_type, int index) override;
    void downloadSpectrum(int index, int spect_type, QString fileName = QString()) override;
    void uploadSpectrum(int index, int spect_type, QString fileName = QString()) override;
    void updateButtons(int index, int spect_type) override;
    void loadFromFile() override;

protected:
    HandheldMethodEditor(std::shared_ptr<Protocol> protocol, QWidget *parent);

    // The typed slots of the families' dialogs.
    bool writeMethodFile(Method *method);
    bool uploadStandard(int index, Spectrum *spect, int spect_type);

private:
    void deleteMethod() override;
    bool restoreFactoryMethods() override;
    bool readMethod(Method &m);
    // Reads the editor into `m` (steps of the save); false, with the warning
    // shown, when a changed number cell does not parse.
    bool collectEditor(Method &m);
    bool collectVirtual(Virtual &v);
    bool virtualAllowed();
    bool fetchSpectrum(int slot, int type, CalibSpectrum &s);
    QLineEdit *valueEdit(int value, int row) const;

    Form *ui;
    SpecWidget *m_spec = nullptr;
    std::shared_ptr<Protocol> m_protocol;
    EditorCells m_cells;
    bool m_virtual_shown = false; // the editor shows the virtual component as read
};

} // namespace methods

#endif
