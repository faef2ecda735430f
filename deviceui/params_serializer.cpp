/*
 * Provides two stores for parameter values: a map in memory that is read from or written to a file
 * in one go, and direct access to the settings store. The map flattens a nested path into one
 * dotted key, while the settings store turns it into nested groups that are opened for an access
 * and closed after it. The file format is left to the callbacks, which get an open device.
 */
#include "deviceui/params_serializer.h"

#include "spectrum/picked_file.h"

#include <QBuffer>
#include <QSaveFile>

// Empty elements leave no dot behind: the path "net", "", "ip" with the key "mask" gives
// "net.ip.mask".
QString paramsKeyPath(const QStringList &path, const QString &key)
{
    QString out;
    for (const QString &p : path) {
        if (p.isEmpty()) continue;
        out += p;
        out += QLatin1Char('.');
    }
    return out + key;
}

namespace deviceui_detail {

void MapParamsSerializer::store(const QString &key, const QString &value) { m_values.insert(key, value); }

void MapParamsSerializer::store(const QStringList &path, const QString &key, const QString &value)
{
    store(paramsKeyPath(path, key), value);
}

QString MapParamsSerializer::load(const QString &key, const QString &defaultValue)
{
    auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? defaultValue : it.value();
}

QString MapParamsSerializer::load(const QStringList &path, const QString &key, const QString &defaultValue)
{
    return load(paramsKeyPath(path, key), defaultValue);
}

// The callback runs only after the whole text has been read within the size limit, so it never
// sees part of a file.
void MapParamsSerializer::readFile(const QString &fileName, const std::function<void(QIODevice &)> &read)
{
    QByteArray text;
    if (readPickedText(fileName, kMaxParamsFileBytes, QStringLiteral("a parameter file"), &text, &m_error) !=
        PickedRead::Read)
        return;
    QBuffer f(&text);
    // Text mode turns "\r\n" into "\n" while reading.
    f.open(QIODevice::ReadOnly | QIODevice::Text);
    read(f);
}

bool MapParamsSerializer::saveFile(const QString &fileName, const std::function<void(QIODevice &)> &write)
{
    m_error.clear();
    // QSaveFile writes to a temporary file and replaces the target only in commit(), which also
    // reports write errors from the callback. Until then the old file stays as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = f.errorString();
        return false;
    }
    write(f);
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    return true;
}

} // namespace deviceui_detail

SettingsParamsSerializer::SettingsParamsSerializer(const QString &group) { m_settings.beginGroup(group); }

SettingsParamsSerializer::~SettingsParamsSerializer() { m_settings.endGroup(); }

// Returns the number of groups opened, not the length of the path: "net", "", "ip" opens 2.
// leave() must close exactly that many, or later keys would land in the wrong group.
int SettingsParamsSerializer::enter(const QStringList &path)
{
    int levels = 0;
    for (const QString &p : path) {
        if (p.isEmpty()) continue;
        m_settings.beginGroup(p);
        ++levels;
    }
    return levels;
}

void SettingsParamsSerializer::leave(int levels)
{
    while (levels-- > 0) m_settings.endGroup();
}

void SettingsParamsSerializer::store(const QString &key, const QString &value) { m_settings.setValue(key, value); }

void SettingsParamsSerializer::store(const QStringList &path, const QString &key, const QString &value)
{
    const int levels = enter(path);
    m_settings.setValue(key, value);
    leave(levels);
}

QString SettingsParamsSerializer::load(const QString &key, const QString &defaultValue)
{
    // contains() tells a stored empty value from a missing key.
    return m_settings.contains(key) ? m_settings.value(key).toString() : defaultValue;
}

QString SettingsParamsSerializer::load(const QStringList &path, const QString &key, const QString &defaultValue)
{
    const int levels = enter(path);
    const QString v = load(key, defaultValue);
    leave(levels);
    return v;
}

bool SettingsParamsSerializer::saveAll(const QString &) { return true; }
