/*
 * Runs the pages of the calibration method editor, its device transfers and its text-file exchange
 * through one class template, instantiated for the P15 and the P24 protocol. Saving, deleting and
 * ROI editing share one path: read the whole method record from the instrument into a local copy,
 * change some fields, send the whole record back, so the untouched fields return as they were
 * read. The chosen method lives in m_index and m_name, which address the method and spectrum
 * transfers and must therefore be set first, by showMethodsDetails() or from the settings. Form
 * values pass through m_cells, which showMethodsDetails() fills and collectEditor() reads back.
 * Spectra travel separately from the record, one block per standard and type.
 */
#include "instruments/vn16/vn16_method_editor.h"

#include "ui_vn16_method_calib_widget.h"
#include "ui_vn17_method_calib_widget.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "deviceui/device_ui.h"
#include "deviceui/window_sequence.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/methods/cells.h"
#include "instruments/common/methods/common.h"
#include "instruments/common/methods/file.h"
#include "instruments/common/methods/roi.h"
#include "instruments/common/methods/spectrum_file.h"
#include "instruments/common/methods/transfer.h"
#include "instruments/vn16/vn16_method_dialog.h"
#include "protocols/hh_protocol.h"
#include "protocols/p15_protocol.h"
#include "protocols/p24_protocol.h"
#include "wizards/spec_widget.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

using methods::EditorCells;
using tabs::askDestructive;

namespace instruments_detail {

namespace {

const int kStandards = 10; // 0 the calibration background, 1 to 9 the components
// Component k sits in row k of the method record; row 0 has no component name, unit or limits in
// the form.
const int kComponents = 9;
const int kValues = 9;
const int kNameBytes = 15; // of the rows' 16-byte method name; byte 15 stays as read
const int kTextBytes = 8;  // component names and units
// Indexed by the spectrum type: type 0 has 1024 channels, type 1 has 256.
const int kChannels[2] = {1024, 256};
const int kMaxChannels = 1024;

// Has to pass before a type is used as an index into kChannels.
bool validType(int type) { return type == 0 || type == 1; }
// Checks the dialog's numbering, where the local background is -1. showSpectrum() takes wire
// numbers and does its own check.
bool validStandard(int index) { return (index >= 0 && index < kStandards) || index == methods::kLocalBackground; }
// Standard 3 stays 3 on the wire, while -1 becomes 65000.
int wireSlot(int index) { return index == methods::kLocalBackground ? methods::kLocalBackgroundSlot : index; }

QString standardName(int index)
{
    if (index == 0) return QStringLiteral("Calib BG");
    if (index == methods::kLocalBackground) return QStringLiteral("Local BG");
    return QStringLiteral("standard %1").arg(index);
}

// Saving and loading both take their layout from here, so the two directions agree on the shape of
// the file.
methods::MethodFileLayout fileLayout()
{
    methods::MethodFileLayout l;
    l.components = kComponents;
    l.values = kValues;
    l.standards = kStandards;
    l.localBackground = true;
    return l;
}

// The records are packed: their counts are copied, never pointed at.
QVector<uint32_t> countsOf(const P15_spectrum_data &s)
{
    const uint32_t channels = s.channels; // packed: copied before use
    // The limit is applied while the value is still unsigned, so a huge channel count cannot turn
    // negative in the int. A record that reports 5000 channels yields 1024 counts, one that
    // reports 0 an empty list.
    const int n = int(std::min<uint32_t>(channels, kMaxChannels));
    QVector<uint32_t> out(n);
    if (n > 0)
        std::memcpy(out.data(), reinterpret_cast<const char *>(&s) + offsetof(P15_spectrum_data, counts),
                    4 * size_t(n));
    return out;
}

void countsInto(P15_spectrum_data &s, const QVector<uint32_t> &counts, int n)
{
    // A list shorter than n leaves the remaining channels as the caller prepared them, which is
    // why both callers zero the block first. The callers' n comes from kChannels and so never
    // exceeds 1024.
    n = std::min(n, counts.size());
    if (n > 0)
        std::memcpy(reinterpret_cast<char *>(&s) + offsetof(P15_spectrum_data, counts), counts.constData(),
                    4 * size_t(n));
}

} // namespace

// showSpectrum() creates the spectrum window without a parent, so no Qt parent would delete it.
MethodEditorCore::~MethodEditorCore() { delete m_spec; }

// The typedefs supply what differs between the models. The rows are handled as
// P15_calibration_standard and the spectra are passed as P15_spectrum_data for both, so the types
// of a further model must bind to those references too.
template <class M>
class MethodEditor : public MethodEditorCore {
public:
    typedef typename M::Form Form;
    typedef typename M::Protocol Protocol;
    typedef typename M::Method Method;
    typedef typename M::Names Names;
    typedef typename M::CalibSpectrum CalibSpectrum;
    typedef typename M::Spectrum Spectrum;

    // The form must already be set up on the dialog, because its widgets are filled and measured
    // here. The protocol may be null: the device reads then fail and the operations report an
    // error.
    MethodEditor(VN16MethodDialog *dialog, Form *form, std::shared_ptr<Protocol> protocol)
        : d(dialog), ui(form), p(std::move(protocol))
    {
        // The order of the two entries is part of the stored data: the selected index goes into
        // spectrum_choice, so 0 means 1024 channels and 1 means 256.
        ui->comboBox->addItem(tr("SPECTRUM 1024"));
        ui->comboBox->addItem(tr("SPECTRUM 256"));
        d->setWindowOpacity(1.0);
        // A unit such as "Bq/kg" and the buttons' texts are shown whole in any style.
        for (int r = 1; r <= kComponents; ++r) {
            // The lookup result is used directly, so each form needs the edits e_unit1 to e_unit9.
            QLineEdit *e = unitEdit(r);
            e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("Bq/kg%")) + 12);
        }
        d->ensurePolished(); // the buttons with their style sheets' padding
        // The larger of the two widths wins, so a minimum set in the form is never reduced. The
        // word "template" is required because the form's type depends on the template parameter.
        for (QPushButton *b : ui->edit_method->template findChildren<QPushButton *>())
            b->setMinimumWidth(std::max(b->minimumWidth(), b->sizeHint().width()));
    }

    void showPage(int page) override;
    void showMethodsDetails(int index, const QString &name) override;
    bool saveMethod(bool toFile) override;
    void loadFromFile() override;
    void updateROI(int index, const QString &component) override;
    void roiClicked(int component) override;
    void readSettings() override;
    void writeSettings() override;
    void chooseMethod(int slot) override;
    void goBack() override;
    void deleteMethod() override;
    void factoryReset() override;
    void showSpectrum(int type, int wireSlot) override;
    void downloadSpectrum(int index, int type, const QString &fileName) override;
    void uploadSpectrum(int index, int type, const QString &fileName) override;
    void updateButtons(int index, int type) override;

    // These two are public because the free functions at the end of the namespace call them on the
    // concrete editor.
    bool saveToFile(Method *method);
    bool saveSpectTocalibrationMethod(int index, Spectrum *spect, int type);

private:
    // Texts in the dialog class's translation context.
    QString tr(const char *text) const { return QCoreApplication::translate(d->metaObject()->className(), text); }

    // Edits are found by object name, so renaming one in a form breaks the link without a compile
    // error.
    QLineEdit *edit(const QString &name) const { return d->findChild<QLineEdit *>(name); }
    // Values count from 1 and rows from 0: valueEdit(3, 0) looks for "e_value3_0", the third value
    // of the calibration background.
    QLineEdit *valueEdit(int value, int row) const { return edit(QStringLiteral("e_value%1_%2").arg(value).arg(row)); }
    QLineEdit *componentEdit(int row) const { return edit(QStringLiteral("e_comp_name%1").arg(row)); }
    QLineEdit *unitEdit(int row) const { return edit(QStringLiteral("e_unit%1").arg(row)); }
    QLineEdit *corrEdit(int row) const { return edit(QStringLiteral("e_corr_%1").arg(row)); }
    QLineEdit *detEdit(int row) const { return edit(QStringLiteral("e_det_limit%1").arg(row)); }
    QLineEdit *alarmEdit(int row) const { return edit(QStringLiteral("e_alarm_limit%1").arg(row)); }

    bool readMethod(Method &m);
    bool readNames(Names &n);
    bool fetchSpectrum(int wire, int type, CalibSpectrum &s);
    bool collectEditor(Method &m);

    VN16MethodDialog *d;
    Form *ui;
    std::shared_ptr<Protocol> p;
    // Receives the stored values and their labels when a method is shown and is asked for the
    // edited values on saving, so a method has to be shown before it can be collected.
    EditorCells m_cells;
};

// ---- Pages and settings --------------------------------------------------------------

template <class M>
void MethodEditor<M>::showPage(int page)
{
    // The list page appears even when the names cannot be read; it then gets a null table. Page
    // numbers other than 1 and 2 do nothing.
    if (page == 1) {
        Names names;
        const bool read = readNames(names);
        methods::showListPage(d, ui->widgets, ui->select_method, ui->horizontalLayout_buttons,
                              read ? names.names[0] : nullptr);
    } else if (page == 2) {
        // A fresh dialog does not know the chosen method yet, so the settings have to be read
        // before the details are shown.
        readSettings();
        showMethodsDetails(m_index, m_name);
    }
}

template <class M>
void MethodEditor<M>::readSettings()
{
    // The stored choice is taken over unchecked; the slot is tested later, in readMethod() and
    // fetchSpectrum(), before a command is sent.
    const methods::MethodChoice c = methods::readChoice(QLatin1String(VN16MethodDialog::kSettingsGroup));
    m_index = c.index;
    m_name = c.name;
}

template <class M>
void MethodEditor<M>::writeSettings()
{
    methods::MethodChoice c;
    c.index = m_index;
    c.name = m_name;
    methods::writeChoice(QLatin1String(VN16MethodDialog::kSettingsGroup), c);
}

template <class M>
void MethodEditor<M>::chooseMethod(int slot)
{
    QPushButton *buttons[] = {ui->btn_method_1, ui->btn_method_2, ui->btn_method_3,
                              ui->btn_method_4, ui->btn_method_5, ui->btn_method_6};
    // Has to come before the array is indexed. Slot 3 takes the caption of buttons[2].
    if (!methods::validSlot(slot)) return;
    d->hide();
    const methods::MethodChoice c = methods::choiceForButton(slot, buttons[slot - 1]->text(), methods::DashIsName);
    m_index = c.index;
    m_name = c.name;
    // The settings must be written before the signal, because the dialog that shows page 2 learns
    // the method from them.
    writeSettings();
    emit d->method_calib(2); // the host may delete the dialog now: nothing follows
}

template <class M>
void MethodEditor<M>::goBack()
{
    d->hide();
    // As in chooseMethod(), the choice is stored before the signal. Edits still in the fields are
    // not sent to the instrument.
    writeSettings();
    emit d->method_calib(1);
}

// ---- Device reads --------------------------------------------------------------------

template <class M>
bool MethodEditor<M>::readMethod(Method &m)
{
    // Zeroing keeps stale memory out of the record if the answer is short. The status starts at
    // -1, so a call that returns true without setting it still counts as a failure. The conditions
    // run left to right: without a protocol or with an invalid slot nothing is sent.
    std::memset(&m, 0, sizeof m);
    int status = -1;
    return p && methods::validSlot(m_index) && p->getCalibMethods(m_name, m, status) && status == 0;
}

template <class M>
bool MethodEditor<M>::readNames(Names &n)
{
    // The table covers all methods, so no slot is checked here, unlike in readMethod().
    std::memset(&n, 0, sizeof n);
    int status = -1;
    return p && p->getCalibrationMethodNames(n, status) && status == 0;
}

template <class M>
bool MethodEditor<M>::fetchSpectrum(int wire, int type, CalibSpectrum &s)
{
    // The caller passes the wire number, so the local background must arrive here as 65000 and not
    // as -1.
    std::memset(&s, 0, sizeof s);
    int status = -1;
    return p && methods::validSlot(m_index) && p->downloadCalibSpect(m_name, wire, type, s, status) && status == 0;
}

// ---- The editor ----------------------------------------------------------------------

template <class M>
void MethodEditor<M>::showMethodsDetails(int index, const QString &name)
{
    // Both are set before the read because readMethod() addresses the instrument with them. They
    // stay set when the read fails, while the form keeps its previous content and page.
    m_index = index;
    m_name = name;
    d->setBaseSize(1200, 600);
    Method m;
    if (!readMethod(m)) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not read method!"));
        return;
    }
    // A new object for each method shown, so nothing from the previous one can enter a later save.
    // It is replaced after the read has succeeded, so a failed read leaves the old cells matching
    // the old form.
    m_cells = EditorCells();
    ui->e_method_name->setText(name);
    // The times and the spectrum choice are repeated in every row of the record. Row 0 is the one
    // displayed, and collectEditor() writes the edited values to all ten rows.
    const P15_calibration_standard &row0 = m.standards[0];
    m_cells.showCount(ui->e_meas_time, row0.meas_time, tr("Measure time [s]"));
    m_cells.showCount(ui->e_calib_time, row0.calib_time, tr("Calibration time [s]"));
    m_cells.showCount(ui->e_bg_time, row0.bg_time, tr("Local BG calibration time [s]"));
    m_cells.showIndex(ui->comboBox, row0.spectrum_choice);
    for (int r = 0; r < kStandards; ++r) {
        const P15_calibration_standard &row = m.standards[r];
        // j counts from 1 as in the object names, the array from 0: "e_value1_2" shows value[0] of
        // row 2.
        for (int j = 1; j <= kValues; ++j)
            m_cells.showNumber(valueEdit(j, r), row.value[j - 1], EditorCells::General,
                               r == 0 ? tr("Value %1, Calib BG").arg(j) : tr("Value %1, component %2").arg(j).arg(r));
        if (r == 0) continue;
        m_cells.showText(componentEdit(r), row.comp_name, int(sizeof row.comp_name));
        m_cells.showText(unitEdit(r), row.comp_unit, int(sizeof row.comp_unit));
        m_cells.showNumber(corrEdit(r), row.corr_factor, EditorCells::Fixed2, tr("Corr. factor, component %1").arg(r));
        m_cells.showNumber(detEdit(r), row.det_limit, EditorCells::Fixed2, tr("Detection limit, component %1").arg(r));
        m_cells.showNumber(alarmEdit(r), row.alarm_limit, EditorCells::Fixed2, tr("Alarm limit, component %1").arg(r));
    }
    // A standard has one stored flag for both of its spectra, so its 1024 and 256 channel buttons
    // are enabled or disabled together.
    for (int r = 0; r < kStandards; ++r)
        for (int type = 0; type < 2; ++type)
            methods::enableSpectrumButtons(d, r, type, m.standards[r].spectrum_stored != 0);
    for (int type = 0; type < 2; ++type)
        methods::enableSpectrumButtons(d, methods::kLocalBackground, type, m.local_bg_stored != 0);

    ui->btn_save_to_file->show();
    ui->btn_load_from_file->show();
    ui->btn_go_back->show();
    ui->btn_save->show();
    ui->widgets->setCurrentWidget(ui->edit_method);
    // Never smaller than the grid needs in this style (it grows once the widgets are
    // polished); the list page is never shown by this dialog again.
    d->layout()->setSizeConstraint(QLayout::SetMinimumSize);
}

template <class M>
bool MethodEditor<M>::collectEditor(Method &m)
{
    // The record must come freshly read, since fields without a cell, such as the ROI windows and
    // the local background flag, keep what is in it. After a false return the record is partly
    // overwritten and must be dropped.
    m_cells.startCollecting();
    // The record is addressed by the name the method was opened under, while its rows take the
    // edited name. Renaming "A" to "B" thus sends method_name "A" with rows named "B".
    hh::putText(m.method_name, int(sizeof m.method_name), m_name);
    const uint32_t times[3] = {m_cells.count(ui->e_meas_time), m_cells.count(ui->e_calib_time),
                               m_cells.count(ui->e_bg_time)};
    const uint16_t choice = uint16_t(m_cells.index(ui->comboBox));
    const QString name = ui->e_method_name->text();
    for (int r = 0; r < kStandards; ++r) {
        P15_calibration_standard &row = m.standards[r];
        row.meas_time = times[0];
        row.calib_time = times[1];
        row.bg_time = times[2];
        hh::putText(row.std_method_name, kNameBytes, name);
        for (int j = 1; j <= kValues; ++j) row.value[j - 1] = m_cells.number(valueEdit(j, r));
        row.spectrum_choice = choice;
        // The calibration background is always defined and has the neutral factor 1. Its
        // comp_defined and spectrum_stored flags stay as read.
        if (r == 0) {
            row.corr_factor = 1.0f;
            row.row_defined = 1;
            continue;
        }
        m_cells.text(componentEdit(r), row.comp_name, int(sizeof row.comp_name), kTextBytes);
        m_cells.text(unitEdit(r), row.comp_unit, int(sizeof row.comp_unit), kTextBytes);
        // The component name decides whether a row is in use: an empty name clears all three
        // flags, any text sets them to 1.
        const int16_t used = componentEdit(r)->text().isEmpty() ? 0 : 1;
        row.row_defined = row.spectrum_stored = row.comp_defined = used;
        row.corr_factor = m_cells.number(corrEdit(r));
        row.det_limit = m_cells.number(detEdit(r));
        row.alarm_limit = m_cells.number(alarmEdit(r));
    }
    // Asked after the whole grid has been read, so a bad cell does not stop the loop halfway.
    if (m_cells.collected()) return true;
    QMessageBox::warning(d, tr("Method error"), m_cells.errorText());
    return false;
}

template <class M>
bool MethodEditor<M>::saveMethod(bool toFile)
{
    Method m;
    // The current record is the base of the save, so that what the form does not show is sent back
    // unchanged. This read is also needed when saving to a file.
    if (!readMethod(m)) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not save method!"));
        return false;
    }
    // Without the table there is no duplicate check, so there is no save.
    Names names;
    if (!readNames(names)) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not save method!"));
        return false;
    }
    // The method's own current name is passed along, so that an unchanged name can be told from a
    // clash with another method. The check comes before the cells are collected and before
    // anything is stored.
    if (methods::nameTaken(methods::listedNames(names.count, names.names[0]), ui->e_method_name->text(), m_name)) {
        QMessageBox::critical(nullptr, tr("Method error"), tr("Method name already exist!"));
        return false;
    }
    if (!collectEditor(m)) return false;
    if (toFile) {
        // The file takes the method; the instrument stays as it is.
        if (!saveToFile(&m)) return false;
    } else {
        int status = -1;
        // The protocol is not tested again: a successful readMethod() above already requires it.
        if (!p->saveCalibMethods(m, status) || status != 0) {
            QMessageBox::critical(d, tr("Database error"), tr("Could not save method!"));
            return false;
        }
    }
    QMessageBox::information(d, tr("Calibration"), tr("Calibration saved."));
    return true;
}

template <class M>
void MethodEditor<M>::deleteMethod()
{
    if (!askDestructive(d, QMessageBox::Critical, tr("Method"),
                        tr("Do you really want to delete this measure method?\nThis action is not recoverable!!!\n")))
        return;
    Method m;
    if (!readMethod(m)) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not delete method!"));
        return;
    }
    // There is no delete command here: the method is overwritten with an empty record under its
    // old name. Fields not reset below, such as the ROI windows, go back as they were read.
    hh::putText(m.method_name, int(sizeof m.method_name), m_name);
    const QString undefined = methods::undefinedName(m_index);
    // Runs over all ten rows, the calibration background included, so no row keeps the old method
    // name.
    for (P15_calibration_standard &row : m.standards) {
        hh::putText(row.std_method_name, kNameBytes, undefined);
        std::memset(row.comp_name, 0, sizeof row.comp_name);
        std::memset(row.comp_unit, 0, sizeof row.comp_unit);
        std::memset(row.value, 0, sizeof row.value);
        // The times are in seconds, as the labels of the editor say: 300 for measuring, 600 for
        // calibration and 300 for the local background.
        row.meas_time = 300;
        row.calib_time = 600;
        row.bg_time = 300;
        row.row_defined = row.spectrum_stored = row.comp_defined = 0;
        row.corr_factor = row.det_limit = row.alarm_limit = 0.0f;
        row.spectrum_choice = 0;
    }
    m.local_bg_stored = 0;
    int status = -1;
    if (!p->saveCalibMethods(m, status) || status != 0) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not delete method!"));
        return;
    }
    QMessageBox::information(d, tr("Calibration"), tr("Calibration deleted."));
    // Reached after a successful delete; on failure the dialog stays open with the method still
    // shown.
    d->hide();
}

template <class M>
void MethodEditor<M>::factoryReset()
{
    if (!askDestructive(
            d, QMessageBox::Critical, tr("Factory reset"),
            tr("Do you really to restore measure methods to factory defaults?\nAll methods will be deleted!")))
        return;
    // This command reports no status, so its return value alone decides.
    if (!p || !p->initCalibMethods()) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not restore factory methods!"));
        return;
    }
    d->hide();
}

// ---- ROI windows ---------------------------------------------------------------------

template <class M>
void MethodEditor<M>::updateROI(int index, const QString &component)
{
    Method m;
    // The index is tested first, so a wrong one costs no device read. Row 0 is refused: ROI
    // windows belong to components 1 to 9.
    if (index < 1 || index > kComponents || !readMethod(m)) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not update ROI(S)!"));
        return;
    }
    P15_calibration_standard &row = m.standards[index];
    // The windows are edited in a copy, and a cancelled edit leaves without writing. The copy
    // sizes come from this struct, so the row's arrays must be at least as large.
    methods::RoiWindows w;
    std::memcpy(w.low, row.roi_low, sizeof w.low);
    std::memcpy(w.high, row.roi_high, sizeof w.high);
    if (!methods::editRoiWindows(m_name, component, w, methods::AsEntered, d)) return;
    // The change is sent at once, without waiting for Save. Because the record is a fresh read,
    // unsaved edits in the form do not go with it.
    hh::putText(m.method_name, int(sizeof m.method_name), m_name);
    std::memcpy(row.roi_low, w.low, sizeof w.low);
    std::memcpy(row.roi_high, w.high, sizeof w.high);
    int status = -1;
    if (!p->saveCalibMethods(m, status) || status != 0)
        QMessageBox::critical(d, tr("Database error"), tr("Could not save method!"));
}

template <class M>
void MethodEditor<M>::roiClicked(int component)
{
    // With no such edit in the form, the ROI editor gets an empty component name.
    QLineEdit *name = componentEdit(component);
    updateROI(component, name ? name->text() : QString());
}

// ---- Standard spectra ----------------------------------------------------------------

template <class M>
void MethodEditor<M>::updateButtons(int index, int type)
{
    // This can enable buttons but never disables them; showMethodsDetails() sets both states from
    // the stored flags.
    if (!validType(type) || !validStandard(index)) return;
    methods::enableSpectrumButtons(d, index, type, true);
}

template <class M>
void MethodEditor<M>::showSpectrum(int type, int wire)
{
    // Unlike downloadSpectrum() and uploadSpectrum(), this takes the wire number: 65000 shows the
    // local background, and -1 is ignored.
    if (!validType(type) || ((wire < 0 || wire >= kStandards) && wire != methods::kLocalBackgroundSlot)) return;
    CalibSpectrum s;
    if (!fetchSpectrum(wire, type, s)) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not read spectrum!"));
        return;
    }
    const QVector<uint32_t> stored = countsOf(s.spectrum);
    QVector<int> counts(stored.size());
    // The window takes signed counts. A stored 3000000000 is shown as 2147483647 instead of
    // wrapping to a negative number.
    for (int i = 0; i < counts.size(); ++i) counts[i] = int(std::min<uint32_t>(stored[i], uint32_t(INT_MAX)));
    // One window is created on first use and reused for later spectra; without a parent it is a
    // top-level window of its own.
    if (!m_spec) m_spec = new SpecWidget(nullptr);
    m_spec->loadSpectrum(&counts);
    m_spec->show();
}

template <class M>
void MethodEditor<M>::downloadSpectrum(int index, int type, const QString &fileName)
{
    if (!validType(type) || !validStandard(index)) return;
    QString path = fileName;
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(d, QCoreApplication::translate("QObject", "Save a spectrum file"),
                                            QString(), QStringLiteral("Spectrum files (*.spc)"));
    // Cancelling the file dialog ends here, before the instrument is asked for anything.
    if (path.isEmpty()) return;
    CalibSpectrum s;
    // The spectrum is read before the file is written, so a failed transfer does not touch a file
    // the user chose to replace.
    if (!fetchSpectrum(wireSlot(index), type, s)) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not save spectrum!"));
        return;
    }
    const QVector<uint32_t> counts = countsOf(s.spectrum);
    QString why;
    // The detailed reason goes to the device log, while the user sees a fixed text.
    if (!methods::writeSpectrumFile(path, s.spectrum.live_time, s.spectrum.clock_time, counts.constData(),
                                    counts.size(), &why)) {
        Console::log(DeviceUI::DEV_LOG, Console::escape(why));
        QMessageBox::warning(d, QStringLiteral("Save spectrum"), QStringLiteral("Can't save spectrum to file."));
    }
}

template <class M>
void MethodEditor<M>::uploadSpectrum(int index, int type, const QString &fileName)
{
    if (!validType(type) || !validStandard(index)) return;
    QString path = fileName;
    if (path.isEmpty())
        path =
            QFileDialog::getOpenFileName(d, tr("Upload calib spectrum file"), QString(), tr("spectrum files (*.spc)"));
    if (path.isEmpty()) return;
    const int n = kChannels[type];
    methods::SpectrumText text;
    QString message;
    // The file is read completely before the upload, so a rejected file changes nothing in the
    // instrument.
    if (methods::readSpectrumFile(path, n, methods::Strict, text, &message) != methods::SpectrumRead::Ok) {
        QMessageBox::warning(d, methods::spectrumFileErrorTitle(), message);
        return;
    }
    // The text file supplies the two times and the counts; the rest of the block is sent as zeros,
    // apart from the channel count set in saveSpectTocalibrationMethod().
    Spectrum block;
    std::memset(&block, 0, sizeof block);
    block.live_time = text.liveTime;
    block.clock_time = text.clockTime;
    countsInto(block, text.counts, n);
    // The result can be ignored because the callee itself shows the error or enables the buttons.
    saveSpectTocalibrationMethod(index, &block, type);
}

template <class M>
bool MethodEditor<M>::saveSpectTocalibrationMethod(int index, Spectrum *spect, int type)
{
    if (!spect || !validType(type) || !validStandard(index)) return false;
    // Works on a copy, so the caller's block stays as it is. The channel count is set here from
    // the type, which is why callers leave it at zero.
    Spectrum block = *spect;
    block.channels = uint32_t(kChannels[type]);
    int status = -1;
    if (!p || !methods::validSlot(m_index) || !p->uploadCalibSpect(block, m_name, wireSlot(index), type, status) ||
        status != 0) {
        QMessageBox::critical(d, tr("Database error"), tr("Could not upload spectrum!\n"));
        return false;
    }
    // The buttons are enabled after the instrument has confirmed the upload with status 0, so a
    // failed upload leaves them as they were.
    updateButtons(index, type);
    return true;
}

// ---- Method text files ---------------------------------------------------------------

template <class M>
bool MethodEditor<M>::saveToFile(Method *method)
{
    if (!method) return false;
    // The edited name as the rows carry it (their last name byte is kept as read, not part of it).
    const QString proposed =
        safeFileNamePart(hh::readText(method->standards[0].std_method_name, kNameBytes)) + QStringLiteral(".txt");
    const QString path =
        QFileDialog::getSaveFileName(d, QCoreApplication::translate("QObject", "Save calibration to file"), proposed,
                                     QStringLiteral("calibration files (*.txt)"));
    // A cancelled dialog counts as not saved, which keeps saveMethod() from announcing success.
    if (path.isEmpty()) return false;

    const methods::MethodFileLayout layout = fileLayout();
    // The file's lists need their sizes from the layout before they are indexed below.
    methods::MethodFile file = methods::MethodFile::shaped(layout);
    // The file carries the name the method was opened under; the edited name is used for the
    // proposed file name.
    file.name = m_name;
    methods::editorNamesToFile(d, layout, file);
    for (int k = 1; k <= kComponents; ++k) {
        const P15_calibration_standard &row = method->standards[k];
        for (int i = 0; i < methods::kRoiWindows; ++i) {
            // The per-component lists have no entry for the calibration background, so component 1
            // is at index 0. The value table below does include it, so there component 1 is at
            // index 1.
            file.roiLow[k - 1][i] = row.roi_low[i];
            file.roiHigh[k - 1][i] = row.roi_high[i];
        }
        file.correction[k - 1] = methods::number(row.corr_factor);
        file.detection[k - 1] = methods::number(row.det_limit);
        file.alarm[k - 1] = methods::number(row.alarm_limit);
    }
    for (int r = 0; r < kStandards; ++r)
        for (int j = 0; j < kValues; ++j) file.values[r][j] = methods::number(method->standards[r].value[j]);
    file.times[0] = method->standards[0].meas_time;
    file.times[1] = method->standards[0].calib_time;
    file.times[2] = method->standards[0].bg_time;

    // The spectra come from the instrument before anything is written.
    for (int r = 0; r < kStandards; ++r) file.spectra[r].flag = uint16_t(method->standards[r].spectrum_stored);
    // The local background follows the ten standards, at index 10, and has its own flag in the
    // record.
    file.spectra[kStandards].flag = uint16_t(method->local_bg_stored);
    const bool fetched = methods::fetchFileSpectra(d, file, [this](int set, int type, methods::MethodFileBlock &b) {
        CalibSpectrum s;
        // Set numbers 0 to 9 are wire slots already; set 10 stands for the local background and
        // becomes 65000.
        if (!fetchSpectrum(set < kStandards ? set : methods::kLocalBackgroundSlot, type, s)) return false;
        b.liveTime = s.spectrum.live_time;
        b.clockTime = s.spectrum.clock_time;
        b.counts = countsOf(s.spectrum); // the writer gives exactly 1024 or 256 lines
        // The file holds this width times 100, so 45 is written as 4500; loadFromFile() divides by
        // 100 again.
        b.fwhm100 = int64_t(s.spectrum.fwhm_cs137) * 100;
        for (int i = 0; i < 3; ++i) b.calibration[i] = s.spectrum.calibration[i];
        return true;
    }, [this] { return p && p->online(); });
    // If the spectra could not be fetched, no file is written.
    if (!fetched) return false;
    return methods::saveMethodFile(d, path, layout, file);
}

template <class M>
void MethodEditor<M>::loadFromFile()
{
    const methods::MethodFileLayout layout = fileLayout();
    methods::MethodFile file;
    if (!methods::openMethodFile(d, layout, file)) return;
    const QString what = tr("Load calibration");
    // Asked again before the error messages below, so a box appears only when the sequence goes on
    // and a failure is not reported once it has ended.
    if (!sequenceGoesOn(p.get(), what)) return;

    // The names and values go into the editor as they stand; they reach the
    // instrument with Save.
    methods::fileNamesToEditor(d, layout, file);

    Method m;
    if (!readMethod(m)) {
        if (sequenceGoesOn(p.get(), what))
            QMessageBox::critical(d, tr("Database error"), tr("Could not load method!"));
        return;
    }
    // The ROI windows go into the open method at once; the spectra only after them.
    hh::putText(m.method_name, int(sizeof m.method_name), m_name);
    // Shifts the index as saveToFile() does: entry k - 1 of the file belongs to row k.
    for (int k = 1; k <= kComponents; ++k)
        for (int i = 0; i < methods::kRoiWindows; ++i) {
            m.standards[k].roi_low[i] = file.roiLow[k - 1][i];
            m.standards[k].roi_high[i] = file.roiHigh[k - 1][i];
        }
    int status = -1;
    if (!p->saveCalibMethods(m, status) || status != 0) {
        if (sequenceGoesOn(p.get(), what))
            QMessageBox::critical(d, tr("Database error"), tr("Could not save method!"));
        return;
    }
    // The limits enter the editor after the ROI windows are stored, so they are not filled in when
    // that save fails.
    methods::fileLimitsToEditor(d, layout, file);

    // Each standard's pair is followed by the instrument's pause; the local
    // background comes last, without one.
    methods::uploadFileSpectra(
        d, file,
        [this](int set, int type, const methods::MethodFileBlock &b) {
            // Rebuilds the block that saveToFile() took apart. The channel count is missing here
            // because saveSpectTocalibrationMethod() sets it from the type.
            Spectrum s;
            std::memset(&s, 0, sizeof s);
            s.live_time = b.liveTime;
            s.clock_time = b.clockTime;
            // Integer division undoes the factor of 100: 4500 becomes 45, and a remainder, as in
            // 4550, is dropped.
            s.fwhm_cs137 = uint16_t(b.fwhm100 / 100);
            countsInto(s, b.counts, kChannels[type]);
            // This call expects the dialog's numbering, so set 10 is passed as -1 and turned into
            // 65000 further down. Passing 65000 here would be refused.
            return saveSpectTocalibrationMethod(set < kStandards ? set : methods::kLocalBackground, &s, type);
        },
        [this] { return p && p->online(); }, [this](int set) { return set < kStandards ? m_pause_ms : 0; },
        [](int set) { return standardName(set < kStandards ? set : methods::kLocalBackground); });
}

// ---- Construction and the typed operations ---------------------------------------------

std::unique_ptr<MethodEditorCore> makeMethodEditor(VN16MethodDialog *dialog, Ui_VN16MethodCalibrationWidget *form,
                                                   std::shared_ptr<P15Protocol> protocol)
{
    // The form's type selects the overload and with it the protocol and record types. The editor
    // keeps the raw dialog and form pointers, so both must outlive it.
    return std::make_unique<MethodEditor<VN16Methods>>(dialog, form, std::move(protocol));
}

std::unique_ptr<MethodEditorCore> makeMethodEditor(VN16MethodDialog *dialog, Ui_VN17MethodCalibrationWidget *form,
                                                   std::shared_ptr<P24Protocol> protocol)
{
    return std::make_unique<MethodEditor<VN17Methods>>(dialog, form, std::move(protocol));
}

bool saveToFile(MethodEditorCore &e, P15_calibration_methods *method)
{
    // The cast is not checked at run time: the editor must be the one made for the VN-16 form,
    // matching the record type of the argument.
    return static_cast<MethodEditor<VN16Methods> &>(e).saveToFile(method);
}

bool saveToFile(MethodEditorCore &e, P24_calibration_methods *method)
{
    // Needs an editor made for the VN-17 form, as the cast takes this on trust.
    return static_cast<MethodEditor<VN17Methods> &>(e).saveToFile(method);
}

bool saveSpectrum(MethodEditorCore &e, int index, P15_spectrum_data *spectrum, int type)
{
    // The index uses the dialog's numbering, with -1 for the local background. The spectrum may be
    // null, which returns false without a message.
    return static_cast<MethodEditor<VN16Methods> &>(e).saveSpectTocalibrationMethod(index, spectrum, type);
}

bool saveSpectrum(MethodEditorCore &e, int index, P24_spectrum_data *spectrum, int type)
{
    return static_cast<MethodEditor<VN17Methods> &>(e).saveSpectTocalibrationMethod(index, spectrum, type);
}

} // namespace instruments_detail
