/*
 * Fetches the pieces of a record that are stored outside it, either over the line through Storage
 * or from a folder copy, behind one interface. Device reads of files and media hand carryOn() to
 * Storage as the progress callback, and a result other than Whole goes to told(), which either
 * reports it or marks the source stopped. That mark is never cleared, so after one stop carryOn()
 * stays false for the life of the object. entryMedia() works on either source and follows a
 * reference where the entry is not a file of its own.
 */
#include "instruments/qx07/qx07_source.h"

#include "device/p13_protocol.h"
#include "spectrum/picked_file.h"

#include <QFile>
#include <QFileInfo>

namespace qx07 {

Source::~Source() = default;

DeviceSource::DeviceSource(const Storage &storage, double version, std::function<void(const QString &)> say,
                           std::function<bool()> pause)
    : m_storage(storage), m_version(version), m_say(std::move(say)), m_pause(std::move(pause))
{}

void DeviceSource::told(Storage::Result r, const QByteArray &name, qint64 size)
{
    // A cancelled read gives no message; it only latches the stop, so that a caller asking
    // carryOn() next also ends.
    if (r == Storage::Cancelled) {
        m_stopped = true;
        return;
    }
    if (m_say) m_say(Storage::describe(r, name, size));
}

bool DeviceSource::carryOn()
{
    // Once stopped, m_pause is not called again.
    if (!m_stopped && m_pause && !m_pause()) m_stopped = true;
    // Nothing more can come once the line has ended or gone silent.
    if (!m_stopped && ((m_storage.p13() && !m_storage.p13()->online()) || m_storage.silent())) m_stopped = true;
    return !m_stopped;
}

bool DeviceSource::whole(const QByteArray &name, QByteArray &out)
{
    qint64 size = 0;
    const Storage::Result r = m_storage.readWhole(
        name, Form::FatFs, out, [this](qint64, qint64) { return carryOn(); }, &size);
    if (r == Storage::Whole) return true;
    told(r, name, size);
    // Storage leaves the bytes that arrived before a failure in the buffer; they are dropped so
    // that callers get the whole file or nothing.
    out.clear();
    return false;
}

bool DeviceSource::media(const MediaRef &ref, QByteArray &out)
{
    const QByteArray name = partName("multimedia", ref.part);
    const Storage::Result r = m_storage.read(name, Form::CircleBuffer, ref.offset, ref.size, out,
                                             [this](qint64, qint64) { return carryOn(); });
    if (r == Storage::Whole) return true;
    told(r, name, ref.size);
    out.clear();
    return false;
}

bool DeviceSource::entryFile(uint32_t id, int k, QByteArray &out)
{
    return whole(entryFileName(m_version, id, k), out);
}

bool DeviceSource::sequenceFile(uint32_t id, int k, QByteArray &out)
{
    const QByteArray plain = sequenceFileName(m_version, id, k, false);
    qint64 size = 0;
    const Storage::Result r = m_storage.size(plain, &size);
    // The query only chooses the name; whole() asks for the size again before it reads.
    if (r == Storage::Whole) return whole(plain, out);
    // A line that did not answer is not asked for the other name too.
    if (r == Storage::Unanswered) {
        told(r, plain, 0);
        out.clear();
        return false;
    }
    return whole(sequenceFileName(m_version, id, k, true), out);
}

bool DeviceSource::part(const QByteArray &name, int first, int second, int maximum, QByteArray &out)
{
    const Storage::Result r = m_storage.request(name, first, second, maximum, out);
    if (r == Storage::Whole) return true;
    told(r, name, maximum);
    return false;
}

FolderSource::FolderSource(QString folder, std::function<void(const QString &)> say)
    : m_folder(std::move(folder)), m_say(std::move(say))
{}

bool FolderSource::file(const QString &path, QByteArray &out, bool quiet)
{
    out.clear();
    QFile f;
    if (openPickedFile(path, kMaxHeld, QStringLiteral("a record file"), f, nullptr) != PickedRead::Read) {
        if (!quiet && m_say) m_say(QStringLiteral("Cannot read %1.").arg(path));
        return false;
    }
    const qint64 size = f.size();
    out = f.read(kMaxHeld);
    // The size was taken before the read, so a read that ends early, or a file that grew in
    // between, fails here instead of passing as complete.
    if (out.size() == size) return true;
    if (m_say) m_say(QStringLiteral("Cannot read %1 whole.").arg(path));
    out.clear();
    return false;
}

bool FolderSource::media(const MediaRef &, QByteArray &out)
{
    out.clear();
    return false;
}

bool FolderSource::entryFile(uint32_t id, int k, QByteArray &out)
{
    return file(QStringLiteral("%1/b_%2/%3").arg(m_folder).arg(id).arg(k), out, false);
}

bool FolderSource::sequenceFile(uint32_t id, int k, QByteArray &out)
{
    const QString plain = QStringLiteral("%1/f_%2/%3").arg(m_folder).arg(id).arg(k);
    // QFileInfo gives size 0 for an absent file, so one test covers absent and empty. The quiet
    // flag mutes only a failed opening, because the name with "c" is still to be tried.
    if (QFileInfo(plain).size() > 0 && file(plain, out, true)) return true;
    return file(plain + QLatin1Char('c'), out, false);
}

bool FolderSource::part(const QByteArray &, int, int, int, QByteArray &out)
{
    out.clear();
    return false;
}

bool entryMedia(Source &source, Form form, uint32_t id, int k, QByteArray &out)
{
    out.clear();
    if (form == Form::FatFs) return source.entryFile(id, k, out);
    QByteArray refBytes;
    MediaRef ref;
    const int refSize = int(sizeof(QX07_multimedia_ref));
    // The request names the length first and then offset 0, as circle-buffer reads do. part() also
    // succeeds with fewer bytes than asked, so the conversion has to be checked as well.
    if (!source.part(partName("sequence", k), refSize, 0, refSize, refBytes) || !mediaRef(View(refBytes), &ref))
        return false;
    return source.media(ref, out);
}

} // namespace qx07
