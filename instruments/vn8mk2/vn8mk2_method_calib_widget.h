#ifndef ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_METHOD_CALIB_WIDGET_H
#define ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_METHOD_CALIB_WIDGET_H

#include "instruments/common/methods/handheld_editor.h"
#include "instruments/common/methods/file.h"
#include "protocols/p22_records.h"

#include <cstddef>
#include <cstring>
#include <memory>

class P22Protocol;
class Ui_VN8MK2MethodCalibrationWidget;

namespace instruments_detail {
// The VN-8 Mk2 family's records for the method editor (methods/handheld_editor.h).
// A method has eight rows; the second flag word of row k (0 to 6) says standard
// k's spectra are stored, that of row 7 the local background's. Nothing else of
// row 7 is touched, and its method file has no local-background entry.
struct Vn8MethodRecords {
    typedef Ui_VN8MK2MethodCalibrationWidget Form;
    typedef P22Protocol Protocol;
    typedef P22_calibration_methods Method;
    typedef P22_calibration_method_name Names;
    typedef P22_calib_spectrum CalibSpectrum;
    typedef P22_spectrum_data Spectrum;
    typedef P22_virtual_components Virtual;
    typedef P22_versions Versions;
    static constexpr char kSettingsGroup[] = "VN8MK2_methods";
    static constexpr int kLocalBackgroundRow = 7;

    // The row as the editor names its fields: the same bytes (asserted below).
    static P12_calibration_standard readRow(const Method &m, int r)
    {
        P12_calibration_standard row;
        std::memcpy(static_cast<void *>(&row), &m.entries[r], sizeof row);
        return row;
    }
    static void writeRow(Method &m, int r, const P12_calibration_standard &row)
    {
        std::memcpy(static_cast<void *>(&m.entries[r]), &row, sizeof row);
    }
    static uint16_t localBackground(const Method &m) { return m.entries[kLocalBackgroundRow].flags[1]; }
    static void deleteLocalBackground(Method &) {}
    static methods::MethodFileLayout fileLayout()
    {
        methods::MethodFileLayout l;
        l.localBackground = false;
        return l;
    }
    // An upload carries the FWHM of its spectrum file's trailer or method-file block.
    static constexpr bool kSendsFwhm = true;
};

#define ORVANE_SAME_FIELD(p22, p12)                                                                              \
    static_assert(offsetof(P22_calibration_entry, p22) == offsetof(P12_calibration_standard, p12) &&             \
                      sizeof(P22_calibration_entry::p22) == sizeof(P12_calibration_standard::p12),               \
                  "P22_calibration_entry::" #p22 " lies where P12_calibration_standard::" #p12 " does")
static_assert(sizeof(P22_calibration_entry) == sizeof(P12_calibration_standard), "rows of one size");
ORVANE_SAME_FIELD(name, method_name);
ORVANE_SAME_FIELD(comp_name, component_name);
ORVANE_SAME_FIELD(unit, unit);
ORVANE_SAME_FIELD(values, values);
ORVANE_SAME_FIELD(meas_time, measure_time);
ORVANE_SAME_FIELD(calib_time, calibration_time);
ORVANE_SAME_FIELD(bg_time, background_time);
static_assert(offsetof(P22_calibration_entry, flags) == offsetof(P12_calibration_standard, in_use) &&
                  offsetof(P12_calibration_standard, in_use_2) == offsetof(P12_calibration_standard, in_use) + 4 &&
                  sizeof(P22_calibration_entry::flags) == 6,
              "the three flag words lie where P12_calibration_standard's do");
ORVANE_SAME_FIELD(corr_factor, correction_factor);
ORVANE_SAME_FIELD(roi_low, roi_low);
ORVANE_SAME_FIELD(roi_high, roi_high);
ORVANE_SAME_FIELD(det_limit, detection_limit);
ORVANE_SAME_FIELD(alarm_limit, alarm_limit);
ORVANE_SAME_FIELD(spectrum_choice, spectrum_choice);
#undef ORVANE_SAME_FIELD

} // namespace instruments_detail

extern template class methods::HandheldMethodEditor<instruments_detail::Vn8MethodRecords>;

// The VN-8 Mk2 family's assay-method dialog: the method list and the editor of
// one method (methods/handheld_dialog.h) over P22Protocol; the chosen method
// travels through the settings group "VN8MK2_methods".
class VN8MK2MethodCalibrationWidget : public methods::HandheldMethodEditor<instruments_detail::Vn8MethodRecords> {
    Q_OBJECT
public:
    VN8MK2MethodCalibrationWidget(std::shared_ptr<P22Protocol> protocol, QWidget *parent = nullptr);
    ~VN8MK2MethodCalibrationWidget() override;

public slots:
    // Uploads `spect` into standard `index` (0 to 6, -1 the local background).
    bool saveSpectTocalibrationMethod(int index, P22_spectrum_data *spect, int spect_type);
    // Writes the method text file of `method` (built by saveMethod(true)); true when written whole.
    bool saveToFile(P22_calibration_methods *method);
};

#endif
