#pragma once

#include <QString>
#include <QtGlobal>

// A clock nobody can set: the time since the computer started, suspend included. Compared
// with the wall clock it shows when the wall clock was moved.
class BootClock
{
public:
    virtual ~BootClock() = default;
    // Milliseconds since boot.
    virtual qint64 elapsedMs() const = 0;
    // Tells one boot from the next; readings of different boots cannot be compared.
    virtual QString bootId() const = 0;
};

// CLOCK_BOOTTIME and the kernel's boot id.
class SystemBootClock : public BootClock
{
public:
    qint64 elapsedMs() const override;
    QString bootId() const override;
};
