/*
 * Reads QX-07 records in both stored forms and turns their blocks into list rows, page contents,
 * export names and device file names. framing() gives the offsets of a form, accepted() and
 * header() use them for the record header, and BlockWalk uses them to step over the blocks, which
 * pageOf() and measurement() then interpret one at a time. Fields are read through View, which
 * gives 0 for missing bytes. A View does not own its bytes, so they must outlive it and any walk
 * over it.
 */
#include "instruments/qx07/qx07_record.h"

#include "device/p8_comm.h"
#include "spectrum/gps_coords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qx07 {

namespace {

const char kMagic[4] = {'Q', 'X', '0', '7'};
const int kBlockHeader = int(sizeof(QX07_block_header));
const int kRecordHeader = int(sizeof(QX07_record_header));
const int kDiscreteSize = int(sizeof(QX07_discrete_meas));
const int kScannerSize = int(sizeof(QX07_scanner_meas));
const int kGpsSize = int(sizeof(QX07_gps));
// Equals the array lengths in QX07_borehole, so an entry's index stays inside depth, type and
// position.
const int kMaxBoreholeEntries = 1000;

// The first type of each group of six measurement types.
struct Group {
    int first;
    bool scanner;
    const char *listSuffix; // in the record list
    const char *pageSuffix; // in the detail view's page titles
};
// Inside a group, offsets 0 to 2 are susceptibility and 3 to 5 conductivity, at 1, 10 and 100 kHz
// each. Type 44 is 41 + 3, so conductivity at 1 kHz with the 3F suffix. The ranges do not overlap,
// and types between them, such as 12 to 17, have no group.
const Group kGroups[] = {
    {0, false, "", ""},          {6, true, "", ""},          {18, false, " Pin", " PIN"},
    {24, true, " PIN", " PIN"}, {41, false, " 3F", " 3F"},
};

const Group *groupOf(int type)
{
    for (const Group &g : kGroups)
        if (type >= g.first && type < g.first + 6) return &g;
    return nullptr;
}

const char *const kFrequencies[3] = {"1kHz", "10kHz", "100kHz"};

bool hasMagic(const View &v, qint64 at)
{
    for (int i = 0; i < 4; ++i)
        if (char(v.u8(at + i)) != kMagic[i] || !v.holds(at + i, 1)) return false;
    return true;
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The name of a measurement block in the record list; the first name of a row
// keeps the instrument's own spellings.
QString listName(int type, bool first)
{
    const Group *g = groupOf(type);
    if (!g) return QString();
    const int ch = type - g->first;
    QString kind = QLatin1String(g->scanner ? "Scanner" : "Meas");
    QString gap = QStringLiteral(" ");
    // Two leading names differ from the regular pattern: type 7 gives "Scaner Susc 10kHz", and
    // type 3 gives "Meas Cond  1kHz" with two spaces. Later in a row both take the regular form.
    if (first && g->scanner && ch == 1) kind = QStringLiteral("Scaner");
    if (first && !g->scanner && ch == 3) gap = QStringLiteral("  ");
    const QString name = kind + QLatin1Char(' ') + QLatin1String(ch < 3 ? "Susc" : "Cond") + gap +
                         QLatin1String(kFrequencies[ch % 3]) + QLatin1String(g->listSuffix);
    return first ? name : QStringLiteral(", ") + name;
}

void appendName(QString &text, const QString &first, const QString &following)
{
    text += text.isEmpty() ? first : following;
}

} // namespace

// An offset at or past the end gives an empty view. The length is compared with what remains and
// never added to the offset, so a huge length cannot overflow.
View View::sub(qint64 offset, qint64 length) const
{
    if (offset < 0 || offset >= m_size || length <= 0) return View();
    return View(m_data + offset, std::min(length, m_size - offset));
}

uint8_t View::u8(qint64 at) const { return holds(at, 1) ? uint8_t(m_data[at]) : 0; }

uint16_t View::u16(qint64 at) const
{
    if (!holds(at, 2)) return 0;
    // The bytes are joined low byte first, so neither the host's byte order nor alignment matters.
    // Without the casts to uint8_t a byte from 0x80 up could be sign-extended into the upper bits.
    return uint16_t(uint8_t(m_data[at]) | uint8_t(m_data[at + 1]) << 8);
}

uint32_t View::u32(qint64 at) const
{
    if (!holds(at, 4)) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(m_data[at + i]);
    return v;
}

uint64_t View::u64(qint64 at) const
{
    // All eight bytes are checked together; with the halves checked one by one, a value cut in the
    // middle would give its low part and not 0.
    if (!holds(at, 8)) return 0;
    return uint64_t(u32(at)) | uint64_t(u32(at + 4)) << 32;
}

float View::f32(qint64 at) const
{
    const uint32_t w = u32(at);
    float v;
    // memcpy carries the bit pattern over without breaking the aliasing rules. A missing field
    // arrives as the pattern 0, which is 0.0.
    std::memcpy(&v, &w, sizeof v);
    return v;
}

QString View::text(qint64 at, int maxBytes) const
{
    // An offset exactly at the end passes and gives an empty text. The search for the zero byte is
    // limited to the smaller of maxBytes and the rest of the view, so the text needs no
    // terminator.
    if (!holds(at, 0) || maxBytes <= 0) return QString();
    const qint64 room = std::min<qint64>(maxBytes, m_size - at);
    const char *start = m_data + at;
    const void *nul = std::memchr(start, 0, size_t(room));
    const qint64 n = nul ? static_cast<const char *>(nul) - start : room;
    return QString::fromUtf8(start, int(n));
}

// In the circle buffer the record header lies at 8 to 35 and the first block header at 44, after 8
// more bytes. That block's payload starts 36 further on, at 80, and the next block header comes 8
// bytes after the payload's end.
Framing framing(Form form)
{
    if (form == Form::FatFs) return {0, kRecordHeader, kBlockHeader, 0};
    return {8, 8 + kRecordHeader + 8, kBlockHeader + 8, 8};
}

bool accepted(const View &record, Form form)
{
    const int at = framing(form).header;
    // Presence is tested before content, so a true result means that header() finds all its
    // fields.
    if (!record.holds(at, kRecordHeader) || !hasMagic(record, at)) return false;
    return form == Form::CircleBuffer || record.i32(at + offsetof(QX07_record_header, headerLength)) == kRecordHeader;
}

// Makes no check of its own: fields missing from a short record come out as 0, so accepted() has
// to be asked first.
Header header(const View &record, Form form)
{
    const int at = framing(form).header;
    Header h;
    h.id = record.u32(at + offsetof(QX07_record_header, id));
    h.year = record.u16(at + offsetof(QX07_record_header, year));
    h.month = record.u16(at + offsetof(QX07_record_header, month));
    h.day = record.u16(at + offsetof(QX07_record_header, day));
    h.hour = record.u16(at + offsetof(QX07_record_header, hour));
    h.minute = record.u16(at + offsetof(QX07_record_header, minute));
    h.second = record.u16(at + offsetof(QX07_record_header, second));
    return h;
}

QString dateText(const Header &h)
{
    return QStringLiteral("%1/%2/%3").arg(QString::number(h.year), twoDigits(h.month), twoDigits(h.day));
}

QString timeText(const Header &h)
{
    return QStringLiteral("%1:%2:%3").arg(twoDigits(h.hour), twoDigits(h.minute), twoDigits(h.second));
}

// m_pos is initialised from m_framing, which works because the class declares m_framing before it.
// Swapping the two members would read m_framing before it is set.
BlockWalk::BlockWalk(const View &record, Form form)
    : m_record(record), m_framing(framing(form)), m_pos(m_framing.firstBlock)
{
}

void BlockWalk::stop(bool broken)
{
    m_done = true;
    m_broken = broken;
}

bool BlockWalk::next(Block &block)
{
    if (m_done) return false;
    // The one stop that does not count as broken. The test is >= because the 8-byte gap after the
    // last circle-buffer block can put m_pos beyond the size.
    if (m_pos >= m_record.size()) {
        stop(false);
        return false;
    }
    if (!m_record.holds(m_pos, kBlockHeader)) {
        stop(true);
        return false;
    }
    Block b;
    b.at = m_pos;
    b.type = m_record.i32(m_pos);
    b.length = m_record.i32(m_pos + 4);
    b.payload = m_pos + m_framing.payload;
    // Past this test the walk moves on by at least the 28 header bytes, so even blocks of length 0
    // cannot stall it. On failure the caller's block stays as it was.
    if (b.length < 0 || !m_record.holds(b.payload, b.length)) {
        stop(true);
        return false;
    }
    qint64 end = b.payload + b.length;
    if (b.type == kBorehole) {
        // Its entries follow it as blocks of their own.
        const uint32_t count = b.length >= 4 ? m_record.u32(b.payload) : 0;
        // The count is capped while still unsigned, so a value above the int range becomes 1000
        // and not a negative number.
        const int wanted = int(std::min<uint32_t>(count, kMaxBoreholeEntries));
        b.entriesAt = end;
        // Entries are packed, a 28-byte header and then the payload with no gap: one with a length
        // of 188 moves end by 216.
        while (b.entries < wanted) {
            const qint64 length = m_record.holds(end, kBlockHeader) ? m_record.i32(end + 4) : -1;
            // A bad entry ends the walk but not this call: the borehole is still returned with the
            // entries that were whole, and the following next() gives false.
            if (length < 0 || !m_record.holds(end + kBlockHeader, length)) {
                // What follows cannot be told from a broken entry.
                stop(true);
                break;
            }
            end += kBlockHeader + length;
            ++b.entries;
        }
    }
    b.next = end + m_framing.gap;
    m_pos = b.next;
    block = b;
    return true;
}

bool cutShort(const View &record, Form form)
{
    BlockWalk walk(record, form);
    Block b;
    // The walk has to run out first, since broken() stays false until it stops.
    while (walk.next(b)) {}
    return walk.broken();
}

// The mask has one bit for each discrete type: 0 to 5, 18 to 23 and 41 to 46. The range test must
// come before the shift, as shifting by a negative count or by 64 and more is undefined.
bool isDiscrete(int type) { return type >= 0 && type <= 46 && (0x7E0000FC003FULL >> type & 1); }

bool isScanner(int type) { return (type >= 6 && type <= 11) || (type >= 24 && type <= 29); }

int channel(int type)
{
    const Group *g = groupOf(type);
    return g ? type - g->first : -1;
}

bool isSusceptibility(int type) { return channel(type) >= 0 && channel(type) < 3; }

QString physicalUnit(int type, uint16_t unitFlag)
{
    if (isSusceptibility(type)) return QLatin1String(unitFlag ? "CGS" : "10-3SI");
    return QLatin1String(unitFlag ? "Ohm.m" : "S/m");
}

const char *const DiamTable[22] = {"None", "1",   "2.54", "3",   "4",   "5",   "6",   "7",
                                   "8",    "9",   "10",   "11",  "12",  "2.7", "3.6", "4.7",
                                   "6.3",  "8.5", "5.4",  "7.6", "3.1", "4.2"};

QString diameterText(int32_t code)
{
    // The mask gives 0 to 31 even for a negative code, so only the upper limit needs a test. Code
    // 0x82 has index 2 and bit 7 set: "2.54" and a split core.
    const int index = code & 0x1f;
    return index < 22 ? QLatin1String(DiamTable[index]) : QString();
}

bool splitCore(int32_t code) { return code & 0x80; }

// The squares are divided by n - 1, hence the early return for one value. For 1, 2, 4 the mean is
// 2.3333, the squares add up to 4.6667 and the deviation is sqrt(4.6667 / 2) = 1.5275.
MeanDeviation meanDeviation(const QVector<float> &values)
{
    MeanDeviation r;
    const int n = values.size();
    if (n == 0) return r;
    double sum = 0;
    for (float v : values) sum += double(v);
    r.mean = sum / n;
    if (n == 1) return r;
    double squares = 0;
    for (float v : values) squares += (double(v) - r.mean) * (double(v) - r.mean);
    r.deviation = std::sqrt(std::max(0.0, squares / (n - 1)));
    return r;
}

namespace {

// count is 64 bits wide so that a negative signed count and a large unsigned one both keep their
// value until they are clamped. With 25 stated, a max of 20 and a 130-byte payload read from 108,
// 22 bytes remain and 5 values come out.
QVector<float> floats(const View &payload, qint64 count, int max, qint64 at)
{
    count = std::max<qint64>(0, std::min<qint64>(count, max));
    count = std::min<qint64>(count, std::max<qint64>(0, payload.size() - at) / 4);
    QVector<float> out(static_cast<int>(count));
    for (int i = 0; i < out.size(); ++i) out[i] = payload.f32(at + 4 * i);
    return out;
}

} // namespace

QVector<float> discreteReadings(const View &payload)
{
    return floats(payload, payload.i32(offsetof(QX07_discrete_meas, count)), 20,
                  offsetof(QX07_discrete_meas, readings));
}

QVector<float> scannerSamples(const View &payload)
{
    return floats(payload, payload.u32(offsetof(QX07_scanner_meas, count)), 480,
                  offsetof(QX07_scanner_meas, samples));
}

bool buildRow(const View &record, Form form, Row *row)
{
    if (!row || !accepted(record, form)) return false;
    Row r;
    const Header h = header(record, form);
    r.id = h.id;
    r.date = dateText(h);
    r.time = timeText(h);
    BlockWalk walk(record, form);
    Block b;
    // A walk that breaks off still gives a row, made from the blocks before the break; cutShort()
    // tells the two cases apart.
    while (walk.next(b)) {
        const View p = b.payloadView(record);
        // A measurement block whose length differs from its struct adds no name. pageOf() applies
        // the same rule, so such a block has no page either.
        if ((isDiscrete(b.type) && b.length == kDiscreteSize) || (isScanner(b.type) && b.length == kScannerSize)) {
            appendName(r.information, listName(b.type, true), listName(b.type, false));
            continue;
        }
        switch (b.type) {
        case kThreeFrequency:
            // The 3F and IP names replace the text gathered so far, while measurement and borehole
            // names are appended: type 0 after an IP block gives "IP, Meas Susc 1kHz", the other
            // order just "IP".
            if (form == Form::FatFs && b.length == int(sizeof(QX07_3f_header))) r.information = QStringLiteral("3F Scanner");
            break;
        case kThreeFrequencyGroup:
            if (form == Form::CircleBuffer && b.length == int(sizeof(QX07_3f_ref)))
                r.information = QStringLiteral("3F Scanner");
            break;
        case kInducedPolarisation: r.information = QStringLiteral("IP"); break;
        case kBorehole:
        case kBorehole2: {
            const QString name = QStringLiteral("Borehole - %1").arg(p.text(offsetof(QX07_borehole, name), 84));
            appendName(r.information, name, QStringLiteral(", ") + name);
            break;
        }
        case kDensity:
            // Without these four bytes the density stays empty; the bounded read alone would show
            // it as 0.00.
            if (p.holds(16, 4)) r.density = QStringLiteral("%1 g/cm3").arg(double(p.f32(16)), 4, 'f', 2);
            break;
        case kGps:
            if (b.length == kGpsSize) {
                r.latitude = formatGpsCoords(p.f32(offsetof(QX07_gps, latitude)), 1);
                r.longitude = formatGpsCoords(p.f32(offsetof(QX07_gps, longitude)), 0);
                r.altitude =
                    QStringLiteral("%1m").arg(QString::number(double(p.f32(offsetof(QX07_gps, altitude))), 'g', 6));
            }
            break;
        case kVoiceNote: r.voiceNote = true; break;
        case kTextNote: r.description = p.text(4, 255); break;
        default: break;
        }
    }
    *row = r;
    return true;
}

Page pageOf(const Block &block, Form form)
{
    if (isDiscrete(block.type)) return block.length == kDiscreteSize ? Page::Discrete : Page::None;
    if (isScanner(block.type)) return block.length == kScannerSize ? Page::Scanner : Page::None;
    switch (block.type) {
    case kPicture: return Page::Picture;
    case kBorehole: return form == Form::FatFs ? Page::Borehole : Page::None;
    case kBorehole2: return Page::Borehole;
    case kInducedPolarisation: return Page::InducedPolarisation;
    case kThreeFrequency: return form == Form::FatFs ? Page::ThreeFrequency : Page::None;
    case kThreeFrequencyGroup: return form == Form::CircleBuffer ? Page::ThreeFrequency : Page::None;
    default: return Page::None;
    }
}

QString pageTitle(int type)
{
    const Group *g = groupOf(type);
    if (!g) return QString();
    const int ch = type - g->first;
    return QLatin1String(ch < 3 ? "Susc " : "Cond ") + QLatin1String(kFrequencies[ch % 3]) +
           QLatin1String(g->pageSuffix);
}

bool measurement(const Block &block, const View &record, Form form, Measurement *out)
{
    const Page page = pageOf(block, form);
    if (!out || (page != Page::Discrete && page != Page::Scanner)) return false;
    const bool scanner = page == Page::Scanner;
    const View p = block.payloadView(record);
    Measurement m;
    m.title = pageTitle(block.type);
    // unitFlag, diamCorr and pin lie at 16, 20 and 24 in both measurement structs, so the discrete
    // offsets serve scanners as well. percent lies at 36 in one and 40 in the other, hence the
    // choice of offset for it.
    m.physicalUnit = physicalUnit(block.type, p.u16(offsetof(QX07_discrete_meas, unitFlag)));
    const int32_t percent =
        p.i32(scanner ? offsetof(QX07_scanner_meas, percent) : offsetof(QX07_discrete_meas, percent));
    m.unit = percent ? QStringLiteral("%") : m.physicalUnit;
    const int32_t diam = p.i32(offsetof(QX07_discrete_meas, diamCorr));
    m.diameter = QStringLiteral("%1 %2").arg(diameterText(diam), splitCore(diam) ? QStringLiteral("Split") : QString());
    const uint16_t pin = p.u16(offsetof(QX07_discrete_meas, pin));
    m.pin = scanner ? QLatin1String(pin ? "Yes" : "No") : QString::number(pin);
    const QVector<float> values = scanner ? scannerSamples(p) : discreteReadings(p);
    for (float v : values) m.values << QStringLiteral("%1 %2").arg(QString::number(double(v), 'g', 6), m.unit);
    if (scanner) {
        m.curve = values;
    } else {
        const MeanDeviation md = meanDeviation(values);
        m.average = QStringLiteral("%1 +/- %2 %3")
                        .arg(QStringLiteral("%1").arg(md.mean, 6, 'f', 4),
                             QStringLiteral("%1").arg(md.deviation, 6, 'f', 4), m.unit);
    }
    *out = m;
    return true;
}

QString exportName(int type, bool first)
{
    const Group *g = groupOf(type);
    if (!g) return QString();
    const int ch = type - g->first;
    const char *suffix = g->first == 18 || g->first == 24 ? " PIN" : g->first == 41 ? " 3F" : "";
    QString gap = QStringLiteral(" ");
    // Unlike in listName(), the double space applies to scanners too: a leading type 9 gives
    // "SCANNER COND  1kHz".
    if (first && ch == 3) gap = QStringLiteral("  ");
    QString tail = QLatin1String(suffix);
    // The instrument's own spelling of this one.
    if (!first && type == 24) tail = QStringLiteral("  PIN");
    const QString name = QLatin1String(g->scanner ? "SCANNER " : "MEAS ") + QLatin1String(ch < 3 ? "SUSC" : "COND") +
                         gap + QLatin1String(kFrequencies[ch % 3]) + tail;
    return first ? name : QStringLiteral(", ") + name;
}

QString fileNamePart(int type)
{
    const Group *g = groupOf(type);
    if (!g) return QString();
    const int ch = type - g->first;
    const char *suffix = g->first == 18 || g->first == 24 ? "_pin" : g->first == 41 ? "_3f" : "";
    return QLatin1String(g->scanner ? "scanner_" : "meas_") + QLatin1String(ch < 3 ? "susc_" : "cond_") +
           QString::fromLatin1(kFrequencies[ch % 3]).toLower() + QLatin1String(suffix);
}

int frequencyOf(int type)
{
    const int ch = channel(type);
    if (ch < 0) return 0;
    static const int kHz[3] = {1, 10, 100};
    return kHz[ch % 3];
}

bool mediaRef(const View &payload, MediaRef *ref)
{
    if (!ref || !payload.holds(0, int(sizeof(QX07_multimedia_ref)))) return false;
    ref->size = payload.u32(offsetof(QX07_multimedia_ref, size));
    ref->part = payload.i32(offsetof(QX07_multimedia_ref, part));
    // Only the low 32 bits of the stored offset are kept: 0x100000010 becomes 0x10.
    ref->offset = uint32_t(payload.u64(offsetof(QX07_multimedia_ref, offset)));
    return true;
}

bool firmwareNumber(const QString &versionText, double *number)
{
    bool ok = false;
    double v = versionText.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    // The text's length sets the scale: "0.100" has 5 characters and gives 100, while "114" is
    // left as it is.
    if (versionText.size() == 4) v *= 100.0;
    else if (versionText.size() == 5) v *= 1000.0;
    if (number) *number = v;
    return true;
}

// The product is compared unrounded, so "1.14" falls just below 114 and selects FatFs. Rounding in
// firmwareNumber() would move it to the circle buffer.
Form schemeFor(double number) { return number < 114.0 ? Form::FatFs : Form::CircleBuffer; }

const char *driveFor(double number) { return number < 94.0 ? "0:" : "2:"; }

QByteArray recordFileName(double number, uint32_t id)
{
    // Four digits are a minimum, not a limit. Id 42 makes a name of 20 bytes and each digit beyond
    // four adds one, so nameFits() matters for large ids.
    return QString::asprintf("%s/meas/meas%04u.dat", driveFor(number), unsigned(id)).toLatin1();
}

QByteArray entryFileName(double number, uint32_t id, int k)
{
    return QString::asprintf("%s/meas/b_%u/%d", driveFor(number), unsigned(id), k).toLatin1();
}

QByteArray sequenceFileName(double number, uint32_t id, int k, bool c)
{
    return QString::asprintf("%s/meas/f_%u/%d%s", driveFor(number), unsigned(id), k, c ? "c" : "").toLatin1();
}

QByteArray partName(const char *kind, qint64 number)
{
    // The number is printed signed because a borehole header part carries a negative one, such as
    // "sequence -3".
    return QString::asprintf("%s %lld", kind, static_cast<long long>(number)).toLatin1();
}

bool nameFits(const QByteArray &name) { return name.size() <= P8_NAME_LEN; }

} // namespace qx07
