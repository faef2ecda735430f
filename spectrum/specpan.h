#ifndef ORVANE_SPECTRUM_SPECPAN_H
#define ORVANE_SPECTRUM_SPECPAN_H

// The spectrum panel every device tab embeds: one spectrum graph with a column
// of scale, zoom, unit and file buttons, a selector of named layers (each a
// graph slot), two buttons whose texts belong to the current layer, and a
// scroll bar that follows the graph's zoom window. Owners feed data through
// the public `graph` and use the panel for its layers.

#include "spectrum/spec_graph.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QPushButton;
class QScrollBar;

class SpecPan : public QWidget {
    Q_OBJECT
public:
    // mode: 1 device tabs and the spectrum tab (loading asks for the slot), 0
    // stored-data views. toolbarMode: 1 button column with the load button, 2
    // without it, anything else no column. valueMode: values that are not counts.
    SpecPan(QWidget *parent, int mode, int channels, QString label, bool valueMode, int toolbarMode,
            bool dragEnabled);
    ~SpecPan() override;

    specGraphWidget *graph;

    // Binds a name to graph slot 0..9; channels -1 keeps the slot's count.
    void addNamedLayer(const QString &name, int slot, int channels, int negativeValues, bool infoLabels);
    int currentLayerId() const;
    QString currentLayerName() const;
    int layerId(const QString &name) const;
    void enableLayer(int slot, bool enabled);
    bool layerEnabled(int slot) const;
    // Texts of the two layer buttons while the layer on `slot` is current.
    void setLayerButtons(int slot, QStringList texts);
    void setLabel(QString label);
    QString label() const { return m_label; }
    bool valueMode() const { return m_value_mode; }
    int channels() const { return m_channels; }
    QGridLayout *graphLayout() const { return m_grid; }

signals:
    void currentLayerChanged(int layer);
    void layersButton(int layer, int button_id);

public slots:
    void zoomExtent();
    void zoomExtentProgrammatically();
    void zoomIcons();
    void scaleLogIcons();
    void scaleEnergyIcons();
    void adjustScrollBar();
    void switchToLayer(int idx);
    void switchToLayer(QString name);

private slots:
    void autoScale();
    void scaleUp();
    void scaleDown();
    void zoomFull();
    void scaleLog();
    void energy();
    void loadSpectrum();
    void saveSpectrum();
    void scrollbarMove(int change);
    void layerButton1();
    void layerButton2();

private:
    QPushButton *toolButton(const QString &icon, const QString &tip);
    void switchTo(int slot, const QString *name);
    int currentSlotOrZero() const;

    bool m_value_mode;
    QPushButton *m_zoom_button, *m_save_button, *m_load_button;
    QPushButton *m_layer_button1, *m_layer_button2;
    QScrollBar *m_scroll;
    QGridLayout *m_grid;
    QPushButton *m_autoscale_button, *m_scale_up_button, *m_scale_down_button, *m_zoom_full_button;
    QPushButton *m_log_button, *m_energy_button;
    QIcon m_icon_lin, m_icon_log, m_icon_channel, m_icon_kev;
    QComboBox *m_layers;
    int m_mode;
    int m_channels;
    int m_toolbar_mode;
    QString m_label;
    QVector<QStringList> m_layer_buttons;
};

#endif
