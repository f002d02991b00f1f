#pragma once

#include "Platform/BlockerPlatform.h"

namespace LinuxPlatform {
// The real services of this desktop.
BlockerPlatform blockerPlatform();
} // namespace LinuxPlatform
