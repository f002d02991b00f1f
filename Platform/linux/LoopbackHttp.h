#pragma once

#include "Shared/Result.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

// The one HTTP request the DevTools bridge makes: a GET to the browser's own endpoint on the
// loopback address, never through a proxy, within a deadline.
namespace LoopbackHttp {
inline constexpr qsizetype kMaxBodySize = 8 * 1024 * 1024;

// The body of a 200 answer.
Result<QByteArray> get(quint16 port, const QString& path, const QDeadlineTimer& deadline);
} // namespace LoopbackHttp
