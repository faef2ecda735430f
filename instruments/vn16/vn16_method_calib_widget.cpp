/*
 * Fills the dialog form, gives the base class an editor bound to that form and the protocol, and
 * forwards both save slots to it.
 */
#include "instruments/vn16/vn16_method_calib_widget.h"

#include "ui_vn16_method_calib_widget.h"

#include "protocols/p15_protocol.h"

VN16MethodCalibrationWidget::VN16MethodCalibrationWidget(std::shared_ptr<P15Protocol> protocol, QWidget *parent)
    : VN16MethodDialog(parent), ui(new Ui_VN16MethodCalibrationWidget)
{
    ui->setupUi(this);
    setEditor(instruments_detail::makeMethodEditor(this, ui, std::move(protocol)));
}

// The base class destroys the editor after this body runs, so the editor's destructor must not use
// ui.
VN16MethodCalibrationWidget::~VN16MethodCalibrationWidget() { delete ui; }

bool VN16MethodCalibrationWidget::saveToFile(P15_calibration_methods *method)
{
    return instruments_detail::saveToFile(editor(), method);
}

bool VN16MethodCalibrationWidget::saveSpectTocalibrationMethod(int index, P15_spectrum_data *spect, int spect_type)
{
    return instruments_detail::saveSpectrum(editor(), index, spect, spect_type);
}
