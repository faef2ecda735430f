#include "spectrum/tar_archive.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kBlock = 512;
// Long names and extended headers are kept up to this size; the rest is skipped.
constexpr unsigned long long kMaxMetaData = 64 * 1024;

unsigned long long padded(unsigned long long size)
{
    return (size + (kBlock - 1)) / kBlock * kBlock;
}

// Octal digits, blanks before them allowed, ended by a zero byte, a blank or the
// end of the field. False for an empty or non-octal field or 4 GiB and more.
bool parseOctal(const char *field, int width, unsigned long long *value)
{
    int i = 0;
    while (i < width && field[i] == ' ') ++i;
    unsigned long long v = 0;
    int digits = 0;
    for (; i < width; ++i) {
        const char c = field[i];
        if (c == '\0' || c == ' ') break;
        if (c < '0' || c > '7') return false;
        v = v * 8 + static_cast<unsigned long long>(c - '0');
        if (v > 0xFFFFFFFFull) return false;
        ++digits;
    }
    if (digits == 0) return false;
    *value = v;
    return true;
}

QString fieldText(const char *field, int width)
{
    const char *end = static_cast<const char *>(memchr(field, '\0', static_cast<size_t>(width)));
    const int len = end ? static_cast<int>(end - field) : width;
    return QString::fromUtf8(field, len);
}

bool skipBytes(QDataStream &s, unsigned long long n)
{
    while (n > 0) {
        const int chunk = static_cast<int>(std::min<unsigned long long>(n, 1u << 20));
        const int skipped = s.skipRawData(chunk);
        if (skipped <= 0) return false;
        n -= static_cast<unsigned long long>(skipped);
    }
    return true;
}

// Reads the data blocks of a long-name or extended header: keeps at most
// kMaxMetaData bytes, skips the rest of its blocks.
bool readMeta(QDataStream &s, unsigned long long size, QByteArray *data)
{
    const unsigned long long keep = std::min(size, kMaxMetaData);
    data->resize(static_cast<int>(keep));
    if (keep > 0 && s.readRawData(data->data(), static_cast<int>(keep)) != static_cast<int>(keep)) return false;
    return skipBytes(s, padded(size) - keep);
}

// POSIX extended header records: "<length> <key>=<value>\n".
void parsePax(const QByteArray &data, QString *path, bool *havePath, long long *size, bool *badSize)
{
    int pos = 0;
    while (pos < data.size()) {
        int p = pos;
        long long len = 0;
        while (p < data.size() && data[p] >= '0' && data[p] <= '9' && len < INT_MAX) len = len * 10 + (data[p++] - '0');
        if (p >= data.size() || data[p] != ' ' || len <= p - pos || pos + len > data.size()) return;
        const QByteArray record = data.mid(p + 1, static_cast<int>(pos + len - p - 1));
        pos += static_cast<int>(len);
        const int eq = record.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = record.left(eq);
        QByteArray value = record.mid(eq + 1);
        if (value.endsWith('\n')) value.chop(1);
        if (key == "path") {
            *path = QString::fromUtf8(value);
            *havePath = true;
        } else if (key == "size") {
            bool ok = false;
            const unsigned long long v = value.toULongLong(&ok);
            if (!ok || v > 0xFFFFFFFFull) *badSize = true;
            else *size = static_cast<long long>(v);
        }
    }
}

} // namespace

int TARArchive::Entry::read(unsigned char *buffer, unsigned long long length)
{
    if (!buffer || !m_valid || !m_stream || m_read >= m_size) return -1;
    const unsigned long long want = std::min({length, m_size - m_read, static_cast<unsigned long long>(INT_MAX)});
    if (want == 0) return 0;
    const int got = m_stream->readRawData(reinterpret_cast<char *>(buffer), static_cast<int>(want));
    if (got <= 0) {
        // The archive ends inside the data: nothing more will come, so a caller
        // reading until the size is reached must not wait for it.
        m_read = m_size;
        return -1;
    }
    m_read += static_cast<unsigned long long>(got);
    return got;
}

TARArchive::TARArchive(QDataStream &stream) : m_stream(stream) {}

bool TARArchive::next()
{
    if (m_entry.m_valid) {
        const unsigned long long rest = padded(m_entry.m_size) - std::min(m_entry.m_read, padded(m_entry.m_size));
        skipBytes(m_stream, rest);
    } else if (m_entry.m_stream) {
        return false;  // the end was reached before
    }
    m_entry = Entry();
    m_entry.m_stream = &m_stream;
    m_entry.m_valid = readEntry();
    if (!m_entry.m_valid) {
        m_entry.m_name.clear();
        m_entry.m_size = 0;
        m_entry.m_type = Entry::Other;
    }
    return m_entry.m_valid;
}

bool TARArchive::readEntry()
{
    QString pendingName;
    bool havePendingName = false;
    long long pendingSize = -1;
    bool badSize = false;
    char h[kBlock];
    for (;;) {
        // A header that is the last block of a stream still counts: archives
        // without their closing zero blocks keep their last member.
        if (m_stream.readRawData(h, kBlock) != kBlock) return false;
        unsigned long long size = 0;
        if (!parseOctal(h + 124, 11, &size)) return false;  // the zero blocks at the end, or garbage
        const char flag = h[156];

        if (flag == 'L' || flag == 'K' || flag == 'x' || flag == 'g') {
            QByteArray data;
            if (!readMeta(m_stream, size, &data)) return false;
            if (flag == 'L') {
                pendingName = fieldText(data.constData(), data.size());
                havePendingName = true;
            } else if (flag == 'x') {
                parsePax(data, &pendingName, &havePendingName, &pendingSize, &badSize);
            }
            continue;  // the entry itself follows
        }
        if (badSize) return false;

        QString name;
        if (havePendingName) {
            name = pendingName;
        } else {
            name = fieldText(h, 100);
            // POSIX ustar splits long paths into a prefix and the name.
            if (memcmp(h + 257, "ustar\0", 6) == 0) {
                const QString prefix = fieldText(h + 345, 155);
                if (!prefix.isEmpty()) name = prefix + QLatin1Char('/') + name;
            }
        }
        if (pendingSize >= 0) size = static_cast<unsigned long long>(pendingSize);

        int type = Entry::Other;
        if (flag == '5') type = Entry::Directory;
        else if (flag == '0' || flag == '\0') type = name.endsWith(QLatin1Char('/')) ? Entry::Directory : Entry::File;

        m_entry.m_name = safeName(name);
        if (m_entry.m_name.isEmpty()) type = Entry::Other;
        m_entry.m_size = size;
        m_entry.m_read = 0;
        m_entry.m_type = type;
        return true;
    }
}

QString TARArchive::safeName(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString &raw : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString part;
        for (const QChar c : raw) {
            const ushort u = c.unicode();
            if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) continue;
            part += c;
        }
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) return QString();
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}
