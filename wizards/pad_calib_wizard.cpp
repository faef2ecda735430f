/*
 * Runs the pad calibration from the parameter editors to the finished matrix. The wizard copies
 * its members into the editors of page 0 on the first visit, and entering page 1 reads them back,
 * packs the four pad spectra into assay records, solves for the matrix and tests it on the
 * background pad. The deriving class must therefore fill the members before the wizard is shown.
 * Live spectra and start or stop requests only pass through the wizard, between its owner and the
 * measuring page.
 */
#include "wizards/pad_calib_wizard.h"

#include "analysis/assay.h"
#include "device/spectrum.h"
#include "spectrum/program_settings.h"
#include "wizards/measure_helpers.h"

#include <QAbstractButton>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ui_pad_calib_vec_page.h"

using namespace wizards_detail;

// The types must be distinct and lie within 0 to 3: calculate() uses them as indices of the assay
// records, so two rows of one type would overwrite each other.
const QList<MeasureRec> pad_calib_list = {
    {QStringLiteral("K"), QStringLiteral("cal_pad_k"), 0, 600, 600, true},
    {QStringLiteral("U"), QStringLiteral("cal_pad_u"), 1, 600, 600, true},
    {QStringLiteral("Th"), QStringLiteral("cal_pad_th"), 2, 600, 600, true},
    {QStringLiteral("Bg"), QStringLiteral("cal_pad_bg"), 3, 600, 600, true},
};

namespace {

// Rows 0 to 3 of the parameter table are the pads, so the window and background rows follow at 4
// and 5. These must agree with the header labels set in PadMeasurePage's constructor.
const int kPads = 4;
const int kRoiRow = 4;
const int kDeviceBgRow = 5;
const int kCorrColumn = 3;

const double kFloatMax = 3.4028234663852886e38;

const char *const kSizeKey = "PadCalibration/size";

// QString::number writes a "." whatever the locale, which cellValue's toFloat expects. The text is
// also what gets read back: 0.126 is shown as "0.13" and returns as 0.13.
QString twoDecimals(float v) { return QString::number(static_cast<double>(v), 'f', 2); }

// The line edits of a cell: the editor itself, or the two of a window cell.
QList<QLineEdit *> cellEditors(QWidget *cell)
{
    // The order of the list matters to cellValue: in a window cell, index 0 is the low edge and
    // index 1 the high one. A null cell gives an empty list.
    if (auto *edit = qobject_cast<QLineEdit *>(cell)) return {edit};
    QList<QLineEdit *> out;
    if (cell && cell->layout())
        for (int i = 0; i < cell->layout()->count(); ++i)
            if (auto *edit = qobject_cast<QLineEdit *>(cell->layout()->itemAt(i)->widget())) out << edit;
    return out;
}

int32_t clampToInt32(unsigned long long v)
{
    // The comparison is made in 64 bits before narrowing, so 3000000000 becomes 2147483647 and not
    // a negative number.
    return static_cast<int32_t>(std::min<unsigned long long>(v, std::numeric_limits<int32_t>::max()));
}

} // namespace

// --- PadMeasurePage

PadMeasurePage::PadMeasurePage(const QList<MeasureRec> &records)
    : tst::MeasureEtalonPage(records, false), paramTable(new QTableWidget(6, 4))
{
    paramTable->setHorizontalHeaderLabels(
        {QStringLiteral("K"), QStringLiteral("U"), QStringLiteral("Th"), QStringLiteral("Corr")});
    paramTable->setVerticalHeaderLabels({QStringLiteral("K pad"), QStringLiteral("U pad"), QStringLiteral("Th pad"),
                                         QStringLiteral("Bg pad"), QStringLiteral("Rois."),
                                         QStringLiteral("Device bg.")});
    // "Corr" has no meaning for the windows and the device background. These two cells get an
    // inert item and no editor, so isComplete() finds nothing to check in them.
    for (int row : {kRoiRow, kDeviceBgRow}) {
        auto *item = new QTableWidgetItem();
        item->setFlags(Qt::NoItemFlags);
        paramTable->setItem(row, kCorrColumn, item);
    }
    paramTable->horizontalHeader()->setDefaultSectionSize(110);
    paramTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Room for both edges of a window side by side, and for every row and column whole.
    QHeaderView *header = paramTable->horizontalHeader();
    const int edge = paramTable->fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 16;
    // The extra 1 is the spacing between the two editors in setRois. If the sample text is 60
    // pixels wide, edge is 76 and the column grows from 110 to 153.
    for (int c = 0; c < 3; ++c) header->resizeSection(c, std::max(header->sectionSize(c), 2 * edge + 1));
    // Must follow the resizing above, since the minimum width is summed from the column widths.
    paramTable->setMinimumSize(wholeTableWidth(paramTable), wholeTableHeight(paramTable));
    // rowCount() is the first row past those in use, so the table lands below the base page's
    // widgets and spans all their columns.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(paramTable, grid->rowCount(), 0, 1, grid->columnCount());
    resize(sizeHint());
}

QLineEdit *PadMeasurePage::newEditor(double bottom, double top, int decimals, float value)
{
    auto *edit = new QLineEdit();
    auto *validator = new QDoubleValidator(bottom, top, decimals, edit);
    // The texts are written and read in the C locale, whatever the operator's.
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    edit->setText(twoDecimals(value));
    // Connected after setText, so filling the editor does not emit completeChanged; later edits
    // make the wizard ask isComplete() again.
    connect(edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    return edit;
}

void PadMeasurePage::setCell(int row, int column, double bottom, double top, int decimals, float value)
{
    // The table owns the editor and deletes the one it replaces, so pointers to earlier editors
    // must not be kept across a set call.
    paramTable->setCellWidget(row, column, newEditor(bottom, top, decimals, value));
}

float PadMeasurePage::cellValue(int row, int column, int index) const
{
    const QList<QLineEdit *> edits = cellEditors(paramTable->cellWidget(row, column));
    // Covers a cell without editors as well as an index past the last one.
    if (index >= edits.size()) return 0;
    bool ok = false;
    const float v = edits[index]->text().toFloat(&ok);
    return ok ? v : 0.0f;
}

void PadMeasurePage::setQMatrix(float q[][3])
{
    for (int r = 0; r < kPads; ++r)
        for (int c = 0; c < 3; ++c) setCell(r, c, -kFloatMax, kFloatMax, 2, q[r][c]);
}

void PadMeasurePage::setCorrections(float *c)
{
    for (int r = 0; r < kPads; ++r) setCell(r, kCorrColumn, 0, 100, 3, c[r]);
}

void PadMeasurePage::setRois(float *k, float *u, float *th)
{
    float *windows[3] = {k, u, th};
    for (int c = 0; c < 3; ++c) {
        // Two editors share one cell through a layout, which is where cellEditors looks for them.
        // They must be added low edge first, as getRois reads them by index.
        auto *cell = new QWidget();
        auto *row = new QHBoxLayout(cell);
        row->setSpacing(1);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(newEditor(0, 3500, 2, windows[c][0]));
        row->addWidget(newEditor(0, 3500, 2, windows[c][1]));
        paramTable->setCellWidget(kRoiRow, c, cell);
    }
}

void PadMeasurePage::setDeviceBg(float *bg)
{
    for (int c = 0; c < 3; ++c) setCell(kDeviceBgRow, c, -100000, 100000, 2, bg[c]);
}

void PadMeasurePage::getQMatrix(float q[][3])
{
    for (int r = 0; r < kPads; ++r)
        for (int c = 0; c < 3; ++c) q[r][c] = cellValue(r, c);
}

void PadMeasurePage::getCorrections(float *c)
{
    for (int r = 0; r < kPads; ++r) c[r] = cellValue(r, kCorrColumn);
}

void PadMeasurePage::getRois(float *k, float *u, float *th)
{
    float *windows[3] = {k, u, th};
    for (int c = 0; c < 3; ++c) {
        windows[c][0] = cellValue(kRoiRow, c, 0);
        windows[c][1] = cellValue(kRoiRow, c, 1);
    }
}

void PadMeasurePage::getDeviceBg(float *bg)
{
    for (int c = 0; c < 3; ++c) bg[c] = cellValue(kDeviceBgRow, c);
}

bool PadMeasurePage::isComplete() const
{
    // The base class answers for the measurements, including false while one is running; the
    // parameter cells are checked only after that.
    if (!tst::MeasureEtalonPage::isComplete()) return false;
    // A half-typed number would go to the instrument as 0.
    for (int r = 0; r < paramTable->rowCount(); ++r)
        for (int c = 0; c < paramTable->columnCount(); ++c)
            for (QLineEdit *edit : cellEditors(paramTable->cellWidget(r, c)))
                if (!edit->hasAcceptableInput()) return false;
    return true;
}

// --- PadCalibVecPage

PadCalibVecPage::PadCalibVecPage() : ui(new Ui_PadCalibVecPage)
{
    ui->setupUi(this);
    for (QTableWidget *t : {ui->calib_vecs, ui->conc_matrix}) t->setMinimumHeight(wholeTableHeight(t));
}

PadCalibVecPage::~PadCalibVecPage() { delete ui; }

void PadCalibVecPage::setCalibVectors(float *row0, float *row1, float *row2)
{
    const float *rows[3] = {row0, row1, row2};
    // setItem deletes the item it replaces, so the tables can be filled again at each visit to the
    // page.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ui->calib_vecs->setItem(r, c, new QTableWidgetItem(twoDecimals(rows[r][c])));
}

void PadCalibVecPage::setConcMatrix(float m[][3])
{
    for (int r = 0; r < kPads; ++r)
        for (int c = 0; c < 3; ++c) ui->conc_matrix->setItem(r, c, new QTableWidgetItem(twoDecimals(m[r][c])));
}

// --- PadCalibWizard

PadCalibWizard::PadCalibWizard(QWidget *parent) : QWizard(parent)
{
    auto *measure = new PadMeasurePage(pad_calib_list);
    setPage(0, measure);
    setPage(1, new PadCalibVecPage());
    setButtonText(QWizard::CustomButton1, QStringLiteral("Stabilization"));
    setButtonText(QWizard::CustomButton2, QStringLiteral("Save Parameters"));
    setOption(QWizard::HaveCustomButton1, true);
    setOption(QWizard::HaveCustomButton2, true);
    // Restores the size that hideEvent stored, or 600 by 550 on first use.
    resize(ProgramSettings().value(QLatin1String(kSizeKey), QSize(600, 550)).toSize());

    connect(button(QWizard::CustomButton1), &QAbstractButton::clicked, this, &PadCalibWizard::stabilization);
    connect(button(QWizard::CustomButton2), &QAbstractButton::clicked, this, [this] { saveCalibParams(); });
    connect(this, &QWizard::currentIdChanged, this, &PadCalibWizard::currentIdChanged);
    connect(this, &PadCalibWizard::spectrumData, measure, &tst::MeasureEtalonPage::spectrumData);
    // The signal's bool goes straight to setDisabled, so stabilization cannot be started while a
    // pad is being measured and is available again on the stop request.
    connect(measure, &tst::MeasureEtalonPage::measureRequest, button(QWizard::CustomButton1), &QWidget::setDisabled);
    connect(measure, &tst::MeasureEtalonPage::measureRequest, this, &PadCalibWizard::measureRequest);
    connect(measure, &tst::MeasureEtalonPage::showSpectrum, this, &PadCalibWizard::showSpectrum);
}

PadCalibWizard::~PadCalibWizard() = default;

PadMeasurePage *PadCalibWizard::measurePage() const { return qobject_cast<PadMeasurePage *>(page(0)); }

// PadCalibVecPage has no Q_OBJECT macro, so qobject_cast cannot be used for it as it is for the
// measuring page.
PadCalibVecPage *PadCalibWizard::vecPage() const { return dynamic_cast<PadCalibVecPage *>(page(1)); }

void PadCalibWizard::initializePage(int id)
{
    // The values are loaded once, so restarting the wizard does not overwrite what the operator
    // typed. It cannot be done in the constructor, because the deriving class fills the members
    // after that has run.
    if (id != 0 || paramsShown) return;
    PadMeasurePage *p = measurePage();
    if (!p) return;
    paramsShown = true;
    p->setQMatrix(qMatrix);
    p->setCorrections(corrections);
    p->setRois(rois[0], rois[1], rois[2]);
    p->setDeviceBg(deviceBg);
}

void PadCalibWizard::hideEvent(QHideEvent *event)
{
    ProgramSettings().setValue(QLatin1String(kSizeKey), size());
    QWizard::hideEvent(event);
}

void PadCalibWizard::currentIdChanged(int id)
{
    setOption(QWizard::HaveCustomButton1, id != 1);
    setOption(QWizard::HaveCustomButton2, id != 1);
    if (id != 1) return;
    // Runs at each entry to page 1, so going back, changing a parameter or a spectrum and
    // returning gives a new result.
    calibrated = calculate();
    if (PadCalibVecPage *v = vecPage()) {
        v->setSubTitle(calibrated ? QStringLiteral("Press \"Finish\" to upload results to the device.")
                                  : QStringLiteral("Failed to find calibration vectors!"));
    }
}

bool PadCalibWizard::calculate()
{
    PadMeasurePage *p = measurePage();
    PadCalibVecPage *v = vecPage();
    if (!p || !v) return false;
    // The members take the edited values before any check, so they keep them even when the
    // calculation fails.
    p->getQMatrix(qMatrix);
    p->getCorrections(corrections);
    p->getRois(rois[0], rois[1], rois[2]);
    p->getDeviceBg(deviceBg);

    // One assay record per pad, indexed by the pad's type.
    std::vector<int32_t> records(kPads * ASSAY_RECORD_INTS, 0);
    // Records lie one after another in a single vector, so type 2 starts at 2 * ASSAY_RECORD_INTS.
    // The zero fill leaves channels past a shorter spectrum's end at 0.
    auto record = [&records](int type) { return records.data() + type * ASSAY_RECORD_INTS; };
    int types[kPads];
    for (int row = 0; row < kPads; ++row) {
        const std::shared_ptr<Spectrum> s = p->spectrum(row);
        const int type = pad_calib_list[row].type;
        if (!s || type < 0 || type >= kPads) return false;
        const unsigned long long n = s->size();
        const unsigned long long live = s->liveTime();
        // The record holds 1024 counts and 32-bit times; a live time of 0 gives no rates.
        if (n == 0 || n > static_cast<unsigned long long>(kMaxSpectrumChannels)) return false;
        if (live == 0 || live > std::numeric_limits<uint32_t>::max()) return false;
        int32_t *rec = record(type);
        rec[0] = clampToInt32(s->totalCount());
        // A spectrum without this property gives 0.
        rec[1] = static_cast<int32_t>(s->property("pileup").toUInt());
        // The unsigned 32 bits are kept as they are, so a live time above 2147483647 is negative
        // when read as int32_t. The range was checked above, while the clock time below is capped
        // instead.
        rec[2] = static_cast<int32_t>(static_cast<uint32_t>(live));
        rec[3] = static_cast<int32_t>(
            static_cast<uint32_t>(std::min<unsigned long long>(s->clockTime(), std::numeric_limits<uint32_t>::max())));
        rec[4] = static_cast<int32_t>(n);
        std::copy(s->data().constBegin(), s->data().constBegin() + static_cast<int>(n), rec + ASSAY_HEADER_INTS);
        types[row] = type;
    }

    float matrix[3][3];
    if (assay_calib(record(types[0]), record(types[1]), record(types[2]), record(types[3]), ASSAY_RECORD_INTS,
                    &rois[0][0], corrections, qMatrix, &matrix[0][0]) != 0)
        return false;
    // A zero return does not by itself rule out infinities or NaN in the matrix, and these would
    // spread into the assay and the stored vectors.
    for (const float *m = &matrix[0][0]; m != &matrix[0][0] + 9; ++m)
        if (!std::isfinite(*m)) return false;

    float results[7];
    // The background pad is assayed with the new matrix before anything is stored, so a matrix
    // that cannot be used for an assay counts as a failure.
    if (assay_calc(record(types[3]), ASSAY_RECORD_INTS, &rois[0][0], deviceBg, &matrix[0][0], doseCoeffs, results) != 0)
        return false;
    // The K, U and Th values are taken from the even places of the results; the other places are
    // not used here.
    const float A[3] = {results[0], results[2], results[4]};
    float T[kPads][3];
    for (int r = 0; r < kPads; ++r)
        for (int j = 0; j < 3; ++j) T[r][j] = A[j] - corrections[3] * qMatrix[3][j] + corrections[j] * qMatrix[r][j];

    // Reached only when both assay calls succeeded. After a failure calibVectors still holds its
    // earlier content, so `calibrated` must be checked before using it.
    std::copy(&matrix[0][0], &matrix[0][0] + 9, &calibVectors[0][0]);
    v->setCalibVectors(calibVectors[0], calibVectors[1], calibVectors[2]);
    v->setConcMatrix(T);
    return true;
}
