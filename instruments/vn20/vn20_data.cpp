/*
 * Keeps the instrument's stabilization log as a table with a spectrum per row, and turns entries
 * into table text, stab.log lines and .spc files. Three sources meet in addStabEntry: live
 * reports, the walk that statusChanged starts and addStabEntryFromList carries on reply by reply,
 * and the manual readStabLog loop. That method drops duplicates, sorts by Id and keeps table row r
 * and m_rows[r] in step, which the selection, the saving and the spectrum display rely on. The
 * background walk is a small state machine held in downloadStopId, downloadPosition,
 * downloadRingSize and downloadRequests, and endDownload is its one way out. Saving reads the Ids
 * an existing stab.log holds before it appends to that file.
 */
#include "instruments/vn20/vn20_data.h"

#include "analysis/XP_subr.h"
#include "analysis/stab.h"
#include "app/console.h"
#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "device/pxx_wait.h"
#include "deviceui/device_ui.h"
#include "instruments/common/storeddata/lost_line.h"
#include "instruments/common/storeddata/silence.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/vn20/vn20_files.h"
#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"
#include "spectrum/specpan.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "ui_vn20_data.h"

using tabs::askDestructive;

// A const at namespace scope is private to its source file unless an earlier declaration says
// extern. The declarations in the included header are what make these three colours visible to
// other files.
const QColor ext_change_color(110, 240, 160);
const QColor first_stab_color(160, 200, 240);
const QColor highlight_color(240, 240, 160);

namespace {

const char *const kDevices = "DEVICES";
const char *const kMain = "MAIN";
const int kPumpMs = 100;
// More entries than any instrument keeps: a count beyond is the instrument's fault.
const unsigned kMaxEntries = 65536;
// Both the size of the peak array and the limit handed to the search; testStabilization also cuts
// the returned count to it before it reads the array.
const int kTestPeaks = 64;
const float kTestFwhm = 8.0f;
// These two values mark the states of the walk in downloadStopId and downloadPosition: not yet
// begun, and ended. The member initialisers in the header spell out the first one as a number, so
// the two places must change together.
const unsigned kNotStarted = 0xFFFFFFFE;
const unsigned kFinished = 0xFFFFFFFF;
// The part of an entry the instrument delivers, from the head of its spectrum.
const unsigned kSpectrumBytes = P10_STAB_LOG_ENTRY_READ - unsigned(offsetof(P10_stab_log_entry, spectrum));

// The order must follow enum Column, because the constructor and addStabEntry use the enum value
// as the index here. The texts are also the keys of columnIndex, so two equal headers would map to
// one column.
const char *const kHeaders[VN20Data::Columns] = {
    "Id",         "Timestamp",     "Stab. Result",  "High Voltage",  "Gain",
    "Offset",     "Stab. Pattern", "Found Pattern", "Peak Position", "Selected Peak Pos.",
    "Temperature"};

// An unchanged value is shown once and a changed one as a pair: 500 and 500 give "500", 500 and
// 510 give "500->510".
QString beforeAfter(long long before, long long after)
{
    return before == after ? QString::number(after) : QStringLiteral("%1->%2").arg(before).arg(after);
}

// For results other than 0 and -1 the peak positions are not shown: the table leaves both cells
// empty and the log line writes 0 for them.
bool showsPeaks(int16_t result) { return result == 0 || result == -1; }

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }

// The whole number of a value shown with one decimal; 0 for none or below 0.
unsigned long long wholeOfShown(float v)
{
    // Rounding to one decimal comes before the cut, so the log agrees with the table: 661.96 is
    // shown as 662.0 and gives 662, while cutting the raw value would give 661. 661.94 is shown as
    // 661.9 and gives 661.
    const double shown = std::round(double(v) * 10.0) / 10.0;
    // NaN and infinity end here as well, since they have no whole number to convert to.
    if (!std::isfinite(shown) || shown <= 0) return 0;
    // Converting a floating value too large for the integer type is undefined, so anything from
    // 1e18 up counts as none.
    return shown >= 1e18 ? 0 : static_cast<unsigned long long>(std::trunc(shown));
}

// Fields that form no real date or time give an invalid QDateTime. addStabEntry tests for that and
// leaves the timestamp cell empty.
QDateTime timestampOf(const P10_stab_log_entry &e)
{
    return QDateTime(QDate(e.year, e.month, e.day), QTime(e.hour, e.minute, e.second), Qt::LocalTime);
}

// A stab.log line: the Id, the time and 17 more fields, well below this.
const qint64 kStabLogLineBytes = 512;

QString stabLogWhat() { return QCoreApplication::translate("VN20Data", "a stabilization log"); }

// Ids already in a stab.log: the first field of each whole line. The log is in a
// folder the operator picked, so it is read through the gate, no longer than the
// most entries an instrument keeps; a missing log holds none. A log cut inside
// its last line (an earlier save cut short) sets *cut, and that line names no
// id. False with *why when it cannot be read.
bool idsIn(const QString &path, QSet<quint32> &ids, bool *cut, QString *why)
{
    // The outputs are reset first, so a missing log or an early failure leaves no Ids from an
    // earlier call behind.
    ids.clear();
    *cut = false;
    if (!QFileInfo::exists(path)) return true;
    QFile f;
    if (openPickedLog(path, qint64(kMaxEntries) * kStabLogLineBytes, stabLogWhat(), f, cut, why) != PickedRead::Read)
        return false;
    QString line;
    // The line number counts from 1 and serves the message about an overlong line.
    for (int number = 1;; ++number) {
        switch (readBoundedLine(f, line, kStabLogLineBytes)) {
        case LineRead::End: return true;
        case LineRead::Overlong: *why = pickedLineTooLong(stabLogWhat(), number, kStabLogLineBytes); return false;
        case LineRead::Line: break;
        }
        // After the last line has been read the file is at its end. For a cut log that line is the
        // incomplete one, and its first field may be a shortened number, so the function returns
        // before taking an Id from it.
        if (*cut && f.atEnd()) return true;
        bool ok = false;
        // logLine writes the Id as the first field, up to the first space. A line that starts with
        // something else is passed over and does not fail the read.
        const quint32 id = line.section(QLatin1Char(' '), 0, 0).toUInt(&ok);
        if (ok) ids.insert(id);
    }
}

} // namespace

VN20Data::VN20Data(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P10Protocol> p10protocol, QWidget *parent)
    : QWidget(parent), ui(new Ui_VN20Data), p3(std::move(p3protocol)), p10(std::move(p10protocol))
{
    // The generated form comes first: the graph layout, the table and the button row used below
    // exist only after this call.
    ui->setupUi(this);
    m_panel = new SpecPan(this, 0, 512, QStringLiteral("VN-20"), false, 2, true);
    ui->graph_layout->addWidget(m_panel, 1);
    // The graph belongs to the panel, and the panel is a child of this page. Both members are
    // plain borrowed pointers that are not deleted here.
    m_graph = m_panel->graph;
    m_graph->spectEnable(m_graph->currentSpect, 1);

    QTableWidget *t = ui->table;
    t->setColumnCount(Columns);
    QStringList headers;
    for (int c = 0; c < Columns; ++c) headers << QString::fromLatin1(kHeaders[c]);
    t->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < Columns; ++c) columnIndex[headers[c]] = c;
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->resizeColumnsToContents();

    m_test = new QPushButton(tr("Test stab."), this);
    ui->buttons_layout->addWidget(m_test);
    // The mode is asked again in showEvent, so a change made while the page was hidden takes
    // effect when it is next shown.
    m_test->setVisible(Permissions::my(this) == Permissions::UBERGURU);

    // The click signal carries a bool, while readStabLog takes two numbers with defaults; the
    // lambda drops the first and lets the defaults apply.
    connect(ui->read_btn, &QPushButton::clicked, this, [this] { readStabLog(); });
    connect(ui->clear_btn, &QPushButton::clicked, this, &VN20Data::clearStabLog);
    // saveStabLog has two overloads. The empty QOverload picks the one without arguments, which
    // asks for the folder.
    connect(ui->save_btn, &QPushButton::clicked, this, QOverload<>::of(&VN20Data::saveStabLog));
    connect(t, &QTableWidget::cellClicked, this, [this](int row, int) { showSpectrum(row); });
    connect(m_test, &QPushButton::clicked, this, &VN20Data::testStabilization);
    // Without a protocol object the page still works as an empty table; the methods that talk to
    // the instrument test p10 again.
    if (p10) {
        connect(p10.get(), &P10Protocol::stabEntryAdded, this, &VN20Data::addStabEntry);
        // The connection is kept because statusChanged cuts it once the walk has begun; until then
        // each status report is a new chance to start.
        m_status_connection = connect(p10.get(), &P10Protocol::statusChanged, this, &VN20Data::statusChanged);
    }
}

// Only the form's helper struct is freed by hand. The widgets, the panel and the test button are
// children of the page, and Qt deletes them with it.
VN20Data::~VN20Data() { delete ui; }

void VN20Data::showEvent(QShowEvent *event)
{
    m_test->setVisible(Permissions::my(this) == Permissions::UBERGURU);
    QWidget::showEvent(event);
}

int VN20Data::rowCount() const { return ui->table->rowCount(); }

QString VN20Data::cell(int row, Column column) const
{
    const QTableWidgetItem *item = ui->table->item(row, column);
    return item ? item->text() : QString();
}

// A cell without a colour of its own gives an invalid QColor, as does a missing cell, so a caller
// can tell "not coloured" from any real colour.
QColor VN20Data::background(int row, Column column) const
{
    const QTableWidgetItem *item = ui->table->item(row, column);
    return item && item->background().style() != Qt::NoBrush ? item->background().color() : QColor();
}

std::shared_ptr<Spectrum> VN20Data::spectrum(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].spectrum : nullptr;
}

// endDownload sets all three values whichever way the walk ended, so true also covers a walk that
// failed. Whether the stop Id was reached is told by the argument of stabLogsDownloaded.
bool VN20Data::stabLogsReady() const
{
    return downloadStopId == kFinished && downloadPosition == kFinished && downloadRingSize == 0;
}

// ---- Decoding ----------------------------------------------------------------------

void VN20Data::stabDecodeDetails(const quint16 &pattern, const qint16 &result, QString &foundPatterns,
                                 QString &stabNuclide, QString &resultText)
{
    // An unknown result code gives an empty text; the entry is still shown and saved with its
    // other values.
    switch (result) {
    case 0: resultText = tr("OK"); break;
    case -1: resultText = tr("HV changed"); break;
    case -2: resultText = tr("Spurious peaks found!"); break;
    case -3: resultText = tr("No pattern identified!"); break;
    case -4: resultText = tr("No peaks found!"); break;
    case -5: resultText = tr("Calibration error!"); break;
    case -6: resultText = tr("Stab timeout!"); break;
    case -7: resultText = tr("Temp. recovery"); break;
    case -8: resultText = tr("Device started"); break;
    case -9: resultText = tr("External change"); break;
    default: resultText.clear(); break;
    }
    QStringList found;
    // The joint U/Th bit takes the place of the two separate ones. Pattern 0x0109 has bits 0x0100,
    // 0x0008 and 0x0001 and gives "U/Th,Cs"; 0x0016 gives "U,Th,K".
    if (pattern & 0x0001) {
        found << QStringLiteral("U/Th");
    } else {
        if (pattern & 0x0004) found << QStringLiteral("U");
        if (pattern & 0x0002) found << QStringLiteral("Th");
    }
    if (pattern & 0x0008) found << QStringLiteral("Cs");
    if (pattern & 0x0010) found << QStringLiteral("K");
    if (pattern & 0x0200) found << QStringLiteral("Fu");
    foundPatterns = found.join(QLatin1Char(','));
    stabNuclide.clear();
    // One nuclide is named even if several bits are set: the first match in this order wins, so
    // 0x0180 gives K and not Cs. With none of the bits set the name stays empty.
    const struct {
        quint16 bit;
        const char *name;
    } nuclides[] = {{0x0100, "K"}, {0x0080, "Cs"}, {0x0040, "U"}, {0x0020, "Th"}, {0x0400, "Fu"}};
    for (const auto &n : nuclides) {
        if (pattern & n.bit) {
            stabNuclide = QString::fromLatin1(n.name);
            break;
        }
    }
}

std::shared_ptr<Spectrum> VN20Data::entrySpectrum(const P10_stab_log_entry &e)
{
    P10_spect_header head;
    std::vector<uint32_t> counts(1026, 0);
    // The byte limit is the delivered part of the spectrum, not the size of the struct, so the
    // decoder does not take bytes behind it for counts. The last argument bounds what it may write
    // into the buffer.
    const int n = P10_decode_spectrum(&e.spectrum, kSpectrumBytes, &head, counts.data(), unsigned(counts.size()));
    // A negative return from the decoder becomes an empty spectrum rather than a negative vector
    // size.
    QVector<int> data(std::max(n, 0));
    // The counts arrive unsigned and Spectrum takes int; a count above INT_MAX is held at that
    // value instead of turning negative.
    for (int i = 0; i < data.size(); ++i) data[i] = int(std::min<uint32_t>(counts[size_t(i)], INT_MAX));
    return std::make_shared<Spectrum>(data, e.spectrum.live_time, e.spectrum.real_time, e.spectrum.total,
                                      e.spectrum.sequence, 0.0f);
}

// Builds one line of fields separated by single spaces. The three texts are quoted because they
// may hold spaces themselves, as "HV changed" does. The Id must stay first, since idsIn recognises
// saved entries by it.
QString VN20Data::logLine(const P10_stab_log_entry &e)
{
    QString found, nuclide, result;
    stabDecodeDetails(e.pattern, e.result, found, nuclide, result);
    const bool peaks = showsPeaks(e.result);
    // Rounded to one decimal and then printed in the shortest form: 25.04 becomes "25" and 25.06
    // becomes "25.1", where the table would show 25.0 and 25.1.
    const double temperature = std::round(double(e.temperature) * 10.0) / 10.0;
    QStringList f;
    // High voltage, gain and offset each take two fields, the before/after text and then the plain
    // new value, so a reader of the file can use the second without splitting the first.
    f << QString::number(e.id) << QString::number(e.year) << QString::number(e.month) << QString::number(e.day)
      << QString::number(e.hour) << QString::number(e.minute) << QString::number(e.second)
      << beforeAfter(e.hv_before, e.hv_after) << QString::number(e.hv_after) << beforeAfter(e.gain_before, e.gain_after)
      << QString::number(e.gain_after) << beforeAfter(e.offset_before, e.offset_after)
      << QString::number(e.offset_after) << QLatin1Char('"') + result + QLatin1Char('"')
      << QLatin1Char('"') + nuclide + QLatin1Char('"') << QLatin1Char('"') + found + QLatin1Char('"')
      << QString::number(peaks ? wholeOfShown(e.peak_pos) : 0)
      << QString::number(peaks ? wholeOfShown(e.sel_peak_pos) : 0) << QString::number(temperature);
    return f.join(QLatin1Char(' '));
}

// ---- Insertion ---------------------------------------------------------------------

void VN20Data::addStabEntry(const P10_stab_log_entry &entry)
{
    int position = 0;
    // lastId is never below the largest Id in the table, so a larger Id can go to the end without
    // a search. Its start value is the largest 32-bit number, so the search below is used until a
    // manual read sets it to 0.
    if (entry.id > lastId) {
        lastId = entry.id;
        position = m_rows.size();
    } else {
        // Searching from the end finds the place quickly for recent entries. With Ids 3, 5, 9 in
        // the table, 7 stops at 5 and goes to row 2, 5 returns as a duplicate, and 1 passes them
        // all and keeps row 0.
        for (int r = m_rows.size() - 1; r >= 0; --r) {
            const quint32 id = m_rows[r].fields.id;
            if (entry.id == id) return;
            if (entry.id > id) {
                position = r + 1;
                break;
            }
        }
    }
    // An invalid entry may already have raised lastId. That does not disturb the order: later
    // entries with smaller Ids are placed by the search.
    if (!P10Protocol::isLogEntryValid(entry)) return;

    QString found, nuclide, result;
    stabDecodeDetails(entry.pattern, entry.result, found, nuclide, result);
    const bool peaks = showsPeaks(entry.result);
    const QDateTime when = timestampOf(entry);
    QStringList texts;
    // One text per column, in the order of enum Column, because the loops below index this list
    // with the column number.
    texts << QString::number(entry.id) << (when.isValid() ? when.toString(Qt::TextDate) : QString()) << result
          << beforeAfter(entry.hv_before, entry.hv_after) << beforeAfter(entry.gain_before, entry.gain_after)
          << beforeAfter(entry.offset_before, entry.offset_after) << nuclide << found
          << (peaks ? oneDecimal(entry.peak_pos) : QString()) << (peaks ? oneDecimal(entry.sel_peak_pos) : QString())
          << oneDecimal(entry.temperature) + QStringLiteral("\u00b0C");

    QTableWidget *t = ui->table;
    t->insertRow(position);
    for (int c = 0; c < Columns; ++c) {
        // setItem hands the item to the table, which deletes it with the row.
        auto *item = new QTableWidgetItem(texts[c]);
        if (entry.result == -9) item->setBackground(ext_change_color);
        if (entry.result == -8) item->setBackground(first_stab_color);
        t->setItem(position, columnIndex.value(QString::fromLatin1(kHeaders[c]), c), item);
    }
    // This comes after the row colour so that a changed value stands out in a coloured row too:
    // for result -9 with a new gain, the gain cell gets highlight_color and the others
    // ext_change_color. The items must already be in the table, as they are looked up there.
    const bool changed[3] = {entry.hv_before != entry.hv_after, entry.gain_before != entry.gain_after,
                             entry.offset_before != entry.offset_after};
    const Column value[3] = {HighVoltage, Gain, Offset};
    for (int i = 0; i < 3; ++i)
        if (changed[i]) t->item(position, value[i])->setBackground(highlight_color);

    // Columns grow to show every cell whole.
    for (int c = 0; c < Columns; ++c) {
        const int w = t->fontMetrics().horizontalAdvance(texts[c]) +
                      2 * t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
        if (w > t->columnWidth(c)) t->setColumnWidth(c, w);
    }

    Row row;
    row.fields = entry;
    row.spectrum = entrySpectrum(entry);
    // The same position as in the table. If the two lists drifted apart, a click would show the
    // spectrum of another entry and a save would pair rows wrongly.
    m_rows.insert(position, row);
}

// ---- Manual read -------------------------------------------------------------------

void VN20Data::clearTable()
{
    ui->table->clearContents();
    ui->table->setRowCount(0);
    m_rows.clear();
    // The graph showed an entry of the table: it goes with its row.
    m_graph->clearData();
}

void VN20Data::readStabLog(int from, int to)
{
    // The loop below pumps events, so a second click can arrive while a read is running; the flag
    // turns it away.
    if (readInProgress || from > to || !p10) return;
    readInProgress = true;
    // The destructor clears the flag on the early returns too. A failed or empty read would
    // otherwise block each later one.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{readInProgress};

    unsigned busy = 0, count = 0, position = 0, stopId = 0;
    if (!p10->stabLogInfo(busy, count, position, stopId)) {
        Console::log(kDevices, tr("Failed to load stabilization log info!\n"));
        return;
    }
    // A busy instrument is asked before the table is emptied, so the entries on display survive a
    // refused read.
    if (busy) {
        QMessageBox::information(this, tr("Read log failed"),
                                 tr("The device is processing stablization logs. Please wait and try again later."),
                                 QMessageBox::Ok);
        return;
    }
    clearTable();
    // The table is empty now, so starting at 0 keeps the rule for lastId and lets rising Ids be
    // appended directly.
    lastId = 0;
    // Bounds the loop, and also keeps the count within int for the progress dialog.
    count = std::min(count, kMaxEntries);
    if (count == 0) {
        Console::log(kDevices, tr("The stabilization log is empty.\n"));
        return;
    }

    QProgressDialog progress(tr("Loading stab. log records ..."), tr("Cancel"), 0, int(count), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    QPointer<VN20Data> self(this);
    int done_ = 0;
    int read = 0;
    storeddata::Silence silence(p10.get());
    // The test takes the old value and the body sees the decreased one: a count of 3 reads 2, 1, 0
    // and stops without the unsigned number wrapping. The order of reading does not affect the
    // table, which addStabEntry sorts.
    for (unsigned n = count; n-- > 0;) {
        P10_stab_log_entry entry;
        if (!silence.silent() && p10->stabLogRead(n, position, entry)) {
            addStabEntry(entry);
            // Separates a dead line from a bad entry. When the protocol is offline or the silence
            // check decides so, the read ends with a message saying how many entries came;
            // otherwise the entry is logged as failed and the loop goes on.
            ++read;
        } else if (!p10->online() || silence.decide()) {
            progress.reset();
            storeddata::tellLineLost(this, tr("Read log failed"), storeddata::Lost::Read, read, int(count),
                                     tr("stabilization log entries"));
            break;
        } else {
            Console::log(kDevices, tr("Failed to read stabilization log entry %1!\n").arg(quint32(n + position)));
        }
        progress.setValue(++done_);
        PXXWait::pump(kPumpMs);
        if (!self) return;
        if (progress.wasCanceled()) break;
    }
    // Reached after a cancel or a broken line as well, so the entries read so far are shown at a
    // fitting width.
    ui->table->resizeColumnsToContents();
}

// ---- Background download -----------------------------------------------------------

void VN20Data::statusChanged(const P10_status &)
{
    // Starts the walk once. Any state other than "not started" means it is running or has ended.
    if (!p10 || downloadStopId != kNotStarted) return;
    unsigned busy = 0, count = 0, position = 0, stopId = 0;
    // A failed or busy answer leaves the state untouched, so the next status report tries again.
    if (!p10->stabLogInfo(busy, count, position, stopId) || busy) return;
    downloadStopId = stopId;
    downloadPosition = position;
    // The walk uses positions 0 to count, hence one more than the count. The largest value is kept
    // as it is, because adding 1 would wrap to 0.
    downloadRingSize = count == kFinished ? kFinished : count + 1;
    downloadRequests = 0;
    // Connected and with its state set before the first request goes out, so the reply finds the
    // walk ready to take it.
    m_list_connection = connect(p10.get(), &P10Protocol::stabLogEntry, this, &VN20Data::addStabEntryFromList);
    disconnect(m_status_connection);
    ++downloadRequests;
    if (!p10->stabLogRead(0, position)) endDownload(false);
}

// The state is set before the signal goes out, so a receiver that asks stabLogsReady() gets true.
void VN20Data::endDownload(bool complete)
{
    disconnect(m_list_connection);
    downloadStopId = kFinished;
    downloadPosition = kFinished;
    downloadRingSize = 0;
    emit stabLogsDownloaded(complete);
}

void VN20Data::addStabEntryFromList(const P10_stab_log_entry &entry)
{
    if (downloadStopId == kFinished || downloadStopId == kNotStarted) return;
    addStabEntry(entry);
    // The stop entry has been added just above, so it belongs to the table like the others.
    if (entry.id == downloadStopId) {
        endDownload(true);
        return;
    }
    // A log that never yields the stop Id ends once every slot was asked for.
    if (downloadRequests >= downloadRingSize) {
        endDownload(false);
        return;
    }
    // Steps backwards and wraps at 0. With a ring of 5 and a start at 1 the positions are 1, 0, 4,
    // 3, 2; after the fifth reply the request count has reached the ring size and the walk ends.
    downloadPosition = downloadPosition == 0 ? downloadRingSize - 1 : downloadPosition - 1;
    ++downloadRequests;
    // A request that cannot be sent brings no reply to carry on from, so the walk must be ended
    // here.
    if (!p10->stabLogRead(0, downloadPosition)) endDownload(false);
}

// ---- Clearing and saving -----------------------------------------------------------

void VN20Data::clearStabLog()
{
    if (!p10) return;
    if (!askDestructive(this, QMessageBox::Warning, tr("Clear stab log"),
                        tr("Do you really want to erase the whole stabilization log on the instrument?")))
        return;
    // The table is emptied only after the instrument accepted the command; on failure the rows
    // still show what it holds.
    if (!p10->stabLogClear()) {
        Console::log(kDevices, tr("FAILED to clear the stabilization log.\n"));
        return;
    }
    clearTable();
    Console::log(kDevices, tr("Stabilization log cleared.\n"));
}

void VN20Data::saveStabLog()
{
    // A log that read nothing saves nothing: an empty stab.log is no success.
    if (rowCount() == 0) {
        Console::log(kDevices, tr("The stabilization log table holds no entries; nothing was saved.\n"));
        Console::log(kDevices, QStringLiteral("Stabilization log save: FAILURE\n"));
        return;
    }
    ProgramSettings settings;
    const QString start = settings.value(QStringLiteral("LastSaveLoadDir"), QDir::currentPath()).toString();
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Choose a directory to save the stabilization log"),
                                                          start, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty()) return;
    // Remembered before the save runs, so the folder is offered again even if writing fails.
    settings.setValue(QStringLiteral("LastSaveLoadDir"), dir);
    const bool ok = saveStabLog(0, rowCount(), dir, true);
    Console::log(kDevices, QStringLiteral("Stabilization log save: ") +
                               (ok ? QStringLiteral("SUCCESS\n") : QStringLiteral("FAILURE\n")));
}

bool VN20Data::saveStabLog(int from, int to, const QString &dir, bool)
{
    const QString logPath = dir + QStringLiteral("/stab.log");
    QSet<quint32> logged;
    QString why;
    QFile log;
    bool cut = false;
    // The Ids are read first, and the file is opened for appending only if that worked. Whichever
    // step fails has filled the reason for the message.
    if (!idsIn(logPath, logged, &cut, &why) || openPickedAppend(logPath, qint64(kMaxEntries) * kStabLogLineBytes,
                                                                stabLogWhat(), log, &why) != PickedRead::Read) {
        Console::log(kDevices, tr("Cannot write %1: %2\n").arg(Console::escape(logPath), Console::escape(why)));
        return false;
    }
    // The range is cut to existing rows; one that ends up empty writes no files and no lines.
    from = std::max(from, 0);
    to = std::min(to, int(m_rows.size()));
    bool ok = true;
    QProgressDialog progress(tr("Saving stab. log records ..."), tr("Cancel"), from, std::max(from, to), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    for (int r = from; r < to; ++r) {
        const Row &row = m_rows[r];
        const QString name = QStringLiteral("%1/stab_%2.spc").arg(dir).arg(row.fields.id, 4, 10, QLatin1Char('0'));
        // The line only follows its spectrum, so the log never names a file that is missing.
        if (!vn20WriteSpc(name, row.spectrum)) {
            Console::log(kDevices, tr("Cannot write %1\n").arg(Console::escape(name)));
            ok = false;
            // One spectrum that cannot be written costs its own row, not the rest; the result
            // still reports the failure.
            continue;
        }
        // A known Id gets its .spc file written again but no second line. The set needs no update
        // in the loop, because the table holds each Id once.
        if (!logged.contains(row.fields.id)) {
            QByteArray line = (logLine(row.fields) + QLatin1Char('\n')).toUtf8();
            if (cut) {
                // The entries start on a line of their own; the cut line stays as it was.
                Console::log(kDevices, tr("The last line of %1 was cut short; the new entries start on a line of "
                                          "their own.\n")
                                           .arg(Console::escape(logPath)));
                line.prepend('\n');
                // The line break is needed for the first new line only; the following ones already
                // start after a complete line.
                cut = false;
            }
            // A short write may leave part of a line in the log, so the loop stops rather than
            // append further entries behind it.
            if (log.write(line) != line.size()) {
                Console::log(kDevices, tr("Cannot write %1: %2\n").arg(Console::escape(logPath), log.errorString()));
                ok = false;
                break;
            }
        }
        progress.setValue(r + 1);
        // Cancelling keeps the files and lines written so far but counts as a failed save.
        if (progress.wasCanceled()) {
            ok = false;
            break;
        }
    }
    // QFile buffers its writes, so a full disk may show up only when the buffer is flushed.
    if (!log.flush()) ok = false;
    log.close();
    // The error is read after close(), so a failure in closing the file counts too.
    return ok && log.error() == QFileDevice::NoError;
}

// ---- Spectrum and developer test ---------------------------------------------------

void VN20Data::showSpectrum(int idx)
{
    // Clicks pass the row number straight in; an index outside m_rows or a row without a spectrum
    // leaves the graph as it is.
    if (idx < 0 || idx >= m_rows.size() || !m_rows[idx].spectrum) return;
    const Spectrum &s = *m_rows[idx].spectrum;
    // The graph takes its times as int, so longer ones are held at INT_MAX.
    const auto time = [](unsigned long long t) { return int(std::min<unsigned long long>(t, INT_MAX)); };
    m_graph->liveData(time(s.liveTime()), time(s.clockTime()), s.data(), -1);
    m_graph->setFwhm(s.fwhmCs137(), -1);
    // Peaks and overlays were found for the spectrum shown before and would be wrong on this one.
    m_graph->clearData(specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
}

void VN20Data::testStabilization()
{
    const TGraphSpectrum &t = m_graph->spect[m_graph->currentSpect];
    const int n = t.channels;
    // The peak search takes at most 1024 channels.
    if (n <= 0 || n > 1024) return;
    XP_peak peaks[kTestPeaks];
    std::memset(peaks, 0, sizeof peaks);
    // The middle coefficient scales with the channel count so that the channels span the same 3072
    // in total: 6 per channel for 512 channels, 3 for 1024.
    const float calib[3] = {0.0f, 3072.0f / float(n), 0.0f};
    // The position follows the channel count by whole-number division: 512 channels give 220 / 2 =
    // 110 and 1024 give 220. The limit on n above also keeps 1024 / n from being 0.
    const int found = XP_search_peaks(t.data, n, float(220 / (1024 / n)), kTestFwhm, peaks, kTestPeaks, calib, 0,
                                      XP_FLAG_FWHM_CHECK | XP_FLAG_BGO);
    if (found < 0) return;
    // The found count is cut to the array, since the loops below read that many elements.
    const int k = std::min(found, kTestPeaks);
    m_graph->setPeaks(peaks, static_cast<unsigned long long>(k));
    m_graph->displayGraph();
    float nominal = 0, where = 0;
    int pattern = 0;
    find_natural_stab(peaks, k, calib, kTestFwhm, &nominal, &where, &pattern, 0);
    Console::log(kMain, QStringLiteral("Found %1 peaks.").arg(k));
    for (int i = 0; i < k; ++i) {
        const XP_peak &p = peaks[i];
        Console::log(kMain, QStringLiteral("    pp=%1 area=%2 fwhm=%3 %4\n")
                                .arg(oneDecimal(p.position))
                                .arg(p.area)
                                .arg(oneDecimal(p.relFwhm))
                                .arg(p.doublet ? QStringLiteral("DUBLET") : QString()));
    }
}
