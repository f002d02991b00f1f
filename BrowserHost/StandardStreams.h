#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

// The pipes the browser started the host with: standard input read as the event loop reports
// bytes, standard output written whole, frame by frame.
class StandardStreams : public QObject
{
    Q_OBJECT

public:
    explicit StandardStreams(QObject* parent = nullptr);

    // False when the browser no longer reads.
    static bool write(const QByteArray& bytes);

Q_SIGNALS:
    void received(const QByteArray& bytes);
    // The browser closed the pipe, or reading failed.
    void closed();

private:
    void readAvailable();

    QSocketNotifier m_notifier;
};
