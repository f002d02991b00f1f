#pragma once

#include <QDateTime>
#include <QString>

// "2026-03-01T08:30:00Z" (or with milliseconds) as an instant, for readable tests.
inline QDateTime utc(const char* text)
{
    QDateTime instant = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    return instant.toUTC();
}
