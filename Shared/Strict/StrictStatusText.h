#pragma once

#include "StrictProtocol.h"
#include "Shared/Calendar.h"

#include <QString>

#include <optional>

// How strict mode's state reads, the same in tarnwallctl, the tray menu and the strip.
namespace StrictStatusText {
// When the hold will have ended: its release if one is asked for, else its end.
QDateTime endOf(const StrictProtocol::HoldStatus& hold);
// "严格模式：保持到 HH:mm" for the last of the holds to end; none without a hold.
std::optional<QString> holdingLine(const StrictProtocol::Status& status, const Calendar& calendar);
} // namespace StrictStatusText
