/*
 * Lists the rows of one three-frequency measurement and, for the chosen row, reads its sequences
 * from the instrument and shows them as table cells and two curves. Setting an id reads the
 * measurement's header, fills the rows and at once opens the first one, so the protocols have to
 * be set before it. setId puts -1 in m_sequence and setIdNew puts -1 in m_id; the click handler
 * picks the storage scheme by m_id. Events run during the reads, so m_busy turns away a second
 * click until the first has finished.
 */
#include "instruments/qx07/qx07_data_3f.h"

#include "app/console.h"
#include "device/p13_protocol.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/qx07/qx07_source.h"
#include "instruments/qx07/qx07_storage.h"
#include "spectrum/specpan.h"
#include "ui_qx07_data_3f.h"

#include <QTableWidgetItem>

using storeddata::StoredDataFrame;

using qx07::Form;
using qx07::Sequence3f;
using qx07::Side;
using qx07::View;

namespace {

// Values the graph never reaches: only the marks show.
const QVector<int> kLevels{99999, 100000};

SpecPan *panel(QWidget *parent, const char *name)
{
    auto *p = new SpecPan(parent, 0, 1024, QString(), false, 2, true);
    p->setObjectName(QLatin1String(name));
    return p;
}

} // namespace

// The graphs are created after setupUi because the layouts that take them exist only from then on.
// As child widgets they are deleted by their parents, which leaves only ui for the destructor.
QX07Data3f::QX07Data3f(QWidget *parent) : QWidget(parent), ui(new Ui_qx07Data3f), hdr3F(qx07::k3fHeaderSize, '\0')
{
    ui->setupUi(this);
    graph_susc = panel(ui->verticalLayoutWidget, "graph_susc");
    graph_cond = panel(ui->verticalLayoutWidget_2, "graph_cond");
    ui->verticalLayout->addWidget(graph_susc);
    ui->verticalLayout_2->addWidget(graph_cond);
    ui->splitter->setSizes({200, 900, 700});
}

QX07Data3f::~QX07Data3f() { delete ui; }

void QX07Data3f::setProtocols(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P13Protocol> p13)
{
    m_p3 = std::move(p3);
    m_p13 = std::move(p13);
}

// Both ids are set before the table is prepared: filling it opens the first row, and that click
// already reads m_id to choose the scheme.
void QX07Data3f::setId(int id)
{
    m_id = id;
    m_sequence = -1;
    prepareRecordsTable();
}

void QX07Data3f::setIdNew(int n)
{
    m_sequence = n;
    m_id = -1;
    prepareRecordsTableNew();
}

void QX07Data3f::say(const QString &text) const { Console::log(DeviceUI::DEV_LOG, Console::escape(text)); }

// The second callback tells the source whether to go on. It returns true each time, so a read here
// has no cancel; it only lets pending events run between chunks.
qx07::DeviceSource QX07Data3f::source(const qx07::Storage &storage, double version) const
{
    return qx07::DeviceSource(
        storage, version, [this](const QString &t) { say(t); },
        [] {
            StoredDataFrame::pump();
            return true;
        });
}

// The old rows go first, so a read that fails leaves an empty table and not the rows of the
// previous record. The version is needed because the record's file name depends on it.
void QX07Data3f::prepareRecordsTable()
{
    ui->tableRecords->setRowCount(0);
    const qx07::Storage storage(m_p3, m_p13);
    double version = 0;
    if (!storage.versionNumber(&version)) return;
    const QByteArray name = qx07::recordFileName(version, uint32_t(m_id));
    QByteArray record;
    qint64 size = 0;
    const qx07::Storage::Result r = storage.readWhole(
        name, Form::FatFs, record,
        [](qint64, qint64) {
            StoredDataFrame::pump();
            return true;
        },
        &size);
    if (r != qx07::Storage::Whole) {
        say(qx07::Storage::describe(r, name, size));
        return;
    }
    const View v(record);
    if (!qx07::accepted(v, Form::FatFs)) return;
    qx07::BlockWalk walk(v, Form::FatFs);
    qx07::Block b;
    bool found = false;
    while (walk.next(b)) {
        // A block of the right type but another length is passed over, as the header is decoded
        // from exactly k3fHeaderSize bytes. If several blocks match, the last one is kept.
        if (b.type != qx07::kThreeFrequency || b.length != qx07::k3fHeaderSize) continue;
        hdr3F = b.payloadView(v).bytes();
        found = true;
    }
    if (found) fillRows(qx07::threeFHeader(View(hdr3F)));
}

// Headers and sequences share the part name "sequence" and differ by the sign of the number:
// measurement 0 has its header in part -1, measurement 4 in part -5, while numbers from 0 up hold
// the row's sequences. The sum is done in qint64 so that the largest int cannot overflow.
void QX07Data3f::prepareRecordsTableNew()
{
    const qx07::Storage storage(m_p3, m_p13);
    qx07::DeviceSource parts = source(storage, 0);
    QByteArray bytes;
    const int size = qx07::k3fHeaderSize;
    if (!parts.part(qx07::partName("sequence", -(qint64(m_sequence) + 1)), size, 0, size, bytes)) return;
    hdr3F = bytes;
    fillRows(qx07::threeFHeader(View(hdr3F)));
}

void QX07Data3f::fillRows(const qx07::ThreeFHeader &header)
{
    m_header = header;
    m_GroupMeas = header.group;
    // A group of zero would divide by zero below; the click handlers test for the same value
    // before they read.
    if (m_GroupMeas <= 0) return;
    // Each row stands for m_GroupMeas consecutive sequences: a count of 12 in groups of 3 gives 4
    // rows.
    const int rows = header.count / m_GroupMeas;
    ui->tableRecords->setRowCount(rows);
    const QStringList labels = qx07::rowLabels(header);
    for (int r = 0; r < rows; ++r) {
        auto *item = new QTableWidgetItem(labels.value(r));
        item->setTextAlignment(Qt::AlignCenter);
        ui->tableRecords->setItem(r, 0, item);
    }
    if (rows > 0) {
        ui->tableRecords->selectRow(0);
        // Selecting a row in code does not emit cellClicked, so the handler is called directly to
        // load the first row.
        on_tableRecords_cellClicked(0, 0);
    }
}

void QX07Data3f::clearValues()
{
    ui->tableValues->setRowCount(0);
    ui->label_freq->clear();
    ui->label_ampl->clear();
}

// Row r covers the sequences from r * m_GroupMeas on: with groups of 3, row 2 reads sequences 6, 7
// and 8. Between reading(true) and reading(false) the loops are only left by break, so the signal
// pair and m_busy stay balanced; a return added there would lock the page.
void QX07Data3f::on_tableRecords_cellClicked(int row, int column)
{
    if (m_id == -1) {
        cellClickedNew(row, column);
        return;
    }
    if (m_busy || m_GroupMeas <= 0) return;
    m_busy = true;
    emit reading(true);
    clearValues();
    const qx07::Storage storage(m_p3, m_p13);
    // The row's sequences end at a silent line.
    const qx07::Storage::Watch watch(storage);
    double version = 0;
    if (storage.versionNumber(&version)) {
        qx07::DeviceSource files = source(storage, version);
        bool positions = false;
        for (int p = 0; p < m_GroupMeas; ++p) {
            const int k = row * m_GroupMeas + p;
            if (k >= m_header.count) break;
            QByteArray file;
            if (!files.sequenceFile(uint32_t(m_id), k, file)) {
                if (!files.carryOn()) break; // the line is down or silent: the rest would fail as well
                continue;
            }
            const View f(file);
            for (const qx07::FileBlock3f &b : qx07::sequenceFileBlocks(f)) {
                if (b.type != qx07::k3fGpsKind) {
                    // Positions are off here because in the files they come as a GPS block of
                    // their own.
                    showSequence(qx07::sequence3f(b.type, b.payload, View()), false);
                } else if (!positions) {
                    // The first GPS array of the click places every row.
                    positions = true;
                    // The number of positions is taken from the rows now in the table, so the
                    // sequence that sets the row count has to be shown before its GPS array.
                    Sequence3f located;
                    for (int j = 0; j < ui->tableValues->rowCount(); ++j)
                        located.samples << qx07::positionAt(b.payload, j);
                    showPositions(located);
                }
            }
        }
    }
    ui->tableValues->resizeColumnsToContents();
    m_busy = false;
    emit reading(false);
}

// The circle-buffer counterpart of the click: a sequence's kind is taken from the header's list,
// and its samples bring their positions along, hence the true given to showSequence.
void QX07Data3f::cellClickedNew(int row, int)
{
    if (m_busy || m_GroupMeas <= 0) return;
    m_busy = true;
    emit reading(true);
    clearValues();
    const qx07::Storage storage(m_p3, m_p13);
    const qx07::Storage::Watch watch(storage);
    qx07::DeviceSource parts = source(storage, 0);
    for (int p = 0; p < m_GroupMeas; ++p) {
        const int k = row * m_GroupMeas + p;
        if (k >= m_header.count) break;
        QByteArray part;
        const int size = qx07::k3fPartSize;
        if (!parts.part(qx07::partName("sequence", k), size, m_sequence, size, part)) {
            if (!parts.carryOn()) break;
            continue;
        }
        showSequence(qx07::sequenceFromPart(m_header.kinds.value(k), View(part)), true);
    }
    ui->tableValues->resizeColumnsToContents();
    m_busy = false;
    emit reading(false);
}

void QX07Data3f::showPositions(const Sequence3f &located)
{
    for (int i = 0; i < located.samples.size() && i < ui->tableValues->rowCount(); ++i) {
        const QStringList cells = qx07::gpsCells3f(located.samples[i]);
        for (int c = 0; c < 3; ++c) ui->tableValues->setItem(i, 5 + c, new QTableWidgetItem(cells[c]));
    }
}

// Susceptibility fills columns 0 and 2, conductivity 1 and 3, so the two sequences of a row sit
// side by side; changing the row count keeps the cells of rows that remain. The state column 4 is
// shared, and the sequence shown last sets it. A kind with no side is ignored.
void QX07Data3f::showSequence(const Sequence3f &s, bool positions)
{
    const Side side = qx07::sideOf(s.kind);
    if (side == Side::None) return;
    const bool susc = side == Side::Susceptibility;
    const int n = s.samples.size();
    ui->tableValues->setRowCount(n);
    SpecPan *pan = susc ? graph_susc : graph_cond;
    const int slot = susc ? 0 : 1;
    pan->addNamedLayer(QStringLiteral("Layer1"), slot, 0, 0, false);
    pan->switchToLayer(QStringLiteral("Layer1"));
    (susc ? ui->label_freq : ui->label_ampl)->setText(QString::number(s.base));
    QVector<float> values;
    values.reserve(n);
    QString state;
    for (int i = 0; i < n; ++i) {
        const qx07::Sample3f &p = s.samples[i];
        ui->tableValues->setItem(i, susc ? 0 : 1, new QTableWidgetItem(QString::number(p.diff)));
        ui->tableValues->setItem(i, susc ? 2 : 3,
                                 new QTableWidgetItem(QStringLiteral("%1").arg(double(p.value), 0, 'f', 3)));
        // The text of the row above is passed in, so the samples have to be handled in order; the
        // first row starts from an empty text.
        state = qx07::stateText(p.state, i == 0 ? QString() : state);
        ui->tableValues->setItem(i, 4, new QTableWidgetItem(state));
        values << p.value;
    }
    if (positions) showPositions(s);
    pan->graph->setCalibLines(n > 0 ? kLevels : QVector<int>(), qx07::stateMarks(s));
    pan->graph->setNumChannels(n);
    pan->graph->liveData(0, 0, values, slot);
    pan->graph->setInfoPanel(tr("Sample"), QString(), susc ? tr("Kappa") : tr("Sigma"), slot);
    pan->graph->setYCaption(qx07::unit3f(side, s.unitFlag), slot);
    pan->graph->setXCaption(tr("Sample"), slot);
    pan->graph->update();
}
