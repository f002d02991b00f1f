#pragma once

#include "Shared/BlockedSite.h"
#include "Shared/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The strict-mode service's messages: one JSON object per line, each way. The caller's user is
// never part of a message: the service takes it from the socket. Every field is required and
// typed; anything else (a field too many, an unknown type, a host that is not one) is refused.
namespace StrictProtocol {
inline constexpr qsizetype kMaximumLineBytes = 1 << 20;
inline constexpr qsizetype kMaximumSites = 10000;
inline constexpr qsizetype kMaximumKeyLength = 80;
// Where the service listens; every local user may connect.
inline constexpr char kSocketPath[] = "/run/tarnwall-strict/socket";

struct Request
{
    enum class Type
    {
        Status,
        Hold,
        Release,
        Allow,
        Deny,
    };
    Type type = Type::Status;
    // Hold and Release: the caller's name for the hold ("lock", "schedule:<id>").
    QString key;
    // Hold.
    QList<BlockedSite> sites;
    QDateTime end;
    qint64 cancelDelaySeconds = 0;
    // Allow and Deny.
    quint32 uid = 0;

    friend bool operator==(const Request&, const Request&) = default;
};

struct HoldStatus
{
    quint32 uid = 0;
    QString key;
    QDateTime end;
    std::optional<QDateTime> release;
    QList<BlockedSite> sites;

    friend bool operator==(const HoldStatus&, const HoldStatus&) = default;
};

struct Status
{
    bool allowed = false;
    // The caller's holds; an administrator's status lists everyone's.
    QList<HoldStatus> holds;
    // Only for an administrator.
    QList<quint32> allowedUsers;
    // Files the service left alone, and why.
    QStringList problems;

    friend bool operator==(const Status&, const Status&) = default;
};

// Whether `key` is a hold's name: lower-case letters, digits and ":._-", at most kMaximumKeyLength.
bool isValidKey(const QString& key);

QByteArray encode(const Request& request);
Result<Request> decode(const QByteArray& line);

QByteArray encodeSuccess();
QByteArray encodeFailure(const QString& error);
QByteArray encodeStatus(const Status& status);
// The answer to one request: a failure carries the service's words; a status, when one was sent.
Result<std::optional<Status>> decodeAnswer(const QByteArray& line);
} // namespace StrictProtocol
