#pragma once

#include <QString>

#include <optional>
#include <utility>

// The value of an operation that can fail, or the description of what went wrong.
// Shared's stores report errors this way; callers log the description and keep running.
template <typename T> class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result() : m_error(QStringLiteral("no result")) {}

    static Result failure(QString description)
    {
        Result result;
        result.m_error = std::move(description);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }

    // Empty when ok().
    const QString& error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

template <> class Result<void>
{
public:
    Result() = default;

    static Result success() { return Result(); }
    static Result failure(QString description)
    {
        Result result;
        result.m_failed = true;
        result.m_error = std::move(description);
        return result;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};
