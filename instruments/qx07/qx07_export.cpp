/*
 * Turns stored records into text rows and files. RecordExport::record walks a record's blocks,
 * collects the row's cells and hands the bulky blocks to private helpers, which write through the
 * ExportFiles member. A piece that a helper cannot read raises m_partsFailed and still returns
 * Exported, while WriteFailed or Cancelled ends the walk. The claimed names and the failure count
 * live as long as the object and carry over from record to record.
 */
#include "instruments/qx07/qx07_export.h"

#include "app/string_utils.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/settling.h"
#include "instruments/qx07/qx07_ip.h"
#include "spectrum/gps_coords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

namespace qx07 {

using exports::CsvLine;

namespace {

QString yesNo(bool v) { return QLatin1String(v ? "Yes" : "No"); }

// The first layout puts cm after the size in each case; the second drops it when the low five bits
// of the code are zero, as in 0x40. Both keep the space before the split mark, so a core that is
// not split ends in a blank.
QString diameterCell(int32_t code, bool secondLayout)
{
    const QString split = splitCore(code) ? QStringLiteral("Split") : QString();
    if (!secondLayout) return QStringLiteral("%1cm %2").arg(diameterText(code), split);
    return QStringLiteral("%1%2 %3").arg(diameterText(code), (code & 0x1f) == 0 ? QString() : QStringLiteral("cm"),
                                         split);
}

QString line(const QString &delimiter, const QStringList &fields)
{
    CsvLine l(delimiter);
    for (const QString &f : fields) l << f;
    return l.joined();
}

// Two depths share a summary line when their hundredths truncate alike.
bool sameHundredths(float a, float b) { return std::trunc(a * 100.0f) == std::trunc(b * 100.0f); }

} // namespace

// Only names claimed through this object count, not files on the disk. The name handed out is
// recorded too: once ip_7.csv has been claimed twice, a caller asking for ip_7_2.csv gets
// ip_7_2_2.csv.
QString ExportFiles::claim(const QString &path)
{
    // Different spellings of one path, such as out//a.csv and out/a.csv, must compare equal in
    // m_used.
    const QString clean = QDir::cleanPath(path);
    QString p = clean;
    const QFileInfo info(clean);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? clean : clean.left(clean.size() - suffix.size() - 1);
    for (int n = 2; m_used.contains(p); ++n)
        p = stem + QStringLiteral("_%1").arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    m_used.insert(p);
    return p;
}

namespace {

QString recordPart() { return QCoreApplication::translate("QX07Data", "record part"); }

} // namespace

bool ExportFiles::writeText(const QString &path, const QString &text, int held, const QString &what)
{
    // An empty string from the run means success. Each write replaces m_error, so a caller has to
    // stop at the first false for error() to keep the reason.
    m_error = m_run.write(claim(path), text.toUtf8(), held, what.isEmpty() ? recordPart() : what);
    return m_error.isEmpty();
}

bool ExportFiles::writeBytes(const QString &path, const QByteArray &bytes)
{
    m_error = m_run.write(claim(path), bytes, 1, recordPart());
    return m_error.isEmpty();
}

// mkdir makes only the last level, so the parent must exist already. Folders are not claimed:
// records that lead to one folder share it, and claim() keeps their files apart.
bool ExportFiles::makeFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    // A fresh QFileInfo looks again after mkdir, since info may hold the answer from before it.
    if ((info.isDir() || QDir(info.path()).mkdir(info.fileName())) && QFileInfo(clean).isDir()) return true;
    m_error = QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(clean));
    return false;
}

RecordExport::RecordExport(QString folder, QString delimiter, Source &source, storeddata::RunFiles &run)
    : m_folder(std::move(folder)), m_delimiter(std::move(delimiter)), m_source(source), m_files(run)
{}

// The titles stand in the order in which record() joins the row's cells, so a new column has to go
// into both.
QString RecordExport::kappaTitle(const QString &delimiter)
{
    return line(delimiter, {QStringLiteral("Record ID"), QStringLiteral("Date"), QStringLiteral("Time"),
                            QStringLiteral("Meas Type"), QStringLiteral("Density"), QStringLiteral("Latitude"),
                            QStringLiteral("Longitude"), QStringLiteral("Altitude"), QStringLiteral("Description")});
}

// Blocks are handled in the order of the walk, so a later GPS, density or text block overwrites an
// earlier one's cell. Cells without a block keep the dash, but the measurement type stays empty.
// Row and type may be null, and are set only when the result is Exported.
RecordExport::Result RecordExport::record(const View &record, Form form, bool skipMedia, QString *row, QString *type)
{
    if (!accepted(record, form)) return NotAccepted;
    const Header h = header(record, form);
    const QString dash = QStringLiteral("-");
    QString density = dash, latitude = dash, longitude = dash, altitude = dash, description = dash, meas;
    BlockWalk walk(record, form);
    Block b;
    Result r = Exported;
    while (r == Exported && walk.next(b)) {
        if (!m_source.carryOn()) return Cancelled;
        const View p = b.payloadView(record);
        if ((isDiscrete(b.type) && b.length == int(sizeof(QX07_discrete_meas))) ||
            (isScanner(b.type) && b.length == int(sizeof(QX07_scanner_meas)))) {
            // The length test above keeps the fixed offsets read in measurementFile inside the
            // payload. Names are appended, so a record with several measurements lists them
            // together.
            meas += exportName(b.type, meas.isEmpty());
            r = measurementFile(record, b, form, h.id);
            continue;
        }
        switch (b.type) {
        case kGps:
            if (b.length == int(sizeof(QX07_gps))) {
                latitude = formatGpsCoords(p.f32(offsetof(QX07_gps, latitude)), 1);
                longitude = formatGpsCoords(p.f32(offsetof(QX07_gps, longitude)), 0);
                altitude =
                    QStringLiteral("%1m").arg(QString::number(double(p.f32(offsetof(QX07_gps, altitude))), 'g', 6));
            }
            break;
        case kVoiceNote:
        case kPicture:
            if (form == Form::CircleBuffer || !skipMedia) r = mediaFile(p, b.type, form, h.id);
            break;
        case kDensity:
            if (p.holds(16, 4)) density = QStringLiteral("%1 g/cm3").arg(double(p.f32(16)), 4, 'f', 2);
            break;
        case kTextNote: description = CsvLine::guarded(p.text(4, 255)); break;
        case kInducedPolarisation:
            // Set before ipFiles runs, so the row still names the type when the payload is too
            // short and is merely counted.
            meas = QStringLiteral("IP");
            r = ipFiles(p, h);
            break;
        case kThreeFrequency:
            if (form == Form::FatFs && b.length == k3fHeaderSize) {
                meas = QStringLiteral("3 Frequencies");
                r = threeFrequencyFatFs(p, h.id);
            }
            break;
        case kThreeFrequencyGroup:
            if (form == Form::CircleBuffer && b.length == int(sizeof(QX07_3f_ref))) r = threeFrequencyCircle(p, h.id);
            break;
        case kBorehole:
            if (form == Form::FatFs) r = borehole(Borehole::inRecord(record, b), h.id, &meas);
            break;
        case kBorehole2:
            if (form == Form::FatFs) {
                r = borehole(Borehole::fatFs(p, h.id, &m_source), h.id, &meas);
            } else {
                QByteArray headerBytes;
                if (Borehole::circleHeader(p, m_source, &headerBytes)) {
                    r = borehole(Borehole::circle(headerBytes, &m_source), h.id, &meas);
                } else {
                    // Without its header nothing of it can be told.
                    ++m_partsFailed;
                    meas = QStringLiteral("Borehole - ");
                }
            }
            break;
        default: break;
        }
    }
    if (r != Exported) return r;
    // Asked once more because a stop during the last block would otherwise yield a finished row.
    if (!m_source.carryOn()) return Cancelled;
    // A broken walk counts as one failed part and does not undo the record: blocks already handled
    // keep their files and cells.
    if (walk.broken()) ++m_partsFailed;
    if (row)
        *row = line(m_delimiter, {QString::number(h.id), dateText(h), timeText(h), meas, density, latitude, longitude,
                                  altitude, description});
    if (type) *type = meas;
    return Exported;
}

// The unit flag, diameter and pin are read at the offsets of QX07_discrete_meas for scanner blocks
// too, so both structs must keep those fields in the same place. Only percent has its own offset
// for each.
RecordExport::Result RecordExport::measurementFile(const View &record, const Block &b, Form form, uint32_t id)
{
    const View p = b.payloadView(record);
    const bool scanner = isScanner(b.type);
    const QString d = m_delimiter;
    const uint16_t flag = p.u16(offsetof(QX07_discrete_meas, unitFlag));
    const int32_t percent =
        p.i32(scanner ? offsetof(QX07_scanner_meas, percent) : offsetof(QX07_discrete_meas, percent));
    const QString unit = percent ? QStringLiteral("%") : physicalUnit(b.type, flag);
    QString out;
    const auto add = [&](const QStringList &fields) { out += line(d, fields) + QLatin1Char('\n'); };
    add({QStringLiteral("Record_Id"), QString::number(id)});
    add({QStringLiteral("Diameter corr."), diameterCell(p.i32(offsetof(QX07_discrete_meas, diamCorr)), false)});
    add({QStringLiteral("Pin"), yesNo(p.u16(offsetof(QX07_discrete_meas, pin)))});
    add({QStringLiteral("Frequency"), QStringLiteral("%1 kHz").arg(frequencyOf(b.type))});
    add({QStringLiteral("Measurement"), QLatin1String(scanner ? "Scanner" : "Discrete")});
    add({QStringLiteral("Type"), QLatin1String(isSusceptibility(b.type) ? "Susceptibility" : "Conductivity")});
    out += QLatin1Char('\n');
    if (scanner) {
        add({QStringLiteral("#"), QStringLiteral("Value")});
        const QVector<float> samples = scannerSamples(p);
        for (int k = 0; k < samples.size(); ++k)
            add({QString::number(k + 1), QString::number(double(samples[k]), 'g', 6) + QLatin1Char(' ') + unit});
    } else {
        add({QStringLiteral("#"), QStringLiteral("Value"), QStringLiteral("Avg")});
        const QVector<float> readings = discreteReadings(p);
        const bool fat = form == Form::FatFs;
        // The number format depends on the storage form: a reading of 0.5 is written 0.5 from a
        // FatFs record and 0.500000000 from a circle buffer one.
        const auto reading = [&](double v) {
            return fat ? QString::number(v, 'g', 6) : QStringLiteral("%1").arg(v, 10, 'f', 9);
        };
        const auto average = [&](double v) {
            return fat ? QStringLiteral("%1").arg(v, 6, 'f', 4) : QStringLiteral("%1").arg(v, 10, 'f', 9);
        };
        for (int k = 0; k < readings.size(); ++k)
            add({QString::number(k + 1), reading(double(readings[k])) + QLatin1Char(' ') + unit, QStringLiteral("-")});
        // The mean comes after the readings. In a FatFs record a mean of 0.5 and a deviation of
        // 0.25 give 0.5000 +/- 0.2500 and the unit.
        const MeanDeviation md = meanDeviation(readings);
        add({QStringLiteral("-"), QStringLiteral("-"),
             QStringLiteral("%1 +/- %2 %3").arg(average(md.mean), average(md.deviation), unit)});
    }
    const QString name = QStringLiteral("qx07_%1_%2.csv").arg(id).arg(fileNamePart(b.type));
    return m_files.writeText(path(name), out) ? Exported : WriteFailed;
}

RecordExport::Result RecordExport::mediaFile(const View &payload, int type, Form form, uint32_t id)
{
    QByteArray bytes;
    if (form == Form::FatFs) {
        bytes = payload.bytes();
    } else {
        MediaRef ref;
        if (!mediaRef(payload, &ref) || !m_source.media(ref, bytes)) {
            // Exported and not a failure, so that record() goes on with the remaining blocks.
            ++m_partsFailed;
            return Exported;
        }
    }
    const QString name = type == kVoiceNote ? QStringLiteral("qx07_%1_voice_note.wav").arg(id)
                                            : QStringLiteral("picture_%1.jpg").arg(id);
    return m_files.writeBytes(path(name), bytes) ? Exported : WriteFailed;
}

RecordExport::Result RecordExport::ipFiles(const View &payload, const Header &h)
{
    if (payload.size() < kIpFixedPart) {
        ++m_partsFailed;
        return Exported;
    }
    const IpMeasurement ip = ipMeasurement(payload);
    const QString main =
        line(m_delimiter, ipExportTitles()) + QLatin1Char('\n') + line(m_delimiter, ipExportFields(ip, h));
    // The first failed write skips the rest, which keeps its reason in error().
    if (!m_files.writeText(path(QStringLiteral("ip_%1.csv").arg(h.id)), main) ||
        !m_files.writeText(path(QStringLiteral("ip_raw_data_record_%1.csv").arg(h.id)), ipRawText(ip)) ||
        !m_files.writeText(path(QStringLiteral("ip_window_data_record_%1.csv").arg(h.id)),
                           ipWindowText(ip, m_delimiter)))
        return WriteFailed;
    return Exported;
}

// Writes one file for each group of sequences. With count 5 and group 2, row 1 takes sequences 0
// and 1, row 2 takes 2 and 3, and row 3 takes 4 alone; row 4 would start at 6, which ends the
// loop. The read callback hides the storage form and returns false when a sequence cannot be had.
RecordExport::Result RecordExport::threeFrequencyRows(uint32_t id, const QString &folder, int count, int group,
                                                      const std::function<bool(int, QVector<Sequence3f> *)> &read)
{
    // An empty measurement is not an error. A group of 0 must not get past here, since the row
    // start would stay at 0 and never reach the count.
    if (count <= 0 || group <= 0) return Exported;
    for (int r = 1; qint64(r - 1) * group < count; ++r) {
        const int k0 = (r - 1) * group;
        QString frequency;
        Sequence3f susceptibility, conductivity;
        bool hasSusceptibility = false, hasConductivity = false;
        // A last group cut short has no sequences past the count.
        for (int k = k0; k < k0 + group && k < count; ++k) {
            if (!m_source.carryOn()) return Cancelled;
            QVector<Sequence3f> sequences;
            // A lost sequence is counted, and the rest of the group still fills the row.
            if (!read(k, &sequences)) {
                ++m_partsFailed;
                continue;
            }
            for (const Sequence3f &s : sequences) {
                const Side side = sideOf(s.kind);
                if (side == Side::None) continue;
                frequency = frequencyText(s.kind);
                if (side == Side::Susceptibility) {
                    susceptibility = s;
                    hasSusceptibility = true;
                } else {
                    conductivity = s;
                    hasConductivity = true;
                }
            }
        }
        const QString text = rowFileText(id, r, frequency, hasSusceptibility ? &susceptibility : nullptr,
                                         hasConductivity ? &conductivity : nullptr, m_delimiter);
        if (!m_files.writeText(QStringLiteral("%1/%2_frequency_%3khz.csv").arg(folder).arg(r).arg(frequency), text))
            return WriteFailed;
    }
    return Exported;
}

RecordExport::Result RecordExport::threeFrequencyFatFs(const View &payload, uint32_t id)
{
    const QString folder = path(QStringLiteral("3freq_%1").arg(id));
    if (!m_files.makeFolder(folder)) return WriteFailed;
    const ThreeFHeader h = threeFHeader(payload);
    return threeFrequencyRows(id, folder, h.count, h.group, [&](int k, QVector<Sequence3f> *out) {
        QByteArray file;
        if (!m_source.sequenceFile(id, k, file)) return false;
        *out = sequencesOfFile(View(file));
        return true;
    });
}

RecordExport::Result RecordExport::threeFrequencyCircle(const View &payload, uint32_t id)
{
    const QString folder = path(QStringLiteral("3freq_%1").arg(id));
    if (!m_files.makeFolder(folder)) return WriteFailed;
    const int n = payload.i32(offsetof(QX07_3f_ref, sequenceNumber));
    QByteArray headerBytes;
    // A negative number names the header and keeps it apart from the sequences counted from 0: n =
    // 0 gives -1 and n = 4 gives -5. The sum is done in 64 bits, so the largest n does not
    // overflow.
    if (!m_source.part(partName("sequence", -(qint64(n) + 1)), k3fHeaderSize, 0, k3fHeaderSize, headerBytes)) {
        // Without the header the count and grouping are unknown, so the whole measurement counts
        // as one failed part and no row file is written.
        ++m_partsFailed;
        return Exported;
    }
    const ThreeFHeader h = threeFHeader(View(headerBytes));
    return threeFrequencyRows(id, folder, h.count, h.group, [&](int k, QVector<Sequence3f> *out) {
        QByteArray part;
        // One part gives one sequence, whose kind comes from the header; value() yields a default
        // kind if the header lists none for k.
        if (!m_source.part(partName("sequence", k), k3fPartSize, n, k3fPartSize, part)) return false;
        *out = {sequenceFromPart(h.kinds.value(k), View(part))};
        return true;
    });
}

// Entries at one depth are gathered into one summary line. The summary is built in memory and
// written last, so a stop or failed write before that leaves the folder without it.
RecordExport::Result RecordExport::borehole(const Borehole &bh, uint32_t id, QString *type)
{
    const BoreholeHeader &h = bh.header();
    *type = QStringLiteral("Borehole - %1").arg(h.name);
    const QString name = safeFileNamePart(h.name);
    const QString folder = path(QStringLiteral("borehole_%1_%2").arg(id).arg(name));
    if (!m_files.makeFolder(folder)) return WriteFailed;
    const QString unit = depthUnitText(h.feet);
    const bool second = bh.blockType() == kBorehole2;

    // Summary columns: 0 depth, 1-12 channels, 13 text, 14 picture, 15 GPS, 16 voice note.
    struct Line {
        QString cells[17];
    };
    std::vector<Line> lines;
    for (int k = 0; k < bh.count(); ++k) {
        if (!m_source.carryOn()) return Cancelled;
        BoreholeEntry e;
        if (!bh.entry(k, &e, true)) {
            ++m_partsFailed;
            continue;
        }
        // Passed over before a line is made, so such an entry adds no depth to the summary.
        if (e.kind == EntryKind::Other) continue;
        const View p(e.bytes);
        const QString depthText = shortDepth(e.depth) + unit;
        QString cell;
        // Stays -1 for a scanner entry, which has its own file and a depth line but no summary
        // cell.
        int column = -1;
        bool written = true;
        switch (e.kind) {
        case EntryKind::Discrete:
        case EntryKind::Scanner: {
            const bool scanner = e.kind == EntryKind::Scanner;
            const QString u = boreholeUnit(e.type, p.u16(offsetof(QX07_discrete_meas, unitFlag)));
            QString out;
            const auto add = [&](const QStringList &fields) { out += line(m_delimiter, fields) + QLatin1Char('\n'); };
            add({QStringLiteral("Borehole ID"), QString::number(id)});
            add({QStringLiteral("Depth"), shortDepth(e.depth) + QLatin1Char(' ') + unit});
            add({QStringLiteral("Diameter corr."),
                 diameterCell(p.i32(offsetof(QX07_discrete_meas, diamCorr)), second)});
            add({QStringLiteral("Pin"), yesNo(p.u16(offsetof(QX07_discrete_meas, pin)))});
            add({QStringLiteral("Frequency"), QStringLiteral("%1 kHz").arg(frequencyOf(e.type))});
            add({QStringLiteral("Measurement"), QLatin1String(scanner ? "Scanner" : "Discrete")});
            add({QStringLiteral("Type"), QLatin1String(isSusceptibility(e.type) ? "Susceptibility" : "Conductivity")});
            out += QLatin1Char('\n');
            add({QStringLiteral("#"), QStringLiteral("Value")});
            const QVector<float> values = scanner ? scannerSamples(p) : discreteReadings(p);
            for (int i = 0; i < values.size(); ++i)
                add({QString::number(i + 1), QString::number(double(values[i]), 'g', 6) + QLatin1Char(' ') + u});
            if (!scanner) {
                cell = boreholeDiscreteCell(p, e.type);
                column = boreholeColumn(e.type);
                // The last line of a discrete file has no line end.
                out += line(m_delimiter, {QStringLiteral("avg"), cell});
            }
            const QString file = QStringLiteral("%1/qx07_%2_%3.csv").arg(folder, fileNamePart(e.type), depthText);
            written = m_files.writeText(file, out);
            break;
        }
        case EntryKind::Gps:
            cell = boreholeGpsCell(p);
            column = 15;
            break;
        case EntryKind::Text:
            cell = CsvLine::guarded(p.text(4, 255));
            column = 13;
            break;
        case EntryKind::Picture:
            written = m_files.writeBytes(QStringLiteral("%1/picture_%2.jpg").arg(folder, depthText), e.bytes);
            cell = QStringLiteral("Yes");
            column = 14;
            break;
        case EntryKind::Voice:
            written = m_files.writeBytes(QStringLiteral("%1/qx07_voice_note_%2.wav").arg(folder, depthText), e.bytes);
            cell = QStringLiteral("Yes");
            column = 16;
            break;
        default: break;
        }
        if (!written) return WriteFailed;
        // Starting one past the end stands for no match. The earlier depth is read back from its
        // cell text, so a line showing 1.23 takes in an entry at 1.239, as both truncate to 123,
        // while 1.24 does not match it.
        size_t at = lines.size();
        for (size_t r = 0; r < lines.size(); ++r)
            if (sameHundredths(lines[r].cells[0].toFloat(), e.depth)) at = r;
        if (at == lines.size()) lines.push_back(Line());
        // The newest entry sets the depth shown, and a second entry for the same column replaces
        // the cell.
        lines[at].cells[0] = depthCell(e.depth);
        if (column > 0) lines[at].cells[column] = cell;
    }

    // The depth cells are compared as text, so the order rests on the format depthCell gives them;
    // lines with equal text keep their order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.cells[0] < b.cells[0]; });
    // A channel gets a column only if some line has a value in it. With values in columns 2 and 5
    // alone, the titles are depth, those two channels and the four fixed ones.
    QVector<int> channels;
    for (int c = 1; c <= 12; ++c)
        if (std::any_of(lines.begin(), lines.end(), [c](const Line &l) { return !l.cells[c].isEmpty(); }))
            channels << c;
    QStringList titles{QStringLiteral("Depth [%1]").arg(unit)};
    for (int c : channels) titles << boreholeColumnHeader(c);
    titles << QStringLiteral("Text note") << QStringLiteral("Picture") << QStringLiteral("Gps")
           << QStringLiteral("Voice note");
    QString summary = line(m_delimiter, titles) + QLatin1Char('\n');
    for (const Line &l : lines) {
        CsvLine out(m_delimiter);
        out << l.cells[0];
        for (int c : channels) out << l.cells[c];
        for (int c = 13; c <= 16; ++c) out << l.cells[c];
        summary += out.terminated() + QLatin1Char('\n');
    }
    // A borehole without usable entries still gets a summary, with its title line alone.
    return m_files.writeText(QStringLiteral("%1/borehole_%2.csv").arg(folder, name), summary, int(lines.size()),
                             QCoreApplication::translate("QX07Data", "borehole depths"))
               ? Exported
               : WriteFailed;
}

} // namespace qx07
