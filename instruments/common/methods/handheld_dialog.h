#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_HANDHELD_DIALOG_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_HANDHELD_DIALOG_H

// The assay-method dialog of the handheld families whose methods have six
// components and seven standards (the HZ-8 and the VN-8 Mk2 family): the slots
// their forms connect by name and the operations those slots call. The one
// implementation of the operations is HandheldMethodEditor<Records>
// (methods/handheld_editor.h); the families' dialogs only name their records.
//
// Standards are 0 to 6 (0 the background standard "Calib BG") and -1 the local
// background, which Show reads as wire slot 65000.

#include "instruments/common/methods/dialog.h"

#include <QString>

namespace methods {

class HandheldMethodDialog : public MethodDialogBase {
    Q_OBJECT
public slots:
    // 1: the method list, 2: the editor of the chosen method.
    virtual void showPage(int page) = 0;
    virtual void showMethodsDetails(int index, QString method_name) = 0;
    // True when the method was stored (in the instrument or in a file written whole).
    virtual bool saveMethod(bool save_to_file = false) = 0;
    // Component `index` (1 to 6).
    virtual void updateROI(int index, QString component) = 0;

    virtual void showSpectrum(int spect_type, int index) = 0;
    virtual void downloadSpectrum(int index, int spect_type, QString fileName = QString()) = 0;
    virtual void uploadSpectrum(int index, int spect_type, QString fileName = QString()) = 0;
    virtual void updateButtons(int index, int spect_type) = 0;
    virtual void loadFromFile() = 0;

protected:
    using MethodDialogBase::MethodDialogBase;
    void showEvent(QShowEvent *event) override;
    // Once the form is set up: the editor's cells wide enough for what they
    // commonly show (a 6-digit value, a full 8-character name).
    void fitEditorCells();
    // The five virtual-component edits take input only when `index` is 1 (enabled).
    void enableVirtualEdits(int index);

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
    virtual void deleteMethod() = 0;
    void roiClicked(int component);
    virtual bool restoreFactoryMethods() = 0;
};

} // namespace methods

#endif
