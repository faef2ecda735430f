/*
 * Keeps one map of values for the whole process, in which a missing key reads as the caller's
 * default and a repeated key takes the later value.
 */
#include "app/session_settings.h"

QMap<QString, QVariant> SessionSettings::m_values;

QVariant SessionSettings::value(const QString &key, const QVariant &defaultValue)
{
    auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? defaultValue : it.value();
}

void SessionSettings::setValue(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
}

void SessionSettings::remove(const QString &key)
{
    m_values.remove(key);
}
