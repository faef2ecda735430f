/*
 * Reads the user mode from the session store or from an object's "perm" property; whatever cannot
 * be read as a known mode or a Permissions value falls back to USER, the lowest.
 */
#include "app/permissions.h"

#include "app/session_settings.h"

#include <QObject>
#include <QVariant>

const char *const Permissions::SESSION_KEY = "Application/Mode";

void Permissions::registerType()
{
    static const int id = qRegisterMetaType<Permissions>("Permissions");
    (void)id;
}

Permissions::Permissions() : m_mode(USER) { registerType(); }

Permissions::Permissions(Mode mode) : m_mode(mode) { registerType(); }

Permissions Permissions::current()
{
    // An absent value converts to 0 and, like 3, ends as USER.
    switch (SessionSettings::value(SESSION_KEY, QVariant()).toInt()) {
    case MASTER: return Permissions(MASTER);
    case UBERGURU: return Permissions(UBERGURU);
    default: return Permissions(USER);
    }
}

Permissions Permissions::my(QObject *object)
{
    for (QObject *o = object; o; o = o->parent()) {
        QVariant v = o->property("perm");
        // Only a missing property sends the search on to the parent. One of an unsuitable type
        // ends it with USER.
        if (!v.isValid()) continue;
        if (v.userType() == qMetaTypeId<Permissions>()) return v.value<Permissions>();
        if (v.canConvert<Permissions>()) return v.value<Permissions>();
        return Permissions(USER);
    }
    return Permissions(USER);
}

QString Permissions::displayName(int mode)
{
    switch (mode) {
    case USER: return QStringLiteral("User");
    case MASTER: return QStringLiteral("Master");
    // The literal is split because "b" and "e" are hex digits and would otherwise be read as part
    // of the \x9C escape.
    case UBERGURU: return QString::fromUtf8("\xC3\x9C" "berGuru");
    default: return QStringLiteral("N/A");
    }
}
