/*
 * Forwards the slots of the stored-data page to the operations object d, passing the log each
 * button or table belongs to. The subclass's constructor sets d, and the slots use it without a
 * null check, so none may run earlier. Deletes and table clicks pass through small helpers first,
 * while the spectrum export and the stabilisation texts are static and need no page.
 */
#include "instruments/vn16/vn_data.h"

#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/vn16/vn16_records.h"

#include <QShowEvent>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using storeddata::StoredDataFrame;

VNData::VNData() : QWidget(nullptr) {}

VNData::~VNData() = default;

StoredDataFrame *VNData::frame() const { return d->dataFrame(); }

// The counts and coefficients may lie unaligned inside a packed record.
bool VNData::saveSpectrum(StoredDataFrame *frame, const QString &fileName, quint64 clockTime, quint64 liveTime,
                          const uint *spect, int channels, float fwhm, const float *a3, QString *error)
{
    // A null spectrum or a negative channel count gives a spectrum of no channels.
    const int n = spect ? std::max(channels, 0) : 0;
    // The extra element keeps data() a valid pointer even when there are no channels to copy.
    std::vector<int32_t> counts(size_t(n) + 1, 0);
    if (n) std::memcpy(counts.data(), spect, sizeof(int32_t) * size_t(n));
    float a[3] = {0, 0, 0};
    // Without coefficients the three stay zero.
    if (a3) std::memcpy(a, a3, sizeof a);
    exports::SpcSpectrum s;
    s.liveTime = liveTime;
    s.clockTime = clockTime;
    s.counts = counts.data();
    s.channels = n;
    // Passed on still in hundredths; the division is left to the writer, as the style below asks.
    s.fwhm = double(fwhm);
    for (int i = 0; i < 3; ++i) s.a[i] = double(a[i]);
    exports::SpcStyle style;
    style.fwhm = exports::SpcStyle::AlwaysDivide;
    style.finalLineEnd = true;
    // The counts were copied bit for bit into signed integers, so a count of 3000000000 is held as
    // -1294967296; this flag has them taken as unsigned again.
    style.unsignedCounts = true;
    return storeddata::writeSpc(frame, fileName, s, style, error);
}

void VNData::stabResults(int entryResult, int entryPattern, QString &results, QString &pattern)
{
    vn16records::stabResults(entryResult, entryPattern, results, pattern);
}

void VNData::showEvent(QShowEvent *event)
{
    d->shown();
    QWidget::showEvent(event);
}

void VNData::tabSwitched(int page) { d->tabSwitched(page); }
void VNData::identDetailedView(int row) { d->view(Log::Identify, row); }
void VNData::assayDetailedView(int row) { d->view(Log::Assay, row); }
void VNData::surveyDetailedView(int row) { d->view(Log::Survey, row); }
void VNData::cleanDataIdentify() { d->clean(Log::Identify); }
void VNData::cleanDataAssay() { d->clean(Log::Assay); }
void VNData::cleanDataSurvey() { d->clean(Log::Survey); }
void VNData::cleanDataLogs() { d->clean(Log::Logs); }
void VNData::cleanDataStab() { d->clean(Log::Stab); }
void VNData::deleteItem(QTableView *table, int type) { d->deleteItem(table, type); }
void VNData::deleteAllItems(QTableView *table, int type) { d->deleteAllItems(table, type); }

// The operations object supplies both the table and the list number, so the two cannot be
// mismatched by a caller.
void VNData::deleteOne(Log log) { deleteItem(d->table(log), d->list(log)); }
void VNData::deleteAll(Log log) { deleteAllItems(d->table(log), d->list(log)); }

void VNData::clicked(Log log, const QModelIndex &index)
{
    // Selecting a row by mouse sends a selection change and then a click. The check drops that
    // second signal, so the record is not shown twice, while a later click on the same row can
    // show it again.
    if (d->clickWanted(log, index.row())) d->view(log, index.row());
}

// These names follow Qt's on_object_signal pattern, so they have to match the object names in the
// form.
void VNData::on_btn_read_ident_clicked() { d->read(Log::Identify); }
void VNData::on_btn_save_ident_clicked() { d->save(Log::Identify); }
void VNData::on_btn_delete_ident_clicked() { deleteOne(Log::Identify); }
void VNData::on_btn_delete_all_ident_clicked() { deleteAll(Log::Identify); }
void VNData::on_table_ident_records_clicked(QModelIndex index) { clicked(Log::Identify, index); }

void VNData::on_btn_read_assay_clicked() { d->read(Log::Assay); }
void VNData::on_btn_save_assay_clicked() { d->save(Log::Assay); }
void VNData::on_btn_delete_assay_clicked() { deleteOne(Log::Assay); }
void VNData::on_btn_delete_all_assay_clicked() { deleteAll(Log::Assay); }
void VNData::on_table_assay_records_clicked(QModelIndex index) { clicked(Log::Assay, index); }

void VNData::on_btn_read_survey_clicked() { d->read(Log::Survey); }
void VNData::on_btn_save_survey_clicked() { d->save(Log::Survey); }
void VNData::on_btn_delete_survey_clicked() { deleteOne(Log::Survey); }
void VNData::on_btn_delete_all_survey_clicked() { deleteAll(Log::Survey); }
void VNData::on_table_survey_records_clicked(QModelIndex index) { clicked(Log::Survey, index); }

void VNData::on_btn_read_stab_clicked() { d->read(Log::Stab); }
void VNData::on_btn_save_stab_clicked() { d->save(Log::Stab); }
void VNData::on_btn_delete_stab_clicked() { deleteOne(Log::Stab); }
void VNData::on_btn_delete_all_stab_clicked() { deleteAll(Log::Stab); }
void VNData::on_table_stab_records_clicked(QModelIndex index) { clicked(Log::Stab, index); }

// Calibrations, like the system log below, have no table click slot, as neither has a detail pane.
void VNData::on_btn_read_calib_clicked() { d->read(Log::Calib); }
void VNData::on_btn_save_calib_clicked() { d->save(Log::Calib); }
void VNData::on_btn_delete_calib_clicked() { deleteOne(Log::Calib); }
void VNData::on_btn_delete_all_calib_clicked() { deleteAll(Log::Calib); }

void VNData::on_btn_read_logs_clicked() { d->read(Log::Logs); }
void VNData::on_btn_save_logs_clicked() { d->save(Log::Logs); }
void VNData::on_btn_delete_logs_clicked() { deleteOne(Log::Logs); }
void VNData::on_btn_delete_all_logs_clicked() { deleteAll(Log::Logs); }
