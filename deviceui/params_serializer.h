#ifndef ORVANE_DEVICEUI_PARAMS_SERIALIZER_H
#define ORVANE_DEVICEUI_PARAMS_SERIALIZER_H

#include "spectrum/program_settings.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

// Where a parameter tree keeps its values: a text key/value store. The tree
// saves every enabled editor under a key path and loads every editor with its
// current value as the default.
class ParamsSerializer {
public:
    virtual ~ParamsSerializer() = default;
    virtual void store(const QString &key, const QString &value) = 0;
    virtual void store(const QStringList &path, const QString &key, const QString &value) = 0;
    virtual QString load(const QString &key, const QString &defaultValue) = 0;
    virtual QString load(const QStringList &path, const QString &key, const QString &defaultValue) = 0;
    virtual bool saveAll(const QString &fileName) = 0;
    // Why the last read or saveAll failed; empty when nothing failed.
    virtual QString errorString() const { return QString(); }
};

// The key path of the file-backed serializers: every non-empty path element
// followed by ".", then the key.
QString paramsKeyPath(const QStringList &path, const QString &key);

namespace deviceui_detail {

// The map shared by the file-backed serializers.
class MapParamsSerializer : public ParamsSerializer {
public:
    void store(const QString &key, const QString &value) override;
    void store(const QStringList &path, const QString &key, const QString &value) override;
    QString load(const QString &key, const QString &defaultValue) override;
    QString load(const QStringList &path, const QString &key, const QString &defaultValue) override;
    QString errorString() const override { return m_error; }

    const QHash<QString, QString> &values() const { return m_values; }

protected:
    // Hands the opened file to `read`; an unreadable one, or one cut inside its last
    // line, leaves the map as it is and says why in errorString().
    void readFile(const QString &fileName, const std::function<void(QIODevice &)> &read);
    // Writes the file as a whole through `write`, or not at all.
    bool saveFile(const QString &fileName, const std::function<void(QIODevice &)> &write);

    QHash<QString, QString> m_values;
    QString m_error;
};

} // namespace deviceui_detail

// Keeps the values in the application's settings store, in a group opened for
// the object's life; nested path elements are nested groups.
class SettingsParamsSerializer : public ParamsSerializer {
public:
    explicit SettingsParamsSerializer(const QString &group);
    ~SettingsParamsSerializer() override;

    void store(const QString &key, const QString &value) override;
    void store(const QStringList &path, const QString &key, const QString &value) override;
    QString load(const QString &key, const QString &defaultValue) override;
    QString load(const QStringList &path, const QString &key, const QString &defaultValue) override;
    // Every store has already reached the settings store.
    bool saveAll(const QString &fileName) override;

private:
    int enter(const QStringList &path);
    void leave(int levels);

    ProgramSettings m_settings;
};

#endif
