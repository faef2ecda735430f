/*
 * Carries the chosen method from one dialog page to the next: showing a dialog loads the choice
 * from the settings group, hiding it stores the choice, and method_calib() asks the host for
 * another page. Choosing a method requests page 2, going back page 1. The remaining functions move
 * spectra between files, upload blocks and the spectrum window, and report file failures in a
 * message box.
 */
#include "instruments/common/methods/dialog.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "instruments/common/methods/file.h"
#include "wizards/spec_widget.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

namespace methods {

// The group name is kept as a pointer, not copied, so it must outlive the dialog; a string literal
// does.
MethodDialogBase::MethodDialogBase(const char *settingsGroup, methods::DashRule dash, QWidget *parent)
    : QDialog(parent), m_group(settingsGroup), m_dash(dash)
{}

void MethodDialogBase::readSettings()
{
    const methods::MethodChoice c = methods::readChoice(QLatin1String(m_group));
    m_method_index = c.index;
    m_method_name = c.name;
}

void MethodDialogBase::writeSettings()
{
    methods::MethodChoice c;
    c.index = m_method_index;
    c.name = m_method_name;
    methods::writeChoice(QLatin1String(m_group), c);
}

// Reading here replaces any choice the members held before the dialog was shown.
void MethodDialogBase::showEvent(QShowEvent *) { readSettings(); }

void MethodDialogBase::hideEvent(QHideEvent *) { writeSettings(); }

void MethodDialogBase::chooseMethod(int slot)
{
    QAbstractButton *button = methods::methodButton(this, slot);
    if (!button) return;
    // Hiding a visible dialog runs hideEvent(), which stores the previous choice. The new one is
    // therefore set and written afterwards, and before the signal, so that the next page reads it.
    hide();
    const methods::MethodChoice c = methods::choiceForButton(slot, button->text(), m_dash);
    m_method_index = c.index;
    m_method_name = c.name;
    writeSettings();
    emit method_calib(2); // the host may delete this dialog now: nothing follows
}

void MethodDialogBase::on_btn_method_1_clicked() { chooseMethod(1); }
void MethodDialogBase::on_btn_method_2_clicked() { chooseMethod(2); }
void MethodDialogBase::on_btn_method_3_clicked() { chooseMethod(3); }
void MethodDialogBase::on_btn_method_4_clicked() { chooseMethod(4); }
void MethodDialogBase::on_btn_method_5_clicked() { chooseMethod(5); }
void MethodDialogBase::on_btn_method_6_clicked() { chooseMethod(6); }

void MethodDialogBase::on_btn_go_back_clicked()
{
    hide();
    // Hiding stores the choice only if the dialog was visible; this call covers the other case.
    writeSettings();
    emit method_calib(1);
}

// No signal is emitted, so the host is not asked for another page, though hideEvent() still stores
// the choice.
void MethodDialogBase::on_btn_cancel_clicked() { hide(); }

QString MethodDialogBase::spectrumSavePath(const QString &given)
{
    if (!given.isEmpty()) return given;
    return QFileDialog::getSaveFileName(this, tr("Save a spectrum file"), QString(), tr("Spectrum files (*.spc)"));
}

QString MethodDialogBase::spectrumOpenPath(const QString &given)
{
    if (!given.isEmpty()) return given;
    return QFileDialog::getOpenFileName(this, tr("Upload calib spectrum file"), QString(),
                                        tr("spectrum files (*.spc)"));
}

void MethodDialogBase::saveSpectrumFile(const QString &path, uint64_t liveTime, uint64_t clockTime,
                                        const QVector<uint32_t> &counts)
{
    QString why;
    if (!methods::writeSpectrumFile(path, liveTime, clockTime, counts.constData(), counts.size(), &why)) {
        Console::log(DeviceUI::DEV_LOG, Console::escape(why));
        QMessageBox::warning(this, tr("Save spectrum"), tr("Can't save spectrum to file."));
    }
}

// On failure neither the block nor the trailer is changed. On success the block is reset first, so
// fields not set from the file hold their defaults.
bool MethodDialogBase::readSpectrumBlock(const QString &path, int channels, methods::NumberRule rule,
                                         methods::MethodFileBlock *block, QStringList *trailer)
{
    methods::SpectrumText text;
    QString message;
    if (methods::readSpectrumFile(path, channels, rule, text, &message) != methods::SpectrumRead::Ok) {
        QMessageBox::warning(this, methods::spectrumFileErrorTitle(), message);
        return false;
    }
    *block = methods::MethodFileBlock();
    block->liveTime = text.liveTime;
    block->clockTime = text.clockTime;
    block->counts = text.counts;
    if (trailer) *trailer = text.trailer;
    return true;
}

void MethodDialogBase::showCounts(SpecWidget *window, const QVector<uint32_t> &counts)
{
    if (!window) return;
    QVector<int> shown(counts.size());
    for (int i = 0; i < shown.size(); ++i) shown[i] = int(counts[i]);
    // The vector ends with this function, so the window must take what it needs during the call.
    window->loadSpectrum(&shown);
    window->show();
}

} // namespace methods
