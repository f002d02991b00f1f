#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One page the blocker redirected, as kept in the activity log.
struct BlockActivity
{
    QUuid id;
    QDateTime blockedAt;
    QString hostname;
    QString matchedDomain;
    std::optional<QString> presetName;

    friend bool operator==(const BlockActivity&, const BlockActivity&) = default;
};
