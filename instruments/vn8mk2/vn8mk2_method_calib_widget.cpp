/*
 * A thin shell over the shared method editor template: both slots forward to its functions, and
 * its code for this family's records is generated here.
 */
#include "instruments/vn8mk2/vn8mk2_method_calib_widget.h"

#include "ui_vn8mk2_method_calib_widget.h"

#include "instruments/common/methods/handheld_editor_impl.h"
#include "protocols/p22_protocol.h"

using methods::HandheldMethodEditor;

// Answers the extern template declaration in the header, which stops including units from
// instantiating the editor implicitly.
template class methods::HandheldMethodEditor<instruments_detail::Vn8MethodRecords>;

VN8MK2MethodCalibrationWidget::VN8MK2MethodCalibrationWidget(std::shared_ptr<P22Protocol> protocol, QWidget *parent)
    : HandheldMethodEditor(std::move(protocol), parent)
{}

VN8MK2MethodCalibrationWidget::~VN8MK2MethodCalibrationWidget() = default;

bool VN8MK2MethodCalibrationWidget::saveSpectTocalibrationMethod(int index, P22_spectrum_data *spect, int spect_type)
{
    return uploadStandard(index, spect, spect_type);
}

bool VN8MK2MethodCalibrationWidget::saveToFile(P22_calibration_methods *method) { return writeMethodFile(method); }
