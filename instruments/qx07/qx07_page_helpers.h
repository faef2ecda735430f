#ifndef ORVANE_INSTRUMENTS_QX07_QX07_PAGE_HELPERS_H
#define ORVANE_INSTRUMENTS_QX07_QX07_PAGE_HELPERS_H

// What the parts of the QX-07 Data page share: the pauses in which events run,
// console lines and its progress dialogs.

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace instruments_detail {

// Pending events for at most 90 ms.
void qx07Pause();
// A line on "DEVICES", as it is (callers escape outside text).
void qx07Log(const QString &text);
// A window-modal progress dialog that shows only when told to and never resets
// itself, so its Cancel works to the end; no Cancel button for an empty text.
std::unique_ptr<QProgressDialog> qx07Progress(QWidget *parent, const QString &label, const QString &cancel,
                                              int maximum);

} // namespace instruments_detail

#endif
