#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_TRANSFER_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_TRANSFER_H

// What the assay-method dialogs do alike around their records (methods/common.h
// has the names, settings and number forms, methods/file.h the file itself):
//
// The list page is 210 x 300, or as wide as the buttons below it need:
//
//     methods::fitListPage(this, ui->horizontalLayout);
//
// The editor and the method text file share the form's object names: component k
// has e_comp_name<k>, e_unit<k>, e_corr_<k>, e_det_limit<k>, e_alarm_limit<k>,
// row r's value j is e_value<j>_<r>, the times e_meas_time, e_calib_time,
// e_bg_time:
//
//     methods::editorNamesToFile(this, layout, file);   // names and units as typed
//     methods::fileNamesToEditor(this, layout, file);   // name, names, units, values
//     methods::fileLimitsToEditor(this, layout, file);  // factors, limits, times
//
// A number from a file shows as the value it reads as (methods::cellText), in a
// cell (and a window) widened to show it whole; it reaches the instrument with Save.
//
// The spectra of a method file move under a window-modal progress with Cancel, in
// the file's order (its standards, then the local background):
//
//     // Saving: false when one could not be read ("Could not read spectrum!", or how
//     // far it came when the line is down) or the operator cancelled ("Saving was
//     // cancelled; no file was written.").
//     if (!methods::fetchFileSpectra(this, file, [&](int set, int type, methods::MethodFileBlock &b) {...},
//                                      online))
//         return false;
//     // Loading: each upload tells its own refusal and the next goes on; a pause
//     // follows each set for which pauseMs() says so. A cancel stops between two
//     // spectra (or in a pause) and says how far it came, with the sets uploaded
//     // whole when setName is given. A failed upload with the line down
//     // (online() false) ends it at once and tells how many were uploaded.
//     methods::uploadFileSpectra(this, file, upload, online, pauseMs, setName);

#include "instruments/common/methods/file.h"

#include <QString>

#include <functional>

class QDialog;
class QLayout;
class QStackedWidget;
class QWidget;

namespace methods {

void fitListPage(QDialog *dialog, QLayout *buttonRow);
// The list page `list` of `pages`: the six method buttons named from the names
// table whose first entry is `firstEntry`, the editor's buttons hidden, the page
// fitted. A null `firstEntry` (the table did not read) shows "Could not read from
// unit!" and hides the dialog 100 ms later.
void showListPage(QDialog *dialog, QStackedWidget *pages, QWidget *list, QLayout *buttonRow, const char *firstEntry);

void editorNamesToFile(const QWidget *form, const MethodFileLayout &layout, MethodFile &file);
void fileNamesToEditor(QWidget *form, const MethodFileLayout &layout, const MethodFile &file);
void fileLimitsToEditor(QWidget *form, const MethodFileLayout &layout, const MethodFile &file);

// `set` is the index in file.spectra; `type` 0 the 1024-, 1 the 256-channel block.
typedef std::function<bool(int set, int type, MethodFileBlock &block)> FetchSpectrum;
typedef std::function<bool(int set, int type, const MethodFileBlock &block)> UploadSpectrum;

bool fetchFileSpectra(QWidget *parent, MethodFile &file, const FetchSpectrum &fetch,
                      const std::function<bool()> &online = {});
// Writes the method file whole; false, the reason on "DEVICES" and "Can't save
// calibration to file." shown, when it cannot.
bool saveMethodFile(QWidget *parent, const QString &path, const MethodFileLayout &layout, const MethodFile &file);
// Asks for a method file ("Load calib from file") and reads and checks it whole;
// false when the operator gave up, or, with the reason on "DEVICES" and
// "Could not load method!" shown, when it is none.
bool openMethodFile(QWidget *parent, const MethodFileLayout &layout, MethodFile &file);
// False when the operator cancelled or the line was lost.
// Between the steps of a transfer (the file chosen, the method read and written)
// the caller asks sequenceGoesOn (deviceui/window_sequence.h): once the instrument is gone the
// transfer stops there with one line, and a failed step's box is not shown.
bool uploadFileSpectra(QWidget *parent, const MethodFile &file, const UploadSpectrum &upload,
                       const std::function<bool()> &online, const std::function<int(int set)> &pauseMs = {},
                       const std::function<QString(int set)> &setName = {});

} // namespace methods

#endif
