#include "instruments/hz8/hz8_method_calib_widget.h"

#include "protocols/p12_protocol.h"

MethodCalibrationWidget::MethodCalibrationWidget(std::shared_ptr<P12Protocol> p12, QWidget *parent)
    : QDialog(parent), p12(std::move(p12))
{
}

MethodCalibrationWidget::~MethodCalibrationWidget() = default;

void MethodCalibrationWidget::showPage(int) {}
