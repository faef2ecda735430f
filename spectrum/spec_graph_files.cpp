// Saving and loading the current slot, and dragging it out of the graph.

#include "spectrum/program_settings.h"
#include "spectrum/spec_graph.h"

#include "deviceui/gendlg.h"
#include "spectrum/picked_file.h"
#include "spectrum/simple_spectrum_serializer.h"
#include "spectrum/spc_file.h"
#include "spectrum/specpan.h"
#include "spectrum/xml.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// One key serves saving and loading, so each file dialog opens in the directory last used by
// either of them.
const char *const kLastDirKey = "LastSaveLoadDir";

QString lastDir()
{
    ProgramSettings settings;
    return settings.value(kLastDirKey, QDir::currentPath()).toString();
}

// Keeps the part of the name before its last slash, so "/data/run/cs.spc" stores "/data/run". A
// bare file name has no slash and stores the working directory instead.
void storeDir(const QString &fileName)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    ProgramSettings settings;
    settings.setValue(kLastDirKey, slash >= 0 ? fileName.left(slash) : QDir::currentPath());
}

// Text that is not a whole number reads as 0 rather than failing. The line still takes up its
// place in the file, so one bad line does not shift the lines after it.
long long readLongLong(const QString &line)
{
    bool ok = false;
    const long long v = line.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

int readInt(const QString &line)
{
    bool ok = false;
    const int v = line.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// `ok` must point to a bool, since it is read back here. Any failed conversion gives 0, a number
// too large for a float included, but the words nan and inf convert successfully, so the caller
// has to test for them.
float readFloat(const QString &text, bool *ok)
{
    const float v = text.toFloat(ok);
    return *ok ? v : 0.0f;
}

// The graph file's FWHM field: values of 100 or more are hundredths.
float fileFwhm(float v) { return v >= 100 ? v / 100 : v; }

} // namespace

namespace spectrum_detail {

// A result of limit + 1 means "more than limit": with a limit of 515, a long file stops the count
// at 516. The text stream reads ahead, so the device's position is undefined for the caller
// afterwards, who has to seek before reading again.
int countGraphFileLines(QIODevice *device, int limit)
{
    QTextStream in(device);
    int lines = 0;
    while (lines <= limit && !in.atEnd()) {
        if (in.readLine().isEmpty()) break;
        ++lines;
    }
    return lines;
}

// The record must arrive zeroed, because values the text does not supply are left untouched. A
// short `dat` text therefore succeeds with zeros in its remaining channels.
int readGraphFile(QIODevice *device, int channels, bool dat, TGraphSpectrum *rec)
{
    const int n = clampGraphChannels(channels);
    rec->channels = n;
    QTextStream in(device);
    // Lines are numbered from 1; the empty line or the end that stops the
    // loop is handled like any other line.
    int lineNo = 1;
    for (;; ++lineNo) {
        // Past the end an empty string stands in for the line, so the end of the text and an empty
        // line leave the loop by the same test.
        const QString line = in.atEnd() ? QString() : in.readLine();
        const bool empty = line.isEmpty();
        bool stop = false;
        if (dat) {
            if (lineNo <= n) rec->data[lineNo - 1] = readInt(line);
            else stop = true;
        } else if (lineNo == 1) {
            rec->liveTime = readLongLong(line);
        } else if (lineNo == 2) {
            rec->clockTime = readLongLong(line);
        } else if (lineNo <= n + 2) {
            rec->data[lineNo - 3] = readInt(line);
        } else if (lineNo <= n + 4) {
            // Two lines may hold a trailer, and a second one with four fields overwrites the
            // first. The split is at single spaces, so a doubled space makes an extra empty piece;
            // the line then no longer has four and ends the reading without calibrating.
            const QStringList pieces = line.split(QLatin1Char(' '));
            if (pieces.size() == 4) {
                bool ok = false;
                float values[4];
                bool finite = true;
                for (int k = 0; k < 4; ++k) {
                    values[k] = readFloat(pieces.at(k), &ok);
                    finite = finite && std::isfinite(values[k]);
                }
                // A trailer with nan or inf in it calibrates nothing: as if it were missing.
                rec->fwhm = finite ? fileFwhm(values[0]) : 0.0f;
                for (int k = 0; k < 3; ++k) rec->a3[k] = finite ? values[k + 1] : 0.0f;
            } else if (!(pieces.size() == 1 && pieces.front().isEmpty())) {
                stop = true;
            }
        } else {
            // Nothing after the trailer lines is read.
            stop = true;
        }
        if (empty || stop) break;
    }
    if (!dat && lineNo <= n + 2) return -1;
    return 0;
}

} // namespace spectrum_detail

void specGraphWidget::saveSpectrum()
{
    QString filter, name, title;
    // Signed display offers only the value form; its filter never matches the XML test below, so
    // it goes to saveFile().
    if (m_negative_values) {
        filter = QStringLiteral("Data files (*.dat)");
        name = QStringLiteral("data.dat");
        title = tr("Save a data file");
    } else {
        filter = QStringLiteral("Spectrum files (*.spc);; XML files [ANSI N42.42] (*.xml)");
        name = QStringLiteral("spectrum.spc");
        title = tr("Save a spectrum file");
    }
    QString chosenFilter;
    const QString fileName =
        QFileDialog::getSaveFileName(this, title, lastDir() + QLatin1Char('/') + name, filter, &chosenFilter);
    if (fileName.isEmpty()) return;
    // Stored before the write, so the directory is remembered even if saving then fails.
    storeDir(fileName);
    // The filter decides the form, not the extension the operator typed.
    if (chosenFilter.contains(QLatin1String("XML files [ANSI N42.42]"))) saveFileAnsi42(fileName);
    else saveFile(fileName);
}

bool specGraphWidget::saveFile(const QString &fileName)
{
    auto fail = [this] {
        QMessageBox::warning(this, QStringLiteral("Save spectrum"), QStringLiteral("Can't save spectrum to file."),
                             QMessageBox::Ok);
        return false;
    };
    // The counts written come from the integer array `data`, not from `fdata`, which is what the
    // graph draws.
    const TGraphSpectrum &t = spect[validSlot(currentSpect) ? currentSpect : 0];
    // The slot's own channels: a 256-channel layer saves 256 counts whatever
    // the graph is laid out for.
    int n = clampGraphChannels(t.channels);
    if (n == 0) n = m_num_channels;

    SpcSpectrum s;
    s.liveTime = static_cast<uint64_t>(t.liveTime);
    s.clockTime = static_cast<uint64_t>(t.clockTime);
    // Only a pointer into the slot is held here, so the text has to be made before the slot
    // changes.
    s.counts = t.data;
    s.channels = n;
    // Divided in single precision, as the slot keeps it.
    s.fwhm = static_cast<double>(fileFwhm(t.fwhm));
    for (int k = 0; k < 3; ++k) s.a[k] = static_cast<double>(t.a3[k]);
    SpcStyle style;
    style.fwhm = SpcStyle::AsIs;
    style.signedTimes = true;
    style.finalLineEnd = true;
    if (m_negative_values) {
        // The value form: the counts alone.
        style.times = false;
        style.trailer = SpcStyle::NoTrailer;
    }
    const QByteArray bytes = spcText(s, style).toUtf8();

    // One document the operator named: saved through QSaveFile (HACKING.md, whole files).
    QSaveFile file(fileName);
    // The order matters: commit() runs only after every byte was accepted. Until then QSaveFile
    // writes to a temporary file, so leaving early keeps an existing file of that name as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size() || !file.commit())
        return fail();
    return true;
}

bool specGraphWidget::saveFileAnsi42(const QString &fileName)
{
    const TGraphSpectrum &t = spect[validSlot(currentSpect) ? currentSpect : 0];
    // The clock time goes before the live time here, the reverse of their order in the record. A
    // slot with 0 channels passes 0, without the fallback to the graph's own count that saveFile()
    // has.
    const int rc = saveGraphSpectAnsiN42(fileName, static_cast<unsigned long long>(t.clockTime),
                                         static_cast<unsigned long long>(t.liveTime), t.data,
                                         clampGraphChannels(t.channels));
    if (rc != 0) {
        QMessageBox::warning(this, QStringLiteral("Save spectrum"), QStringLiteral("Can't save spectrum to file."),
                             QMessageBox::Ok);
        return false;
    }
    return true;
}

// The empty name makes openFile() ask the operator for a file.
void specGraphWidget::loadSpectrum() { openFile(QString()); }

// Changes currentSpect only when the dialog is accepted with a slot in range; otherwise the load
// goes on into the slot that was already current.
void specGraphWidget::askForSlot()
{
    int slot = currentSpect;
    TGenericDialog dialog(this, QStringLiteral("spectrum slot"), tr("Ok"), tr("Cancel"), QSize(230, -1));
    QStringList items;
    for (int i = 1; i <= GRAPH_SLOTS; ++i) items << QString::number(i);
    dialog.panel()->addChoiceInt(QStringLiteral("spectrum slot"), items, &slot, 0, 0x08, nullptr, QString(), 0);
    if (dialog.execute(true) && validSlot(slot)) currentSpect = slot;
}

// Everything is read into a separate record first, and the slot is replaced only once that has
// succeeded. A cancelled dialog, an unreadable file or a text that is too short leaves the slot's
// record as it was, and the graph is just published again.
void specGraphWidget::openFile(QString fileName)
{
    if (!validSlot(currentSpect)) currentSpect = 0;
    // The channel count comes from the slot that is current now, before askForSlot() may pick
    // another; the record carries the count into whichever slot is chosen.
    int n = clampGraphChannels(spect[currentSpect].channels);
    if (n == 0) n = m_num_channels;
    const bool dat = m_negative_values;

    if (fileName.isEmpty()) {
        fileName = dat ? QFileDialog::getOpenFileName(this, tr("Choose a data file"), lastDir(),
                                                      QStringLiteral("*.dat"))
                       : QFileDialog::getOpenFileName(this, tr("Choose a spectrum file"), lastDir(),
                                                      QStringLiteral("*.spc"));
        if (fileName.isEmpty()) {
            displayGraph();
            return;
        }
    }

    // Refused before it is read when larger than any file of this graph's channels
    // (or of 512, which loads into any graph) can be.
    QByteArray text;
    QString problem;
    const qint64 limit = numberFileLimit(std::max(n, 512) + 4);
    const PickedRead read =
        readPickedFile(fileName, limit, dat ? tr("a data file") : tr("a spectrum file"), &text, &problem);
    if (read != PickedRead::Read) {
        QMessageBox::warning(this, tr("File open error"), read == PickedRead::Unopened ? QString() : problem,
                             QMessageBox::Ok);
        displayGraph();
        return;
    }
    QBuffer file(&text);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    // First pass: a 512-channel file (514 or 515 lines) loads into a graph laid
    // out for another count.
    const int lines = spectrum_detail::countGraphFileLines(&file, 515);
    // Two times and 512 counts make 514 lines, and a trailer makes 515. The limit of 515 lets the
    // count reach 516, so a longer file is not mistaken for this form.
    if (lines == 514 || lines == 515) n = 512;
    // The counting pass has moved the buffer on, and the second pass must start at the first line.
    file.seek(0);
    // The parentheses zero the record, which readGraphFile() relies on. It is on the heap because
    // its two arrays alone take 2 x 16001 x 4 = 128008 bytes.
    std::unique_ptr<TGraphSpectrum> rec(new TGraphSpectrum());
    if (spectrum_detail::readGraphFile(&file, n, dat, rec.get()) != 0) {
        QMessageBox::warning(this, tr("File open error"),
                             tr("File must have ") + QString::number(n + 3) + tr(" or ") + QString::number(n + 4) +
                                 QStringLiteral(" lines!"),
                             QMessageBox::Ok);
        displayGraph();
        return;
    }
    storeDir(fileName);

    if (m_mode == 1) askForSlot();
    // Taken after askForSlot(), which may have changed currentSpect.
    TGraphSpectrum &t = spect[currentSpect];
    // Replaces the whole record, so the slot's neutrons and layer flags become 0 and its channels
    // from n on hold no old counts.
    t = *rec;
    // The full length is a valid upper bound whatever n is; a value too small would break the rule
    // that channels beyond it are zero.
    m_slot_used[currentSpect] = GRAPH_MAX_CHANNELS;
    // The reader fills only the integer counts, while the drawing and the read-out use `fdata`.
    for (int i = 0; i < n; ++i) t.fdata[i] = static_cast<float>(t.data[i]);
    t.enabled = 1;

    // Emitted before displayGraph(), so changes that directly connected receivers make to the slot
    // are in the snapshot too. Without a slash lastIndexOf() gives -1, and mid(0) passes the whole
    // name.
    emit spectrumLoadedExternaly(currentSpect, fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1));
    displayGraph();
}

// The caller owns the returned object. The slot must be enabled and have channels of its own, as
// no graph-wide count is substituted here.
QMimeData *specGraphWidget::dragMimeData() const
{
    const TGraphSpectrum &t = spect[validSlot(currentSpect) ? currentSpect : 0];
    const int n = clampGraphChannels(t.channels);
    if (!t.enabled || n <= 0 || !m_drag_enabled) return nullptr;

    // Every channel goes with the spectrum, the last one included.
    auto spectrum = std::make_shared<Spectrum>(QVector<int>(t.data, t.data + n), 0u, 0u, 0u, 0u, t.fwhm);
    spectrum->setLiveTime64(static_cast<unsigned long long>(t.liveTime));
    spectrum->setClockTime64(static_cast<unsigned long long>(t.clockTime));

    // Null when the parent is not a SpecPan; the label then stays empty and the graph's own signed
    // flag decides the value mode.
    const SpecPan *panel = qobject_cast<const SpecPan *>(parentWidget());
    QString label;
    bool valueMode = m_negative_values;
    if (panel) {
        if (!panel->label().isEmpty()) label = panel->label();
        const QString layer = panel->currentLayerName();
        // The separator needs text on both sides: label "A", layer "B" and ID 7 give "A : B7",
        // while an empty label gives "B7".
        if (!label.isEmpty() && !layer.isEmpty()) label += QStringLiteral(" : ");
        label += layer;
        const QVariant id = panel->property("ID item");
        if (id.isValid()) label += id.toString();
        valueMode = panel->valueMode();
    }
    spectrum->setProperty("neutrons", t.neutrons);
    spectrum->setProperty("label", label);
    spectrum->setProperty("negative_values", valueMode ? 1 : 0);

    QByteArray bytes;
    {
        // The inner block ends the stream before its bytes are handed to the payload.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << SimpleSpectrumSerializer(spectrum);
    }
    auto *mime = new QMimeData;
    mime->setData(drag_mime_type(), bytes);
    return mime;
}

void specGraphWidget::startDrag()
{
    QMimeData *mime = dragMimeData();
    if (!mime) return;
    auto *drag = new QDrag(this);
    // The drag takes ownership of the payload, and Qt deletes the drag object itself, so neither
    // is freed here.
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap(QStringLiteral(":/icons/graph.png")));
    // Blocks until the drop or cancel. The result is not used, so the slot keeps its spectrum even
    // though the action is a move.
    drag->exec(Qt::MoveAction);
}
