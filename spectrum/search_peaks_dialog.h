#ifndef ORVANE_SPECTRUM_SEARCH_PEAKS_DIALOG_H
#define ORVANE_SPECTRUM_SEARCH_PEAKS_DIALOG_H

// Peak search on a slot of a spectrum graph after asking for its settings
// (the FWHM, the FWHM check and, where offered, the BGO detector); the peaks
// are marked in the graph and listed on the console channel "MAIN". Not a Qt
// object: callers make it on the stack and keep the graph alive meanwhile.

class QWidget;
class specGraphWidget;

class SearchPeaksDialog {
public:
    SearchPeaksDialog(specGraphWidget *graph, int slot, bool offer_bgo, QWidget *parent);
    SearchPeaksDialog(specGraphWidget *graph, int slot, bool offer_bgo, float fwhm, QWidget *parent);

    // -1 for a missing graph or a slot outside 0..9; otherwise 1 once the
    // settings dialog has closed, accepted or not.
    int exec();

private:
    specGraphWidget *m_graph;
    int m_slot;
    bool m_offer_bgo;
    float m_fwhm;
    QWidget *m_parent;
};

#endif
