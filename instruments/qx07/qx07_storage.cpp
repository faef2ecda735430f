/*
 * Turns requests to the instrument into buffers and a Result that says why a read ended. Before
 * each table, size or data request the code checks silent(), then takes a LineSilence mark, and
 * asked() uses that mark to tell a refusal from a missing answer. The silence state belongs to the
 * Storage and is shared by all its reads; Watch objects start and end it. readWhole() chains
 * size() and read(), so a file costs one size query and then as many chunks as it needs.
 */
#include "instruments/qx07/qx07_storage.h"

#include "device/p13_protocol.h"
#include "device/p3_protocol.h"
#include "device/protocol.h"

#include <algorithm>
#include <cstring>

namespace qx07 {

std::vector<TableEntry> fetchOrder(const P13_record_table &table, int *live)
{
    std::vector<TableEntry> order;
    int n = 0;
    for (int i = 0; i < P13_RECORDS; ++i) {
        const P13_record_entry &e = table.entry[i];
        if (!e.number || !e.present) continue;
        ++n;
        if (e.number < kIdLimit) order.push_back({i, e.number});
    }
    // Stability keeps equal ids in table order: ids 7, 3, 7 at positions 0, 1, 2 come out as
    // positions 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [](const TableEntry &a, const TableEntry &b) { return a.id < b.id; });
    if (live) *live = n;
    return order;
}

Storage::Storage(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P13Protocol> p13)
    : m_p3(std::move(p3)), m_p13(std::move(p13))
{
}

bool Storage::versionNumber(double *number, QString *text) const
{
    const QString t = m_p3 ? m_p3->getFWVersion() : QString();
    if (text) *text = t;
    return firmwareNumber(t, number);
}

Storage::Watch::Watch(const Storage &storage) : m_storage(storage)
{
    // Watches may nest: only the first begins the tracking and only the last to go ends it. The
    // Storage is held by reference and must outlive them.
    if (m_storage.m_watches++ == 0) m_storage.m_silence.begin(m_storage.m_p13.get());
}

Storage::Watch::~Watch()
{
    if (--m_storage.m_watches == 0) m_storage.m_silence.end();
}

bool Storage::lineEnded() const
{
    // A dropped line is settled here, before decide() is reached.
    if (m_p13 && !m_p13->online()) return true;
    return m_silence.decide();
}

Storage::Result Storage::asked(bool ok, const LineSilence &request, Result failed)
{
    if (ok) return Whole;
    // A chunk read unanswered on a live line is as unanswered as on a silent one.
    return request.lastUnanswered() || request.requestUnanswered() ? Unanswered : failed;
}

bool Storage::readTable(P13_record_table &table) const
{
    std::memset(&table, 0, sizeof table);
    if (!m_p13 || silent()) return false;
    // The mark needs its own statement ahead of the request: built inside the call to asked(), it
    // could be evaluated after the request had already run.
    const LineSilence since(m_p13.get());
    return asked(m_p13->readTableRecord(table), since, Failed) == Whole;
}

Storage::Result Storage::size(const QByteArray &name, qint64 *size) const
{
    *size = 0;
    if (!nameFits(name)) return BadName;
    if (!m_p13) return NoSize;
    if (silent()) return Unanswered;
    // The protocol call takes a writable pointer; the copy detaches when data() is called, so the
    // caller's name stays untouched.
    QByteArray n = name;
    int s = 0;
    const LineSilence since(m_p13.get());
    // A size is the first request of a read: the read that follows tells how
    // the line answered, unless the size is all there is.
    if (m_p13->getMeasFileInfo(n.data(), 0, s) && s > 0) {
        *size = s;
        return Whole;
    }
    // Reached on a refusal and also on an answered size of 0 or less; passing false makes asked()
    // choose between Unanswered and NoSize.
    const Result r = asked(false, since, NoSize);
    // An answer without a size, or none.
    return r == Whole ? NoSize : r;
}

Storage::Result Storage::read(const QByteArray &name, Form form, qint64 offset, qint64 length, QByteArray &out,
                              const Progress &progress) const
{
    out.clear();
    if (!nameFits(name)) return BadName;
    if (length > kMaxHeld) return TooLarge;
    // The requests carry offsets as 32-bit integers.
    if (offset < 0 || offset > INT32_MAX - length) return Failed;
    // An empty range succeeds without a request, leaving `out` empty.
    if (length <= 0) return Whole;
    out = QByteArray(int(length), '\0');
    QByteArray n = name;
    qint64 p = 0;
    while (p < length) {
        const int chunk = int(std::min<qint64>(kChunk, length - p));
        const int at = int(offset + p);
        int got = 0;
        // Tested on every pass, since the line can fall silent in the middle of a file. The buffer
        // is then cut to the bytes that arrived, without the zero filling behind them.
        if (!m_p13 || silent()) {
            out.resize(int(p));
            return m_p13 ? Unanswered : Failed;
        }
        const LineSilence since(m_p13.get());
        const bool ok = form == Form::FatFs ? m_p13->readMeasFile(n.data(), out.data() + p, chunk, at, 0, got)
                                            : m_p13->readMeasFile(n.data(), out.data() + p, chunk, chunk, at, got);
        // An accepted request that brought no bytes counts as failed; otherwise p would not
        // advance and the loop would not end.
        const Result r = asked(ok && got > 0, since, Failed);
        if (r != Whole) {
            out.resize(int(p));
            return r;
        }
        // A short answer is continued from where it stopped: 60 bytes got of a chunk of 100 move p
        // by 60, and the next request starts there. The cap keeps p within `length` if more is
        // reported than was asked for.
        p += std::min(got, chunk);
        // A cancel that comes with the last chunk is ignored, because the data is already
        // complete.
        if (progress && !progress(p, length) && p < length) {
            out.resize(int(p));
            return Cancelled;
        }
    }
    return Whole;
}

Storage::Result Storage::request(const QByteArray &name, int first, int second, int maximum, QByteArray &out) const
{
    out.clear();
    if (!nameFits(name)) return BadName;
    // There is no loop here, so a maximum above kChunk is refused, not split.
    if (maximum < 0 || maximum > kChunk) return Failed;
    out = QByteArray(maximum, '\0');
    QByteArray n = name;
    int got = 0;
    if (!m_p13 || silent()) {
        out.clear();
        return m_p13 ? Unanswered : Failed;
    }
    const LineSilence since(m_p13.get());
    const Result r = asked(m_p13->readMeasFile(n.data(), out.data(), maximum, first, second, got), since, Failed);
    if (r != Whole) {
        out.clear();
        return r;
    }
    // Unlike read(), an answer with no bytes is still Whole. With a maximum of 16, a count of 20
    // is cut to 16 and a count of 5 shrinks the buffer to 5.
    out.resize(std::max(0, std::min(got, maximum)));
    return Whole;
}

Storage::Result Storage::readWhole(const QByteArray &name, Form form, QByteArray &out, const Progress &progress,
                                   qint64 *reported) const
{
    out.clear();
    qint64 s = 0;
    const Result r = size(name, &s);
    // Set before the result is tested, so a TooLarge from read() can still be described with the
    // real size; a failed query reports 0.
    if (reported) *reported = s;
    if (r != Whole) return r;
    return read(name, form, 0, s, out, progress);
}

QString Storage::describe(Result result, const QByteArray &name, qint64 size)
{
    const QString n = QString::fromLatin1(name);
    switch (result) {
    case Failed: return QStringLiteral("Cannot read %1: the transfer failed.").arg(n);
    case NoSize: return QStringLiteral("Cannot read %1: the instrument gives no size for it.").arg(n);
    case Unanswered: return QStringLiteral("The instrument did not answer: %1 could not be read.").arg(n);
    case TooLarge:
        return QStringLiteral("Cannot read %1: %2 bytes is more than the console holds.").arg(n).arg(size);
    case BadName:
        return QStringLiteral("Cannot read %1: the instrument takes names of at most 21 characters.").arg(n);
    default: return QString();
    }
}

} // namespace qx07
