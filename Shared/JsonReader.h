#pragma once

#include "Result.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

#include <optional>

// Strict, typed reads from a JSON object. The first problem met is kept with the path of the
// field ("sites[2].createdAt"), so that an error says exactly what is wrong; later reads are
// skipped once one has failed.
class JsonReader
{
public:
    JsonReader(const QJsonObject& object, QString path);

    QString string(const QString& key);
    bool boolean(const QString& key);
    int integer(const QString& key, int minimum, int maximum);
    QUuid uuid(const QString& key);
    QDateTime instant(const QString& key);
    std::optional<QDateTime> optionalInstant(const QString& key);
    std::optional<QString> optionalString(const QString& key);
    QJsonArray array(const QString& key);
    QJsonObject object(const QString& key);
    // A list of strings; each element that is not one fails as "key[i]".
    QStringList strings(const QString& key);
    // Whether the key is present with a value other than null (for optional fields).
    bool has(const QString& key) const;

    // The top object of a stored document; not JSON, or JSON of another shape, is the failure.
    static Result<QJsonObject> topObject(const QByteArray& bytes);
    // Reads the object at index of an array, under the path "key[index]".
    static std::optional<QJsonObject> objectAt(const QJsonArray& array, qsizetype index,
                                               const QString& arrayPath, QString* error);
    static std::optional<QUuid> uuidFromText(const QString& text);

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    QString pathOf(const QString& key) const;
    void fail(const QString& key, const QString& expectation);

private:
    // The value, or none (with an error) when the key is missing.
    std::optional<QJsonValue> required(const QString& key);

    QJsonObject m_object;
    QString m_path;
    QString m_error;
};
