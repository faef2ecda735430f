/*
 * Moves method files between disk, the editor form and the instrument, and tells the operator when
 * a step fails. The form is reached by object name, with components numbered from 1 on the form
 * and from 0 in the file's lists. Spectra go through callbacks given by the caller, two blocks for
 * each flagged set, under a progress window whose Cancel is looked at before each block. The
 * optional online callback separates a lost line from a single failed transfer.
 */
#include "instruments/common/methods/transfer.h"

#include "instruments/common/storeddata/lost_line.h"
#include "instruments/common/methods/common.h"

#include "app/console.h"
#include "deviceui/delayed_call.h"
#include "deviceui/device_ui.h"
#include "spectrum/picked_file.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QEventLoop>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace methods {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("methodcal", text); }

void setText(QWidget *form, const QString &name, const QString &text)
{
    if (auto *e = form->findChild<QLineEdit *>(name)) e->setText(text);
}

// A number from the file as the cell shows the value it reads as, whole.
void setNumber(QWidget *form, const QString &name, const QString &text, bool twoDecimals = false)
{
    // A form without the named field is passed over silently, so dialogs that lack some cells can
    // share these helpers.
    if (auto *e = form->findChild<QLineEdit *>(name)) {
        e->setText(cellText(text, twoDecimals));
        fitCellToText(e);
    }
}

QString textOf(const QWidget *form, const QString &name)
{
    const auto *e = form->findChild<QLineEdit *>(name);
    return e ? e->text() : QString();
}

// Lists from a file may be shorter than the layout; an index outside the list gives an empty
// string instead of an out-of-range access.
QString at(const QStringList &l, int i) { return i >= 0 && i < l.size() ? l[i] : QString(); }

} // namespace

void fitListPage(QDialog *dialog, QLayout *buttonRow)
{
    if (!dialog || !buttonRow) return;
    // Drops the layout's cached sizes, since the button texts may have changed since the last
    // measurement. The width is then the row's minimum plus the dialog's margins, but at least
    // 210: a row of 240 with margins of 11 each side gives 262, a row of 150 gives 210.
    buttonRow->invalidate();
    const QMargins m = dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
    dialog->setFixedSize(std::max(210, buttonRow->minimumSize().width() + m.left() + m.right()), 300);
}

void showListPage(QDialog *dialog, QStackedWidget *pages, QWidget *list, QLayout *buttonRow, const char *firstEntry)
{
    if (!dialog || !pages || !list) return;
    pages->setCurrentWidget(list);
    // Fitted here as well as at the end, because the error path below returns before the buttons
    // get their names.
    fitListPage(dialog, buttonRow);
    if (!firstEntry) {
        QMessageBox::critical(dialog, tr("Database error"), tr("Could not read from unit!"));
        // Scheduled after the message box has been closed, so the 100 ms start when the operator
        // dismisses it.
        callAfter(100, dialog, [dialog] { dialog->hide(); });
        return;
    }
    showMethodNames(dialog, firstEntry);
    // The names just set can widen the buttons, so the row is measured again.
    fitListPage(dialog, buttonRow);
}

bool saveMethodFile(QWidget *parent, const QString &path, const MethodFileLayout &layout, const MethodFile &file)
{
    QString why;
    if (writeMethodFile(path, layout, file, &why)) return true;
    // The detailed reason goes to the log, while the operator sees the fixed text.
    Console::log(DeviceUI::DEV_LOG, Console::escape(why));
    QMessageBox::warning(parent, tr("Save calibration"), tr("Can't save calibration to file."));
    return false;
}

bool openMethodFile(QWidget *parent, const MethodFileLayout &layout, MethodFile &file)
{
    const QString path =
        QFileDialog::getOpenFileName(parent, tr("Load calib from file"), QString(), tr("calib files (*.txt)"));
    // A cancelled file dialog returns false without a box. Failures have been reported by the time
    // this returns, so callers need no message of their own for false.
    if (path.isEmpty()) return false;
    QString why;
    if (readMethodFile(path, layout, file, &why)) return true;
    Console::log(DeviceUI::DEV_LOG, Console::escape(tr("Method file %1 not loaded: %2").arg(path, why)));
    tellPickedRefusal(parent, tr("Database error"), tr("Could not load method!"), why);
    return false;
}

void editorNamesToFile(const QWidget *form, const MethodFileLayout &layout, MethodFile &file)
{
    // The lists are not grown here: they must be sized before the call, and components beyond
    // either list are skipped. Field e_comp_name1 goes to index 0. A field missing from the form
    // stores an empty text.
    for (int k = 1; k <= layout.components && k <= file.componentNames.size() && k <= file.units.size(); ++k) {
        file.componentNames[k - 1] = textOf(form, QStringLiteral("e_comp_name%1").arg(k));
        file.units[k - 1] = textOf(form, QStringLiteral("e_unit%1").arg(k));
    }
}

void fileNamesToEditor(QWidget *form, const MethodFileLayout &layout, const MethodFile &file)
{
    setText(form, QStringLiteral("e_method_name"), file.name);
    for (int k = 1; k <= layout.components; ++k) {
        setText(form, QStringLiteral("e_comp_name%1").arg(k), at(file.componentNames, k - 1));
        setText(form, QStringLiteral("e_unit%1").arg(k), at(file.units, k - 1));
    }
    // Rows run from 0 to the component count inclusive, one more than there are components, while
    // values j start at 1. So e_value1_2 shows file.values[2][0].
    for (int r = 0; r <= layout.components && r < file.values.size(); ++r)
        for (int j = 1; j <= layout.values; ++j)
            setNumber(form, QStringLiteral("e_value%1_%2").arg(j).arg(r), at(file.values[r], j - 1));
    // Has to follow the loop, as each cell may have been widened to its text.
    fitWindowToLayout(form->window());
}

void fileLimitsToEditor(QWidget *form, const MethodFileLayout &layout, const MethodFile &file)
{
    for (int k = 1; k <= layout.components; ++k) {
        // The last argument asks for the two-decimal form, which the value cells above don't use.
        setNumber(form, QStringLiteral("e_corr_%1").arg(k), at(file.correction, k - 1), true);
        setNumber(form, QStringLiteral("e_det_limit%1").arg(k), at(file.detection, k - 1), true);
        setNumber(form, QStringLiteral("e_alarm_limit%1").arg(k), at(file.alarm, k - 1), true);
    }
    setText(form, QStringLiteral("e_meas_time"), QString::number(file.times[0]));
    setText(form, QStringLiteral("e_calib_time"), QString::number(file.times[1]));
    setText(form, QStringLiteral("e_bg_time"), QString::number(file.times[2]));
    fitWindowToLayout(form->window());
}

bool fetchFileSpectra(QWidget *parent, MethodFile &file, const FetchSpectrum &fetch,
                      const std::function<bool()> &online)
{
    int total = 0;
    // Each flagged set counts for two steps, one per block type; unflagged sets are skipped here
    // and in the loop, so the bar ends exactly at its maximum.
    for (const MethodFileSpectra &sp : file.spectra) total += sp.flag ? 2 : 0;
    QProgressDialog progress(tr("Reading the method's spectra..."), tr("Cancel"), 0, total, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    int done = 0;
    for (int set = 0; set < file.spectra.size(); ++set) {
        if (!file.spectra[set].flag) continue;
        for (int type = 0; type < 2; ++type) {
            if (progress.wasCanceled()) {
                // The progress window is window-modal, so it is closed before a message box opens
                // over the same parent.
                progress.reset();
                QMessageBox::information(parent, tr("Save calibration"),
                                         tr("Saving was cancelled; no file was written."));
                return false;
            }
            // Blocks are written straight into the caller's file. After a false return it may hold
            // some new blocks and some old ones, and must not be saved as complete.
            if (!fetch(set, type, file.spectra[set].blocks[type])) {
                progress.reset();
                // Without an `online` callback each failure counts as an unreadable spectrum.
                if (online && !online())
                    storeddata::tellLineLost(parent, tr("Save calibration"), storeddata::Lost::Read, done, total,
                                             tr("spectra"));
                else
                    QMessageBox::critical(parent, tr("Database error"), tr("Could not read spectrum!"));
                return false;
            }
            // For a modal progress dialog setValue also processes events, which is how a click on
            // Cancel gets noticed between two blocks.
            progress.setValue(++done);
        }
    }
    progress.reset();
    return true;
}

// A refused block does not stop the run, so true means that the run reached its end and not that
// each spectrum was accepted.
bool uploadFileSpectra(QWidget *parent, const MethodFile &file, const UploadSpectrum &upload,
                       const std::function<bool()> &online, const std::function<int(int set)> &pauseMs,
                       const std::function<QString(int set)> &setName)
{
    int total = 0;
    for (const MethodFileSpectra &sp : file.spectra) total += sp.flag ? 2 : 0;
    QProgressDialog progress(tr("Uploading the method's spectra..."), tr("Cancel"), 0, total, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(pauseMs ? 0 : 500); // shown through the pauses
    QStringList uploaded;
    // `done` counts attempts and drives the bar and the cancel text; `accepted` counts successes
    // and goes into the lost-line message. After two blocks with one refused they are 2 and 1.
    int done = 0, accepted = 0;
    for (int set = 0; set < file.spectra.size(); ++set) {
        const MethodFileSpectra &sp = file.spectra[set];
        if (!sp.flag) continue;
        bool whole = true;
        for (int type = 0; type < 2; ++type) {
            if (progress.wasCanceled()) {
                progress.reset();
                QString text = tr("Loading was cancelled after %1 of %2 spectra.").arg(done).arg(total);
                if (setName)
                    text +=
                        QLatin1Char(' ') +
                        tr("Uploaded: %1.").arg(uploaded.isEmpty() ? tr("none") : uploaded.join(QStringLiteral(", ")));
                QMessageBox::information(parent, tr("Load calibration"), text);
                return false;
            }
            const bool sent = upload(set, type, sp.blocks[type]);
            if (!sent && online && !online()) {
                // The spectra left would only fail as well, each with its box.
                progress.reset();
                storeddata::tellLineLost(parent, tr("Load calibration"), storeddata::Lost::Upload, accepted, total,
                                         tr("spectra"));
                return false;
            }
            accepted += sent ? 1 : 0;
            // One refused block keeps the set's name out of the uploaded list, even if the other
            // block went through.
            whole = sent && whole;
            progress.setValue(++done);
        }
        if (whole && setName) uploaded << setName(set);
        const int pause = pauseMs ? pauseMs(set) : 0;
        // A Cancel clicked earlier has already sent its signal and could not end the loop below,
        // so the pause is skipped and the next set's check reports it.
        if (pause > 0 && !progress.wasCanceled()) {
            // The window stays painted and its Cancel ends the pause.
            QEventLoop loop;
            // Whichever comes first, the timer or Cancel, ends the wait. The loop does not return
            // the reason; wasCanceled() is asked again before the next block.
            QTimer::singleShot(pause, &loop, &QEventLoop::quit);
            QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    progress.reset();
    return true;
}

} // namespace methods
