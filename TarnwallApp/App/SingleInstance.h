#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

// One running application per user. The first instance holds a lock file and listens on a local
// socket beside it; a later launch finds the lock taken, asks the first to show its window, and
// ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The user's runtime folder.
    static QString defaultFolder();

    explicit SingleInstance(const QString& folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other instance runs: this one then holds the lock and listens.
    bool claim();
    // Asks the running instance to bring its window to the front; false when none answered in time.
    bool activateRunningInstance(int timeoutMs = 3000);

Q_SIGNALS:
    // A later launch asked for the window.
    void activationRequested();

private:
    void acceptConnections();

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
