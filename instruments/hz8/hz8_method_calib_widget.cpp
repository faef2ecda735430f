#include "instruments/hz8/hz8_method_calib_widget.h"

#include "ui_hz8_method_calib_widget.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "deviceui/device_ui.h"
#include "instruments/common/method_common.h"
#include "instruments/common/method_file.h"
#include "instruments/common/method_roi.h"
#include "instruments/common/method_rows.h"
#include "instruments/common/method_spectrum_file.h"
#include "instruments/common/method_transfer.h"
#include "protocols/hh_protocol.h"
#include "protocols/p12_protocol.h"
#include "wizards/spec_widget.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstddef>
#include <cstring>

const char MethodCalibrationWidget::kSettingsGroup[] = "HZ8_methods";

namespace {

const int kRows = 7; // row 0 the background standard, rows 1 to 6 the components
const int kComponents = 6;
const int kValues = 6;
const int kNameBytes = 15; // of the rows' 16-byte method name; byte 15 stays as read
const int kChannels[2] = {1024, 256};
const int kLocalBackgroundUpload = 64999; // + the method's slot number

bool validType(int type) { return type == 0 || type == 1; }
bool validStandard(int index) { return index >= 0 && index < kRows; }

QString valueLabel(int value, int row)
{
    return row == 0 ? MethodCalibrationWidget::tr("Value %1, Calib BG").arg(value)
                    : MethodCalibrationWidget::tr("Value %1, component %2").arg(value).arg(row);
}

methodcal::MethodFileLayout fileLayout() { return methodcal::MethodFileLayout(); }

} // namespace

MethodCalibrationWidget::MethodCalibrationWidget(std::shared_ptr<P12Protocol> p12, QWidget *parent)
    : MethodDialogBase(kSettingsGroup, methodcal::DashIsUndefined, parent), ui(new Ui_MethodCalibrationWidget),
      p12(std::move(p12))
{
    ui->setupUi(this);
    ui->comboBox->addItem(tr("SPECTRUM 1024"));
    ui->comboBox->addItem(tr("SPECTRUM 256"));
    setWindowOpacity(1.0);
}

MethodCalibrationWidget::~MethodCalibrationWidget()
{
    delete m_spec;
    delete ui;
}

// ---- Pages and settings --------------------------------------------------------------

void MethodCalibrationWidget::showPage(int page)
{
    if (page == 1) {
        ui->widgets->setCurrentWidget(ui->select_method);
        methodcal::fitListPage(this, ui->horizontalLayout);
        P12_calibration_method_name names;
        std::memset(&names, 0, sizeof names);
        int status = 0;
        if (!p12 || !p12->getCalibrationMethodNames(names, status)) {
            QMessageBox::critical(this, tr("Database error"), tr("Could not read from unit!"));
            QTimer::singleShot(100, this, &QWidget::hide);
            return;
        }
        methodcal::showMethodNames(this, names.names[0]);
        methodcal::fitListPage(this, ui->horizontalLayout);
    } else if (page == 2) {
        readSettings();
        if (!methodcal::validSlot(m_method_index)) {
            QMessageBox::critical(this, tr("Database error"), tr("Could not read method!"));
            return;
        }
        showMethodsDetails(m_method_index, m_method_name);
    }
}

// ---- The editor ----------------------------------------------------------------------

QLineEdit *MethodCalibrationWidget::valueEdit(int value, int row) const
{
    return findChild<QLineEdit *>(QStringLiteral("e_value%1_%2").arg(value).arg(row));
}

bool MethodCalibrationWidget::readMethod(P12_calibration_methods &m)
{
    std::memset(&m, 0, sizeof m);
    int status = 0;
    return p12 && p12->getCalibMethods(m_method_name, m, status);
}

void MethodCalibrationWidget::showMethodsDetails(int index, QString method_name)
{
    m_method_index = index;
    m_method_name = method_name;
    setBaseSize(1200, 600);
    P12_calibration_methods m;
    if (!methodcal::validSlot(index) || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not read method!"));
        return;
    }
    m_cells = EditorCells();
    ui->e_method_name->setText(method_name);
    const P12_calibration_standard &row0 = m.standards[0];
    m_cells.showCount(ui->e_meas_time, row0.measure_time, tr("Measure time [s]"));
    m_cells.showCount(ui->e_calib_time, row0.calibration_time, tr("Calibration time [s]"));
    m_cells.showCount(ui->e_bg_time, row0.background_time, tr("Local BG calibration time [s]"));
    m_cells.showIndex(ui->comboBox, row0.spectrum_choice);
    for (int r = 0; r < kRows; ++r) {
        const P12_calibration_standard &row = m.standards[r];
        for (int j = 1; j <= kValues; ++j)
            m_cells.showNumber(valueEdit(j, r), row.values[j - 1], EditorCells::General, valueLabel(j, r));
        if (r == 0) continue;
        m_cells.showText(findChild<QLineEdit *>(QStringLiteral("e_comp_name%1").arg(r)), row.component_name,
                         int(sizeof row.component_name));
        m_cells.showText(findChild<QLineEdit *>(QStringLiteral("e_unit%1").arg(r)), row.unit, int(sizeof row.unit));
        m_cells.showNumber(findChild<QLineEdit *>(QStringLiteral("e_corr_%1").arg(r)), row.correction_factor,
                           EditorCells::Fixed2, tr("Corr. factor, component %1").arg(r));
        m_cells.showNumber(findChild<QLineEdit *>(QStringLiteral("e_det_limit%1").arg(r)), row.detection_limit,
                           EditorCells::Fixed2, tr("Detection limit, component %1").arg(r));
        m_cells.showNumber(findChild<QLineEdit *>(QStringLiteral("e_alarm_limit%1").arg(r)), row.alarm_limit,
                           EditorCells::Fixed2, tr("Alarm limit, component %1").arg(r));
    }
    for (int r = 0; r < kRows; ++r)
        for (int type = 0; type < 2; ++type)
            methodcal::enableSpectrumButtons(this, r, type, m.standards[r].spectra_in_use != 0);
    for (int type = 0; type < 2; ++type)
        methodcal::enableSpectrumButtons(this, methodcal::kLocalBackground, type, m.local_background_in_use != 0);

    P12_virtual_components v;
    std::memset(&v, 0, sizeof v);
    m_virtual_shown = p12->getVirtualComponents(index - 1, &v);
    m_cells.showIndex(ui->comboBox_VirtComp, v.enabled);
    m_cells.showText(ui->edit_virtComp_name, v.name, int(sizeof v.name));
    m_cells.showText(ui->edit_virtComp_units, v.units, int(sizeof v.units));
    m_cells.showNumber(ui->edit_virtComp_const1, v.constant1, EditorCells::General, tr("Constant 1"));
    m_cells.showNumber(ui->edit_virtComp_const2, v.constant2, EditorCells::General, tr("Constant 2"));
    m_cells.showNumber(ui->edit_virtComp_const3, v.constant3, EditorCells::General, tr("Constant 3"));
    on_comboBox_VirtComp_currentIndexChanged(ui->comboBox_VirtComp->currentIndex());

    methodcal::showEditorButtons(this, true);
    ui->widgets->setCurrentWidget(ui->edit_method);
}

void MethodCalibrationWidget::on_comboBox_VirtComp_currentIndexChanged(int index)
{
    for (QLineEdit *e : {ui->edit_virtComp_name, ui->edit_virtComp_units, ui->edit_virtComp_const1,
                         ui->edit_virtComp_const2, ui->edit_virtComp_const3})
        e->setEnabled(index == 1);
}

bool MethodCalibrationWidget::collectEditor(P12_calibration_methods &m)
{
    m_cells.startCollecting();
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    const uint32_t times[3] = {m_cells.count(ui->e_meas_time), m_cells.count(ui->e_calib_time),
                               m_cells.count(ui->e_bg_time)};
    const uint16_t choice = uint16_t(m_cells.index(ui->comboBox));
    const QString name = ui->e_method_name->text();
    for (int r = 0; r < kRows; ++r) {
        P12_calibration_standard &row = m.standards[r];
        row.measure_time = times[0];
        row.calibration_time = times[1];
        row.background_time = times[2];
        hh::putText(row.method_name, kNameBytes, name);
        for (int j = 1; j <= kValues; ++j) row.values[j - 1] = m_cells.number(valueEdit(j, r));
        row.spectrum_choice = choice;
        if (r == 0) {
            row.correction_factor = 1.0f;
            row.in_use = 1;
            continue;
        }
        auto *compName = findChild<QLineEdit *>(QStringLiteral("e_comp_name%1").arg(r));
        m_cells.text(compName, row.component_name, int(sizeof row.component_name));
        m_cells.text(findChild<QLineEdit *>(QStringLiteral("e_unit%1").arg(r)), row.unit, int(sizeof row.unit));
        const int16_t used = compName->text().isEmpty() ? 0 : 1;
        row.in_use = row.spectra_in_use = row.in_use_2 = used;
        row.correction_factor = m_cells.number(findChild<QLineEdit *>(QStringLiteral("e_corr_%1").arg(r)));
        row.detection_limit = m_cells.number(findChild<QLineEdit *>(QStringLiteral("e_det_limit%1").arg(r)));
        row.alarm_limit = m_cells.number(findChild<QLineEdit *>(QStringLiteral("e_alarm_limit%1").arg(r)));
    }
    if (m_cells.collected()) return true;
    QMessageBox::warning(this, tr("Method error"), m_cells.errorText());
    return false;
}

bool MethodCalibrationWidget::collectVirtual(P12_virtual_components &v)
{
    m_cells.startCollecting();
    const qlonglong enabled = m_cells.index(ui->comboBox_VirtComp);
    if (enabled == 1 || (enabled != 0 && !m_cells.edited(ui->comboBox_VirtComp))) {
        // Enabled, or a value this console does not know kept as it was.
        v.enabled = int32_t(enabled);
        const float c[3] = {m_cells.number(ui->edit_virtComp_const1), m_cells.number(ui->edit_virtComp_const2),
                            m_cells.number(ui->edit_virtComp_const3)};
        v.constant1 = c[0];
        v.constant2 = c[1];
        v.constant3 = c[2];
        m_cells.text(ui->edit_virtComp_name, v.name, int(sizeof v.name));
        m_cells.text(ui->edit_virtComp_units, v.units, int(sizeof v.units));
    } else {
        v.enabled = 0;
    }
    std::memset(v.cleared_80, 0, sizeof v.cleared_80);
    if (m_cells.collected()) return true;
    QMessageBox::warning(this, tr("Method error"), m_cells.errorText());
    return false;
}

bool MethodCalibrationWidget::virtualAllowed()
{
    P12_versions versions;
    std::memset(&versions, 0, sizeof versions);
    if (!p12->getVersions(versions)) return false;
    return methodcal::virtualComponentAllowed(hh::readText(versions.text, int(sizeof versions.text)));
}

bool MethodCalibrationWidget::saveMethod(bool save_to_file)
{
    P12_calibration_methods m;
    if (!methodcal::validSlot(m_method_index) || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
        return false;
    }
    P12_calibration_method_name names;
    std::memset(&names, 0, sizeof names);
    int status = 0;
    // Without the table there is no duplicate check, so there is no save.
    if (!p12->getCalibrationMethodNames(names, status)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
        return false;
    }
    if (methodcal::nameTaken(methodcal::listedNames(names.count, names.names[0]), ui->e_method_name->text(),
                             m_method_name)) {
        QMessageBox::critical(nullptr, tr("Method error"), tr("Method name already exist!"));
        return false;
    }
    if (!collectEditor(m)) return false;

    if (save_to_file) {
        // A file takes the method only: the instrument, its virtual component
        // included, stays as it is.
        if (!saveToFile(&m)) return false;
        QMessageBox::information(this, tr("Calibration"), tr("Calibration saved."));
        return true;
    }

    // The virtual component goes only when the editor showed it as read and it
    // reads again now; every read comes before the first write.
    P12_virtual_components v;
    std::memset(&v, 0, sizeof v);
    const bool virtualRead = m_virtual_shown && p12->getVirtualComponents(m_method_index - 1, &v);
    if (virtualRead && !collectVirtual(v)) return false;
    const bool sendVirtual = virtualRead && virtualAllowed();

    if (!p12->saveCalibMethods(m, status) || (sendVirtual && !p12->setVirtualComponents(&v))) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
        return false;
    }
    QMessageBox::information(this, tr("Calibration"), tr("Calibration saved."));
    return true;
}

void MethodCalibrationWidget::on_btn_save_clicked()
{
    if (saveMethod(false)) hide();
}

void MethodCalibrationWidget::on_btn_save_to_file_clicked() { saveMethod(true); }

void MethodCalibrationWidget::on_btn_load_from_file_clicked() { loadFromFile(); }

void MethodCalibrationWidget::on_btn_delete_method_clicked()
{
    const auto answer = QMessageBox::critical(
        this, tr("Method"),
        tr("Do you really want to delete this measure method?\nThis action is not recoverable!!!\n"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    P12_calibration_methods m;
    if (!methodcal::validSlot(m_method_index) || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not delete method!"));
        return;
    }
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    const QString undefined = methodcal::undefinedName(m_method_index);
    for (P12_calibration_standard &row : m.standards) {
        hh::putText(row.method_name, kNameBytes, undefined);
        std::memset(row.component_name, 0, sizeof row.component_name);
        std::memset(row.unit, 0, sizeof row.unit);
        std::memset(row.values, 0, sizeof row.values);
        row.measure_time = 300;
        row.calibration_time = 600;
        row.background_time = 300;
        row.in_use = row.spectra_in_use = row.in_use_2 = 0;
        row.correction_factor = row.detection_limit = row.alarm_limit = 0.0f;
        row.spectrum_choice = 0;
    }
    m.local_background_in_use = 0;

    P12_virtual_components v;
    std::memset(&v, 0, sizeof v);
    const bool sendVirtual = p12->getVirtualComponents(m_method_index - 1, &v) && virtualAllowed();
    if (sendVirtual) {
        v.enabled = 0;
        std::memset(reinterpret_cast<char *>(&v) + offsetof(P12_virtual_components, name), 0,
                    offsetof(P12_virtual_components, reserved_92) - offsetof(P12_virtual_components, name));
    }
    int status = 0;
    if (!p12->saveCalibMethods(m, status) || (sendVirtual && !p12->setVirtualComponents(&v))) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not delete method!"));
        return;
    }
    QMessageBox::information(this, tr("Calibration"), tr("Calibration deleted."));
    hide();
}

void MethodCalibrationWidget::on_btn_factory_reset_clicked()
{
    const auto answer = QMessageBox::critical(
        this, tr("Factory reset"),
        tr("Do you really want to restore measure methods to factory defaults?\nAll methods will be deleted!"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    if (!p12 || !p12->initCalibMethods()) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not restore factory methods!"));
        return;
    }
    hide();
}

// ---- ROI windows ---------------------------------------------------------------------

void MethodCalibrationWidget::updateROI(int index, QString component)
{
    P12_calibration_methods m;
    if (index < 1 || index > kComponents || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not update ROI(S)!"));
        return;
    }
    P12_calibration_standard &row = m.standards[index];
    methodcal::RoiWindows w;
    std::memcpy(w.low, row.roi_low, sizeof w.low);
    std::memcpy(w.high, row.roi_high, sizeof w.high);
    if (!methodcal::editRoiWindows(m_method_name, component, w, methodcal::SwapAndWarn, this)) return;
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    std::memcpy(row.roi_low, w.low, sizeof w.low);
    std::memcpy(row.roi_high, w.high, sizeof w.high);
    int status = 0;
    if (!p12->saveCalibMethods(m, status))
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
}

void MethodCalibrationWidget::roiClicked(int component)
{
    auto *name = findChild<QLineEdit *>(QStringLiteral("e_comp_name%1").arg(component));
    updateROI(component, name ? name->text() : QString());
}

void MethodCalibrationWidget::on_btn_roi_1_clicked() { roiClicked(1); }
void MethodCalibrationWidget::on_btn_roi2_clicked() { roiClicked(2); }
void MethodCalibrationWidget::on_btn_roi3_clicked() { roiClicked(3); }
void MethodCalibrationWidget::on_btn_roi4_clicked() { roiClicked(4); }
void MethodCalibrationWidget::on_btn_roi5_clicked() { roiClicked(5); }
void MethodCalibrationWidget::on_btn_roi6_clicked() { roiClicked(6); }

// ---- Standard spectra ----------------------------------------------------------------

bool MethodCalibrationWidget::fetchSpectrum(int slot, int type, P12_calib_spectrum &s)
{
    std::memset(&s, 0, sizeof s);
    int status = 0;
    return p12 && methodcal::validSlot(m_method_index) &&
           p12->downloadCalibSpect(m_method_index, slot, type, s, status);
}

void MethodCalibrationWidget::showSpectrum(int spect_type, int index)
{
    if (!validType(spect_type) || (!validStandard(index) && index != methodcal::kLocalBackgroundSlot)) return;
    P12_calib_spectrum s;
    if (!fetchSpectrum(index, spect_type, s)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not read spectrum!"));
        return;
    }
    if (!m_spec) m_spec = new SpecWidget(nullptr);
    showCounts(m_spec, methodcal::blockCounts(s.spectrum, methodcal::blockChannels(s.spectrum, kChannels[spect_type])));
}

void MethodCalibrationWidget::downloadSpectrum(int index, int spect_type, QString fileName)
{
    if (!validType(spect_type) || (!validStandard(index) && index != methodcal::kLocalBackground)) return;
    fileName = spectrumSavePath(fileName);
    if (fileName.isEmpty()) return;
    P12_calib_spectrum s;
    if (!fetchSpectrum(index == methodcal::kLocalBackground ? methodcal::kLocalBackgroundSlot : index, spect_type, s)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save spectrum!"));
        return;
    }
    saveSpectrumFile(fileName, s.spectrum.live_time, s.spectrum.clock_time,
                     methodcal::blockCounts(s.spectrum, methodcal::blockChannels(s.spectrum, kChannels[spect_type])));
}

void MethodCalibrationWidget::uploadSpectrum(int index, int spect_type, QString fileName)
{
    if (!validType(spect_type) || (!validStandard(index) && index != methodcal::kLocalBackground)) return;
    fileName = spectrumOpenPath(fileName);
    if (fileName.isEmpty()) return;
    const int n = kChannels[spect_type];
    methodcal::MethodFileBlock b;
    if (!readSpectrumBlock(fileName, n, methodcal::Lenient, &b)) return;
    P12_spectrum_data block = methodcal::uploadBlock<P12_spectrum_data>(b, n);
    saveSpectTocalibrationMethod(index, &block, spect_type);
}

bool MethodCalibrationWidget::saveSpectTocalibrationMethod(int index, P12_spectrum_data *spect, int spect_type)
{
    if (!spect || !validType(spect_type) || (!validStandard(index) && index != methodcal::kLocalBackground))
        return false;
    P12_spectrum_data block = *spect;
    block.channels = uint32_t(kChannels[spect_type]);
    const int slot = index == methodcal::kLocalBackground ? kLocalBackgroundUpload + m_method_index : index;
    int status = 0;
    if (!p12 || !methodcal::validSlot(m_method_index) ||
        !p12->uploadCalibSpect(block, m_method_name, slot, spect_type, status)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not upload spectrum!\n"));
        return false;
    }
    updateButtons(index, spect_type);
    return true;
}

void MethodCalibrationWidget::updateButtons(int index, int spect_type)
{
    if (!validStandard(index) && index != methodcal::kLocalBackground) return;
    methodcal::enableSpectrumButtons(this, index, spect_type, true);
}

void MethodCalibrationWidget::on_btn_upload0_clicked() { uploadSpectrum(0, 0); }
void MethodCalibrationWidget::on_btn_upload1_clicked() { uploadSpectrum(1, 0); }
void MethodCalibrationWidget::on_btn_upload2_clicked() { uploadSpectrum(2, 0); }
void MethodCalibrationWidget::on_btn_upoad3_clicked() { uploadSpectrum(3, 0); }
void MethodCalibrationWidget::on_btn_upload4_clicked() { uploadSpectrum(4, 0); }
void MethodCalibrationWidget::on_btn_upload5_clicked() { uploadSpectrum(5, 0); }
void MethodCalibrationWidget::on_btn_upload6_clicked() { uploadSpectrum(6, 0); }
void MethodCalibrationWidget::on_btn_upload_u_bg_clicked() { uploadSpectrum(methodcal::kLocalBackground, 0); }
void MethodCalibrationWidget::on_btn_upload256_0_clicked() { uploadSpectrum(0, 1); }
void MethodCalibrationWidget::on_btn_upload256_1_clicked() { uploadSpectrum(1, 1); }
void MethodCalibrationWidget::on_btn_upload256_2_clicked() { uploadSpectrum(2, 1); }
void MethodCalibrationWidget::on_btn_upload256_3_clicked() { uploadSpectrum(3, 1); }
void MethodCalibrationWidget::on_btn_upload256_4_clicked() { uploadSpectrum(4, 1); }
void MethodCalibrationWidget::on_btn_upload256_5_clicked() { uploadSpectrum(5, 1); }
void MethodCalibrationWidget::on_btn_upload256_6_clicked() { uploadSpectrum(6, 1); }
void MethodCalibrationWidget::on_btn_upload_u_bg_256_clicked() { uploadSpectrum(methodcal::kLocalBackground, 1); }

void MethodCalibrationWidget::on_btn_show0_clicked() { showSpectrum(0, 0); }
void MethodCalibrationWidget::on_btn_show1_clicked() { showSpectrum(0, 1); }
void MethodCalibrationWidget::on_btn_show2_clicked() { showSpectrum(0, 2); }
void MethodCalibrationWidget::on_btn_show3_clicked() { showSpectrum(0, 3); }
void MethodCalibrationWidget::on_btn_show4_clicked() { showSpectrum(0, 4); }
void MethodCalibrationWidget::on_btn_show5_clicked() { showSpectrum(0, 5); }
void MethodCalibrationWidget::on_btn_show6_clicked() { showSpectrum(0, 6); }
void MethodCalibrationWidget::on_btn_show_u_bg_clicked() { showSpectrum(0, methodcal::kLocalBackgroundSlot); }
void MethodCalibrationWidget::on_btn_show256_0_clicked() { showSpectrum(1, 0); }
void MethodCalibrationWidget::on_btn_show256_1_clicked() { showSpectrum(1, 1); }
void MethodCalibrationWidget::on_btn_show256_2_clicked() { showSpectrum(1, 2); }
void MethodCalibrationWidget::on_btn_show256_3_clicked() { showSpectrum(1, 3); }
void MethodCalibrationWidget::on_btn_show256_4_clicked() { showSpectrum(1, 4); }
void MethodCalibrationWidget::on_btn_show256_5_clicked() { showSpectrum(1, 5); }
void MethodCalibrationWidget::on_btn_show256_6_clicked() { showSpectrum(1, 6); }
void MethodCalibrationWidget::on_btn_show_u_bg_256_clicked() { showSpectrum(1, methodcal::kLocalBackgroundSlot); }

void MethodCalibrationWidget::on_btn_download0_clicked() { downloadSpectrum(0, 0); }
void MethodCalibrationWidget::on_btn_download1_clicked() { downloadSpectrum(1, 0); }
void MethodCalibrationWidget::on_btn_download2_clicked() { downloadSpectrum(2, 0); }
void MethodCalibrationWidget::on_btn_download3_clicked() { downloadSpectrum(3, 0); }
void MethodCalibrationWidget::on_btn_download4_clicked() { downloadSpectrum(4, 0); }
void MethodCalibrationWidget::on_btn_download5_clicked() { downloadSpectrum(5, 0); }
void MethodCalibrationWidget::on_btn_download6_clicked() { downloadSpectrum(6, 0); }
void MethodCalibrationWidget::on_btn_download_u_bg_clicked() { downloadSpectrum(methodcal::kLocalBackground, 0); }
void MethodCalibrationWidget::on_btn_download256_0_clicked() { downloadSpectrum(0, 1); }
void MethodCalibrationWidget::on_btn_download256_1_clicked() { downloadSpectrum(1, 1); }
void MethodCalibrationWidget::on_btn_download256_2_clicked() { downloadSpectrum(2, 1); }
void MethodCalibrationWidget::on_btn_download256_3_clicked() { downloadSpectrum(3, 1); }
void MethodCalibrationWidget::on_btn_download256_4_clicked() { downloadSpectrum(4, 1); }
void MethodCalibrationWidget::on_btn_download256_5_clicked() { downloadSpectrum(5, 1); }
void MethodCalibrationWidget::on_btn_download256_6_clicked() { downloadSpectrum(6, 1); }
void MethodCalibrationWidget::on_btn_download_u_bg256_clicked() { downloadSpectrum(methodcal::kLocalBackground, 1); }

// ---- Method text files ---------------------------------------------------------------

bool MethodCalibrationWidget::saveToFile(P12_calibration_methods *method)
{
    if (!method) return false;
    // The edited name as the rows carry it (their last byte is kept as read, not part of it).
    const QString proposed =
        safeFileNamePart(hh::readText(method->standards[0].method_name, kNameBytes)) + QStringLiteral(".txt");
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save calibration to file"), proposed, tr("calibration files (*.txt)"));
    if (path.isEmpty()) return false;

    const methodcal::MethodFileLayout layout = fileLayout();
    methodcal::MethodFile file = methodcal::MethodFile::shaped(layout);
    file.name = m_method_name;
    methodcal::editorNamesToFile(this, layout, file);
    for (int k = 1; k <= kComponents; ++k) {
        const P12_calibration_standard &row = method->standards[k];
        for (int i = 0; i < methodcal::kRoiWindows; ++i) {
            file.roiLow[k - 1][i] = row.roi_low[i];
            file.roiHigh[k - 1][i] = row.roi_high[i];
        }
        file.correction[k - 1] = methodcal::number(row.correction_factor);
        file.detection[k - 1] = methodcal::number(row.detection_limit);
        file.alarm[k - 1] = methodcal::number(row.alarm_limit);
    }
    for (int r = 0; r < kRows; ++r)
        for (int j = 0; j < kValues; ++j) file.values[r][j] = methodcal::number(method->standards[r].values[j]);
    file.times[0] = method->standards[0].measure_time;
    file.times[1] = method->standards[0].calibration_time;
    file.times[2] = method->standards[0].background_time;

    // The spectra come from the instrument before anything is written.
    for (int r = 0; r < kRows; ++r) file.spectra[r].flag = uint16_t(method->standards[r].spectra_in_use);
    file.spectra[kRows].flag = uint16_t(method->local_background_in_use);
    const bool fetched =
        methodcal::fetchFileSpectra(this, file, [this](int set, int type, methodcal::MethodFileBlock &b) {
            P12_calib_spectrum s;
            if (!fetchSpectrum(set < kRows ? set : methodcal::kLocalBackgroundSlot, type, s)) return false;
            b = methodcal::fileBlock(s.spectrum, kChannels[type]);
            return true;
        });
    if (!fetched) return false;
    QString why;
    if (!methodcal::writeMethodFile(path, layout, file, &why)) {
        Console::log(DeviceUI::DEV_LOG, Console::escape(why));
        QMessageBox::warning(this, tr("Save calibration"), tr("Can't save calibration to file."));
        return false;
    }
    return true;
}

void MethodCalibrationWidget::loadFromFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Load calib from file"), QString(), tr("calib files (*.txt)"));
    if (path.isEmpty()) return;
    const methodcal::MethodFileLayout layout = fileLayout();
    methodcal::MethodFile file;
    QString why;
    P12_calibration_methods m;
    if (!methodcal::readMethodFile(path, layout, file, &why)) {
        Console::log(DeviceUI::DEV_LOG, Console::escape(tr("Method file %1 not loaded: %2").arg(path, why)));
        QMessageBox::critical(this, tr("Database error"), tr("Could not load method!"));
        return;
    }
    if (!methodcal::validSlot(m_method_index) || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not load method!"));
        return;
    }

    // The editor takes the texts as they stand; they reach the instrument with Save.
    methodcal::fileNamesToEditor(this, layout, file);
    methodcal::fileLimitsToEditor(this, layout, file);

    // The ROI windows go into the open method at once; the spectra only after them.
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    for (int k = 1; k <= kComponents; ++k)
        for (int i = 0; i < methodcal::kRoiWindows; ++i) {
            m.standards[k].roi_low[i] = file.roiLow[k - 1][i];
            m.standards[k].roi_high[i] = file.roiHigh[k - 1][i];
        }
    int status = 0;
    if (!p12->saveCalibMethods(m, status)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
        return;
    }

    methodcal::uploadFileSpectra(this, file, [this](int set, int type, const methodcal::MethodFileBlock &b) {
        P12_spectrum_data d = methodcal::uploadBlock<P12_spectrum_data>(b, kChannels[type]);
        // A refusal is told, the next goes on.
        return saveSpectTocalibrationMethod(set < kRows ? set : methodcal::kLocalBackground, &d, type);
    });
}
