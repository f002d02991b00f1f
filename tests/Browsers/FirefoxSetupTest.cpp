// Firefox ESR's side of the connection: the host's check of who started it, the files the
// administrator installer copies and the manifests the package ships.
#include "Browsers/ExtensionIdentity.h"
#include "Browsers/FirefoxSystemSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns an empty object when the file cannot be opened or does not hold a JSON object, so a
// missing file shows up as failed field comparisons rather than a crash.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Creates the parent folders, then writes "content of " plus the path, which gives every file
// distinct bytes that a copy can be checked against; the path is returned so calls can sit inside
// initializers.
QString touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("content of " + path.toUtf8());
    return path;
}

// Feeds startedForExtension argument lists of the two shapes browsers use: Chromium's put the
// extension origin right after the program, and Firefox's put the manifest path and then the
// extension id. Only this extension's origin, or its id after a manifest path, is served; the id
// with no manifest path before it, a foreign origin or id, and no arguments at all are refused.
TEST(FirefoxSetupTest, TheHostServesTarnwallsExtensionInEitherBrowserFamilyOnly)
{
    const QString host = QStringLiteral("/usr/libexec/TarnwallBrowserHost");
    const QString manifest = QStringLiteral("/usr/lib/mozilla/native-messaging-hosts/io.tarnwall.browser_host.json");
    struct Case
    {
        const char* name;
        QStringList arguments;
        bool served;
    };
    const Case cases[] = {
        {"Chromium's origin", {host, ExtensionIdentity::origin(), QStringLiteral("--parent-window=0")}, true},
        {"Firefox's manifest and id", {host, manifest, ExtensionIdentity::kFirefoxExtensionId}, true},
        {"another Chromium extension", {host, QStringLiteral("chrome-extension://abcdefghijklmnop/")}, false},
        {"another Firefox extension", {host, manifest, QStringLiteral("other@example.org")}, false},
        {"Firefox's id in the wrong place", {host, ExtensionIdentity::kFirefoxExtensionId}, false},
        {"nothing", {host}, false},
    };
    // The case name goes into the failure message so a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionIdentity::startedForExtension(c.arguments), c.served) << c.name;
}

TEST(FirefoxSetupTest, TheIdIsTheOneTheExtensionsManifestGivesFirefox)
{
    // TARNWALL_EXTENSION_MANIFEST is a build-time path, and any missing key along the chain gives
    // an empty string, so a moved or renamed id fails here instead of going unnoticed.
    const QJsonObject manifest = readJson(QStringLiteral(TARNWALL_EXTENSION_MANIFEST));
    EXPECT_EQ(manifest[QStringLiteral("browser_specific_settings")][QStringLiteral("gecko")][QStringLiteral("id")]
                  .toString(),
              ExtensionIdentity::kFirefoxExtensionId);
}

TEST(FirefoxSetupTest, PreparingWritesAManifestForThisBuildsHostAndNamesTheAdministratorCommand)
{
    QTemporaryDir dir;
    const FirefoxSystemSetup::Files files{touch(dir.filePath(QStringLiteral("tarnwall@tarnwall.io.xpi"))),
                                          touch(dir.filePath(QStringLiteral("TarnwallBrowserHost"))),
                                          touch(dir.filePath(QStringLiteral("tarnwall-firefox-setup")))};
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(staging));

    // Each copy lacks one of the three paths; prepare must refuse all three with the same error
    // prefix before it writes anything into the staging folder.
    FirefoxSystemSetup::Files missing[3] = {files, files, files};
    missing[0].firefoxPackage.clear();
    missing[1].hostProgram.clear();
    missing[2].installer.clear();
    for (const FirefoxSystemSetup::Files& without : missing) {
        const Result<QStringList> command = FirefoxSystemSetup::prepare(without, staging);
        ASSERT_FALSE(command);
        EXPECT_TRUE(command.error().startsWith(QStringLiteral("找不到"))) << command.error().toStdString();
        EXPECT_TRUE(QDir(staging).isEmpty());
    }

    const Result<QStringList> command = FirefoxSystemSetup::prepare(files, staging);
    ASSERT_TRUE(command) << command.error().toStdString();
    // On success the manifest lands in the staging folder under the host name's file, and the
    // command is pkexec running the installer with the package first and the manifest second, the
    // order the installer test below requires.
    const QString manifest = staging + QStringLiteral("/io.tarnwall.browser_host.json");
    EXPECT_EQ(command.value(),
              (QStringList{QStringLiteral("pkexec"), files.installer, files.firefoxPackage, manifest}));
    const QJsonObject written = readJson(manifest);
    EXPECT_EQ(written[QStringLiteral("name")].toString(), ExtensionIdentity::kHostName);
    EXPECT_EQ(written[QStringLiteral("path")].toString(), files.hostProgram);
    EXPECT_EQ(written[QStringLiteral("type")].toString(), QStringLiteral("stdio"));
    EXPECT_EQ(written[QStringLiteral("allowed_extensions")].toArray(),
              QJsonArray{ExtensionIdentity::kFirefoxExtensionId});
}

// The installer as pkexec runs it, into a throwaway root.
TEST(FirefoxSetupTest, TheInstallerCopiesExactlyTheTwoFilesAndRefusesAnythingElse)
{
    // TARNWALL_SETUP_ROOT prefixes every destination, so the copies land under this temporary
    // folder instead of the real system paths.
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString package = touch(dir.filePath(QStringLiteral("tarnwall@tarnwall.io.xpi")));
    const QString manifest = touch(dir.filePath(QStringLiteral("io.tarnwall.browser_host.json")));
    const auto install = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWALL_SETUP_ROOT"), root);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARNWALL_FIREFOX_SETUP_PATH), arguments);
        process.waitForFinished(10000);
        return process.exitCode();
    };

    // A lone package, the two files swapped, and a duplicated manifest all name files that exist
    // on disk, so refusal rests on the count and order of the arguments and not on missing files.
    for (const QStringList& wrong : {QStringList{package}, QStringList{manifest, package},
                                     QStringList{package, manifest, manifest}}) {
        EXPECT_EQ(install(wrong), 2) << wrong.join(u' ').toStdString();
        // Refusal with exit code 2 happens before any folder is made, so the root never appears.
        EXPECT_FALSE(QFileInfo::exists(root));
    }

    ASSERT_EQ(install({package, manifest}), 0);
    const QString extension = root + QStringLiteral("/usr/share/mozilla/extensions/"
                                                    "{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/tarnwall@tarnwall.io.xpi");
    const QString host = root + QStringLiteral("/usr/lib/mozilla/native-messaging-hosts/io.tarnwall.browser_host.json");
    for (const auto& [copied, from] : {std::pair{extension, package}, std::pair{host, manifest}}) {
        QFile file(copied);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << copied.toStdString();
        EXPECT_EQ(file.readAll(), "content of " + from.toUtf8());
        // Neither group nor others may write either copy, while others must be able to read it, so
        // a browser run by any user can load it.
        EXPECT_EQ(file.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);
        EXPECT_TRUE(file.permissions() & QFileDevice::ReadOther);
    }
}

// What the package installs into the browsers' system-wide folders.
TEST(FirefoxSetupTest, ThePackagedHostManifestsAllowOnlyTarnwallsExtension)
{
    // TARNWALL_HOST_MANIFESTS is the build-time folder holding the manifests the package installs.
    // Both must name the host, point at an absolute path ending in TarnwallBrowserHost, and allow
    // exactly one caller: the origin for Chromium and the id for Firefox.
    const QString folder = QStringLiteral(TARNWALL_HOST_MANIFESTS);
    const QJsonObject chromium = readJson(folder + QStringLiteral("/chromium/io.tarnwall.browser_host.json"));
    const QJsonObject firefox = readJson(folder + QStringLiteral("/firefox/io.tarnwall.browser_host.json"));
    for (const QJsonObject& manifest : {chromium, firefox}) {
        EXPECT_EQ(manifest[QStringLiteral("name")].toString(), ExtensionIdentity::kHostName);
        EXPECT_TRUE(manifest[QStringLiteral("path")].toString().endsWith(QStringLiteral("/TarnwallBrowserHost")));
        EXPECT_TRUE(QFileInfo(manifest[QStringLiteral("path")].toString()).isAbsolute());
    }
    EXPECT_EQ(chromium[QStringLiteral("allowed_origins")].toArray(), QJsonArray{ExtensionIdentity::origin()});
    EXPECT_EQ(firefox[QStringLiteral("allowed_extensions")].toArray(),
              QJsonArray{ExtensionIdentity::kFirefoxExtensionId});
}

} // namespace
