#pragma once

#include "Platform/BlockerPlatform.h"

#include <optional>

namespace LinuxPlatform {
// The real services of this desktop; with `onlyDescendantsOf`, only the browsers in that
// process tree (see ProcWorkspace::limitToDescendantsOf).
BlockerPlatform blockerPlatform(std::optional<qint64> onlyDescendantsOf = std::nullopt);
// A program under test or benchmark shares the desktop with browsers it did not start: it is
// told which process tree it may act on (TARNWALL_WATCH_DESCENDANTS_OF), and leaves every other
// browser alone.
std::optional<qint64> processTreeUnderTest();
} // namespace LinuxPlatform
