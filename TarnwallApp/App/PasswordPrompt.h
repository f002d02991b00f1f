#pragma once

#include <QString>

// Asks for the settings password before an operation that weakens blocking.
class PasswordPrompt
{
public:
    virtual ~PasswordPrompt() = default;

    // True when the guarded operation may go ahead: no password is set, or the user gave the
    // right one. False when the user cancelled.
    virtual bool requestPassword(const QString& title, const QString& message) = 0;
};
