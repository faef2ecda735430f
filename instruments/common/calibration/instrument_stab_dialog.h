#ifndef ORVANE_INSTRUMENTS_COMMON_CALIBRATION_INSTRUMENT_STAB_DIALOG_H
#define ORVANE_INSTRUMENTS_COMMON_CALIBRATION_INSTRUMENT_STAB_DIALOG_H

// What the families' stabilisation dialogs share on top of StabDialog: no
// calibration without the instrument's parameters, and nothing more sent once
// the instrument failed.
//
// - A dialog whose parameters could not be read refuses as soon as it is
//   shown: the base's "Failed due to internal device error!" and the result 3,
//   with nothing sent.
// - After an instrument error (calibrateDevice returning 3) the measurement is
//   not started again.
// - A stop goes out only while the dialog's own measurement runs, so closing a
//   dialog that never measured sends nothing.

#include "wizards/stab_dialog.h"

class QShowEvent;

namespace calibration {

class InstrumentStabDialog : public StabDialog {
    Q_OBJECT
public:
    InstrumentStabDialog(QWidget *parent, specGraphWidget &graph, QString deviceClass, int types);

    // Whether the parameters the corrections start from were read.
    bool paramsRead() const { return m_read; }

protected:
    void setParamsRead(bool read) { m_read = read; }
    // A measurement may start: the parameters are there and nothing failed.
    bool canMeasure() const { return m_read && !m_failed; }
    bool failed() const { return m_failed; }
    // Logs `what` on "MAIN", stops all further commands and gives 3.
    int deviceError(const char *what);
    // The measurement has been started, and is stopped; the latter answers
    // whether one was running (and so needs its stop command).
    void measureStarted() { m_measuring = true; }
    bool measureStopped();

    void showEvent(QShowEvent *event) override;

private:
    void refuse();

    bool m_read = false;
    bool m_failed = false;
    bool m_measuring = false;
    bool m_refused = false;
};

} // namespace calibration

#endif
