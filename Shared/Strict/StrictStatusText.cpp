/*
 * Turns a strict-mode status into the one line shown to the user, naming the local time at which
 * the last of the caller's holds will end.
 */
#include "StrictStatusText.h"

#include <QCoreApplication>

QDateTime StrictStatusText::endOf(const StrictProtocol::HoldStatus& hold)
{
    // The earlier of the two wins: a hold ending at 18:00 with a release asked for 17:30 is over
    // at 17:30.
    return hold.release && *hold.release < hold.end ? *hold.release : hold.end;
}

std::optional<QString> StrictStatusText::holdingLine(const StrictProtocol::Status& status, const Calendar& calendar)
{
    std::optional<QDateTime> last;
    for (const StrictProtocol::HoldStatus& hold : status.holds) {
        // Keeps the latest end among all holds; with no holds, last stays empty and no line is
        // given.
        if (!last || endOf(hold) > *last)
            last = endOf(hold);
    }
    if (!last)
        return std::nullopt;
    return QCoreApplication::translate("StrictStatusText", "严格模式：保持到 %1")
        .arg(calendar.toLocal(*last).toString(QStringLiteral("HH:mm")));
}
