#pragma once

#include <QList>
#include <QString>

#include <optional>

struct RunningApplication
{
    std::optional<QString> bundleIdentifier;
    std::optional<QString> localizedName;
    qint64 processIdentifier = 0;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// The desktop's applications.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // The application the user is working in, if the desktop can tell.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Every running application, in the workspace's order.
    virtual QList<RunningApplication> runningApplications() = 0;
    // Opens an address with the desktop's default handler.
    virtual bool openURL(const QString& url) = 0;
};
