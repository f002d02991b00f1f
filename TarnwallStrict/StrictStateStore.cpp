/*
 * Turns the service's state into indented JSON and back, and keeps it in one private file.
 * `encode` writes a format version, the allowed users, each hold's uid, key, sites, instants and
 * cancel delay, the clock reference and the policy record, with the merged files' bytes in base64.
 * `decode` checks every field through `Reader`, which keeps going after a bad field but remembers
 * the name of the first one. Any failure rejects the whole state, so a partly read state is never
 * returned. `load` treats a missing file as an empty state and copies an unreadable one aside
 * before failing; `save` replaces the file atomically.
 */
#include "StrictStateStore.h"

#include "Shared/IsoTime.h"
#include "Shared/PrivateFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Written by `encode`, and required to match exactly by `decode`.
constexpr int kFormatVersion = 1;

QJsonArray stringArray(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

QJsonValue optionalInstant(const OptionalInstant& instant)
{
    // An absent instant is stored as JSON null. A present one is stored as ISO text with
    // milliseconds, so a round trip keeps the milliseconds.
    return instant ? QJsonValue(IsoTime::withMilliseconds(*instant)) : QJsonValue(QJsonValue::Null);
}

// Reads the typed fields, keeping the first problem with its field's name.
class Reader
{
public:
    // Stays empty until the first failure; `decode` rejects the state as soon as it is not empty.
    QString error;

    // Records only the first field that fails. Callers use the comma operator to record the
    // failure and still return a default value.
    bool fail(const QString& field)
    {
        if (error.isEmpty())
            error = QStringLiteral("strict-mode state: invalid field ") + field;
        return false;
    }
    QStringList strings(const QJsonValue& value, const QString& field)
    {
        QStringList list;
        // A value that is not an array, or any entry that is not a string, fails the field and
        // returns the strings read so far.
        if (!value.isArray())
            return fail(field), list;
        for (const QJsonValue& entry : value.toArray()) {
            if (!entry.isString())
                return fail(field), list;
            list.append(entry.toString());
        }
        return list;
    }
    qint64 number(const QJsonValue& value, const QString& field, double maximum)
    {
        // Rejects a non-number, a negative value or anything above `maximum`. The conversion drops
        // any fraction, so 3.7 is read as 3.
        if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > maximum)
            return fail(field), 0;
        return qint64(value.toDouble());
    }
    QByteArray bytes(const QJsonValue& value, const QString& field)
    {
        // Decoded before the type check. With AbortOnBase64DecodingErrors, any character that is
        // not base64 fails the field instead of being skipped.
        const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!value.isString() || !decoded)
            return fail(field), QByteArray();
        return *decoded;
    }
    OptionalInstant instant(const QJsonValue& value, const QString& field, bool optional)
    {
        // Null is accepted only where the field is optional. Anything else must parse as an ISO
        // time, and a failed parse is recorded and returns no instant.
        if (optional && value.isNull())
            return std::nullopt;
        const std::optional<QDateTime> parsed = IsoTime::parse(value.toString());
        if (!parsed)
            fail(field);
        return parsed;
    }
};
} // namespace

StrictStateStore::StrictStateStore(QString filePath) : m_filePath(std::move(filePath)) {}

QByteArray StrictStateStore::encode(const StrictState& state)
{
    QJsonArray users;
    // JSON numbers are doubles, which hold every 32-bit uid exactly.
    for (quint32 uid : state.allowedUsers)
        users.append(double(uid));
    QJsonArray holds;
    for (const StrictHold& hold : state.holds) {
        QJsonArray sites;
        for (const BlockedSite& site : hold.sites)
            sites.append(QJsonObject{{QStringLiteral("domain"), site.domain},
                                     {QStringLiteral("includesSubdomains"), site.includesSubdomains}});
        // The activation's enabled flag is not stored; `decode` sets it for every hold it reads.
        holds.append(QJsonObject{
            {QStringLiteral("uid"), double(hold.uid)},
            {QStringLiteral("key"), hold.key},
            {QStringLiteral("sites"), sites},
            {QStringLiteral("end"), optionalInstant(hold.activation.lockedUntil)},
            {QStringLiteral("release"), optionalInstant(hold.activation.pendingUnlockUntil)},
            {QStringLiteral("begun"), IsoTime::withMilliseconds(hold.activation.updatedAt)},
            {QStringLiteral("cancelDelaySeconds"), double(hold.cancelDelaySeconds)},
        });
    }
    // Base64 keeps the administrator's bytes exact through JSON, whatever they contain.
    QJsonArray merged;
    for (const MergedFile& file : state.policies.mergedFiles)
        merged.append(QJsonObject{
            {QStringLiteral("path"), file.path},
            {QStringLiteral("existedBefore"), file.existedBefore},
            {QStringLiteral("original"), QString::fromLatin1(file.originalBytes.toBase64())},
            {QStringLiteral("written"), QString::fromLatin1(file.writtenBytes.toBase64())},
        });
    // An invalid reference wall time is stored as null, and `decode` turns null back into an
    // invalid QDateTime.
    const QJsonObject object{
        {QStringLiteral("version"), kFormatVersion},
        {QStringLiteral("allowedUsers"), users},
        {QStringLiteral("holds"), holds},
        {QStringLiteral("reference"),
         QJsonObject{{QStringLiteral("wall"), state.reference.wall.isValid()
                                                   ? QJsonValue(IsoTime::withMilliseconds(state.reference.wall))
                                                   : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("bootMs"), double(state.reference.bootMs)},
                     {QStringLiteral("bootId"), state.reference.bootId}}},
        {QStringLiteral("policies"),
         QJsonObject{{QStringLiteral("ownFiles"), stringArray(state.policies.ownFiles)},
                     {QStringLiteral("mergedFiles"), merged},
                     {QStringLiteral("createdFolders"), stringArray(state.policies.createdFolders)}}},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Result<StrictState> StrictStateStore::decode(const QByteArray& bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Bytes that do not parse, or that parse to anything but an object, fail at once without a
    // field name.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Result<StrictState>::failure(QStringLiteral("strict-mode state: not a JSON object"));
    const QJsonObject object = document.object();
    Reader read;
    StrictState state;
    // A wrong version is recorded, but reading goes on. The error still names the version, because
    // it was the first failure.
    if (object.value(QStringLiteral("version")).toInt(-1) != kFormatVersion)
        read.fail(QStringLiteral("version"));

    // A missing `allowedUsers` or `holds` reads as an empty array and is not an error. A missing
    // `ownFiles` or `createdFolders` does fail, because `strings` requires an array.
    for (const QJsonValue& uid : object.value(QStringLiteral("allowedUsers")).toArray())
        state.allowedUsers.append(quint32(read.number(uid, QStringLiteral("allowedUsers"), 4294967295.0)));

    const QJsonArray holds = object.value(QStringLiteral("holds")).toArray();
    for (qsizetype i = 0; i < holds.size(); ++i) {
        const QString at = QStringLiteral("holds[%1].").arg(i);
        const QJsonObject entry = holds[i].toObject();
        StrictHold hold;
        // The cap of 4294967295 keeps the uid within quint32.
        hold.uid = quint32(read.number(entry.value(QStringLiteral("uid")), at + QStringLiteral("uid"), 4294967295.0));
        hold.key = entry.value(QStringLiteral("key")).toString();
        if (hold.key.isEmpty())
            read.fail(at + QStringLiteral("key"));
        for (const QJsonValue& site : entry.value(QStringLiteral("sites")).toArray()) {
            const QJsonObject fields = site.toObject();
            const QString domain = fields.value(QStringLiteral("domain")).toString();
            // Each site needs a non-empty domain and a boolean subdomain flag.
            if (domain.isEmpty() || !fields.value(QStringLiteral("includesSubdomains")).isBool())
                read.fail(at + QStringLiteral("sites"));
            // Only the domain and the subdomain flag are stored, so the site's other fields are
            // left empty here.
            hold.sites.append(BlockedSite{{}, domain, fields.value(QStringLiteral("includesSubdomains")).toBool(), {}});
        }
        // Every stored hold is one in force, so each is read back as enabled.
        hold.activation.isEnabled = true;
        // The end is required. A release may be null, meaning no release was requested.
        hold.activation.lockedUntil = read.instant(entry.value(QStringLiteral("end")), at + QStringLiteral("end"), false);
        hold.activation.pendingUnlockUntil =
            read.instant(entry.value(QStringLiteral("release")), at + QStringLiteral("release"), true);
        hold.activation.updatedAt =
            read.instant(entry.value(QStringLiteral("begun")), at + QStringLiteral("begun"), false).value_or(QDateTime());
        hold.cancelDelaySeconds =
            read.number(entry.value(QStringLiteral("cancelDelaySeconds")), at + QStringLiteral("cancelDelaySeconds"), 7200);
        state.holds.append(std::move(hold));
    }

    const QJsonObject reference = object.value(QStringLiteral("reference")).toObject();
    state.reference.wall = read.instant(reference.value(QStringLiteral("wall")), QStringLiteral("reference.wall"), true)
                               .value_or(QDateTime());
    // The cap of 9e15 is below 2^53, so any accepted boot time converts from double without loss.
    state.reference.bootMs = read.number(reference.value(QStringLiteral("bootMs")), QStringLiteral("reference.bootMs"), 9e15);
    // The boot id is taken as it stands, and a missing one reads as empty.
    state.reference.bootId = reference.value(QStringLiteral("bootId")).toString();

    const QJsonObject policies = object.value(QStringLiteral("policies")).toObject();
    state.policies.ownFiles = read.strings(policies.value(QStringLiteral("ownFiles")), QStringLiteral("policies.ownFiles"));
    state.policies.createdFolders =
        read.strings(policies.value(QStringLiteral("createdFolders")), QStringLiteral("policies.createdFolders"));
    for (const QJsonValue& value : policies.value(QStringLiteral("mergedFiles")).toArray()) {
        const QJsonObject entry = value.toObject();
        MergedFile file;
        file.path = entry.value(QStringLiteral("path")).toString();
        // Each merged file needs a non-empty path and a boolean `existedBefore`. Both byte fields
        // must be valid base64 strings.
        if (file.path.isEmpty() || !entry.value(QStringLiteral("existedBefore")).isBool())
            read.fail(QStringLiteral("policies.mergedFiles"));
        file.existedBefore = entry.value(QStringLiteral("existedBefore")).toBool();
        file.originalBytes = read.bytes(entry.value(QStringLiteral("original")), QStringLiteral("policies.mergedFiles"));
        file.writtenBytes = read.bytes(entry.value(QStringLiteral("written")), QStringLiteral("policies.mergedFiles"));
        state.policies.mergedFiles.append(std::move(file));
    }
    // Any recorded failure rejects the whole state.
    if (!read.error.isEmpty())
        return Result<StrictState>::failure(read.error);
    return state;
}

Result<StrictState> StrictStateStore::load() const
{
    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    // No file yet, as on a first run: an empty state.
    if (bytes.isNotFound())
        return StrictState{};
    if (!bytes)
        return Result<StrictState>::failure(bytes.error());
    Result<StrictState> state = decode(bytes.value());
    if (!state) {
        // Bad contents are copied aside before the failure is returned. If the copy fails too,
        // both messages are joined, e.g. "<decode error>; <copy error>".
        if (const Result<void> kept = PrivateFile::keepCopyAside(m_filePath, bytes.value()); !kept)
            return Result<StrictState>::failure(state.error() + QStringLiteral("; ") + kept.error());
    }
    return state;
}

Result<void> StrictStateStore::save(const StrictState& state)
{
    // The file is replaced atomically, so a reader sees either the old state or the new one in
    // full.
    return PrivateFile::writeAtomically(m_filePath, encode(state));
}
