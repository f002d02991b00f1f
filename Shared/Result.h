#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

// What went wrong, where a caller acts differently on it; everything else is Failed.
enum class FailureKind
{
    Failed,
    // The file or entry is not there at all (as opposed to there but unreadable).
    NotFound,
};

// The value of an operation that can fail, or the description of what went wrong.
// Shared's stores report errors this way; callers log the description and keep running.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result() : m_error(QStringLiteral("no result")) {}

    static Result failure(QString description, FailureKind kind = FailureKind::Failed)
    {
        Result result;
        result.m_error = std::move(description);
        result.m_kind = kind;
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only for a result that is ok(): asking a failure for its value is a fault of the caller,
    // which stops the program with the failure's description rather than read a value that
    // is not there.
    const T& value() const&
    {
        checkValue();
        return *m_value;
    }
    T& value() &
    {
        checkValue();
        return *m_value;
    }
    T&& value() &&
    {
        checkValue();
        return std::move(*m_value);
    }
    const T* operator->() const
    {
        checkValue();
        return &*m_value;
    }

    // Empty when ok().
    const QString& error() const { return m_error; }
    // Meaningful only when !ok().
    FailureKind failureKind() const { return m_kind; }
    bool isNotFound() const { return !ok() && m_kind == FailureKind::NotFound; }

private:
    void checkValue() const
    {
        if (!m_value)
            qFatal("Result::value() of a failure: %s", qUtf8Printable(m_error));
    }

    std::optional<T> m_value;
    QString m_error;
    FailureKind m_kind = FailureKind::Failed;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;

    static Result success() { return Result(); }
    static Result failure(QString description, FailureKind kind = FailureKind::Failed)
    {
        Result result;
        result.m_failed = true;
        result.m_error = std::move(description);
        result.m_kind = kind;
        return result;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }
    FailureKind failureKind() const { return m_kind; }
    bool isNotFound() const { return m_failed && m_kind == FailureKind::NotFound; }

private:
    bool m_failed = false;
    QString m_error;
    FailureKind m_kind = FailureKind::Failed;
};
