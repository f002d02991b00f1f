#include "IsoTime.h"

#include <QRegularExpression>

QString IsoTime::withMilliseconds(const QDateTime& instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

QString IsoTime::withSeconds(const QDateTime& instant)
{
    return instant.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> IsoTime::parse(const QString& text)
{
    // Qt reads a text without a zone as local time; stored instants must name their zone.
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,3})?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!instant.isValid())
        return std::nullopt;
    return instant.toUTC();
}
