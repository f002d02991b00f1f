/*
 * Wraps one JSON object together with the path it was found at. Each typed read looks its key up
 * through required, checks the value's type or range, and on a problem records an error through
 * fail. Once the reader has failed, reads return a default (empty, false or the minimum), so a
 * caller can read every field and check failed() once at the end. The static helpers serve code
 * that parses the top document or walks arrays itself.
 */
#include "JsonReader.h"

#include <QJsonDocument>

#include "IsoTime.h"

#include <QRegularExpression>

#include <cmath>

JsonReader::JsonReader(const QJsonObject& object, QString path) : m_object(object), m_path(std::move(path)) {}

QString JsonReader::pathOf(const QString& key) const
{
    // An empty path marks the top object. There "createdAt" stays as it is, while under "sites[2]"
    // it becomes "sites[2].createdAt".
    return m_path.isEmpty() ? key : m_path + u'.' + key;
}

void JsonReader::fail(const QString& key, const QString& expectation)
{
    // Only the first failure is kept, since later ones would describe fields read after the real
    // problem.
    if (!failed())
        m_error = QStringLiteral("\"%1\": %2").arg(pathOf(key), expectation);
}

std::optional<QJsonValue> JsonReader::required(const QString& key)
{
    if (failed())
        return std::nullopt;
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd()) {
        fail(key, QStringLiteral("missing"));
        return std::nullopt;
    }
    return it.value();
}

QString JsonReader::string(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isString()) {
        fail(key, QStringLiteral("expected a text"));
        return {};
    }
    return value->toString();
}

bool JsonReader::boolean(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return false;
    if (!value->isBool()) {
        fail(key, QStringLiteral("expected true or false"));
        return false;
    }
    return value->toBool();
}

int JsonReader::integer(const QString& key, int minimum, int maximum)
{
    const auto value = required(key);
    if (!value)
        return minimum;
    // A value that is not a number reads as NaN and fails. The floor test refuses fractions, so
    // 2.5 with a range of 0 to 10 fails and returns the minimum. Both bounds are inclusive.
    const double number = value->toDouble(std::nan(""));
    if (!value->isDouble() || std::floor(number) != number || number < minimum || number > maximum) {
        fail(key, QStringLiteral("expected a whole number from %1 to %2").arg(minimum).arg(maximum));
        return minimum;
    }
    return static_cast<int>(number);
}

Result<QJsonObject> JsonReader::topObject(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Result<QJsonObject>::failure(QStringLiteral("not valid JSON at byte %1: %2")
                                                .arg(parseError.offset)
                                                .arg(parseError.errorString()));
    if (!document.isObject())
        return Result<QJsonObject>::failure(QStringLiteral("expected a JSON object at the top"));
    return document.object();
}

std::optional<QUuid> JsonReader::uuidFromText(const QString& text)
{
    // Only the hyphenated 36-character form is admitted; QUuid::fromString on its own also takes
    // other spellings, such as one in braces.
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (!canonical.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QUuid JsonReader::uuid(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    // A non-string value and a malformed string fail with the same message.
    const auto id = value->isString() ? uuidFromText(value->toString()) : std::nullopt;
    if (!id) {
        fail(key, QStringLiteral("expected a UUID such as \"1b4e28ba-2fa1-11d2-883f-0016d3cca427\""));
        return {};
    }
    return *id;
}

QDateTime JsonReader::instant(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    const auto instant = value->isString() ? IsoTime::parse(value->toString()) : std::nullopt;
    if (!instant) {
        fail(key, QStringLiteral("expected a UTC time such as \"2026-03-01T08:30:00.000Z\""));
        return {};
    }
    return *instant;
}

std::optional<QDateTime> JsonReader::optionalInstant(const QString& key)
{
    if (failed())
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    // An absent or null key gives none and sets no error. A present value of the wrong type fails
    // through instant, and the optional then holds an invalid QDateTime, so failed() must be
    // checked.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return instant(key);
}

std::optional<QString> JsonReader::optionalString(const QString& key)
{
    if (failed())
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // As in optionalInstant, a wrongly typed value fails through string and yields an optional
    // holding an empty text.
    return string(key);
}

QJsonArray JsonReader::array(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isArray()) {
        fail(key, QStringLiteral("expected a list"));
        return {};
    }
    return value->toArray();
}

QJsonObject JsonReader::object(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isObject()) {
        fail(key, QStringLiteral("expected an object"));
        return {};
    }
    return value->toObject();
}

std::optional<QJsonObject> JsonReader::objectAt(const QJsonArray& array, qsizetype index,
                                                const QString& arrayPath, QString* error)
{
    const QJsonValue value = array.at(index);
    if (!value.isObject()) {
        *error = QStringLiteral("\"%1[%2]\": expected an object").arg(arrayPath).arg(index);
        return std::nullopt;
    }
    return value.toObject();
}

QStringList JsonReader::strings(const QString& key)
{
    const QJsonArray values = array(key);
    QStringList texts;
    // The loop stops at the first non-string element, and the failure names it as "key[i]" under
    // the reader's path. The texts read before that element are still returned.
    for (qsizetype i = 0; i < values.size() && !failed(); ++i) {
        if (!values.at(i).isString())
            fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("expected a string"));
        else
            texts.append(values.at(i).toString());
    }
    return texts;
}

bool JsonReader::has(const QString& key) const
{
    // Unlike the reads, this sets no error and still answers after a failure.
    const QJsonValue value = m_object.value(key);
    return !value.isUndefined() && !value.isNull();
}
