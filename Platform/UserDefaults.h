#pragma once

#include <QString>

#include <optional>

// The application's own per-user settings: a few named values kept across launches. A key that
// was never written reads as no value, which is not the same as an empty text.
class UserDefaults
{
public:
    virtual ~UserDefaults() = default;

    // No value when the key is missing or holds something that is not a text.
    virtual std::optional<QString> string(const QString& key) const = 0;
    // No value when the key is missing or its value is not a number.
    virtual std::optional<double> number(const QString& key) const = 0;

    // Each write returns whether the value reached the store's backing file.
    virtual bool setString(const QString& key, const QString& value) = 0;
    virtual bool setNumber(const QString& key, double value) = 0;
    virtual bool remove(const QString& key) = 0;
};
