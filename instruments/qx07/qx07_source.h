#ifndef ORVANE_INSTRUMENTS_QX07_QX07_SOURCE_H
#define ORVANE_INSTRUMENTS_QX07_QX07_SOURCE_H

// Where the pieces of a record that lie outside it are read from: the voice
// notes and pictures of circle-buffer records, the entries of type-40
// boreholes and the three-frequency sequences. The instrument serves them as
// device files and parts; a copy of the memory card holds the same files in
// folders beside the record files.

#include "instruments/qx07/qx07_record.h"
#include "instruments/qx07/qx07_storage.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qx07 {

class Source {
public:
    virtual ~Source();
    // The bytes a circle-buffer reference names, whole.
    virtual bool media(const MediaRef &ref, QByteArray &out) = 0;
    // The file of entry k of record id's type-40 borehole, whole.
    virtual bool entryFile(uint32_t id, int k, QByteArray &out) = 0;
    // Three-frequency sequence file k of record id: the plain name, or the name
    // with "c" when the plain one is absent or empty; whole.
    virtual bool sequenceFile(uint32_t id, int k, QByteArray &out) = 0;
    // One request of a circle-buffer part opened with (first, second): what it
    // holds, up to `maximum` bytes.
    virtual bool part(const QByteArray &name, int first, int second, int maximum, QByteArray &out) = 0;
    // Asked between reads: false once the work is to stop.
    virtual bool carryOn() { return true; }
};

// The instrument's files and parts. `say` receives what could not be read;
// `pause` runs between chunks and tells whether to go on.
class DeviceSource : public Source {
public:
    DeviceSource(const Storage &storage, double version, std::function<void(const QString &)> say,
                 std::function<bool()> pause);

    bool media(const MediaRef &ref, QByteArray &out) override;
    bool entryFile(uint32_t id, int k, QByteArray &out) override;
    bool sequenceFile(uint32_t id, int k, QByteArray &out) override;
    bool part(const QByteArray &name, int first, int second, int maximum, QByteArray &out) override;
    bool carryOn() override;

private:
    bool whole(const QByteArray &name, QByteArray &out);
    void told(Storage::Result r, const QByteArray &name, qint64 size);

    const Storage &m_storage;
    double m_version;
    std::function<void(const QString &)> m_say;
    std::function<bool()> m_pause;
    bool m_stopped = false;
};

// The folders "b_<id>" and "f_<id>" beside the record files of a memory-card
// copy. It holds no circle-buffer parts.
class FolderSource : public Source {
public:
    FolderSource(QString folder, std::function<void(const QString &)> say);

    bool media(const MediaRef &, QByteArray &out) override;
    bool entryFile(uint32_t id, int k, QByteArray &out) override;
    bool sequenceFile(uint32_t id, int k, QByteArray &out) override;
    bool part(const QByteArray &, int, int, int, QByteArray &out) override;

private:
    bool file(const QString &path, QByteArray &out, bool quiet);

    QString m_folder;
    std::function<void(const QString &)> m_say;
};

// The voice note or picture of entry k of a type-40 borehole: the entry file
// itself (FatFs), or the bytes the reference in part "sequence <k>" names.
bool entryMedia(Source &source, Form form, uint32_t id, int k, QByteArray &out);

} // namespace qx07

#endif
