#pragma once

#include <QString>

#include <optional>

// The id of the process (or thread) the kernel created last, as loadavg tells it: unchanged,
// nothing was started. Asked several times a second, so the file is kept open and read again from
// its start: looking its path up under /proc each time would cost more than the read.
class LastCreatedProcess
{
public:
    explicit LastCreatedProcess(QString procRoot = QStringLiteral("/proc"));
    ~LastCreatedProcess();
    LastCreatedProcess(const LastCreatedProcess&) = delete;
    LastCreatedProcess& operator=(const LastCreatedProcess&) = delete;

    // None when the file cannot be read or makes no sense.
    std::optional<qint64> read();

    // "0.30 1.23 1.68 2/345 12345": the last field.
    static std::optional<qint64> parse(const QByteArray& loadavg);

private:
    QString m_path;
    int m_descriptor = -1;
};
