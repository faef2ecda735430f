#ifndef ORVANE_INSTRUMENTS_VN16_VN16_METHOD_DIALOG_H
#define ORVANE_INSTRUMENTS_VN16_VN16_METHOD_DIALOG_H

// What the VN-16 and VN-17 method dialogs share: the page signal, the slots
// their forms connect by name (one per push button) and the operations of the
// editor (vn16_method_editor.h) that the slots call. Each page is shown by a fresh
// dialog: method_calib(page) asks the host for one, and the chosen method travels
// through the settings group "VN16_methods" (both models). The dialog touches
// nothing after emitting method_calib, so the host may delete it then (with
// deleteLater).
//
// A device command fails when it returns false or its status is not 0. Standards
// are 0 to 9 (0 the calibration background "Calib BG"), -1 the local background,
// which is slot 65000 on the wire and in showSpectrum().

#include "instruments/vn16/vn16_method_editor.h"

#include <QDialog>
#include <QString>

#include <memory>

class VN16MethodDialog : public QDialog {
    Q_OBJECT
public:
    ~VN16MethodDialog() override;

    static const char kSettingsGroup[];

    int methodIndex() const { return m_editor->methodIndex(); }
    QString methodName() const { return m_editor->methodName(); }
    SpecWidget *spectrumWindow() const { return m_editor->spectrumWindow(); }
    // The pause after each standard's spectra while a method file loads (5000 ms).
    int loadPauseMs() const { return m_editor->loadPauseMs(); }
    void setLoadPauseMs(int ms) { m_editor->setLoadPauseMs(ms); }

signals:
    // 1: the method list, 2: the editor of the chosen method.
    void method_calib(int index);

public slots:
    void showPage(int page) { m_editor->showPage(page); }
    void showMethodsDetails(int index, QString method_name) { m_editor->showMethodsDetails(index, method_name); }
    // True when the method was stored (in the instrument, or in a file written whole).
    bool saveMethod(bool save_to_file = false) { return m_editor->saveMethod(save_to_file); }
    void loadFromFile() { m_editor->loadFromFile(); }
    // Component `index` (1 to 9).
    void updateROI(int index, QString component) { m_editor->updateROI(index, component); }
    void readSettings() { m_editor->readSettings(); }
    void writeSettings() { m_editor->writeSettings(); }
    void showSpectrum(int spect_type, int index) { m_editor->showSpectrum(spect_type, index); }
    void downloadSpectrum(int index, int spect_type, QString fileName = QString())
    {
        m_editor->downloadSpectrum(index, spect_type, fileName);
    }
    void uploadSpectrum(int index, int spect_type, QString fileName = QString())
    {
        m_editor->uploadSpectrum(index, spect_type, fileName);
    }
    void updateButtons(int index, int spect_type) { m_editor->updateButtons(index, spect_type); }

protected:
    explicit VN16MethodDialog(QWidget *parent);
    void setEditor(std::unique_ptr<instruments_detail::MethodEditorCore> editor);
    instruments_detail::MethodEditorCore &editor() const { return *m_editor; }

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void on_btn_method_1_clicked();
    void on_btn_method_2_clicked();
    void on_btn_method_3_clicked();
    void on_btn_method_4_clicked();
    void on_btn_method_5_clicked();
    void on_btn_method_6_clicked();
    void on_btn_go_back_clicked();
    void on_btn_cancel_clicked();
    void on_btn_save_clicked();
    void on_btn_save_to_file_clicked();
    void on_btn_load_from_file_clicked();
    void on_btn_delete_method_clicked();
    void on_btn_factory_reset_clicked();
    void on_btn_roi_1_clicked();
    void on_btn_roi2_clicked();
    void on_btn_roi3_clicked();
    void on_btn_roi4_clicked();
    void on_btn_roi5_clicked();
    void on_btn_roi6_clicked();
    void on_btn_roi7_clicked();
    void on_btn_roi8_clicked();
    void on_btn_roi9_clicked();
    void on_btn_upload0_clicked();
    void on_btn_upload1_clicked();
    void on_btn_upload2_clicked();
    void on_btn_upoad3_clicked();
    void on_btn_upload4_clicked();
    void on_btn_upload5_clicked();
    void on_btn_upload6_clicked();
    void on_btn_upload7_clicked();
    void on_btn_upload8_clicked();
    void on_btn_upload9_clicked();
    void on_btn_upload_u_bg_clicked();
    void on_btn_upload256_0_clicked();
    void on_btn_upload256_1_clicked();
    void on_btn_upload256_2_clicked();
    void on_btn_upload256_3_clicked();
    void on_btn_upload256_4_clicked();
    void on_btn_upload256_5_clicked();
    void on_btn_upload256_6_clicked();
    void on_btn_upload256_7_clicked();
    void on_btn_upload256_8_clicked();
    void on_btn_upload256_9_clicked();
    void on_btn_upload_u_bg_256_clicked();
    void on_btn_show0_clicked();
    void on_btn_show1_clicked();
    void on_btn_show2_clicked();
    void on_btn_show3_clicked();
    void on_btn_show4_clicked();
    void on_btn_show5_clicked();
    void on_btn_show6_clicked();
    void on_btn_show7_clicked();
    void on_btn_show8_clicked();
    void on_btn_show9_clicked();
    void on_btn_show_u_bg_clicked();
    void on_btn_show256_0_clicked();
    void on_btn_show256_1_clicked();
    void on_btn_show256_2_clicked();
    void on_btn_show256_3_clicked();
    void on_btn_show256_4_clicked();
    void on_btn_show256_5_clicked();
    void on_btn_show256_6_clicked();
    void on_btn_show256_7_clicked();
    void on_btn_show256_8_clicked();
    void on_btn_show256_9_clicked();
    void on_btn_show_u_bg_256_clicked();
    void on_btn_download0_clicked();
    void on_btn_download1_clicked();
    void on_btn_download2_clicked();
    void on_btn_download3_clicked();
    void on_btn_download4_clicked();
    void on_btn_download5_clicked();
    void on_btn_download6_clicked();
    void on_btn_download7_clicked();
    void on_btn_download8_clicked();
    void on_btn_download9_clicked();
    void on_btn_download_u_bg_clicked();
    void on_btn_download256_0_clicked();
    void on_btn_download256_1_clicked();
    void on_btn_download256_2_clicked();
    void on_btn_download256_3_clicked();
    void on_btn_download256_4_clicked();
    void on_btn_download256_5_clicked();
    void on_btn_download256_6_clicked();
    void on_btn_download256_7_clicked();
    void on_btn_download256_8_clicked();
    void on_btn_download256_9_clicked();
    void on_btn_download_u_bg256_clicked();

private:
    std::unique_ptr<instruments_detail::MethodEditorCore> m_editor;
};

#endif
