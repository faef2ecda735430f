#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_METHOD_CALIB_WIDGET_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_METHOD_CALIB_WIDGET_H

#include "instruments/common/method_cells.h"
#include "instruments/common/method_dialog.h"
#include "protocols/p12_records.h"

#include <QString>

#include <memory>

class P12Protocol;
class QLineEdit;
class SpecWidget;
class Ui_MethodCalibrationWidget;

// The HZ-8's assay-method editor. Each page is shown by a fresh dialog: the
// dialog asks its host for one with method_calib(page), and the chosen method
// travels through the settings group "HZ8_methods". Page 1 lists the six method
// slots; page 2 edits one method (values, components, times, spectrum choice,
// virtual component), saves, deletes or resets the methods, edits the ROI
// windows, moves the standard spectra to and from spectrum files and writes and
// reads the method as a text file.
//
// A call fails when its protocol method returns false (silence, refusal, a
// non-zero status). A failed read stops the operation before anything is
// written; a failed save keeps the editor open with the operator's edits.
class MethodCalibrationWidget : public MethodDialogBase {
    Q_OBJECT
public:
    MethodCalibrationWidget(std::shared_ptr<P12Protocol> p12, QWidget *parent = nullptr);
    ~MethodCalibrationWidget() override;

    Ui_MethodCalibrationWidget *form() const { return ui; }
    SpecWidget *spectrumWindow() const { return m_spec; }

    static const char kSettingsGroup[];

public slots:
    // 1: the method list, 2: the editor of the chosen method.
    void showPage(int page);
    void showMethodsDetails(int index, QString method_name);
    // True when the method was stored (in the instrument or in a file written whole).
    bool saveMethod(bool save_to_file = false);
    // Component `index` (1 to 6).
    void updateROI(int index, QString component);

    // Standards 0 to 6; the local background is 65000 for Show and -1 otherwise.
    void showSpectrum(int spect_type, int index);
    void downloadSpectrum(int index, int spect_type, QString fileName = QString());
    void uploadSpectrum(int index, int spect_type, QString fileName = QString());
    bool saveSpectTocalibrationMethod(int index, P12_spectrum_data *spect, int spect_type);
    void updateButtons(int index, int spect_type);

    bool saveToFile(P12_calibration_methods *method);
    void loadFromFile();

private slots:
    void on_btn_save_clicked();
    void on_btn_save_to_file_clicked();
    void on_btn_load_from_file_clicked();
    void on_btn_delete_method_clicked();
    void on_btn_factory_reset_clicked();
    void on_comboBox_VirtComp_currentIndexChanged(int index);
    void on_btn_roi_1_clicked();
    void on_btn_roi2_clicked();
    void on_btn_roi3_clicked();
    void on_btn_roi4_clicked();
    void on_btn_roi5_clicked();
    void on_btn_roi6_clicked();

    void on_btn_upload0_clicked();
    void on_btn_upload1_clicked();
    void on_btn_upload2_clicked();
    void on_btn_upoad3_clicked();
    void on_btn_upload4_clicked();
    void on_btn_upload5_clicked();
    void on_btn_upload6_clicked();
    void on_btn_upload_u_bg_clicked();
    void on_btn_upload256_0_clicked();
    void on_btn_upload256_1_clicked();
    void on_btn_upload256_2_clicked();
    void on_btn_upload256_3_clicked();
    void on_btn_upload256_4_clicked();
    void on_btn_upload256_5_clicked();
    void on_btn_upload256_6_clicked();
    void on_btn_upload_u_bg_256_clicked();

    void on_btn_show0_clicked();
    void on_btn_show1_clicked();
    void on_btn_show2_clicked();
    void on_btn_show3_clicked();
    void on_btn_show4_clicked();
    void on_btn_show5_clicked();
    void on_btn_show6_clicked();
    void on_btn_show_u_bg_clicked();
    void on_btn_show256_0_clicked();
    void on_btn_show256_1_clicked();
    void on_btn_show256_2_clicked();
    void on_btn_show256_3_clicked();
    void on_btn_show256_4_clicked();
    void on_btn_show256_5_clicked();
    void on_btn_show256_6_clicked();
    void on_btn_show_u_bg_256_clicked();

    void on_btn_download0_clicked();
    void on_btn_download1_clicked();
    void on_btn_download2_clicked();
    void on_btn_download3_clicked();
    void on_btn_download4_clicked();
    void on_btn_download5_clicked();
    void on_btn_download6_clicked();
    void on_btn_download_u_bg_clicked();
    void on_btn_download256_0_clicked();
    void on_btn_download256_1_clicked();
    void on_btn_download256_2_clicked();
    void on_btn_download256_3_clicked();
    void on_btn_download256_4_clicked();
    void on_btn_download256_5_clicked();
    void on_btn_download256_6_clicked();
    void on_btn_download_u_bg256_clicked();

private:
    void roiClicked(int component);
    bool readMethod(P12_calibration_methods &m);
    // Reads the editor into `m` (steps of the save); false, with the warning
    // shown, when a changed number cell does not parse.
    bool collectEditor(P12_calibration_methods &m);
    bool collectVirtual(P12_virtual_components &v);
    bool virtualAllowed();
    bool fetchSpectrum(int slot, int type, P12_calib_spectrum &s);
    QLineEdit *valueEdit(int value, int row) const;

    Ui_MethodCalibrationWidget *ui;
    SpecWidget *m_spec = nullptr;
    std::shared_ptr<P12Protocol> p12;
    EditorCells m_cells;
    bool m_virtual_shown = false; // the editor shows the virtual component as read
};

#endif
