#pragma once

#include "ActivityTally.h"
#include "Calendar.h"
#include "Result.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>

// The daily tally file, written by every program that records blocked pages and closed
// applications. Each count is a locked read-modify-write: the file is read again under the
// cross-process lock, the new counts are added to what it holds and the sum replaces it
// atomically, so two writers never lose a count and a reader never sees half a file. Counts that
// could not be written (lock busy, file unreadable) stay here and go with the next write. An
// unreadable file is copied aside and left as it is: nothing is written over it.
class ActivityTallyStore
{
public:
    // A year of days; older ones are dropped when the file is written.
    static constexpr int kKeptDays = 366;

    // The calendar decides which local day an instant belongs to.
    explicit ActivityTallyStore(QString filePath, std::function<Calendar()> calendar = &Calendar::current);

    ActivityTallyStore(const ActivityTallyStore&) = delete;
    ActivityTallyStore& operator=(const ActivityTallyStore&) = delete;

    // One blocked page under the site rule `matchedDomain`, on the local day of `at`.
    Result<void> countSite(const QString& matchedDomain, const QDateTime& at);
    // One closing of the application named `name`.
    Result<void> countApplication(const QString& name, const QDateTime& at);
    // Writes what is waiting, if anything.
    Result<void> flush();

    // The stored tally; an absent file is empty. Counts not yet written are not included.
    Result<ActivityTally> load() const;
    // How many counts wait for a write.
    qint64 pendingCount() const;

    const QString& filePath() const { return m_filePath; }
    // $XDG_STATE_HOME/tarnwall/activity-tally.json
    static QString defaultFilePath();
    // Beside another stored file: the tally of the activity log at `logFilePath`.
    static QString filePathBeside(const QString& logFilePath);

private:
    enum class Kind { Site, Application };
    Result<void> count(Kind kind, const QString& key, const QDateTime& at);
    // With m_mutex held.
    Result<void> writePending();

    QString m_filePath;
    std::function<Calendar()> m_calendar;
    mutable QMutex m_mutex;
    ActivityTally m_pending;
    QDate m_newestDay;
};
