/*
 * Maps the buttons of a method form to a few virtual operations that a derived class implements,
 * and fits the editor's cells and window to their contents. The button slots add only a
 * confirmation, the hiding of the dialog or a fixed index and type before they pass control on.
 * Widgets are looked up by object name at run time, so no form type is needed here, and a lookup
 * that finds nothing is skipped or replaced by a default. The slots are connected by name too,
 * which makes their names part of the contract with the forms.
 */
#include "instruments/common/methods/handheld_dialog.h"

#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/methods/common.h"

#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>

using tabs::askDestructive;

namespace methods {

void HandheldMethodDialog::fitEditorCells()
{
    // Applies the style first; otherwise the font measured below could still be the one from
    // before a style sheet took effect.
    ensurePolished();
    // One value cell stands for all of them; without it the dialog's own font is measured.
    const auto *cell = findChild<QLineEdit *>(QStringLiteral("e_value1_1"));
    const QFontMetrics fm(cell ? cell->font() : font());
    // The text, a line edit's two 2-pixel margins, its frame and the cursor.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4 + 2;
    // A sample with six significant digits, the precision number() starts with. With a frame width
    // of 1 pixel, `frame` adds 2 + 4 + 2 = 8 pixels to the text.
    const int number = fm.horizontalAdvance(QStringLiteral("0.123457")) + frame;
    const int name = fm.horizontalAdvance(QStringLiteral("ABCDEFGH")) + frame;
    // Cells are picked by the prefix of their object name, so a new cell needs one of these
    // prefixes to be widened. The minimum is only ever raised: a larger one set in the form stays,
    // and a second call with the same font changes nothing.
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        const QString n = e->objectName();
        if (n.startsWith(QLatin1String("e_value")) || n.startsWith(QLatin1String("e_corr_")) ||
            n.startsWith(QLatin1String("e_det_limit")) || n.startsWith(QLatin1String("e_alarm_limit")))
            e->setMinimumWidth(std::max(e->minimumWidth(), number));
        else if (n.startsWith(QLatin1String("e_comp_name")) || n.startsWith(QLatin1String("e_unit")))
            e->setMinimumWidth(std::max(e->minimumWidth(), name));
    }
}

void HandheldMethodDialog::showEvent(QShowEvent *event)
{
    MethodDialogBase::showEvent(event);
    // The form's own minimum size would hold the editor's layout back: the dialog
    // grows where the cells need it, so the buttons beside them keep their texts.
    auto *pages = findChild<QStackedWidget *>(QStringLiteral("widgets"));
    // The stack counts from 0, so index 1 is the page that showPage() calls 2. The list page keeps
    // its size.
    if (pages && pages->currentIndex() == 1) methods::fitWindowToLayout(this);
}

// Hides only after a successful save, so a refused one leaves the operator's input on screen.
void HandheldMethodDialog::on_btn_save_clicked()
{
    if (saveMethod(false)) hide();
}

// The result is not needed, as the dialog stays open whether or not the file was written.
void HandheldMethodDialog::on_btn_save_to_file_clicked() { saveMethod(true); }

void HandheldMethodDialog::on_btn_load_from_file_clicked() { loadFromFile(); }

void HandheldMethodDialog::on_btn_delete_method_clicked()
{
    if (askDestructive(this, QMessageBox::Critical, tr("Method"),
                       tr("Do you really want to delete this measure method?\nThis action is not recoverable!!!\n")))
        deleteMethod();
}

// Two ways lead out with the dialog still open: a declined question, and a failed restore, which
// is reported first. It hides only once the restore has succeeded.
void HandheldMethodDialog::on_btn_factory_reset_clicked()
{
    if (!askDestructive(
            this, QMessageBox::Critical, tr("Factory reset"),
            tr("Do you really want to restore measure methods to factory defaults?\nAll methods will be deleted!")))
        return;
    if (!restoreFactoryMethods()) {
        QMessageBox::critical(this, tr("Database error"), tr("Could not restore factory methods!"));
        return;
    }
    hide();
}

// Any index other than 1 disables the edits, including the -1 a combo box reports when nothing is
// selected. Edits that a form lacks are skipped.
void HandheldMethodDialog::enableVirtualEdits(int index)
{
    for (const char *name : {"edit_virtComp_name", "edit_virtComp_units", "edit_virtComp_const1",
                             "edit_virtComp_const2", "edit_virtComp_const3"})
        if (auto *e = findChild<QLineEdit *>(QLatin1String(name))) e->setEnabled(index == 1);
}

void HandheldMethodDialog::on_comboBox_VirtComp_currentIndexChanged(int index) { enableVirtualEdits(index); }

// Passes the name as it stands in the edit at this moment, so a name typed but not yet saved is
// used. Components count from 1, as in the object names: 3 reads e_comp_name3.
void HandheldMethodDialog::roiClicked(int component)
{
    auto *name = findChild<QLineEdit *>(QStringLiteral("e_comp_name%1").arg(component));
    updateROI(component, name ? name->text() : QString());
}

// These names must match the object names in the forms exactly, here with an underscore before the
// 1 and below without. A mismatch still compiles, but the button then does nothing.
void HandheldMethodDialog::on_btn_roi_1_clicked() { roiClicked(1); }
void HandheldMethodDialog::on_btn_roi2_clicked() { roiClicked(2); }
void HandheldMethodDialog::on_btn_roi3_clicked() { roiClicked(3); }
void HandheldMethodDialog::on_btn_roi4_clicked() { roiClicked(4); }
void HandheldMethodDialog::on_btn_roi5_clicked() { roiClicked(5); }
void HandheldMethodDialog::on_btn_roi6_clicked() { roiClicked(6); }

// The arguments are the standard, then the spectrum type: 1 for the buttons with 256 in their
// names, 0 for the others.
void HandheldMethodDialog::on_btn_upload0_clicked() { uploadSpectrum(0, 0); }
void HandheldMethodDialog::on_btn_upload1_clicked() { uploadSpectrum(1, 0); }
void HandheldMethodDialog::on_btn_upload2_clicked() { uploadSpectrum(2, 0); }
// The spelling is part of the connection by name: change it only together with the button's object
// name.
void HandheldMethodDialog::on_btn_upoad3_clicked() { uploadSpectrum(3, 0); }
void HandheldMethodDialog::on_btn_upload4_clicked() { uploadSpectrum(4, 0); }
void HandheldMethodDialog::on_btn_upload5_clicked() { uploadSpectrum(5, 0); }
void HandheldMethodDialog::on_btn_upload6_clicked() { uploadSpectrum(6, 0); }
void HandheldMethodDialog::on_btn_upload_u_bg_clicked() { uploadSpectrum(methods::kLocalBackground, 0); }
void HandheldMethodDialog::on_btn_upload256_0_clicked() { uploadSpectrum(0, 1); }
void HandheldMethodDialog::on_btn_upload256_1_clicked() { uploadSpectrum(1, 1); }
void HandheldMethodDialog::on_btn_upload256_2_clicked() { uploadSpectrum(2, 1); }
void HandheldMethodDialog::on_btn_upload256_3_clicked() { uploadSpectrum(3, 1); }
void HandheldMethodDialog::on_btn_upload256_4_clicked() { uploadSpectrum(4, 1); }
void HandheldMethodDialog::on_btn_upload256_5_clicked() { uploadSpectrum(5, 1); }
void HandheldMethodDialog::on_btn_upload256_6_clicked() { uploadSpectrum(6, 1); }
void HandheldMethodDialog::on_btn_upload_u_bg_256_clicked() { uploadSpectrum(methods::kLocalBackground, 1); }

// Here the type comes first and the standard second, the reverse of upload and download. Both are
// ints, so the compiler accepts a swap: button 3 needs (0, 3) here but (3, 0) for an upload.
void HandheldMethodDialog::on_btn_show0_clicked() { showSpectrum(0, 0); }
void HandheldMethodDialog::on_btn_show1_clicked() { showSpectrum(0, 1); }
void HandheldMethodDialog::on_btn_show2_clicked() { showSpectrum(0, 2); }
void HandheldMethodDialog::on_btn_show3_clicked() { showSpectrum(0, 3); }
void HandheldMethodDialog::on_btn_show4_clicked() { showSpectrum(0, 4); }
void HandheldMethodDialog::on_btn_show5_clicked() { showSpectrum(0, 5); }
void HandheldMethodDialog::on_btn_show6_clicked() { showSpectrum(0, 6); }
// Takes the slot constant, not the kLocalBackground that upload and download use; the two are not
// interchangeable.
void HandheldMethodDialog::on_btn_show_u_bg_clicked() { showSpectrum(0, methods::kLocalBackgroundSlot); }
void HandheldMethodDialog::on_btn_show256_0_clicked() { showSpectrum(1, 0); }
void HandheldMethodDialog::on_btn_show256_1_clicked() { showSpectrum(1, 1); }
void HandheldMethodDialog::on_btn_show256_2_clicked() { showSpectrum(1, 2); }
void HandheldMethodDialog::on_btn_show256_3_clicked() { showSpectrum(1, 3); }
void HandheldMethodDialog::on_btn_show256_4_clicked() { showSpectrum(1, 4); }
void HandheldMethodDialog::on_btn_show256_5_clicked() { showSpectrum(1, 5); }
void HandheldMethodDialog::on_btn_show256_6_clicked() { showSpectrum(1, 6); }
void HandheldMethodDialog::on_btn_show_u_bg_256_clicked() { showSpectrum(1, methods::kLocalBackgroundSlot); }

// Back to the order of the uploads, standard first: on_btn_download256_5 passes (5, 1).
void HandheldMethodDialog::on_btn_download0_clicked() { downloadSpectrum(0, 0); }
void HandheldMethodDialog::on_btn_download1_clicked() { downloadSpectrum(1, 0); }
void HandheldMethodDialog::on_btn_download2_clicked() { downloadSpectrum(2, 0); }
void HandheldMethodDialog::on_btn_download3_clicked() { downloadSpectrum(3, 0); }
void HandheldMethodDialog::on_btn_download4_clicked() { downloadSpectrum(4, 0); }
void HandheldMethodDialog::on_btn_download5_clicked() { downloadSpectrum(5, 0); }
void HandheldMethodDialog::on_btn_download6_clicked() { downloadSpectrum(6, 0); }
void HandheldMethodDialog::on_btn_download_u_bg_clicked() { downloadSpectrum(methods::kLocalBackground, 0); }
void HandheldMethodDialog::on_btn_download256_0_clicked() { downloadSpectrum(0, 1); }
void HandheldMethodDialog::on_btn_download256_1_clicked() { downloadSpectrum(1, 1); }
void HandheldMethodDialog::on_btn_download256_2_clicked() { downloadSpectrum(2, 1); }
void HandheldMethodDialog::on_btn_download256_3_clicked() { downloadSpectrum(3, 1); }
void HandheldMethodDialog::on_btn_download256_4_clicked() { downloadSpectrum(4, 1); }
void HandheldMethodDialog::on_btn_download256_5_clicked() { downloadSpectrum(5, 1); }
void HandheldMethodDialog::on_btn_download256_6_clicked() { downloadSpectrum(6, 1); }
// Written without an underscore before 256, unlike its upload and show counterparts; the
// connection by name depends on it.
void HandheldMethodDialog::on_btn_download_u_bg256_clicked() { downloadSpectrum(methods::kLocalBackground, 1); }

} // namespace methods
