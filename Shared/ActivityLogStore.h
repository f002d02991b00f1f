#pragma once

#include "ActivityTallyStore.h"
#include "BlockActivity.h"
#include "Result.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

// The bounded log of blocked pages and closed applications, shared by both programs. Each record is a locked
// read-modify-write of the file, so two processes recording at once lose nothing; the oldest
// entries go when the log is full. Every event recorded is also counted in the daily tally beside
// the log (ActivityTallyStore), on the same worker, so every program that records counts too.
class ActivityLogStore
{
public:
    static constexpr int kDefaultMaxEntries = 200;

    // $XDG_STATE_HOME/tarnwall/activity-log.json
    explicit ActivityLogStore(int maxEntries = kDefaultMaxEntries);
    ActivityLogStore(int maxEntries, QString filePath);
    // Waits for records still queued.
    ~ActivityLogStore();

    ActivityLogStore(const ActivityLogStore&) = delete;
    ActivityLogStore& operator=(const ActivityLogStore&) = delete;

    // Appends one entry on the store's own worker, one record at a time. The future can be
    // waited on or continued from on the caller's thread.
    QFuture<Result<BlockActivity>> record(const QString& hostname, const QString& matchedDomain,
                                          const std::optional<QString>& presetName, const QDateTime& at);

    // Appends the closing of an application unless the other program has recorded the same
    // closing already (both close the same processes): the value is then empty, and the caller
    // leaves the rest (the notice) to the program that recorded it.
    QFuture<Result<std::optional<BlockActivity>>> recordApplicationClosing(const QString& name,
                                                                          const ClosedApplication& closed,
                                                                          const QDateTime& at);

    // For a blocked page reported from inside a blocker's tick: queues the record on the
    // event loop of `context`'s thread, takes the time when that unit runs, and hands a failure
    // to `onFailure` back on that thread. Nothing happens if `context` is gone by then.
    void recordLater(QObject* context, std::function<QDateTime()> now, const QString& hostname,
                     const QString& matchedDomain, std::function<void(const QString&)> onFailure);

    // The stored entries, newest first. An absent log is empty.
    Result<QList<BlockActivity>> entries() const;

    // The daily counts beside the log.
    ActivityTallyStore& tally() { return *m_tally; }
    const ActivityTallyStore& tally() const { return *m_tally; }

    int maxEntries() const { return m_maxEntries; }
    const QString& filePath() const { return m_filePath; }
    static QString defaultFilePath();

private:
    // Appends unless an entry already stored is the same event; empty then.
    Result<std::optional<BlockActivity>>
    appendLocked(BlockActivity activity,
                 const std::function<bool(const BlockActivity&)>& isSameEvent = nullptr) const;

    int m_maxEntries;
    QString m_filePath;
    std::unique_ptr<ActivityTallyStore> m_tally;
    QThreadPool m_worker;
};
