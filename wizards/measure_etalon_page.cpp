/*
 * Runs a table of etalon measurements in which each row gathers one Spectrum, summed from live
 * spectra or loaded from a file. The page does not drive the instrument itself: it emits
 * measureRequest(true), expects live spectra through spectrumData() until the row's time is
 * reached, and emits measureRequest(false) at the end. The row being measured is kept in current,
 * -1 when idle, and a null entry in spectra means an empty row. Loading ends through the same
 * finishMeasure() as measuring, so colours, buttons and completeness are updated in one place.
 */
#include "wizards/measure_etalon_page.h"

#include "device/spectrum.h"
#include "spectrum/picked_file.h"
#include "spectrum/simple_spectrum_serializer.h"
#include "wizards/measure_helpers.h"

#include <QColor>
#include <QFile>
#include <QHideEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextStream>

#include <algorithm>

#include "ui_measure_etalon_page.h"

using namespace wizards_detail;

namespace tst {

namespace {

const int kMaxMeasureTime = 36000;

} // namespace

// Rows are added in the order of records, so one index serves the table, records and spectra. The
// loop reads the member, which the parameter of the same name hides.
MeasureEtalonPage::MeasureEtalonPage(const QList<MeasureRec> &records, bool testMode)
    : ui(new Ui_MeasureEtalonPage), records(records), testMode(testMode)
{
    ui->setupUi(this);
    ui->meas_progress->hide();
    ui->cancel_meas->hide();

    QTableWidget *t = ui->table;
    for (const MeasureRec &rec : this->records) {
        const int r = t->rowCount();
        t->insertRow(r);
        t->setItem(r, MeasureType, new QTableWidgetItem(rec.name));
        t->setItem(r, Mandatory, new QTableWidgetItem(rec.mandatory ? QStringLiteral("Yes") : QStringLiteral("No")));
        // An item behind the spin box too, so that every cell of the row can be coloured.
        t->setItem(r, MeasureTime, new QTableWidgetItem());
        auto *spin = new QSpinBox();
        // Has to come before setValue(): a new spin box ends at 99 and would cut a time of 120 to
        // that.
        spin->setRange(0, kMaxMeasureTime);
        const unsigned long long seconds = testMode ? rec.testDuration : rec.duration;
        // Limited while still 64-bit, so that a huge duration becomes 36000 instead of being
        // mangled by the cast.
        spin->setValue(static_cast<int>(std::min<unsigned long long>(seconds, kMaxMeasureTime)));
        t->setCellWidget(r, MeasureTime, spin);
        addRowButtons<MeasureEtalonPage>(t, r, this,
                                         {{Measure, "Measure", &MeasureEtalonPage::measureEtalon},
                                          {Save, "Save", &MeasureEtalonPage::saveSpectrum},
                                          {Load, "Load", &MeasureEtalonPage::loadSpectrum}});
    }
    // The names and captions would be cut at the default width.
    for (int c : {MeasureType, Mandatory, MeasureTime}) t->resizeColumnToContents(c);
    t->setMinimumWidth(wholeTableWidth(t));
    spectra.resize(t->rowCount());
    connect(ui->cancel_meas, &QPushButton::clicked, this, &MeasureEtalonPage::measureDone);
    connect(t, &QTableWidget::cellClicked, this, &MeasureEtalonPage::rowSelected);
}

MeasureEtalonPage::~MeasureEtalonPage() { delete ui; }

// Null for a row out of range as well as for an empty one. The result shares the row's object, so
// a caller sees a running sum grow.
std::shared_ptr<Spectrum> MeasureEtalonPage::spectrum(unsigned long long n) const
{
    // Compared before narrowing: 4294967296 cast to int first would pass for row 0.
    if (n >= static_cast<unsigned long long>(spectra.size())) return nullptr;
    return spectra[static_cast<int>(n)];
}

int MeasureEtalonPage::rowOfSender(int column) const { return rowOfCellWidget(ui->table, column, sender()); }

int MeasureEtalonPage::measureTime(int row) const
{
    auto *spin = qobject_cast<QSpinBox *>(ui->table->cellWidget(row, MeasureTime));
    return spin ? spin->value() : 0;
}

// Reaches the widgets set into cells, the buttons and the spin boxes. Plain cells still take
// clicks, which rowSelected() ignores while measuring, and the cancel button lies outside the
// table and stays usable.
void MeasureEtalonPage::enableAllTableWidgets(bool enable)
{
    for (int r = 0; r < ui->table->rowCount(); ++r)
        for (int c = 0; c < ui->table->columnCount(); ++c)
            if (QWidget *w = ui->table->cellWidget(r, c)) w->setEnabled(enable);
}

void MeasureEtalonPage::setColumn(ColumnId column, bool visible)
{
    if (column < MeasureType || column > Load) return;
    ui->table->setColumnHidden(column, !visible);
}

void MeasureEtalonPage::measureEtalon()
{
    if (current != -1) return;
    const int r = rowOfSender(Measure);
    if (r < 0 || r >= spectra.size()) return;
    current = r;
    received = 0;
    // A new object rather than a cleared one: whoever still holds the row's former spectrum keeps
    // it unchanged.
    spectra[r] = std::make_shared<Spectrum>(0);
    ui->meas_progress->setRange(0, measureTime(r));
    ui->meas_progress->setValue(0);
    ui->meas_progress->show();
    ui->cancel_meas->show();
    colourRow(ui->table, r, QColor(210, 50, 50));
    enableAllTableWidgets(false);
    // Comes last because the owner may deliver spectra from within the signal, and spectrumData()
    // needs current and the row's object in place.
    emit measureRequest(true);
}

void MeasureEtalonPage::spectrumData(std::shared_ptr<Spectrum> s)
{
    if (current < 0 || current >= spectra.size() || !s) return;
    // This copy keeps the sum alive if a receiver of showSpectrum ends the measurement and the row
    // lets go of it.
    const std::shared_ptr<Spectrum> acc = spectra[current];
    if (!acc) return;
    // A new channel count restarts the channel sums; the times keep adding up.
    if (acc->size() != s->size()) acc->setData(QVector<int>(static_cast<int>(s->size()), 0));
    *acc += *s;
    // The sum takes the resolution the instrument reported last, as the etalon files carry it.
    acc->setFwhmCs137(s->fwhmCs137());
    ++received;
    emit showSpectrum(acc);
    // The owner may have ended the measurement while drawing.
    if (current == -1) return;
    // The limit is read from the spin box each time, which is disabled while measuring and so
    // cannot move. A time of 0 ends the measurement with the first spectrum, since 1 < 0 fails.
    if (received < static_cast<unsigned long long>(measureTime(current)))
        ui->meas_progress->setValue(static_cast<int>(received));
    else
        finishMeasure(false);
}

void MeasureEtalonPage::measureDone() { finishMeasure(sender() == ui->cancel_meas); }

void MeasureEtalonPage::finishMeasure(bool drop)
{
    if (current == -1) return;
    // Sent after a load too, so the owner has to accept a stop without a start before it.
    emit measureRequest(false);
    // Gives up only the page's share; other holders keep the partial sum.
    if (drop && current < spectra.size()) spectra[current].reset();
    for (int r = 0; r < spectra.size(); ++r)
        colourRow(ui->table, r, spectra[r] ? QColor(0, 255, 0) : QColor(255, 255, 255));
    ui->meas_progress->hide();
    ui->cancel_meas->hide();
    enableAllTableWidgets(true);
    // Reset before completeChanged, because isComplete() refuses while a row is current.
    current = -1;
    emit completeChanged();
}

void MeasureEtalonPage::hideEvent(QHideEvent *event)
{
    // Leaving the page cancels and drops the running row, while a minimised window goes on
    // measuring. With nothing running the call returns at once.
    if (!event->spontaneous()) finishMeasure(true);
    QWizardPage::hideEvent(event);
}

bool MeasureEtalonPage::isComplete() const
{
    if (current != -1) return false;
    return rowsComplete(
        spectra.size(), testMode, [this](int r) { return spectra[r] != nullptr; },
        [this](int r) { return r < records.size() && records[r].mandatory; });
}

void MeasureEtalonPage::rowSelected(int row)
{
    if (current != -1 || row < 0 || row >= spectra.size()) return;
    if (spectra[row]) emit showSpectrum(spectra[row]);
}

void MeasureEtalonPage::saveSpectrum()
{
    if (current != -1) return;
    const int r = rowOfSender(Save);
    if (r < 0 || r >= spectra.size() || !spectra[r]) return;
    const QString name = askSaveSpectrum(this, records[r].fileName);
    if (name.isEmpty()) return;
    const std::shared_ptr<Spectrum> s = spectra[r];
    saveSpectrumText(this, name, [&s](QTextStream &out) { out << SimpleSpectrumSerializer(s); });
}

// A file that is refused unread, or read with an unusable channel count, leaves the row alone; one
// that fails to parse empties it. Only an accepted file changes the remembered directory.
void MeasureEtalonPage::loadSpectrum()
{
    if (current != -1) return;
    const int r = rowOfSender(Load);
    if (r < 0 || r >= spectra.size()) return;
    const QString name = askLoadSpectrum(this, records[r].fileName);
    if (name.isEmpty()) return;
    // Through the gate: no file larger than the channels' lines a page can take is read.
    auto read = std::make_shared<Spectrum>(0);
    SimpleSpectrumSerializer serializer(read);
    QString why;
    const PickedRead picked = serializer.readPicked(name, kMaxSpectrumChannels, &why);
    if (picked == PickedRead::Unopened || picked == PickedRead::NotAFile) {
        tellPickedRefusal(this, QStringLiteral("Spectrum load error"),
                          QStringLiteral("Failed to load spectrum from file \"") + name + QLatin1Char('"'), why);
        return;
    }
    if (picked == PickedRead::TooLarge) {
        // Nothing of it was read: the row keeps what it had.
        tellBadFormat(this, name, why);
        return;
    }
    if (!serializer.isOk()) {
        spectra[r].reset();
        colourRow(ui->table, r, QColor(255, 255, 255));
        // The lost spectrum may have been a mandatory one, so the wizard has to ask isComplete()
        // again.
        emit completeChanged();
        tellBadFormat(this, name, why);
        return;
    }
    if (read->size() == 0 || read->size() > static_cast<unsigned long long>(kMaxSpectrumChannels)) {
        // A spectrum nothing downstream can take: the row keeps what it had.
        tellBadFormat(this, name);
        return;
    }
    // The row's object is reused, so that whoever holds it sees the new spectrum.
    if (spectra[r]) {
        spectra[r]->clear();
        *spectra[r] = *read;
    } else {
        spectra[r] = read;
    }
    setLastSaveLoadDir(name);
    emit showSpectrum(spectra[r]);
    // finishMeasure() returns at once without a current row; set here, it turns the row green and
    // reports the change.
    current = r;
    finishMeasure(false);
}

} // namespace tst
