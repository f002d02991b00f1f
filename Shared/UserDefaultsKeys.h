#pragma once

#include <QString>

// Names of the user-defaults values: the application writes them, the agent reads some.
namespace UserDefaultsKeys {
inline const QString LockPasswordHash = QStringLiteral("lockPasswordHash");
inline const QString LockPasswordSalt = QStringLiteral("lockPasswordSalt");
// Hours a requested stop of a running lock waits (a number).
inline const QString CancelUnlockDelayHours = QStringLiteral("cancelUnlockDelayHours");
// Whether a browser Tarnwall cannot reach is closed also outside a lock (1 or 0; absent: 1).
inline const QString ClosesUnreachableBrowsersOutsideLocks =
    QStringLiteral("closesUnreachableBrowsersOutsideLocks");
} // namespace UserDefaultsKeys
