#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// What the log keeps about a closed application, beside the name (in `hostname`) and the
// desktop file id (in `matchedDomain`) that readers of page entries show.
struct ClosedApplication
{
    QString desktopFileID;
    // The first process closed, which tells one closing from another.
    qint64 processID = 0;

    friend bool operator==(const ClosedApplication&, const ClosedApplication&) = default;
};

// One page the blocker redirected, or one application it closed, as kept in the activity log.
struct BlockActivity
{
    QUuid id;
    QDateTime blockedAt;
    QString hostname;
    QString matchedDomain;
    std::optional<QString> presetName;
    std::optional<ClosedApplication> application;

    friend bool operator==(const BlockActivity&, const BlockActivity&) = default;
};
