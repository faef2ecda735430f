#include "app/log_dir.h"

#include "app/string_utils.h"
#include "spectrum/program_settings.h"

#include <QDir>
#include <QObject>

const QString LogDir::m_log_dir = QStringLiteral("logs");

QString LogDir::path(QObject *object)
{
    QString name;
    for (QObject *o = object; o; o = o->parent()) {
        if (const auto *owner = dynamic_cast<const LogDirOwner *>(o)) {
            // The name comes from the instrument: it must stay one folder.
            name = safeFileNamePart(owner->name());
            break;
        }
    }
    QString dataDir = ProgramSettings().value(QStringLiteral("Application/DataDir")).toString();
    resolveEnv(dataDir);
    if (dataDir.isEmpty()) dataDir = QDir::currentPath();
    return dataDir + QLatin1Char('/') + m_log_dir + QLatin1Char('/') + name + QLatin1Char('/');
}
