#pragma once

#include "GuardRecord.h"
#include "Result.h"

#include <QString>

#include <optional>

// The agent's guard record: its own file in the state folder, 0600, replaced atomically. A
// record that cannot be read is copied aside before it is reported, and then counts as none.
class GuardRecordStore
{
public:
    // $XDG_STATE_HOME/tarnwall/lock-guard.json
    GuardRecordStore();
    explicit GuardRecordStore(QString filePath);
    virtual ~GuardRecordStore() = default;

    // None when there is no record yet.
    virtual Result<std::optional<GuardRecord>> load() const;
    virtual Result<void> save(const GuardRecord& record);

    const QString& filePath() const { return m_filePath; }

    static QByteArray encode(const GuardRecord& record);
    static Result<GuardRecord> decode(const QByteArray& bytes);

private:
    QString m_filePath;
};
