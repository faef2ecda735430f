/*
 * Turns etalon peaks from raw spectra into a look-up table and moves that table between the
 * wizard, the instrument and files. Raw spectra flow from the protocol into the base wizard
 * between startMeasure and stopMeasure. Both linearizeAndGenerateLUT and loadLUTFromStream fill
 * m_table and set m_have_table, without which saveLUTToStream refuses; uploadLUT sends m_table as
 * it stands. The upload runs synchronously and reports its progress between writes.
 */
#include "instruments/vn20/vn20_lin_wizard.h"

#include "analysis/p10_lin.h"
#include "app/console.h"
#include "app/string_utils.h"

#include <QBrush>
#include <QColor>
#include <QDataStream>
#include <QTableWidget>
#include <QTextEdit>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const float kFwhm = 8.0f;
const unsigned kMaxChunk = 0xffff;
const char *const kDevices = "DEVICES";

QString general(double v) { return QString::number(v, 'g', 6); }
QString fixed1(double v) { return QString::number(v, 'f', 1); }
QString sign6(double v) { return signedNum(v, 6); }

void putLe32(unsigned char *b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The table as the instrument and the files have it: little-endian entries.
QByteArray tableBytes(const std::vector<int16_t> &table)
{
    QByteArray out(int(table.size() * 2), 0);
    for (size_t i = 0; i < table.size(); ++i) qToLittleEndian<qint16>(table[i], out.data() + 2 * i);
    return out;
}

} // namespace

VN20LinWizard::VN20LinWizard(specGraphWidget *graph, std::shared_ptr<P10Protocol> p10protocol, bool testMode,
                             QWidget *parent)
    : LinWizard(graph, testMode, parent), p10(std::move(p10protocol)), m_table(kEntries, 0), m_histogram(1024, 0)
{
    if (p10) p10->setStab(P10Protocol::StabOff);
}

VN20LinWizard::~VN20LinWizard()
{
    if (p10) p10->setStab(P10Protocol::StabOn);
}

bool VN20LinWizard::startMeasure()
{
    // The instrument sends its spectra by itself: only a line that is up gives some.
    if (!p10 || !p10->online()) return false;
    // A plain connect adds up: started twice without a stopMeasure in between, each spectrum would
    // reach spectrumData twice.
    connect(p10.get(), &P10Protocol::spectrumSecRaw, this, &LinWizard::spectrumData);
    return true;
}

void VN20LinWizard::stopMeasure()
{
    // Drops every connection from the protocol to this wizard, whichever signal it is for, so a
    // connection meant to outlive a stop cannot be made between these two objects.
    if (p10) disconnect(p10.get(), nullptr, this, nullptr);
}

void VN20LinWizard::loadParams(float *fwhm, bool *bgo)
{
    if (!m_params_read) {
        // Set before the read, so a failed read is not tried again: the BGO flag then stays false
        // for as long as the wizard lives.
        m_params_read = true;
        P10_params params;
        std::memset(&params, 0, sizeof params);
        m_bgo = p10 && p10->getParams(params) && params.xtal_type != 0;
    }
    if (fwhm) *fwhm = kFwhm;
    if (bgo) *bgo = m_bgo;
}

bool VN20LinWizard::linearizeAndGenerateLUT(assigned_peaks &peaks)
{
    lin_curve curve;
    std::memset(&curve, 0, sizeof curve);
    // A curve that cannot be computed returns before anything is cleared, so an earlier table
    // stays; past this point the old content is gone.
    if (p10_lin_generate_curve(&peaks, &curve, 0) != 0) return false;
    std::fill(m_table.begin(), m_table.end(), int16_t(0));
    std::fill(m_histogram.begin(), m_histogram.end(), 0);
    if (p10_lin_generate_lut(&curve, kEntries, m_table.data(), m_histogram.data()) != 0) return false;
    m_have_table = true;
    fillNucTableAndCurve(peaks, curve);
    return true;
}

void VN20LinWizard::fillNucTableAndCurve(assigned_peaks &peaks, lin_curve &curve)
{
    QTableWidget *t = ui->nuc_table;
    // The cells go but the rows stay, so rows from a longer peak list remain, empty, below the new
    // ones.
    t->clearContents();
    t->setColumnHidden(3, false);
    t->setColumnHidden(5, false);
    const int n = std::max(0, std::min<int>(peaks.count, LIN_MAX_ASSIGNED));
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const assigned_peak &p = peaks.entry[i];
        const double calc = lin_calc(&curve, p.corrected);
        const double diff = calc - p.nominal;
        // A tiny divisor replaces a nominal channel of 0, so the percentage below does not divide
        // by zero.
        const double nominal = p.nominal == 0 ? std::numeric_limits<double>::epsilon() : p.nominal;
        if (t->rowCount() <= i) t->insertRow(i);
        // strnlen stops at the array's size, so a name filling it without a terminating zero is
        // still read within bounds.
        const QString name = QString::fromLatin1(p.name, int(strnlen(p.name, sizeof p.name)));
        // A peak with nominal 200 and calculated 202 shows 600.0 in the second column, 2.0 as the
        // difference and 1.0 as the percentage.
        const QString cells[8] = {name,
                                  fixed1(3 * p.nominal),
                                  fixed1(p.found),
                                  fixed1(p.corrected),
                                  fixed1(p.nominal),
                                  fixed1(calc),
                                  fixed1(diff),
                                  fixed1(std::fabs(diff / nominal) * 100.0)};
        for (int c = 0; c < 8; ++c) t->setItem(i, c, new QTableWidgetItem(cells[c]));
        if (std::fabs(diff) > maxChannelDiff())
            for (int c = 0; c < t->columnCount(); ++c)
                if (QTableWidgetItem *item = t->item(i, c)) item->setBackground(QBrush(QColor(210, 50, 50)));
        sum += diff * diff;
    }
    // Root mean square, so large deviations weigh more: 3 and 4 channels give sqrt(25 / 2), about
    // 3.54. Without peaks it is 0 instead of a division by zero.
    const float average = n ? float(std::sqrt(sum / n)) : 0.0f;
    QTextEdit *d = ui->result_desc;
    d->append(QStringLiteral("Average error: <b>%1 [ch]<b/>").arg(general(average)));
    if (maxChannelDiff() < average)
        d->append(QStringLiteral("<font color=\"#FF0000\">Average channel difference too big!</font>"));
    d->append(QStringLiteral("Gain/offset linear correction: <b>y = %1*x%2<b/><br />")
                  .arg(general(curve.gain), sign6(curve.offset)));
    d->append(QStringLiteral("Curve function:"));
    d->append(QStringLiteral("1. part &lt;%1-%2&gt;: <b>y = x%3*(x%4)^2<b/>")
                  .arg(QStringLiteral("0"), general(curve.x1), sign6(curve.p1_a), sign6(-curve.x1)));
    d->append(QStringLiteral("2. part &lt;%1-%2&gt;: <b>y = %3*x%4<b/>")
                  .arg(general(curve.x1), general(curve.x2), general(curve.p2_k), sign6(curve.p2_q)));
    d->append(QStringLiteral("3. part &lt;%1-%2&gt;: <b>y = %3*x^3 %4*x^2 %5*x %6<b/>")
                  .arg(general(curve.x2), general(curve.x3), general(curve.p3_a3), sign6(curve.p3_a2),
                       sign6(curve.p3_a1), sign6(curve.p3_a0)));
    d->append(QStringLiteral("4. part &lt;%1-%2&gt;: <b>y = %3*x%4<b/>")
                  .arg(general(curve.x3), QStringLiteral("1024"), general(curve.p4_k), sign6(curve.p4_q)));
}

void VN20LinWizard::report(int progress)
{
    // A missing page, or one of another type, gives null here and the upload goes on without a
    // progress bar.
    auto *p = dynamic_cast<UploadLUTPage *>(page(3));
    if (!p) return;
    p->uploadProgress(progress);
    // The writes block the event loop: the bar is painted here, between them.
    p->repaint();
}

bool VN20LinWizard::uploadLUT()
{
    if (!p10) return false;
    // One step per write: 64 erases and 512 chunks make 576. The last erase reports 10 (63 steps)
    // and the last chunk 99 (575 steps), so 100 is not reached here.
    const double step = 100.0 / 576.0;
    bool ok = true;
    // Each erase write carries its own index, 0 to 63, as a four-byte word. The first failure ends
    // this loop and also keeps the table loop from starting.
    for (uint32_t i = 0; i < uint32_t(kEraseWrites) && ok; ++i) {
        unsigned char word[4];
        putLe32(word, i);
        ok = p10->fileWrite(QStringLiteral("etc/lut_erase"), word, 4, 0, 0, kMaxChunk);
        if (ok) report(int(std::trunc(i * step)));
    }
    const QByteArray wire = tableBytes(m_table);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(wire.constData());
    // Chunk j starts at byte 256 * j; 512 chunks cover 131072 bytes, all 65536 entries, including
    // the last one that files leave out.
    for (int j = 0; j < kTableWrites && ok; ++j) {
        ok = p10->fileWrite(QStringLiteral("etc/lut"), bytes + kChunk * j, kChunk, unsigned(kChunk * j),
                            unsigned(kChunk), kMaxChunk);
        if (ok) report(int(std::trunc(float(j + 64) * step)));
    }
    if (!ok)
        Console::log(kDevices, tr("LUT upload FAILED: the instrument's look-up table is incomplete and must be "
                                  "uploaded again.\n"));
    return ok;
}

bool VN20LinWizard::saveLUTToStream(QDataStream &stream)
{
    if (!m_have_table) return false;
    // The encoded table has 131072 bytes; writing 131070 of them drops the final entry.
    return stream.writeRawData(tableBytes(m_table).constData(), kFileBytes) == kFileBytes;
}

bool VN20LinWizard::loadLUTFromStream(QDataStream &stream)
{
    QByteArray bytes(kFileBytes, 0);
    // A short read empties the table and the histogram and clears the flag, so a partly read table
    // cannot be saved.
    if (stream.readRawData(bytes.data(), kFileBytes) != kFileBytes) {
        std::fill(m_table.begin(), m_table.end(), int16_t(0));
        std::fill(m_histogram.begin(), m_histogram.end(), 0);
        m_have_table = false;
        return false;
    }
    std::vector<int16_t> table(kEntries, 0);
    for (int i = 0; i < kEntries - 1; ++i) table[size_t(i)] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    // The file leaves out the last entry: it carries the output channel of the one before.
    table[kEntries - 1] = table[kEntries - 2];
    m_table = std::move(table);
    m_have_table = true;
    return true;
}
