// The record tabs of the PL-2 stored-data page: what each list shows, views in
// detail and exports, on the page's common procedures.
#include "instruments/pl2/pl2_data.h"

#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/common/storeddata/settling.h"
#include "instruments/common/storeddata/texts.h"
#include "instruments/pl2/pl2_records.h"
#include "protocols/p11_protocol.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "spectrum/stabilization_log_serializer.h"
#include "spectrum/xml.h"
#include "ui_pl2_data.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelection>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>

#include <cstddef>
#include <cstring>
#include <memory>

using storeddata::RecordStore;
using storeddata::StoredDataFrame;

namespace {

// Counts all tries, the first one included: fetchStab() downloads an entry at most three times,
// with two pumps of the event loop between them.
const int kStabTries = 3;

// Gives a heap object with all its bytes zero, padding included. T must be a plain struct: memset
// over a type with constructors, virtual methods or Qt members would destroy its state. The
// zeroing matters because new T alone leaves the fields of such a struct unset.
template <class T>
std::unique_ptr<T> zeroed()
{
    std::unique_ptr<T> p(new T);
    std::memset(p.get(), 0, sizeof(T));
    return p;
}

// A record of the page's buffers as its struct.
template <class T>
std::unique_ptr<T> recordAs(const char *bytes)
{
    // The copy gives the record proper alignment and type, which a cast of the raw buffer would
    // not promise. The caller must pass at least sizeof(T) bytes, because nothing here checks the
    // length. The copy is not wiped when freed, so records with a password are not read through
    // this.
    std::unique_ptr<T> p = zeroed<T>();
    std::memcpy(p.get(), bytes, sizeof(T));
    return p;
}

// The 32-bit field at an offset of a record's bytes.
uint32_t wordAt(const char *bytes, size_t offset)
{
    // memcpy lets the offset be unaligned. The value is taken in the byte order of the host,
    // without conversion.
    uint32_t v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

// A user record that takes its password with it when it goes.
struct UserRecord {
    // Used wherever a user is read for more than its table row. The destructor runs on early
    // returns too, so no exit path needs its own wipe.
    P11_users_entry u;
    UserRecord() { std::memset(&u, 0, sizeof u); }
    ~UserRecord() { P11_wipe_user(&u); }
    // A copy would be a second password in memory with its own lifetime, so the record can only be
    // passed by pointer or held in a unique_ptr.
    UserRecord(const UserRecord &) = delete;
    UserRecord &operator=(const UserRecord &) = delete;
};

// The "Date" and "Time" cells of a record whose time is at `offset`.
std::function<QStringList(int, const char *)> dateTimeCells(size_t offset)
{
    // The offset is captured by value, so the function can outlive this call and be stored in a
    // Tab. It reads the time straight from the raw bytes and ignores the id.
    return [offset](int, const char *r) {
        const uint32_t time = wordAt(r, offset);
        return QStringList{PL2Data::dateCell(time), PL2Data::timeCell(time)};
    };
}

// Fits Tab::wipe, which hands over the raw buffer. The buffer must therefore be at least one whole
// P11_users_entry, as usersTab() sets with recordSize.
void wipeUser(char *record) { P11_wipe_user(reinterpret_cast<P11_users_entry *>(record)); }

QString cannotWrite(const QString &path) { return PL2Data::tr("Could not write the file %1.").arg(QDir::toNativeSeparators(path)); }

} // namespace

// ---- Shared pieces of the detail views ---------------------------------------------------

bool PL2Data::fetchRow(QTableView *table, int row, int kind, void *record, int size, const QString &what)
{
    // A row without an id returns false without a message, while a download that fails is reported
    // with its id. Callers just return on false, before they have touched any view.
    bool ok = false;
    const int id = storeddata::rowId(modelOf(table), row, &ok);
    if (!ok) return false;
    if (m_frame->fetch(kind, id, record, size)) return true;
    StoredDataFrame::say(tr("The %1 %2 did not arrive whole; the view is unchanged.").arg(what).arg(id));
    return false;
}

void PL2Data::selectionShows(QTableView *table, void (PL2Data::*detail)(int))
{
    // An empty selection gives -1 through the default of value(), so clearing the list shows
    // nothing and leaves the remembered row alone. With several rows selected, the first one is
    // shown.
    const int row = storeddata::selectedRows(table).value(0, -1);
    if (row < 0) return;
    // One pair of fields serves all the record lists, so the table has to be remembered along with
    // the row: row 4 of the surveys must not swallow a click on row 4 of the alarms.
    m_selection_table = table;
    m_selection_row = row;
    (this->*detail)(row);
}

void PL2Data::clickShows(QTableView *table, const QModelIndex &index, void (PL2Data::*detail)(int))
{
    if (!index.isValid()) return;
    // The remembered row is good for one click. Pressing on row 4 changes the selection, which
    // shows it and stores 4; the click that follows matches, clears the memory and returns. A
    // second click on row 4 changes no selection, finds -1 and downloads the row again.
    const bool shown = m_selection_table == table && m_selection_row == index.row();
    m_selection_table = nullptr;
    m_selection_row = -1;
    // The press that made this click selected the row and showed it already.
    if (shown) return;
    (this->*detail)(index.row());
}

void PL2Data::fillTable(QTableView *table, const QList<QStringList> &rows)
{
    // A table without a model is left as it is. Passing an empty list of rows is a normal call:
    // identSpectDetail() does so when an identification has no metadata.
    QAbstractItemModel *m = modelOf(table);
    if (!m) return;
    storeddata::fillTable(m, table, rows);
    table->horizontalHeader()->setStretchLastSection(true);
}

void PL2Data::showSpectrum(SpecPan *panel, int index_1024, int index_256, const P11_identify_entry *e)
{
    // Both blocks go through one zeroed TGraphSpectrum, first the 256 channels, then the 1024.
    // Without a panel or a record nothing is drawn.
    if (!panel || !e) return;
    std::unique_ptr<TGraphSpectrum> g = zeroed<TGraphSpectrum>();
    g->liveTime = e->live_time_256;
    g->clockTime = e->clock_time_256;
    g->channels = 256;
    for (int i = 0; i < 256; ++i) g->data[i] = int32_t(e->counts_256[i]);
    // Copies as many bytes as the graph's a3 holds, so the calibration fields of the record must
    // keep the same size and layout as a3. A change of either struct breaks this without a compile
    // error.
    std::memcpy(g->a3, reinterpret_cast<const char *>(e) + offsetof(P11_identify_entry, calibration_256), sizeof g->a3);
    // The graph takes whole units of FWHM.
    g->fwhm = float(e->fwhm_256 / 100);
    panel->graph->showSpectrum(index_256, g.get(), nullptr);

    // Clears what the 256-channel block left, so that fields not set below are zero again and not
    // carried over into the second graph.
    std::memset(g.get(), 0, sizeof *g);
    g->liveTime = e->live_time;
    g->clockTime = e->clock_time;
    g->channels = 1024;
    for (int i = 0; i < 1024; ++i) g->data[i] = int32_t(e->counts_1024[i]);
    // This goes one element past the 1024 channels, so data needs room for at least 1025 values.
    // The channel count stays 1024, and the 256-channel block sets no such element.
    g->data[1024] = int32_t(e->after_counts_1024);
    std::memcpy(g->a3, reinterpret_cast<const char *>(e) + offsetof(P11_identify_entry, calibration_1024), sizeof g->a3);
    // The division comes before the conversion to float, so a stored 250 gives 2.0 and not 2.5.
    g->fwhm = float(e->fwhm_1024 / 100);
    panel->graph->showSpectrum(index_1024, g.get(), nullptr);
}

std::function<void(int, int, const char *)> PL2Data::playColumn(QTableView *table, size_t noteOffset)
{
    // Runs as Tab::decorate, when the row is already in the table. Column 3 counts "Id" as column
    // 0, so the cells of such a list must leave their third entry empty for the button. The note
    // id is read from the raw bytes, which avoids copying the whole record for one field.
    return [this, table, noteOffset](int row, int, const char *r) {
        addPlayButton(table, modelOf(table), row, 3, wordAt(r, noteOffset));
    };
}

// ---- Identifications ---------------------------------------------------------------------

PL2Data::Tab PL2Data::identifyTab()
{
    // tabFor() supplies the list, table, model and buttons; the rest is set here. No lines
    // function is given, because what an export writes depends on the spectrum format the user
    // picks in on_btn_save_identify_clicked().
    Tab t = tabFor(P11_LIST_IDENTIFY);
    t.kind = P11_KIND_IDENTIFY;
    t.recordSize = int(sizeof(P11_identify_entry));
    t.what = tr("identify records");
    t.readLabel = tr("Retrieving identify log ");
    t.readCancel = tr("Retrieving identify log canceled by user");
    t.saveLabel = tr("Saving identify log ");
    t.saveCancel = tr("Saving identify log canceled by user");
    t.file = QStringLiteral("identify.dat");
    // The cells start after "Id", so date and time land in columns 1 and 2, the empty string in
    // column 3 under the Play button, and the nuclide names in column 4.
    t.cells = [](int, const char *r) {
        const auto e = recordAs<P11_identify_entry>(r);
        return QStringList{dateCell(e->time), timeCell(e->time), QString(), pl2records::nuclideNames(*e)};
    };
    t.decorate = playColumn(ui->table_identify_records, offsetof(P11_identify_entry, note_id));
    return t;
}

void PL2Data::on_btn_read_identify_clicked() { readRecords(identifyTab()); }

void PL2Data::identifyChanged(const QItemSelection &, const QItemSelection &)
{
    selectionShows(ui->table_identify_records, &PL2Data::identifyDetail);
}

void PL2Data::on_table_identify_records_clicked(const QModelIndex &index)
{
    clickShows(ui->table_identify_records, index, &PL2Data::identifyDetail);
}

void PL2Data::identifyDetail(int row)
{
    if (m_frame->busy()) return;
    // Held until the function returns, so it covers the download and the filling of all the tables
    // below.
    StoredDataFrame::Lock held(m_frame);
    std::unique_ptr<P11_identify_entry> e = zeroed<P11_identify_entry>();
    if (!fetchRow(ui->table_identify_records, row, P11_KIND_IDENTIFY, e.get(), int(sizeof *e), tr("identify record")))
        return;
    // Drawing into the slots may change the layer in front. Saving and restoring it lets the user
    // step through the list while looking at the same layer.
    const int layer = m_ident_pan->currentLayerId();
    // Slot 0 takes the 1024 channels and slot 1 the 256, although showSpectrum() draws the 256
    // first.
    showSpectrum(m_ident_pan, 0, 1, e.get());
    m_ident_pan->switchToLayer(layer);
    fillTable(ui->table_identify_gps, pl2records::gpsRows(*e));
    fillTable(ui->table_identify_nuclides, pl2records::nuclideRows(*e));
    fillTable(ui->table_identify_info, pl2records::identifyInfoRows(*e));
}

void PL2Data::on_btn_save_identify_clicked()
{
    if (m_frame->busy()) return;
    const QString spc = tr("Spectrum file"), n42 = tr("XML file (Ansi N42)");
    bool accepted = false;
    const QString form = QInputDialog::getItem(this, tr("Select export spectra type"), tr("Select export spectra type"),
                                               {spc, n42}, 0, false, &accepted);
    // Anything but a chosen N42 writes `.spc` spectra.
    const bool xml = accepted && form.contains(QStringLiteral("XML file"));

    // The lines function is added to a local copy of the tab, with the format captured by value.
    // For each whole record it writes the text into identify.dat and the spectra as separate files
    // into the folder.
    Tab t = identifyTab();
    t.lines = [this, xml](int id, const char *r, exports::ExportFile &file, const QString &folder) {
        const auto e = recordAs<P11_identify_entry>(r);
        file << pl2records::identifyLines(id, *e);
        if (xml) {
            std::unique_ptr<P11_ident_metadata_entry> metadata;
            std::unique_ptr<UserRecord> user;
            // Metadata and user are extras: an id of 0 means there is none, and a failed download
            // drops the pointer to null. The N42 file is then written without them, and the record
            // still counts as exported.
            if (e->metadata_id != 0) {
                metadata = zeroed<P11_ident_metadata_entry>();
                if (!m_frame->fetch(P11_KIND_METADATA, int(e->metadata_id), metadata.get())) metadata.reset();
            }
            if (metadata && metadata->user_id != 0) {
                // Created anew for each record, so the password is wiped at the end of this call
                // and does not stay in memory for the length of the export.
                user.reset(new UserRecord);
                if (!m_frame->fetch(P11_KIND_USER, int(metadata->user_id), &user->u)) user.reset();
            }
            const QString path = QStringLiteral("%1spectrum_id_%2.N42").arg(folder).arg(id);
            // Takes five characters from position 3: a serial "abc1234567" gives "12345". The
            // first-responder export takes all the rest, "1234567". A serial of three characters
            // or fewer gives an empty text.
            const QString serial = exportSerial().mid(3, 5);
            QString error;
            // The writer only fills the device it is given. When the file cannot be written, error
            // holds the message and stop() ends the whole export, because later records would most
            // likely meet the same folder or disk problem.
            if (!m_frame->writeFile(
                    path,
                    [&](QIODevice *d) {
                        return spectrum_detail::writeSpectN42(d, *e, metadata.get(), user ? &user->u : nullptr, serial);
                    },
                    &error, 1, tr("identification"), QIODevice::WriteOnly | QIODevice::Text))
                return m_frame->stop(error);
        } else {
            QString error;
            // The 1024-channel file comes first, and when it fails the 256-channel one is not
            // tried, so error is the message of the file that failed.
            if (!storeddata::writeSpc(m_frame, QStringLiteral("%1spectrum_1024_id_%2.spc").arg(folder).arg(id),
                                      pl2records::spectrum1024(*e), pl2records::spcStyle(), &error) ||
                !storeddata::writeSpc(m_frame, QStringLiteral("%1spectrum_256_id_%2.spc").arg(folder).arg(id),
                                      pl2records::spectrum256(*e), pl2records::spcStyle(), &error))
                return m_frame->stop(error);
        }
        // Reached once the spectra are on disk. The outcome of saving the note is not looked at,
        // so it does not change the step returned for the record.
        storeddata::saveNoteOf(m_frame, folder, e->note_id);
        return StoredDataFrame::Next;
    };
    exportRecords(t);
}

// ---- First-responder identifications ---------------------------------------------------------

PL2Data::Tab PL2Data::firstRespondTab()
{
    // The file name stays empty on purpose: there is no common text file, and the lines function
    // of the export writes one N42 file per record instead.
    Tab t = tabFor(P11_LIST_IDENT_SPECTRA);
    t.kind = P11_KIND_IDENT_SPECTRUM;
    t.recordSize = int(sizeof(P11_ident_spect_entry));
    t.what = tr("first respond records");
    t.readLabel = tr("Retrieving first respond record ");
    t.readCancel = tr("Retrieving first respond records canceled by user");
    t.saveLabel = tr("Saving first respond record ");
    t.saveCancel = tr("Saving first respond records canceled by user");
    t.cells = dateTimeCells(offsetof(P11_ident_spect_entry, time));
    return t;
}

void PL2Data::on_btn_read_ident_spect_clicked() { readRecords(firstRespondTab()); }

void PL2Data::identSpectChanged(const QItemSelection &, const QItemSelection &)
{
    selectionShows(ui->table_ident_spect_records, &PL2Data::identSpectDetail);
}

void PL2Data::on_table_ident_spect_records_clicked(const QModelIndex &index)
{
    clickShows(ui->table_ident_spect_records, index, &PL2Data::identSpectDetail);
}

void PL2Data::identSpectDetail(int row)
{
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    // The list record only points to others: its ids name the sample, background and calibration
    // identifications, which are downloaded separately below.
    std::unique_ptr<P11_ident_spect_entry> index = zeroed<P11_ident_spect_entry>();
    if (!fetchRow(ui->table_ident_spect_records, row, P11_KIND_IDENT_SPECTRUM, index.get(), int(sizeof *index),
                  tr("first respond record")))
        return;
    // The view stays untouched until the sample has arrived, because everything else shown hangs
    // on it. From here on, parts that fail are left out one by one.
    std::unique_ptr<P11_identify_entry> sample = zeroed<P11_identify_entry>();
    if (!m_frame->fetch(P11_KIND_IDENTIFY, int(index->sample_id), sample.get())) {
        StoredDataFrame::say(tr("The sample identification %1 did not arrive whole; the view is unchanged.")
                                 .arg(int(index->sample_id)));
        return;
    }
    SpecPan *pan = m_ident_spect_pan;
    showSpectrum(pan, 0, 1, sample.get());
    fillTable(ui->table_ident_spect_gps, pl2records::gpsRows(*sample));
    fillTable(ui->table_ident_spect_nuclides, pl2records::nuclideRows(*sample));

    QList<QStringList> meta;
    // Without metadata the list stays empty, and the fillTable() call below clears the rows of the
    // record shown before.
    if (sample->metadata_id != 0) {
        std::unique_ptr<P11_ident_metadata_entry> metadata = zeroed<P11_ident_metadata_entry>();
        std::unique_ptr<UserRecord> user;
        if (m_frame->fetch(P11_KIND_METADATA, int(sample->metadata_id), metadata.get())) {
            if (metadata->user_id != 0) {
                user.reset(new UserRecord);
                if (!m_frame->fetch(P11_KIND_USER, int(metadata->user_id), &user->u)) user.reset();
            }
        }
        // Metadata that did not arrive: its distance and shielding empty, no user.
        meta = pl2records::metadataRows(metadata.get(), user ? &user->u : nullptr);
    }
    fillTable(ui->table_ident_spect_meta_data, meta);

    QList<QStringList> info = pl2records::firstRespondInfoRows(*sample);
    // A background or calibration that did not arrive leaves its layers empty, not
    // another identification's spectra.
    const struct {
        uint32_t id;
        int slot;
        const char *prefix;
    } parts[] = {{index->background_id, 2, "Background"}, {index->calibration_id, 4, "Calibration"}};
    std::unique_ptr<P11_identify_entry> part = zeroed<P11_identify_entry>();
    // Each part fills two neighbouring slots, 1024 channels first: background 2 and 3, calibration
    // 4 and 5, after the sample in 0 and 1. Rows are added to the info table only for a part that
    // arrived.
    for (const auto &p : parts) {
        if (m_frame->fetch(P11_KIND_IDENTIFY, int(p.id), part.get())) {
            showSpectrum(pan, p.slot, p.slot + 1, part.get());
            info << pl2records::measurementRows(QString::fromLatin1(p.prefix), *part);
        } else {
            storeddata::emptySlot(pan, p.slot, 1024);
            storeddata::emptySlot(pan, p.slot + 1, 256);
        }
    }
    fillTable(ui->table_ident_spect_info, info);
    // Ends on layer 0 whatever was in front before, unlike the identification view, which keeps
    // its layer.
    pan->switchToLayer(0);
}

void PL2Data::on_btn_save_ident_spect_clicked()
{
    if (m_frame->busy()) return;
    const QList<QWidget *> buttons = {ui->btn_read_ident_spect, ui->btn_delete_ident_spect,
                                      ui->btn_delete_all_ident_spect, ui->btn_save_ident_spect};
    // Disabled here for the length of the export and enabled again after exportRecords() returns,
    // whatever its outcome. The code between must not return early, or the four buttons would stay
    // disabled.
    for (QWidget *b : buttons) b->setEnabled(false);
    Tab t = firstRespondTab();
    // Names given out during this export. Files already in the folder from an earlier one are not
    // known here.
    QSet<QString> written;
    // Allocated once and reused for each record. The lambda takes these, and the set of names, by
    // reference, so exportRecords() must have finished before this function returns.
    std::unique_ptr<P11_identify_entry> sample = zeroed<P11_identify_entry>(), background = zeroed<P11_identify_entry>(),
                                        calibration = zeroed<P11_identify_entry>();
    t.lines = [&](int id, const char *r, exports::ExportFile &, const QString &folder) {
        const auto index = recordAs<P11_ident_spect_entry>(r);
        // All three identifications are required, and the first one missing ends the attempt.
        // Failed skips and counts this record while the export goes on, whereas stop() below ends
        // it.
        if (!m_frame->fetch(P11_KIND_IDENTIFY, int(index->sample_id), sample.get()) ||
            !m_frame->fetch(P11_KIND_IDENTIFY, int(index->background_id), background.get()) ||
            !m_frame->fetch(P11_KIND_IDENTIFY, int(index->calibration_id), calibration.get())) {
            StoredDataFrame::say(
                tr("The identifications of first respond record %1 did not arrive whole; it is not exported.").arg(id));
            return StoredDataFrame::Failed;
        }
        std::unique_ptr<P11_ident_metadata_entry> metadata;
        std::unique_ptr<UserRecord> user;
        if (sample->metadata_id != 0) {
            metadata = zeroed<P11_ident_metadata_entry>();
            if (!m_frame->fetch(P11_KIND_METADATA, int(sample->metadata_id), metadata.get())) metadata.reset();
        }
        if (metadata && metadata->user_id != 0) {
            user.reset(new UserRecord);
            if (!m_frame->fetch(P11_KIND_USER, int(metadata->user_id), &user->u)) user.reset();
        }
        const QString serial = exportSerial().mid(3);
        // Built from the id of the sample, not of the list record. If records 41 and 42 share
        // sample 17, the first file ends in "_17" and the second in "_17_42".
        QString name = QStringLiteral("PL2_identify_%1_%2").arg(safeFileNamePart(serial)).arg(sample->id);
        // Two entries of one measurement id keep a file each.
        if (written.contains(name)) name += QStringLiteral("_%1").arg(id);
        written.insert(name);
        const QString path = folder + name + QStringLiteral(".N42");
        QString error;
        if (!m_frame->writeFile(
                path,
                [&](QIODevice *d) {
                    return spectrum_detail::writeFirstRespondN42(d, background.get(), calibration.get(), *sample,
                                                                 metadata.get(), user ? &user->u : nullptr, serial);
                },
                &error, 1, tr("first respond record"), QIODevice::WriteOnly | QIODevice::Text))
            return m_frame->stop(error);
        return StoredDataFrame::Next;
    };
    exportRecords(t);
    for (QWidget *b : buttons) b->setEnabled(true);
}

// ---- Users -------------------------------------------------------------------------------

PL2Data::Tab PL2Data::usersTab()
{
    // Users are read but not exported, so the save texts, the file and the lines function stay
    // unset.
    Tab t = tabFor(P11_LIST_USERS);
    t.kind = P11_KIND_USER;
    t.recordSize = int(sizeof(P11_users_entry));
    t.what = tr("users");
    t.readLabel = tr("Retrieving user ");
    t.readCancel = tr("Retrieving users canceled by user");
    // Name and phone are read in place from the raw bytes, at most 32 characters each. recordAs()
    // would make a copy of the password that the wipe function does not reach.
    t.cells = [](int, const char *r) {
        return QStringList{pl2records::text(r + offsetof(P11_users_entry, name), 32),
                           pl2records::text(r + offsetof(P11_users_entry, phone), 32)};
    };
    t.wipe = wipeUser;
    return t;
}

void PL2Data::on_btn_read_users_clicked() { readRecords(usersTab()); }

void PL2Data::setUserEdit(UserEdit state)
{
    m_user_edit = state;
    // One of the two frames is enabled at a time, so the list buttons cannot be used while a user
    // is being edited. On return to idle the update button keeps its last text.
    ui->frame_btn_users->setEnabled(state == UserIdle);
    ui->frame_update_users->setEnabled(state != UserIdle);
    if (state == UserCreating) ui->btn_update_user->setText(tr("Create user"));
    if (state == UserModifying) ui->btn_update_user->setText(tr("Modify user"));
}

void PL2Data::on_btn_create_user_clicked()
{
    if (m_frame->busy() || m_user_edit != UserIdle) return;
    // The edited id needs no reset here: it is set only when a modification starts, and both
    // update and cancel put it back to 0.
    setUserEdit(UserCreating);
}

void PL2Data::on_btn_edit_user_clicked()
{
    if (m_frame->busy() || m_user_edit != UserIdle) return;
    // With nothing selected the row is -1, and the ok flag of rowId() decides whether there is a
    // user to edit.
    const int row = storeddata::selectedRows(ui->table_users).value(0, -1);
    bool ok = false;
    const int id = storeddata::rowId(modelOf(ui->table_users), row, &ok);
    if (!ok) return;
    UserRecord user;
    bool whole;
    {
        // The inner scope releases the lock as soon as the download ends, so it is not held while
        // the error box waits for the user.
        StoredDataFrame::Lock held(m_frame);
        whole = m_frame->fetch(P11_KIND_USER, id, &user.u);
    }
    // Sending a user that was not read would write empty texts over it.
    if (!whole) {
        StoredDataFrame::say(tr("User %1 did not arrive whole.").arg(id));
        m_frame->critical(tr("Database error"), tr("Could not read user!"));
        return;
    }
    // Set only after a whole read, so a failed one leaves the page idle with the input fields as
    // they were.
    m_edit_user_id = id;
    setUserEdit(UserModifying);
    ui->text_user_name->setText(pl2records::text(user.u.name));
    ui->text_phone->setText(pl2records::text(user.u.phone));
    ui->text_password->setText(pl2records::text(user.u.password));
}

void PL2Data::on_btn_update_user_clicked()
{
    if (m_frame->busy() || m_user_edit == UserIdle) return;
    // Read before setUserEdit() below resets the state it comes from.
    const bool creating = m_user_edit == UserCreating;
    bool sent;
    {
        // The scope limits the life of the password copy: the lock goes first, then the record is
        // wiped, both before any message box opens.
        UserRecord user;
        // A new user is sent with id 0 and flag 0, a changed one with its own id and flag 1:
        // modifying user 7 sends 7 and 1.
        pl2records::fillUser(&user.u, creating ? 0u : uint32_t(m_edit_user_id), creating ? 0u : 1u,
                             ui->text_user_name->text(), ui->text_phone->text(), ui->text_password->text());
        StoredDataFrame::Lock held(m_frame);
        // Without a protocol object nothing is sent, and this counts as a refusal by the
        // instrument.
        sent = p11 && p11->modifyUser(&user.u);
    }
    // The password field and the edit state are reset whether or not the user was accepted. After
    // a refusal, "Create user" finds the kept name and phone still filled in, while editing a list
    // row replaces them with the stored ones.
    ui->text_password->clear();
    m_edit_user_id = 0;
    setUserEdit(UserIdle);
    if (!sent) {
        // The name and the phone number stay for another try.
        StoredDataFrame::say(tr("The instrument did not accept the user."));
        m_frame->critical(tr("Database error"), tr("Could not save user!"));
        return;
    }
    ui->text_user_name->clear();
    ui->text_phone->clear();
}

void PL2Data::on_btn_cancel_user_clicked()
{
    if (m_frame->busy() || m_user_edit == UserIdle) return;
    ui->text_user_name->clear();
    ui->text_phone->clear();
    ui->text_password->clear();
    m_edit_user_id = 0;
    setUserEdit(UserIdle);
}

// ---- Surveys -----------------------------------------------------------------------------

PL2Data::Tab PL2Data::surveyTab()
{
    // One survey record holds many samples. The list shows just its date and time, the detail view
    // has a row per sample, and the export writes a line per sample under the common header.
    Tab t = tabFor(P11_LIST_SURVEY);
    t.kind = P11_KIND_SURVEY;
    t.recordSize = int(sizeof(P11_survey_entry));
    t.what = tr("survey records");
    t.readLabel = tr("Retrieving survey log ");
    t.readCancel = tr("Retrieving survey log canceled by user");
    t.saveLabel = tr("Saving survey log ");
    t.saveCancel = tr("Saving survey log canceled by user");
    t.indexFailLine = QStringLiteral("Download survey indices failed!");
    t.stretchLast = false;
    t.file = QStringLiteral("survey.dat");
    t.header = pl2records::surveyHeader();
    t.cells = dateTimeCells(offsetof(P11_survey_entry, time));
    return t;
}

void PL2Data::on_btn_read_survey_clicked() { readRecords(surveyTab()); }

void PL2Data::surveyChanged(const QItemSelection &, const QItemSelection &)
{
    selectionShows(ui->table_survey_records, &PL2Data::surveyDetail);
}

void PL2Data::on_table_survey_records_clicked(const QModelIndex &index)
{
    clickShows(ui->table_survey_records, index, &PL2Data::surveyDetail);
}

void PL2Data::surveyDetail(int row)
{
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    std::unique_ptr<P11_survey_entry> s = zeroed<P11_survey_entry>();
    if (!fetchRow(ui->table_survey_records, row, P11_KIND_SURVEY, s.get(), int(sizeof *s), tr("survey record"))) return;
    // This count limits the graphs and the table rows alike. The arrays have a fixed size, so
    // going by P11_SURVEY_MAX_SAMPLES instead would show unused entries as samples.
    const int n = P11_survey_count(*s);
    const int layer = m_survey_pan->currentLayerId();
    storeddata::showSeries(m_survey_pan, 0, s->gamma, n, P11_SURVEY_MAX_SAMPLES);
    storeddata::showSeries(m_survey_pan, 1, s->geiger, n, P11_SURVEY_MAX_SAMPLES);
    storeddata::showSeries(m_survey_pan, 2, s->neutrons, n, P11_SURVEY_MAX_SAMPLES);
    m_survey_pan->switchToLayer(layer);

    QTableView *table = ui->table_info_survey;
    QAbstractItemModel *m = modelOf(table);
    // Filled row by row rather than through fillTable(), because each sample has its own note and
    // its button needs a row that already exists. A survey with no samples leaves the table empty.
    storeddata::clearRows(m);
    for (int i = 0; i < n; ++i) {
        storeddata::insertRow(m, i, pl2records::surveySampleCells(*s, i));
        addPlayButton(table, m, i, 11, s->note_id[i]);
    }
    table->resizeColumnsToContents();
}

void PL2Data::on_btn_save_survey_clicked()
{
    Tab t = surveyTab();
    // The id repeats on every line of a record: survey 9 with three samples gives three lines that
    // start from id 9 and differ by sample index, each followed by the saving of that sample's
    // note.
    t.lines = [this](int id, const char *r, exports::ExportFile &file, const QString &folder) {
        const auto s = recordAs<P11_survey_entry>(r);
        for (int i = 0; i < P11_survey_count(*s); ++i) {
            file << pl2records::surveyLine(id, *s, i);
            storeddata::saveNoteOf(m_frame, folder, s->note_id[i]);
        }
        return StoredDataFrame::Next;
    };
    exportRecords(t);
}

// ---- Alarms ------------------------------------------------------------------------------

PL2Data::Tab PL2Data::alarmsTab()
{
    Tab t = tabFor(P11_LIST_ALARM);
    t.kind = P11_KIND_ALARM;
    t.recordSize = int(sizeof(P11_alarm_entry));
    t.what = tr("alarm records");
    t.readLabel = tr("Retrieving alarm log ");
    t.readCancel = tr("Retrieving alarms log canceled by user");
    t.saveLabel = tr("Saving alarm log ");
    t.saveCancel = tr("Saving alarms log canceled by user");
    t.file = QStringLiteral("alarms.dat");
    t.header = pl2records::alarmsHeader();
    // Calls the date and time function at once and appends to its list: an empty cell for the Play
    // button in column 3, then the alarm text in column 4.
    t.cells = [](int id, const char *r) {
        return dateTimeCells(offsetof(P11_alarm_entry, time))(id, r)
               << QString() << storeddata::alarmText(wordAt(r, offsetof(P11_alarm_entry, alarms)));
    };
    t.decorate = playColumn(ui->table_alarms_records, offsetof(P11_alarm_entry, note_id));
    return t;
}

void PL2Data::on_btn_read_alarms_clicked() { readRecords(alarmsTab()); }

void PL2Data::alarmsChanged(const QItemSelection &, const QItemSelection &)
{
    selectionShows(ui->table_alarms_records, &PL2Data::alarmDetail);
}

void PL2Data::on_table_alarms_records_clicked(const QModelIndex &index)
{
    clickShows(ui->table_alarms_records, index, &PL2Data::alarmDetail);
}

void PL2Data::alarmDetail(int row)
{
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    std::unique_ptr<P11_alarm_entry> a = zeroed<P11_alarm_entry>();
    if (!fetchRow(ui->table_alarms_records, row, P11_KIND_ALARM, a.get(), int(sizeof *a), tr("alarm record"))) return;
    // Taken from the record and used for all three series, so gamma, geiger and neutrons are drawn
    // with the same number of points.
    const int m = P11_alarm_count(*a);
    const int layer = m_alarm_pan->currentLayerId();
    storeddata::showSeries(m_alarm_pan, 0, a->gamma, m, 120);
    storeddata::showSeries(m_alarm_pan, 1, a->geiger, m, 120);
    storeddata::showSeries(m_alarm_pan, 2, a->neutrons, m, 120);
    m_alarm_pan->switchToLayer(layer);
    fillTable(ui->table_alarms_gps, pl2records::alarmGpsRows(*a));
}

void PL2Data::on_btn_save_alarms_clicked()
{
    Tab t = alarmsTab();
    // The text of an alarm goes into alarms.dat and its note into the folder. The record has no
    // spectra, so there is no separate file whose failure would have to stop the export.
    t.lines = [this](int id, const char *r, exports::ExportFile &file, const QString &folder) {
        const auto a = recordAs<P11_alarm_entry>(r);
        file << pl2records::alarmLines(id, *a);
        storeddata::saveNoteOf(m_frame, folder, a->note_id);
        return StoredDataFrame::Next;
    };
    exportRecords(t);
}

// ---- Stabilisation log -----------------------------------------------------------------------

bool PL2Data::fetchStab(int id, char *record, bool exporting)
{
    // Returns at the first whole download. If two tries fail and the third succeeds, the event
    // loop has run twice and the result is true. The exporting flag changes only whether the final
    // failure is logged.
    for (int attempt = 0; attempt < kStabTries; ++attempt) {
        if (attempt > 0) StoredDataFrame::pump();
        if (m_frame->fetch(P11_KIND_STAB, id, record, int(sizeof(P11_stab_log_entry)))) return true;
        // A try more only on a line that answers.
        if (m_frame->lineEnded()) break;
    }
    if (exporting) StoredDataFrame::say(QStringLiteral("Retrieving stab log error"));
    return false;
}

PL2Data::Tab PL2Data::stabTab()
{
    // No save texts, file or lines function here: the stabilisation log is exported by
    // on_btn_save_stab_clicked() in a way of its own, since its header needs the record count.
    Tab t = tabFor(P11_LIST_STAB);
    t.kind = P11_KIND_STAB;
    t.recordSize = int(sizeof(P11_stab_log_entry));
    t.what = tr("stabilization log records");
    t.readLabel = tr("Retrieving stabilization log record ");
    t.readCancel = tr("Retrieving stabilization log records canceled by user");
    t.centred = 5;
    // Replaces the single download of the common read with fetchStab() and its repeated tries.
    // False keeps the extra log line for exports out of a normal read.
    t.fetch = [this](int id, char *r) { return fetchStab(id, r, false); };
    t.cells = [](int, const char *r) { return pl2records::stabCells(*recordAs<P11_stab_log_entry>(r)); };
    return t;
}

void PL2Data::on_btn_read_stab_clicked() { readRecords(stabTab()); }

void PL2Data::on_btn_save_stab_clicked()
{
    if (m_frame->busy()) return;
    const QString path = QFileDialog::getSaveFileName(this, tr("Save PL-2 stab file"), QStringLiteral("PL-2_stab.dat"),
                                                      tr("stab file (*.dat)"));
    // An empty path means the dialog was cancelled. The file is chosen before anything is
    // downloaded, so nothing is read in vain.
    if (path.isEmpty()) return;
    P11_versions versions;
    // Also covers a missing protocol object, when getVersions() is never called. Likewise, the
    // serial stays empty without a P3 protocol.
    std::memset(&versions, 0, sizeof versions);
    QString serial;
    {
        // Covers the two header reads only. It must end before run() below starts an operation of
        // its own on the same frame.
        StoredDataFrame::Lock held(m_frame);
        // A failed read leaves its header bytes zero.
        if (p11 && !p11->getVersions(versions)) std::memset(&versions, 0, sizeof versions);
        if (p3) serial = p3->readSerial();
    }

    // Entries are collected in memory and written at the end, because the file header states how
    // many there are and this is known only after the run.
    QVector<Tovin_pl2_stab_record> records;
    std::unique_ptr<P11_stab_log_entry> entry = zeroed<P11_stab_log_entry>();
    StoredDataFrame::Run run;
    run.list = P11_LIST_STAB;
    run.what = tr("stabilization log records");
    run.label = tr("Retrieving stab log record ");
    run.cancelLine = tr("Retrieving stab log records canceled by user");
    run.progressEvents = true;
    run.exporting = true;
    // Builds the header when called, so its count matches the records collected by then. It is
    // used both by the closing step of a dropped run and after the run. An empty string means
    // success.
    const auto write = [&]() -> QString {
        return saveStabilizationFile(path, pl2records::stabFileHeader(serial, versions, records.size()), records)
                   ? QString()
                   : cannotWrite(path);
    };
    // A run the line ended keeps an earlier file, else writes what arrived.
    run.closing = [&](const StoredDataFrame::Outcome &o) -> QStringList {
        // Any other ending adds no lines here and is dealt with after run() returns.
        if (!o.dropped) return {};
        return {storeddata::settleEnded(path, records.size(), run.what, write)};
    };
    const StoredDataFrame::Outcome o = m_frame->run(run, [&](int, int id) {
        // An entry that still fails after its tries adds nothing to the records, and the run goes
        // on to the next id. The one buffer is reused, so its content must be converted before the
        // next download.
        if (!fetchStab(id, reinterpret_cast<char *>(entry.get()), true)) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        records.append(pl2records::stabFileRecord(*entry));
        return StoredDataFrame::Next;
    });
    // What arrived, with its count, also after a cancel or failed records; nothing
    // over an earlier file after an unread index.
    if (!o.commits()) return;
    // Written once for the whole run. With three of five entries received, the header counts
    // three.
    const QString error = write();
    if (!error.isEmpty()) {
        StoredDataFrame::say(error);
        m_frame->critical(tr("Export"), error);
    }
}

// ---- System and calibration logs -------------------------------------------------------------

PL2Data::Tab PL2Data::logTab(bool calibration)
{
    // Both logs share their columns, export format and procedures. They differ in record struct,
    // list, texts and file name, so a change made here affects both tabs.
    Tab t = tabFor(calibration ? P11_LIST_CALIB : P11_LIST_LOG);
    t.kind = calibration ? P11_KIND_CALIB : P11_KIND_LOG;
    t.recordSize = int(calibration ? sizeof(P11_calib_log_entry) : sizeof(P11_system_log_entry));
    t.what = calibration ? tr("calibration log records") : tr("system log records");
    t.readLabel = calibration ? tr("Retrieving calibration log record ") : tr("Retrieving system log record ");
    t.readCancel = calibration ? tr("Retrieving calibration log records canceled by user")
                               : tr("Retrieving system log records canceled by user");
    // Reading and exporting show the same progress and cancel texts for these logs.
    t.saveLabel = t.readLabel;
    t.saveCancel = t.readCancel;
    t.file = calibration ? QStringLiteral("calib.dat") : QStringLiteral("logs.dat");
    t.header = pl2records::logHeader(calibration ? QStringLiteral("Calibration") : QStringLiteral("Text"));
    // Hides the difference between the two structs from the code below. It is copied into both the
    // cells and the lines function, so table and export file decode a record in the same way. The
    // calibration time comes from P11_calib_log_time(), the system log time from a plain field.
    const auto entry = [calibration](const char *r, uint32_t *time, QString *text) {
        if (calibration) {
            const auto e = recordAs<P11_calib_log_entry>(r);
            *time = P11_calib_log_time(*e);
            *text = pl2records::text(e->text);
        } else {
            const auto e = recordAs<P11_system_log_entry>(r);
            *time = e->time;
            *text = pl2records::text(e->text);
        }
    };
    t.cells = [entry](int, const char *r) {
        uint32_t time;
        QString text;
        entry(r, &time, &text);
        return pl2records::logCells(time, text);
    };
    // The folder argument stays unused, as a log entry has neither a note nor a spectrum to save.
    // The line goes into the common file, with the id in front of the same time and text the table
    // shows.
    t.lines = [entry](int id, const char *r, exports::ExportFile &file, const QString &) {
        uint32_t time;
        QString text;
        entry(r, &time, &text);
        file << pl2records::logLine(id, time, text);
        return StoredDataFrame::Next;
    };
    return t;
}

PL2Data::Tab PL2Data::logsTab() { return logTab(false); }
PL2Data::Tab PL2Data::calibTab() { return logTab(true); }

void PL2Data::on_btn_read_logs_clicked() { readRecords(logsTab()); }
// The tab is built anew for each click, so the texts and functions it carries belong to this one
// operation and nothing is kept between a read and an export.
void PL2Data::on_btn_save_logs_clicked() { exportRecords(logsTab()); }
void PL2Data::on_btn_read_calib_clicked() { readRecords(calibTab()); }
void PL2Data::on_btn_save_calib_clicked() { exportRecords(calibTab()); }
