#pragma once

#include "Shared/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

// The one HTTP request the DevTools bridge makes: a GET to the browser's own endpoint on the
// loopback address, never through a proxy, within a time limit. Nothing waits for it: the
// answer comes back through the event loop.
namespace LoopbackHttp {
inline constexpr qsizetype kMaxBodySize = 8 * 1024 * 1024;

struct Answer
{
    // The answer is whole (or will never be): the body or the problem is final.
    bool isComplete = false;
    QString problem;
    QByteArray body;
};

// What the bytes received so far make of a status line, headers and a body: whole once the
// headers and Content-Length bytes are in, or when the server closed (`closed`). A close before
// the announced length is a failure, not an answer to wait for.
Answer parseAnswer(const QByteArray& received, bool closed);

using Callback = std::function<void(const Result<QByteArray>& body)>;

// Starts the request; `done` gets the body of a 200 answer or the reason there is none, once,
// on the context's thread. Nothing is called once the context is gone.
void get(quint16 port, const QString& path, std::chrono::milliseconds timeLimit, QObject* context,
         Callback done);
} // namespace LoopbackHttp
