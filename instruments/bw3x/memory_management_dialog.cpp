/*
 * Shows an instrument's log table and drives the clearing and redividing of its flash. Filling the
 * table, clearing and redividing each fetch a fresh log list and work on that local copy; what
 * lasts between them is the record counts in m_occupied. Those are read on request, a slow step,
 * and flashInfo() merges them with the list. Redividing edits the copy through one prompt per log,
 * sends it whole, reads it back and can then restart the instrument.
 */
#include "instruments/bw3x/memory_management_dialog.h"

#include "instruments/bw3x/bw35_busy.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/params/rows.h"
#include "link/log.h"

#include "ui_memory_management_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidgetItem>

#include <algorithm>
#include <cstring>
#include <vector>

using params::ParamRows;
using tabs::askDestructive;

namespace {

// The clear mask bit of a log type (types 4 and 5 share the spectrum logs').
int clearBit(int type)
{
    // The results are OR-ed into one mask, so ticking both spectra logs gives the same mask as
    // ticking one. An unlisted type returns 0 and leaves the mask unchanged.
    switch (type) {
    case 1: return P4_LOG_STAB;
    case 2: return P4_LOG_SURVEY;
    case 3: return P4_LOG_ASSAY;
    case 4:
    case 5: return P4_LOG_SPECT;
    case 6: return P4_LOG_IDENT;
    default: return 0;
    }
}

QString clearedLine(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Stab log cleared\n");
    case 2: return QStringLiteral("Survey log cleared\n");
    case 3: return QStringLiteral("Assay log cleared\n");
    case 4:
    case 5: return QStringLiteral("Spect log cleared\n");
    case 6: return QStringLiteral("Ident log cleared\n");
    default: return QString();
    }
}

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

MemoryManagementDialog::MemoryManagementDialog(std::shared_ptr<P3Protocol> p3protocol,
                                               std::shared_ptr<P4Protocol> p4protocol, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui_MemoryManagementDialog), p3(std::move(p3protocol)),
      p4(std::move(p4protocol))
{
    ui->setupUi(this);
    // -1 means not read and is shown as a dash. It has to be set before flashInfo() below, which
    // reads these counts.
    std::fill(std::begin(m_occupied), std::end(m_occupied), -1);
    connect(ui->close_btn, &QPushButton::clicked, this, &MemoryManagementDialog::onCloseBtn);
    connect(ui->read_occupied_space_btn, &QPushButton::clicked, this, &MemoryManagementDialog::onReadOccupiedSpace);
    connect(ui->create_new_layout_btn, &QPushButton::clicked, this, &MemoryManagementDialog::onDivideFlash);
    connect(ui->clear_memory_btn, &QPushButton::clicked, this, &MemoryManagementDialog::onClearLogs);
    flashInfo();
}

MemoryManagementDialog::~MemoryManagementDialog() { delete ui; }

QString MemoryManagementDialog::getLogName(int type)
{
    switch (type) {
    case 1: return tr("Stabilization");
    case 2: return tr("Survey");
    case 3: return tr("Assay");
    case 4: return tr("Spectra");
    case 5: return tr("Stab. spectra");
    case 6: return tr("Identification");
    case 7: return tr("ASPECT");
    default: return tr("UNKNOWN");
    }
}

uint32_t MemoryManagementDialog::bytesPerRecord(const P4_log_descriptor &d) { return uint32_t(d.data_size) + 12u; }

uint64_t MemoryManagementDialog::totalRecords(uint32_t sectorSize, const P4_log_descriptor &d)
{
    // Keeps 0 - 1 from wrapping to a huge unsigned count; a single sector holds no records either.
    // With 4096-byte sectors, 3 sectors and 52 data bytes, 4096 * 2 / 64 gives 128 records.
    if (d.blocks < 2) return 0;
    return uint64_t(sectorSize) * (d.blocks - 1u) / bytesPerRecord(d);
}

// The range test keeps a type reported by the instrument from indexing outside the array; slot 0
// belongs to no type.
int MemoryManagementDialog::occupancy(int type) const { return type >= 1 && type <= 7 ? m_occupied[type] : -1; }

void MemoryManagementDialog::flashInfo()
{
    P4_log_list list;
    std::memset(&list, 0, sizeof list);
    // A failed read leaves the table and the totals as they were.
    if (!p4 || !p4->getLogList(list)) return;
    ui->totalMemoryText->setText(QString::number(uint64_t(list.blocks) * list.block_size));
    ui->sectorSizeText->setText(QString::number(list.block_size));
    ui->totalSectorText->setText(QString::number(list.blocks));
    ui->availableSectorText->setText(QString::number(list.second_count));

    const int n = P4_log_list_count(list);
    QTableWidget *t = ui->log_table;
    t->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const P4_log_descriptor &d = list.logs[i];
        const int occupied = occupancy(d.type);
        t->setItem(i, 0, cell(getLogName(d.type)));
        t->setItem(i, 1, cell(QString::number(d.blocks)));
        t->setItem(i, 2, cell(QString::number(bytesPerRecord(d))));
        t->setItem(i, 3, cell(QString::number(totalRecords(list.block_size, d))));
        t->setItem(i, 4, cell(occupied < 0 ? QStringLiteral("-") : QString::number(occupied)));
        // Shaded unless the instrument lets the log be given sectors of its own.
        const bool plain = (d.value & 0x2) && !(d.value & 0x8);
        // Flags 0x2 leave the row unshaded, while 0, 0x8 and 0xA shade it. offered() accepts 0x8
        // and 0xA too, so a shaded log can still get a prompt in onDivideFlash().
        for (int c = 0; c < 5; ++c)
            if (!plain) t->item(i, c)->setBackground(QBrush(QColor(210, 210, 210)));
    }
    // Names and headers whole: no column narrower than its text.
    for (int c = 0; c < t->columnCount(); ++c) {
        t->resizeColumnToContents(c);
        t->setColumnWidth(c, std::max(t->columnWidth(c), t->horizontalHeader()->defaultSectionSize()));
    }
    t->setMinimumWidth(t->horizontalHeader()->length() + 2 * t->frameWidth() + t->verticalScrollBar()->sizeHint().width());
}

void MemoryManagementDialog::occupiedSpace()
{
    BusyNotice busy(tr("Retrieveing logs information\n please wait, it can take a while.... "), this);
    int count = 0, tag = 0;
    // The protocol call is made before this body runs, so count already holds its result. A
    // missing protocol or a failed call gives -1, so a count left over from the previous call is
    // not taken.
    auto read = [&](bool ok) { return ok ? count : -1; };
    m_occupied[1] = read(p4 && p4->getStabLogNumEntries(count, tag));
    m_occupied[2] = read(p4 && p4->getSurveyLogNumEntries(count, tag));
    m_occupied[3] = read(p4 && p4->getAssayLogNumEntries(count, tag));
    m_occupied[6] = read(p4 && p4->getIdentLogNumEntries(count, tag));
    // The first argument picks the spectra (0) or the stabilisation spectra (1).
    m_occupied[4] = read(p4 && p4->getSpectLogNumEntries(0, count, tag));
    m_occupied[5] = read(p4 && p4->getSpectLogNumEntries(1, count, tag));
    m_occupied[7] = read(p4 && p4->getAirSpectLogNumEntries(count, tag));
}

void MemoryManagementDialog::onReadOccupiedSpace()
{
    occupiedSpace();
    flashInfo();
}

void MemoryManagementDialog::onCloseBtn() { accept(); }

void MemoryManagementDialog::restart()
{
    const bool ok = p3 && p3->restart();
    Console::log(DeviceUI::DEV_LOG, QStringLiteral("restart: ") + (ok ? QStringLiteral("OK") : QStringLiteral("FAILED")));
}

void MemoryManagementDialog::error()
{
    log_error("\nError!\n");
    Console::log(DeviceUI::DEV_LOG, QStringLiteral("\nError!\n"));
}

void MemoryManagementDialog::onClearLogs()
{
    P4_log_list list;
    std::memset(&list, 0, sizeof list);
    if (!p4 || !p4->getLogList(list)) return;
    const int n = P4_log_list_count(list);

    ParamRows rows(nullptr, 0);
    std::vector<int> ticks;
    // One id per log in list order, so ticks[i] belongs to list.logs[i] when the boxes are read
    // back.
    for (int i = 0; i < n; ++i) ticks.push_back(rows.check(getLogName(list.logs[i].type), ParamsDialog::DONT_SAVE).value(0u).id());
    ParamsDialog dialog(tr("Choose logs to clear"), QString(), 0);
    rows.build(dialog);
    if (dialog.exec() == QDialog::Accepted) {
        // Two logs may share a name: the boxes are told apart by their rows.
        int mask = 0;
        QStringList lines;
        std::vector<int> cleared;
        for (int i = 0; i < n; ++i) {
            if (!rows.value(ticks[size_t(i)]).toUInt()) continue;
            const int type = list.logs[i].type;
            mask |= clearBit(type);
            if (!clearedLine(type).isEmpty()) {
                lines << clearedLine(type);
                cleared.push_back(type);
            }
        }
        bool ok;
        {
            BusyNotice busy(tr("clearing log(s)\n please wait, it can take a while.... "), this);
            ok = p4->clearLogs(mask);
        }
        if (ok) {
            // Counts change only when clearing succeeded. Types 4 and 5 share one clear bit, so
            // either tick zeroes both. The index stays in range because only types 1 to 6 get into
            // cleared.
            for (int type : cleared) {
                if (type == 4 || type == 5)
                    m_occupied[4] = m_occupied[5] = 0;
                else
                    m_occupied[type] = 0;
            }
            for (const QString &l : lines) Console::log(DeviceUI::DEV_LOG, l);
        }
    }
    flashInfo();
}

void MemoryManagementDialog::onDivideFlash()
{
    P4_log_list list;
    std::memset(&list, 0, sizeof list);
    if (!p4 || !p4->getLogList(list)) {
        error();
        return;
    }
    const int n = P4_log_list_count(list);
    if (n == 0) {
        Console::log(DeviceUI::DEV_LOG, QStringLiteral("No log to modify!\n"));
        return;
    }
    if (!askDestructive(nullptr, QMessageBox::Warning, tr("Warning"),
                        tr("Changing log allocation will completely erase memory!\nWould you like to continue?"),
                        QMessageBox::Ok | QMessageBox::Cancel))
        return;

    // Sectors still to hand out. With 100 available, giving 60 to the first log offers the second
    // at most 40; if that takes 39, the one left is too few and later logs get 0 without a prompt.
    uint32_t remaining = list.second_count;
    for (int i = 0; i < n; ++i) {
        // A reference, so each answer lands in the list that is sent below. Logs not offered keep
        // their sectors and take nothing from remaining.
        P4_log_descriptor &d = list.logs[i];
        if (!offered(d)) continue;
        if (remaining <= 1) {
            d.blocks = 0;
            continue;
        }
        const QString name = getLogName(d.type);
        // The new size is stored in 16 bits, hence the cap; the current size is clamped to it as
        // well, so the prompt starts within its range.
        const int top = int(std::min<uint32_t>(remaining, 65535));
        ParamsDialog dialog(tr("Enter new number of sectors for log ") + name, QString(), 0);
        dialog.addParam(name + tr(" - num. of sectors"), QVariant(std::min<int>(d.blocks, top)), 0, top, 0);
        // Cancelling any prompt drops the whole edit: only the local copy has changed and nothing
        // was sent.
        if (dialog.exec() != QDialog::Accepted) return;
        const int value = dialog.value(name + tr(" - num. of sectors"), QString(), 0).toInt();
        // A log of one sector would have no room for records. The sector is not deducted and stays
        // available to the next log.
        if (value == 1) {
            d.blocks = 0;
            log_write("DEVICES", "One sector is not allowed.Setting to zero!\n");
            QMessageBox::warning(nullptr, tr("warning"), tr("One sector is not allowed.Setting to zero!"), QMessageBox::Ok);
            continue;
        }
        d.blocks = uint16_t(value);
        remaining -= uint32_t(value);
    }

    P4_log_list back;
    std::memset(&back, 0, sizeof back);
    // Sends first, then reads back into a separate list, so the lines below report what the
    // instrument returns rather than what was typed. A failed send skips the read.
    if (!p4->setLogList(list) || !p4->getLogList(back)) {
        error();
        return;
    }
    log_write("DEVICES", "\nNew log allocation:\n\n");
    for (int i = 0; i < P4_log_list_count(back); ++i) {
        const P4_log_descriptor &d = back.logs[i];
        if (!offered(d)) continue;
        // One line per log.
        log_write("DEVICES", "%s %4d sectors %6d Bytes/record %6llu total records \n",
                  getLogName(d.type).toLatin1().constData(), int(d.blocks), int(bytesPerRecord(d)),
                  static_cast<unsigned long long>(totalRecords(back.block_size, d)));
    }
    // Cancel puts off only the restart, since the new division has already been sent; the dialog
    // then stays open.
    if (QMessageBox::warning(nullptr, tr("Warning"), tr("Changes will take effect after restart.\nWould you like to do it now?"),
                             QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
        restart();
        accept();
    }
}
