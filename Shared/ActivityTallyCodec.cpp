/*
 * Turns an ActivityTally into compact JSON and back, checking every field on the way in. Encoding
 * skips empty days and empty count maps and caps each count at 2^53. Decoding reads the version
 * and the day array through JsonReader, then each day's date and its optional sites and
 * applications objects. It stops at the first bad value with a message naming where it is, and
 * returns no partial tally; a version newer than kFormatVersion is refused only after that shape
 * has been read.
 */
#include "ActivityTallyCodec.h"

#include "JsonReader.h"

#include <QJsonDocument>

#include <cmath>

namespace {
constexpr double kLargestExactCount = 9007199254740992.0; // 2^53

QJsonObject encodeCounts(const QMap<QString, qint64>& counts)
{
    QJsonObject object;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        object.insert(it.key(), double(std::min<qint64>(it.value(), qint64(kLargestExactCount))));
    return object;
}

bool decodeCounts(const QJsonObject& object, const QString& path, QMap<QString, qint64>& counts,
                  QString* error)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString where = path + QStringLiteral(".\"") + it.key() + u'"';
        if (it.key().isEmpty()) {
            *error = path + QStringLiteral(": a name is empty");
            return false;
        }
        // Zero, negatives, fractions such as 2.5 and anything above 2^53 are refused, so each
        // count that is kept converts to qint64 exactly.
        const double value = it.value().toDouble(-1);
        if (!it.value().isDouble() || value < 1 || value > kLargestExactCount || std::floor(value) != value) {
            *error = where + QStringLiteral(": expected a whole number of at least 1");
            return false;
        }
        counts.insert(it.key(), qint64(value));
    }
    return true;
}
} // namespace

QByteArray ActivityTallyCodec::encode(const ActivityTally& tally)
{
    QJsonArray days;
    for (auto it = tally.days.cbegin(); it != tally.days.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        QJsonObject day{{QStringLiteral("date"), it.key().toString(Qt::ISODate)}};
        if (!it.value().sites.isEmpty())
            day.insert(QStringLiteral("sites"), encodeCounts(it.value().sites));
        if (!it.value().applications.isEmpty())
            day.insert(QStringLiteral("applications"), encodeCounts(it.value().applications));
        days.append(day);
    }
    const QJsonObject root{{QStringLiteral("version"), kFormatVersion}, {QStringLiteral("days"), days}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

Result<ActivityTally> ActivityTallyCodec::decode(const QByteArray& bytes)
{
    using R = Result<ActivityTally>;
    const Result<QJsonObject> document = JsonReader::topObject(bytes);
    if (!document)
        return R::failure(document.error());

    JsonReader top(document.value(), QString());
    // integer and array record a failure in `top` instead of returning one, so a single failed()
    // check after both reads covers both.
    const int version = top.integer(QStringLiteral("version"), 1, 1'000'000);
    const QJsonArray array = top.array(QStringLiteral("days"));
    if (top.failed())
        return R::failure(top.error());
    if (version > kFormatVersion)
        return R::failure(
            QStringLiteral("format version %1 is newer than this program understands").arg(version));

    ActivityTally tally;
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString error;
        const auto object = JsonReader::objectAt(array, i, QStringLiteral("days"), &error);
        if (!object)
            return R::failure(error);
        const QString path = QStringLiteral("days[%1]").arg(i);
        JsonReader r(*object, path);
        const QString dateText = r.string(QStringLiteral("date"));
        if (r.failed())
            return R::failure(r.error());
        const QDate date = QDate::fromString(dateText, Qt::ISODate);
        // The length check keeps only the ten-character yyyy-MM-dd form; QDate may accept text
        // that is written differently.
        if (!date.isValid() || dateText.size() != 10)
            return R::failure(path + QStringLiteral(".date: expected a date like 2024-05-01"));
        // Days go into the tally as they are read, so a repeated date is caught here and the whole
        // decode fails.
        if (tally.days.contains(date))
            return R::failure(path + QStringLiteral(".date: %1 appears twice").arg(dateText));
        DayTally day;
        // Each pair links a JSON key to the DayTally map it fills; a missing key leaves that map
        // empty, which matches encode leaving empty maps out.
        for (const auto& [key, counts] : {std::pair{QStringLiteral("sites"), &day.sites},
                                          std::pair{QStringLiteral("applications"), &day.applications}}) {
            if (!r.has(key))
                continue;
            const QJsonObject countsObject = r.object(key);
            if (r.failed())
                return R::failure(r.error());
            if (!decodeCounts(countsObject, r.pathOf(key), *counts, &error))
                return R::failure(error);
        }
        tally.days.insert(date, std::move(day));
    }
    return tally;
}
