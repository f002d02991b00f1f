#pragma once

#include "Platform/Workspace.h"

#include <QStringList>

// The workspace as /proc shows it: the main processes of the supported Chromium-family
// browsers that belong to this user, in process-id order. Helper processes (those started with
// a "--type=" switch) are not applications. There is no frontmost application yet.
class ProcWorkspace : public Workspace
{
public:
    explicit ProcWorkspace(QString procRoot = QStringLiteral("/proc"));

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications() override;
    bool openURL(const QString& url) override;

    // The browser a command line starts, if it is a supported browser's main process.
    static std::optional<RunningApplication> identifyBrowser(const QStringList& arguments, qint64 processIdentifier);

private:
    QString m_procRoot;
};
