#pragma once

#include "Shared/Result.h"

#include <QByteArray>

#include <optional>

// Splits a connection's bytes into lines of at most StrictProtocol::kMaximumLineBytes. A longer
// line is an error as soon as the limit is passed, without waiting for its end.
class StrictLineDecoder
{
public:
    void append(const QByteArray& bytes);
    // The next complete line without its line feed; none until one is complete.
    Result<std::optional<QByteArray>> next();

private:
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
};
