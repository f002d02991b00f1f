/*
 * Converts the activity log between its list form and compact JSON. encode writes every entry
 * under fixed field names and adds presetName and the application object only when they are
 * present. decode reads through JsonReader, calling several reads before one failed() check, and a
 * single bad entry fails the whole decode instead of being dropped.
 */
#include "ActivityLogCodec.h"

#include "IsoTime.h"
#include "JsonReader.h"

#include <QJsonDocument>

#include <limits>

QByteArray ActivityLogCodec::encode(const QList<BlockActivity>& entriesOldestFirst)
{
    QJsonArray entries;
    for (const BlockActivity& activity : entriesOldestFirst) {
        // The id is written without braces, and blockedAt as ISO time with milliseconds.
        QJsonObject entry{
            {QStringLiteral("id"), activity.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("blockedAt"), IsoTime::withMilliseconds(activity.blockedAt)},
            {QStringLiteral("hostname"), activity.hostname},
            {QStringLiteral("matchedDomain"), activity.matchedDomain},
        };
        if (activity.presetName)
            entry.insert(QStringLiteral("presetName"), *activity.presetName);
        if (activity.application) {
            entry.insert(QStringLiteral("application"),
                         QJsonObject{{QStringLiteral("desktopFileID"), activity.application->desktopFileID},
                                     {QStringLiteral("processID"), activity.application->processID}});
        }
        entries.append(entry);
    }
    const QJsonObject root{{QStringLiteral("version"), kFormatVersion}, {QStringLiteral("entries"), entries}};
    // Compact output has no indentation or line breaks.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

Result<QList<BlockActivity>> ActivityLogCodec::decode(const QByteArray& bytes)
{
    using R = Result<QList<BlockActivity>>;
    const Result<QJsonObject> document = JsonReader::topObject(bytes);
    if (!document)
        return R::failure(document.error());

    JsonReader top(document.value(), QString());
    // The version must lie between 1 and 1,000,000. It is compared with kFormatVersion only after
    // the read succeeds, so versions up to the current one are accepted and only newer ones are
    // refused.
    const int version = top.integer(QStringLiteral("version"), 1, 1'000'000);
    const QJsonArray array = top.array(QStringLiteral("entries"));
    if (top.failed())
        return R::failure(top.error());
    if (version > kFormatVersion)
        return R::failure(
            QStringLiteral("format version %1 is newer than this program understands").arg(version));

    QList<BlockActivity> entries;
    entries.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString error;
        // A non-object element fails the decode, and objectAt fills in the message.
        const auto object = JsonReader::objectAt(array, i, QStringLiteral("entries"), &error);
        if (!object)
            return R::failure(error);
        // Error paths name the element, e.g. "entries[3]", so a message points at the entry at
        // fault.
        JsonReader r(*object, QStringLiteral("entries[%1]").arg(i));
        BlockActivity activity;
        activity.id = r.uuid(QStringLiteral("id"));
        activity.blockedAt = r.instant(QStringLiteral("blockedAt"));
        activity.hostname = r.string(QStringLiteral("hostname"));
        activity.matchedDomain = r.string(QStringLiteral("matchedDomain"));
        activity.presetName = r.optionalString(QStringLiteral("presetName"));
        if (r.has(QStringLiteral("application"))) {
            // The nested reader takes a path under the entry. Its failure is checked before the
            // entry's own, so a bad application object is the error that gets reported.
            JsonReader closed(r.object(QStringLiteral("application")),
                              r.pathOf(QStringLiteral("application")));
            ClosedApplication application;
            application.desktopFileID = closed.string(QStringLiteral("desktopFileID"));
            // A process id must be 1 or more and fit in an int.
            application.processID =
                closed.integer(QStringLiteral("processID"), 1, std::numeric_limits<int>::max());
            if (closed.failed())
                return R::failure(closed.error());
            activity.application = application;
        }
        if (r.failed())
            return R::failure(r.error());
        entries.append(std::move(activity));
    }
    return entries;
}
