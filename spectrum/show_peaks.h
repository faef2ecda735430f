#ifndef ORVANE_SPECTRUM_SHOW_PEAKS_H
#define ORVANE_SPECTRUM_SHOW_PEAKS_H

// The live peak display: searches a slot of a graph without asking, marks the
// peaks and lists them on the console channel "DEVICES". Not a Qt object.

class specGraphWidget;

class ShowPeaks {
public:
    // The first integer is kept for the callers' sake and not used; slot is the
    // graph slot searched (0 to 9; any other value searches slot 0).
    ShowPeaks(specGraphWidget *graph, int unused, int slot);

    void peaks();

private:
    specGraphWidget *m_graph;
    int m_unused;
    int m_slot;
};

#endif
