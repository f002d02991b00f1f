#pragma once

#include "Platform/UserDefaults.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The settings password, kept as a salted SHA-256 hash in the user defaults; no plain password
// is stored. An incomplete or unreadable stored password counts as none.
class PasswordStore
{
public:
    // Random bytes for salts; no value when the generator fails.
    using RandomSource = std::function<std::optional<QByteArray>(qsizetype count)>;

    static const QString& passwordHashKey();
    static const QString& passwordSaltKey();
    static constexpr qsizetype kSaltLength = 16;

    explicit PasswordStore(UserDefaults& defaults);
    PasswordStore(UserDefaults& defaults, RandomSource random);

    // Both keys hold a non-empty text.
    bool isPasswordSet() const;
    // Whether `password` is accepted: always when no complete, readable password is stored.
    bool verify(const QString& password) const;
    // Stores a new salt and hash; any text is accepted, the empty one too. False when the user
    // defaults could not save both values.
    bool setPassword(const QString& password);
    void clearPassword();

    // Lowercase hex SHA-256 of the salt bytes followed by the password's UTF-8 bytes.
    static QString hash(const QString& password, const QByteArray& salt);
    // Compares without an early exit, always over the longer text.
    static bool constantTimeEquals(const QString& a, const QString& b);
    // Standard Base64 with padding; nothing else (no whitespace) is accepted.
    static std::optional<QByteArray> decodeBase64Strict(const QString& text);

private:
    QByteArray makeSalt() const;

    UserDefaults& m_defaults;
    RandomSource m_random;
};
