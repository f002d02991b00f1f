/*
 * Keeps the settings password as two user-defaults strings, a hex SHA-256 hash and a Base64 salt,
 * read anew on every call. setPassword writes a fresh salt and its hash. verify decodes the stored
 * salt, recomputes the hash from it and compares the texts over their full length. Salts come from
 * the injected random source, with a UUID-text fallback.
 */
#include "PasswordStore.h"

#include "SecureRandom.h"
#include "Shared/UserDefaultsKeys.h"

#include <QCryptographicHash>
#include <QUuid>

const QString& PasswordStore::passwordHashKey()
{
    return UserDefaultsKeys::LockPasswordHash;
}

const QString& PasswordStore::passwordSaltKey()
{
    return UserDefaultsKeys::LockPasswordSalt;
}

PasswordStore::PasswordStore(UserDefaults& defaults) : PasswordStore(defaults, &SecureRandom::bytes) {}

PasswordStore::PasswordStore(UserDefaults& defaults, RandomSource random)
    : m_defaults(defaults), m_random(std::move(random))
{}

bool PasswordStore::isPasswordSet() const
{
    const std::optional<QString> hash = m_defaults.string(passwordHashKey());
    const std::optional<QString> salt = m_defaults.string(passwordSaltKey());
    // Only presence and non-emptiness are checked here; the salt is not decoded.
    return hash && !hash->isEmpty() && salt && !salt->isEmpty();
}

bool PasswordStore::verify(const QString& password) const
{
    const std::optional<QString> storedHash = m_defaults.string(passwordHashKey());
    if (!storedHash)
        return true;
    const std::optional<QString> saltText = m_defaults.string(passwordSaltKey());
    if (!saltText)
        return true;
    const std::optional<QByteArray> salt = decodeBase64Strict(*saltText);
    if (!salt)
        return true;
    // Compares the recomputed lowercase hex with the stored text byte for byte, so the stored hash
    // must be in the same lowercase form.
    return constantTimeEquals(hash(password, *salt), *storedHash);
}

bool PasswordStore::setPassword(const QString& password)
{
    const QByteArray salt = makeSalt();
    // Hash first, then salt: two separate writes.
    if (!m_defaults.setString(passwordHashKey(), hash(password, salt)))
        return false;
    // Stored as Base64 so decodeBase64Strict can read it back: a 16-byte salt becomes 24
    // characters ending in "==", and the 36-byte UUID fallback becomes 48.
    return m_defaults.setString(passwordSaltKey(), QString::fromLatin1(salt.toBase64()));
}

void PasswordStore::clearPassword()
{
    m_defaults.remove(passwordHashKey());
    m_defaults.remove(passwordSaltKey());
}

QString PasswordStore::hash(const QString& password, const QByteArray& salt)
{
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    sha256.addData(salt);
    sha256.addData(password.toUtf8());
    return QString::fromLatin1(sha256.result().toHex());
}

bool PasswordStore::constantTimeEquals(const QString& a, const QString& b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    const qsizetype length = std::max(left.size(), right.size());
    // The length difference is folded in first: sizes 3 and 5 give 3 ^ 5 = 6, so the result is
    // already nonzero.
    unsigned difference = unsigned(left.size() ^ right.size());
    for (qsizetype i = 0; i < length; ++i) {
        // Past the end of the shorter text a zero byte stands in, so the loop always covers the
        // longer length.
        const unsigned char x = i < left.size() ? uchar(left[i]) : 0;
        const unsigned char y = i < right.size() ? uchar(right[i]) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

std::optional<QByteArray> PasswordStore::decodeBase64Strict(const QString& text)
{
    // Padded Base64 always has a length that is a multiple of 4; a 22-character text is refused
    // here.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                              (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        if (c == u'=') {
            ++padding;
            continue;
        }
        // Padding only at the very end.
        if (!alphabet || padding > 0)
            return std::nullopt;
    }
    // At most two '=' can end the last group.
    if (padding > 2)
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

QByteArray PasswordStore::makeSalt() const
{
    // A missing or short result falls back, so each stored salt is either exactly kSaltLength
    // random bytes or the UUID text.
    if (std::optional<QByteArray> random = m_random(kSaltLength); random && random->size() == kSaltLength)
        return *random;
    // The generator failed: a fresh random UUID's text still makes every salt different.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
}
