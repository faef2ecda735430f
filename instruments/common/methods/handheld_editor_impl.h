/*
 * Moves one handheld assay method between the instrument, the editor form and text files. Saving,
 * deleting and ROI edits start from a freshly read record and change only part of it, so fields
 * the form does not show go back as they were read. The traits class R supplies what differs
 * between families: record types, row access, the local background flag and the file layout.
 * showMethodsDetails() sets m_method_index and m_method_name, which later calls use to address the
 * instrument, and fills m_cells, which the collect methods ask again on save. Spectra travel by
 * separate calls, addressed by slot and type.
 */
#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_HANDHELD_EDITOR_IMPL_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_HANDHELD_EDITOR_IMPL_H

// The definitions of HandheldMethodEditor<R>: included, after the form's header,
// by the one source file of each family that instantiates it.

#include "instruments/common/methods/handheld_editor.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "deviceui/device_ui.h"
#include "deviceui/window_sequence.h"
#include "instruments/common/methods/common.h"
#include "instruments/common/methods/file.h"
#include "instruments/common/methods/roi.h"
#include "instruments/common/methods/rows.h"
#include "instruments/common/methods/spectrum_file.h"
#include "instruments/common/methods/transfer.h"
#include "protocols/hh_protocol.h"
#include "wizards/spec_widget.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <cstddef>
#include <cstring>

namespace methods {

constexpr int kMethodRows = 7; // row 0 the background standard, rows 1 to 6 the components
constexpr int kMethodComponents = 6;
constexpr int kMethodValues = 6;
constexpr int kMethodNameBytes = 15; // of the rows' 16-byte method name; byte 15 stays as read
// Indexed by spectrum type: type 0 has 1024 channels, type 1 has 256. It caps the counts taken
// from a download and sets the channel count of an upload, so validSpectrumType() has to pass
// before a type from outside is used here.
constexpr int kMethodChannels[2] = {1024, 256};
// An upload addresses the local background by this sum instead of a row index: for method slot 3
// it is 64999 + 3 = 65002. Downloads pass kLocalBackgroundSlot instead.
constexpr int kLocalBackgroundUpload = 64999; // + the method's slot number

inline bool validSpectrumType(int type) { return type == 0 || type == 1; }
inline bool validStandard(int index) { return index >= 0 && index < kMethodRows; }
// Accepts an index as the upload and download calls take it: a standard 0 to 6, or the marker
// kLocalBackground. The marker is not what goes to the instrument; fetches and uploads each
// replace it with their own slot value.
inline bool validSpectrumIndex(int index) { return validStandard(index) || index == methods::kLocalBackground; }

// Value 2 of row 3 reads "Value 2, component 3"; row 0 has no component, so its label names the
// calibration background.
inline QString methodValueLabel(int value, int row)
{
    return row == 0 ? HandheldMethodDialog::tr("Value %1, Calib BG").arg(value)
                    : HandheldMethodDialog::tr("Value %1, component %2").arg(value).arg(row);
}

template <class R>
HandheldMethodEditor<R>::HandheldMethodEditor(std::shared_ptr<Protocol> protocol, QWidget *parent)
    : HandheldMethodDialog(R::kSettingsGroup, methods::DashIsUndefined, parent), ui(new Form),
      m_protocol(std::move(protocol))
{
    ui->setupUi(this);
    // The item position is the number stored as spectrum_choice, 0 for 1024 channels and 1 for
    // 256, so the order of these two calls is part of the data format.
    ui->comboBox->addItem(tr("SPECTRUM 1024"));
    ui->comboBox->addItem(tr("SPECTRUM 256"));
    setWindowOpacity(1.0);
    fitEditorCells();
}

template <class R>
HandheldMethodEditor<R>::~HandheldMethodEditor()
{
    // m_spec is created without a parent, so Qt does not delete it along with this dialog. It is
    // null when no spectrum was shown, and deleting null does nothing.
    delete m_spec;
    delete ui;
}

// ---- Pages ---------------------------------------------------------------------------

template <class R>
void HandheldMethodEditor<R>::showPage(int page)
{
    if (page == 1) {
        typename R::Names names;
        std::memset(static_cast<void *>(&names), 0, sizeof names);
        int status = 0;
        // A null protocol counts as a failed read. The list page is still opened then, with
        // nullptr in place of the name table.
        const bool read = m_protocol && m_protocol->getCalibrationMethodNames(names, status);
        methods::showListPage(this, ui->widgets, ui->select_method, ui->horizontalLayout,
                              read ? names.names[0] : nullptr);
    } else if (page == 2) {
        readSettings();
        if (!methods::validSlot(m_method_index)) {
            QMessageBox::critical(this, tr("Database error"), tr("Could not read method!"));
            return;
        }
        showMethodsDetails(m_method_index, m_method_name);
    }
}

// ---- The editor ----------------------------------------------------------------------

template <class R>
QLineEdit *HandheldMethodEditor<R>::valueEdit(int value, int row) const
{
    // value counts from 1 and row from 0, so value 2 of row 3 is the widget e_value2_3. The names
    // are matched at run time: a widget renamed in the form still compiles, but findChild() then
    // returns null.
    return findChild<QLineEdit *>(QStringLiteral("e_value%1_%2").arg(value).arg(row));
}

// Asks for the record by m_method_name, so that member has to stay the stored name and not the
// edited one. A true result also proves that m_protocol is not null, which the callers rely on
// when they use it afterwards without a check.
template <class R>
bool HandheldMethodEditor<R>::readMethod(Method &m)
{
    std::memset(static_cast<void *>(&m), 0, sizeof m);
    int status = 0;
    return m_protocol && m_protocol->getCalibMethods(m_method_name, m, status);
}

// Fills the form from a new read and switches to the editor page as the last step, so a failed
// read leaves the page that was showing.
template <class R>
void HandheldMethodEditor<R>::showMethodsDetails(int index, QString method_name)
{
    m_method_index = index;
    m_method_name = method_name;
    setBaseSize(1200, 600);
    Method m;
    if (!methods::validSlot(index) || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not read method!"));
        return;
    }
    // A new object drops what was remembered about the cells of the method shown before.
    m_cells = EditorCells();
    ui->e_method_name->setText(method_name);
    // The three times and the spectrum choice are shown from row 0 alone, while collectEditor()
    // writes them into all seven rows.
    const Row row0 = R::readRow(m, 0);
    m_cells.showCount(ui->e_meas_time, row0.measure_time, tr("Measure time [s]"));
    m_cells.showCount(ui->e_calib_time, row0.calibration_time, tr("Calibration time [s]"));
    m_cells.showCount(ui->e_bg_time, row0.background_time, tr("Local BG calibration time [s]"));
    m_cells.showIndex(ui->comboBox, row0.spectrum_choice);
    for (int r = 0; r < kMethodRows; ++r) {
        const Row row = R::readRow(m, r);
        for (int j = 1; j <= kMethodValues; ++j)
            m_cells.showNumber(valueEdit(j, r), row.values[j - 1], EditorCells::General,
                               methodValueLabel(j, r));
        // The background standard has six values but no component texts, factor or limits in the
        // form.
        if (r == 0) continue;
        m_cells.showText(findChild<QLineEdit *>(QStringLiteral("e_comp_name%1").arg(r)), row.component_name,
                         int(sizeof row.component_name));
        m_cells.showText(findChild<QLineEdit *>(QStringLiteral("e_unit%1").arg(r)), row.unit,
                         int(sizeof row.unit));
        m_cells.showNumber(findChild<QLineEdit *>(QStringLiteral("e_corr_%1").arg(r)), row.correction_factor,
                           EditorCells::Fixed2, tr("Corr. factor, component %1").arg(r));
        m_cells.showNumber(findChild<QLineEdit *>(QStringLiteral("e_det_limit%1").arg(r)), row.detection_limit,
                           EditorCells::Fixed2, tr("Detection limit, component %1").arg(r));
        m_cells.showNumber(findChild<QLineEdit *>(QStringLiteral("e_alarm_limit%1").arg(r)), row.alarm_limit,
                           EditorCells::Fixed2, tr("Alarm limit, component %1").arg(r));
    }
    // Row k's spectra flag says standard k's spectra are stored.
    for (int r = 0; r < kMethodRows; ++r)
        for (int type = 0; type < 2; ++type)
            methods::enableSpectrumButtons(this, r, type, R::readRow(m, r).spectra_in_use != 0);
    // The local background has no row of its own. R reads its flag from the record, and that one
    // flag decides the buttons of both spectrum types.
    for (int type = 0; type < 2; ++type)
        methods::enableSpectrumButtons(this, methods::kLocalBackground, type, R::localBackground(m) != 0);

    Virtual v;
    std::memset(static_cast<void *>(&v), 0, sizeof v);
    // Virtual components are counted from 0 and method slots from 1, so slot 3 uses record 2. The
    // result is remembered because saveMethod() must not send cells that were filled from the
    // zeroed struct after a failed read.
    m_virtual_shown = m_protocol->getVirtualComponents(index - 1, &v);
    m_cells.showIndex(ui->comboBox_VirtComp, v.enabled);
    m_cells.showText(ui->edit_virtComp_name, v.name, int(sizeof v.name));
    m_cells.showText(ui->edit_virtComp_units, v.units, int(sizeof v.units));
    m_cells.showNumber(ui->edit_virtComp_const1, v.constant1, EditorCells::General, tr("Constant 1"));
    m_cells.showNumber(ui->edit_virtComp_const2, v.constant2, EditorCells::General, tr("Constant 2"));
    m_cells.showNumber(ui->edit_virtComp_const3, v.constant3, EditorCells::General, tr("Constant 3"));
    enableVirtualEdits(ui->comboBox_VirtComp->currentIndex());

    methods::showEditorButtons(this, true);
    ui->widgets->setCurrentWidget(ui->edit_method);
}

// Expects m as just read: fields without a cell, such as the ROI windows, keep what was read. A
// bad cell does not stop the loop; the errors are reported together at the end. After a false
// result m is partly changed and must not be sent.
template <class R>
bool HandheldMethodEditor<R>::collectEditor(Method &m)
{
    m_cells.startCollecting();
    // The record keeps the name it was read under, while the edited name goes into the method_name
    // of each row. A rename therefore carries both names.
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    const uint32_t times[3] = {m_cells.count(ui->e_meas_time), m_cells.count(ui->e_calib_time),
                               m_cells.count(ui->e_bg_time)};
    const uint16_t choice = uint16_t(m_cells.index(ui->comboBox));
    const QString name = ui->e_method_name->text();
    for (int r = 0; r < kMethodRows; ++r) {
        // readRow() gives a copy, so a change reaches m only through writeRow(). That is why the
        // early exit for row 0 has its own call.
        Row row = R::readRow(m, r);
        row.measure_time = times[0];
        row.calibration_time = times[1];
        row.background_time = times[2];
        hh::putText(row.method_name, kMethodNameBytes, name);
        for (int j = 1; j <= kMethodValues; ++j) row.values[j - 1] = m_cells.number(valueEdit(j, r));
        row.spectrum_choice = choice;
        if (r == 0) {
            // The background standard has no factor cell, so it gets the fixed factor 1 and is
            // marked in use. Its spectra_in_use flag stays as read.
            row.correction_factor = 1.0f;
            row.in_use = 1;
            R::writeRow(m, r, row);
            continue;
        }
        auto *compName = findChild<QLineEdit *>(QStringLiteral("e_comp_name%1").arg(r));
        m_cells.text(compName, row.component_name, int(sizeof row.component_name));
        m_cells.text(findChild<QLineEdit *>(QStringLiteral("e_unit%1").arg(r)), row.unit,
                     int(sizeof row.unit));
        // The name cell alone decides whether a component is used. Emptying it sets the three
        // flags to 0, and with them the mark that its spectra are stored, although the unit,
        // factor and limits are still collected.
        const int16_t used = compName->text().isEmpty() ? 0 : 1;
        row.in_use = row.spectra_in_use = row.in_use_2 = used;
        row.correction_factor = m_cells.number(findChild<QLineEdit *>(QStringLiteral("e_corr_%1").arg(r)));
        row.detection_limit = m_cells.number(findChild<QLineEdit *>(QStringLiteral("e_det_limit%1").arg(r)));
        row.alarm_limit = m_cells.number(findChild<QLineEdit *>(QStringLiteral("e_alarm_limit%1").arg(r)));
        R::writeRow(m, r, row);
    }
    if (m_cells.collected()) return true;
    QMessageBox::warning(this, tr("Method error"), m_cells.errorText());
    return false;
}

// Expects v as just read. When the box is set to 0, only the enabled field and the cleared_80
// bytes change; the name, units and constants stay in the record and are there again when the
// component is enabled later.
template <class R>
bool HandheldMethodEditor<R>::collectVirtual(Virtual &v)
{
    m_cells.startCollecting();
    const qlonglong enabled = m_cells.index(ui->comboBox_VirtComp);
    // A stored value of 2 with an untouched box takes this branch and is kept. Once the box was
    // edited, only 1 leads here, and anything else is stored as 0.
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

// Asks the instrument for its version text and lets virtualComponentAllowed() judge it. A failed
// read counts as not allowed. It uses m_protocol without a check, so call it only after another
// protocol call has succeeded.
template <class R>
bool HandheldMethodEditor<R>::virtualAllowed()
{
    typename R::Versions versions;
    std::memset(static_cast<void *>(&versions), 0, sizeof versions);
    if (!m_protocol->getVersions(versions)) return false;
    return methods::virtualComponentAllowed(hh::readText(versions.text, int(sizeof versions.text)));
}

// Reads the method anew, checks the name, collects the cells, and only then writes to a file or to
// the instrument. A refusal at any of these steps returns false with nothing written. False is
// also returned when the file dialog is cancelled.
template <class R>
bool HandheldMethodEditor<R>::saveMethod(bool save_to_file)
{
    Method m;
    if (!methods::validSlot(m_method_index) || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
        return false;
    }
    typename R::Names names;
    std::memset(static_cast<void *>(&names), 0, sizeof names);
    int status = 0;
    // Without the table there is no duplicate check, so there is no save.
    if (!m_protocol->getCalibrationMethodNames(names, status)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
        return false;
    }
    // This comes before the file branch, so a name that is already taken stops a save to file as
    // well.
    if (methods::nameTaken(methods::listedNames(names.count, names.names[0]), ui->e_method_name->text(),
                           m_method_name)) {
        QMessageBox::critical(nullptr, tr("Method error"), tr("Method name already exist!"));
        return false;
    }
    if (!collectEditor(m)) return false;

    if (save_to_file) {
        // A file takes the method only: the instrument, its virtual component
        // included, stays as it is.
        if (!writeMethodFile(&m)) return false;
        QMessageBox::information(this, tr("Calibration"), tr("Calibration saved."));
        return true;
    }

    // The virtual component goes only when the editor showed it as read and it
    // reads again now; every read comes before the first write.
    Virtual v;
    std::memset(static_cast<void *>(&v), 0, sizeof v);
    const bool virtualRead = m_virtual_shown && m_protocol->getVirtualComponents(m_method_index - 1, &v);
    // A bad virtual cell ends the save here, before the method itself is sent. The cells are
    // checked even when the instrument's version then rules out sending them.
    if (virtualRead && !collectVirtual(v)) return false;
    const bool sendVirtual = virtualRead && virtualAllowed();

    // The method goes first, and the || stops at its refusal, so the virtual component is not sent
    // when its method was turned down.
    if (!m_protocol->saveCalibMethods(m, status) || (sendVirtual && !m_protocol->setVirtualComponents(&v))) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
        return false;
    }
    QMessageBox::information(this, tr("Calibration"), tr("Calibration saved."));
    return true;
}

// Empties the slot by overwriting it: the rows get the slot's undefined name, cleared texts and
// values, zero flags and fixed times. The ROI windows are not touched and keep what was read.
template <class R>
void HandheldMethodEditor<R>::deleteMethod()
{
    Method m;
    if (!methods::validSlot(m_method_index) || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not delete method!"));
        return;
    }
    // As in a save, the record goes out under its stored name, and the new name, here the
    // undefined one, is carried by the rows.
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    const QString undefined = methods::undefinedName(m_method_index);
    for (int r = 0; r < kMethodRows; ++r) {
        Row row = R::readRow(m, r);
        hh::putText(row.method_name, kMethodNameBytes, undefined);
        std::memset(row.component_name, 0, sizeof row.component_name);
        std::memset(row.unit, 0, sizeof row.unit);
        std::memset(row.values, 0, sizeof row.values);
        // Times in seconds for an empty method: 300 to measure, 600 to calibrate, 300 for the
        // local background.
        row.measure_time = 300;
        row.calibration_time = 600;
        row.background_time = 300;
        row.in_use = row.spectra_in_use = row.in_use_2 = 0;
        row.correction_factor = row.detection_limit = row.alarm_limit = 0.0f;
        row.spectrum_choice = 0;
        R::writeRow(m, r, row);
    }
    R::deleteLocalBackground(m);

    Virtual v;
    std::memset(static_cast<void *>(&v), 0, sizeof v);
    // A failed read or a version that does not allow it drops just the virtual part, and the
    // deletion goes on. m_virtual_shown is not asked, because nothing from the form is used here.
    const bool sendVirtual = m_protocol->getVirtualComponents(m_method_index - 1, &v) && virtualAllowed();
    if (sendVirtual) {
        v.enabled = 0;
        // Clears by offset everything from name up to, but not including, reserved_92; the bytes
        // from reserved_92 on go back as read. This rests on the field order of Virtual: a field
        // moved out of that range would no longer be cleared.
        std::memset(reinterpret_cast<char *>(&v) + offsetof(Virtual, name), 0,
                    offsetof(Virtual, reserved_92) - offsetof(Virtual, name));
    }
    int status = 0;
    if (!m_protocol->saveCalibMethods(m, status) || (sendVirtual && !m_protocol->setVirtualComponents(&v))) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not delete method!"));
        return;
    }
    QMessageBox::information(this, tr("Calibration"), tr("Calibration deleted."));
    hide();
}

template <class R>
bool HandheldMethodEditor<R>::restoreFactoryMethods()
{
    // Shows no message and does not refill the form, so both are left to the caller.
    return m_protocol && m_protocol->initCalibMethods();
}

// ---- ROI windows ---------------------------------------------------------------------

template <class R>
void HandheldMethodEditor<R>::updateROI(int index, QString component)
{
    Method m;
    // index is a component row, 1 to 6; row 0 is refused. The record is read anew, so unsaved
    // edits in the form are neither used nor sent.
    if (index < 1 || index > methods::kMethodComponents || !readMethod(m)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not update ROI(S)!"));
        return;
    }
    Row row = R::readRow(m, index);
    methods::RoiWindows w;
    // The copy sizes come from RoiWindows, so the row's roi_low and roi_high have to be arrays of
    // six floats as well.
    std::memcpy(w.low, row.roi_low, sizeof w.low);
    std::memcpy(w.high, row.roi_high, sizeof w.high);
    if (!methods::editRoiWindows(m_method_name, component, w, methods::SwapAndWarn, this)) return;
    // From here the windows go to the instrument at once, without waiting for Save. Apart from the
    // record name, only this row's bounds are changed.
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    std::memcpy(row.roi_low, w.low, sizeof w.low);
    std::memcpy(row.roi_high, w.high, sizeof w.high);
    R::writeRow(m, index, row);
    int status = 0;
    if (!m_protocol->saveCalibMethods(m, status))
        QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
}

// ---- Standard spectra ----------------------------------------------------------------

template <class R>
bool HandheldMethodEditor<R>::fetchSpectrum(int slot, int type, CalibSpectrum &s)
{
    // Shared by showing, downloading and writing method files. slot is 0 to 6 or
    // kLocalBackgroundSlot. It shows no message, so each caller can word its own.
    std::memset(static_cast<void *>(&s), 0, sizeof s);
    int status = 0;
    return m_protocol && methods::validSlot(m_method_index) &&
           m_protocol->downloadCalibSpect(m_method_index, slot, type, s, status);
}

// Takes the local background as kLocalBackgroundSlot, while downloadSpectrum() and
// uploadSpectrum() take kLocalBackground. The type also comes first here and second there.
template <class R>
void HandheldMethodEditor<R>::showSpectrum(int spect_type, int index)
{
    if (!validSpectrumType(spect_type) || (!validStandard(index) && index != methods::kLocalBackgroundSlot)) return;
    CalibSpectrum s;
    if (!fetchSpectrum(index, spect_type, s)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not read spectrum!"));
        return;
    }
    // One viewer is made on first use and reused for later spectra. Having no parent, it is
    // deleted by the destructor.
    if (!m_spec) m_spec = new SpecWidget(nullptr);
    // blockChannels() limits the count to the block's own number, the room in the block and the
    // type's channels, so a type 1 block that reports 1024 channels shows no more than 256.
    showCounts(m_spec,
               methods::blockCounts(s.spectrum, methods::blockChannels(s.spectrum, kMethodChannels[spect_type])));
}

template <class R>
void HandheldMethodEditor<R>::downloadSpectrum(int index, int spect_type, QString fileName)
{
    if (!validSpectrumType(spect_type) || !validSpectrumIndex(index)) return;
    fileName = spectrumSavePath(fileName);
    // An empty path ends the call before the instrument is asked for anything.
    if (fileName.isEmpty()) return;
    CalibSpectrum s;
    if (!fetchSpectrum(index == methods::kLocalBackground ? methods::kLocalBackgroundSlot : index, spect_type, s)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not save spectrum!"));
        return;
    }
    saveSpectrumFile(fileName, s.spectrum.live_time, s.spectrum.clock_time,
                     methods::blockCounts(s.spectrum, methods::blockChannels(s.spectrum, kMethodChannels[spect_type])));
}

// Turns a spectrum file into a block and leaves the slot number, the sending and the error message
// to uploadStandard().
template <class R>
void HandheldMethodEditor<R>::uploadSpectrum(int index, int spect_type, QString fileName)
{
    if (!validSpectrumType(spect_type) || !validSpectrumIndex(index)) return;
    fileName = spectrumOpenPath(fileName);
    if (fileName.isEmpty()) return;
    const int n = kMethodChannels[spect_type];
    methods::MethodFileBlock b;
    QStringList trailer;
    if (!readSpectrumBlock(fileName, n, methods::Lenient, &b, &trailer)) return;
    Spectrum block = methods::uploadBlock<Spectrum>(b, n);
    // uploadBlock() leaves the FWHM at 0. It is filled in only for families that send it, and only
    // when the trailer has exactly four entries.
    if (R::kSendsFwhm && trailer.size() == 4) block.fwhm_cs137 = methods::trailerFwhm(trailer[0]);
    uploadStandard(index, &block, spect_type);
}

template <class R>
bool HandheldMethodEditor<R>::uploadStandard(int index, Spectrum *spect, int spect_type)
{
    if (!spect || !validSpectrumType(spect_type) || !validSpectrumIndex(index)) return false;
    // The copy keeps the caller's block unchanged. Its channel count is set from the type because
    // uploadBlock() leaves that field zero.
    Spectrum block = *spect;
    block.channels = uint32_t(kMethodChannels[spect_type]);
    // Standard 4 goes out as 4; the local background of method slot 3 goes out as 65002.
    const int slot = index == methods::kLocalBackground ? kLocalBackgroundUpload + m_method_index : index;
    int status = 0;
    if (!m_protocol || !methods::validSlot(m_method_index) ||
        !m_protocol->uploadCalibSpect(block, m_method_name, slot, spect_type, status)) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not upload spectrum!\n"));
        return false;
    }
    // Reached only after the instrument took the block, so a refused upload does not switch on
    // buttons for a spectrum that is not there.
    updateButtons(index, spect_type);
    return true;
}

template <class R>
void HandheldMethodEditor<R>::updateButtons(int index, int spect_type)
{
    if (!methods::validSpectrumIndex(index)) return;
    // This only switches buttons on; they are set again from the stored flags when
    // showMethodsDetails() next runs.
    methods::enableSpectrumButtons(this, index, spect_type, true);
}

// ---- Method text files ---------------------------------------------------------------

template <class R>
bool HandheldMethodEditor<R>::writeMethodFile(Method *method)
{
    // Expects the record after collectEditor(), so its numbers are those of the form. False means
    // a cancelled dialog, a failed fetch or a failed write.
    if (!method) return false;
    // The edited name as the rows carry it (their last byte is kept as read, not part of it).
    const QString proposed =
        safeFileNamePart(hh::readText(R::readRow(*method, 0).method_name, kMethodNameBytes)) + QStringLiteral(".txt");
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save calibration to file"), proposed, tr("calibration files (*.txt)"));
    if (path.isEmpty()) return false;

    const methods::MethodFileLayout layout = R::fileLayout();
    methods::MethodFile file = methods::MethodFile::shaped(layout);
    // The file carries the stored name inside, while the proposed file name is made from the
    // edited one.
    file.name = m_method_name;
    methods::editorNamesToFile(this, layout, file);
    for (int k = 1; k <= kMethodComponents; ++k) {
        const Row row = R::readRow(*method, k);
        for (int i = 0; i < methods::kRoiWindows; ++i) {
            // Rows count components from 1 and the file's lists from 0, so component 1 goes to
            // entry 0.
            file.roiLow[k - 1][i] = row.roi_low[i];
            file.roiHigh[k - 1][i] = row.roi_high[i];
        }
        file.correction[k - 1] = methods::number(row.correction_factor);
        file.detection[k - 1] = methods::number(row.detection_limit);
        file.alarm[k - 1] = methods::number(row.alarm_limit);
    }
    for (int r = 0; r < kMethodRows; ++r)
        for (int j = 0; j < kMethodValues; ++j) file.values[r][j] = methods::number(R::readRow(*method, r).values[j]);
    const Row row0 = R::readRow(*method, 0);
    file.times[0] = row0.measure_time;
    file.times[1] = row0.calibration_time;
    file.times[2] = row0.background_time;

    // The spectra come from the instrument before anything is written.
    for (int r = 0; r < kMethodRows; ++r) file.spectra[r].flag = uint16_t(R::readRow(*method, r).spectra_in_use);
    // The local background follows the seven standards as entry 7, and only layouts that have one
    // get its flag.
    if (layout.localBackground) file.spectra[kMethodRows].flag = R::localBackground(*method);
    // The first callback maps set numbers to slots: 0 to 6 pass unchanged, and 7 becomes
    // kLocalBackgroundSlot.
    const bool fetched =
        methods::fetchFileSpectra(this, file, [this](int set, int type, methods::MethodFileBlock &b) {
            CalibSpectrum s;
            if (!fetchSpectrum(set < kMethodRows ? set : methods::kLocalBackgroundSlot, type, s)) return false;
            b = methods::fileBlock(s.spectrum, kMethodChannels[type]);
            return true;
        },
        [this] { return m_protocol && m_protocol->online(); });
    if (!fetched) return false;
    return methods::saveMethodFile(this, path, layout, file);
}

// The file is opened and the method read before the form is touched, so a failure up to that point
// leaves the editor as it was. After that the texts wait for Save, but the ROI windows and spectra
// are sent right away.
template <class R>
void HandheldMethodEditor<R>::loadFromFile()
{
    const methods::MethodFileLayout layout = R::fileLayout();
    methods::MethodFile file;
    if (!methods::openMethodFile(this, layout, file)) return;
    const QString what = tr("Load calibration");
    if (!sequenceGoesOn(m_protocol.get(), what)) return;
    Method m;
    if (!methods::validSlot(m_method_index) || !readMethod(m)) {
        // The load ends here either way; sequenceGoesOn() only decides whether the error box is
        // shown.
        if (sequenceGoesOn(m_protocol.get(), what))
            QMessageBox::critical(this, tr("Database error"), tr("Could not load method!"));
        return;
    }

    // The editor takes the texts as they stand; they reach the instrument with Save.
    methods::fileNamesToEditor(this, layout, file);
    methods::fileLimitsToEditor(this, layout, file);

    // The ROI windows go into the open method at once; the spectra only after them.
    hh::putText(m.name, int(sizeof m.name), m_method_name);
    for (int k = 1; k <= kMethodComponents; ++k) {
        Row row = R::readRow(m, k);
        for (int i = 0; i < methods::kRoiWindows; ++i) {
            row.roi_low[i] = file.roiLow[k - 1][i];
            row.roi_high[i] = file.roiHigh[k - 1][i];
        }
        R::writeRow(m, k, row);
    }
    int status = 0;
    // A refused record ends the load before the first spectrum is sent.
    if (!m_protocol->saveCalibMethods(m, status)) {
        if (sequenceGoesOn(m_protocol.get(), what))
            QMessageBox::critical(this, tr("Database error"), tr("Could not save method!"));
        return;
    }

    methods::uploadFileSpectra(
        this, file,
        [this](int set, int type, const methods::MethodFileBlock &b) {
            // The FWHM starts at 0 and, where it is sent, comes from the file: 4500 gives 45, a
            // negative number gives 0, and 7000000 gives 70000, which is capped at 65535 to fit 16
            // bits.
            Spectrum d = methods::uploadBlock<Spectrum>(b, kMethodChannels[type]);
            // The file holds the FWHM times 100.
            if (R::kSendsFwhm) d.fwhm_cs137 = uint16_t(std::min<int64_t>(65535, std::max<int64_t>(0, b.fwhm100 / 100)));
            // A refusal is told, the next goes on.
            return uploadStandard(set < kMethodRows ? set : methods::kLocalBackground, &d, type);
        },
        [this] { return m_protocol && m_protocol->online(); });
}

} // namespace methods

#endif
