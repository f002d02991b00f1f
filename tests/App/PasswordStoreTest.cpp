/*
 * Checks how PasswordStore keeps a lock password in user defaults. The hash key holds the
 * lower-case hex SHA-256 of the salt bytes followed by the password's UTF-8 bytes, and the salt
 * key holds the salt as Base64. Tests cover acceptance when no password is set, a fresh salt on
 * each set, a UUID-based salt when the random generator fails, and fixed digests. They also cover
 * the comparison that needs equal length and bytes, and how incomplete or malformed stored values
 * change what isPasswordSet and verify report.
 */
#include "TarnwallApp/App/PasswordStore.h"
#include "tests/support/InMemoryUserDefaults.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

namespace {
const QString kHashKey = QStringLiteral("lockPasswordHash");
const QString kSaltKey = QStringLiteral("lockPasswordSalt");

// The reference digest the stored hash is checked against, as lower-case hex.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class PasswordStoreTest : public ::testing::Test
{
protected:
    InMemoryUserDefaults defaults;
    PasswordStore store{defaults};

    // A missing key reads as a marker text, so a failed comparison shows which key is absent.
    QString storedHash() const { return defaults.string(kHashKey).value_or(QStringLiteral("<missing>")); }
    QString storedSalt() const { return defaults.string(kSaltKey).value_or(QStringLiteral("<missing>")); }
};
} // namespace

TEST_F(PasswordStoreTest, KeysAreTheApplicationsDefaultsNames)
{
    EXPECT_EQ(PasswordStore::passwordHashKey(), kHashKey);
    EXPECT_EQ(PasswordStore::passwordSaltKey(), kSaltKey);
}

// With nothing stored, verify accepts any input, the empty one included.
TEST_F(PasswordStoreTest, WithoutPasswordEverythingIsAccepted)
{
    EXPECT_FALSE(store.isPasswordSet());
    EXPECT_TRUE(store.verify(QStringLiteral("anything")));
    EXPECT_TRUE(store.verify(QString()));
}

TEST_F(PasswordStoreTest, SetPasswordStoresHexHashAndBase64SaltAndVerifies)
{
    ASSERT_TRUE(store.setPassword(QStringLiteral("correct horse")));

    EXPECT_TRUE(store.isPasswordSet());
    EXPECT_TRUE(store.verify(QStringLiteral("correct horse")));
    EXPECT_FALSE(store.verify(QStringLiteral("correct horse ")));
    EXPECT_FALSE(store.verify(QStringLiteral("Correct horse")));
    EXPECT_FALSE(store.verify(QString()));

    // 64 lower-case hex digits, two for each of SHA-256's 32 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(storedHash()).hasMatch())
        << storedHash().toStdString();
    // 16 bytes take ceil(16/3) = 6 groups of three, and 6 × 4 = 24 Base64 characters, padding
    // included.
    EXPECT_EQ(storedSalt().size(), 24);
    const QByteArray salt = QByteArray::fromBase64(storedSalt().toLatin1());
    EXPECT_EQ(salt.size(), 16);
    // The salt comes first, then the password's UTF-8 bytes.
    EXPECT_EQ(storedHash(), sha256Hex(salt + QStringLiteral("correct horse").toUtf8()));
}

TEST_F(PasswordStoreTest, SamePasswordTwiceGetsNewSaltAndHashAndBothVerify)
{
    ASSERT_TRUE(store.setPassword(QStringLiteral("1234")));
    const QString firstHash = storedHash();
    const QString firstSalt = storedSalt();
    EXPECT_TRUE(store.verify(QStringLiteral("1234")));

    ASSERT_TRUE(store.setPassword(QStringLiteral("1234")));
    // Each call draws a new salt, so the stored hash changes too, even for the same password.
    EXPECT_NE(storedSalt(), firstSalt);
    EXPECT_NE(storedHash(), firstHash);
    EXPECT_TRUE(store.verify(QStringLiteral("1234")));
}

TEST_F(PasswordStoreTest, EmptyPasswordHashesTheSaltAlone)
{
    ASSERT_TRUE(store.setPassword(QString()));

    EXPECT_TRUE(store.isPasswordSet());
    // An empty password still counts as set, and its hash covers the salt bytes alone.
    EXPECT_EQ(storedHash(), sha256Hex(QByteArray::fromBase64(storedSalt().toLatin1())));
    EXPECT_TRUE(store.verify(QString()));
    EXPECT_FALSE(store.verify(QStringLiteral(" ")));
}

TEST_F(PasswordStoreTest, ClearPasswordRemovesBothKeys)
{
    ASSERT_TRUE(store.setPassword(QStringLiteral("secret")));
    store.clearPassword();

    EXPECT_FALSE(defaults.contains(kHashKey));
    EXPECT_FALSE(defaults.contains(kSaltKey));
    EXPECT_FALSE(store.isPasswordSet());
    EXPECT_TRUE(store.verify(QStringLiteral("whatever")));
}

TEST_F(PasswordStoreTest, UnsavedPasswordIsReportedAsFailure)
{
    // With writes failing, setPassword returns false and no password counts as set.
    defaults.failWrites();
    EXPECT_FALSE(store.setPassword(QStringLiteral("secret")));
    EXPECT_FALSE(store.isPasswordSet());
}

TEST(PasswordStoreSalt, FailingGeneratorFallsBackToUuidText)
{
    InMemoryUserDefaults defaults;
    int calls = 0;
    // The generator receives the requested length and here always returns nothing, which forces
    // the fallback.
    PasswordStore store(defaults, [&calls](qsizetype) -> std::optional<QByteArray> {
        ++calls;
        return std::nullopt;
    });

    ASSERT_TRUE(store.setPassword(QStringLiteral("secret")));
    const QString firstSalt = *defaults.string(kSaltKey);
    ASSERT_TRUE(store.setPassword(QStringLiteral("secret")));
    const QString secondSalt = *defaults.string(kSaltKey);

    EXPECT_EQ(calls, 2);
    // The fallback salt is a UUID's 36-character upper-case text. 36 bytes make 12 groups of
    // three, and 12 × 4 = 48 Base64 characters.
    EXPECT_EQ(firstSalt.size(), 48);
    const QString uuidText = QString::fromUtf8(QByteArray::fromBase64(firstSalt.toLatin1()));
    EXPECT_EQ(uuidText.size(), 36);
    EXPECT_EQ(uuidText, uuidText.toUpper());
    EXPECT_FALSE(QUuid::fromString(uuidText).isNull()) << uuidText.toStdString();
    // Each fallback uses a new UUID, so two sets still store different salts.
    EXPECT_NE(firstSalt, secondSalt);
    EXPECT_TRUE(store.verify(QStringLiteral("secret")));
    EXPECT_FALSE(store.verify(QStringLiteral("Secret")));
}

TEST(PasswordStoreHash, MatchesKnownDigestsWithSaltFirst)
{
    QByteArray counting;
    // Sixteen bytes, 0 through 15, so the salt is not printable text.
    for (char i = 0; i < 16; ++i)
        counting.append(i);
    const struct
    {
        const char* name;
        QString password;
        QByteArray salt;
        const char* digest;
    } cases[] = {
        {"no salt", QStringLiteral("abc"), QByteArray(),
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"salt then password", QStringLiteral("pw"), QByteArrayLiteral("salt"),
         "21baed949b716c49cbf7d8fe79412f1dc104745650a32081ae0be0b967aeb7f3"},
        {"UTF-8 password", QStringLiteral("密码"), counting,
         "f3da31bf1a572079e4c60c6e6a98f24fdf0b395058e03e87a59b2aabe5e8f981"},
        {"nothing at all", QString(), QByteArray(),
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    // Each digest is compared as lower-case hex text against the salt followed by the password.
    for (const auto& c : cases)
        EXPECT_EQ(PasswordStore::hash(c.password, c.salt), QString::fromLatin1(c.digest)) << c.name;
}

TEST(PasswordStoreCompare, ConstantTimeEqualsNeedsSameBytesAndLength)
{
    const struct
    {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"", "", true},   {"abc", "abc", true},  {"abc", "abcd", false}, {"abcd", "abc", false},
        {"", "a", false}, {"abc", "abd", false}, {"abc", "ABC", false},  {"é", "e", false},
    };
    // Both sides are decoded from UTF-8 first. A different length is never equal, whichever side
    // is longer, and a single differing character or its case breaks equality.
    for (const auto& c : cases) {
        EXPECT_EQ(PasswordStore::constantTimeEquals(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.equal)
            << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

// What is stored decides what verify accepts; "right" is the password the stored hash was made
// from (when there is one), "wrong" any other.
TEST(PasswordStoreStoredState, IncompleteOrUnreadableValuesCountAsNoPassword)
{
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    // Sixteen ASCII bytes give a 24-character Base64 salt text.
    const QString saltText = QString::fromLatin1(salt.toBase64());
    const QString right = QStringLiteral("right");
    const QString rightHash = PasswordStore::hash(right, salt);
    // The hash the store would hold if the salt decoded to no bytes.
    const QString rightHashNoSalt = PasswordStore::hash(right, QByteArray());

    // A key that is absent or not a text counts as no password, so every entry is accepted. A salt
    // that fails strict Base64 decoding counts as set but accepts any entry. An empty text leaves
    // isPasswordSet false while verify still compares against it. The stored hash must match
    // exactly, so a prefix in either direction, or upper-case hex, rejects even the right
    // password.
    const struct
    {
        const char* name;
        std::optional<QVariant> hash;
        std::optional<QVariant> salt;
        bool isSet;
        bool acceptsRight;
        bool acceptsWrong;
    } cases[] = {
        {"nothing stored", {}, {}, false, true, true},
        {"hash only", rightHash, {}, false, true, true},
        {"salt only", {}, saltText, false, true, true},
        {"both", rightHash, saltText, true, true, false},
        {"hash is a number, not a text", QVariant(42.0), saltText, false, true, true},
        {"salt is a list, not a text", rightHash, QVariant(QStringList{saltText, saltText}), false, true,
         true},
        {"salt with foreign characters", rightHash, QStringLiteral("not base64!!"), true, true, true},
        {"salt with a line break", rightHash, QString(saltText.left(12) + u'\n' + saltText.mid(12)), true,
         true, true},
        {"salt with a leading space", rightHash, QString(u' ' + saltText), true, true, true},
        {"salt missing its padding", rightHash, saltText.chopped(2), true, true, true},
        {"salt with padding inside", rightHash, QStringLiteral("MDEy=DQ1Njc4OWFiY2RlZg=="), true, true, true},
        {"salt with three padding signs", rightHash, QStringLiteral("MDEyMzQ1Njc4OWFiY2Rl===="), true, true,
         true},
        // An empty text is present: it decodes to an empty salt and is compared as usual.
        {"empty salt", rightHashNoSalt, QString(), false, true, false},
        {"empty hash accepts nothing", QString(), saltText, false, false, false},
        {"stored hash is a prefix of the right one", rightHash.chopped(1), saltText, true, false, false},
        {"right hash is a prefix of the stored one", QString(rightHash + u'0'), saltText, true, false, false},
        {"upper-case stored hash", rightHash.toUpper(), saltText, true, false, false},
    };
    for (const auto& c : cases) {
        // Fresh defaults for each row, so values from one row never reach the next.
        InMemoryUserDefaults defaults;
        if (c.hash)
            defaults.putRaw(kHashKey, *c.hash);
        if (c.salt)
            defaults.putRaw(kSaltKey, *c.salt);
        const PasswordStore store(defaults);
        EXPECT_EQ(store.isPasswordSet(), c.isSet) << c.name;
        EXPECT_EQ(store.verify(right), c.acceptsRight) << c.name;
        EXPECT_EQ(store.verify(QStringLiteral("wrong")), c.acceptsWrong) << c.name;
    }
}
