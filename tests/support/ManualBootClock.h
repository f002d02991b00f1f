#pragma once

#include "Shared/BootClock.h"

// A boot clock that moves only when told to, in one boot unless told otherwise.
class ManualBootClock : public BootClock
{
public:
    qint64 elapsedMs() const override { return m_elapsedMs; }
    QString bootId() const override { return m_bootId; }

    void advanceMilliseconds(qint64 ms) { m_elapsedMs += ms; }
    // A new boot starts its clock again.
    void reboot(const QString& id)
    {
        m_bootId = id;
        m_elapsedMs = 0;
    }

private:
    qint64 m_elapsedMs = 1'000'000;
    QString m_bootId = QStringLiteral("first-boot");
};
