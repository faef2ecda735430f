#include "instruments/common/storeddata/frame.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/pxx_wait.h"
#include "deviceui/device_ui.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/storeddata/lost_line.h"
#include "instruments/common/storeddata/note_player.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/page.h"
#include "spectrum/spec_graph.h"
#include "spectrum/program_settings.h"
#include "spectrum/specpan.h"
#include "spectrum/whole_file.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

using tabs::askDestructive;

namespace storeddata {

StoredDataFrame::StoredDataFrame(QWidget *page, RecordStore store, QWidget *lockWidget)
    : QObject(page), page_(page), store_(std::move(store)), lockWidget_(lockWidget)
{
}

StoredDataFrame::~StoredDataFrame() = default;

void StoredDataFrame::loadSettings()
{
    ProgramSettings s;
    s.beginGroup(QStringLiteral("Application/Export"));
    delimiter_ = s.value(QStringLiteral("Delimiter"), 0).toInt() == 0 ? QStringLiteral(";") : QStringLiteral(",");
    dateFormat_ = s.value(QStringLiteral("Date format"), 0).toInt() == 0 ? QStringLiteral("MM/dd/yyyy")
                                                                         : QStringLiteral("dd/MM/yyyy");
    s.endGroup();
}

bool StoredDataFrame::fetch(int kind, int id, void *record, int size)
{
    if (!record || size <= 0) return false;
    std::memset(record, 0, size_t(size));
    int items = 0, bytes = 0;
    const bool ok = download(kind, id, 1, &items, static_cast<char *>(record), size, &bytes);
    if (ok && items == 1 && bytes == size) return true;
    // What came of a record that did not arrive whole is not kept.
    std::memset(record, 0, size_t(size));
    return false;
}

bool StoredDataFrame::download(int kind, int id, int count, int *items, char *buf, int capacity, int *bytes)
{
    if (!store_.download || silent()) return false;
    return store_.download(kind, id, count, items, buf, capacity, bytes);
}

bool StoredDataFrame::lineEnded()
{
    if (!online()) return true;
    silence_.decide();
    return !online();
}

void StoredDataFrame::settleAtEnd(std::unique_ptr<exports::ExportFile> file, int held, const QString &what)
{
    runFiles_.add(std::move(file), held, what);
}

void StoredDataFrame::settleAtEnd(std::unique_ptr<WholeFile> file, const QString &path, int held, const QString &what)
{
    runFiles_.add(std::move(file), path, held, what);
}

bool StoredDataFrame::writeFile(const QString &path, const std::function<bool(QIODevice *)> &fill, QString *error,
                                int held, const QString &what, QIODevice::OpenMode mode)
{
    QString why;
    if (running_) {
        why = runFiles_.write(path, fill, held, what, mode);
    } else {
        RunFiles once;
        why = once.write(path, fill, held, what, mode);
        if (why.isEmpty()) why = once.settle(false).firstError;
    }
    if (why.isEmpty()) return true;
    if (error) *error = why;
    return false;
}

bool StoredDataFrame::writeFile(const QString &path, const QByteArray &bytes, QString *error, int held,
                                const QString &what)
{
    return writeFile(
        path, [&bytes](QIODevice *d) { return d->write(bytes) == bytes.size(); }, error, held, what);
}

void StoredDataFrame::unmade(const QString &line) { runFiles_.unmade(line); }

void StoredDataFrame::removeAtEnd(const QString &path)
{
    if (running_)
        runFiles_.remove(path);
    else
        QFile::remove(path);
}

bool StoredDataFrame::fetchIds(int kind, int id, QVector<int> *ids, int maxIds)
{
    return idsInto(kind, id, maxIds, maxIds, ids);
}

bool StoredDataFrame::fetchSubIds(int list, int parentKey, QVector<int> *ids)
{
    return idsInto(1, list, parentKey, kMaxIds, ids);
}

bool StoredDataFrame::idsInto(int kind, int id, int countWord, int maxIds, QVector<int> *ids)
{
    if (ids) ids->clear();
    if (maxIds <= 0) return false;
    std::vector<int32_t> buf(size_t(maxIds), 0);
    int items = 0, bytes = 0;
    const bool ok = download(kind, id, countWord, &items, reinterpret_cast<char *>(buf.data()),
                                    int(buf.size() * sizeof(int32_t)), &bytes);
    if (!ok) return false;
    const int n = std::max(0, std::min({items, bytes / 4, maxIds}));
    if (ids) {
        ids->reserve(n);
        for (int i = 0; i < n; ++i) ids->append(buf[size_t(i)]);
    }
    return true;
}

namespace {

// ---- Speed: the progress dialog's own children ---------------------------------
// A run sets the bar and the label of its QProgressDialog past the dialog's
// calls, found as its children, and holds the bar's painting between slices
// (run() below). Measured by the stored-data page benchmarks, which read through
// this frame: bench/bench_vn16_data.cpp (BM_Vn17ReadOneSecondSpectra),
// bench/bench_hz8_data.cpp (BM_Hz8ReadIdentifications), bench/bench_bw3x.cpp
// (BM_StabLogDownload). What the dialog shows is pinned by
// tests/instruments/test_stored_data_frame.cpp: ReadsTheListFromItsEndWithProgressAndLabels
// (values and labels), TheDialogFitsEveryLabelOfTheRun and
// WhenEventsRunTheDialogShowsWhatItsOwnCallsWouldShow (the bar and label painted
// as the dialog's own setValue and setLabelText paint them).

// The dialog's bar alone: QProgressDialog::setValue would also run events (a
// window-modal one does, at every step), which the run does on its slices.
void setBar(QProgressDialog *d, int value)
{
    if (auto *bar = d->findChild<QProgressBar *>())
        bar->setValue(value);
    else
        d->setValue(value);
}

// The run's label, as setLabelText sets it. That also fits the shown dialog to
// the label, measuring the text anew each time (far more than many records
// cost); a line of plain characters that clearly fits the dialog has nothing to
// fit, and is only put in. Whether it fits is told from its parts: the words
// measured once, each character of the count as the widest it could be, with room
// for what joining them and the label's own measure add.
class RunLabel {
public:
    explicit RunLabel(QProgressDialog *d) : d_(d), label_(d->findChild<QLabel *>()) {}

    void set(const QString &head, const QString &count, const QString &end)
    {
        const QString text = head + count + end;
        if (label_ && d_->isVisible() && label_->text() != text && fits(head, count, end)) {
            label_->setText(text);
            return;
        }
        d_->setLabelText(text);
    }

private:
    static bool plain(const QString &t)
    {
        return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u' ' && c <= u'~'; });
    }
    bool fits(const QString &head, const QString &count, const QString &end)
    {
        static const QString countChars = QStringLiteral("0123456789/-");
        if (!plain(head) || !plain(end)) return false;
        for (QChar c : count)
            if (!countChars.contains(c)) return false;
        if (label_->font() != font_) {
            font_ = label_->font();
            widths_.clear();
            countChar_ = 0;
            const QFontMetrics fm = label_->fontMetrics();
            for (QChar c : countChars) countChar_ = std::max(countChar_, fm.horizontalAdvance(c));
        }
        QStyle *style = d_->style();
        const int margin = std::max(style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, d_),
                                    style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, d_));
        const int slack = 16 + int(count.size());
        return widthOf(head) + widthOf(end) + int(count.size()) * countChar_ + slack + 2 * margin <= d_->width();
    }
    int widthOf(const QString &part)
    {
        auto it = widths_.constFind(part);
        if (it != widths_.constEnd()) return it.value();
        if (widths_.size() > 1000) widths_.clear();
        const int w = label_->fontMetrics().horizontalAdvance(part);
        widths_.insert(part, w);
        return w;
    }

    QProgressDialog *d_;
    QLabel *label_;
    QFont font_;
    int countChar_ = 0;
    QHash<QString, int> widths_;
};

// ---- end of the progress dialog's children ----------------------------------

// What the run's dialog says while one of its commands waits long for the
// instrument (PXXWait keeps the window alive meanwhile): once the wait passes a
// few seconds, "Waiting for the instrument: 12 s", counting up, with the whole
// dialog painted; the run's own label again once the command is over. A Cancel
// pressed meanwhile waits with the rest of the operator's input until then, and
// the run takes it as the record ends.
class WaitText {
public:
    static const int kShownAfterMs = 3000;

    WaitText(QProgressDialog *d, RunLabel &label, QProgressBar *bar) : d_(d), label_(label), bar_(bar) {}

    // The run's label: shown now, or once a wait that is told is over.
    void set(const QString &head, const QString &count, const QString &end)
    {
        remember(head, count, end);
        if (!told_ && d_) label_.set(head, count, end);
    }
    // The label the dialog shows already.
    void remember(const QString &head, const QString &count, const QString &end)
    {
        head_ = head;
        count_ = count;
        end_ = end;
    }
    // A slice of a command's wait, with what it waited so far; -1: it is over.
    void waited(int ms)
    {
        if (!d_) return;
        if (ms < 0) {
            if (told_) label_.set(head_, count_, end_);
            told_ = false;
            if (bar_ && barHeld_) bar_->setUpdatesEnabled(false);
            barHeld_ = false;
            return;
        }
        // The bar the run paints only between its slices shows as it stands.
        if (bar_ && !barHeld_ && !bar_->updatesEnabled()) {
            barHeld_ = true;
            bar_->setUpdatesEnabled(true);
        }
        if (ms < kShownAfterMs || d_->wasCanceled()) return;
        told_ = true;
        label_.set(StoredDataFrame::tr("Waiting for the instrument: "), QString::number(ms / 1000),
                   StoredDataFrame::tr(" s"));
    }

private:
    QPointer<QProgressDialog> d_;
    RunLabel &label_;
    QPointer<QProgressBar> bar_;
    QString head_, count_, end_;
    bool told_ = false;
    bool barHeld_ = false; // the run held the bar when the wait began
};

} // namespace

void StoredDataFrame::pump() { PXXWait::pump(kPumpMs); }

QProgressDialog *StoredDataFrame::progressDialog()
{
    if (!progress_) {
        progress_ = new QProgressDialog(QString(), tr("Cancel"), 0, 100, page_);
        progress_->setWindowModality(Qt::WindowModal);
        // Shown only when a run or a progress event says so, never by the
        // dialog's own estimate: its show timer, started with it, is stopped.
        progress_->setMinimumDuration(3600 * 1000);
        progress_->setAutoClose(true);
        progress_->setAutoReset(true);
        progress_->setMinimumWidth(360);
        progress_->reset();
        progress_->hide();
    }
    return progress_;
}

void StoredDataFrame::progressEvent(quint32 kind, quint32 progress, quint32 flag)
{
    if (kind != 1) return;
    QProgressDialog *d = progressDialog();
    d->setLabelText(QStringLiteral("Retrieving indices %1").arg(progress));
    d->setValue(int(quint32(progress * 30u / 100u)));
    d->setWindowModality(Qt::WindowModal);
    if (flag == 0) d->show();
}

void StoredDataFrame::lock()
{
    if (locks_++ == 0 && lockWidget_) {
        lockWasEnabled_ = lockWidget_->isEnabled();
        lockWidget_->setEnabled(false);
    }
}

void StoredDataFrame::unlock()
{
    if (locks_ > 0 && --locks_ == 0 && lockWidget_) lockWidget_->setEnabled(lockWasEnabled_);
}

StoredDataFrame::Lock::Lock(StoredDataFrame *frame) : frame_(frame)
{
    if (frame_) frame_->lock();
}

StoredDataFrame::Lock::~Lock()
{
    if (frame_) frame_->unlock();
}

StoredDataFrame::Step StoredDataFrame::stop(const QString &message)
{
    stopMessage_ = message;
    return Stop;
}

void StoredDataFrame::report(const QString &line) { reports_ << line; }

QString StoredDataFrame::failedText(const Outcome &o, const QString &what, bool exporting)
{
    const int cut = o.failed - o.unanswered - o.refusedRecords;
    QString cause;
    if (o.unanswered == o.failed)
        cause = o.failed == 1 ? tr("the instrument did not answer while it was read.")
                              : tr("the instrument did not answer while they were read.");
    else if (o.refusedRecords == o.failed)
        cause = o.failed == 1 ? tr("the instrument refused it.") : tr("the instrument refused them.");
    else if (cut == o.failed)
        cause = o.failed == 1 ? tr("the instrument did not send it whole.") : tr("the instrument did not send them whole.");
    else {
        QStringList parts;
        if (o.unanswered > 0) parts << tr("did not answer while %1 of them were read").arg(o.unanswered);
        if (o.refusedRecords > 0) parts << tr("refused %1").arg(o.refusedRecords);
        if (cut > 0) parts << tr("did not send %1 whole").arg(cut);
        const QString last = parts.takeLast();
        cause = tr("the instrument %1 and %2.").arg(parts.join(QStringLiteral(", ")), last);
    }
    return (exporting ? tr("%1 of %2 %3 were not exported: %4") : tr("%1 of %2 %3 are not shown: %4"))
        .arg(o.failed)
        .arg(o.count)
        .arg(what, cause);
}

QVector<int> StoredDataFrame::numbers(int count)
{
    QVector<int> n(std::max(count, 0));
    for (int i = 0; i < n.size(); ++i) n[i] = i;
    return n;
}

StoredDataFrame::Outcome StoredDataFrame::run(const Run &r, const std::function<Step(int, int)> &body)
{
    Outcome o;
    if (busy()) {
        o.refused = true;
        return o;
    }
    QPointer<StoredDataFrame> alive(this);
    Lock held(this);
    stopMessage_.clear();
    // The run's own commands decide whether its line went silent.
    silence_.begin(store_.line.get());
    // The files of the phases before a continued run settle with it.
    if (!r.continued) runFiles_.discard();
    running_ = true;
    struct RunEnds {
        QPointer<StoredDataFrame> frame;
        bool keepFiles = false; // a phase that goes on
        // A page gone mid-run took its files with it, unwritten.
        ~RunEnds()
        {
            if (!frame) return;
            frame->running_ = false;
            frame->silence_.end();
            if (!keepFiles) frame->runFiles_.discard();
        }
    } runEnds{this};
    reports_.clear();

    QMetaObject::Connection events;
    if (r.progressEvents && store_.connectProgress)
        events = store_.connectProgress(this, [this](quint32 k, quint32 p, quint32 f) { progressEvent(k, p, f); });

    QProgressDialog *d = progressDialog();
    d->reset();
    d->setMaximum(r.busyIndicator ? 0 : 100);

    QVector<int> ids;
    QString indexLine;
    if (r.useIds) {
        ids = r.ids;
    } else if (!fetchIds(1, r.list, &ids, r.maxIds)) {
        indexLine = r.indexFailLine.isEmpty() ? tr("Could not read the list of %1 from the instrument!").arg(r.what)
                                              : r.indexFailLine;
        say(indexLine);
        // The earlier phases' records arrived: a line that ended the run here
        // ends the whole run with them.
        if (r.continued && lineEnded())
            o.dropped = true;
        else
            o.indexFailed = true;
    }
    o.count = ids.size();
    const auto labelAt = [&r](int position) { return r.labelAt ? r.labelAt(position) : r.label; };
    const QString firstHead = r.firstLabel.isEmpty() ? labelAt(0) : r.firstLabel;
    const QString firstCount = QStringLiteral("1/%1").arg(o.count);
    d->setLabelText(firstHead + firstCount + r.labelEnd);
    d->setWindowModality(Qt::WindowModal);
    d->show();
    pump();
    if (!alive) return o;

    // Events run on a time slice, not after every record: the page's rows, the
    // bar and the label are brought up to date just before.
    QElapsedTimer slice;
    slice.start();
    // The bar paints itself at once at every step, as it must where no events
    // run; here its steps are seen when events next run, and it is painted then
    // (a speed trick of the dialog's children, fenced above with what pins it).
    QProgressBar *bar = d->findChild<QProgressBar *>();
    RunLabel label(d);
    WaitText waiting(d, label, bar);
    waiting.remember(firstHead, firstCount, r.labelEnd);
    const PXXWait::Watch watch([&waiting](int ms) { waiting.waited(ms); });
    qint64 pageMs = 0;
    const auto holdBar = [bar](bool hold) {
        if (bar) bar->setUpdatesEnabled(!hold);
    };
    holdBar(true);
    QStringList failedLines; // each failed record's, on the console only
    int failedInRow = 0;
    for (int i = 0; i < o.count; ++i) {
        const int id = r.order == FromEnd ? ids[o.count - 1 - i] : ids[i];
        const Step step = body(i, id);
        if (!alive) return o;
        // A record whose last command went unanswered asks the line before the
        // run goes on or ends: no run settles on a guess.
        if (step != Stop) silence_.decide();
        if (step == Next) {
            ++o.done;
            failedInRow = 0;
        } else if (step == Failed) {
            ++o.failed;
            // Its reads were asked again where their answers were lost: it failed
            // after that, by a second loss or by what the instrument answered.
            if (silence_.requestUnanswered()) {
                ++o.unanswered;
                ++failedInRow;
                failedLines << tr("The instrument did not answer while record %1 of the %2 was read.").arg(id).arg(r.what);
            } else {
                // A refusal or a reply cut short comes at once and says nothing of
                // the line: the records after it are worth their read.
                failedInRow = 0;
                if (silence_.requestRefused()) {
                    ++o.refusedRecords;
                    failedLines << tr("The instrument refused record %1 of the %2.").arg(id).arg(r.what);
                } else {
                    failedLines << tr("The instrument did not send record %1 of the %2 whole.").arg(id).arg(r.what);
                }
            }
        } else {
            o.stopped = true;
            break;
        }
        // A record that arrived may have lost its notes or parts to the line.
        if (!online()) {
            o.dropped = true;
            break;
        }
        // A live line that leaves record after record unanswered (a noisy radio
        // that spoils long frames) would wait out every one in turn.
        if (failedInRow >= kFailedInRow) {
            o.failedInRow = true;
            break;
        }
        // What goes into the page before events run counts toward the slice: the
        // last time it took is kept back, so that a batch that costs more (a
        // longer table, slower cells) comes sooner and events wait no longer.
        const bool due = slice.elapsed() + pageMs >= kSliceMs;
        if (!r.busyIndicator) {
            // Without an index read first the records have the whole bar.
            const int value = r.useIds ? int(std::lround(double(i + 1) / double(o.count) * 100.0))
                                       : int(float(i) / float(o.count) * 70.0f + 30.0f);
            // The label follows the bar, and is brought up to date before events
            // run (laying it out costs more than many records do).
            if (value != d->value() || due) {
                setBar(d, value);
                waiting.set(labelAt(std::min(i + 1, o.count - 1)),
                            QStringLiteral("%1/%2").arg(i + r.labelBase).arg(o.count), r.labelEnd);
            }
        }
        if (due) {
            if (r.beforeEvents) {
                QElapsedTimer page;
                page.start();
                r.beforeEvents();
                pageMs = std::min<qint64>(page.elapsed(), kSliceMs / 2);
            }
            holdBar(false);
            pump();
            if (!alive) return o;
            holdBar(true);
            slice.start();
        }
        if (d->wasCanceled()) {
            say(r.cancelLine);
            o.cancelled = true;
            break;
        }
    }
    holdBar(false);
    if (r.beforeEvents) r.beforeEvents();

    QObject::disconnect(events);
    d->setMaximum(100);
    d->setValue(100);
    // The dialog exists only while its run does.
    delete progress_.data();

    QStringList told;
    int listLines = 0;
    if (o.indexFailed && r.warnIndexFailure) warn(indexLine);
    if (o.stopped && !stopMessage_.isEmpty()) told << stopMessage_;
    if (o.dropped) {
        told << storeddata::lineLostText(r.exporting ? storeddata::Lost::Export : storeddata::Lost::Read, o.done,
                                         o.count, r.what);
        for (const Run::ListFile &l : r.lists) {
            if (!l.file) continue;
            bool failed = false;
            told << storeddata::settleEnded(*l.file, l.held ? l.held() : o.done, l.what.isEmpty() ? r.what : l.what,
                                            &failed);
            ++listLines;
            o.listFailed = o.listFailed || failed;
        }
    } else if (o.failed > 0) {
        told << failedText(o, r.what, r.exporting);
        if (o.failedInRow)
            told << (r.exporting ? tr("The export ended after %1 %2 in a row went unanswered: %3 of %4 were read.")
                                 : tr("The read ended after %1 %2 in a row went unanswered: %3 of %4 were read."))
                        .arg(kFailedInRow)
                        .arg(r.what)
                        .arg(o.done)
                        .arg(o.count);
        // Each record's own line, where the line did not end the run.
        for (const QString &t : failedLines) say(t);
    }
    const RunFiles::Settled files = settleRunFiles(o, r.continues);
    runEnds.keepFiles = r.continues && o.commits();
    o.listFailed = o.listFailed || files.failed > 0;
    tellEnd(o, told, listLines, files, r.closing ? r.closing(o) : QStringList());
    return o;
}

RunFiles::Settled StoredDataFrame::settleRunFiles(const Outcome &o, bool continues)
{
    // The files the body handed over end as the run did: none of a run that
    // stopped or read no index is written.
    if (o.stopped || o.refused || o.indexFailed) {
        runFiles_.discard();
        return RunFiles::Settled();
    }
    // A phase that goes on leaves them to the next.
    if (continues && !o.dropped) return RunFiles::Settled();
    return runFiles_.settle(o.dropped);
}

void StoredDataFrame::tellEnd(const Outcome &o, const QStringList &told, int listLines, const RunFiles::Settled &files,
                              const QStringList &closing)
{
    // Every line on the console; a few in the box, each file's behind its details.
    for (const QString &t : told) say(t);
    for (const QString &t : files.lines) say(t);
    for (const QString &t : closing) say(t);
    QStringList box = told;
    box << endSummary(files, o.dropped, listLines > 0) << closing << reports_;
    reports_.clear();
    if (box.isEmpty()) return;
    const bool failed = o.stopped || o.listFailed;
    showEndBox(page_, failed, failed ? tr("Export") : tr("Stored data"), box, files.lines);
}

void StoredDataFrame::deleteSelected(QTableView *table, int list, const std::function<void()> &emptied,
                                     const QString &question)
{
    if (busy() || !table || !store_.remove) return;
    QAbstractItemModel *model = table->model();
    if (!model) return;
    QList<int> rows = storeddata::selectedRows(table);
    if (rows.isEmpty()) return;
    if (!askDestructive(page_, QMessageBox::Critical, tr("Delete record"),
                        question.isEmpty() ? tr("Do you really want to delete the selected record?") : question))
        return;
    if (busy() || table->model() != model) return; // the table was read anew meanwhile
    Lock held(this);
    bool refused = false;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        bool ok = false;
        const int id = storeddata::rowId(model, row, &ok);
        if (!ok) continue;
        if (store_.remove(list, id, 0, 0))
            model->removeRow(row);
        else
            refused = true;
    }
    if (refused) critical(tr("Database error"), tr("Could not delete record!"));
    if (model->rowCount() == 0 && emptied) emptied();
}

void StoredDataFrame::deleteAll(QTableView *table, int list, const std::function<void()> &emptied,
                                const QString &question)
{
    if (busy() || !store_.remove) return;
    if (!askDestructive(page_, QMessageBox::Critical, tr("Purge records"),
                        question.isEmpty() ? tr("Do you really want to purge records?") : question))
        return;
    Lock held(this);
    if (!store_.remove(list, 0, 1, 0)) {
        critical(tr("Database error"), tr("Could not delete record!"));
        return;
    }
    if (table) {
        if (QAbstractItemModel *model = table->model()) storeddata::clearRows(model);
    }
    if (emptied) emptied();
}

QString StoredDataFrame::rootName(const ExportPlan &plan, const QString &serial)
{
    return safeFileNamePart(plan.prefix + QLatin1Char('_') + serial.mid(plan.serialFrom, plan.serialCount));
}

StoredDataFrame::ExportTarget StoredDataFrame::beginExport(const ExportPlan &plan,
                                                           const std::function<QString()> &serial)
{
    ExportTarget t;
    if (busy()) return t;
    loadSettings();
    ProgramSettings settings;
    const QString start = settings.value(QStringLiteral("LastSaveLoadDir"), QDir::currentPath()).toString();
    const QString title = plan.title.isEmpty() ? tr("Select directory for export") : plan.title;
    const QString chosen = QFileDialog::getExistingDirectory(page_, title, start,
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return t;
    settings.setValue(QStringLiteral("LastSaveLoadDir"), chosen);

    if (plan.askOrder) {
        const QString ascending = tr("Ascending order"), descending = tr("Descending order");
        bool chosenOrder = false;
        const QString answer = QInputDialog::getItem(page_, tr("Export list order"), tr("Choose export ID order"),
                                                     {ascending, descending}, 0, false, &chosenOrder);
        // Cancel ends the export here, before anything is written.
        if (!chosenOrder) return t;
        t.descending = answer == descending;
    }

    const QString number = serial ? serial() : QString();
    if (number.isEmpty()) {
        const QString text = tr("Could not read the serial number of the instrument; nothing was exported.");
        say(text);
        critical(tr("Export"), text);
        return t;
    }
    const int needed = plan.serialCount < 0 ? plan.serialFrom + 1 : plan.serialFrom + plan.serialCount;
    if (plan.wholeSerialPart && number.size() < needed) {
        const QString text = tr("The serial number %1 of the instrument is too short to name the export folder; "
                                "nothing was exported.")
                                 .arg(number);
        say(text);
        critical(tr("Export"), text);
        return t;
    }
    const QString root = chosen + QLatin1Char('/') + rootName(plan, number);
    QString folder = root;
    if (!plan.subfolder.isEmpty()) folder += QLatin1Char('/') + plan.subfolder;
    const QFileInfo info(folder);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir() || !info.isWritable()) {
        const QString text = tr("Could not create the folder %1; nothing was exported.").arg(QDir::toNativeSeparators(folder));
        say(text);
        critical(tr("Export"), text);
        return t;
    }
    folder += QLatin1Char('/');
    say(QStringLiteral("Exporting all data to directory: ") + folder + (plan.lineFeed ? QStringLiteral("\n") : QString()));
    t.ok = true;
    t.folder = folder;
    t.root = root + QLatin1Char('/');
    return t;
}

bool StoredDataFrame::fetchNote(int noteId, QByteArray *ogg, QString *error, int kind)
{
    QByteArray buf(kNoteCapacity, '\0');
    int items = 0, bytes = 0;
    const bool ok = download(kind, noteId, 1, &items, buf.data(), kNoteCapacity, &bytes);
    if (!ok || (noteAnnounced_ && items != 1) || bytes <= 0 || bytes > kNoteCapacity) {
        if (error) *error = tr("Voice note %1 could not be downloaded whole.").arg(noteId);
        return false;
    }
    buf.truncate(bytes);
    if (ogg) *ogg = buf;
    return true;
}

bool StoredDataFrame::saveNote(int noteId, const QString &path, QString *error, int kind)
{
    QByteArray ogg;
    if (!fetchNote(noteId, &ogg, error, kind)) return false;
    return writeFile(path, ogg, error, 1, tr("voice note"));
}

void StoredDataFrame::playNote(int noteId, int kind)
{
    if (busy()) return;
    QString error;
    QByteArray ogg;
    bool ok;
    {
        Lock held(this);
        ok = fetchNote(noteId, &ogg, &error, kind) && storeddata::playOggNote(ogg, &error);
    }
    if (!ok) {
        say(error);
        warn(error);
    }
}

void StoredDataFrame::say(const QString &text) { Console::log(DeviceUI::DEV_LOG, Console::escape(text)); }

void StoredDataFrame::warn(const QString &text) { QMessageBox::warning(page_, tr("Stored data"), text); }

void StoredDataFrame::critical(const QString &title, const QString &text) { QMessageBox::critical(page_, title, text); }

void prepareTable(QTableView *table, QAbstractItemModel *model, const QStringList &columns)
{
    for (int i = 0; i < columns.size(); ++i) model->setHeaderData(i, Qt::Horizontal, columns[i], Qt::EditRole);
    // A page makes a model per read: the one it replaces (made by the same
    // owner) goes, with the selection the view made for it, once the read is
    // back in the event loop, so that reads do not pile up their tables.
    QAbstractItemModel *old = table->model();
    QItemSelectionModel *oldSelection = table->selectionModel();
    table->setModel(model);
    if (old && old != model && old->parent() && old->parent() == model->parent()) old->deleteLater();
    if (oldSelection && oldSelection != table->selectionModel() && oldSelection->parent() == table)
        oldSelection->deleteLater();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->resizeColumnsToContents();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int rowId(const QAbstractItemModel *model, int row, bool *ok)
{
    *ok = false;
    if (!model || row < 0 || row >= model->rowCount()) return 0;
    bool parsed = false;
    const qlonglong v = model->index(row, 0).data().toString().toLongLong(&parsed, 10);
    if (!parsed || v < qlonglong(INT32_MIN) || v > qlonglong(UINT32_MAX)) return 0;
    *ok = true;
    return int(uint32_t(v));
}

void insertRow(QAbstractItemModel *model, int row, const QStringList &values)
{
    if (auto *records = qobject_cast<RecordModel *>(model)) {
        records->insertTexts(row, values);
        return;
    }
    if (auto *items = qobject_cast<QStandardItemModel *>(model)) {
        QList<QStandardItem *> cells;
        cells.reserve(std::max(values.size(), items->columnCount()));
        for (const QString &v : values) cells << new QStandardItem(v);
        while (cells.size() < items->columnCount()) cells << new QStandardItem();
        items->insertRow(row, cells);
        return;
    }
    row = std::max(0, std::min(row, model->rowCount()));
    if (values.size() > model->columnCount())
        model->insertColumns(model->columnCount(), values.size() - model->columnCount());
    if (!model->insertRow(row)) return;
    for (int c = 0; c < values.size(); ++c) model->setData(model->index(row, c), values[c]);
}

void centreCells(QAbstractItemModel *model, int row, int count)
{
    for (int c = 0; c < count && c < model->columnCount(); ++c)
        model->setData(model->index(row, c), int(Qt::AlignCenter), Qt::TextAlignmentRole);
}

void clearRows(QAbstractItemModel *model)
{
    if (model->rowCount() > 0) model->removeRows(0, model->rowCount());
}

void resetColumns(QTableView *table) { table->resizeColumnsToContents(); }

void fitRow(QTableView *table, int row)
{
    QAbstractItemModel *model = table->model();
    QHeaderView *header = table->horizontalHeader();
    if (!model || row < 0 || row >= model->rowCount()) return;
    const int grid = table->showGrid() ? 1 : 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QModelIndex index = model->index(row, c);
        int w = table->sizeHintForIndex(index).width();
        if (QWidget *widget = table->indexWidget(index)) w = std::max(w, widget->sizeHint().width());
        w += grid;
        if (!header->isHidden()) w = std::max(w, header->sectionSizeHint(c));
        if (w > header->sectionSize(c)) header->resizeSection(c, w);
    }
}

void emptySlot(SpecPan *pan, int slot, int channels)
{
    if (!pan) return;
    std::unique_ptr<TGraphSpectrum> g(new TGraphSpectrum());
    g->channels = channels;
    pan->graph->showSpectrum(slot, g.get(), nullptr);
}

QList<int> selectedRows(QTableView *table)
{
    QList<int> rows;
    if (!table || !table->selectionModel()) return rows;
    for (const QModelIndex &i : table->selectionModel()->selectedIndexes())
        if (!rows.contains(i.row())) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace storeddata
