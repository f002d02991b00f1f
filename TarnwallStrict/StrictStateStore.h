#pragma once

#include "StrictState.h"
#include "Shared/Result.h"

#include <QString>

// The service's state: one file, root only (0600 in a 0700 folder), replaced atomically, so a
// restart, a kill or a power cut loses no hold. A file that cannot be read is copied aside
// and reported; the service then refuses to start rather than drop the holds it held.
class StrictStateStore
{
public:
    explicit StrictStateStore(QString filePath);

    // An empty state when there is no file yet.
    Result<StrictState> load() const;
    Result<void> save(const StrictState& state);

    const QString& filePath() const { return m_filePath; }

    static QByteArray encode(const StrictState& state);
    static Result<StrictState> decode(const QByteArray& bytes);

private:
    QString m_filePath;
};
