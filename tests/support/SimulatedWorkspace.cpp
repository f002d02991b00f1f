/*
 * Keeps the running applications in launch order and the front one only as a process id. That id
 * is looked up in the list on each query, so an id with no matching application reads as nothing
 * in front.
 */
#include "SimulatedWorkspace.h"

void SimulatedWorkspace::addApplication(const RunningApplication& application)
{
    m_applications.append(application);
}

void SimulatedWorkspace::removeApplication(qint64 processIdentifier)
{
    m_applications.removeIf([processIdentifier](const RunningApplication& a) {
        return a.processIdentifier == processIdentifier;
    });
    // Removing the front application also leaves none in front.
    if (m_frontmost == processIdentifier)
        m_frontmost.reset();
}

void SimulatedWorkspace::setFrontmost(std::optional<qint64> processIdentifier)
{
    m_frontmost = processIdentifier;
}

std::optional<RunningApplication> SimulatedWorkspace::frontmostApplication()
{
    // Counted even when nothing is in front.
    ++m_frontmostQueries;
    if (!m_frontmost)
        return std::nullopt;
    for (const RunningApplication& application : std::as_const(m_applications)) {
        if (application.processIdentifier == *m_frontmost)
            return application;
    }
    return std::nullopt;
}

QList<RunningApplication> SimulatedWorkspace::runningApplications()
{
    return m_applications;
}

bool SimulatedWorkspace::openURL(const QString& url)
{
    // Records the address and reports success without opening anything.
    m_openedURLs.append(url);
    return true;
}
