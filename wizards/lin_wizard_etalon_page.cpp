// The linearisation wizard's etalon measurement page.

#include "wizards/lin_wizard.h"

#include "analysis/XP_subr.h"
#include "app/console.h"
#include "deviceui/device_ui.h"
#include "spectrum/picked_file.h"
#include "spectrum/spc_file.h"
#include "spectrum/spec_graph.h"
#include "wizards/measure_helpers.h"

#include <QBuffer>
#include <QColor>
#include <QHideEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTextStream>

#include <algorithm>
#include <limits>

#include "ui_lin_wizard_measure_etalon_page.h"

using namespace wizards_detail;

// The position in this list is the row number everywhere: the table row, the entry of m_spectra
// and calib_list.value(r) must mean the same etalon, so moving a record moves all three.
const QList<MeasureRec> calib_list = {
    {QStringLiteral("Am + Cs + Co"), QStringLiteral("am_cs_co"), 1, 120, 120, true},
    {QStringLiteral("Th"), QStringLiteral("th"), 3, 120, 120, true},
    {QStringLiteral("Ba"), QStringLiteral("ba"), 2, 120, 120, false},
    {QStringLiteral("Ra"), QStringLiteral("ra"), 6, 120, 120, false},
    {QStringLiteral("Eu"), QStringLiteral("eu"), 4, 120, 120, false},
    {QStringLiteral("Ag"), QStringLiteral("ag"), 5, 120, 120, false},
};

namespace {

enum Column { NameColumn = 0, MandatoryColumn = 1, MeasureColumn = 2, SaveColumn = 3, LoadColumn = 4 };

// Size of the stack array in showSpectrum, passed to the search as its limit.
const int kMaxPeaks = 50;

// The progress bar and the graph take int while the sums are 64-bit. 3000000000 comes back as
// 2147483647, where a bare cast would turn it negative.
int clampInt(unsigned long long v)
{
    return static_cast<int>(std::min<unsigned long long>(v, std::numeric_limits<int>::max()));
}

} // namespace

MeasureEtalonPage::MeasureEtalonPage(specGraphWidget *graph, unsigned long long channels, bool testMode)
    : ui(new Ui_LinWizardMeasureEtalonPage),
      // The peak search and the peak assignment read at most 1024 channels.
      channels(std::min<unsigned long long>(channels, LIN_CHANNELS)), graph(graph), testMode(testMode)
{
    ui->setupUi(this);
    ui->meas_progress->hide();
    ui->cancel_meas->hide();

    QTableWidget *t = ui->table;
    for (const MeasureRec &rec : calib_list) {
        const int r = t->rowCount();
        t->insertRow(r);
        t->setItem(r, NameColumn, new QTableWidgetItem(rec.name));
        t->setItem(r, MandatoryColumn,
                   new QTableWidgetItem(rec.mandatory ? QStringLiteral("Yes") : QStringLiteral("No")));
        addRowButtons<MeasureEtalonPage>(t, r, this,
                                         {{MeasureColumn, "Measure", &MeasureEtalonPage::measureEtalon},
                                          {SaveColumn, "Save", &MeasureEtalonPage::saveSpectrum},
                                          {LoadColumn, "Load", &MeasureEtalonPage::loadSpectrum}});
    }
    // The names and captions would be cut at the default width.
    for (int c = 0; c < t->columnCount(); ++c) t->resizeColumnToContents(c);
    // Test mode makes no difference between mandatory and optional rows, as in isComplete(), so
    // the column would mislead.
    if (testMode) t->setColumnHidden(MandatoryColumn, true);
    t->setMinimumWidth(wholeTableWidth(t));
    // New entries hold a null pointer and zero times. The null is the mark of a row without a
    // spectrum that the other methods test for.
    m_spectra.resize(t->rowCount());
    connect(ui->cancel_meas, &QPushButton::clicked, this, &MeasureEtalonPage::measureDone);
    connect(t, &QTableWidget::cellClicked, this, &MeasureEtalonPage::rowSelected);
}

MeasureEtalonPage::~MeasureEtalonPage()
{
    // The vector does not free what its raw pointers refer to. Deleting the null of an empty row
    // does nothing, and the graph is not deleted here.
    for (auto &row : m_spectra) delete row.first;
    delete ui;
}

// Null outside a wizard or inside one of another type, so the callers check the result.
LinWizard *MeasureEtalonPage::linWizard() const { return qobject_cast<LinWizard *>(wizard()); }

// Relies on sender(), so it works only inside a slot started by a button of that column; the
// callers take a row out of range as nothing to do.
int MeasureEtalonPage::rowOfSender(int column) const { return rowOfCellWidget(ui->table, column, sender()); }

// Row 0 gives "am_cs_co_etalon_spect.spc", and "test_am_cs_co_etalon_spect.spc" in test mode.
QString MeasureEtalonPage::defaultFileName(int row) const
{
    QString name = (testMode ? QStringLiteral("test_") : QString()) + calib_list.value(row).fileName +
                   QStringLiteral("_etalon_spect.spc");
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Empties the clicked row, makes it the current one and only then asks the wizard for live
// spectra: spectrumData() drops whatever arrives while current is -1. The row's former counts are
// gone from here on, so a cancel leaves it empty rather than restoring them.
void MeasureEtalonPage::measureEtalon()
{
    if (current != -1) return;
    const int r = rowOfSender(MeasureColumn);
    if (r < 0 || r >= m_spectra.size()) return;
    current = r;
    delete m_spectra[r].first;
    m_spectra[r].first = new QVector<int>(static_cast<int>(channels), 0);
    m_spectra[r].second = SpectrumData();
    received = 0;
    ui->meas_progress->setRange(0, clampInt(calib_list.value(r).duration));
    ui->meas_progress->setValue(0);
    ui->meas_progress->show();
    ui->cancel_meas->show();
    colourRow(ui->table, r, QColor(210, 50, 50));
    if (graph) graph->clearData(specGraphWidget::SPECTRA | specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
    LinWizard *w = linWizard();
    if (w && w->startMeasure()) return;
    // Puts the page back to idle before the message box, whose event loop would otherwise run with
    // a row still marked as measuring. A page without a LinWizard ends up here too.
    finishMeasure(true);
    Console::log(DeviceUI::DEV_LOG, tr("The measurement could not be started."));
    QMessageBox::warning(this, tr("Measure"), tr("The measurement could not be started."));
}

void MeasureEtalonPage::spectrumData(const QVector<int> &counts, int liveTime, int clockTime, float fwhm)
{
    if (current < 0 || current >= m_spectra.size() || !m_spectra[current].first) return;
    auto &row = m_spectra[current];
    // The instruments report 32-bit times; the sums run in 64 bits.
    row.second.liveTime += static_cast<unsigned int>(liveTime);
    // Through unsigned first: a time above 2147483647 arrives as a negative int, and widening that
    // directly would subtract from the sum. -294967296 is added as 4000000000.
    row.second.clockTime += static_cast<unsigned int>(clockTime);
    row.second.fwhm = fwhm;
    addCounts(*row.first, counts);
    ++received;
    if (graph) showSpectrum(*row.first, clampInt(row.second.liveTime));
    const unsigned long long duration = calib_list.value(current).duration;
    // Progress counts spectra, not the live time they carry. With a duration of 120 the 119th
    // moves the bar to 119 and the 120th ends the measurement with its counts kept.
    if (received < duration)
        ui->meas_progress->setValue(clampInt(received));
    else
        finishMeasure(false);
}

// Only the cancel button drops the counts; a call from elsewhere keeps what was summed so far.
void MeasureEtalonPage::measureDone() { finishMeasure(sender() == ui->cancel_meas); }

void MeasureEtalonPage::finishMeasure(bool drop)
{
    // Makes a second end harmless: hideEvent() calls this on every hide of the page, mostly with
    // nothing running. loadSpectrum() has to set current first to get past it.
    if (current == -1) return;
    if (LinWizard *w = linWizard()) w->stopMeasure();
    // Only the counts go. The times and the FWHM stay in the entry until the next measurement or
    // load writes them.
    if (drop && current < m_spectra.size()) {
        delete m_spectra[current].first;
        m_spectra[current].first = nullptr;
    }
    for (int r = 0; r < m_spectra.size(); ++r)
        colourRow(ui->table, r, m_spectra[r].first ? QColor(0, 255, 0) : QColor(255, 255, 255));
    ui->meas_progress->hide();
    ui->cancel_meas->hide();
    current = -1;
    // Must follow the reset of current: the wizard answers by asking isComplete(), which is false
    // while a row is current.
    emit completeChanged();
}

// A spontaneous hide comes from the window system, for instance when the window is minimised, and
// lets the measurement run on.
void MeasureEtalonPage::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous()) finishMeasure(true);
    LinWizardPage::hideEvent(event);
}

bool MeasureEtalonPage::isComplete() const
{
    if (current != -1) return false;
    return rowsComplete(
        m_spectra.size(), testMode, [this](int r) { return m_spectra[r].first != nullptr; },
        [](int r) { return calib_list.value(r).mandatory; });
}

// Clicks are ignored during a measurement, so the graph keeps showing the growing sum.
void MeasureEtalonPage::rowSelected(int row)
{
    if (current != -1 || row < 0 || row >= m_spectra.size() || !m_spectra[row].first) return;
    if (graph) showSpectrum(*m_spectra[row].first, clampInt(m_spectra[row].second.liveTime));
}

void MeasureEtalonPage::showSpectrum(QVector<int> &counts, int liveTime)
{
    LinWizard *w = linWizard();
    if (!graph || !w) return;
    float fwhm = 0;
    w->loadParams(&fwhm, nullptr);
    const int n = counts.size();
    XP_peak peaks[kMaxPeaks];
    // Stays -1 when the search is skipped; setPeaks() then gets a count of 0, which matters
    // because the array is not initialised.
    int found = -1;
    if (n > 0 && n <= XP_MAX_CHANNELS) {
        // The linear coefficient stretches any channel count over the same range: 3 per channel
        // for 1024 channels, 6 for 512.
        const float calib[3] = {0.0f, 3072.0f / static_cast<float>(n), 0.0f};
        // 1024 / n is an integer division: 1024 channels give a width of 220, 512 give 110, and
        // 600 still give 220. Above 1024 the divisor would be 0, so the bound on n has to stay in
        // front of it.
        const float width = 220.0f / static_cast<float>(1024 / n);
        found = XP_search_peaks(counts.constData(), n, width, fwhm, peaks, kMaxPeaks, calib, 0, XP_FLAG_FWHM_CHECK);
    }
    graph->liveData(liveTime, 0, counts, -1);
    graph->setFwhm(fwhm, -1);
    graph->setPeaks(peaks, found > 0 ? static_cast<unsigned long long>(found) : 0ULL);
}

void MeasureEtalonPage::saveSpectrum()
{
    if (current != -1) return;
    const int r = rowOfSender(SaveColumn);
    if (r < 0 || r >= m_spectra.size() || !m_spectra[r].first) return;
    const QString name = askSaveSpectrum(this, defaultFileName(r));
    if (name.isEmpty()) return;
    const QVector<int> &counts = *m_spectra[r].first;
    const SpectrumData &data = m_spectra[r].second;
    SpcSpectrum spc;
    spc.liveTime = data.liveTime;
    spc.clockTime = data.clockTime;
    // Points into the row's vector without copying, so the row must keep its counts until the text
    // is written.
    spc.counts = counts.constData();
    spc.channels = counts.size();
    spc.fwhm = static_cast<double>(data.fwhm);
    // The same scale as in showSpectrum(), 3.0 for 1024 channels; the test avoids a division by
    // zero.
    spc.a[1] = counts.isEmpty() ? 0.0 : 3072.0 / counts.size();
    // The page's own form: the FWHM as measured, in 6 decimals.
    SpcStyle style;
    style.fwhm = SpcStyle::AsIs;
    style.fwhmDecimals = 6;
    style.finalLineEnd = true;
    saveSpectrumText(this, name, [&spc, &style](QTextStream &out) { out << spcText(spc, style); });
}

// Reads and parses the whole file into locals first and touches the row only after both succeed.
void MeasureEtalonPage::loadSpectrum()
{
    if (current != -1) return;
    const int r = rowOfSender(LoadColumn);
    if (r < 0 || r >= m_spectra.size()) return;
    const QString name = askLoadSpectrum(this, defaultFileName(r));
    if (name.isEmpty()) return;
    // No etalon spectrum is larger than its channels' lines; a larger file is not read.
    QByteArray text;
    QString why;
    const PickedRead picked =
        readPickedFile(name, numberFileLimit(kMaxSpectrumChannels + 4), QStringLiteral("a spectrum file"), &text, &why);
    if (picked == PickedRead::Unopened) return;
    if (picked != PickedRead::Read) {
        tellBadFormat(this, name, why);
        return;
    }

    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    EtalonFile read;
    // Starts from the row's present FWHM, which therefore stands if the reader does not set one.
    read.fwhm = m_spectra[r].second.fwhm;
    if (!readEtalonFile(in, &read, &why)) {
        // The row keeps what it had.
        tellBadFormat(this, name, why);
        return;
    }
    setLastSaveLoadDir(name);
    delete m_spectra[r].first;
    m_spectra[r].first = new QVector<int>(read.counts);
    m_spectra[r].second.liveTime = read.liveTime;
    m_spectra[r].second.clockTime = read.clockTime;
    m_spectra[r].second.fwhm = read.fwhm;
    if (graph) showSpectrum(*m_spectra[r].first, clampInt(read.liveTime));
    // Borrows the end of a measurement to recolour the rows and announce the change. It needs a
    // current row for that, and it also calls stopMeasure() although nothing was started.
    current = r;
    finishMeasure(false);
}
