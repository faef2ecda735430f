#include "wizards/histogram_dialog.h"

#include "device/p9_comm.h"
#include "device/p9_protocol.h"
#include "device/spectrum.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

#include "ui_histogram_dialog.h"

namespace {

// More rows than the largest spectrum has channels could never be filled.
const unsigned long long kMaxRows = 16001;
// Live, clock and dead time, total count, spectrum count, sequence number.
const int kSummaryLines = 6;

QString milliseconds(unsigned long long us) { return QString::number(us / 1000) + QStringLiteral(" [ms]"); }

} // namespace

HistogramDialog::HistogramDialog(unsigned long long rows, QWidget *parent) : QDialog(parent), ui(new Ui_HistogramDialog)
{
    ui->setupUi(this);
    const int want = static_cast<int>(std::min(rows, kMaxRows));
    while (ui->table->rowCount() < want) ui->table->insertRow(0);
    while (ui->table->rowCount() > want) ui->table->removeRow(0);
    // The captions whole.
    for (int c = 0; c < ui->table->columnCount(); ++c)
        ui->table->setColumnWidth(c, std::max(ui->table->columnWidth(c), ui->table->horizontalHeader()->sectionSizeHint(c)));
}

HistogramDialog::~HistogramDialog() { delete ui; }

void HistogramDialog::spectrumData(std::shared_ptr<P9_mca_spect> spectrum)
{
    if (!spectrum) return;
    // The record is packed: the counts are copied out before they are read.
    uint16_t counts[P9_SPECTRUM_CHANNELS];
    std::memcpy(counts, spectrum->counts, sizeof counts);
    const uint32_t live = spectrum->live_time;
    const uint32_t clock = spectrum->clock_time;
    updateHistogram(counts, P9_SPECTRUM_CHANNELS, live, clock, deadTime(live, clock), spectrum->total_count, nullptr);
}

void HistogramDialog::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!spectrum) return;
    const QVector<int> &counts = spectrum->data();
    const int sequence = static_cast<int>(spectrum->sequenceNumber());
    updateHistogram(counts.constData(), counts.size(), spectrum->liveTime(), spectrum->clockTime(),
                    spectrum->deadTime(), spectrum->totalCount(), &sequence);
}

template <class T>
void HistogramDialog::updateHistogram(const T *counts, int n, unsigned long long live, unsigned long long clock,
                                      float deadTime, unsigned long long total, const int *sequence)
{
    QTableWidget *t = ui->table;
    const int rows = t->rowCount();
    if (rows == 0) return;
    t->clearContents();
    int row = 0;
    unsigned int sum = 0;
    for (int j = 0; j < n; ++j) {
        const int value = static_cast<int>(counts[j]);
        sum += static_cast<unsigned int>(value);
        if (value == 0 || row >= rows) continue;
        t->setItem(row, 0, new QTableWidgetItem(QString::number(j)));
        t->setItem(row, 1, new QTableWidgetItem(QString::number(value)));
        ++row;
    }

    QTreeWidget *tree = ui->spectrum_summary;
    tree->clear();
    auto add = [tree](const QString &name, const QString &value) {
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{name, value}));
    };
    add(QStringLiteral("Live time"), milliseconds(live));
    add(QStringLiteral("Clock time"), milliseconds(clock));
    add(QStringLiteral("Dead time"), QString::number(static_cast<double>(deadTime), 'f', 2) + QStringLiteral(" [%]"));
    add(QStringLiteral("Total count"), QString::number(total));
    add(QStringLiteral("Spec count"), QString::number(static_cast<int>(sum)));
    if (sequence) add(QStringLiteral("Sequence number"), QString::number(*sequence));
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
    fitSummary();
}

void HistogramDialog::fitSummary()
{
    // The narrow form would hide the values behind a scroll bar: the summary
    // gets the room its lines need, and the dialog grows to give it.
    QTreeWidget *tree = ui->spectrum_summary;
    if (tree->topLevelItemCount() == 0) return;
    const int frame = 2 * tree->frameWidth();
    const int rowHeight = std::max(tree->visualItemRect(tree->topLevelItem(0)).height(), fontMetrics().height());
    const int height = tree->header()->sizeHint().height() + kSummaryLines * rowHeight + frame;
    if (tree->minimumHeight() < height) tree->setMinimumHeight(height);
    // With room for a vertical scroll bar, no horizontal one can take a line's place.
    const int width = tree->columnWidth(0) + tree->columnWidth(1) + frame +
                      tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    if (tree->width() < width)
        resize(this->width() + width - tree->width(), std::max(this->height(), sizeHint().height()));
}
