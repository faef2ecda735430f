#ifndef ORVANE_APP_PERMISSIONS_H
#define ORVANE_APP_PERMISSIONS_H

#include <QMetaType>
#include <QString>

class QObject;

// The user mode as a value. Device tabs keep a snapshot of it in their "perm"
// property; pages find it with my().
class Permissions {
public:
    enum Mode { USER = 1, MASTER = 2, UBERGURU = 4 };

    Permissions();
    Permissions(Mode mode);

    Mode mode() const { return static_cast<Mode>(m_mode); }

    bool operator==(const Mode &mode) const { return m_mode == mode; }
    bool operator<=(const Mode &mode) const { return m_mode <= mode; }
    bool operator>=(const Mode &mode) const { return m_mode >= mode; }
    bool operator>(const Mode &mode) const { return m_mode > mode; }
    bool operator<(const Mode &mode) const { return m_mode < mode; }

    // The mode of the running program ("Application/Mode" of the session store).
    static Permissions current();
    // The snapshot that governs `object`: the first "perm" property on the way up.
    static Permissions my(QObject *object);

    // "User", "Master", "ÜberGuru" for 1, 2 and 4; "N/A" for anything else.
    static QString displayName(int mode);

    static const char *const SESSION_KEY; // "Application/Mode"

private:
    static void registerType();
    qint32 m_mode;
};

Q_DECLARE_METATYPE(Permissions)

#endif
