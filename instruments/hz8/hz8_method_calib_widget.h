#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_METHOD_CALIB_WIDGET_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_METHOD_CALIB_WIDGET_H

#include "instruments/common/methods/handheld_editor.h"
#include "instruments/common/methods/file.h"
#include "protocols/p12_records.h"

#include <memory>

class P12Protocol;
class Ui_MethodCalibrationWidget;

namespace instruments_detail {
// The HZ-8's records for the method editor (methods/handheld_editor.h); its local
// background's spectra are told by the word after the rows.
struct Hz8MethodRecords {
    typedef Ui_MethodCalibrationWidget Form;
    typedef P12Protocol Protocol;
    typedef P12_calibration_methods Method;
    typedef P12_calibration_method_name Names;
    typedef P12_calib_spectrum CalibSpectrum;
    typedef P12_spectrum_data Spectrum;
    typedef P12_virtual_components Virtual;
    typedef P12_versions Versions;
    static constexpr char kSettingsGroup[] = "HZ8_methods";

    static P12_calibration_standard readRow(const Method &m, int r) { return m.standards[r]; }
    static void writeRow(Method &m, int r, const P12_calibration_standard &row) { m.standards[r] = row; }
    static uint16_t localBackground(const Method &m) { return uint16_t(m.local_background_in_use); }
    static void deleteLocalBackground(Method &m) { m.local_background_in_use = 0; }
    static methods::MethodFileLayout fileLayout() { return methods::MethodFileLayout(); }
    // Its uploads carry counts and times only.
    static constexpr bool kSendsFwhm = false;
};
} // namespace instruments_detail

extern template class methods::HandheldMethodEditor<instruments_detail::Hz8MethodRecords>;

// The HZ-8's assay-method editor. Each page is shown by a fresh dialog: the
// dialog asks its host for one with method_calib(page), and the chosen method
// travels through the settings group "HZ8_methods". Page 1 lists the six method
// slots; page 2 edits one method (values, components, times, spectrum choice,
// virtual component), saves, deletes or resets the methods, edits the ROI
// windows, moves the standard spectra to and from spectrum files and writes and
// reads the method as a text file.
class MethodCalibrationWidget : public methods::HandheldMethodEditor<instruments_detail::Hz8MethodRecords> {
    Q_OBJECT
public:
    MethodCalibrationWidget(std::shared_ptr<P12Protocol> p12, QWidget *parent = nullptr);
    ~MethodCalibrationWidget() override;

public slots:
    bool saveSpectTocalibrationMethod(int index, P12_spectrum_data *spect, int spect_type);
    bool saveToFile(P12_calibration_methods *method);
};

#endif
