#ifndef ORVANE_SPECTRUM_SHOW_PEAKS_H
#define ORVANE_SPECTRUM_SHOW_PEAKS_H

// The live peak display: searches slot 0 of a graph without asking, marks the
// peaks and lists them on the console channel "DEVICES". Not a Qt object.

class specGraphWidget;

class ShowPeaks {
public:
    // The two integers are kept for the callers' sake and not used.
    ShowPeaks(specGraphWidget *graph, int unused1, int unused2);

    void peaks();

private:
    specGraphWidget *m_graph;
    int m_unused1;
    int m_unused2;
};

#endif
