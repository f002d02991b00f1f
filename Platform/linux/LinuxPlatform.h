#pragma once

#include "Platform/BlockerPlatform.h"

#include <optional>

namespace LinuxPlatform {
// The real services of this desktop; with `onlyDescendantsOf`, only the browsers in that
// process tree (see ProcWorkspace::limitToDescendantsOf).
BlockerPlatform blockerPlatform(std::optional<qint64> onlyDescendantsOf = std::nullopt);
} // namespace LinuxPlatform
