#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A folder laid out like /proc, holding only the processes a test writes into it.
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
    };
    void write(const Process& process);
    void remove(qint64 pid);

private:
    QTemporaryDir m_dir;
    qint64 m_bootSeconds;
};
