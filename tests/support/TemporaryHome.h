#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A throwaway home folder: XDG_CONFIG_HOME and XDG_STATE_HOME point into it for the test's
// lifetime, so that stores with default paths never touch the real user's files.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    QString path() const { return m_dir.path(); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString stateHome() const { return m_dir.path() + QStringLiteral("/state"); }
    QString configurationFile() const { return configHome() + QStringLiteral("/tarnwall/configuration.json"); }
    QString activityLogFile() const { return stateHome() + QStringLiteral("/tarnwall/activity-log.json"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfigHome;
    QByteArray m_oldStateHome;
};
