/*
 * Lets the user pick a calibration method of the instrument and edit its rows, ROI windows and
 * standard spectra, or exchange them with text files. showPage() opens the list or the editor, and
 * showMethodsDetails() sets m_method_index and m_method_name, on which the later reads, writes and
 * spectrum transfers depend. Changes follow one pattern: read the record afresh, alter a copy of
 * its rows, put the rows back, write the record. Names and limits typed in the editor wait for a
 * save, while ROI windows and uploaded spectra go to the instrument at once. The local background
 * takes part in the spectrum transfers as an extra entry beside the method's rows.
 */
#include "instruments/vn20a/vn20a_method_calib_widget.h"

#include "ui_vn20a_method_calib_widget.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "deviceui/device_ui.h"
#include "deviceui/window_sequence.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/methods/common.h"
#include "instruments/common/methods/file.h"
#include "instruments/common/methods/roi.h"
#include "instruments/common/methods/rows.h"
#include "instruments/common/methods/spectrum_file.h"
#include "instruments/common/methods/transfer.h"
#include "protocols/hh_protocol.h"
#include "protocols/p14_protocol.h"
#include "wizards/spec_widget.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstring>

using methods::EditorCells;
using methods::MethodDialogBase;
using tabs::askDestructive;

const char VN20AMethodCalibrationWidget::kSettingsGroup[] = "VN20_methods";

namespace {

const int kRows = P14_METHOD_ROWS;
// Indexed by spectrum type: type 0 has 1024 channels and type 1 has 256. The spectrum methods
// check validType() before they use it as an index.
const int kChannels[2] = {1024, 256};
// The method number of a local-background download: the instrument keeps one.
const int kLocalBackgroundMethod = 0;

bool validType(int type) { return type == 0 || type == 1; }
// True for the rows of a method only. The local background has index values of its own, which
// callers have to admit separately.
bool validStandard(int index) { return index >= 0 && index < kRows; }

// The rows of a method record, and back.
struct Rows {
    // An indexable copy of the record's rows. Changes made here do not reach the record until
    // into() is called, and into() leaves the record's other fields, such as its name and
    // local_background, as they are.
    P14_calibration_row row[P14_METHOD_ROWS];
    explicit Rows(const P14_calibration_methods &m)
    {
        for (int r = 0; r < kRows; ++r) row[r] = P14_method_row(m, r);
    }
    void into(P14_calibration_methods &m) const
    {
        for (int r = 0; r < kRows; ++r) P14_set_method_row(m, r, row[r]);
    }
};

void databaseError(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, VN20AMethodCalibrationWidget::tr("Database error"), text, QMessageBox::Ok);
}

} // namespace

VN20AMethodCalibrationWidget::VN20AMethodCalibrationWidget(std::shared_ptr<P14Protocol> protocol, QWidget *parent)
    : MethodDialogBase(kSettingsGroup, methods::DashIsName, parent), ui(new Ui_VN20AMethodCalibrationWidget),
      m_spec(new SpecWidget(nullptr)), p14(std::move(protocol))
{
    ui->setupUi(this);
    setWindowOpacity(1.0);
}

VN20AMethodCalibrationWidget::~VN20AMethodCalibrationWidget()
{
    // The spectrum window was created without a parent, so nothing else would delete it.
    delete m_spec;
    delete ui;
}

// ---- Pages and settings ------------------------------------------------------------------

void VN20AMethodCalibrationWidget::showPage(int page)
{
    if (page == 1) {
        P14_calibration_method_name names;
        std::memset(&names, 0, sizeof names);
        int status = -1;
        // A failed read passes a null pointer on to the list page instead of the zeroed names, so
        // that a failure differs from a list of empty names.
        const bool read = p14 && p14->getCalibrationMethodNames(names, status) && status == 0;
        methods::showListPage(this, ui->widgets, ui->select_method, ui->horizontalLayout,
                              read ? names.names[0] : nullptr);
    } else if (page == 2) {
        // The method to open comes from the settings, so the slot is checked before use; without a
        // valid one the editor is not opened.
        readSettings();
        if (!methods::validSlot(m_method_index)) {
            databaseError(this, tr("Could not read method!"));
            return;
        }
        showMethodsDetails(m_method_index, m_method_name);
    }
}

// ---- The editor --------------------------------------------------------------------------

bool VN20AMethodCalibrationWidget::readMethod(P14_calibration_methods &m)
{
    // The record is asked for by m_method_name, not by slot, so the name has to be set before this
    // is called. Zeroing first keeps stack contents out of the record, and status -1 counts as a
    // failure unless the call sets it to 0.
    std::memset(&m, 0, sizeof m);
    int status = -1;
    return p14 && p14->getCalibMethods(m_method_name, m, status) && status == 0;
}

// No method name is passed beside the record: callers put it into m.name first.
bool VN20AMethodCalibrationWidget::writeMethod(P14_calibration_methods &m)
{
    int status = -1;
    return p14 && p14->saveCalibMethods(m, status) && status == 0;
}

void VN20AMethodCalibrationWidget::showMethodsDetails(int index, QString method_name)
{
    // Set before readMethod(), which looks the method up by this name. Both values stay set even
    // if the read then fails.
    m_method_index = index;
    m_method_name = method_name;
    setBaseSize(1200, 600);
    P14_calibration_methods m;
    if (!methods::validSlot(index) || !readMethod(m)) {
        databaseError(this, tr("Could not read method!"));
        return;
    }
    const Rows rows(m);
    // Starts from fresh cells, so nothing remembered from a method shown earlier is carried into
    // this one.
    m_cells = EditorCells();
    ui->e_method_name->setText(method_name);
    methods::showRows(m_cells, this, rows.row);
    // Each row's spectrum buttons follow its spectra_in_use flag, and those of the local
    // background follow local_background, so buttons are enabled only where the record says a
    // spectrum is stored.
    for (int r = 0; r < kRows; ++r) methods::enableSpectrumButtons(this, r, 0, rows.row[r].spectra_in_use != 0);
    methods::enableSpectrumButtons(this, methods::kLocalBackground, 0, m.local_background != 0);

    methods::showEditorButtons(this, true);
    // The list page fixed the size of its dialog; the editor takes the form's own.
    setMinimumSize(1400, 600);
    setMaximumSize(167715, 167715);
    ui->widgets->setCurrentWidget(ui->edit_method);
    methods::fitWindowToLayout(this);
}

bool VN20AMethodCalibrationWidget::collectEditor(P14_calibration_methods &m)
{
    Rows rows(m);
    m_cells.startCollecting();
    // The record keeps the name under which the method was opened, while the edited text goes into
    // the rows. If "A" is opened and changed to "B", m.name stays "A" and collectRows() receives
    // "B".
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    methods::collectRows(m_cells, this, rows.row, ui->e_method_name->text());
    for (P14_calibration_row &row : rows.row) row.spectrum_type = 0;
    // When a cell is refused the rows are not put back into m, so m is then only partly updated
    // and must not be written; saveMethod() gives up at that point.
    if (!m_cells.collected()) {
        QMessageBox::warning(this, tr("Method error"), m_cells.errorText());
        return false;
    }
    rows.into(m);
    return true;
}

// Serves both save buttons. With save_to_file the record goes to the file alone and the instrument
// is not written. The "saved" message appears only after the chosen target succeeded, so a
// cancelled file dialog ends silently.
bool VN20AMethodCalibrationWidget::saveMethod(bool save_to_file)
{
    // Read again, so that what the editor does not show keeps the instrument's value.
    P14_calibration_methods m;
    if (!methods::validSlot(m_method_index) || !readMethod(m)) {
        databaseError(this, tr("Could not save method!"));
        return false;
    }
    if (!collectEditor(m)) return false;
    if (save_to_file) {
        if (!saveToFile(&m)) return false;
    } else if (!writeMethod(m)) {
        databaseError(this, tr("Could not save method!"));
        return false;
    }
    QMessageBox::information(this, tr("Calibration"), tr("Calibration saved."));
    return true;
}

void VN20AMethodCalibrationWidget::on_btn_save_clicked()
{
    // The dialog stays open after a failed save, so the entries can be corrected and saved again.
    if (saveMethod(false)) hide();
}

void VN20AMethodCalibrationWidget::on_btn_save_to_file_clicked() { saveMethod(true); }

void VN20AMethodCalibrationWidget::on_btn_load_from_file_clicked() { loadFromFile(); }

void VN20AMethodCalibrationWidget::on_btn_factory_reset_clicked()
{
    if (!askDestructive(
            this, QMessageBox::Critical, tr("Factory reset"),
            tr("Do you really to restore measure methods to factory defaults?\nAll methods will be deleted!")))
        return;
    if (!p14 || !p14->initCalibMethods()) {
        databaseError(this, tr("Could not restore factory methods!"));
        return;
    }
    // The editor still holds values read before the reset, so the dialog is closed rather than
    // left showing them.
    hide();
}

// ---- ROI windows -------------------------------------------------------------------------

void VN20AMethodCalibrationWidget::updateROI(int index, QString component)
{
    P14_calibration_methods m;
    // The index is a row number from 1 up: row 0 has no ROI button. The range is tested before
    // readMethod(), so a wrong index causes no traffic.
    if (index < 1 || index > methods::kRowComponents || !readMethod(m)) {
        databaseError(this, tr("Could not update ROI(S)!"));
        return;
    }
    P14_calibration_row row = P14_method_row(m, index);
    methods::RoiWindows w;
    std::memcpy(w.low, row.roi_low, sizeof w.low);
    std::memcpy(w.high, row.roi_high, sizeof w.high);
    // The record was read from the instrument, not collected from the editor, so accepting the
    // windows writes them at once without sending unsaved editor entries along. If the dialog
    // returns false, nothing is written.
    if (!methods::editRoiWindows(m_method_name, component, w, methods::AsEntered, this)) return;
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    std::memcpy(row.roi_low, w.low, sizeof w.low);
    std::memcpy(row.roi_high, w.high, sizeof w.high);
    P14_set_method_row(m, index, row);
    if (!writeMethod(m)) databaseError(this, tr("Could not save method!"));
}

void VN20AMethodCalibrationWidget::roiClicked(int component)
{
    // The component name comes from the editor's field, so a name not yet saved already appears in
    // the ROI dialog; without such a field the name is empty.
    QLineEdit *name = methods::rowEdit(this, QStringLiteral("e_comp_name%1").arg(component));
    updateROI(component, name ? name->text() : QString());
}

// Qt connects these slots by name, in the form on_<object>_<signal>, when setupUi() runs. Their
// uneven spelling has to match the object names in the form: renaming only one side would leave a
// button without effect.
void VN20AMethodCalibrationWidget::on_btn_roi_1_clicked() { roiClicked(1); }
void VN20AMethodCalibrationWidget::on_btn_roi2_clicked() { roiClicked(2); }
void VN20AMethodCalibrationWidget::on_btn_roi3_clicked() { roiClicked(3); }
void VN20AMethodCalibrationWidget::on_btn_roi4_clicked() { roiClicked(4); }
void VN20AMethodCalibrationWidget::on_btn_roi5_clicked() { roiClicked(5); }
void VN20AMethodCalibrationWidget::on_btn_roi6_clicked() { roiClicked(6); }

// ---- Standard spectra --------------------------------------------------------------------

bool VN20AMethodCalibrationWidget::fetchSpectrum(int methodNumber, int slot, int type, P14_calib_spectrum &s)
{
    // Serves the show, download and file-save paths. Callers translate the local background into
    // its method number and slot beforehand; this method passes on what it gets.
    std::memset(&s, 0, sizeof s);
    int status = -1;
    return p14 && p14->downloadCalibSpect(methodNumber, slot, type, s, status) && status == 0;
}

// Takes the type first and the index second, the reverse of downloadSpectrum() and
// uploadSpectrum(), and it expects the local background as kLocalBackgroundSlot, where those two
// expect kLocalBackground.
void VN20AMethodCalibrationWidget::showSpectrum(int spect_type, int index)
{
    if (!validType(spect_type) || (!validStandard(index) && index != methods::kLocalBackgroundSlot)) return;
    // Show asks for the local background under the open method's number too.
    P14_calib_spectrum s;
    if (!methods::validSlot(m_method_index) || !fetchSpectrum(m_method_index, index, spect_type, s)) {
        databaseError(this, tr("Could not read spectrum!"));
        return;
    }
    showCounts(m_spec, methods::blockCounts(s.spectrum, methods::blockChannels(s.spectrum, kChannels[spect_type])));
}

void VN20AMethodCalibrationWidget::downloadSpectrum(int index, int spect_type, QString fileName)
{
    if (!validType(spect_type) || (!validStandard(index) && index != methods::kLocalBackground)) return;
    fileName = spectrumSavePath(fileName);
    // An empty path ends the download before the instrument is asked for anything.
    if (fileName.isEmpty()) return;
    const bool local = index == methods::kLocalBackground;
    P14_calib_spectrum s;
    // The local background does not belong to the open method: it is fetched under method number 0
    // and its own slot, and so needs no valid m_method_index. A row needs one, and the test comes
    // before the fetch.
    if ((!local && !methods::validSlot(m_method_index)) ||
        !fetchSpectrum(local ? kLocalBackgroundMethod : m_method_index, local ? methods::kLocalBackgroundSlot : index,
                       spect_type, s)) {
        databaseError(this, tr("Could not save spectrum!"));
        return;
    }
    saveSpectrumFile(fileName, s.spectrum.live_time, s.spectrum.clock_time,
                     methods::blockCounts(s.spectrum, methods::blockChannels(s.spectrum, kChannels[spect_type])));
}

void VN20AMethodCalibrationWidget::uploadSpectrum(int index, int spect_type, QString fileName)
{
    if (!validType(spect_type) || (!validStandard(index) && index != methods::kLocalBackground)) return;
    fileName = spectrumOpenPath(fileName);
    if (fileName.isEmpty()) return;
    const int n = kChannels[spect_type];
    methods::MethodFileBlock b;
    // The file has to yield a block for the channel count of this type, 1024 or 256, before
    // anything is sent; otherwise the upload ends here.
    if (!readSpectrumBlock(fileName, n, methods::Strict, &b)) return;
    P14_spectrum_data block = methods::uploadBlock<P14_spectrum_data>(b, n);
    saveSpectTocalibrationMethod(index, &block, spect_type);
}

bool VN20AMethodCalibrationWidget::saveSpectTocalibrationMethod(int index, P14_spectrum_data *spect, int spect_type)
{
    if (!spect || !validType(spect_type) || (!validStandard(index) && index != methods::kLocalBackground)) return false;
    // Works on a copy, so the caller's block keeps its own channel count while the one sent
    // carries the count of its type.
    P14_spectrum_data block = *spect;
    block.channels = uint32_t(kChannels[spect_type]);
    // The instrument keeps one local background: it goes without a method name.
    const bool local = index == methods::kLocalBackground;
    int status = -1;
    // The order of the tests matters: the slot is checked before anything is sent, and status is
    // looked at last because the upload call fills it in.
    if (!p14 || (!local && !methods::validSlot(m_method_index)) ||
        !p14->uploadCalibSpect(block, local ? QString() : m_method_name, local ? methods::kLocalBackgroundSlot : index,
                               spect_type, status) ||
        status != 0) {
        databaseError(this, tr("Could not upload spectrum!\n"));
        return false;
    }
    updateButtons(index, spect_type);
    return true;
}

void VN20AMethodCalibrationWidget::updateButtons(int index, int spect_type)
{
    // Only type 0 has buttons in the editor. An upload of type 0 to row 3 enables that row's
    // buttons, while one of type 1 changes nothing on the page.
    if (spect_type != 0 || (!validStandard(index) && index != methods::kLocalBackground)) return;
    methods::enableSpectrumButtons(this, index, 0, true);
}

// The arguments are type, then row: showSpectrum(0, 3) shows the 1024-channel spectrum of row 3.
void VN20AMethodCalibrationWidget::on_btn_show0_clicked() { showSpectrum(0, 0); }
void VN20AMethodCalibrationWidget::on_btn_show1_clicked() { showSpectrum(0, 1); }
void VN20AMethodCalibrationWidget::on_btn_show2_clicked() { showSpectrum(0, 2); }
void VN20AMethodCalibrationWidget::on_btn_show3_clicked() { showSpectrum(0, 3); }
void VN20AMethodCalibrationWidget::on_btn_show4_clicked() { showSpectrum(0, 4); }
void VN20AMethodCalibrationWidget::on_btn_show5_clicked() { showSpectrum(0, 5); }
void VN20AMethodCalibrationWidget::on_btn_show6_clicked() { showSpectrum(0, 6); }
void VN20AMethodCalibrationWidget::on_btn_show_u_bg_clicked() { showSpectrum(0, methods::kLocalBackgroundSlot); }
// Here the row comes first: downloadSpectrum(3, 0) saves the type 0 spectrum of row 3.
void VN20AMethodCalibrationWidget::on_btn_download0_clicked() { downloadSpectrum(0, 0); }
void VN20AMethodCalibrationWidget::on_btn_download1_clicked() { downloadSpectrum(1, 0); }
void VN20AMethodCalibrationWidget::on_btn_download2_clicked() { downloadSpectrum(2, 0); }
void VN20AMethodCalibrationWidget::on_btn_download3_clicked() { downloadSpectrum(3, 0); }
void VN20AMethodCalibrationWidget::on_btn_download4_clicked() { downloadSpectrum(4, 0); }
void VN20AMethodCalibrationWidget::on_btn_download5_clicked() { downloadSpectrum(5, 0); }
void VN20AMethodCalibrationWidget::on_btn_download6_clicked() { downloadSpectrum(6, 0); }
void VN20AMethodCalibrationWidget::on_btn_download_u_bg_clicked() { downloadSpectrum(methods::kLocalBackground, 0); }
void VN20AMethodCalibrationWidget::on_btn_upload0_clicked() { uploadSpectrum(0, 0); }
void VN20AMethodCalibrationWidget::on_btn_upload1_clicked() { uploadSpectrum(1, 0); }
void VN20AMethodCalibrationWidget::on_btn_upload2_clicked() { uploadSpectrum(2, 0); }
void VN20AMethodCalibrationWidget::on_btn_upoad3_clicked() { uploadSpectrum(3, 0); }
void VN20AMethodCalibrationWidget::on_btn_upload4_clicked() { uploadSpectrum(4, 0); }
void VN20AMethodCalibrationWidget::on_btn_upload5_clicked() { uploadSpectrum(5, 0); }
void VN20AMethodCalibrationWidget::on_btn_upload6_clicked() { uploadSpectrum(6, 0); }
void VN20AMethodCalibrationWidget::on_btn_upload_u_bg_clicked() { uploadSpectrum(methods::kLocalBackground, 0); }

// ---- Method text files -------------------------------------------------------------------

bool VN20AMethodCalibrationWidget::saveToFile(P14_calibration_methods *method)
{
    if (!method) return false;
    const Rows rows(*method);
    // The edited name as the rows carry it (their last byte is kept as read, not part of it).
    const QString proposed =
        safeFileNamePart(hh::readText(rows.row[0].method_name, methods::kRowNameBytes)) + QStringLiteral(".txt");
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save calibration to file"), proposed, tr("calibration files (*.txt)"));
    if (path.isEmpty()) return false;

    const methods::MethodFileLayout layout;
    methods::MethodFile file = methods::MethodFile::shaped(layout);
    // The file holds the name under which the method was opened, while the proposed file name
    // comes from the edited one; the two differ after a rename.
    file.name = m_method_name;
    methods::fileFromRows(file, this, rows.row);

    // The spectra come from the instrument before anything is written.
    for (int r = 0; r < kRows; ++r) file.spectra[r].flag = uint16_t(rows.row[r].spectra_in_use);
    file.spectra[kRows].flag = uint16_t(method->local_background);
    const bool fetched =
        methods::fetchFileSpectra(this, file, [this](int set, int type, methods::MethodFileBlock &block) {
            const bool local = set == kRows;
            P14_calib_spectrum s;
            if (!fetchSpectrum(local ? kLocalBackgroundMethod : m_method_index,
                               local ? methods::kLocalBackgroundSlot : set, type, s))
                return false;
            block = methods::fileBlock(s.spectrum, kChannels[type]);
            return true;
        },
        [this] { return p14 && p14->online(); });
    // If fetching does not succeed the method ends before saveMethodFile(), so no file is written
    // with part of the spectra.
    if (!fetched) return false;
    return methods::saveMethodFile(this, path, layout, file);
}

void VN20AMethodCalibrationWidget::loadFromFile()
{
    // The whole file is read and checked before anything reaches the editor or the instrument.
    const methods::MethodFileLayout layout;
    methods::MethodFile file;
    if (!methods::openMethodFile(this, layout, file)) return;
    const QString what = tr("Load calibration");
    if (!sequenceGoesOn(p14.get(), what)) return;
    P14_calibration_methods m;
    if (!methods::validSlot(m_method_index) || !readMethod(m)) {
        // The database error is shown only if sequenceGoesOn() returns true; otherwise the load
        // ends here without that message.
        if (sequenceGoesOn(p14.get(), what)) databaseError(this, tr("Could not load method!"));
        return;
    }
    // Names and limits reach only the editor's fields and need a later save to get to the
    // instrument.
    methods::fileNamesToEditor(this, layout, file);
    methods::fileLimitsToEditor(this, layout, file);

    // The ROI windows go into the open method at once; the spectra only after them.
    Rows rows(m);
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    methods::roiFromFile(rows.row, file);
    rows.into(m);
    if (!writeMethod(m)) {
        if (sequenceGoesOn(p14.get(), what)) databaseError(this, tr("Could not save method!"));
        return;
    }

    // Each entry goes through the same upload as the buttons use, with entry kRows turned into
    // kLocalBackground, so the buttons of a type 0 spectrum are enabled as soon as it has been
    // accepted.
    methods::uploadFileSpectra(
        this, file,
        [this](int set, int type, const methods::MethodFileBlock &block) {
            P14_spectrum_data d = methods::uploadBlock<P14_spectrum_data>(block, kChannels[type]);
            // A refusal is told, the next goes on.
            return saveSpectTocalibrationMethod(set < kRows ? set : methods::kLocalBackground, &d, type);
        },
        [this] { return p14 && p14->online(); });
}
