/*
 * Joins the VN-17 method form to the shared method editor, which the base class keeps; saving to
 * file and uploading a spectrum are passed on to that editor.
 */
#include "instruments/vn16/vn17_method_calib_widget.h"

#include "ui_vn17_method_calib_widget.h"

#include "protocols/p24_protocol.h"

VN17MethodCalibrationWidget::VN17MethodCalibrationWidget(std::shared_ptr<P24Protocol> protocol, QWidget *parent)
    : VN16MethodDialog(parent), ui(new Ui_VN17MethodCalibrationWidget)
{
    ui->setupUi(this);
    // The form must be set up first, since the editor is built over its widgets.
    setEditor(instruments_detail::makeMethodEditor(this, ui, std::move(protocol)));
}

VN17MethodCalibrationWidget::~VN17MethodCalibrationWidget() { delete ui; }

bool VN17MethodCalibrationWidget::saveToFile(P24_calibration_methods *method)
{
    return instruments_detail::saveToFile(editor(), method);
}

bool VN17MethodCalibrationWidget::saveSpectTocalibrationMethod(int index, P24_spectrum_data *spect, int spect_type)
{
    return instruments_detail::saveSpectrum(editor(), index, spect, spect_type);
}
