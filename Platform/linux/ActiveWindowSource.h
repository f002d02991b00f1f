#pragma once

#include <QtGlobal>

#include <optional>

// Which process owns the window the user is working in, where the desktop can say.
class ActiveWindowSource
{
public:
    virtual ~ActiveWindowSource() = default;

    virtual std::optional<qint64> activeWindowProcessIdentifier() = 0;
};
