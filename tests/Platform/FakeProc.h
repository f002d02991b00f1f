#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A folder laid out like /proc, holding only the processes a test writes into it, and a
// loadavg whose last process id is the last one written that was not there before.
class FakeProc
{
public:
    FakeProc();

    QString root() const { return m_dir.path(); }

    struct Process
    {
        qint64 pid = 0;
        QList<QByteArray> arguments;
        qint64 parent = 1;
        QList<QByteArray> environment{};
        // When it started; none leaves the start time unreadable.
        std::optional<QDateTime> started = QDateTime::currentDateTimeUtc();
        QByteArray shortName = "process";
        QString workingFolder{};
        // Where the "exe" link points; no link when empty (as for a kernel thread).
        QByteArray executable{};
        // The real and effective user; by default the user running the test.
        std::optional<uint> user{};
        // The application id of a Flatpak sandbox the process runs in.
        QByteArray flatpakApplication{};
        // For a thread's id: the process it belongs to ("Tgid"); by default the id itself.
        std::optional<qint64> threadGroup{};
    };
    void write(const Process& process);
    void remove(qint64 pid);

private:
    QTemporaryDir m_dir;
    qint64 m_bootSeconds;
};
