#ifndef ORVANE_INSTRUMENTS_VN20A_VN20A_METHOD_CALIB_WIDGET_H
#define ORVANE_INSTRUMENTS_VN20A_VN20A_METHOD_CALIB_WIDGET_H

#include "instruments/common/methods/cells.h"
#include "instruments/common/methods/dialog.h"
#include "protocols/p14_records.h"

#include <QString>

#include <memory>

class P14Protocol;
class SpecWidget;
class Ui_VN20AMethodCalibrationWidget;

// The VN-20A's assay-method editor. Each page is shown by a fresh dialog: the
// dialog asks its host for one with method_calib(page), and the chosen method
// travels through the settings group "VN20_methods". Page 1 lists the six
// methods; page 2 edits one (values, components, factors, limits, times), saves
// it or resets all methods to the factory set, edits the ROI windows, moves the
// 1024-channel standard spectra and the instrument's local background to and
// from spectrum files, and writes and reads the method as a text file.
//
// A call fails when its protocol method returns false or the instrument's status
// is not 0. A failed read stops the operation before anything is written; a
// refused save keeps the editor open with the operator's edits; a field nobody
// edited keeps the stored bits.
class VN20AMethodCalibrationWidget : public methods::MethodDialogBase {
    Q_OBJECT
public:
    VN20AMethodCalibrationWidget(std::shared_ptr<P14Protocol> protocol, QWidget *parent = nullptr);
    ~VN20AMethodCalibrationWidget() override;

    Ui_VN20AMethodCalibrationWidget *form() const { return ui; }
    SpecWidget *spectrumWindow() const { return m_spec; }

    static const char kSettingsGroup[];

public slots:
    // 1: the method list, 2: the editor of the chosen method.
    void showPage(int page);
    void showMethodsDetails(int index, QString method_name);
    // True when the method was stored (in the instrument, or in a file written whole).
    bool saveMethod(bool save_to_file = false);
    // Component `index` (1 to 6).
    void updateROI(int index, QString component);
    void updateButtons(int index, int spect_type);
    // Standard `index` 0 to 6, or -1 the local background.
    bool saveSpectTocalibrationMethod(int index, P14_spectrum_data *spect, int spect_type);
    bool saveToFile(P14_calibration_methods *method);
    void loadFromFile();

private slots:
    // Standards 0 to 6; the local background is 65000 for Show and -1 otherwise.
    void showSpectrum(int spect_type, int index);
    void downloadSpectrum(int index, int spect_type, QString fileName = QString());
    void uploadSpectrum(int index, int spect_type, QString fileName = QString());

    void on_btn_save_clicked();
    void on_btn_save_to_file_clicked();
    void on_btn_load_from_file_clicked();
    void on_btn_factory_reset_clicked();
    void on_btn_roi_1_clicked();
    void on_btn_roi2_clicked();
    void on_btn_roi3_clicked();
    void on_btn_roi4_clicked();
    void on_btn_roi5_clicked();
    void on_btn_roi6_clicked();

    void on_btn_show0_clicked();
    void on_btn_show1_clicked();
    void on_btn_show2_clicked();
    void on_btn_show3_clicked();
    void on_btn_show4_clicked();
    void on_btn_show5_clicked();
    void on_btn_show6_clicked();
    void on_btn_show_u_bg_clicked();
    void on_btn_download0_clicked();
    void on_btn_download1_clicked();
    void on_btn_download2_clicked();
    void on_btn_download3_clicked();
    void on_btn_download4_clicked();
    void on_btn_download5_clicked();
    void on_btn_download6_clicked();
    void on_btn_download_u_bg_clicked();
    void on_btn_upload0_clicked();
    void on_btn_upload1_clicked();
    void on_btn_upload2_clicked();
    void on_btn_upoad3_clicked();
    void on_btn_upload4_clicked();
    void on_btn_upload5_clicked();
    void on_btn_upload6_clicked();
    void on_btn_upload_u_bg_clicked();

private:
    void roiClicked(int component);
    bool readMethod(P14_calibration_methods &m);
    bool writeMethod(P14_calibration_methods &m);
    // Reads the editor into `m`; false, with the warning shown, when a changed
    // number cell does not parse.
    bool collectEditor(P14_calibration_methods &m);
    // A standard (slot 0 to 6) of the open method, or the local background
    // (65000) of the method number given.
    bool fetchSpectrum(int methodNumber, int slot, int type, P14_calib_spectrum &s);

    Ui_VN20AMethodCalibrationWidget *ui;
    SpecWidget *m_spec = nullptr;
    std::shared_ptr<P14Protocol> p14;
    methods::EditorCells m_cells;
};

#endif
