#ifndef ORVANE_APP_SESSION_SETTINGS_H
#define ORVANE_APP_SESSION_SETTINGS_H

#include <QMap>
#include <QString>
#include <QVariant>

// Values that hold for the running program only. Nothing here ever reaches the
// native settings store; every start begins empty. GUI thread only (no lock).
class SessionSettings {
public:
    SessionSettings() = delete;

    static QVariant value(const QString &key, const QVariant &defaultValue);
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);

private:
    static QMap<QString, QVariant> m_values;
};

#endif
