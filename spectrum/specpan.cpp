/*
 * Wraps a spectrum graph in a panel with a layer selector, a scroll bar and tool buttons, and
 * keeps these controls in step with it. Clicks and scroll moves are forwarded to the graph, which
 * holds the zoom, scale and spectrum state, and its signals come back to refresh the icons and the
 * scroll bar. A layer is a selector entry whose item data is a graph slot, so list positions and
 * slots are distinct numbers. Layers have to be added before they can be switched to; a switch
 * turns off the other layers' slots and applies the chosen slot's settings to the graph.
 */
#include "spectrum/specpan.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

// All the buttons are created whatever the modes, and unwanted ones are only hidden, so the icon
// handlers can use them without null checks. The 20 button lists cover every slot that switchTo
// accepts, 0 to 9.
SpecPan::SpecPan(QWidget *parent, int mode, int channels, QString label, bool valueMode, int toolbarMode,
                 bool dragEnabled)
    : QWidget(parent), graph(nullptr), m_value_mode(valueMode), m_mode(mode), m_channels(channels),
      m_toolbar_mode(toolbarMode), m_label(std::move(label)), m_layer_buttons(20)
{
    auto *box = new QHBoxLayout;
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(2);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    m_grid = new QGridLayout;

    // The graph must have the panel as its parent: its drag source reads the
    // panel's label, layer name and value mode from there.
    graph = new specGraphWidget(this, mode, channels, valueMode, dragEnabled);

    m_layers = new QComboBox(this);
    // Narrower than its longest layer name only on a panel narrower than that.
    m_layers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_layers->setMinimumContentsLength(12);
    // Stays hidden until addNamedLayer adds a second entry, as a single layer leaves nothing to
    // choose.
    m_layers->hide();
    // The entry's own slot, so that the selector works whatever order the
    // layers were added in.
    connect(m_layers, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const QVariant slot = m_layers->itemData(index);
        switchToLayer(slot.isValid() ? slot.toInt() : index);
    });

    m_scroll = new QScrollBar(Qt::Horizontal, this);
    // The bar is inert until adjustScrollBar gives it a range.
    m_scroll->setEnabled(false);
    m_scroll->setRange(0, 0);
    connect(m_scroll, &QScrollBar::valueChanged, this, &SpecPan::scrollbarMove);

    m_layer_button1 = new QPushButton(this);
    m_layer_button2 = new QPushButton(this);
    for (QPushButton *b : {m_layer_button1, m_layer_button2}) {
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        b->hide();
    }

    // The layer's buttons go under the selector, not beside it: the layer names
    // are long and the panel is often the narrowest column of its tab. Their row
    // takes no height while they are hidden.
    m_grid->addWidget(m_layers, 1, 0, 1, 3);
    m_grid->addWidget(m_layer_button1, 2, 1);
    m_grid->addWidget(m_layer_button2, 2, 2);
    m_grid->addWidget(graph, 3, 0, 1, 3);
    m_grid->addWidget(m_scroll, 4, 0, 1, 3);
    // Column 0 takes the spare width, which pushes the layer buttons in columns 1 and 2 to the
    // right.
    m_grid->setColumnStretch(0, 10);
    // Switched to 5 by switchTo while layer buttons are showing.
    m_grid->setHorizontalSpacing(0);

    m_icon_lin = QIcon(QStringLiteral(":/icons/lin.png"));
    m_icon_log = QIcon(QStringLiteral(":/icons/log.png"));
    m_icon_channel = QIcon(QStringLiteral(":/icons/channel.png"));
    m_icon_kev = QIcon(QStringLiteral(":/icons/kev.png"));

    m_autoscale_button = toolButton(QStringLiteral(":/icons/autoscale.png"), tr("Autoscale"));
    m_scale_up_button = toolButton(QStringLiteral(":/icons/scaleup.png"), tr("Scale up"));
    m_scale_down_button = toolButton(QStringLiteral(":/icons/scaledown.png"), tr("Scale down"));
    m_zoom_button = toolButton(QStringLiteral(":/icons/zoomext.png"), tr("Zoom extent"));
    m_zoom_button->setCheckable(true);
    m_zoom_full_button = toolButton(QStringLiteral(":/icons/zoomfull.png"), tr("Zoom whole spectrum"));
    m_log_button = toolButton(QString(), tr("Toggle linear/logarithmic scale"));
    m_log_button->setIcon(m_icon_lin);
    m_energy_button = toolButton(QString(), tr("Toggle channel/keV axis"));
    m_energy_button->setIcon(m_icon_channel);
    m_load_button = toolButton(QStringLiteral(":/icons/open.png"), tr("Load spectrum from file"));
    m_save_button = toolButton(QStringLiteral(":/icons/export.png"), tr("Save spectrum to file"));

    connect(m_autoscale_button, &QPushButton::clicked, this, &SpecPan::autoScale);
    connect(m_scale_up_button, &QPushButton::clicked, this, &SpecPan::scaleUp);
    connect(m_scale_down_button, &QPushButton::clicked, this, &SpecPan::scaleDown);
    connect(m_zoom_button, &QPushButton::clicked, this, &SpecPan::zoomExtent);
    connect(m_zoom_full_button, &QPushButton::clicked, this, &SpecPan::zoomFull);
    connect(m_log_button, &QPushButton::clicked, this, &SpecPan::scaleLog);
    connect(m_energy_button, &QPushButton::clicked, this, &SpecPan::energy);
    connect(m_load_button, &QPushButton::clicked, this, &SpecPan::loadSpectrum);
    connect(m_save_button, &QPushButton::clicked, this, &SpecPan::saveSpectrum);

    // Only modes 1 and 2 show the tool column, and the load button needs mode 1. Value mode drops
    // the logarithmic and energy buttons.
    const bool column_shown = toolbarMode == 1 || toolbarMode == 2;
    QList<QPushButton *> present = {m_autoscale_button, m_scale_up_button, m_scale_down_button, m_zoom_button,
                                    m_zoom_full_button};
    if (!valueMode) present << m_log_button << m_energy_button;
    if (toolbarMode == 1) present << m_load_button;
    present << m_save_button;
    for (QPushButton *b : {m_autoscale_button, m_scale_up_button, m_scale_down_button, m_zoom_button,
                           m_zoom_full_button, m_log_button, m_energy_button, m_load_button, m_save_button}) {
        // Every button is already a child of the panel, so one left out of the layout must be
        // hidden or it would appear unplaced over the other widgets.
        if (column_shown && present.contains(b)) column->addWidget(b);
        else b->hide();
    }
    column->addStretch(1);

    box->addLayout(m_grid, 1);
    // Adding the column hands its ownership to the box. Otherwise nothing owns it, so it is
    // deleted; no button was put in it in that case.
    if (column_shown) box->addLayout(column);
    else delete column;
    setLayout(box);

    connect(graph, &specGraphWidget::sendZoomExtEvent, this, &SpecPan::zoomExtentProgrammatically);
    connect(graph, &specGraphWidget::sendZoomIcons, this, &SpecPan::zoomIcons);
    connect(graph, &specGraphWidget::sendScaleLogIcons, this, &SpecPan::scaleLogIcons);
    connect(graph, &specGraphWidget::sendScaleEnergyIcons, this, &SpecPan::scaleEnergyIcons);
    connect(graph, &specGraphWidget::sendAdjustScrollBar, this, &SpecPan::adjustScrollBar);
    connect(m_layer_button1, &QPushButton::clicked, this, &SpecPan::layerButton1);
    connect(m_layer_button2, &QPushButton::clicked, this, &SpecPan::layerButton2);
}

SpecPan::~SpecPan() = default;

QPushButton *SpecPan::toolButton(const QString &icon, const QString &tip)
{
    auto *b = new QPushButton(this);
    if (!icon.isEmpty()) b->setIcon(QIcon(icon));
    b->setToolTip(tip);
    b->setFlat(true);
    b->setFixedSize(28, 28);
    b->setIconSize(QSize(24, 24));
    return b;
}

// ---------------------------------------------------------------------------
// Layers

void SpecPan::addNamedLayer(const QString &name, int slot, int channels, int negativeValues, bool infoLabels)
{
    // The cast turns a negative slot into a huge number, so one comparison rejects both ends of
    // the range.
    if (static_cast<unsigned>(slot) > 9u) return;
    // Names are lookup keys and must be unique: a repeated name is ignored and the first entry
    // keeps its settings. Different names may share a slot, which switchTo allows for.
    if (m_layers->findText(name) >= 0) return;
    m_layers->addItem(QIcon(), name, slot);
    // isHidden reports the explicit hide from the constructor, even while the panel itself is not
    // yet on screen; a visibility test would not tell the two apart.
    if (m_layers->count() > 1 && m_layers->isHidden()) m_layers->show();
    TGraphSpectrum &t = graph->spect[slot];
    // A count of -1 keeps whatever the slot already has.
    if (channels != -1) t.channels = clampGraphChannels(channels);
    t.negative_values = negativeValues;
    t.info_labels = infoLabels ? 1 : 0;
    if (infoLabels) graph->setInfoLabels(slot, {QStringLiteral("value"), QString(), QStringLiteral("time")});
}

// Slot 0 also stands for no selection, so callers cannot tell the two apart from the result.
int SpecPan::currentSlotOrZero() const
{
    const int i = m_layers->currentIndex();
    if (i < 0) return 0;
    const int slot = m_layers->itemData(i).toInt();
    return slot == -1 ? 0 : slot;
}

int SpecPan::currentLayerId() const { return currentSlotOrZero(); }

QString SpecPan::currentLayerName() const { return m_layers->currentText(); }

// Returns -1 for an unknown name, unlike currentLayerId, which falls back to 0.
int SpecPan::layerId(const QString &name) const
{
    const int i = m_layers->findText(name);
    return i < 0 ? -1 : m_layers->itemData(i).toInt();
}

void SpecPan::enableLayer(int slot, bool enabled)
{
    if (static_cast<unsigned>(slot) > 9u) return;
    // Single entries can be disabled only through the standard item model, which a combo box uses
    // by default. With another model the call does nothing.
    auto *model = qobject_cast<QStandardItemModel *>(m_layers->model());
    if (!model) return;
    // For a slot without an entry findData gives -1, and the model returns null for that row. If
    // several entries share the slot, only the first is changed.
    if (QStandardItem *item = model->item(m_layers->findData(slot))) item->setEnabled(enabled);
}

// An unknown slot counts as disabled.
bool SpecPan::layerEnabled(int slot) const
{
    auto *model = qobject_cast<QStandardItemModel *>(m_layers->model());
    if (!model) return false;
    const QStandardItem *item = model->item(m_layers->findData(slot));
    return item && item->isEnabled();
}

void SpecPan::setLayerButtons(int slot, QStringList texts)
{
    if (slot < 0 || slot >= m_layer_buttons.size()) return;
    // Only stored here: the visible buttons change at the next switch to this slot.
    m_layer_buttons[slot] = std::move(texts);
}

void SpecPan::setLabel(QString label) { m_label = std::move(label); }

// Takes a slot, not a list position. A negative value gets through but matches no entry, so
// switchTo then turns all the layers off.
void SpecPan::switchToLayer(int idx)
{
    if (idx > 9) return;
    switchTo(idx, nullptr);
}

void SpecPan::switchToLayer(QString name) { switchTo(-1, &name); }

// A non-null name decides the entry and slot is ignored; otherwise the first entry holding the
// slot is used.
void SpecPan::switchTo(int slot, const QString *name)
{
    const int matched = name ? m_layers->findText(*name) : m_layers->findData(slot);
    const int matchedSlot = matched >= 0 ? m_layers->itemData(matched).toInt() : -1;
    for (int i = 0; i < m_layers->count(); ++i) {
        const int s = m_layers->itemData(i).toInt();
        // Entries sharing the chosen slot are skipped, so it is not switched off on the way. With
        // A on slot 2, B on 5 and C on 2, choosing A disables only slot 5. Without a match,
        // matchedSlot is -1 and every entry's slot is disabled.
        if (i != matched && s != matchedSlot) graph->spectEnable(s, 0);
    }
    if (matched >= 0 && static_cast<unsigned>(matchedSlot) <= 9u) {
        const int s = matchedSlot;
        // Setting the index from code does not raise activated, the signal the selector is
        // connected to, so this does not call back into switchTo.
        m_layers->setCurrentIndex(matched);
        graph->spectEnable(s, 1);
        graph->currentSpect = s;
        // A layer with 0 channels leaves the graph's present count in place. This has to come
        // before adjustScrollBar, which reads that count.
        if (graph->spect[s].channels != 0) graph->setNumChannels(graph->spect[s].channels);
        graph->setNegativeValues(graph->spect[s].negative_values);
        const QStringList &texts = m_layer_buttons[s];
        if (texts.isEmpty()) {
            m_layer_button1->hide();
            m_layer_button2->hide();
            m_layer_button1->setText(QString());
            m_layer_button2->setText(QString());
            m_grid->setHorizontalSpacing(0);
        } else {
            m_layer_button1->setText(texts.at(0));
            m_layer_button1->show();
            if (texts.size() > 1) {
                m_layer_button2->setText(texts.at(1));
                m_layer_button2->show();
            } else {
                m_layer_button2->hide();
            }
            m_grid->setHorizontalSpacing(5);
        }
        adjustScrollBar();
        emit currentLayerChanged(s);
    }
    // Runs without a match too, so that the layers just disabled are redrawn as such.
    graph->displayGraph();
}

// Reports the slot with the button's number, so one signal serves both buttons.
void SpecPan::layerButton1() { emit layersButton(currentSlotOrZero(), 1); }

void SpecPan::layerButton2() { emit layersButton(currentSlotOrZero(), 2); }

// ---------------------------------------------------------------------------
// Zoom, scale and scroll bar

void SpecPan::adjustScrollBar()
{
    // The graph's own channel count: a layer may have another than the panel.
    const int channels = graph->numChannels();
    // The page is the visible part in channels: 1024 channels at a zoomWidth of 0.25 give a page
    // of 256 and a range of 0 to 768.
    const int page = static_cast<int>(channels * graph->zoomWidth);
    // Without the blocker, the range and value changes below would reach scrollbarMove and move
    // the graph while it is being read.
    const QSignalBlocker blocker(m_scroll);
    m_scroll->setEnabled(page != channels);
    m_scroll->setRange(0, std::max(0, channels - page));
    // Must follow setRange, since the bar clamps a value to the range it has at that moment.
    m_scroll->setValue(graph->zoomStart);
    graph->scrollPos = channels > 0 ? static_cast<float>(graph->zoomStart) / channels : 0.0f;
    m_scroll->setPageStep(std::max(1, page));
}

// The bar's value is the first visible channel, the same unit adjustScrollBar writes from
// zoomStart, not a fraction.
void SpecPan::scrollbarMove(int change) { graph->setPosition(static_cast<float>(change)); }

void SpecPan::zoomExtent()
{
    // The click has already toggled the checkable button, so it is forced on whichever state it
    // was in. Doing this before the graph call lets any sendZoomIcons raised there have the last
    // word.
    m_zoom_button->setChecked(true);
    graph->zoomExtent();
}

void SpecPan::zoomIcons() { m_zoom_button->setChecked(!graph->zoomMode); }

// Reached from the graph after a finished mouse selection and after each wheel step. The bar is
// adjusted last so that it picks up the range as zoomExt leaves it.
void SpecPan::zoomExtentProgrammatically()
{
    graph->zoomExt(false);
    m_zoom_button->setChecked(false);
    adjustScrollBar();
}

void SpecPan::autoScale()
{
    m_zoom_button->setChecked(true);
    graph->zoomExtent();
    graph->autoScale();
    // Emptying the range pulls the bar's value to 0; blocked, this does not return through
    // scrollbarMove as a request to scroll.
    const QSignalBlocker blocker(m_scroll);
    m_scroll->setEnabled(false);
    m_scroll->setRange(0, 0);
}

void SpecPan::zoomFull()
{
    graph->zoomFull();
    const QSignalBlocker blocker(m_scroll);
    m_scroll->setEnabled(false);
    m_scroll->setRange(0, 0);
}

void SpecPan::scaleUp() { graph->scaleUp(); }

void SpecPan::scaleDown() { graph->scaleDown(); }

// The icon is not touched here; it changes when the graph emits sendScaleLogIcons.
void SpecPan::scaleLog() { graph->scaleLog(); }

// The button pictures the scale a click leads to, not the one in use: a logScale of 0 gives the
// logarithmic icon.
void SpecPan::scaleLogIcons() { m_log_button->setIcon(graph->logScale == 0 ? m_icon_log : m_icon_lin); }

void SpecPan::energy() { graph->scaleEnergy(); }

// Follows the same convention as the scale button: the keV icon appears while the energy axis is
// off.
void SpecPan::scaleEnergyIcons() { m_energy_button->setIcon(!graph->energyAxis ? m_icon_kev : m_icon_channel); }

void SpecPan::loadSpectrum() { graph->openFile(QString()); }

void SpecPan::saveSpectrum() { graph->saveSpectrum(); }
