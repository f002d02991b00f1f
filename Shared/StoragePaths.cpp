/*
 * Builds the per-user configuration, state and runtime folder paths from the XDG environment
 * variables, adding the application's folder name beneath each base.
 */
#include "StoragePaths.h"

#include "AppIdentifier.h"

#include <QDir>

namespace {
// An unset, empty or relative variable falls back to a folder under home: XDG_CONFIG_HOME="cfg"
// gives <home>/.config plus AppDataFolderName. cleanPath folds doubled slashes, so "/x/" and "/x"
// give the same path.
QString xdgFolder(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The rules say a relative value is invalid and must be ignored.
    const QString base = (!value.isEmpty() && QDir::isAbsolutePath(value))
                             ? value
                             : QDir::homePath() + u'/' + fallbackUnderHome;
    return QDir::cleanPath(base + u'/' + AppDataFolderName);
}
} // namespace

QString StoragePaths::configurationFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString StoragePaths::stateFolder()
{
    return xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QString StoragePaths::runtimeFolder()
{
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without a usable runtime variable the state folder stands in.
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return stateFolder();
    return QDir::cleanPath(value + u'/' + AppDataFolderName);
}
