/*
 * A named group of site ids with a colour string, compared member by member.
 */
#pragma once

#include <QList>
#include <QString>
#include <QUuid>

struct Preset
{
    QUuid id;
    QString name;
    QString colorHex;
    QList<QUuid> siteIDs;

    friend bool operator==(const Preset&, const Preset&) = default;
};
