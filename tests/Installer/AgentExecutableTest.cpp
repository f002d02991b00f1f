/*
 * Checks how AgentExecutable::locate picks the agent program from the application folder. Each
 * case builds a temporary root holding only the listed files. It then expects the first one found
 * in this order: beside the application, the build tree's agent folder, then libexec. When none
 * exists, the libexec path is returned anyway.
 */
#include "TarnwallApp/Services/AgentExecutable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Creates an empty file, making parent folders first. The ASSERT inside this void helper ends only
// the helper, not the calling test.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}
} // namespace

// The application at <root>/TarnwallApp/App in a build tree, or <root>/bin when installed.
TEST(AgentExecutable, FirstExistingCandidateWinsElseTheInstalledPlace)
{
    const struct
    {
        const char* name;
        const char* applicationFolder;
        QStringList present;
        const char* expected;
    } cases[] = {
        {"beside the application",
         "TarnwallApp/App",
         {QStringLiteral("TarnwallApp/App/TarnwallAgent"), QStringLiteral("TarnwallAgent/TarnwallAgent")},
         "TarnwallApp/App/TarnwallAgent"},
        {"build tree",
         "TarnwallApp/App",
         {QStringLiteral("TarnwallAgent/TarnwallAgent")},
         "TarnwallAgent/TarnwallAgent"},
        {"installed", "bin", {QStringLiteral("libexec/TarnwallAgent")}, "libexec/TarnwallAgent"},
        {"nowhere", "bin", {}, "libexec/TarnwallAgent"},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        for (const QString& path : c.present)
            touch(root.filePath(path));
        // The application folder is created even when no file lies in it, so locate always starts
        // from an existing folder.
        const QString applicationFolder = root.filePath(QString::fromLatin1(c.applicationFolder));
        QDir().mkpath(applicationFolder);

        EXPECT_EQ(AgentExecutable::locate(applicationFolder), root.filePath(QString::fromLatin1(c.expected)))
            << c.name;
    }
}
