#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// One rule of the block list.
struct BlockedSite
{
    QUuid id;
    QString domain;
    bool includesSubdomains = true;
    QDateTime createdAt;

    friend bool operator==(const BlockedSite&, const BlockedSite&) = default;
};
