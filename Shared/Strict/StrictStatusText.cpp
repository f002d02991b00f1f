#include "StrictStatusText.h"

QDateTime StrictStatusText::endOf(const StrictProtocol::HoldStatus& hold)
{
    return hold.release && *hold.release < hold.end ? *hold.release : hold.end;
}

std::optional<QString> StrictStatusText::holdingLine(const StrictProtocol::Status& status, const Calendar& calendar)
{
    std::optional<QDateTime> last;
    for (const StrictProtocol::HoldStatus& hold : status.holds) {
        if (!last || endOf(hold) > *last)
            last = endOf(hold);
    }
    if (!last)
        return std::nullopt;
    return QStringLiteral("严格模式：保持到 ") + calendar.toLocal(*last).toString(QStringLiteral("HH:mm"));
}
