/*
 * Builds the spectrum tab and keeps each slot's three views in step: its checkable row in m_slots,
 * its graph slot in m_graph and the info table. A load, a clear or a parameter edit ends in
 * loadedSpectrum, which sets the row and then runs visibleLayer and showSpectrumInfo, the same two
 * handlers, in the same order, that a click on the list runs. visibleLayer passes the row's check
 * mark on to the graph, and showSpectrumInfo records the row in m_selected, the slot that clearing
 * and editing then work on. The row text also stores the slot's name, which slotName cuts out
 * again.
 */
#include "spectrum/spectrum_panel.h"

#include "deviceui/gendlg.h"
#include "deviceui/params_dialog.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "ui_spectrum_panel.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < GRAPH_SLOTS; }

// A slot's parameters, as the info table lists them and their editor labels them.
const QStringList &slotFields()
{
    // The order is fixed: showSpectrumInfo pairs these names with its values by position, and
    // changeParams addresses them as 0 to 6. They are also the keys by which the dialog's values
    // are looked up, so they must stay distinct.
    static const QStringList names = {QStringLiteral("Live time"), QStringLiteral("Clock time"),
                                      QStringLiteral("Fwhm"),      QStringLiteral("a3[0]"),
                                      QStringLiteral("a3[1]"),     QStringLiteral("a3[2]"),
                                      QStringLiteral("Neutrons")};
    return names;
}

} // namespace

SpectrumPanel::SpectrumPanel(int index, std::shared_ptr<Spectrum> spectrum)
    : QWidget(nullptr), ui(new Ui_SpectrumPanel)
{
    // The peak array has no initializer of its own, so without this peakList() would expose
    // undefined contents before the first search.
    std::memset(m_peaks, 0, sizeof m_peaks);
    ui->setupUi(this);

    // A tab without a spectrum is laid out for 1024 channels of plain counts.
    bool valueMode = false;
    int channels = 1024;
    if (spectrum) {
        valueMode = spectrum->property("negative_values").toBool();
        channels = spectrum->channels();
    }
    auto *panel = new SpecPan(this, 1, channels, QString(), valueMode, 1, true);
    m_graph = panel->graph;
    ui->verticalLayout_3->addWidget(panel);
    connect(m_graph, &specGraphWidget::spectrumLoadedExternaly, this,
            QOverload<int, QString>::of(&SpectrumPanel::loadedSpectrum));

    // A row starts disabled and unchecked, which is how an empty slot looks; loadedSpectrum
    // enables it once the slot has a name.
    m_slots = new QStandardItemModel(GRAPH_SLOTS, 1, this);
    for (int r = 0; r < GRAPH_SLOTS; ++r) {
        auto *item = new QStandardItem(QString::number(r + 1));
        item->setCheckable(true);
        item->setEditable(false);
        item->setEnabled(false);
        item->setCheckState(Qt::Unchecked);
        m_slots->setItem(r, 0, item);
    }
    ui->spectrum_slots->setModel(m_slots);
    ui->spectrum_slots->horizontalHeader()->hide();
    ui->spectrum_slots->verticalHeader()->hide();
    // A few slots in sight, the rest scroll: the tab fits a laptop screen with the console.
    ui->spectrum_slots->setMinimumHeight(3 * ui->spectrum_slots->verticalHeader()->defaultSectionSize() +
                                         2 * ui->spectrum_slots->frameWidth());
    ui->info->verticalHeader()->hide();
    ui->info->horizontalHeader()->setStretchLastSection(true);

    // Slots on one signal run in the order they were connected, so the graph is updated before the
    // info table is filled.
    connect(ui->spectrum_slots, &QTableView::clicked, this, &SpectrumPanel::visibleLayer);
    connect(ui->spectrum_slots, &QTableView::clicked, this, &SpectrumPanel::showSpectrumInfo);
    connect(ui->peak_search_btn, &QPushButton::clicked, this, &SpectrumPanel::peakSearch);
    connect(ui->stab_anal_btn, &QPushButton::clicked, this, &SpectrumPanel::stabAnalysis);
    connect(ui->nuclide_anal_btn, &QPushButton::clicked, this, &SpectrumPanel::nuclideAnalysis);
    connect(ui->clear_peaks_btn, &QPushButton::clicked, this, &SpectrumPanel::clearPeaks);
    connect(ui->change_params_btn, &QPushButton::clicked, this, &SpectrumPanel::changeParams);
    connect(ui->clear_spectrum_btn, &QPushButton::clicked, this, &SpectrumPanel::clearSpectrum);
    connect(ui->average_btn, &QPushButton::clicked, this, &SpectrumPanel::average);
    connect(ui->gauss_btn, &QPushButton::clicked, this, &SpectrumPanel::gauss);
    connect(ui->avg_gauss_btn, &QPushButton::clicked, this, &SpectrumPanel::averageGauss);
    connect(ui->nonlinear_btn, &QPushButton::clicked, this, &SpectrumPanel::nonLinearBg);
    connect(ui->substract_btn, &QPushButton::clicked, this, QOverload<>::of(&SpectrumPanel::subtract));
    connect(ui->strip_non_btn, &QPushButton::clicked, this, &SpectrumPanel::stripNonLinearBg);
    connect(ui->first_derivation_btn, &QPushButton::clicked, this, &SpectrumPanel::derivationOne);
    connect(ui->second_derivation_btn, &QPushButton::clicked, this, &SpectrumPanel::derivationTwo);
    connect(ui->copy_spetrum_btn, &QPushButton::clicked, this, &SpectrumPanel::copySpectrum);
    connect(ui->preferences_btn, &QPushButton::clicked, this, &SpectrumPanel::preferences);

    // The graph gets the spectrum first, because loadedSpectrum reads the parameters of graph slot
    // 0 into the info table.
    if (index != -1 && spectrum) {
        m_graph->showSpectrum(0, spectrum, nullptr);
        loadedSpectrum(0, spectrum->property("label").toString());
    }
    ui->splitter->setSizes({200, 1000});
}

// The Ui object is no QObject and has no parent to delete it; the widgets it points to belong to
// this widget's tree.
SpectrumPanel::~SpectrumPanel() { delete ui; }

// The name is what follows the first blank, so "3 sample A" gives "sample A", and an untouched row
// "3" gives an empty string.
QString SpectrumPanel::slotName(int slot) const
{
    if (!validSlot(slot)) return QString();
    const QString text = m_slots->item(slot)->text();
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : text.mid(blank + 1);
}

// Sets the row before calling the two handlers, since both read its check state. Index 2 with the
// text "sample" becomes the row "3 sample".
void SpectrumPanel::loadedSpectrum(int index, QString text)
{
    // The slot comes from files, drops and dialogs: only the ten rows exist.
    if (!validSlot(index)) return;
    QStandardItem *item = m_slots->item(index);
    item->setCheckState(Qt::Checked);
    item->setEnabled(true);
    item->setText(QString::number(index + 1) + QLatin1Char(' ') + text);
    // An empty name marks the slot as empty. The table has to be cleared here, because
    // showSpectrumInfo returns at a disabled row before it reaches its own clearing.
    if (text.isEmpty()) {
        item->setEnabled(false);
        item->setCheckState(Qt::Unchecked);
        ui->info->clearContents();
    }
    const QModelIndex row = m_slots->index(index, 0);
    visibleLayer(row);
    showSpectrumInfo(row);
}

void SpectrumPanel::loadedSpectrum(int index) { loadedSpectrum(index, QString()); }

// Any check state but Unchecked (0) draws the slot and makes it the graph's current one.
// Unchecking only switches the drawing off and does not pick another current slot here.
void SpectrumPanel::visibleLayer(QModelIndex modelIndex)
{
    const int r = modelIndex.row();
    if (!validSlot(r)) return;
    bool ok = false;
    const int state = m_slots->item(r)->data(Qt::CheckStateRole).toInt(&ok);
    if (ok && state != 0) {
        m_graph->spectEnable(r, 1);
        m_graph->currentSpect = r;
        // A spectrum dragged out of the tab then carries the slot's name.
        if (auto *panel = qobject_cast<SpecPan *>(m_graph->parentWidget())) panel->setLabel(slotName(r));
    } else {
        m_graph->spectEnable(r, 0);
    }
    m_graph->displayGraph();
}

void SpectrumPanel::showSpectrumInfo(QModelIndex modelIndex)
{
    const int r = modelIndex.row();
    if (!validSlot(r)) return;
    // The selection moves before the row is tested, so a disabled or unchecked row becomes the
    // selected slot too, and a slot just cleared stays selected.
    m_selected = r;
    QStandardItem *item = m_slots->item(r);
    if (!item->isEnabled()) return;
    bool ok = false;
    const int state = item->data(Qt::CheckStateRole).toInt(&ok);
    if (!ok || state == 0) {
        ui->info->clearContents();
        return;
    }
    const TGraphSpectrum &t = m_graph->spect[r];
    const QStringList &names = slotFields();
    // One value for each entry of slotFields(), in the same order; the loop below relies on both
    // lists having the same length.
    const QStringList values = {
        QString::asprintf("%lld us", static_cast<long long>(t.liveTime)),
        QString::asprintf("%lld us", static_cast<long long>(t.clockTime)),
        QString::asprintf("%.2f %%", static_cast<double>(t.fwhm)),
        QString::asprintf("%.2f", static_cast<double>(t.a3[0])),
        QString::asprintf("%.2f", static_cast<double>(t.a3[1])),
        QString::asprintf("%.2f", static_cast<double>(t.a3[2])),
        t.neutrons ? QStringLiteral("Yes") : QStringLiteral("No"),
    };
    // The table owns its items and deletes those that are replaced, so refilling it leaks nothing.
    ui->info->setRowCount(names.size());
    for (int i = 0; i < names.size(); ++i) {
        ui->info->setItem(i, 0, new QTableWidgetItem(names.at(i)));
        ui->info->setItem(i, 1, new QTableWidgetItem(values.at(i)));
    }
    ui->info->resizeColumnToContents(0);
}

void SpectrumPanel::clearSpectrum()
{
    const int s = m_selected;
    if (!validSlot(s)) return;
    m_graph->spectClear(s);
    m_graph->displayGraph();
    loadedSpectrum(s, QString());
}

// Only the graph's marks go; m_peaks and m_peak_count keep the last search for peakList() and
// peakCount().
void SpectrumPanel::clearPeaks()
{
    m_graph->spectClearPeaks();
    m_graph->displayGraph();
}

void SpectrumPanel::changeParams()
{
    const int s = m_selected;
    if (!validSlot(s)) return;
    // A reference into the graph's own slot, so accepted edits take effect there directly.
    TGraphSpectrum &t = m_graph->spect[s];

    // Times are whole numbers of the device's unit and pass 2^31 in long
    // measurements, so they are edited as doubles, exact up to 2^53; ranges
    // and decimals are wide enough to show every value as it is.
    const double live = static_cast<double>(t.liveTime), clock = static_cast<double>(t.clockTime);
    const double timeLimit = 9007199254740992.0;
    // The usual limits stretch only for a value outside them: a coefficient of -12.5 gets the
    // range -12.5 to 999, while one of 3 gets 0 to 999.
    auto upper = [](double v, double limit) { return std::max(limit, v); };
    auto lower = [](double v, double limit) { return std::min(limit, v); };
    const QStringList &labels = slotFields();
    ParamsDialog dialog(QStringLiteral("Spectrum params"), QString(), 0, nullptr);
    dialog.addParam(labels.at(0), QVariant(live), lower(live, 0), upper(live, timeLimit), 0)
        ->addParam(labels.at(1), QVariant(clock), lower(clock, 0), upper(clock, timeLimit), 0)
        ->addParam(labels.at(2), QVariant(static_cast<double>(t.fwhm)), lower(t.fwhm, 0), upper(t.fwhm, 999), 2);
    for (int k = 0; k < 3; ++k) {
        const double a = t.a3[k];
        dialog.addParam(labels.at(3 + k), QVariant(a), lower(a, 0), upper(a, 999), 6);
    }
    // Any nonzero flag is offered as 1, "Yes"; a stored 5 stays 5 unless the operator changes this
    // row.
    dialog.addParam(labels.at(6), t.neutrons != 0 ? 1u : 0u,
                    QStringList({QStringLiteral("No"), QStringLiteral("Yes")}));

    // What the editors show before the operator touches them: a row that still
    // shows this afterwards was not edited, and its value stays exactly as it was.
    auto shown = [&dialog](const QString &label) { return dialog.value(label, QString(), QString()); };
    // Taken after the last addParam and before exec, so it holds each row's untouched text.
    QVariantList before;
    for (const QString &l : labels) before << shown(l);

    if (dialog.exec() == QDialog::Accepted) {
        // Without this test, pressing OK would store rounded values: a width of 7.128 is shown
        // with two decimals and would come back as 7.13.
        auto edited = [&](int i) { return shown(labels.at(i)) != before.at(i); };
        if (edited(0)) t.liveTime = std::llround(dialog.value(labels.at(0), QString(), live).toDouble());
        if (edited(1)) t.clockTime = std::llround(dialog.value(labels.at(1), QString(), clock).toDouble());
        if (edited(2)) t.fwhm = dialog.value(labels.at(2), QString(), t.fwhm).toFloat();
        for (int k = 0; k < 3; ++k)
            if (edited(3 + k)) t.a3[k] = dialog.value(labels.at(3 + k), QString(), t.a3[k]).toFloat();
        if (edited(6)) t.neutrons = dialog.value(labels.at(6), QString(), 0).toInt();
    }
    // Runs after a cancel as well. A named slot is ticked, drawn and listed again with its current
    // parameters, while a slot without a name stays marked empty.
    loadedSpectrum(s, slotName(s));
}
