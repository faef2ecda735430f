#ifndef ORVANE_INSTRUMENTS_VN16_VN16_METHOD_EDITOR_H
#define ORVANE_INSTRUMENTS_VN16_VN16_METHOD_EDITOR_H

// The one implementation behind the VN-16 and VN-17 method dialogs
// (vn16_method_calib_widget.h, vn17_method_calib_widget.h): MethodEditor<M> over
// a model's form, protocol and records, reached by the dialogs through
// MethodEditorCore. The two models' records have one layout; only their types
// differ.

#include <QString>

#include <memory>

class P15Protocol;
class P24Protocol;
class QDialog;
class SpecWidget;
class Ui_VN16MethodCalibrationWidget;
class Ui_VN17MethodCalibrationWidget;
class VN16MethodDialog;
struct P15_calib_spectrum;
struct P15_calibration_method_name;
struct P15_calibration_methods;
struct P15_spectrum_data;
struct P24_calib_spectrum;
struct P24_calibration_method_name;
struct P24_calibration_methods;
struct P24_spectrum_data;

namespace instruments_detail {

struct VN16Methods {
    typedef Ui_VN16MethodCalibrationWidget Form;
    typedef P15Protocol Protocol;
    typedef P15_calibration_methods Method;
    typedef P15_calibration_method_name Names;
    typedef P15_calib_spectrum CalibSpectrum;
    typedef P15_spectrum_data Spectrum;
};

struct VN17Methods {
    typedef Ui_VN17MethodCalibrationWidget Form;
    typedef P24Protocol Protocol;
    typedef P24_calibration_methods Method;
    typedef P24_calibration_method_name Names;
    typedef P24_calib_spectrum CalibSpectrum;
    typedef P24_spectrum_data Spectrum;
};

// What the dialogs ask of the editor; slots and standards as the dialogs number
// them (standards 0 to 9, -1 the local background; Show takes the wire slot, 65000
// for the local background).
class MethodEditorCore {
public:
    virtual ~MethodEditorCore(); // deletes the spectrum window

    virtual void showPage(int page) = 0;
    virtual void showMethodsDetails(int index, const QString &name) = 0;
    virtual bool saveMethod(bool toFile) = 0;
    virtual void loadFromFile() = 0;
    virtual void updateROI(int index, const QString &component) = 0;
    virtual void roiClicked(int component) = 0;
    virtual void readSettings() = 0;
    virtual void writeSettings() = 0;
    virtual void chooseMethod(int slot) = 0;
    virtual void goBack() = 0;
    virtual void deleteMethod() = 0;
    virtual void factoryReset() = 0;
    virtual void showSpectrum(int type, int wireSlot) = 0;
    virtual void downloadSpectrum(int index, int type, const QString &fileName) = 0;
    virtual void uploadSpectrum(int index, int type, const QString &fileName) = 0;
    virtual void updateButtons(int index, int type) = 0;

    int methodIndex() const { return m_index; }
    QString methodName() const { return m_name; }
    SpecWidget *spectrumWindow() const { return m_spec; }
    // The pause after each standard's spectra while a method file loads.
    int loadPauseMs() const { return m_pause_ms; }
    void setLoadPauseMs(int ms) { m_pause_ms = ms < 0 ? 0 : ms; }

protected:
    QString m_name;
    int m_index = -1;
    SpecWidget *m_spec = nullptr; // made at the first Show, without a parent
    int m_pause_ms = 5000;
};

// Built once per dialog, after its form was set up on it.
std::unique_ptr<MethodEditorCore> makeMethodEditor(VN16MethodDialog *dialog, Ui_VN16MethodCalibrationWidget *form,
                                                   std::shared_ptr<P15Protocol> protocol);
std::unique_ptr<MethodEditorCore> makeMethodEditor(VN16MethodDialog *dialog, Ui_VN17MethodCalibrationWidget *form,
                                                   std::shared_ptr<P24Protocol> protocol);

// The typed operations of the two dialogs, on an editor made for that model.
bool saveToFile(MethodEditorCore &e, P15_calibration_methods *method);
bool saveToFile(MethodEditorCore &e, P24_calibration_methods *method);
bool saveSpectrum(MethodEditorCore &e, int index, P15_spectrum_data *spectrum, int type);
bool saveSpectrum(MethodEditorCore &e, int index, P24_spectrum_data *spectrum, int type);

} // namespace instruments_detail

#endif
