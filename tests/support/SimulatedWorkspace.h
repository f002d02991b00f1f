#pragma once

#include "Platform/Workspace.h"

#include <QStringList>

// The running applications of the simulated desktop, in launch order, and which one is in
// front.
class SimulatedWorkspace : public Workspace
{
public:
    // Listed after the applications already running.
    void addApplication(const RunningApplication& application);
    void removeApplication(qint64 processIdentifier);
    // None leaves no application in front.
    void setFrontmost(std::optional<qint64> processIdentifier);

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications() override;
    bool openURL(const QString& url) override;

    const QStringList& openedURLs() const { return m_openedURLs; }
    int frontmostQueries() const { return m_frontmostQueries; }

private:
    QList<RunningApplication> m_applications;
    std::optional<qint64> m_frontmost;
    QStringList m_openedURLs;
    int m_frontmostQueries = 0;
};
