#ifndef ORVANE_SPECTRUM_FOUR_GRAPH_H
#define ORVANE_SPECTRUM_FOUR_GRAPH_H

// The core-profile plot: five narrow plots side by side sharing a downward
// depth axis (K, U and Th components, count rate and API value), each with a
// line of survey information under it, and its PDF export.

#include <QString>
#include <QVector>
#include <QWidget>

class QCPAxisRect;
class QCPGraph;
class QCustomPlot;
class QHBoxLayout;

#define FOUR_GRAPH_COLUMNS 5

class FourGraph : public QWidget {
public:
    explicit FourGraph(QWidget *parent = nullptr);

    // Wide enough for five plots with room for their curves beside their depth
    // labels.
    QSize minimumSizeHint() const override;

    void createGraph();
    // Columns 0 to 4; any column replots.
    void setData(int column, QVector<double> keys, QVector<double> values);
    void clearData();
    void setInformation(QString company, QString well, QString core, QString engineer, QString date);
    void clearInformation();
    // One page of 1450 x 1050 points without cosmetic pens; false when the
    // file could not be written.
    bool saveToPdf(QString fileName, QString title);

    QCustomPlot *plot() const { return m_plot; }
    QCPGraph *graph(int column) const;
    QCPAxisRect *axisRect(int column) const;

private:
    QHBoxLayout *m_layout;
    QCustomPlot *m_plot;
    QCPGraph *m_graphs[FOUR_GRAPH_COLUMNS] = {};
    QCPAxisRect *m_rects[FOUR_GRAPH_COLUMNS] = {};
};

#endif
