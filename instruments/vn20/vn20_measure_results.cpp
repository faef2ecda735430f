/*
 * Packs a spectrum into the integer record that assay_calc takes, applies the coefficients in
 * m_params and shows the results as text in a four-row table. The row texts are the only place the
 * results are kept, and assay_results later joins them into one line. statusChanged drives the
 * stabilisation label independently of the assay, while setCS137Mode decides which units and rows
 * later calls of refresh write.
 */
#include "instruments/vn20/vn20_measure_results.h"

#include "analysis/assay.h"
#include "analysis/dose.h"
#include "device/spectrum.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QTableWidgetItem>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "ui_vn20_measure_results.h"

namespace {

enum Row { RowK = 0, RowU = 1, RowTh = 2, RowDose = 3, Rows = 4 };

const char *const kNA = "N/A";
// A clock time up to this many seconds gives no result.
const double kShortestClock = 29.0;

QString twoDecimals(float v) { return QString::number(double(v), 'f', 2); }

int32_t clampInt32(unsigned long long v) { return int32_t(std::min<unsigned long long>(v, INT32_MAX)); }

} // namespace

VN20MeasureResults::VN20MeasureResults(const P10_params &params, QWidget *parent)
    : QWidget(parent), ui(new Ui_MeasureResults), m_params(params)
{
    ui->setupUi(this);
    QTableWidget *t = ui->measure_summary;
    QFont font = t->font();
    font.setBold(true);
    font.setPointSize(14);
    for (int r = 0; r < Rows; ++r) {
        auto *item = new QTableWidgetItem(QString::fromLatin1(kNA));
        item->setFont(font);
        item->setForeground(QColor(0, 0, 128));
        item->setTextAlignment(Qt::AlignCenter);
        // Leaving out the editable flag makes the cells read-only. Every row gets its item here
        // because setRow only changes existing items and creates none.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        t->setItem(r, 0, item);
    }
    t->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Until the instrument said how it stands, the label says nothing of it.
    ui->stab_label->setText(QString::fromLatin1(kNA));
}

VN20MeasureResults::~VN20MeasureResults() { delete ui; }

// The rows keep their old results until the next refresh, which is the first to use the new
// record.
void VN20MeasureResults::devParamsChanged(const P10_params &params) { m_params = params; }

QString VN20MeasureResults::rowText(int row) const
{
    const QTableWidgetItem *item = ui->measure_summary->item(row, 0);
    return item ? item->text() : QString();
}

QString VN20MeasureResults::stabilisationText() const { return ui->stab_label->text(); }

void VN20MeasureResults::setRow(int row, const QString &text)
{
    if (QTableWidgetItem *item = ui->measure_summary->item(row, 0)) item->setText(text);
}

void VN20MeasureResults::setAll(const QString &text)
{
    for (int r = 0; r < Rows; ++r) setRow(r, text);
}

void VN20MeasureResults::refresh(const Spectrum &spectrum)
{
    const QVector<int> &counts = spectrum.data();
    const int n = counts.size();
    // The clock time is in microseconds: 29000000 still gives no result, 29000001 does. The
    // channel count is checked here because it later sets how far the record is filled.
    if (double(spectrum.clockTime()) / 1000000.0 <= kShortestClock || spectrum.liveTime() == 0 || n < 1 ||
        n > ASSAY_MAX_CHANNELS) {
        setAll(QString::fromLatin1(kNA));
        return;
    }
    // The record carries 32-bit times: a longer sum goes in with its counts and
    // times divided alike, which keeps every rate.
    unsigned long long live = spectrum.liveTime(), clock = spectrum.clockTime();
    // Times up to 4294967294 microseconds, about 71 minutes, give a divisor of 1. Two hours are
    // 7200000000, which gives 1 + 1 = 2 and a stored time of 3600000000, within 32 bits.
    const unsigned long long divisor = std::max(live, clock) / UINT32_MAX + 1;
    std::vector<int32_t> record(ASSAY_RECORD_INTS, 0);
    record[0] = clampInt32(spectrum.totalCount() / divisor);
    // The times are stored as unsigned bit patterns in signed fields: 3600000000 goes in as a
    // negative int32_t, so these two fields have to be read back as unsigned. The counts are truly
    // signed and are clamped or rounded instead.
    record[2] = int32_t(uint32_t(live / divisor));
    record[3] = int32_t(uint32_t(clock / divisor));
    record[4] = n;
    for (int i = 0; i < n; ++i)
        record[size_t(ASSAY_HEADER_INTS + i)] = int32_t(std::llround(double(counts[i]) / double(divisor)));

    float result[7] = {};
    assay_calc(record.data(), ASSAY_RECORD_INTS, m_params.conc_rois, m_params.dev_bg, m_params.cal_vect,
               m_params.dose_coef, result);
    // Computed in both modes, but Cs-137 mode returns before the dose row is written, so that
    // hidden row keeps its earlier text.
    const float dose = dose_conv(result[6], DOSE_SIEVERT);
    if (m_cs137) {
        const QString unit = QStringLiteral(" Bq/l");
        setRow(RowK, twoDecimals(result[0]) + unit);
        setRow(RowU, twoDecimals(result[2]) + unit);
        setRow(RowTh, twoDecimals(result[4]) + unit);
        return;
    }
    setRow(RowK, twoDecimals(result[0]) + QLatin1Char('%'));
    setRow(RowU, twoDecimals(result[2]) + QStringLiteral(" ppm"));
    setRow(RowTh, twoDecimals(result[4]) + QStringLiteral(" ppm"));
    setRow(RowDose, twoDecimals(dose) + QStringLiteral(" \u03bcSv/h"));
}

void VN20MeasureResults::statusChanged(const P10_status &status)
{
    const bool stabilised = status.stab_flags & P10_STAB_STABILISED;
    ui->stab_label->setText(stabilised ? QStringLiteral("STABILIZED") : QStringLiteral("NOT STABILIZED!"));
    const QColor colour(stabilised ? "limegreen" : "darkred");
    QPalette p = ui->stab_label->palette();
    // All three colour groups are set, so the label keeps its colour when the window loses focus
    // or is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setBrush(g, QPalette::Text, QBrush(colour));
        p.setBrush(g, QPalette::WindowText, QBrush(colour));
    }
    ui->stab_label->setPalette(p);
}

void VN20MeasureResults::setCS137Mode(bool on)
{
    if (on) {
        ui->measure_summary->setRowHidden(RowDose, true);
        if (QTableWidgetItem *h = ui->measure_summary->verticalHeaderItem(RowTh)) h->setText(QStringLiteral("Cs-137"));
    }
    m_cs137 = on;
}

QString VN20MeasureResults::assay_results() const
{
    if (m_cs137) return QStringLiteral("K %1 U %2 Cs-137 %3").arg(rowText(RowK), rowText(RowU), rowText(RowTh));
    // The four texts go in with one arg call, which replaces all markers in a single pass: the
    // percent sign that the K text ends with cannot be taken for a marker, as it could be in
    // chained calls.
    return QStringLiteral("K %1 U %2 Th %3 Dose rate %4")
        .arg(rowText(RowK), rowText(RowU), rowText(RowTh), rowText(RowDose));
}
