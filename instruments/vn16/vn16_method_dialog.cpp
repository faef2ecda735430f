/*
 * Turns the dialog's button clicks and show and hide events into calls on one editor object, which
 * does the actual work on methods and spectra. A subclass builds its form, then passes the editor
 * in through setEditor; this has to happen before the dialog is shown or a button is clicked,
 * since the handlers use the editor without a null check. Each showing reloads the settings and
 * each hiding writes them back. The click slots carry no state of their own: the method, region or
 * spectrum they act on is fixed by the constants in each call.
 */
#include "instruments/vn16/vn16_method_dialog.h"

#include "instruments/common/methods/common.h"

#include <QStackedWidget>

const char VN16MethodDialog::kSettingsGroup[] = "VN16_methods";

// Leaves the editor unset, because it needs the form that the subclass creates only after this
// constructor has returned.
VN16MethodDialog::VN16MethodDialog(QWidget *parent) : QDialog(parent) {}

VN16MethodDialog::~VN16MethodDialog() = default;

// Takes ownership. A second call would destroy the previous editor, so pointers obtained from it
// must not be kept across the call.
void VN16MethodDialog::setEditor(std::unique_ptr<instruments_detail::MethodEditorCore> editor)
{
    m_editor = std::move(editor);
}

// Qt also delivers this event when the window system restores a minimised window, so the settings
// can be read again without the dialog having been closed.
void VN16MethodDialog::showEvent(QShowEvent *)
{
    m_editor->readSettings();
    // The list page keeps the size it is given.
    auto *pages = findChild<QStackedWidget *>(QStringLiteral("widgets"));
    // The stack is looked up by object name because the form belongs to the subclass. If the form
    // has no stack called "widgets", the fitting is skipped. Page 1 is fitted after the settings
    // are read, so the layout is measured with them in place.
    if (pages && pages->currentIndex() == 1) methods::fitWindowToLayout(this);
}

// Runs for every way of hiding the dialog, so Cancel writes the settings too, just as a successful
// save does.
void VN16MethodDialog::hideEvent(QHideEvent *) { m_editor->writeSettings(); }

// Methods are numbered from 1 here, unlike the spectrum indices below, which start at 0. Qt
// connects these slots by name during setupUi, matching the part between "on_" and "_clicked" with
// a button's object name; renaming only one side loses the connection without a compile error.
void VN16MethodDialog::on_btn_method_1_clicked() { m_editor->chooseMethod(1); }
void VN16MethodDialog::on_btn_method_2_clicked() { m_editor->chooseMethod(2); }
void VN16MethodDialog::on_btn_method_3_clicked() { m_editor->chooseMethod(3); }
void VN16MethodDialog::on_btn_method_4_clicked() { m_editor->chooseMethod(4); }
void VN16MethodDialog::on_btn_method_5_clicked() { m_editor->chooseMethod(5); }
void VN16MethodDialog::on_btn_method_6_clicked() { m_editor->chooseMethod(6); }
void VN16MethodDialog::on_btn_go_back_clicked() { m_editor->goBack(); }
// Hides without calling saveMethod. The dialog object stays alive, so its owner can show it again.
void VN16MethodDialog::on_btn_cancel_clicked() { hide(); }
void VN16MethodDialog::on_btn_save_clicked()
{
    // The dialog stays open when saveMethod returns false, so the user's entries remain on screen
    // for another try.
    if (m_editor->saveMethod(false)) hide();
}
// Passing true selects the file route instead of the one used by Save. The result is ignored and
// the dialog stays open either way.
void VN16MethodDialog::on_btn_save_to_file_clicked() { m_editor->saveMethod(true); }
void VN16MethodDialog::on_btn_load_from_file_clicked() { m_editor->loadFromFile(); }
void VN16MethodDialog::on_btn_delete_method_clicked() { m_editor->deleteMethod(); }
void VN16MethodDialog::on_btn_factory_reset_clicked() { m_editor->factoryReset(); }
// Regions are numbered from 1 to 9. The first slot has an underscore before its digit and the
// others have none, so a new slot has to copy its button's exact name.
void VN16MethodDialog::on_btn_roi_1_clicked() { m_editor->roiClicked(1); }
void VN16MethodDialog::on_btn_roi2_clicked() { m_editor->roiClicked(2); }
void VN16MethodDialog::on_btn_roi3_clicked() { m_editor->roiClicked(3); }
void VN16MethodDialog::on_btn_roi4_clicked() { m_editor->roiClicked(4); }
void VN16MethodDialog::on_btn_roi5_clicked() { m_editor->roiClicked(5); }
void VN16MethodDialog::on_btn_roi6_clicked() { m_editor->roiClicked(6); }
void VN16MethodDialog::on_btn_roi7_clicked() { m_editor->roiClicked(7); }
void VN16MethodDialog::on_btn_roi8_clicked() { m_editor->roiClicked(8); }
void VN16MethodDialog::on_btn_roi9_clicked() { m_editor->roiClicked(9); }
// The first argument is the standard, 0 to 9, and the second the spectrum type: 0 for these
// buttons, 1 for those with 256 in their name. Button upload256_4 therefore gives
// uploadSpectrum(4, 1).
void VN16MethodDialog::on_btn_upload0_clicked() { uploadSpectrum(0, 0); }
void VN16MethodDialog::on_btn_upload1_clicked() { uploadSpectrum(1, 0); }
void VN16MethodDialog::on_btn_upload2_clicked() { uploadSpectrum(2, 0); }
void VN16MethodDialog::on_btn_upoad3_clicked() { uploadSpectrum(3, 0); }
void VN16MethodDialog::on_btn_upload4_clicked() { uploadSpectrum(4, 0); }
void VN16MethodDialog::on_btn_upload5_clicked() { uploadSpectrum(5, 0); }
void VN16MethodDialog::on_btn_upload6_clicked() { uploadSpectrum(6, 0); }
void VN16MethodDialog::on_btn_upload7_clicked() { uploadSpectrum(7, 0); }
void VN16MethodDialog::on_btn_upload8_clicked() { uploadSpectrum(8, 0); }
void VN16MethodDialog::on_btn_upload9_clicked() { uploadSpectrum(9, 0); }
// The local background is no numbered standard, so it travels as a reserved index through the same
// call.
void VN16MethodDialog::on_btn_upload_u_bg_clicked() { uploadSpectrum(methods::kLocalBackground, 0); }
void VN16MethodDialog::on_btn_upload256_0_clicked() { uploadSpectrum(0, 1); }
void VN16MethodDialog::on_btn_upload256_1_clicked() { uploadSpectrum(1, 1); }
void VN16MethodDialog::on_btn_upload256_2_clicked() { uploadSpectrum(2, 1); }
void VN16MethodDialog::on_btn_upload256_3_clicked() { uploadSpectrum(3, 1); }
void VN16MethodDialog::on_btn_upload256_4_clicked() { uploadSpectrum(4, 1); }
void VN16MethodDialog::on_btn_upload256_5_clicked() { uploadSpectrum(5, 1); }
void VN16MethodDialog::on_btn_upload256_6_clicked() { uploadSpectrum(6, 1); }
void VN16MethodDialog::on_btn_upload256_7_clicked() { uploadSpectrum(7, 1); }
void VN16MethodDialog::on_btn_upload256_8_clicked() { uploadSpectrum(8, 1); }
void VN16MethodDialog::on_btn_upload256_9_clicked() { uploadSpectrum(9, 1); }
void VN16MethodDialog::on_btn_upload_u_bg_256_clicked() { uploadSpectrum(methods::kLocalBackground, 1); }
// The arguments are in the opposite order to upload and download: type first, then position.
// Standard 3 is showSpectrum(0, 3) here but uploadSpectrum(3, 0) above. Both are plain integers,
// so swapping them would still compile and pick another spectrum.
void VN16MethodDialog::on_btn_show0_clicked() { m_editor->showSpectrum(0, 0); }
void VN16MethodDialog::on_btn_show1_clicked() { m_editor->showSpectrum(0, 1); }
void VN16MethodDialog::on_btn_show2_clicked() { m_editor->showSpectrum(0, 2); }
void VN16MethodDialog::on_btn_show3_clicked() { m_editor->showSpectrum(0, 3); }
void VN16MethodDialog::on_btn_show4_clicked() { m_editor->showSpectrum(0, 4); }
void VN16MethodDialog::on_btn_show5_clicked() { m_editor->showSpectrum(0, 5); }
void VN16MethodDialog::on_btn_show6_clicked() { m_editor->showSpectrum(0, 6); }
void VN16MethodDialog::on_btn_show7_clicked() { m_editor->showSpectrum(0, 7); }
void VN16MethodDialog::on_btn_show8_clicked() { m_editor->showSpectrum(0, 8); }
void VN16MethodDialog::on_btn_show9_clicked() { m_editor->showSpectrum(0, 9); }
// Showing uses kLocalBackgroundSlot, whereas upload and download use kLocalBackground; the two
// constants belong to different calls and should not be interchanged.
void VN16MethodDialog::on_btn_show_u_bg_clicked() { m_editor->showSpectrum(0, methods::kLocalBackgroundSlot); }
void VN16MethodDialog::on_btn_show256_0_clicked() { m_editor->showSpectrum(1, 0); }
void VN16MethodDialog::on_btn_show256_1_clicked() { m_editor->showSpectrum(1, 1); }
void VN16MethodDialog::on_btn_show256_2_clicked() { m_editor->showSpectrum(1, 2); }
void VN16MethodDialog::on_btn_show256_3_clicked() { m_editor->showSpectrum(1, 3); }
void VN16MethodDialog::on_btn_show256_4_clicked() { m_editor->showSpectrum(1, 4); }
void VN16MethodDialog::on_btn_show256_5_clicked() { m_editor->showSpectrum(1, 5); }
void VN16MethodDialog::on_btn_show256_6_clicked() { m_editor->showSpectrum(1, 6); }
void VN16MethodDialog::on_btn_show256_7_clicked() { m_editor->showSpectrum(1, 7); }
void VN16MethodDialog::on_btn_show256_8_clicked() { m_editor->showSpectrum(1, 8); }
void VN16MethodDialog::on_btn_show256_9_clicked() { m_editor->showSpectrum(1, 9); }
void VN16MethodDialog::on_btn_show_u_bg_256_clicked() { m_editor->showSpectrum(1, methods::kLocalBackgroundSlot); }
// Back to the upload order, with the standard first and the type second.
void VN16MethodDialog::on_btn_download0_clicked() { downloadSpectrum(0, 0); }
void VN16MethodDialog::on_btn_download1_clicked() { downloadSpectrum(1, 0); }
void VN16MethodDialog::on_btn_download2_clicked() { downloadSpectrum(2, 0); }
void VN16MethodDialog::on_btn_download3_clicked() { downloadSpectrum(3, 0); }
void VN16MethodDialog::on_btn_download4_clicked() { downloadSpectrum(4, 0); }
void VN16MethodDialog::on_btn_download5_clicked() { downloadSpectrum(5, 0); }
void VN16MethodDialog::on_btn_download6_clicked() { downloadSpectrum(6, 0); }
void VN16MethodDialog::on_btn_download7_clicked() { downloadSpectrum(7, 0); }
void VN16MethodDialog::on_btn_download8_clicked() { downloadSpectrum(8, 0); }
void VN16MethodDialog::on_btn_download9_clicked() { downloadSpectrum(9, 0); }
void VN16MethodDialog::on_btn_download_u_bg_clicked() { downloadSpectrum(methods::kLocalBackground, 0); }
void VN16MethodDialog::on_btn_download256_0_clicked() { downloadSpectrum(0, 1); }
void VN16MethodDialog::on_btn_download256_1_clicked() { downloadSpectrum(1, 1); }
void VN16MethodDialog::on_btn_download256_2_clicked() { downloadSpectrum(2, 1); }
void VN16MethodDialog::on_btn_download256_3_clicked() { downloadSpectrum(3, 1); }
void VN16MethodDialog::on_btn_download256_4_clicked() { downloadSpectrum(4, 1); }
void VN16MethodDialog::on_btn_download256_5_clicked() { downloadSpectrum(5, 1); }
void VN16MethodDialog::on_btn_download256_6_clicked() { downloadSpectrum(6, 1); }
void VN16MethodDialog::on_btn_download256_7_clicked() { downloadSpectrum(7, 1); }
void VN16MethodDialog::on_btn_download256_8_clicked() { downloadSpectrum(8, 1); }
void VN16MethodDialog::on_btn_download256_9_clicked() { downloadSpectrum(9, 1); }
// This name ends in bg256, while the matching upload and show slots end in bg_256; the name lookup
// needs the exact spelling of the button.
void VN16MethodDialog::on_btn_download_u_bg256_clicked() { downloadSpectrum(methods::kLocalBackground, 1); }
