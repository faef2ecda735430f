/*
 * Binds the shared handheld method editor to the HZ-8 records and passes two slots on to it.
 */
#include "instruments/hz8/hz8_method_calib_widget.h"

#include "ui_hz8_method_calib_widget.h"

#include "instruments/common/methods/handheld_editor_impl.h"
#include "protocols/p12_protocol.h"

using methods::HandheldMethodEditor;

// The editor's template is compiled here once; the header's matching extern template keeps other
// units from instantiating it implicitly.
template class methods::HandheldMethodEditor<instruments_detail::Hz8MethodRecords>;

MethodCalibrationWidget::MethodCalibrationWidget(std::shared_ptr<P12Protocol> p12, QWidget *parent)
    : HandheldMethodEditor(std::move(p12), parent)
{}

MethodCalibrationWidget::~MethodCalibrationWidget() = default;

bool MethodCalibrationWidget::saveSpectTocalibrationMethod(int index, P12_spectrum_data *spect, int spect_type)
{
    return uploadStandard(index, spect, spect_type);
}

bool MethodCalibrationWidget::saveToFile(P12_calibration_methods *method) { return writeMethodFile(method); }
