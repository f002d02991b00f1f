/*
 * Converts a BlockConfigurationSnapshot to indented JSON and back. encode builds one object per
 * site, application, preset and schedule, then wraps them with the version and the activation
 * object. decode checks the top-level object and the version first, then decodes the lists in a
 * fixed order through decodeList, giving each element its own JsonReader named by its path. Errors
 * travel two ways, as the readers' failed()/error() state and as a shared error string. The first
 * error found stops further decoding and is the only one reported. Instants are written with
 * milliseconds via IsoTime, and an unset optional instant is written as JSON null.
 */
#include "ConfigurationCodec.h"

#include "IsoTime.h"
#include "JsonReader.h"

#include <QJsonDocument>

namespace {
// Ids are written without braces and read back through JsonReader::uuid or uuidFromText.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

QJsonValue optionalInstantValue(const OptionalInstant& instant)
{
    // An unset instant becomes an explicit null rather than a missing key, so all four activation
    // instant keys always appear in the file.
    return instant ? QJsonValue(IsoTime::withMilliseconds(*instant)) : QJsonValue(QJsonValue::Null);
}

QJsonObject encodeSite(const BlockedSite& site)
{
    return {
        {QStringLiteral("id"), uuidText(site.id)},
        {QStringLiteral("domain"), site.domain},
        {QStringLiteral("includesSubdomains"), site.includesSubdomains},
        {QStringLiteral("createdAt"), IsoTime::withMilliseconds(site.createdAt)},
    };
}

QJsonObject encodeApplication(const BlockedApplication& application)
{
    QJsonObject object{
        {QStringLiteral("id"), uuidText(application.id)},
        {QStringLiteral("desktopFileID"), application.desktopFileID},
        {QStringLiteral("name"), application.name},
        {QStringLiteral("executables"), QJsonArray::fromStringList(application.executables)},
        {QStringLiteral("scripts"), QJsonArray::fromStringList(application.scripts)},
        {QStringLiteral("createdAt"), IsoTime::withMilliseconds(application.createdAt)},
    };
    // flatpakID is written only when non-empty, and decodeApplication falls back to an empty
    // string, so an empty value and a missing key decode the same.
    if (!application.flatpakID.isEmpty())
        object.insert(QStringLiteral("flatpakID"), application.flatpakID);
    return object;
}

QJsonObject encodePreset(const Preset& preset)
{
    QJsonArray siteIDs;
    // Site ids are kept as a flat string array in the preset's own order.
    for (const QUuid& id : preset.siteIDs)
        siteIDs.append(uuidText(id));
    return {
        {QStringLiteral("id"), uuidText(preset.id)},
        {QStringLiteral("name"), preset.name},
        {QStringLiteral("colorHex"), preset.colorHex},
        {QStringLiteral("siteIDs"), siteIDs},
    };
}

QJsonObject encodeSchedule(const ScheduleWindow& window)
{
    QJsonArray weekdays;
    // Days are written by name, in the order toList() gives, and decodeSchedule reads them back
    // with Weekdays::fromName.
    for (Weekday day : window.weekdays.toList())
        weekdays.append(Weekdays::name(day));
    return {
        {QStringLiteral("id"), uuidText(window.id)},
        {QStringLiteral("presetID"), uuidText(window.presetID)},
        {QStringLiteral("title"), window.title},
        {QStringLiteral("startMinuteOfDay"), window.startMinuteOfDay},
        {QStringLiteral("endMinuteOfDay"), window.endMinuteOfDay},
        {QStringLiteral("weekdays"), weekdays},
        {QStringLiteral("isEnabled"), window.isEnabled},
    };
}

QJsonObject encodeActivation(const ActivationState& activation)
{
    return {
        {QStringLiteral("isEnabled"), activation.isEnabled},
        {QStringLiteral("pausedUntil"), optionalInstantValue(activation.pausedUntil)},
        {QStringLiteral("lockedUntil"), optionalInstantValue(activation.lockedUntil)},
        {QStringLiteral("pendingUnlockUntil"), optionalInstantValue(activation.pendingUnlockUntil)},
        {QStringLiteral("updatedAt"), IsoTime::withMilliseconds(activation.updatedAt)},
    };
}

// Decodes every element of the array `key` of `reader` with `decodeOne`, stopping at the first
// error.
template <typename T, typename Decode>
QList<T> decodeList(JsonReader& top, const QString& key, QString* error, Decode decodeOne)
{
    // A missing or wrong-typed list is recorded only in `top`, not in `error`, and an empty list
    // is returned; decode copies top's failure into `error` after the lists. Once `top` has
    // failed, later calls return empty lists at once.
    const QJsonArray array = top.array(key);
    QList<T> items;
    if (top.failed())
        return items;
    items.reserve(array.size());
    // The loop also ends once `error` is set, so only the first bad element is reported, under a
    // path such as "sites[2]".
    for (qsizetype i = 0; i < array.size() && error->isEmpty(); ++i) {
        const QString path = QStringLiteral("%1[%2]").arg(key).arg(i);
        // objectAt writes its own message into `error` when the element is not an object.
        const auto object = JsonReader::objectAt(array, i, key, error);
        if (!object)
            break;
        JsonReader reader(*object, path);
        T item = decodeOne(reader, error);
        // An element's failure is copied only if nothing set `error` first. The failed item is
        // still appended, but decode discards the whole snapshot on any error.
        if (reader.failed() && error->isEmpty())
            *error = reader.error();
        items.append(std::move(item));
    }
    return items;
}

// The error pointer goes unused here; every failure is recorded in `r`.
BlockedSite decodeSite(JsonReader& r, QString*)
{
    BlockedSite site;
    site.id = r.uuid(QStringLiteral("id"));
    site.domain = r.string(QStringLiteral("domain"));
    site.includesSubdomains = r.boolean(QStringLiteral("includesSubdomains"));
    site.createdAt = r.instant(QStringLiteral("createdAt"));
    return site;
}

BlockedApplication decodeApplication(JsonReader& r, QString*)
{
    BlockedApplication application;
    application.id = r.uuid(QStringLiteral("id"));
    application.desktopFileID = r.string(QStringLiteral("desktopFileID"));
    application.name = r.string(QStringLiteral("name"));
    application.executables = r.strings(QStringLiteral("executables"));
    application.scripts = r.strings(QStringLiteral("scripts"));
    // A missing flatpakID gives an empty string, matching encodeApplication, which omits the key
    // when empty.
    application.flatpakID = r.optionalString(QStringLiteral("flatpakID")).value_or(QString());
    application.createdAt = r.instant(QStringLiteral("createdAt"));
    return application;
}

Preset decodePreset(JsonReader& r, QString*)
{
    Preset preset;
    preset.id = r.uuid(QStringLiteral("id"));
    preset.name = r.string(QStringLiteral("name"));
    preset.colorHex = r.string(QStringLiteral("colorHex"));
    const QJsonArray ids = r.array(QStringLiteral("siteIDs"));
    // The loop stops at the first failure, including one that r.array itself recorded. An element
    // fails unless it is a string that uuidFromText accepts.
    for (qsizetype i = 0; i < ids.size() && !r.failed(); ++i) {
        const auto id = ids.at(i).isString() ? JsonReader::uuidFromText(ids.at(i).toString()) : std::nullopt;
        if (!id)
            r.fail(QStringLiteral("siteIDs[%1]").arg(i), QStringLiteral("expected a UUID"));
        else
            preset.siteIDs.append(*id);
    }
    return preset;
}

ScheduleWindow decodeSchedule(JsonReader& r, QString*)
{
    ScheduleWindow window;
    window.id = r.uuid(QStringLiteral("id"));
    window.presetID = r.uuid(QStringLiteral("presetID"));
    window.title = r.string(QStringLiteral("title"));
    // The end may reach 1440, one past the start's upper bound of 1439, so a window can run to the
    // end of the day's last minute.
    window.startMinuteOfDay = r.integer(QStringLiteral("startMinuteOfDay"), 0, 1439);
    window.endMinuteOfDay = r.integer(QStringLiteral("endMinuteOfDay"), 0, 1440);
    const QJsonArray days = r.array(QStringLiteral("weekdays"));
    for (qsizetype i = 0; i < days.size() && !r.failed(); ++i) {
        const auto day = days.at(i).isString() ? Weekdays::fromName(days.at(i).toString()) : std::nullopt;
        if (!day)
            r.fail(QStringLiteral("weekdays[%1]").arg(i),
                   QStringLiteral("expected a day name from \"monday\" to \"sunday\""));
        else
            window.weekdays.insert(*day);
    }
    window.isEnabled = r.boolean(QStringLiteral("isEnabled"));
    return window;
}
} // namespace

// Lists keep the snapshot's order. QJsonObject keeps its keys sorted, so the root keys appear
// alphabetically in the file, not in the order written here.
QByteArray ConfigurationCodec::encode(const BlockConfigurationSnapshot& snapshot)
{
    QJsonArray sites;
    for (const BlockedSite& site : snapshot.sites)
        sites.append(encodeSite(site));
    QJsonArray applications;
    for (const BlockedApplication& application : snapshot.applications)
        applications.append(encodeApplication(application));
    QJsonArray presets;
    for (const Preset& preset : snapshot.presets)
        presets.append(encodePreset(preset));
    QJsonArray schedules;
    for (const ScheduleWindow& window : snapshot.schedules)
        schedules.append(encodeSchedule(window));

    const QJsonObject root{
        {QStringLiteral("version"), kFormatVersion},
        {QStringLiteral("sites"), sites},
        {QStringLiteral("applications"), applications},
        {QStringLiteral("presets"), presets},
        {QStringLiteral("schedules"), schedules},
        {QStringLiteral("activation"), encodeActivation(snapshot.activation)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result<BlockConfigurationSnapshot> ConfigurationCodec::decode(const QByteArray& bytes)
{
    // Fails when the bytes are not JSON with an object at the top.
    const Result<QJsonObject> document = JsonReader::topObject(bytes);
    if (!document)
        return Result<BlockConfigurationSnapshot>::failure(document.error());

    JsonReader top(document.value(), QString());
    // A missing version or one outside 1..1,000,000 fails. Older versions pass the check below;
    // with kFormatVersion 1, a file with version 2 fails with "format version 2 is newer than this
    // program understands (1)".
    const int version = top.integer(QStringLiteral("version"), 1, 1'000'000);
    if (top.failed())
        return Result<BlockConfigurationSnapshot>::failure(top.error());
    if (version > kFormatVersion) {
        return Result<BlockConfigurationSnapshot>::failure(
            QStringLiteral("format version %1 is newer than this program understands (%2)")
                .arg(version)
                .arg(kFormatVersion));
    }

    BlockConfigurationSnapshot snapshot;
    QString error;
    snapshot.sites = decodeList<BlockedSite>(top, QStringLiteral("sites"), &error, decodeSite);
    // Optional: files written before applications could be blocked have no such list.
    if (error.isEmpty() && top.has(QStringLiteral("applications")))
        snapshot.applications =
            decodeList<BlockedApplication>(top, QStringLiteral("applications"), &error, decodeApplication);
    if (error.isEmpty())
        snapshot.presets = decodeList<Preset>(top, QStringLiteral("presets"), &error, decodePreset);
    if (error.isEmpty())
        snapshot.schedules =
            decodeList<ScheduleWindow>(top, QStringLiteral("schedules"), &error, decodeSchedule);
    // The activation object is fetched only while no error is known. A missing or wrong-typed
    // "activation" is recorded in `top`.
    const QJsonObject activationObject =
        error.isEmpty() ? top.object(QStringLiteral("activation")) : QJsonObject();
    // Picks up any failure `top` recorded, either from a list key such as a missing "schedules" or
    // from the activation lookup.
    if (error.isEmpty() && top.failed())
        error = top.error();
    if (error.isEmpty()) {
        // A separate reader named "activation", so its errors name the nested field rather than a
        // top-level key.
        JsonReader activation(activationObject, QStringLiteral("activation"));
        snapshot.activation.isEnabled = activation.boolean(QStringLiteral("isEnabled"));
        snapshot.activation.pausedUntil = activation.optionalInstant(QStringLiteral("pausedUntil"));
        snapshot.activation.lockedUntil = activation.optionalInstant(QStringLiteral("lockedUntil"));
        snapshot.activation.pendingUnlockUntil =
            activation.optionalInstant(QStringLiteral("pendingUnlockUntil"));
        snapshot.activation.updatedAt = activation.instant(QStringLiteral("updatedAt"));
        if (activation.failed())
            error = activation.error();
    }
    if (error.isEmpty() && top.failed())
        error = top.error();
    if (!error.isEmpty())
        return Result<BlockConfigurationSnapshot>::failure(error);
    // A successful Result is built from the snapshot itself.
    return snapshot;
}
