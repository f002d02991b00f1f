#pragma once

#include <QDateTime>

#include <optional>

using OptionalInstant = std::optional<QDateTime>;

struct ActivationState
{
    bool isEnabled = false;
    OptionalInstant pausedUntil;
    OptionalInstant lockedUntil;
    OptionalInstant pendingUnlockUntil;
    QDateTime updatedAt;

    // A pause is in force while its end lies after now.
    bool isPaused(const QDateTime& now) const { return pausedUntil && *pausedUntil > now; }

    friend bool operator==(const ActivationState&, const ActivationState&) = default;
};
