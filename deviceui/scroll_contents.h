#ifndef ORVANE_DEVICEUI_SCROLL_CONTENTS_H
#define ORVANE_DEVICEUI_SCROLL_CONTENTS_H

class QScrollArea;
class QWidget;

// Moves what `w` lays out (its layout and the widgets in it) into a scroll area
// that fills `w`, so that `w` can be lower or narrower than its contents need.
// Done once; returns the scroll area (null when `w` has no layout).
QScrollArea *scrollContents(QWidget *w);

#endif
