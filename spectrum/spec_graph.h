#ifndef ORVANE_SPECTRUM_SPEC_GRAPH_H
#define ORVANE_SPECTRUM_SPEC_GRAPH_H

// The painted spectrum graph: ten spectrum slots drawn over each other, a peak
// overlay, calibration lines, linear or logarithmic counts, a channel or keV
// axis, zoom by selection and wheel, and a read-out under the pointer.
//
// All spectrum storage is inline and of fixed size, so live updates at the
// instruments' rate allocate nothing. Callers write slot records directly
// (`spect`) and publish them with displayGraph(); the picture is drawn only
// from the snapshots displayGraph() takes.

#include "analysis/XP_subr.h"
#include "device/spectrum.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QPair>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>

class QAction;
class QMimeData;
class QPainter;

#define GRAPH_SLOTS 10
#define GRAPH_MAX_CHANNELS 16001
#define GRAPH_MAX_PEAKS 50
#define GRAPH_PEAK_NAME_SIZE 32
#define GRAPH_Y_STEPS 32
#define GRAPH_X_STEPS 5

// A channel count as far as a slot's arrays reach (counts come from callers and files).
inline int clampGraphChannels(long long n)
{
    if (n < 0) return 0;
    return n > GRAPH_MAX_CHANNELS ? GRAPH_MAX_CHANNELS : static_cast<int>(n);
}

// One graph slot. Callers zero-fill their own records before filling them.
struct TGraphSpectrum {
    int64_t liveTime;      // in the caller's unit; only stored and forwarded
    int64_t clockTime;
    int32_t channels;      // 0 to 16001
    int32_t data[GRAPH_MAX_CHANNELS];
    float fdata[GRAPH_MAX_CHANNELS];   // what is drawn and read out
    float a3[3];           // energy [keV] = a0 + a1 ch + a2 ch^2
    float fwhm;            // percent
    int32_t enabled;       // non-zero: visible
    int32_t neutrons;
    int32_t negative_values;   // layer flag: signed display when current
    int32_t info_labels;       // layer flag: value/time info box
};

struct graph_peak_t {
    float position;    // channel
    float amplitude;   // counts above the background
    float fwhm;        // channels
    float area;
    float energy;      // keV
    float left;        // first channel of the peak region
    float right;       // last channel of the peak region
    float bg_a0;       // background line bg_a0 + bg_a1 ch
    float bg_a1;
    int32_t doublet;
    char name[GRAPH_PEAK_NAME_SIZE];   // drawn after the peak label
};
static_assert(sizeof(graph_peak_t) == 72, "graph_peak_t: ten 4-byte fields and a 32-byte name");

struct graph_peaks {
    int32_t count;     // 0 to 50
    graph_peak_t peak[GRAPH_MAX_PEAKS];
};
static_assert(sizeof(graph_peaks) == 4 + 50 * 72, "graph_peaks");

// Drawing parameters (colours by their red, green and blue only).
struct graph_spect_params_t {
    QColor slotColor[GRAPH_SLOTS];
    QColor axisColor, gridColor, peakColor, doubletColor, infoColor, selectionColor;
    QColor calib1Color, calib2Color;
    int marginLeft, marginRight, marginTop, marginBottom;
    float xSteps[GRAPH_X_STEPS];
    float yScale[GRAPH_Y_STEPS];    // entry 0 is 0, then 0.001 ... 10000000 in 1-2-5 steps
    unsigned char shown[GRAPH_SLOTS];
    bool xAxis, yAxis, captions, peakDisplay, energyAxis;
    int minorYTicks;
    int fontSize;
    float calib[3];                 // calibration in use
};

// The overlay entries of the first min(n, 50) peaks of a peak search (the
// rest of `out` zeroed).
void graphPeaksFrom(const XP_peak *peaks, unsigned long long n, graph_peaks *out);

class QIODevice;

namespace spectrum_detail {
// The graph's file forms, read from an opened text device: `.spc` (times,
// `channels` counts, an optional trailer "FWHM a0 a1 a2") or, with `dat`,
// values only. Fills the zeroed record and returns 0, or -1 when a `.spc`
// text has fewer than channels + 2 lines before its first empty line.
int readGraphFile(QIODevice *device, int channels, bool dat, TGraphSpectrum *rec);
// Lines before the first empty line or the end, counting no further than limit + 1.
int countGraphFileLines(QIODevice *device, int limit);
} // namespace spectrum_detail

class specGraphWidget : public QWidget {
    Q_OBJECT
public:
    // Bits of clearData(): 1 spectra, 2 peaks, 4 overlays.
    using DataType = int;
    enum { SPECTRA = 1, PEAKS = 2, OVERLAYS = 4 };

    specGraphWidget(QWidget *parent, int mode, int channels, bool yIn10_3SI, bool dragEnabled);
    ~specGraphWidget() override;

    QSize minimumSizeHint() const override;

    // --- public state (the panel, the spectrum tab, dialogs and device tabs use it)
    // Counts are written through the widget's calls, which keep track of the
    // channels of a slot that may hold counts (m_slot_used).
    TGraphSpectrum spect[GRAPH_SLOTS];
    int currentSpect = 0;
    bool zoomMode = false;
    int zoomStart = 0;     // visible channel range [zoomStart, zoomEnd)
    int zoomEnd = 0;
    float scrollPos = 0;   // zoomStart / numChannels
    float zoomWidth = 1;   // visible fraction, 1/64 to 1
    int logScale = 0;
    bool energyAxis = false;

    // --- data in
    // Copies a caller's record into slot 0..9 and makes it current; a record
    // with a1 = 0 first gets the nominal calibration (in the caller's record too).
    void showSpectrum(int slot, TGraphSpectrum *s, graph_peaks *p);
    // The same from a Spectrum (its times, FWHM, counts and "neutrons"); p is ignored.
    void showSpectrum(int slot, std::shared_ptr<Spectrum> s, graph_peaks *p);
    void setFwhm(float fwhm, int slot);
    void displayGraph();
    void setNumChannels(int n);
    void setNegativeValues(int v);
    void spectEnable(int slot, int v);
    void spectClear(int slot);
    void spectClearPeaks();
    void spectCopy(int from, int to);
    void spectFloat2Int(int slot);
    void setPeaks(const XP_peak *peaks, unsigned long long n);
    void setPeaks(const graph_peaks *p);
    void setPosition(float ch);
    void zoomExt(bool on);
    void setCalibLines(QVector<int> yValues, QVector<int> channels);
    void getCalibLines(QVector<int> *yValues, QVector<int> *channels) const;
    void setXCaption(const QString &text, size_t slot);
    void setYCaption(const QString &text, size_t slot);
    void setInfoPanel(const QString &channelLabel, const QString &energyLabel, const QString &countLabel,
                      size_t slot);
    // Three texts: count label, energy label, channel label.
    void setInfoLabels(int slot, QStringList labels);

    // --- files
    void openFile(QString fileName);
    // Writes the current slot as .spc (or .dat in signed display); false after
    // the failure was shown to the operator.
    bool saveFile(const QString &fileName);
    bool saveFileAnsi42(const QString &fileName);
    // The drag payload of the current slot, or null when nothing can be dragged.
    QMimeData *dragMimeData() const;

    // --- read-only state
    int numChannels() const { return m_num_channels; }
    int mode() const { return m_mode; }
    bool dragEnabled() const { return m_drag_enabled; }
    bool keepPeaks() const { return m_keep_peaks; }
    bool negativeValues() const { return m_negative_values; }
    int scaleIndex() const { return m_scale_index; }
    int stepInEffect() const { return m_step; }
    const graph_peaks &peaks() const { return m_peaks; }
    const graph_spect_params_t &params() const { return m_params; }
    QString xCaption(int slot) const;
    QString yCaption(int slot) const;
    // Channel, energy and count labels of a slot's info box.
    QStringList infoPanel(int slot) const;
    // The plot rectangle of the last paint (inside the border lines).
    QRect plotRect() const;
    double cursorChannel() const { return m_cursor_channel; }
    double cursorEnergy() const { return m_cursor_energy; }
    double cursorValue() const { return m_cursor_value; }
    // The slot the read-out reads: the current one when shown, else the first shown.
    int readoutSlot() const;
    // Energy of a channel with the calibration in use (as the read-out shows it).
    double channelEnergy(double channel) const;

    static QString drag_mime_type();

public slots:
    void liveData(int liveTime, int clockTime, const QVector<int> &spectData, int spect_idx = -1);
    void liveData(int liveTime, int clockTime, const QVector<float> &spectData, int spect_idx = -1);
    void clearData(specGraphWidget::DataType data_type = 7);
    void setKeepPeaks(bool state);
    void scaleUp();
    void scaleDown();
    void autoScale();
    void zoomFull();
    void zoomExtent();
    void scaleLog();
    void scaleEnergy();
    void loadSpectrum();
    void saveSpectrum();

signals:
    void sendZoomExtEvent();
    void sendZoomIcons();
    void sendScaleLogIcons();
    void sendScaleEnergyIcons();
    void sendAdjustScrollBar();
    void spectrumLoadedExternaly(int layer, QString label);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    static bool validSlot(long long slot) { return slot >= 0 && slot < GRAPH_SLOTS; }
    void resetSlot(int slot);
    template <class T> void putLiveData(int liveTime, int clockTime, const QVector<T> &values, int slot);
    void deriveFloat(int slot);
    void clearPeakOverlayUnlessKept();
    void setFullRange();
    void markDirty();

    // painting
    void graphInitSpect(graph_spect_params_t *p);
    void initPensAndBrushes();
    void createAction();
    void resetPlotRect();
    void prepareDrawing(QPainter *p);
    void drawDescriptionAxis(QPainter *p);
    void drawCaptionBothAxis(QPainter *p, int draw);
    void applyPendingSelection();
    void updateBinScale();
    void recountSpectByChannelZoom();
    void computeYScale();
    void drawMinorMarkerX(QPainter *p);
    void drawMinorMarkerY(QPainter *p);
    void drawLogMarkerY(QPainter *p);
    int yRow(double total) const;
    void drawMajorYTick(QPainter *p, double total, int row, bool zeroLine);
    void placeCalibHLines();
    void drawCaptions(QPainter *p);
    void drawGraph(QPainter *p);
    void drawColumns();
    void columnBins();
    void columnRows(int slot, int *rows);
    double countHeight(float v);
    void drawPeaks(QPainter *p);
    void drawBorderLine(QPainter *p);
    void drawCalibLines(QPainter *p);
    void drawOverlays(QPainter *p);
    void drawInfoBox(QPainter *p);
    double transf(double v) const;
    double valueHeight(double v) const;    // pixels above the baseline
    double baseline() const;
    QString yLabel(double total) const;
    double xAxisValue(double x) const;
    const float *drawBuffer(int slot) const { return m_plot[slot] + zoomStart; }

    // mouse
    int limitX(int x) const;
    void updateReadout(int x);

    // files
    void askForSlot();
    void startDrag();

    int m_mode;
    bool m_drag_enabled;
    bool m_negative_values;
    bool m_keep_peaks = false;
    int m_num_channels;
    int m_scale_index = -1;

    graph_peaks m_peaks;
    graph_spect_params_t m_params;

    // snapshots taken by displayGraph
    float m_plot[GRAPH_SLOTS][GRAPH_MAX_CHANNELS];
    float m_plot_max[GRAPH_SLOTS];     // largest magnitude in each snapshot
    float m_plot_a3[GRAPH_SLOTS][3];   // each snapshot's own calibration

    QString m_x_caption[GRAPH_SLOTS], m_y_caption[GRAPH_SLOTS];
    QString m_channel_label[GRAPH_SLOTS], m_energy_label[GRAPH_SLOTS], m_count_label[GRAPH_SLOTS];
    QVector<int> m_calib_y, m_calib_ch;

    // drawing state of the last paint
    QImage m_image;   // the plot picture
    // The background, captions, axes and grid of the picture, drawn again only
    // when what they are drawn from changes (the key): a new spectrum in the same
    // scale is drawn over a copy of them.
    struct BackdropKey {
        QSize size;
        QFont font;
        int left = 0, top = 0, right = 0, bottom = 0, visibleBins = 0, step = 0, zeroLine = 0;
        int zoomStart = 0, zoomEnd = 0, logScale = 0, minorYTicks = 0, fontSize = 0;
        double pixPerBin = 0, scaledFull = 0, divisor = 0, axisTop = 0, pixPerUnit = 0;
        bool negative = false, energyAxis = false, xAxis = false, yAxis = false, captions = false, plotted = false;
        float calib[3] = {0, 0, 0};
        QString xCaption, yCaption;
        QVector<int> calibY, calibCh;
        bool operator==(const BackdropKey &o) const;
    };
    BackdropKey backdropKey() const;
    QImage m_backdrop;
    BackdropKey m_backdrop_key;
    bool m_backdrop_valid = false;
    unsigned m_backdrop_serial = 0; // counts the backdrops drawn
    // Per slot: a count of the changes of its snapshot, and the outline row of
    // each pixel column with the count and the scale it was worked out for.
    struct RowsKey {
        int left = 0, right = 0, top = 0, bottom = 0, bins = 0, zoomStart = 0, logScale = 0;
        double pixPerBin = 0, base = 0, divisor = 0, pixPerUnit = 0;
        unsigned version = 0;
        bool operator==(const RowsKey &o) const;
    };
    unsigned m_slot_version[GRAPH_SLOTS] = {};
    // Per slot, how many leading channels may hold counts (the rest are zero).
    // (the constructor clears every slot).
    int m_slot_used[GRAPH_SLOTS] = {};
    int m_plot_channels[GRAPH_SLOTS] = {};
    QVector<int> m_slot_rows[GRAPH_SLOTS];
    RowsKey m_rows_key[GRAPH_SLOTS];
    bool m_pixmap_valid = false;
    int m_redraw = 3;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_visible_bins = 0;
    double m_pix_per_bin = 0;
    int m_step = 0;
    double m_scaled_full = 1;   // S
    double m_divisor = 1;
    double m_axis_top = 1;      // T
    double m_pix_per_unit = 0;  // P
    int m_zero_line = 0;
    int m_first_shown = 0;
    QVector<QLine> m_calib_h_lines, m_calib_v_lines;

    // kept for the mouse: the last paint's plot and visible range
    int m_last_left = 0, m_last_right = 0, m_last_top = 0, m_last_bottom = 0;
    int m_last_zoom_start = 0, m_last_zoom_end = 0;
    double m_last_x_scale = 0;

    // selection
    bool m_selecting = false;
    int m_sel_start_x = 0, m_sel_start_y = 0, m_sel_cur_x = 0, m_sel_cur_y = 0;
    int m_pending_start = 0, m_pending_end = 0;
    bool m_pending = false;

    // read-out
    double m_cursor_channel = 0, m_cursor_energy = 0, m_cursor_value = 0;
    bool m_cursor_valid = false;

    // pens and brushes
    QBrush m_selection_brush, m_info_brush;
    QPen m_selection_pen, m_text_pen, m_axis_pen, m_peak_marker_pen, m_peak_shape_pen;
    QPen m_doublet_marker_pen, m_doublet_shape_pen, m_grid_pen, m_calib1_pen, m_calib2_pen;
    QPen m_slot_pen[GRAPH_SLOTS];
    QBrush m_slot_brush[GRAPH_SLOTS];

    // context menu
    QAction *m_act_scale_up = nullptr, *m_act_scale_down = nullptr, *m_act_autoscale = nullptr;
    QAction *m_act_zoom_extent = nullptr, *m_act_zoom_full = nullptr;
    QAction *m_act_linear = nullptr, *m_act_log = nullptr;
    QAction *m_act_channel = nullptr, *m_act_kev = nullptr, *m_act_save = nullptr;

    // valueHeight of the whole counts 0 .. 4095 in the scale of the last paint
    // (an entry holds while its serial is the current one).
    static const int kCountHeights = 4096;
    double m_count_height[kCountHeights];
    unsigned m_count_height_known[kCountHeights] = {};
    unsigned m_count_height_serial = 0;
    double m_count_height_divisor = 0, m_count_height_ppu = 0;
    int m_count_height_log = -1;
    // The bins of each pixel column (first, last) for the layout they were worked out for.
    QVector<int> m_col_bins;
    int m_bins_left = 0, m_bins_cols = -1, m_bins_count = -1;
    double m_bins_ppb = 0;
    // Where a slot's fill and outline in a column begin and end, by row (the
    // events of row y from start[y] on; those of the baseline row apart), for
    // the rows and layout they were worked out for.
    static const unsigned kFillEvent = 1, kInkEvent = 2;
    struct ColumnEvent {
        int column;
        unsigned flags; // kFillEvent, kInkEvent or both
    };
    struct SlotEvents {
        RowsKey key;
        int height = -1, baseRow = 0, xMin = 0, xMax = -1, c0 = 0;
        int firstRow = 0, lastRow = -1; // the rows its events cover
        QVector<int> start;
        QVector<ColumnEvent> events, base;
    };
    SlotEvents m_slot_events[GRAPH_SLOTS];
    QVector<QPair<int, ColumnEvent>> m_event_scratch;
    // Each row of the backdrop against its template row, for the backdrop
    // (serial) and plot columns they were worked out for: the same pixels, or
    // different in a few columns (from m_row_patch[kind] to a -1), or in many.
    static const int kTemplateRow = -1, kSpecialRow = -2, kMostPatches = 16;
    void classifyBackdropRows(int x0, int x1);
    QVector<QRgb> m_template;
    QVector<int> m_row_kind, m_row_patch;
    unsigned m_rows_serial = 0;
    int m_rows_x0 = -1, m_rows_x1 = -1;
    // Colours of the fills (and one outline over them) of every set of the
    // slots shown, over the background and over the grid lines: the set's
    // bits index a table, the outline's slot k + 1 its block.
    struct ColourTables {
        int nshown = -1, fillAlpha = 0;
        QRgb background = 0, gridColour = 0;
        QRgb fill[GRAPH_SLOTS] = {}, pen[GRAPH_SLOTS] = {};
        int penAlpha[GRAPH_SLOTS] = {};
        QVector<QRgb> plain, grid;
    };
    ColourTables m_colour_tables;
    void updateColourTables(const int *shown, int nshown, QRgb background, QRgb grid);
    QVector<QRect> m_label_boxes;
    // The height of the title row for the font it was measured in.
    QFont m_title_font;
    int m_title_height = -1;
};

#endif
