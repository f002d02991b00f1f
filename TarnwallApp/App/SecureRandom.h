#pragma once

#include <QByteArray>

#include <optional>

namespace SecureRandom {
// `count` bytes from the kernel's cryptographically secure generator; no value when the
// generator fails.
std::optional<QByteArray> bytes(qsizetype count);
} // namespace SecureRandom
