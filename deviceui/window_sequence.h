#ifndef ORVANE_DEVICEUI_WINDOW_SEQUENCE_H
#define ORVANE_DEVICEUI_WINDOW_SEQUENCE_H

#include <QString>

class Protocol;

// Whether a sequence of windows a tab runs (a linearisation after its
// stabilisation, a pad calibration, a method or library transfer) may go on to
// its next step: once `protocol`'s line is gone it stops there, with one line on
// "DEVICES": "<what> stopped: the connection to the instrument was lost." and
// `more` after it. A window of the sequence that the panel closed as the line went
// is such a step.
bool sequenceGoesOn(const Protocol *protocol, const QString &what, const QString &more = QString());

#endif
