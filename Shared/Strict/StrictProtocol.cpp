/*
 * Encodes and decodes the strict-mode service's messages, each a compact JSON object on one line:
 * requests from clients, and the ok, failure and status answers from the service. decode is
 * strict: it checks UTF-8, that the line is one object, the type, the exact set of fields, and
 * then each field's type and range, before it builds a Request. decodeAnswer is lenient with a
 * status's contents and fails only on a malformed answer or a hold end it cannot read. Both
 * directions share the field names, the site-list shape and the line framing below, so each side
 * writes what the other reads.
 */
#include "StrictProtocol.h"

#include "Shared/HostnameRules.h"
#include "Shared/IsoTime.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>

#include <cmath>

namespace {
// Field names shared by encoding and decoding; a rename here changes the wire format for both
// sides at once.
const QString kType = QStringLiteral("type");
const QString kKey = QStringLiteral("key");
const QString kSites = QStringLiteral("sites");
const QString kEnd = QStringLiteral("end");
const QString kDelay = QStringLiteral("cancelDelaySeconds");
const QString kUid = QStringLiteral("uid");
const QString kDomain = QStringLiteral("domain");
const QString kSubdomains = QStringLiteral("includesSubdomains");

using Decoded = Result<StrictProtocol::Request>;

// Every refusal carries the same prefix, followed by the offending field or a short reason.
Decoded refuse(const QString& what)
{
    return Decoded::failure(QStringLiteral("无效的消息：") + what);
}

// A whole number within the bounds, from a JSON number.
std::optional<qint64> wholeNumber(const QJsonValue& value, qint64 maximum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Examples: 30.0 gives 30; 30.5 fails the floor test; -1, NaN, infinity and anything above the
    // maximum fail; the string "30" already failed isDouble.
    if (!std::isfinite(number) || number < 0 || number > double(maximum) || std::floor(number) != number)
        return std::nullopt;
    return qint64(number);
}

QJsonArray encodeSites(const QList<BlockedSite>& sites)
{
    QJsonArray array;
    for (const BlockedSite& site : sites)
        array.append(QJsonObject{{kDomain, site.domain}, {kSubdomains, site.includesSubdomains}});
    return array;
}

std::optional<QList<BlockedSite>> decodeSites(const QJsonValue& value, QString* what)
{
    // An array longer than kMaximumSites is refused before any entry is looked at.
    if (!value.isArray() || value.toArray().size() > StrictProtocol::kMaximumSites) {
        *what = kSites;
        return std::nullopt;
    }
    QList<BlockedSite> sites;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // toObject on a non-object gives an empty object, so the isObject test in the check below
        // is what names such an entry.
        const QJsonObject site = array[i].toObject();
        const QString domain = site.value(kDomain).toString();
        // Only the one canonical host form: nothing else may reach a policy file.
        if (!array[i].isObject() || site.size() != 2 || !site.value(kSubdomains).isBool() ||
            !HostnameRules::isValid(domain) || HostnameRules::canonical(domain) != domain) {
            *what = QStringLiteral("sites[%1]").arg(i);
            return std::nullopt;
        }
        // Only the domain and the subdomain flag come off the wire; the other two members are left
        // default.
        sites.append(BlockedSite{{}, domain, site.value(kSubdomains).toBool(), {}});
    }
    return sites;
}

// Returns the type and fills *fields with exactly the keys that type's message must carry, which
// decode then checks both ways.
std::optional<StrictProtocol::Request::Type> typeNamed(const QString& name, QSet<QString>* fields)
{
    using Type = StrictProtocol::Request::Type;
    if (name == QStringLiteral("status")) {
        *fields = {kType};
        return Type::Status;
    }
    if (name == QStringLiteral("hold")) {
        *fields = {kType, kKey, kSites, kEnd, kDelay};
        return Type::Hold;
    }
    if (name == QStringLiteral("release")) {
        *fields = {kType, kKey};
        return Type::Release;
    }
    // Allow and Deny share one field set and differ only in the type they return.
    if (name == QStringLiteral("allow") || name == QStringLiteral("deny")) {
        *fields = {kType, kUid};
        return name == QStringLiteral("allow") ? Type::Allow : Type::Deny;
    }
    return std::nullopt;
}

QString typeName(StrictProtocol::Request::Type type)
{
    using Type = StrictProtocol::Request::Type;
    switch (type) {
    case Type::Status:
        return QStringLiteral("status");
    case Type::Hold:
        return QStringLiteral("hold");
    case Type::Release:
        return QStringLiteral("release");
    case Type::Allow:
        return QStringLiteral("allow");
    case Type::Deny:
        return QStringLiteral("deny");
    }
    // Reached only for a value outside the enumerators; an empty name is then what gets encoded.
    return {};
}

std::optional<QJsonObject> jsonObject(const QByteArray& line)
{
    // A stateless decoder flags any invalid byte sequence, so such a line is refused outright
    // rather than parsed with replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(line);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray line(const QJsonObject& object)
{
    // Compact output has no line breaks, and JSON escapes any line feed inside a string, so the
    // trailing '\n' is the only one in the message.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

bool StrictProtocol::isValidKey(const QString& key)
{
    // Only ASCII lower-case letters, digits and ":._-" pass; "schedule:7" passes, while "Lock" and
    // an empty key fail.
    if (key.isEmpty() || key.size() > kMaximumKeyLength)
        return false;
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u':' || c == u'.' || c == u'_' ||
               c == u'-';
    });
}

QByteArray StrictProtocol::encode(const Request& request)
{
    QJsonObject object{{kType, typeName(request.type)}};
    switch (request.type) {
    case Request::Type::Status:
        break;
    case Request::Type::Hold:
        object.insert(kSites, encodeSites(request.sites));
        object.insert(kEnd, IsoTime::withMilliseconds(request.end));
        // JSON numbers are doubles; the delay and a 32-bit uid both fit one exactly.
        object.insert(kDelay, double(request.cancelDelaySeconds));
        object.insert(kKey, request.key);
        break;
    case Request::Type::Release:
        object.insert(kKey, request.key);
        break;
    case Request::Type::Allow:
    case Request::Type::Deny:
        object.insert(kUid, double(request.uid));
        break;
    }
    return line(object);
}

Result<StrictProtocol::Request> StrictProtocol::decode(const QByteArray& bytes)
{
    const std::optional<QJsonObject> object = jsonObject(bytes);
    if (!object)
        return refuse(QStringLiteral("不是 JSON 对象"));
    QSet<QString> fields;
    // A missing or non-string type reads as an empty name and is refused as unknown.
    const std::optional<Request::Type> type = typeNamed(object->value(kType).toString(), &fields);
    if (!type)
        return refuse(QStringLiteral("未知的类型"));
    // Only the first 40 characters of an extra key go into the refusal, which keeps the error text
    // short.
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        if (!fields.contains(it.key()))
            return refuse(QStringLiteral("多余的字段 ") + it.key().left(40));
    }
    // Every present key already lies in fields and object keys are unique, so a smaller count
    // means a missing field: a hold with four of its five fields has size 4 against 5.
    if (object->size() != fields.size())
        return refuse(QStringLiteral("缺少字段"));

    Request request;
    request.type = *type;
    if (fields.contains(kKey)) {
        request.key = object->value(kKey).toString();
        if (!isValidKey(request.key))
            return refuse(kKey);
    }
    if (*type == Request::Type::Hold) {
        QString what;
        std::optional<QList<BlockedSite>> sites = decodeSites(object->value(kSites), &what);
        if (!sites)
            return refuse(what);
        request.sites = std::move(*sites);
        const std::optional<QDateTime> end = IsoTime::parse(object->value(kEnd).toString());
        if (!end)
            return refuse(kEnd);
        request.end = *end;
        // The cancel delay is bounded at 7200 seconds and must be a whole number.
        const std::optional<qint64> delay = wholeNumber(object->value(kDelay), 7200);
        if (!delay)
            return refuse(kDelay);
        request.cancelDelaySeconds = *delay;
    }
    if (fields.contains(kUid)) {
        // The bound is one below quint32's maximum, so the all-ones value is refused and every
        // accepted uid fits the cast below.
        const std::optional<qint64> uid = wholeNumber(object->value(kUid), 4294967294);
        if (!uid)
            return refuse(kUid);
        request.uid = quint32(*uid);
    }
    return request;
}

QByteArray StrictProtocol::encodeSuccess()
{
    return line(QJsonObject{{QStringLiteral("ok"), true}});
}

QByteArray StrictProtocol::encodeFailure(const QString& error)
{
    return line(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
}

// Writes the full status answer; a hold without a release carries JSON null, which decodeAnswer
// reads back as no release.
QByteArray StrictProtocol::encodeStatus(const Status& status)
{
    QJsonArray holds;
    for (const HoldStatus& hold : status.holds)
        holds.append(QJsonObject{
            {kUid, double(hold.uid)},
            {kKey, hold.key},
            {kEnd, IsoTime::withMilliseconds(hold.end)},
            {QStringLiteral("release"),
             hold.release ? QJsonValue(IsoTime::withMilliseconds(*hold.release)) : QJsonValue(QJsonValue::Null)},
            {kSites, encodeSites(hold.sites)},
        });
    QJsonArray users;
    for (quint32 uid : status.allowedUsers)
        users.append(double(uid));
    return line(QJsonObject{
        {QStringLiteral("ok"), true},
        {QStringLiteral("allowed"), status.allowed},
        {QStringLiteral("holds"), holds},
        {QStringLiteral("allowedUsers"), users},
        {QStringLiteral("problems"), QJsonArray::fromStringList(status.problems)},
    });
}

Result<std::optional<StrictProtocol::Status>> StrictProtocol::decodeAnswer(const QByteArray& bytes)
{
    using Answer = Result<std::optional<Status>>;
    const std::optional<QJsonObject> object = jsonObject(bytes);
    // An answer without a boolean ok is invalid whatever else it holds.
    if (!object || !object->value(QStringLiteral("ok")).isBool())
        return Answer::failure(QCoreApplication::translate("StrictClient", "严格模式服务的回答无效"));
    // A refusal passes on the service's own error text; a missing error reads as an empty message.
    if (!object->value(QStringLiteral("ok")).toBool())
        return Answer::failure(object->value(QStringLiteral("error")).toString());
    // A success without "allowed" is the plain ok for Hold, Release, Allow or Deny, so no status
    // is returned.
    if (!object->contains(QStringLiteral("allowed")))
        return std::optional<Status>();

    Status status;
    status.allowed = object->value(QStringLiteral("allowed")).toBool();
    for (const QJsonValue& value : object->value(QStringLiteral("holds")).toArray()) {
        const QJsonObject entry = value.toObject();
        HoldStatus hold;
        // Missing or mistyped hold fields fall back to defaults; only an unreadable end makes the
        // whole answer fail.
        hold.uid = quint32(entry.value(kUid).toDouble());
        hold.key = entry.value(kKey).toString();
        const std::optional<QDateTime> end = IsoTime::parse(entry.value(kEnd).toString());
        if (!end)
            return Answer::failure(QCoreApplication::translate("StrictClient", "严格模式服务的回答无效"));
        hold.end = *end;
        // A null or missing release reads as an empty string, and the hold gets whatever
        // IsoTime::parse makes of that.
        hold.release = IsoTime::parse(entry.value(QStringLiteral("release")).toString());
        QString what;
        // A site list that fails the strict check becomes empty rather than failing the answer.
        hold.sites = decodeSites(entry.value(kSites), &what).value_or(QList<BlockedSite>());
        status.holds.append(std::move(hold));
    }
    for (const QJsonValue& uid : object->value(QStringLiteral("allowedUsers")).toArray())
        status.allowedUsers.append(quint32(uid.toDouble()));
    for (const QJsonValue& problem : object->value(QStringLiteral("problems")).toArray())
        status.problems.append(problem.toString());
    return std::optional<Status>(std::move(status));
}
