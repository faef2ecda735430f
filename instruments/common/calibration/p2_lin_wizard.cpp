/*
 * Carries a linearisation from live spectra to a table in the instrument. startMeasure() and
 * stopMeasure() attach and detach the board's spectra, linearizeAndGenerateLUT() turns the
 * assigned peaks into a curve and then into m_lut, and uploadLUT() sends that block in chunks.
 * Loading a file fills the same m_lut, so a table from disk takes the same upload path as a
 * computed one. Subclasses supply the detector flag and may add a closing step or react to a
 * failed curve.
 */
#include "instruments/common/calibration/p2_lin_wizard.h"

#include "analysis/p4_lin.h"
#include "app/console.h"
#include "device/pxx_wait.h"

#include <QColor>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace calibration {

namespace {

// Held in m_fwhm until loadParams() has asked the instrument.
const float kNotRead = FLT_MAX;
const float kDefaultFwhm = 8.0f;
const int kUploadPage = 3;

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }
QString general(double v) { return QString::number(v, 'g', 6); }
// Six decimals with the sign always written.
QString signedText(double v)
{
    if (v == 0) v = 0; // no "-0"
    return (v >= 0 ? QStringLiteral("+") : QString()) + QString::number(v, 'f', 6);
}

} // namespace

P2LinWizard::P2LinWizard(specGraphWidget *graph, std::shared_ptr<P2Protocol> protocol, bool testMode, QWidget *parent,
                         bool scan, bool checksumLine)
    : LinWizard(graph, testMode, parent), p2(std::move(protocol)), m_fwhm(kNotRead), m_scan(scan),
      m_checksumLine(checksumLine)
{
    // Tests the member: the parameter was moved from in the initialiser list and is null by now.
    if (p2) p2->stopMeas();
}

bool P2LinWizard::startMeasure()
{
    if (!p2) return false;
    // Connected before the start, so that an early spectrum is not missed; a refused start takes
    // the connection down again.
    connect(p2.get(), &P2Protocol::spectrumData, this, &LinWizard::spectrumData);
    // The scan is sent unjudged: the start of the measurement decides.
    if (m_scan) p2->scan(0);
    if (!p2->startMeas(0)) {
        disconnect(p2.get(), nullptr, this, nullptr);
        return false;
    }
    return true;
}

void P2LinWizard::stopMeasure()
{
    if (!p2) return;
    // With a null signal and slot this removes every connection from p2 to the wizard, so spectra
    // still arriving during the stop are not delivered here.
    disconnect(p2.get(), nullptr, this, nullptr);
    p2->stopMeas();
}

void P2LinWizard::loadParams(float *fwhm, bool *flag)
{
    if (m_fwhm == kNotRead) {
        P2_param_all params;
        std::memset(&params, 0, sizeof params);
        // The record holds hundredths, so 750 becomes 7.5. The default is kept like a real
        // reading, which means a failed read is not tried again on the next call.
        m_fwhm = p2 && p2->getParams(params) ? float(params.actual.fwhmCs137) / 100.0f : kDefaultFwhm;
        m_flag = readDetectorFlag();
    }
    if (fwhm) *fwhm = m_fwhm;
    if (flag) *flag = m_flag;
}

void P2LinWizard::curveFailed(int) {}

bool P2LinWizard::linearizeAndGenerateLUT(assigned_peaks &peaks)
{
    lin_curve curve;
    std::memset(&curve, 0, sizeof curve);
    const int rc = p4_lin_generate_curve(&peaks, &curve, 0, maxChannelDiff());
    if (rc != 0) {
        curveFailed(rc);
        return false;
    }
    // A refused table leaves m_lut zeroed, so uploadLUT() then sends nothing. This failure does
    // not go through curveFailed(), which reports the curve generator's code.
    if (!m_lut.generate(curve)) return false;
    fillNucTableAndCurve(peaks, curve);
    return true;
}

void P2LinWizard::fillNucTableAndCurve(assigned_peaks &peaks, lin_curve &curve)
{
    QTableWidget *t = ui->nuc_table;
    // Clears the cells but keeps the rows, so rows are inserted below just where the table is too
    // short, and surplus ones from a longer list stay blank.
    t->clearContents();
    const double limit = maxChannelDiff();
    // The count is clamped to the size of the entry array: a negative one gives no rows and a
    // larger one cannot read past the end.
    const int n = std::max(0, std::min<int>(peaks.count, LIN_MAX_ASSIGNED));
    double sumSquares = 0;
    for (int i = 0; i < n; ++i) {
        const assigned_peak &p = peaks.entry[i];
        if (t->rowCount() <= i) t->insertRow(i);
        const double calc = lin_calc(&curve, p.corrected);
        const double d = calc - p.nominal;
        sumSquares += d * d;
        // Stands in for a zero nominal so that the percentage never divides by zero. Normally a
        // nominal of 220 with a calculated 222.2 gives d = 2.2 and 1.0 percent.
        const double nominal = p.nominal == 0 ? std::numeric_limits<double>::epsilon() : p.nominal;
        // The length is bounded by the array, as a name that fills it would have no terminator.
        const QString name = QString::fromLatin1(p.name, int(strnlen(p.name, sizeof p.name)));
        const QString cells[] = {name,
                                 oneDecimal(3 * p.nominal),
                                 oneDecimal(p.found),
                                 oneDecimal(p.corrected),
                                 oneDecimal(p.nominal),
                                 oneDecimal(calc),
                                 oneDecimal(d),
                                 oneDecimal(std::fabs(d / nominal) * 100)};
        for (int c = 0; c < 8; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (std::fabs(d) > limit) item->setBackground(QColor(210, 50, 50));
            t->setItem(i, c, item);
        }
    }

    QTextEdit *text = ui->result_desc;
    // This is the root mean square, so large misses weigh more: differences of 3 and 4 give
    // sqrt(25 / 2), about 3.54. With no peaks it is 0 rather than a division by zero.
    const float average = n > 0 ? float(std::sqrt(sumSquares / n)) : 0.0f;
    text->append(QStringLiteral("Average error: <b>%1 [ch]<b/>").arg(general(double(average))));
    if (double(average) > limit)
        text->append(QStringLiteral("<font color=\"%1\">Average channel difference too big!</font>")
                         .arg(QColor(255, 0, 0).name()));
    text->append(QStringLiteral("Gain/offset linear correction: <b>y = %1*x%2<b/><br />")
                     .arg(general(curve.gain), signedText(curve.offset)));
    text->append(QStringLiteral("Curve function:"));
    // The signed texts supply the operators of the formula: an x1 of 100 is passed negated and
    // reads (x-100.000000)^2.
    text->append(QStringLiteral("1. part &lt;%1-%2&gt;: <b>y = x%3*(x%4)^2<b/>")
                     .arg(general(0), general(curve.x1), signedText(curve.p1_a), signedText(-curve.x1)));
    text->append(QStringLiteral("2. part &lt;%1-%2&gt;: <b>y = %3*x%4<b/>")
                     .arg(general(curve.x1), general(curve.x2), general(curve.p2_k), signedText(curve.p2_q)));
    text->append(QStringLiteral("3. part &lt;%1-%2&gt;: <b>y = %3*x^3 %4*x^2 %5*x %6<b/>")
                     .arg(general(curve.x2), general(curve.x3), general(curve.p3_a3), signedText(curve.p3_a2),
                          signedText(curve.p3_a1), signedText(curve.p3_a0)));
    text->append(QStringLiteral("4. part &lt;%1-%2&gt;: <b>y = %3*x%4<b/>")
                     .arg(general(curve.x3), general(1024), general(curve.p4_k), signedText(curve.p4_q)));
    if (m_checksumLine) text->append(QStringLiteral("<br>LUT checkcum: %1").arg(m_lut.checksum()));

    // Room for every line and the whole curve, so that the wizard grows to
    // show them rather than scrolling them away.
    int tableHeight =
        t->horizontalHeader()->height() + 2 * t->frameWidth() + t->horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < t->rowCount(); ++r) tableHeight += t->rowHeight(r);
    t->setMinimumHeight(tableHeight);
    const int lines = text->document()->lineCount() + 3;  // and room for a wrapped line or two
    text->setMinimumHeight(lines * text->fontMetrics().lineSpacing() + 2 * text->frameWidth() +
                           int(2 * text->document()->documentMargin()));
}

// Gives false in every case, so that each failing step of uploadLUT() can log and return in one
// statement.
bool P2LinWizard::uploadFailed()
{
    Console::log("DEVICES", QStringLiteral("The instrument now holds an incomplete look-up table: run the "
                                           "linearization again.\n"));
    return false;
}

bool P2LinWizard::uploadLUT()
{
    // Nothing to send: the instrument keeps what it has.
    if (!p2 || m_lut.empty()) return false;
    auto *page = dynamic_cast<UploadLUTPage *>(this->page(kUploadPage));
    const uint8_t *packed = m_lut.packed();
    unsigned short reply = 0;
    // Chunk i starts 512 * i bytes into the packed table. The last, i = 95, covers bytes 48640 to
    // 49151 and goes to 14848 + 48640 = 63488, which still fits the 16-bit address.
    for (int i = 0; i < LutBlock::kChunks; ++i) {
        // The page repaints between chunks.
        PXXWait::pump(100);
        if (!p2->sendLUT(uint16_t(P2_LUT_FIRST_ADDRESS + LutBlock::kChunkSize * i), packed + LutBlock::kChunkSize * i,
                         reply))
            return uploadFailed();
        if (page) page->uploadProgress(i);
    }
    // Sent after the last data chunk, and finishUpload() runs once this is accepted. A refusal of
    // either counts as an incomplete table, although all the data went out.
    if (!p2->sendLUT(0, nullptr, reply)) return uploadFailed();
    if (!finishUpload()) return uploadFailed();
    return true;
}

// A file that is refused zeroes the block, so a table computed earlier is gone as well.
bool P2LinWizard::loadLUTFromStream(QDataStream &stream) { return m_lut.load(stream); }

qint64 P2LinWizard::lutFileBytes() const { return LutBlock::kSize; }

bool P2LinWizard::saveLUTToStream(QDataStream &stream) { return m_lut.save(stream); }

} // namespace calibration
