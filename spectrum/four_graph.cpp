// Built on QCustomPlot 2.1 as Debian ships it. What differs from the 1.3
// interface stays in this file: axis tick counts go through the axis' ticker
// (1.3: setAutoTickCount), graphs are made for an axis pair with addGraph and
// keep their data in a container (1.3: clearData), and savePdf takes the pen
// rule as an enum after the size (1.3: a noCosmeticPen flag first).

#include "spectrum/four_graph.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLinearGradient>

#include <qcustomplot.h>

namespace {

struct Column {
    const char *label;
    int r, g, b;
};

// The position in this table is the column number used throughout the class. The strings are only
// marked for translation here, because the table may be initialised before a translator is
// installed; the lookup happens in translated().
const Column kColumns[FOUR_GRAPH_COLUMNS] = {
    {QT_TRANSLATE_NOOP("FourGraph", "Component K"), 255, 0, 0},
    {QT_TRANSLATE_NOOP("FourGraph", "Component U"), 41, 126, 43},
    {QT_TRANSLATE_NOOP("FourGraph", "Component Th"), 0, 0, 255},
    {QT_TRANSLATE_NOOP("FourGraph", "cps (counts per second)"), 162, 63, 8},
    {QT_TRANSLATE_NOOP("FourGraph", "API"), 255, 0, 255},
};

QString translated(const char *text) { return QCoreApplication::translate("FourGraph", text); }

// The least width of one plot's curve area.
const int kPlotWidth = 70;

} // namespace

FourGraph::FourGraph(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("FourGraph"));
    resize(400, 300);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QCustomPlot(this);
    m_plot->setObjectName(QStringLiteral("graph"));
    m_layout->addWidget(m_plot);
    setWindowTitle(translated("Form"));
    createGraph();
}

// Needs the axis rects, which the constructor creates through createGraph. The first depth axis
// stands for all five, as they are set up alike. With a margin of 60 pixels, for example, the
// width is 5 * (60 + 70) = 650.
QSize FourGraph::minimumSizeHint() const
{
    const QCPAxis *depth = m_rects[0]->axis(QCPAxis::atLeft);
    const QFontMetrics labels(depth->tickLabelFont()), caption(depth->labelFont());
    const int margin = caption.height() + depth->labelPadding() + labels.horizontalAdvance(QStringLiteral("0000.0")) +
                       depth->tickLabelPadding() + depth->tickLengthOut() + depth->offset() + 4;
    return QSize(FOUR_GRAPH_COLUMNS * (margin + kPlotWidth), QWidget::minimumSizeHint().height());
}

// Gives null for a column outside 0 to 4, which setData relies on to skip bad columns.
QCPGraph *FourGraph::graph(int column) const
{
    return column >= 0 && column < FOUR_GRAPH_COLUMNS ? m_graphs[column] : nullptr;
}

QCPAxisRect *FourGraph::axisRect(int column) const
{
    return column >= 0 && column < FOUR_GRAPH_COLUMNS ? m_rects[column] : nullptr;
}

void FourGraph::createGraph()
{
    // Removes the axis rect that QCustomPlot creates by default, making room for the grid of five.
    m_plot->plotLayout()->clear();
    auto *grid = new QCPLayoutGrid;
    m_plot->plotLayout()->addElement(0, 0, grid);
    auto *margins = new QCPMarginGroup(m_plot);
    for (int i = 0; i < FOUR_GRAPH_COLUMNS; ++i) {
        // Passing false leaves out the default axes, so that only the left and bottom ones exist.
        auto *rect = new QCPAxisRect(m_plot, false);
        grid->addElement(0, i, rect);
        rect->addAxes(QCPAxis::atLeft | QCPAxis::atBottom);
        QCPAxis *left = rect->axis(QCPAxis::atLeft);
        QCPAxis *bottom = rect->axis(QCPAxis::atBottom);
        // The count is a target here: the default strategy prefers readable steps and may give a
        // few ticks more or less.
        left->ticker()->setTickCount(4);
        bottom->ticker()->setTickCount(3);
        // Three values under a narrow plot, turned so that they never run into
        // each other.
        bottom->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
        bottom->setTickLabelRotation(90);
        left->grid()->setVisible(true);
        bottom->grid()->setVisible(true);
        // The plots line up left (equal widths) and at the bottom (equal heights).
        rect->setMarginGroup(QCP::msLeft | QCP::msBottom, margins);
        // Axes added by hand would otherwise land on the current layer together with the curves;
        // on these layers the grid is drawn beneath the curves and the axes above them.
        for (QCPAxis *axis : rect->axes()) {
            axis->setLayer(QStringLiteral("axes"));
            axis->grid()->setLayer(QStringLiteral("grid"));
        }
        // The left axis is the key axis, so keys (depths) run vertically and values horizontally,
        // the reverse of a usual graph.
        QCPGraph *g = m_plot->addGraph(left, bottom);
        QPen pen(QColor(kColumns[i].r, kColumns[i].g, kColumns[i].b));
        pen.setWidthF(1.5);
        pen.setStyle(Qt::SolidLine);
        g->setPen(pen);
        left->setLabel(translated(kColumns[i].label));
        m_rects[i] = rect;
        m_graphs[i] = g;
    }
    // The gradient is in pixels: below 550 the last colour simply continues.
    QLinearGradient background(0, 0, 0, 550);
    background.setColorAt(0, QColor(220, 220, 220));
    background.setColorAt(1, QColor(200, 200, 200));
    m_plot->setBackground(QBrush(background));
    for (QCPGraph *g : m_graphs) g->rescaleAxes();
}

void FourGraph::setData(int column, QVector<double> keys, QVector<double> values)
{
    // Replaces the column's earlier points. Each column rescales only its own two axes, so the
    // plots agree in depth only when they are given the same key range.
    if (QCPGraph *g = graph(column)) {
        // Depth grows downwards.
        g->setData(keys, values);
        // Reversal is a property of the axis and survives the rescaling that follows and later
        // calls.
        m_rects[column]->axis(QCPAxis::atLeft)->setRangeReversed(true);
        g->rescaleAxes();
    }
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void FourGraph::clearData()
{
    // Only the points go; axis ranges, labels and the survey lines stay.
    for (QCPGraph *g : m_graphs) g->data()->clear();
    m_plot->replot();
}

void FourGraph::setInformation(QString company, QString well, QString core, QString engineer, QString date)
{
    // Captions and values are paired by index, so both arrays must keep the same order. It differs
    // from the parameter order: the engineer comes third and the core number fourth.
    const QString captions[FOUR_GRAPH_COLUMNS] = {translated("Company name"), translated("Well name"),
                                                  translated("Engineer name"), translated("Core number"),
                                                  translated("Date")};
    const QString values[FOUR_GRAPH_COLUMNS] = {company, well, engineer, core, date};
    for (int i = 0; i < FOUR_GRAPH_COLUMNS; ++i)
        m_rects[i]->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("%1: %2").arg(captions[i], values[i]));
    m_plot->replot();
}

void FourGraph::clearInformation()
{
    // Removes the captions as well as the values.
    for (QCPAxisRect *rect : m_rects) rect->axis(QCPAxis::atBottom)->setLabel(QString());
    m_plot->replot();
}

bool FourGraph::saveToPdf(QString fileName, QString title)
{
    // The title goes into the document properties of the PDF and is not drawn on the page.
    const bool written =
        m_plot->savePdf(fileName, 1450, 1050, QCP::epNoCosmetic, QStringLiteral("Maltrove"), title);
    // An empty file on disk also counts as a failure.
    return written && QFileInfo(fileName).size() > 0;
}
