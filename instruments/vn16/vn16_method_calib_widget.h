#ifndef ORVANE_INSTRUMENTS_VN16_VN16_METHOD_CALIB_WIDGET_H
#define ORVANE_INSTRUMENTS_VN16_VN16_METHOD_CALIB_WIDGET_H

#include "instruments/vn16/vn16_method_dialog.h"

#include <memory>

class P15Protocol;
class Ui_VN16MethodCalibrationWidget;
struct P15_calibration_methods;
struct P15_spectrum_data;

// The VN-16's assay-method dialog: the method list and the editor of one
// method (vn16_method_dialog.h) over P15Protocol and the P15_ records.
class VN16MethodCalibrationWidget : public VN16MethodDialog {
    Q_OBJECT
public:
    VN16MethodCalibrationWidget(std::shared_ptr<P15Protocol> protocol, QWidget *parent = nullptr);
    ~VN16MethodCalibrationWidget() override;

    Ui_VN16MethodCalibrationWidget *form() const { return ui; }

public slots:
    // Writes the method text file of `method` (built by saveMethod(true)); true when written whole.
    bool saveToFile(P15_calibration_methods *method);
    // Uploads `spect` into standard `index` (0 to 9, -1 the local background).
    bool saveSpectTocalibrationMethod(int index, P15_spectrum_data *spect, int spect_type);

private:
    Ui_VN16MethodCalibrationWidget *ui;
};

#endif
