/*
 * Tests the browser policy writers. FirefoxPolicy::merge adds block patterns and a
 * private-browsing switch to an existing or absent policy file, and restore takes only those
 * additions back out. ChromiumPolicy::document builds a separate blocklist file. PolicyEnforcer
 * plans, applies and clears both kinds under a root folder, keeping what it wrote in a
 * PolicyRecord. The enforcer tests compare the whole tree before and after, so the files must come
 * back byte for byte.
 */
#include "TarnwallStrict/ChromiumPolicy.h"
#include "TarnwallStrict/FirefoxPolicy.h"
#include "TarnwallStrict/PolicyEnforcer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {
BlockedSite site(const char* domain, bool subdomains = true)
{
    return BlockedSite{{}, QString::fromLatin1(domain), subdomains, {}};
}

// Bytes that are not a JSON object, or that lack a policies object, give an empty object, so
// checks on it fail instead of crashing.
QJsonObject policiesOf(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object().value(QStringLiteral("policies")).toObject();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every path under the folder with its bytes, to compare a tree before and after.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the root so trees from the same folder compare equal, and folders
        // get a marker so an added empty folder shows up as a difference.
        entries.insert(path.mid(root.size()), QFileInfo(path).isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return entries;
}

const QByteArray kAdministratorsFile = R"({
  "policies": {
    "DisableTelemetry": true,
    "WebsiteFilter": {"Block": ["*://games.example/*"], "Exceptions": ["*://games.example/homework/*"]}
  },
  "comment": "set by the school"
}
)";

struct FileCase
{
    const char* name;
    // nullopt means there was no file at all, which restore must bring back as absent rather than
    // as an empty file.
    std::optional<QByteArray> original;
    bool merges;
};

// merge fails on a file it cannot read as JSON, or whose policies or WebsiteFilter value has the
// wrong type.
const FileCase kFileCases[] = {
    {"absent", std::nullopt, true},
    {"an administrator's file with other keys", kAdministratorsFile, true},
    {"an administrator's empty object", QByteArray("{}"), true},
    {"invalid JSON", QByteArray("{\"policies\": {"), false},
    {"policies that are not an object", QByteArray(R"({"policies": []})"), false},
    {"a website filter that is not an object", QByteArray(R"({"policies": {"WebsiteFilter": 1}})"), false},
};

TEST(FirefoxPolicyTest, MergeAndRestoreTable)
{
    const QList<BlockedSite> sites{site("blocked.example.test"), site("exact.example.test", false)};
    for (const FileCase& row : kFileCases) {
        SCOPED_TRACE(row.name);
        const Result<QByteArray> merged = FirefoxPolicy::merge(row.original, sites);
        ASSERT_EQ(merged.ok(), row.merges);
        if (!row.merges)
            continue;
        const QJsonObject policies = policiesOf(merged.value());
        EXPECT_TRUE(policies.value(QStringLiteral("DisablePrivateBrowsing")).toBool());
        const QJsonArray block = policies.value(QStringLiteral("WebsiteFilter")).toObject().value(QStringLiteral("Block")).toArray();
        // A site with subdomains gets two patterns, one for the name and one for any subdomain; an
        // exact-only site gets just the first.
        for (const char* pattern : {"*://blocked.example.test/*", "*://*.blocked.example.test/*", "*://exact.example.test/*"})
            EXPECT_TRUE(block.contains(QString::fromLatin1(pattern))) << pattern;
        EXPECT_FALSE(block.contains(QStringLiteral("*://*.exact.example.test/*")));
        if (row.original) {
            // The administrator's own keys are all still there.
            const QJsonObject before = policiesOf(*row.original);
            for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
                // WebsiteFilter is skipped because merge adds to it; every other key the file had
                // must be unchanged after merging.
                if (it.key() != QStringLiteral("WebsiteFilter")) {
                    EXPECT_EQ(policies.value(it.key()), it.value()) << it.key().toStdString();
                }
            }
        }

        // MergedFile records the path, whether a file existed, its old bytes and the merged bytes;
        // restoring from the untouched merged bytes must give back the original, or nullopt when
        // there was none.
        MergedFile file{QStringLiteral("/p"), row.original.has_value(), row.original.value_or(QByteArray()),
                        merged.value()};
        const Result<std::optional<QByteArray>> restored = FirefoxPolicy::restore(file, merged.value());
        ASSERT_TRUE(restored.ok());
        EXPECT_EQ(restored.value(), row.original);
    }
}

TEST(FirefoxPolicyTest, KeepsTheAdministratorsBlocksAndExceptions)
{
    const Result<QByteArray> merged = FirefoxPolicy::merge(kAdministratorsFile, {site("a.test")});
    ASSERT_TRUE(merged.ok());
    const QJsonObject filter = policiesOf(merged.value()).value(QStringLiteral("WebsiteFilter")).toObject();
    EXPECT_TRUE(filter.value(QStringLiteral("Block")).toArray().contains(QStringLiteral("*://games.example/*")));
    EXPECT_EQ(filter.value(QStringLiteral("Exceptions")).toArray().size(), 1);
}

TEST(FirefoxPolicyTest, AChangeDuringTheHoldIsKeptAndOnlyTarnwallsKeysGo)
{
    const QList<BlockedSite> sites{site("a.test")};
    const QByteArray merged = FirefoxPolicy::merge(kAdministratorsFile, sites).value();
    QJsonObject top = QJsonDocument::fromJson(merged).object();
    QJsonObject policies = top.value(QStringLiteral("policies")).toObject();
    policies.insert(QStringLiteral("DisablePocket"), true);
    top.insert(QStringLiteral("policies"), policies);
    const QByteArray changed = QJsonDocument(top).toJson();

    // The file now holds a key added after merging; restore keeps it, drops the private-browsing
    // switch and gives WebsiteFilter back its administrator's form.
    const Result<std::optional<QByteArray>> restored =
        FirefoxPolicy::restore(MergedFile{QStringLiteral("/p"), true, kAdministratorsFile, merged}, changed);
    ASSERT_TRUE(restored.ok() && restored.value());
    const QJsonObject after = policiesOf(*restored.value());
    EXPECT_TRUE(after.value(QStringLiteral("DisablePocket")).toBool());
    EXPECT_FALSE(after.contains(QStringLiteral("DisablePrivateBrowsing")));
    EXPECT_EQ(after.value(QStringLiteral("WebsiteFilter")), policiesOf(kAdministratorsFile).value(QStringLiteral("WebsiteFilter")));

    // Changed into something that is not a policy file: never written over.
    EXPECT_FALSE(FirefoxPolicy::restore(MergedFile{QStringLiteral("/p"), true, kAdministratorsFile, merged}, "oops").ok());
}

TEST(ChromiumPolicyTest, FilterFormAndTheBrowsersLimit)
{
    QList<BlockedSite> sites{site("a.test"), site("b.test", false)};
    // 1202 sites are more than the blocklist takes, so the list is cut to kMaximumEntries and the
    // first entries stay in their order.
    for (int i = 0; i < 1200; ++i)
        sites.append(site(QStringLiteral("s%1.test").arg(i).toLatin1().constData()));
    const QJsonObject policy = QJsonDocument::fromJson(ChromiumPolicy::document(sites)).object();
    const QJsonArray list = policy.value(QStringLiteral("URLBlocklist")).toArray();
    ASSERT_EQ(list.size(), ChromiumPolicy::kMaximumEntries);
    EXPECT_EQ(list[0].toString(), QStringLiteral("a.test"));
    // A leading dot is the exact-only form; a site with subdomains is written bare.
    EXPECT_EQ(list[1].toString(), QStringLiteral(".b.test"));
    // Guest mode and adding a browser person are switched off along with the incognito setting.
    EXPECT_EQ(policy.value(QStringLiteral("IncognitoModeAvailability")).toInt(), 1);
    EXPECT_EQ(policy.value(QStringLiteral("BrowserGuestModeEnabled")), QJsonValue(false));
    EXPECT_EQ(policy.value(QStringLiteral("BrowserAddPersonEnabled")), QJsonValue(false));
}

// The whole round on a root folder: an administrator's Firefox file, a Flatpak install, an
// invalid file left alone; after the last hold the tree is as it was, byte for byte.
TEST(PolicyEnforcerTest, LeavesTheTreeAsItFoundIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();
    writeFile(base + QStringLiteral("/etc/firefox/policies/policies.json"), kAdministratorsFile);
    // An empty extension folder: apply must create a policies file inside it, and clear must
    // remove that file again.
    QDir().mkpath(base + QStringLiteral("/var/lib/flatpak/extension/org.mozilla.firefox.systemconfig/x86_64/stable"));
    // An unrelated administrator file in the managed folder must survive untouched.
    writeFile(base + QStringLiteral("/etc/chromium/policies/managed/admin.json"), "{\"HomepageLocation\": \"x\"}");
    const QMap<QString, QByteArray> before = tree(base);

    PolicyEnforcer enforcer(base);
    PolicyRecord record;
    QStringList problems;
    const QList<BlockedSite> sites{site("blocked.example.test")};
    // plan runs before apply with the same sites and record, and problems collects anything that
    // could not be done.
    enforcer.plan(sites, record, problems);
    enforcer.apply(sites, record, problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    for (const QString& folder : ChromiumPolicy::folders()) {
        const QString path = base + folder + QStringLiteral("/tarnwall-strict.json");
        EXPECT_EQ(readFile(path), ChromiumPolicy::document(sites)) << path.toStdString();
        // Each written blocklist must be readable by other users.
        EXPECT_TRUE(QFileInfo(path).permissions().testFlag(QFileDevice::ReadOther));
    }
    const QString flatpak = base + QStringLiteral(
        "/var/lib/flatpak/extension/org.mozilla.firefox.systemconfig/x86_64/stable/policies/policies.json");
    EXPECT_TRUE(policiesOf(readFile(flatpak)).value(QStringLiteral("DisablePrivateBrowsing")).toBool());
    const QJsonObject system = policiesOf(readFile(base + QStringLiteral("/etc/firefox/policies/policies.json")));
    EXPECT_TRUE(system.value(QStringLiteral("DisableTelemetry")).toBool());
    EXPECT_TRUE(system.value(QStringLiteral("DisablePrivateBrowsing")).toBool());

    // clear uses the record alone to undo every change and empties it, so the tree matches its
    // first snapshot.
    enforcer.clear(record, problems);
    EXPECT_TRUE(record.isEmpty());
    EXPECT_EQ(tree(base), before);
}

TEST(PolicyEnforcerTest, AnInvalidFirefoxFileIsNeverTouchedAndReported)
{
    QTemporaryDir root;
    const QString path = root.path() + QStringLiteral("/etc/firefox/policies/policies.json");
    writeFile(path, "{ not json");
    PolicyEnforcer enforcer(root.path());
    PolicyRecord record;
    QStringList problems;
    // The unreadable file stays as it is through plan, apply and clear, and exactly one problem
    // names its path.
    enforcer.plan({site("a.test")}, record, problems);
    enforcer.apply({site("a.test")}, record, problems);
    EXPECT_EQ(readFile(path), QByteArray("{ not json"));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(path));
    enforcer.clear(record, problems);
    EXPECT_EQ(readFile(path), QByteArray("{ not json"));
}
} // namespace
