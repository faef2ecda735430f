#ifndef ORVANE_APP_LOG_DIR_H
#define ORVANE_APP_LOG_DIR_H

#include <QString>

class QObject;

// What LogDir needs of the device panel: the name its folder is called after.
// DevicePanel implements it; LogDir finds it by walking up the parent chain.
class LogDirOwner {
public:
    virtual ~LogDirOwner() = default;
    virtual QString name() const = 0;
};

// The folder where a device tab keeps files it writes on its own:
// <data directory>/logs/<device name>/. It is not created here.
class LogDir {
public:
    LogDir() = delete;

    static QString path(QObject *object);

    static const QString m_log_dir; // "logs"
};

#endif
