#ifndef ORVANE_SPECTRUM_TAR_ARCHIVE_H
#define ORVANE_SPECTRUM_TAR_ARCHIVE_H

#include <QDataStream>
#include <QString>

// A forward-only reader of tar archives (old-style, GNU and POSIX ustar/pax, as
// GNU tar and bsdtar write them), for copying an archive's folders and files to
// an instrument. It reads from a caller-owned stream, never seeks backwards and
// holds one header at a time.
//
//     TARArchive tar(stream);
//     while (tar.next()) {
//         TARArchive::Entry &e = tar.entry();
//         if (e.type() == 1) ... make folder e.name()
//         if (e.type() == 2) ... make file e.name(), then e.read() in chunks
//     }
//
// Entry names are made safe before they are handed out: relative, "/"
// separated, without "." or empty parts and without control characters. An
// entry whose name climbs out of the archive (".." parts) or comes to nothing
// gets type 0, so that it is skipped like links and devices.
class TARArchive {
public:
    class Entry {
    public:
        enum Type { Other = 0, Directory = 1, File = 2 };

        const QString &name() const { return m_name; }
        void setName(const QString &name) { m_name = name; }
        unsigned long long size() const { return m_size; }
        int type() const { return m_type; }
        bool isValid() const { return m_valid; }

        // Reads up to `length` bytes of the entry's data. Returns the number read,
        // or -1 when buffer is null, the entry is invalid, has no stream, or all of
        // its data has been read (also when the archive ends before it).
        int read(unsigned char *buffer, unsigned long long length);

    private:
        friend class TARArchive;
        QDataStream *m_stream = nullptr;
        QString m_name;
        bool m_valid = false;
        unsigned long long m_size = 0;
        unsigned long long m_read = 0;
        int m_type = Other;
    };

    explicit TARArchive(QDataStream &stream);

    // Moves to the next entry (the first call reads the first one), skipping
    // whatever data of the current entry was not read. Returns whether the entry
    // is valid; after the end, or after a damaged or short header, every further
    // call returns false.
    bool next();
    Entry &entry() { return m_entry; }

    // The safe form of an archive path; empty when the path is not acceptable.
    static QString safeName(const QString &path);

private:
    bool readEntry();

    QDataStream &m_stream;
    Entry m_entry;
};

#endif
