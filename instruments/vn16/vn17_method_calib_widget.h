#ifndef ORVANE_INSTRUMENTS_VN16_VN17_METHOD_CALIB_WIDGET_H
#define ORVANE_INSTRUMENTS_VN16_VN17_METHOD_CALIB_WIDGET_H

#include "instruments/vn16/vn16_method_dialog.h"

#include <memory>

class P24Protocol;
class Ui_VN17MethodCalibrationWidget;
struct P24_calibration_methods;
struct P24_spectrum_data;

// The VN-17's assay-method dialog: the method list and the editor of one
// method (vn16_method_dialog.h) over P24Protocol and the P24_ records.
class VN17MethodCalibrationWidget : public VN16MethodDialog {
    Q_OBJECT
public:
    VN17MethodCalibrationWidget(std::shared_ptr<P24Protocol> protocol, QWidget *parent = nullptr);
    ~VN17MethodCalibrationWidget() override;

    Ui_VN17MethodCalibrationWidget *form() const { return ui; }

public slots:
    // Writes the method text file of `method` (built by saveMethod(true)); true when written whole.
    bool saveToFile(P24_calibration_methods *method);
    // Uploads `spect` into standard `index` (0 to 9, -1 the local background).
    bool saveSpectTocalibrationMethod(int index, P24_spectrum_data *spect, int spect_type);

private:
    Ui_VN17MethodCalibrationWidget *ui;
};

#endif
