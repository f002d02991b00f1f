#pragma once

#include "BlockedApplication.h"
#include "Calendar.h"
#include "ConfigurationEdit.h"

#include <QDateTime>

#include <functional>

// The changes to the list of blocked applications, the same from the window and from the
// command line. Like sites, applications may be added at any time and leave the list only
// while neither a duration lock nor a schedule window is in force.
namespace ApplicationListEdit {
bool contains(const BlockConfigurationSnapshot& snapshot, const QString& desktopFileID);
// Whether applications may leave the list at `now`.
bool mayRemove(const BlockConfigurationSnapshot& snapshot, const QDateTime& now, const Calendar& calendar);

// Refused when an application with the same desktop file id is already listed.
ConfigurationEdit adding(BlockedApplication application);
// Removes the applications `which` picks, decided at `now`; refused when removal is not allowed
// then or when none is picked. `updatedAt` becomes `instant`.
ConfigurationEdit removing(std::function<bool(const BlockedApplication&)> which, QDateTime now,
                           Calendar calendar, QDateTime instant);
} // namespace ApplicationListEdit
