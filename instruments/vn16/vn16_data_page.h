/*
 * Fills the record tables of a stored-data page, draws the record of a chosen row, and exports or
 * deletes whole logs. A request comes in with a log kind and is switched to that log's method,
 * which describes the log in a StoredList and hands it to the one StoredDataFrame. The frame
 * reaches the instrument through the store built over the protocol. The record tables hold only
 * cells, so a view downloads its record again, and it does not start while the frame is busy. The
 * form, the frame and the layout have to be set up in that order.
 */
#ifndef ORVANE_INSTRUMENTS_VN16_VN16_DATA_PAGE_H
#define ORVANE_INSTRUMENTS_VN16_VN16_DATA_PAGE_H

// What VN16Data and VN17Data do, once, over their form (Ui), protocol (P) and
// records (R), as VNData's slots ask for it. R names the widget (Widget), the translation context (kContext),
// the export prefix (kPrefix), the stored records (survey, identify, log, assay,
// calib, stab, expanded, params) and, with kOneSecond, the VN-17's one-second and
// energy records (one_second, energy). Included by vn16_data.cpp and
// vn17_data.cpp only.
//
// Reads, detail views, exports and deletions run on the page's StoredDataFrame:
// a record that did not arrive whole is neither a row, nor shown, nor exported,
// and the frame tells how many failed.
//
// A template in a header because the two pages differ only in their form,
// protocol and record types (R), and each page's .cpp instantiates it once.
// Speed: a read fills its table through storeddata::readList, rows put in in
// batches when events run, into the compact record model. Measured by
// bench/bench_vn16_data.cpp (BM_Vn17ReadOneSecondSpectra: 1000 to 100,000
// records, the rate of the last 500 against the first 500, bytes per row). The
// rows it fills are pinned by tests/instruments/test_vn16_data.cpp, for both
// models: ReadsEveryLogFromItsLastIdWithItsCells (order and cells of every
// log) and RowsPutInAcrossTimeSlicesAreTheRowsOfOneBatch (a read in many
// batches fills the table one batch does); what the exports write by
// tests/instruments/test_vn16_exports.cpp against golden files.

#include "app/console.h"
#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"
#include "deviceui/scroll_contents.h"
#include "instruments/common/storeddata/row_clicks.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/lists.h"
#include "instruments/vn16/vn16_records.h"
#include "instruments/vn16/vn_data.h"
#include "protocols/p24_records.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace instruments_detail {

template <class T>
std::unique_ptr<T> zeroedRecord()
{
    // The parentheses matter: they value-initialise T, which zeroes a plain struct, whereas new T
    // would leave its contents undefined. The records go on the heap because they carry whole
    // spectra; 1024 counts of 32 bits alone take 4096 bytes.
    return std::unique_ptr<T>(new T());
}

// One page for one widget. Ui and P are reached only through names they share, and whatever just
// one instrument has stands behind R::kOneSecond. A member function of a template is compiled only
// when it is used, so the one-second methods may name types that R lacks as long as their callers
// discard the call.
template <class Ui, class P, class R>
class VNDataPage final : public VNDataOps {
public:
    typedef typename R::Widget W;

    VNDataPage(W *w, std::shared_ptr<P3Protocol> p3, std::shared_ptr<P> p)
        : w_(w), ui(new Ui), p3_(std::move(p3)), p_(std::move(p))
    {
        ui->setupUi(w);
        // store() reads p_, which the initialisers have set by now; the parameter p has been moved
        // from and is empty. The frame has to exist before createLayout(), because the connections
        // made there lead to views that ask it whether it is busy.
        frame = new storeddata::StoredDataFrame(w, store(), ui->tab_data);
        createLayout();
        // The record tabs stand across the top: a low window scrolls the page.
        scrollContents(w);
    }

    // ---- Layout -------------------------------------------------------------------------

    void createLayout()
    {
        // Makes a spectrum panel of the given width and puts it into a layout of the form.
        auto pane = [this](int channels, QLayout *layout) {
            auto *s = new SpecPan(w_, 0, channels, QString(), false, 2, true);
            layout->addWidget(s);
            return s;
        };
        identPan = pane(1024, ui->layout_ident);
        assayPan = pane(1024, ui->layout_assay);
        // The number after each layer name is the slot that show() and emptySlot() fill later.
        // Both panels use 0 for the 1024 channels and 1 for the 256, which is why showPair() and
        // cleanPair() can serve either of them.
        for (SpecPan *s : {identPan, assayPan}) {
            s->addNamedLayer(tr("1024 channel"), 0, -1, 0, false);
            s->addNamedLayer(tr("256 channel"), 1, -1, 0, false);
            s->switchToLayer(tr("1024 channel"));
        }
        // The horizontal axis is time here, not energy: slot 0 holds the NaI counts and slot 1 the
        // GM counts of the same seconds.
        surveyPan = pane(60, ui->layout_survey);
        surveyPan->addNamedLayer(tr("NaI counts"), 0, 1024, 0, true);
        surveyPan->addNamedLayer(tr("GM counts"), 1, 1024, 0, true);
        surveyPan->graph->setXCaption(tr("time"), 0);
        surveyPan->graph->setXCaption(tr("time"), 1);
        surveyPan->switchToLayer(tr("NaI counts"));
        // The panel is as wide as its widest layer, the 1500 channels of slot 2; slots 0 and 1
        // take the linear and the compressed spectrum.
        stabPan = pane(1500, ui->layout_stab);
        stabPan->addNamedLayer(tr("Linear spectrum"), 0, 1024, 0, false);
        stabPan->addNamedLayer(tr("Compressed spectrum"), 1, 256, 0, false);
        stabPan->addNamedLayer(tr("Linear expanded spectrum"), 2, 1500, 0, false);
        stabPan->switchToLayer(tr("Linear spectrum"));
        // When the constant is false the compiler discards this block, so a form without
        // layout_1s_linear still compiles. An ordinary if would not do that.
        if constexpr (R::kOneSecond) {
            oneSecondPan = pane(1500, ui->layout_1s_linear);
            oneSecondPan->addNamedLayer(tr("1500 channel"), 0, 1500, 0, false);
            oneSecondPan->addNamedLayer(tr("256 channel"), 1, 256, 0, false);
            oneSecondPan->switchToLayer(tr("1500 channel"));
        }

        followUserMode();

        // The returned model is kept in a member, since filling and clearing go through the model
        // and not through the view.
        auto table = [this](QTableView *view, const QStringList &headers) {
            return storeddata::addTable(w_, view, headers);
        };
        const QString id = tr("Id"), date = tr("Date"), time = tr("Time"), param = tr("Parameter"), value = tr("Value");
        identRecords = table(ui->table_ident_records, {id, date, time});
        identInfo = table(ui->table_ident_info, {param, value});
        identNuclides = table(ui->table_ident_nuclides, {tr("Nuclide"), tr("Type")});
        identPeaks = table(ui->table_ident_peaks, {tr("Channel"), tr("Energy"), tr("Fwhm"), tr("Area")});
        assayRecords = table(ui->table_assay_records, {id, date, time});
        assayInfo = table(ui->table_assay_info, {param, value});
        assayResults = table(ui->table_assay_results, {tr("Component"), value});
        surveyRecords = table(ui->table_survey_records, {id, date, time});
        surveyInfo = table(ui->table_info_survey, {tr("NaI"), tr("GM"), tr("Dose"), tr("Dose rate"), tr("Flags")});
        logRecords = table(ui->table_logs_records, {id, date, time, tr("Text")});
        // Eleven columns, and stabCells() has to deliver its cells in this order. A column added
        // here also changes the count in stabLog().centred.
        stabRecords =
            table(ui->table_stab_records, {id, date, time, tr("Result"), tr("Pattern"), tr("Selected peak"),
                                           tr("Found peak"), tr("HV old"), tr("HV new"), tr("Gain old"), tr("Gain new")});
        calibRecords = table(ui->table_calib_records, {id, date, time, tr("Calibration")});
        for (QTableView *v : {ui->table_ident_info, ui->table_ident_nuclides, ui->table_ident_peaks,
                              ui->table_assay_info, ui->table_assay_results, ui->table_logs_records,
                              ui->table_calib_records})
            v->horizontalHeader()->setStretchLastSection(true);
        if constexpr (R::kOneSecond) {
            // Nine columns, the number that oneSecondLog().centred repeats.
            oneSecondRecords = table(ui->table_1s_spectra, {id, date, time, tr("Latitude"), tr("Longitude"),
                                                            tr("Altitude"), tr("Satelittes"), tr("RTC date"),
                                                            tr("RTC time")});
            ui->table_1s_spectra->horizontalHeader()->setStretchLastSection(true);
            ui->table_ident_records->horizontalHeader()->setStretchLastSection(true);
        }

        // Whole texts: the log tabs scroll rather than cut their titles, and the
        // detail tabs keep room for their values however narrow their share.
        ui->tab_data->setElideMode(Qt::ElideNone);
        ui->tab_data->setUsesScrollButtons(true);
        ui->tabWidget_3->setMinimumWidth(380);
        ui->tabWidget_2->setMinimumWidth(380);

        setSplitters();

        // Needs the tables to have their models already: a view gets a new selection model
        // whenever a model is set, and a connection to the earlier one would no longer fire. The
        // widget is the context object, so the connection ends with it.
        auto watch = [this](VNLogKind log) {
            QTableView *t = this->table(log);
            QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, w_, [this, log, t] {
                // With several rows selected, view() is called for each in turn, and each call
                // downloads its record.
                for (int row : storeddata::selectedRows(t)) view(log, row);
            });
            return new storeddata::RowClicks(t);
        };
        identClicks = watch(VNLogKind::Identify);
        assayClicks = watch(VNLogKind::Assay);
        surveyClicks = watch(VNLogKind::Survey);
        stabClicks = watch(VNLogKind::Stab);
        if constexpr (R::kOneSecond) oneSecondClicks = watch(VNLogKind::OneSecond);
        QObject::connect(ui->tab_data, &QTabWidget::currentChanged, w_, [this] { followUserMode(); });
    }

    // The shares of the splitters: from the size the page has.
    void setSplitters()
    {
        // Whole-number shares: a height of 605 gives 60 * 3 = 180 and 60 * 7 = 420. The lost 5
        // pixels do not matter, because QSplitter spreads its real size in the proportion of the
        // numbers it is given.
        const int h = w_->height(), wd = w_->width();
        for (QSplitter *s : {ui->splitter_ident, ui->splitter_assay}) s->setSizes({h / 10 * 3, h / 10 * 7});
        for (QSplitter *s : {ui->splitter_ident2, ui->splitter_assay2}) s->setSizes({wd / 10 * 8, wd / 10 * 2});
        ui->splitter_survey->setSizes({h / 10 * 4, h / 10 * 6});
        ui->splitter_survey2->setSizes({wd / 10 * 5, wd / 10 * 5});
    }

    void shown() override
    {
        // The shares again at the size the page is first shown at.
        if (!shownOnce) {
            // Only the first showing sets the shares, so splitters the operator has moved stay
            // where they are when the page is shown again.
            shownOnce = true;
            setSplitters();
        }
        followUserMode();
    }

    void followUserMode()
    {
        // The level is asked for anew at each call and not kept, so a change of user takes effect
        // at the next showing or tab change. Only the two delete buttons of the system log depend
        // on it.
        const bool master = !(Permissions::current() < Permissions::MASTER);
        ui->btn_delete_logs->setVisible(master);
        ui->btn_delete_all_logs->setVisible(master);
    }

    void tabSwitched(int page) override
    {
        // Other pages need no refresh, and for them no request goes to the instrument.
        if (page != 1) return;
        followUserMode();
        if constexpr (R::kOneSecond) {
            // While a run is going the parameters are not requested, so this query does not come
            // between its transfers. Without a protocol there is nobody to ask.
            if (frame->busy() || !p_) return;
            typename R::params params;
            std::memset(&params, 0, sizeof params);
            if (!p_->getParams(params)) return;  // the buttons stay as they are
            uint32_t store1s = 0;
            // Copies the four bytes at offset 24 of the record; memcpy works whatever their
            // alignment. The value 2 disables the four one-second buttons, and any other value,
            // such as 0 or 1, enables them.
            std::memcpy(&store1s, reinterpret_cast<const uint8_t *>(&params) + 24, sizeof store1s);
            for (QPushButton *b : {ui->btn_read_1s, ui->btn_delete_1s, ui->btn_delete_all_1s, ui->btn_save_1s})
                b->setEnabled(store1s != 2);
        }
    }

    // ---- The logs -------------------------------------------------------------------------

    storeddata::StoredList surveyLog() const
    {
        // A description built afresh at each call, so a caller may change its copy. The list
        // number is what deletions go by, the kind is what a single record is fetched by; mixing
        // them up would address other data.
        storeddata::StoredList l;
        l.list = P15_LIST_SURVEY;
        l.kind = P15_KIND_SURVEY;
        l.model = surveyRecords;
        l.table = ui->table_survey_records;
        l.buttons = {ui->btn_read_survey, ui->btn_delete_survey, ui->btn_delete_all_survey, ui->btn_save_survey};
        l.what = tr("survey records");
        l.readLabel = tr("Retrieving survey log ");
        l.readCancel = tr("Retrieving survey log canceled by user");
        l.saveLabel = tr("Saving survey log ");
        l.saveCancel = tr("Saving survey log canceled by user");
        // Set here for reading and exporting alike; saveStab() sets its own text on its copy, for
        // the export only.
        l.indexFailed = QStringLiteral("Download survey indices failed!");
        return l;
    }
    storeddata::StoredList identLog() const
    {
        storeddata::StoredList l;
        l.list = P15_LIST_IDENTIFY;
        l.kind = P15_KIND_IDENTIFY;
        l.model = identRecords;
        l.table = ui->table_ident_records;
        l.buttons = {ui->btn_read_ident, ui->btn_delete_ident, ui->btn_delete_all_ident, ui->btn_save_ident};
        l.what = tr("identify records");
        l.readLabel = tr("Retrieving identify log ");
        l.readCancel = tr("Retrieving identify log canceled by user");
        l.saveLabel = tr("Saving identify log ");
        l.saveCancel = tr("Saving identify log canceled by user");
        // Set for the logs whose records carry whole spectra, here, in assayLog() and in
        // oneSecondLog(); the survey, system, calibration and stabilization descriptions leave it
        // at its default.
        l.progressEvents = true;
        return l;
    }
    storeddata::StoredList systemLog() const
    {
        storeddata::StoredList l;
        l.list = P15_LIST_LOG;
        l.kind = P15_KIND_LOG;
        l.model = logRecords;
        l.table = ui->table_logs_records;
        l.buttons = {ui->btn_read_logs, ui->btn_delete_logs, ui->btn_delete_all_logs, ui->btn_save_logs};
        l.what = tr("system log records");
        // Reading and exporting this log show the same texts, so one assignment sets both;
        // calibLog() does likewise.
        l.readLabel = l.saveLabel = tr("Retrieving system log record ");
        l.readCancel = l.saveCancel = tr("Retrieving system log records canceled by user");
        return l;
    }
    storeddata::StoredList assayLog() const
    {
        storeddata::StoredList l;
        l.list = P15_LIST_ASSAY;
        l.kind = P15_KIND_ASSAY;
        l.model = assayRecords;
        l.table = ui->table_assay_records;
        l.buttons = {ui->btn_read_assay, ui->btn_delete_assay, ui->btn_delete_all_assay, ui->btn_save_assay};
        l.what = tr("assay records");
        l.readLabel = tr("Retrieving assay log ");
        l.readCancel = tr("Retrieving assay log canceled by user");
        l.saveLabel = tr("Saving assay log ");
        l.saveCancel = tr("Saving assay log canceled by user");
        l.progressEvents = true;
        return l;
    }
    storeddata::StoredList calibLog() const
    {
        storeddata::StoredList l;
        l.list = P15_LIST_CALIB;
        l.kind = P15_KIND_CALIB;
        l.model = calibRecords;
        l.table = ui->table_calib_records;
        l.buttons = {ui->btn_read_calib, ui->btn_delete_calib, ui->btn_delete_all_calib, ui->btn_save_calib};
        l.what = tr("calibration log records");
        l.readLabel = l.saveLabel = tr("Retrieving calibration log record ");
        l.readCancel = l.saveCancel = tr("Retrieving calibration log records canceled by user");
        return l;
    }
    storeddata::StoredList stabLog() const
    {
        storeddata::StoredList l;
        l.list = P15_LIST_STAB;
        l.kind = P15_KIND_STAB;
        l.model = stabRecords;
        l.table = ui->table_stab_records;
        l.buttons = {ui->btn_read_stab, ui->btn_delete_stab, ui->btn_delete_all_stab, ui->btn_save_stab};
        l.what = tr("stabilization records");
        l.readLabel = tr("Retrieving stabilization log record ");
        l.readCancel = tr("Retrieving stabilization log records canceled by user");
        l.saveLabel = tr("Saving stab log ");
        l.saveCancel = tr("Saving stab log canceled by user");
        // Equal to the number of columns createLayout() gives this table.
        l.centred = 11;
        return l;
    }
    storeddata::StoredList oneSecondLog() const
    {
        storeddata::StoredList l;
        l.list = P24_LIST_1S_SPECTRA;
        l.kind = P24_KIND_1S_SPECTRUM;
        l.model = oneSecondRecords;
        l.table = ui->table_1s_spectra;
        // "Delete All" keeps its state while the list is read.
        l.buttons = {ui->btn_read_1s, ui->btn_delete_1s, ui->btn_save_1s};
        l.what = tr("1s spectra");
        l.readLabel = tr("Retrieving 1s spectra ");
        l.readCancel = tr("Retrieving 1s spectra canceled by user");
        l.saveLabel = tr("Retrieving 1s spectra record ");
        l.saveCancel = tr("Retrieving 1s spectra records canceled by user");
        l.progressEvents = true;
        // save1s() lets events run itself between two records, so its run does without the
        // progress events that reading uses.
        l.exportProgressEvents = false;
        // The ids are limited to P24_1S_LIST_COUNT and tries is set to 3; energyLog() uses the
        // same two values, so both halves of the export work under the same limits.
        l.maxIds = P24_1S_LIST_COUNT;
        l.tries = 3;
        l.centred = 9;
        return l;
    }
    storeddata::StoredList energyLog() const
    {
        // No model, table, buttons or reading texts: the energy records have no table on the page
        // and are reached only through save1s() and the paired deletion in store().
        storeddata::StoredList l;
        l.list = P24_LIST_ENERGY;
        l.kind = P24_KIND_ENERGY;
        l.what = tr("energy records");
        l.saveLabel = tr("Retrieving energy records ");
        l.saveCancel = tr("Retrieving energy records canceled by user");
        l.maxIds = P24_1S_LIST_COUNT;
        l.tries = 3;
        return l;
    }

    // ---- Reading a log --------------------------------------------------------------------

    template <class Rec>
    bool fetch(const storeddata::StoredList &l, int id, Rec *rec)
    {
        return storeddata::fetchRecord(frame, l, id, rec);
    }

    storeddata::StoredDataFrame::Run runOf(const storeddata::StoredList &l, bool exporting) const
    {
        return storeddata::runOf(l, exporting);
    }

    template <class Rec, class Cells>
    void readLog(const storeddata::StoredList &l, Cells cells)
    {
        // `cells(id, record)` turns one record into the texts of its row, in the order of the
        // table's headers.
        storeddata::readList<Rec>(frame, l, cells);
    }

    // ---- Exporting a log ------------------------------------------------------------------

    storeddata::StoredDataFrame::ExportPlan exportPlan() const
    {
        // The part that is the same for each export of the page. beginExport() adds the subfolder
        // and the question about the order; exportLog() passes the plan on as it is.
        storeddata::StoredDataFrame::ExportPlan plan;
        plan.prefix = QLatin1String(R::kPrefix);
        plan.serialFrom = 4;
        plan.serialCount = -1;
        plan.wholeSerialPart = true;
        return plan;
    }

    std::function<QString()> serial() const
    {
        // The function holds its own shared pointer, so it keeps the protocol alive and does not
        // depend on the page. The serial number is read when the function is called, not when it
        // is made; without a protocol it is empty.
        std::shared_ptr<P3Protocol> p3 = p3_;
        return [p3] { return p3 ? p3->readSerial() : QString(); };
    }

    storeddata::StoredDataFrame::ExportTarget beginExport(const QString &subfolder, bool askOrder)
    {
        storeddata::StoredDataFrame::ExportPlan plan = exportPlan();
        plan.subfolder = subfolder;
        plan.askOrder = askOrder;
        return frame->beginExport(plan, serial());
    }

    bool open(exports::ExportFile &f, const QString &path) { return storeddata::openTold(frame, f, path); }

    void finish(exports::ExportFile &f, const storeddata::StoredDataFrame::Outcome &o)
    {
        storeddata::finishExport(frame, f, o);
    }

    // `write(folder, id, record, file)` adds the record's lines and files; it
    // returns an error text when a file could not be written.
    template <class Rec, class Write>
    void exportLog(const storeddata::StoredList &l, const storeddata::ListExport &e, Write write)
    {
        storeddata::exportList<Rec>(frame, l, e, exportPlan(), serial(), write);
    }

    // The two spectra of an identification or an assay, both with the 1024
    // block's times, FWHM and calibration.
    QString saveBlocks(const QString &folder, int id, const P15_spectrum_data &s1024, const P15_spectrum_data &s256)
    {
        // An empty text means that both files were written. The first failure stops the second
        // file, since || evaluates no further, and its text goes back to the caller. The FWHM is
        // passed on as stored, whereas the views divide it by 100.
        QString error;
        const QString n = vn16records::idText(id);
        if (!VNData::saveSpectrum(frame, folder + QStringLiteral("spectrum_1024_id_") + n + QStringLiteral(".spc"),
                                  s1024.clock_time, s1024.live_time, s1024.counts, 1024, float(s1024.fwhm_cs137),
                                  s1024.calibration, &error) ||
            !VNData::saveSpectrum(frame, folder + QStringLiteral("spectrum_256_id_") + n + QStringLiteral(".spc"),
                                  s1024.clock_time, s1024.live_time, s256.counts, 256, float(s1024.fwhm_cs137),
                                  s1024.calibration, &error))
            return error;
        return QString();
    }

    // ---- Graph slots ----------------------------------------------------------------------

    // Counts and calibration are copied byte-wise: inside the packed records they
    // are not aligned.
    struct Slot {
        // What show() needs for one graph. `used` may be smaller than `channels`: the remaining
        // channels are then drawn with 0 counts. `counts` must point to at least `used` values,
        // and with a null pointer the graph has no counts at all.
        const void *counts = nullptr;  // 32-bit counts
        int used = 0;            // counts copied
        int channels = 0;        // channels drawn
        uint64_t live = 0, clock = 0;
        float fwhm = 0;
        const void *a3 = nullptr;  // three floats
    };

    static void show(SpecPan *pan, int slot, const Slot &s)
    {
        // Starts from zeros, so whatever the slot leaves out, such as a missing calibration, is 0
        // and not a leftover of an earlier graph.
        auto g = zeroedRecord<TGraphSpectrum>();
        g->channels = clampGraphChannels(s.channels);
        g->liveTime = int64_t(s.live);
        g->clockTime = int64_t(s.clock);
        g->fwhm = s.fwhm;
        if (s.a3) std::memcpy(g->a3, s.a3, sizeof g->a3);
        // Keeps the copy within the graph's array: a negative `used` becomes 0 and one above
        // GRAPH_MAX_CHANNELS is cut to it.
        const int n = s.counts ? std::min(std::max(s.used, 0), GRAPH_MAX_CHANNELS) : 0;
        if (n > 0) std::memcpy(g->data, s.counts, sizeof(int32_t) * size_t(n));
        pan->graph->showSpectrum(slot, g.get(), nullptr);
    }

    // ---- Detail views ---------------------------------------------------------------------

    // The record of a row, downloaded again; false when it did not arrive whole.
    template <class Rec>
    bool fetchRow(QAbstractItemModel *model, int kind, int row, Rec *rec, int *id)
    {
        // The id is handed out even when the download fails, because the caller names it in its
        // message. A row without a readable id causes no request.
        bool ok = false;
        *id = storeddata::rowId(model, row, &ok);
        return ok && frame->fetch(kind, *id, rec);
    }

    void fillTable(QAbstractItemModel *model, QTableView *table, const vn16records::Rows &rows)
    {
        // Cleared first, or the rows of the record viewed before would stay above the new ones.
        // The columns are sized last, when the texts they must fit are in.
        storeddata::clearRows(model);
        for (const QStringList &r : rows) storeddata::insertRow(model, model->rowCount(), r);
        table->resizeColumnsToContents();
    }

    void identView(int row)
    {
        // Turns away a missing row and a call that arrives while the frame is at work, for
        // instance from a selection that changes during a read.
        if (row < 0 || frame->busy()) return;
        // Held until the view returns, on the early return for a failed download as well.
        storeddata::StoredDataFrame::Lock held(frame);
        auto e = zeroedRecord<typename R::identify>();
        int id = 0;
        const bool whole = fetchRow(identRecords, P15_KIND_IDENTIFY, row, e.get(), &id);
        // Taken after the download and restored once the graphs are filled, so the layer the
        // operator was looking at stays in front.
        const int layer = identPan->currentLayerId();
        if (!whole) {
            // The graphs and tables keep the previous record; only the message tells that this one
            // could not be shown.
            storeddata::StoredDataFrame::say(tr("Could not read identify record %1!").arg(vn16records::idText(id)));
            return;
        }
        // A whole number of percent, as the instrument shows it.
        showPair(identPan, e->spectrum_1024, e->spectrum_256, float(e->spectrum_1024.fwhm_cs137 / 100));
        identPan->switchToLayer(layer);
        fillTable(identInfo, ui->table_ident_info, vn16records::identifyInfoRows(*e));
        fillTable(identNuclides, ui->table_ident_nuclides, vn16records::nuclideRows(e->results));
        fillTable(identPeaks, ui->table_ident_peaks, vn16records::peakRows(e->results));
    }

    // The 256 counts (255 drawn) in slot 1 and the 1024 in slot 0, with the 1024
    // block's times and calibration.
    static void showPair(SpecPan *pan, const P15_spectrum_data &s1024, const P15_spectrum_data &s256, float fwhm)
    {
        // One Slot serves both calls: the times, FWHM and calibration set here stay in place while
        // only the counts and sizes change between them.
        Slot s;
        s.live = s1024.live_time;
        s.clock = s1024.clock_time;
        s.fwhm = fwhm;
        s.a3 = s1024.calibration;
        s.counts = s256.counts;
        s.used = 256;
        s.channels = 255;
        show(pan, 1, s);
        s.counts = s1024.counts;
        s.used = s.channels = 1024;
        show(pan, 0, s);
    }

    void assayView(int row)
    {
        if (row < 0 || frame->busy()) return;
        storeddata::StoredDataFrame::Lock held(frame);
        auto e = zeroedRecord<typename R::assay>();
        int id = 0;
        const bool whole = fetchRow(assayRecords, P15_KIND_ASSAY, row, e.get(), &id);
        const int layer = assayPan->currentLayerId();
        if (!whole) {
            storeddata::StoredDataFrame::say(tr("Could not read assay record %1!").arg(vn16records::idText(id)));
            return;
        }
        // Divided as a float, so a stored 745 is drawn as 7.45; identView() divides whole numbers
        // and draws 7.
        showPair(assayPan, e->spectrum_1024, e->spectrum_256, float(e->spectrum_1024.fwhm_cs137) / 100.0f);
        assayPan->switchToLayer(layer);
        fillTable(assayInfo, ui->table_assay_info, vn16records::assayInfoRows(*e));
        fillTable(assayResults, ui->table_assay_results, vn16records::assayResultRows(e->results));
    }

    void surveyView(int row)
    {
        if (row < 0 || frame->busy()) return;
        storeddata::StoredDataFrame::Lock held(frame);
        auto e = zeroedRecord<typename R::survey>();
        int id = 0;
        const bool whole = fetchRow(surveyRecords, P15_KIND_SURVEY, row, e.get(), &id);
        const int layer = surveyPan->currentLayerId();
        if (!whole) {
            storeddata::StoredDataFrame::say(tr("Could not read survey record %1!").arg(vn16records::idText(id)));
            return;
        }
        Slot s;
        // Both graphs are as long as the survey lasted, not the full 60 points of an empty panel.
        // No calibration is set, since the axis is time.
        s.used = s.channels = vn16records::surveySeconds(*e);
        s.counts = e->nai;
        show(surveyPan, 0, s);
        s.counts = e->gm;
        show(surveyPan, 1, s);
        surveyPan->switchToLayer(layer);
        fillTable(surveyInfo, ui->table_info_survey, vn16records::surveyRows(*e));
    }

    void stabView(const QModelIndex &index)
    {
        if (!index.isValid() || frame->busy()) return;
        storeddata::StoredDataFrame::Lock held(frame);
        auto e = zeroedRecord<typename R::stab>();
        auto x = zeroedRecord<typename R::expanded>();
        int id = 0;
        const bool whole = fetchRow(stabRecords, P15_KIND_STAB, index.row(), e.get(), &id);
        // A second request, made only when the record itself arrived. Its failure does not end the
        // view: the two spectra of the record are still drawn.
        const bool expanded = whole && p_ && p_->getExpandedStabSpect(id, x.get());
        const int layer = stabPan->currentLayerId();
        if (!whole) {
            storeddata::StoredDataFrame::say(QStringLiteral("Error downloading stab log: NOT DOWNLOADED!"));
            return;
        }
        const P15_spectrum_data &lin = e->linear;
        // The VN-17 draws the three with the linear block's calibration.
        const void *a3 = R::kOneSecond ? static_cast<const void *>(lin.calibration) : nullptr;
        Slot s;
        s.counts = lin.counts;
        s.used = s.channels = vn16records::blockChannels(lin, 1024);
        s.fwhm = float(lin.fwhm_cs137) / 100.0f;
        s.a3 = a3;
        show(stabPan, 0, s);
        s.counts = e->compressed.counts;
        // Only the counts the block holds are copied, but 256 channels are drawn, so a shorter
        // block ends in zeros. The FWHM is still that of the linear block.
        s.used = vn16records::blockChannels(e->compressed, 256);
        s.channels = 256;
        show(stabPan, 1, s);
        if (expanded) {
            s.counts = x->counts;
            // Compared as unsigned before the conversion to int, so an oversized number cannot
            // turn negative. A count of 2000 is cut to 1500; with 1200 the last 300 channels are
            // drawn as 0.
            s.used = int(std::min<uint32_t>(x->channels, 1500));
            s.channels = 1500;
            s.fwhm = float(x->fwhm_cs137) / 100.0f;
            show(stabPan, 2, s);
        } else {
            // Empties the third graph, which would otherwise still show the expanded spectrum of
            // the record viewed before.
            storeddata::emptySlot(stabPan, 2, 1500);
            storeddata::StoredDataFrame::say(
                tr("Could not read the expanded spectrum of stabilization record %1!").arg(vn16records::idText(id)));
        }
        stabPan->switchToLayer(layer);
    }

    // Compiled only for an R with kOneSecond, because view() is its only caller and discards the
    // call otherwise.
    void oneSecondView(const QModelIndex &index)
    {
        if (!index.isValid() || frame->busy()) return;
        storeddata::StoredDataFrame::Lock held(frame);
        auto e = zeroedRecord<typename R::one_second>();
        int id = 0;
        const bool whole = fetchRow(oneSecondRecords, P24_KIND_1S_SPECTRUM, index.row(), e.get(), &id);
        const int layer = oneSecondPan->currentLayerId();
        if (!whole) {
            storeddata::StoredDataFrame::say(QStringLiteral("Error downloading 1s spectrum: NOT DOWNLOADED!"));
            return;
        }
        // Channels 0 to 1023 from the block (as many as it holds), 1024 to 1499 from
        // the end of the record.
        std::unique_ptr<uint32_t[]> linear(new uint32_t[1500]());
        const int low = vn16records::blockChannels(e->linear, 1500);
        std::memcpy(linear.get(), e->linear.counts, sizeof(uint32_t) * size_t(low));
        std::memcpy(linear.get() + 1024, e->linear_high, sizeof e->linear_high);
        Slot s;
        s.counts = linear.get();
        // The buffer was zeroed when it was made, so channels the block does not hold are drawn as
        // 0 and the full width can be used. The buffer lives until the end of this method, past
        // both drawings.
        s.used = s.channels = 1500;
        s.fwhm = float(e->linear.fwhm_cs137) / 100.0f;
        show(oneSecondPan, 0, s);
        s.counts = e->spectrum_256.counts;
        // The small spectrum is drawn only as wide as its block says, and with its own FWHM
        // instead of the linear one's.
        s.used = s.channels = vn16records::blockChannels(e->spectrum_256, 256);
        s.fwhm = float(e->spectrum_256.fwhm_cs137) / 100.0f;
        show(oneSecondPan, 1, s);
        oneSecondPan->switchToLayer(layer);
    }

    // ---- Clean-ups ------------------------------------------------------------------------

    void cleanIdentify()
    {
        // Clears what shows a single record, the detail tables and graphs; the rows of the record
        // table are not touched here.
        for (QAbstractItemModel *m : {identInfo, identNuclides, identPeaks}) storeddata::clearRows(m);
        cleanPair(identPan);
    }
    void cleanAssay()
    {
        for (QAbstractItemModel *m : {assayInfo, assayResults}) storeddata::clearRows(m);
        cleanPair(assayPan);
    }
    static void cleanPair(SpecPan *pan)
    {
        // The slots are those set up in createLayout(); layer 0 is brought to the front so that
        // the panel looks as it did at the start.
        storeddata::emptySlot(pan, 0, 1024);
        storeddata::emptySlot(pan, 1, 256);
        pan->switchToLayer(0);
    }
    void cleanSurvey()
    {
        storeddata::clearRows(surveyInfo);
        for (int slot = 0; slot < 3; ++slot) storeddata::emptySlot(surveyPan, slot, 60);
        surveyPan->switchToLayer(0);
    }
    void cleanLogs() { storeddata::clearRows(logRecords); }
    void cleanStab()
    {
        storeddata::clearRows(stabRecords);
        storeddata::emptySlot(stabPan, 0, 1024);
        storeddata::emptySlot(stabPan, 1, 256);
        storeddata::emptySlot(stabPan, 2, 1500);
        stabPan->switchToLayer(0);
    }
    void cleanOneSecond() { cleanPair(oneSecondPan); }

    // ---- Deletion -------------------------------------------------------------------------

    std::function<void()> cleanUpOf(int list)
    {
        // Returns the clean-up without running it; the frame receives it together with the
        // deletion. A list without one, such as the calibrations, yields an empty function, so it
        // has to be tested before a call.
        switch (list) {
        case P15_LIST_IDENTIFY: return [this] { cleanIdentify(); };
        case P15_LIST_ASSAY: return [this] { cleanAssay(); };
        case P15_LIST_SURVEY: return [this] { cleanSurvey(); };
        case P15_LIST_LOG: return [this] { cleanLogs(); };
        case P15_LIST_STAB: return [this] { cleanStab(); };
        case P24_LIST_1S_SPECTRA:
            if constexpr (R::kOneSecond) return [this] { cleanOneSecond(); };
            return {};
        default: return {};
        }
    }

    // The list number picks both what is deleted and which clean-up goes with it, so it must
    // belong to the table passed along.
    void deleteItem(QTableView *table, int list) override { frame->deleteSelected(table, list, cleanUpOf(list)); }
    void deleteAllItems(QTableView *table, int list) override { frame->deleteAll(table, list, cleanUpOf(list)); }

    // The store of the protocol; on the VN-17 a deletion in the one-second list
    // also deletes the energy record of the same id (or every one), but only once
    // the instrument has deleted the spectrum: a refused one keeps both.
    storeddata::RecordStore store() const
    {
        if (!p_) return storeddata::RecordStore();
        storeddata::RecordStore s = storeddata::RecordStore::of(p_);
        // Copied before s.remove is replaced: the new function calls this copy. Calling s.remove
        // from inside it would lead back to itself.
        storeddata::RecordStore::Remove remove = s.remove;
        s.remove = [remove](int list, int id, int all, int purge) {
            // A single deletion is noted on standard output with its id as an unsigned number;
            // deleting everything has no single id to print.
            if (!all) QTextStream(stdout) << uint32_t(id) << " type:" << list << Qt::endl;
            bool ok = remove(list, id, all, purge);
            // Deleting spectrum 7 alone thus leads to a second request for energy record 7, with
            // the same `all` and `purge`. The result is that of the second request, so false can
            // also mean that the spectrum is gone and its energy record is not.
            if (ok && R::kOneSecond && list == P24_LIST_1S_SPECTRA) ok = remove(P24_LIST_ENERGY, id, all, purge);
            return ok;
        };
        return s;
    }


    // ---- What the slots do ------------------------------------------------------------------

    static QStringList timeCells(int id, uint32_t time)
    {
        // The first three columns, Id, Date and Time, in the order of the headers; for surveys,
        // identifications and assays they are the whole row.
        return {vn16records::idText(id), vn16records::dateCell(time), vn16records::timeCell(time)};
    }

    void readSurvey()
    {
        readLog<typename R::survey>(surveyLog(), [](int id, const P15_survey_entry &e) { return timeCells(id, e.time); });
    }
    void saveSurvey()
    {
        // A survey is written as lines only, with no spectrum files, so the writer has no file
        // error to pass on and returns an empty text.
        exportLog<typename R::survey>(
            surveyLog(), {QStringLiteral("survey"), QStringLiteral("survey.dat"), vn16records::surveyHeader(), true},
            [](const QString &, int id, const P15_survey_entry &e, exports::ExportFile &f) {
                f << vn16records::surveyLines(id, e);
                return QString();
            });
    }

    void readIdent()
    {
        readLog<typename R::identify>(identLog(),
                                      [](int id, const P15_identify_entry &e) { return timeCells(id, e.time); });
    }
    void saveIdent()
    {
        exportLog<typename R::identify>(
            identLog(), {QStringLiteral("identify"), QStringLiteral("identify.dat"), QString(), false},
            [this](const QString &folder, int id, const P15_identify_entry &e, exports::ExportFile &f) {
                // The text block goes into the common file first, then the record's two spectra
                // into files of their own; an error in those comes back as the writer's result.
                f << vn16records::identifyBlock(id, e);
                return saveBlocks(folder, id, e.spectrum_1024, e.spectrum_256);
            });
    }

    void readAssay()
    {
        readLog<typename R::assay>(assayLog(), [](int id, const P15_assay_log_entry &e) { return timeCells(id, e.time); });
    }
    void saveAssay()
    {
        exportLog<typename R::assay>(
            assayLog(), {QStringLiteral("assay"), QStringLiteral("assay.dat"), QString(), true},
            [this](const QString &folder, int id, const P15_assay_log_entry &e, exports::ExportFile &f) {
                // Same order as for identifications: the block in the common file, then the two
                // spectrum files beside it.
                f << vn16records::assayBlock(id, e);
                return saveBlocks(folder, id, e.spectrum_1024, e.spectrum_256);
            });
    }

    void readLogs()
    {
        readLog<typename R::log>(systemLog(), [](int id, const P15_system_log_entry &e) { return vn16records::logCells(id, e); });
    }
    void saveLogs()
    {
        exportLog<typename R::log>(systemLog(), {QString(), QStringLiteral("logs.dat"), vn16records::logHeader(), true},
                                   [](const QString &, int id, const P15_system_log_entry &e, exports::ExportFile &f) {
                                       f << vn16records::logLine(id, e);
                                       return QString();
                                   });
    }

    void readCalib()
    {
        readLog<typename R::calib>(calibLog(),
                                   [](int id, const P15_calibration_log_entry &e) { return vn16records::calibCells(id, e); });
    }
    void saveCalib()
    {
        exportLog<typename R::calib>(
            calibLog(), {QString(), QStringLiteral("calib.dat"), vn16records::calibHeader(), false},
            [](const QString &, int id, const P15_calibration_log_entry &e, exports::ExportFile &f) {
                f << vn16records::calibLine(id, e);
                return QString();
            });
    }

    void readStab()
    {
        readLog<typename R::stab>(stabLog(), [](int id, const P15_stab_log_entry &e) { return vn16records::stabCells(id, e); });
    }
    void saveStab()
    {
        // A copy with its own failure text, so the message for a failed index download differs
        // between exporting and reading.
        storeddata::StoredList l = stabLog();
        l.indexFailed = QStringLiteral("Download stab indices failed!");
        // One buffer for the whole export. The writer captures it by reference, so it must outlive
        // exportLog(), which runs the writer for each record.
        auto x = zeroedRecord<typename R::expanded>();
        exportLog<typename R::stab>(
            l, {QStringLiteral("stab"), QStringLiteral("stab.dat"), vn16records::stabHeader(), true},
            [&](const QString &folder, int id, const P15_stab_log_entry &e, exports::ExportFile &f) {
                f << vn16records::stabLine(id, e);
                const QString n = vn16records::idText(id);
                QString error;
                // Zeroed before each request, so nothing of another record's spectrum is written.
                std::memset(x.get(), 0, sizeof *x);
                // An expanded spectrum that cannot be read is only reported, and the record's
                // other two files are still written. A file that cannot be written is different:
                // its error text is returned at once.
                if (p_ && p_->getExpandedStabSpect(id, x.get())) {
                    if (!VNData::saveSpectrum(
                            frame, folder + QStringLiteral("spectrum_1500_id_") + n + QStringLiteral(".spc"),
                            x->clock_time, x->live_time, x->counts, 1500, float(x->fwhm_cs137), x->calibration, &error))
                        return error;
                } else {
                    const QString text = tr("The expanded spectrum of stabilization record %1 could not be read; "
                                            "its spectrum_1500 file was not written.")
                                             .arg(n);
                    storeddata::StoredDataFrame::say(text);
                    frame->report(text);
                }
                // The 256-channel file takes its counts from the compressed block but its times,
                // FWHM and calibration from the linear one, so both files describe the same
                // measurement.
                const P15_spectrum_data &lin = e.linear;
                if (!VNData::saveSpectrum(frame,
                                          folder + QStringLiteral("spectrum_1024_id_") + n + QStringLiteral(".spc"),
                                          lin.clock_time, lin.live_time, lin.counts, 1024, float(lin.fwhm_cs137),
                                          lin.calibration, &error) ||
                    !VNData::saveSpectrum(
                        frame, folder + QStringLiteral("spectrum_256_id_") + n + QStringLiteral(".spc"), lin.clock_time,
                        lin.live_time, e.compressed.counts, 256, float(lin.fwhm_cs137), lin.calibration, &error))
                    return error;
                return QString();
            });
    }

    void read1s()
    {
        readLog<typename R::one_second>(oneSecondLog(), [](int id, const P15_1s_spectrum_entry &e) {
            return vn16records::oneSecondCells(id, e);
        });
    }

    // The one-second spectra (list 14) into spectra_1s/, then the energy records
    // (list 15) into energy/.
    void save1s()
    {
        // Asked here because this export drives the frame itself and does not go through
        // exportLog().
        if (frame->busy()) return;
        // Events can run during the export, and the widget may be destroyed meanwhile, with this
        // page, which it owns. The pointer then turns null, and it is checked after each step that
        // lets events run, before a member is used again.
        QPointer<W> alive(w_);
        const storeddata::StoredDataFrame::ExportTarget target = beginExport(QStringLiteral("spectra_1s"), false);
        if (!target.ok || !alive) return;
        const QString energyFolder = target.root + QStringLiteral("energy/");
        // mkpath() also succeeds when the folder already exists. A failure ends the export before
        // a file has been opened.
        if (!QDir().mkpath(energyFolder)) {
            const QString text = tr("Could not create the folder %1; nothing was exported.")
                                     .arg(QDir::toNativeSeparators(energyFolder));
            storeddata::StoredDataFrame::say(text);
            frame->critical(tr("Export"), text);
            return;
        }
        exports::ExportFile list, debug, debugEnergy, detail;
        // Opened one after the other; the first that fails ends the export, and the later ones are
        // not tried.
        if (!open(list, target.folder + QStringLiteral("1s_spectra.csv")) ||
            !open(debug, target.folder + QStringLiteral("debug_1s_spectra.csv")) ||
            !open(debugEnergy, target.folder + QStringLiteral("debug_energy.csv")) ||
            !open(detail, energyFolder + QStringLiteral("energy_detail.csv")))
            return;
        list << vn16records::oneSecondHeader();

        const storeddata::StoredList l = oneSecondLog();
        auto rec = zeroedRecord<typename R::one_second>();
        storeddata::StoredDataFrame::Run run = runOf(l, true);
        run.order = storeddata::StoredDataFrame::FromEnd;
        run.lists = {{&list, {}, {}}, {&debug, {}, {}}};
        // The spectra and the energy records are one export: its files settle at its end.
        run.continues = true;
        const storeddata::StoredDataFrame::Outcome o = frame->run(run, [&](int, int id) {
            // Failed leaves out this record and lets the run go on to the next, unlike
            // frame->stop() below, which ends the run with the error text.
            if (!fetch(l, id, rec.get())) return storeddata::StoredDataFrame::Failed;
            storeddata::StoredDataFrame::pump();
            // Returns before anything of the page is touched; the files and the record are locals
            // of save1s() and still exist.
            if (!alive) return storeddata::StoredDataFrame::Stop;
            list << vn16records::oneSecondLine(id, *rec);
            // Filled by the formatting of the 1024 channels and used in the debug line below; the
            // 256-channel file passes a null pointer because no second sum is needed.
            int32_t sum = 0;
            QString error =
                storeddata::writeText(frame, target.folder + vn16records::oneSecondSpcName(id, rec->time, true),
                                      vn16records::oneSecondSpc(rec->linear, 1024, &sum), 1, tr("spectrum"));
            if (error.isEmpty())
                error = storeddata::writeText(
                    frame, target.folder + vn16records::oneSecondSpcName(id, rec->time, false),
                    vn16records::oneSecondSpc(rec->spectrum_256, 256, nullptr), 1, tr("spectrum"));
            if (!error.isEmpty()) return frame->stop(error);
            // Comes after both spectrum files, so a record whose file failed has a line in the
            // list but none here.
            debug << vn16records::oneSecondDebugLine(id, rec->time, sum);
            return storeddata::StoredDataFrame::Next;
        });
        if (!alive) return;
        // Stands in for the energy outcome when the second run does not take place: the two energy
        // files then end in the same way as the spectra.
        storeddata::StoredDataFrame::Outcome energy = o;
        if (!o.stopped && !o.refused && !o.dropped) {
            const storeddata::StoredList el = energyLog();
            auto en = zeroedRecord<typename R::energy>();
            storeddata::StoredDataFrame::Run er = runOf(el, true);
            er.order = storeddata::StoredDataFrame::FromEnd;
            er.continued = true;
            // A line that ends the energy records ends the spectra's lists with them.
            const int spectra = o.done;
            er.lists = {{&list, [spectra] { return spectra; }, run.what},
                        {&debug, [spectra] { return spectra; }, run.what},
                        {&debugEnergy, {}, {}},
                        {&detail, {}, {}}};
            // Same pattern as for the spectra: fetch, let events run, check that the widget is
            // still there, and only then write.
            energy = frame->run(er, [&](int, int id) {
                if (!fetch(el, id, en.get())) return storeddata::StoredDataFrame::Failed;
                storeddata::StoredDataFrame::pump();
                if (!alive) return storeddata::StoredDataFrame::Stop;
                debugEnergy << vn16records::energyDebugLine(id, *en);
                detail << vn16records::energyDetailLines(*en);
                return storeddata::StoredDataFrame::Next;
            });
            if (!alive) return;
        }
        // The spectra's lists end as the whole export did.
        const storeddata::StoredDataFrame::Outcome &whole = o.commits() ? energy : o;
        finish(list, whole);
        finish(debug, whole);
        finish(debugEnergy, energy);
        finish(detail, energy);
    }

    // ---- What the widget's slots ask for -------------------------------------------------

    storeddata::StoredDataFrame *dataFrame() const override { return frame; }

    void read(VNLogKind log) override
    {
        switch (log) {
        case VNLogKind::Identify: readIdent(); break;
        case VNLogKind::Assay: readAssay(); break;
        case VNLogKind::Survey: readSurvey(); break;
        case VNLogKind::Stab: readStab(); break;
        case VNLogKind::Calib: readCalib(); break;
        case VNLogKind::Logs: readLogs(); break;
        case VNLogKind::OneSecond:
            // This method is virtual and so is compiled for each R; only the discarded branch
            // keeps read1s() and its record type out of a page without one-second spectra. There
            // the request does nothing.
            if constexpr (R::kOneSecond) read1s();
            break;
        }
    }

    void save(VNLogKind log) override
    {
        switch (log) {
        case VNLogKind::Identify: saveIdent(); break;
        case VNLogKind::Assay: saveAssay(); break;
        case VNLogKind::Survey: saveSurvey(); break;
        case VNLogKind::Stab: saveStab(); break;
        case VNLogKind::Calib: saveCalib(); break;
        case VNLogKind::Logs: saveLogs(); break;
        case VNLogKind::OneSecond:
            // On a page without one-second spectra this request is ignored, as in read().
            if constexpr (R::kOneSecond) save1s();
            break;
        }
    }

    void clean(VNLogKind log) override
    {
        switch (log) {
        case VNLogKind::Identify: cleanIdentify(); break;
        case VNLogKind::Assay: cleanAssay(); break;
        case VNLogKind::Survey: cleanSurvey(); break;
        case VNLogKind::Stab: cleanStab(); break;
        // Calibrations have no detail view or graph, and nothing is cleared for them here.
        case VNLogKind::Calib: break;
        case VNLogKind::Logs: cleanLogs(); break;
        case VNLogKind::OneSecond:
            if constexpr (R::kOneSecond) cleanOneSecond();
            break;
        }
    }

    void view(VNLogKind log, int row) override
    {
        switch (log) {
        case VNLogKind::Identify: identView(row); break;
        case VNLogKind::Assay: assayView(row); break;
        case VNLogKind::Survey: surveyView(row); break;
        // index() gives an invalid index for a row outside the model, which stabView() turns away;
        // the views that take a row number check it themselves.
        case VNLogKind::Stab: stabView(stabRecords->index(row, 0)); break;
        case VNLogKind::OneSecond:
            if constexpr (R::kOneSecond) oneSecondView(oneSecondRecords->index(row, 0));
            break;
        // The whole content of these records stands in their table rows, so selecting one
        // downloads nothing.
        case VNLogKind::Calib:
        case VNLogKind::Logs: break;
        }
    }

    bool clickWanted(VNLogKind log, int row) const override
    {
        // Stays null for logs without a detail view, and oneSecondClicks is null on a page without
        // that table; the answer is then false.
        storeddata::RowClicks *clicks = nullptr;
        switch (log) {
        case VNLogKind::Identify: clicks = identClicks; break;
        case VNLogKind::Assay: clicks = assayClicks; break;
        case VNLogKind::Survey: clicks = surveyClicks; break;
        case VNLogKind::Stab: clicks = stabClicks; break;
        case VNLogKind::OneSecond: clicks = oneSecondClicks; break;
        case VNLogKind::Calib:
        case VNLogKind::Logs: break;
        }
        return clicks && clicks->wanted(row);
    }

    QTableView *table(VNLogKind log) const override
    {
        switch (log) {
        case VNLogKind::Identify: return ui->table_ident_records;
        case VNLogKind::Assay: return ui->table_assay_records;
        case VNLogKind::Survey: return ui->table_survey_records;
        case VNLogKind::Stab: return ui->table_stab_records;
        case VNLogKind::Calib: return ui->table_calib_records;
        case VNLogKind::Logs: return ui->table_logs_records;
        case VNLogKind::OneSecond:
            if constexpr (R::kOneSecond) return ui->table_1s_spectra;
            break;
        }
        // Reached for the one-second log on a page without its table, so a caller has to expect
        // null.
        return nullptr;
    }

    int list(VNLogKind log) const override
    {
        switch (log) {
        case VNLogKind::Identify: return P15_LIST_IDENTIFY;
        case VNLogKind::Assay: return P15_LIST_ASSAY;
        case VNLogKind::Survey: return P15_LIST_SURVEY;
        case VNLogKind::Stab: return P15_LIST_STAB;
        case VNLogKind::Calib: return P15_LIST_CALIB;
        case VNLogKind::Logs: return P15_LIST_LOG;
        // Given on both pages, even where table() has no one-second table to offer.
        case VNLogKind::OneSecond: return P24_LIST_1S_SPECTRA;
        }
        // Only a value outside the enumeration gets here; -1 stands for no list.
        return -1;
    }

    // Looks texts up under the context named by R, so the same source text can be translated
    // separately for each instrument's page.
    QString tr(const char *text) const { return QCoreApplication::translate(R::kContext, text); }

    W *w_;
    // Deletes only the form object with its pointers; the widgets it points to belong to w_
    // through Qt's parent chain.
    std::unique_ptr<Ui> ui;
    std::shared_ptr<P3Protocol> p3_;
    std::shared_ptr<P> p_;
    // Created in the constructor with w_ as its first argument, and not deleted by this class.
    storeddata::StoredDataFrame *frame = nullptr;
    // Set in createLayout(). oneSecondPan stays null without kOneSecond, so code using it has to
    // stand behind that constant.
    SpecPan *identPan = nullptr, *assayPan = nullptr, *surveyPan = nullptr, *stabPan = nullptr,
            *oneSecondPan = nullptr;
    // The models returned for the tables; the names ending in Records are the lists of ids, the
    // others show parts of one record.
    storeddata::RecordModel *identRecords = nullptr, *identInfo = nullptr, *identNuclides = nullptr,
                       *identPeaks = nullptr, *assayRecords = nullptr, *assayInfo = nullptr,
                       *assayResults = nullptr, *surveyRecords = nullptr, *surveyInfo = nullptr,
                       *logRecords = nullptr, *stabRecords = nullptr, *calibRecords = nullptr,
                       *oneSecondRecords = nullptr;
    storeddata::RowClicks *identClicks = nullptr, *assayClicks = nullptr, *surveyClicks = nullptr,
                          *stabClicks = nullptr, *oneSecondClicks = nullptr;
    bool shownOnce = false;
};

} // namespace instruments_detail

#endif
