// The detail views of the assay and identification logs: a click reads the
// record again and shows its spectrum and details.

#include "instruments/bw3x/bw35_data.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "instruments/bw3x/bw35_log_text.h"
#include "instruments/common/storeddata/frame.h"
#include "spectrum/specpan.h"

#include "ui_bw35_data.h"

#include <QStandardItemModel>

#include <cstring>
#include <memory>

namespace {

// Must equal the role under which the log tables store the entry's Id; otherwise rowId would
// return 0 and clicks would report a changed log.
const int kIdRole = Qt::UserRole + 2;

// A detail table on a new model: the columns, and one row of cells per entry.
QStandardItemModel *detailTable(QObject *owner, QTableView *table, const QStringList &columns,
                                const QVector<QStringList> &rows, bool centred)
{
    // The page owns the model. It is also returned, so the ident view can go on to mark cells in
    // it.
    auto *model = new QStandardItemModel(0, columns.size(), owner);
    storeddata::prepareTable(table, model, columns);
    for (int r = 0; r < rows.size(); ++r) {
        storeddata::insertRow(model, r, rows[r]);
        if (centred) storeddata::centreCells(model, r, columns.size());
    }
    // Every table fits its texts, or its numbers would show cut.
    table->resizeColumnsToContents();
    return model;
}

// Counts is a template parameter so that any indexable array will do. It must have at least
// P4_LOG_CHANNELS elements, as the loop does not check its length.
template <class Counts>
std::unique_ptr<TGraphSpectrum> graphSpectrum(uint32_t live, uint32_t clock, const Counts &counts, float a0, float a1,
                                              float a2, float fwhm)
{
    auto s = std::make_unique<TGraphSpectrum>();
    std::memset(s.get(), 0, sizeof *s);
    s->liveTime = live;
    s->clockTime = clock;
    s->channels = P4_LOG_CHANNELS;
    for (int i = 0; i < P4_LOG_CHANNELS; ++i) s->data[i] = counts[i];
    s->a3[0] = a0;
    s->a3[1] = a1;
    s->a3[2] = a2;
    // Stored in hundredths, so 812 becomes 8.12.
    s->fwhm = fwhm / 100.0f;
    return s;
}

// Takes the text of the row's first cell whichever column was clicked: a first cell of 12 gives "
// - ID: 12". A graph whose parent is not a SpecPan is left untagged.
void tagPanel(specGraphWidget *graph, const QModelIndex &index)
{
    if (auto *pan = qobject_cast<SpecPan *>(graph->parent()))
        pan->setProperty("ID item", QStringLiteral(" - ID: ") + index.sibling(index.row(), 0).data().toString());
}

// The Id is stored in column 0 only, so the clicked cell itself may not have it.
uint64_t rowId(const QModelIndex &index) { return index.sibling(index.row(), 0).data(kIdRole).toULongLong(); }

} // namespace

// The index from the table is checked twice: entryOf makes sure it is still in range, and the Id
// comparison that it still means the same record. If index 3 was read as Id 120 and now holds Id
// 124, the click ends with a message and the previous record stays on view.
void BW35Data::onClickAssayLogItem(QModelIndex index)
{
    if (frame->busy()) return;
    int entry, tag;
    if (!entryOf(Assay, ui->assay_ident_table_view, index.row(), &entry, &tag)) return;
    auto e = std::make_unique<P4_assay_log_entry>();
    std::memset(e.get(), 0, sizeof *e);
    if (!p4->getAssayLogEntry(entry, tag, 0, *e) || e->header.id != rowId(index)) {
        Console::log(DeviceUI::DEV_LOG, tr("The assay log has changed since it was read; read it again."));
        return;
    }
    auto s = graphSpectrum(e->live_time, e->clock_time, e->counts, e->a0, e->a1, e->a2, e->fwhm);
    tagPanel(assayIdentGraph, index);
    assayIdentGraph->showSpectrum(0, s.get(), nullptr);

    detailTable(this, ui->assay_information_table, bw35log::assayInformationColumns(), {bw35log::assayInformation(*e)},
                true);
    // The calibration table has three columns with empty headings, and its cells are not centred.
    detailTable(this, ui->assay_calibration_table, {QString(), QString(), QString()}, bw35log::assayCalibration(*e),
                false);
}

// Builds the view from two records: e supplies the peaks and nuclides, s the spectrum and the
// information row. Nothing on the page changes until the Id has been checked.
void BW35Data::onClickIdentLogItem(QModelIndex index)
{
    if (frame->busy()) return;
    int entry, tag;
    if (!entryOf(Ident, ui->assay_ident_table_view, index.row(), &entry, &tag)) return;
    auto e = std::make_unique<P4_ident_log_entry>();
    auto s = std::make_unique<P4_spect_log_entry>();
    std::memset(e.get(), 0, sizeof *e);
    std::memset(s.get(), 0, sizeof *s);
    // The spectrum part first, then the identification; a part that could not be
    // read stays zero, but a record whose Id is another is not this row's.
    p4->getIdentLogEntry(entry, tag, 1, e.get(), s.get());
    // Only this second call decides whether the click goes on; the result of the first is not
    // tested, so a failed spectrum part shows as zeros.
    if (!p4->getIdentLogEntry(entry, tag, 0, e.get(), s.get()) || e->header.id != rowId(index)) {
        Console::log(DeviceUI::DEV_LOG, tr("The ident log has changed since it was read; read it again."));
        return;
    }

    auto peaks = std::make_unique<graph_peaks>();
    // Peaks that no nuclide lists keep an empty name from this.
    std::memset(peaks.get(), 0, sizeof *peaks);
    // np bounds both the copy below and the peak numbers that the nuclides refer to.
    const int np = bw35log::peakCount(*e);
    peaks->count = np;
    for (int i = 0; i < np; ++i) {
        const P4_ident_peak &p = e->peaks[i];
        graph_peak_t &g = peaks->peak[i];
        g.position = p.position;
        g.amplitude = p.amplitude;
        g.fwhm = p.fwhm;
        g.area = p.area;
        g.energy = p.energy;
        g.left = p.left;
        g.right = p.right;
        g.bg_a0 = p.bg_a0;
        g.bg_a1 = p.bg_a1;
    }
    // Each peak carries the name of the (last) nuclide that lists it.
    for (int k = 0; k < bw35log::nuclideCount(*e); ++k) {
        // Only the part before the first space is used: a label "Cs-137 x" would give "Cs-137".
        const QByteArray name = bw35log::nuclideLabel(e->nuclides[k]).section(QLatin1Char(' '), 0, 0).toLatin1();
        for (uint8_t p : e->nuclides[k].peaks)
            if (p < np) {
                // Clearing the whole field first removes the rest of a longer name set by an
                // earlier nuclide. At most GRAPH_PEAK_NAME_SIZE - 1 bytes are copied, so the last
                // byte stays zero and ends the string.
                std::memset(peaks->peak[p].name, 0, GRAPH_PEAK_NAME_SIZE);
                std::memcpy(peaks->peak[p].name, name.constData(), size_t(std::min(name.size(), GRAPH_PEAK_NAME_SIZE - 1)));
            }
    }
    auto g = graphSpectrum(s->live_time, s->clock_time, s->counts, s->a0, s->a1, s->a2, s->fwhm);
    tagPanel(assayIdentGraph, index);
    assayIdentGraph->showSpectrum(0, g.get(), peaks.get());

    detailTable(this, ui->assay_information_table, bw35log::identInformationColumns(), {bw35log::identInformation(*s)},
                true);
    // Row r of this table is peak r, which lets the loop below use a nuclide's peak number as a
    // row number.
    QStandardItemModel *peakModel =
        detailTable(this, ui->assay_calibration_table, bw35log::identPeakColumns(), bw35log::identPeaks(*e), true);
    QVector<QStringList> nuclides;
    for (int k = 0; k < bw35log::nuclideCount(*e); ++k) nuclides.append(bw35log::identNuclide(*e, k));
    detailTable(this, ui->nuclides_table, {tr("Nuclide"), tr("Area"), tr("Amount")}, nuclides, true);

    // The peaks a nuclide lists carry its label and the highlight.
    for (int k = 0; k < bw35log::nuclideCount(*e); ++k) {
        const QString label = bw35log::nuclideLabel(e->nuclides[k]);
        for (uint8_t p : e->nuclides[k].peaks) {
            // 255 is not taken as a peak number, and numbers past the last row are skipped. With 5
            // peaks, 0 to 4 are marked.
            if (p == 255 || p >= peakModel->rowCount()) continue;
            // When two nuclides list the same peak, the later label replaces the earlier one,
            // which agrees with the names on the graph.
            peakModel->setData(peakModel->index(p, 3), label);
            for (int c = 0; c < peakModel->columnCount(); ++c)
                peakModel->setData(peakModel->index(p, c), highlighted_color, Qt::BackgroundRole);
        }
    }
    // detailTable fitted the columns before the labels were put in, so they have to be fitted
    // again.
    ui->assay_calibration_table->resizeColumnsToContents();
}
