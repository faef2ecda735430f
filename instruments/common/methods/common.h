#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_COMMON_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_COMMON_H

// What the assay-method dialogs of the handheld families share (HZ-8, VN-8MK2,
// VN-16/17, VN-20A), apart from the editor cells (methods/cells.h), the ROI
// dialog (methods/roi.h), the spectrum text file (methods/spectrum_file.h) and the
// method text file (methods/file.h).
//
// Method names. A names table is a u32 count and 20 fields of 16 bytes; the six
// method buttons show entries 0 to 5 whatever the count says, and the duplicate
// check looks at the first `count` entries only (never more than 20):
//
//     const QStringList buttons = methods::buttonNames(table.names[0], 6);
//     const QStringList listed = methods::listedNames(table.count, table.names[0]);
//     if (methods::nameTaken(listed, edit->text(), currentName)) refuse;
//
// nameTaken() refuses a name that another entry carries in any letter case, and a
// change of letter case of the method's own name (the table still lists it); the
// unchanged own name passes.
//
// Page hand-over. Each page is a fresh dialog; the chosen method travels through a
// settings group of the family ("HZ8_methods", "VN8MK2_methods", "VN16_methods",
// "VN20_methods"), keys "method_index" and "method_name":
//
//     methods::MethodChoice c = methods::readChoice("HZ8_methods");
//     if (!methods::validSlot(c.index)) refuse;       // 1 to 6 before any use
//     c = methods::choiceForButton(n, button->text(), methods::DashIsUndefined);
//     methods::writeChoice("HZ8_methods", c);
//
// Firmware gate. Whether the virtual component of a method may be written, from
// the version text of the instrument (up to its first zero byte): read as a number
// x (0 when it is none), x * 100 for a text of 3 or 4 characters, x * 1000 for 5,
// else x; written when the result is above 49 ("0.49" no, "0.5" and "0.50" yes,
// "0.110" yes, "1.0" yes). The same rule serves save and delete.
//
// Number forms of the editors: general() is the general format with 6 significant
// digits ("%g": 0.5, 1.23457e+06), fixed2() fixed with 2 decimals, at least 3
// wide. parseNumber() reads a text in the C locale (blanks around allowed).
// A number cell shows cellText(): the value as an operator would type it, the
// shortest text that reads back as the stored single-precision value (general()
// where that reads back; fixed2() in the two-decimal cells where that does), and
// is made wide enough for it with fitCellToText().
//
// Spectrum buttons. Every family names them alike: standard k (0 to 9) has
// btn_upload<k> (k = 3: btn_upoad3), btn_show<k>, btn_download<k> for 1024
// channels and btn_upload256_<k>, btn_show256_<k>, btn_download256_<k> for 256;
// the local background (standard -1) has btn_upload_u_bg, btn_show_u_bg,
// btn_download_u_bg and btn_upload_u_bg_256, btn_show_u_bg_256,
// btn_download_u_bg256. spectrumButtonName() gives the name, enableSpectrumButtons()
// enables or disables a Show and Download pair found by name under a form.
//
// Wire slots: standards go as their number, the local background reads as 65000;
// how it is written differs by family (HZ-8 and VN-8MK2: 64999 + the method's slot
// number), so families pass it themselves.

#include <QString>
#include <QStringList>

#include <cstdint>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace methods {

// The slots of the method list.
constexpr int kMethodSlots = 6;
// The wire slot of a local background read.
constexpr int kLocalBackgroundSlot = 65000;
// The dialogs' own number for the local background.
constexpr int kLocalBackground = -1;

// Entries of a names table: 20 fields of 16 bytes.
constexpr int kNameEntries = 20;
constexpr int kNameWidth = 16;

// Entries 0 to n - 1 of a names table (UTF-8 up to the first zero byte or the
// field's end).
QStringList buttonNames(const char *firstEntry, int n = kMethodSlots);
// The first `count` entries, at most 20.
QStringList listedNames(uint32_t count, const char *firstEntry);
// Whether `newName` may not be given to the method now called `currentName`.
bool nameTaken(const QStringList &listed, const QString &newName, const QString &currentName);

struct MethodChoice {
    int index = 0; // 0 when nothing was chosen yet
    QString name;
};

enum DashRule { DashIsName, DashIsUndefined };

bool validSlot(int index);
// "Not Defined n".
QString undefinedName(int slot);
// The choice a method button makes: with DashIsUndefined a text of exactly "-"
// stands for "Not Defined n".
MethodChoice choiceForButton(int slot, const QString &buttonText, DashRule rule);
MethodChoice readChoice(const QString &group);
void writeChoice(const QString &group, const MethodChoice &choice);

// The scaled version number of the firmware gate, and the gate itself.
double firmwareGateValue(const QString &versionText);
bool virtualComponentAllowed(const QString &versionText);

QString general(double v);
QString fixed2(double v);
// False when the text is not a number; *out is untouched then.
bool parseNumber(const QString &text, double *out);
// As parseNumber, for a single-precision field: false beyond its range too. The
// shortest text of FLT_MAX reads back a little above it and is taken as FLT_MAX.
bool parseFloat(const QString &text, float *out);

QString cellText(float v, bool twoDecimals = false);
// A number text that came from a file, as a cell shows the value it reads as; a
// text that is no number stays as it is (the save refuses it).
QString cellText(const QString &text, bool twoDecimals = false);
// Widens the line edit, if need be, to show its whole text.
void fitCellToText(QLineEdit *cell);
// Widens a window whose cells grew to its layout's minimum, within the screen it is
// on: a window that would need more than the screen has gets its pages (the
// QStackedWidget "widgets") in a scroll area, so that its buttons stay in reach.
void fitWindowToLayout(QWidget *window);

enum SpectrumButton { Upload, Show, Download };
// `type` 0: 1024 channels, 1: 256 channels; `standard` -1 is the local background.
QString spectrumButtonName(SpectrumButton kind, int standard, int type);
// Enables (or disables) the Show and Download buttons of one spectrum.
void enableSpectrumButtons(QWidget *form, int standard, int type, bool enabled);

// The two pages of a dialog. Forms name the six method buttons btn_method_1 to
// btn_method_6 and the editor's buttons btn_save_to_file, btn_load_from_file,
// btn_go_back and btn_save.
QAbstractButton *methodButton(QWidget *form, int slot);
// The list page: the six buttons named from a names table, the editor's buttons hidden.
void showMethodNames(QWidget *form, const char *firstEntry);
void showEditorButtons(QWidget *form, bool shown);

// A text as one line of a file: control characters removed.
QString oneLine(const QString &text);

} // namespace methods

#endif
