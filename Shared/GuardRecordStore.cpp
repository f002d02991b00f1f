/*
 * Reads and writes one GuardRecord as indented JSON. encode nests the configuration under
 * "guarded" as ConfigurationCodec's own JSON and stores the clock reading beside it. decode checks
 * each field in turn and reports the first bad one. load and save read and write the file through
 * PrivateFile.
 */
#include "GuardRecordStore.h"

#include "ConfigurationCodec.h"
#include "IsoTime.h"
#include "PrivateFile.h"
#include "StoragePaths.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// decode accepts only this exact value, so a file of any other version is rejected rather than
// migrated.
constexpr int kFormatVersion = 1;

Result<GuardRecord> failure(const QString& field)
{
    return Result<GuardRecord>::failure(QStringLiteral("lock guard record: invalid field ") + field);
}
} // namespace

GuardRecordStore::GuardRecordStore()
    : GuardRecordStore(StoragePaths::stateFolder() + QStringLiteral("/lock-guard.json"))
{}

GuardRecordStore::GuardRecordStore(QString filePath) : m_filePath(std::move(filePath)) {}

QByteArray GuardRecordStore::encode(const GuardRecord& record)
{
    QJsonObject object;
    object.insert(QStringLiteral("version"), kFormatVersion);
    // The codec's bytes are parsed back into an object, so the snapshot sits in the record as
    // nested JSON rather than as an embedded string.
    object.insert(QStringLiteral("guarded"),
                  QJsonDocument::fromJson(ConfigurationCodec::encode(record.guarded)).object());
    // JSON numbers are doubles, so the integer fields are written as double and cast back when
    // read.
    object.insert(QStringLiteral("unlockDelaySeconds"), double(record.unlockDelaySeconds));
    object.insert(QStringLiteral("wallClock"), IsoTime::withMilliseconds(record.reading.wall));
    object.insert(QStringLiteral("bootClockMs"), double(record.reading.bootMs));
    object.insert(QStringLiteral("bootId"), record.reading.bootId);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Result<GuardRecord> GuardRecordStore::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Result<GuardRecord>::failure(QStringLiteral("lock guard record: not a JSON object"));
    const QJsonObject object = document.object();
    // toInt(-1) makes a missing or non-integer version read as -1, which fails the check.
    if (object.value(QStringLiteral("version")).toInt(-1) != kFormatVersion)
        return failure(QStringLiteral("version"));

    GuardRecord record;
    const QJsonValue guarded = object.value(QStringLiteral("guarded"));
    if (!guarded.isObject())
        return failure(QStringLiteral("guarded"));
    // The nested object is serialised again so that ConfigurationCodec checks it by its own rules.
    // Its error is appended after the field name.
    Result<BlockConfigurationSnapshot> snapshot =
        ConfigurationCodec::decode(QJsonDocument(guarded.toObject()).toJson(QJsonDocument::Compact));
    if (!snapshot)
        return Result<GuardRecord>::failure(QStringLiteral("lock guard record: invalid field guarded: ") +
                                            snapshot.error());
    record.guarded = std::move(snapshot).value();

    const QJsonValue delay = object.value(QStringLiteral("unlockDelaySeconds"));
    // A negative delay is refused, while a fractional one is truncated by the cast below.
    if (!delay.isDouble() || delay.toDouble() < 0)
        return failure(QStringLiteral("unlockDelaySeconds"));
    record.unlockDelaySeconds = qint64(delay.toDouble());

    const std::optional<QDateTime> wall =
        IsoTime::parse(object.value(QStringLiteral("wallClock")).toString());
    if (!wall)
        return failure(QStringLiteral("wallClock"));
    record.reading.wall = *wall;
    const QJsonValue boot = object.value(QStringLiteral("bootClockMs"));
    if (!boot.isDouble() || boot.toDouble() < 0)
        return failure(QStringLiteral("bootClockMs"));
    record.reading.bootMs = qint64(boot.toDouble());
    const QJsonValue bootId = object.value(QStringLiteral("bootId"));
    // Any string passes here, an empty one included.
    if (!bootId.isString())
        return failure(QStringLiteral("bootId"));
    record.reading.bootId = bootId.toString();
    return record;
}

Result<std::optional<GuardRecord>> GuardRecordStore::load() const
{
    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    // A missing file is a success with no record, as on a first start.
    if (bytes.isNotFound())
        return std::optional<GuardRecord>();
    if (!bytes)
        return Result<std::optional<GuardRecord>>::failure(bytes.error());
    Result<GuardRecord> record = decode(bytes.value());
    if (!record) {
        // The unreadable bytes are copied aside before the failure is returned. If that copy fails
        // too, both errors are joined with "; ".
        if (Result<void> kept = PrivateFile::keepCopyAside(m_filePath, bytes.value()); !kept)
            return Result<std::optional<GuardRecord>>::failure(record.error() + QStringLiteral("; ") +
                                                               kept.error());
        return Result<std::optional<GuardRecord>>::failure(record.error());
    }
    return std::optional<GuardRecord>(std::move(record).value());
}

Result<void> GuardRecordStore::save(const GuardRecord& record)
{
    // The whole encoded record replaces the file in a single PrivateFile::writeAtomically call.
    return PrivateFile::writeAtomically(m_filePath, encode(record));
}
