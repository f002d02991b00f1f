#pragma once

#include "Platform/linux/DevToolsEndpoint.h"
#include "Shared/Result.h"

#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Finds where a running browser answers the DevTools protocol, from what /proc shows of its
// main process: the DevToolsActivePort file in its user-data folder (its --user-data-dir, else
// the browser's default folder), else a non-zero --remote-debugging-port on its command line.
class DevToolsEndpointLocator
{
public:
    explicit DevToolsEndpointLocator(QString procRoot = QStringLiteral("/proc"),
                                     QString homePath = QDir::homePath());

    Result<DevToolsEndpoint> locate(qint64 processIdentifier) const;

    // The folder the browser keeps its profile in when no --user-data-dir is given.
    static QString defaultUserDataFolder(const QString& executablePath,
                                         const QHash<QString, QString>& environment, const QString& homePath);
    // The value of the last "--name=value" (or "-name=value") switch before a "--" that ends
    // the switches, as the browsers read their command line.
    static std::optional<QString> switchValue(const QStringList& arguments, QStringView name);

private:
    QString m_procRoot;
    QString m_homePath;
};
