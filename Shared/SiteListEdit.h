#pragma once

#include "Calendar.h"
#include "ConfigurationEdit.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

// Adding and removing sites by domain as configuration edits, the same from the window's import
// and from the command line. Sites may be added at any time and leave the list only while
// neither a duration lock nor a schedule window is in force.
namespace SiteListEdit {
// Whether sites may leave the list at `now`.
bool mayRemove(const BlockConfigurationSnapshot& snapshot, const QDateTime& now, const Calendar& calendar);

// Appends a site for each of the normalised `domains` not listed yet, in their order, as one
// edit (so 100,000 names are one save); refused when every one is there already.
ConfigurationEdit adding(QStringList domains, bool includesSubdomains, QDateTime instant);
// Removes the sites with these domains, decided at `now`; refused when removal is not allowed
// then or when none is listed. `updatedAt` becomes `instant`.
ConfigurationEdit removing(QSet<QString> domains, QDateTime now, Calendar calendar, QDateTime instant);
} // namespace SiteListEdit
