#pragma once

#include "Shared/BrowserCatalog.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestInstants.h"

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <ostream>
#include <string>

// A table row's description as a test name.
inline std::string caseName(const char* description)
{
    std::string result;
    for (const char* c = description; *c; ++c)
        result += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return result;
}

// Readable failure messages.
inline void PrintTo(const QDateTime& instant, std::ostream* out)
{
    *out << instant.toString(Qt::ISODateWithMs).toStdString();
}
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A configuration store on a temporary file that can be told to fail, and counts what it did.
class ControllableStore : public ConfigurationStore
{
public:
    using ConfigurationStore::ConfigurationStore;

    Result<BlockConfigurationSnapshot> loadSnapshot() override;
    Result<Saved> saveEdited(const BlockConfigurationSnapshot& snapshot,
                             const QList<ConfigurationEdit>& edits) override;

    bool failLoad = false;
    std::atomic<bool> failSave = false;
    // Saves run on the model's worker.
    std::atomic<int> saveAttempts = 0;
    // When set, loads and saves go here instead of the file: large configurations stay fast.
    std::optional<BlockConfigurationSnapshot> memory;
};

// The few desktop services the model's blocker and settings action touch.
class FakeWorkspace : public Workspace
{
public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    QList<RunningApplication> runningApplications() override { return running; }
    bool openURL(const QString& url) override
    {
        openedURLs.append(url);
        return true;
    }

    QList<RunningApplication> running;
    QStringList openedURLs;
};

// Reaches the browsers whose process ids it holds.
class ListedRoute : public BrowserRoute
{
public:
    bool reaches(const RunningApplication& browser) override
    {
        return reached.contains(browser.processIdentifier);
    }

    QSet<qint64> reached;
};

class FakeAccessibilityTree : public AccessibilityTree
{
public:
    bool isProcessTrusted() override { return trusted; }
    void requestTrustPrompt() override { ++promptRequests; }
    AccessibilityElement applicationElement(qint64) override { return {}; }
    AccessibilityValue attribute(AccessibilityElement, const QString&) override { return {}; }
    quint64 identityHash(AccessibilityElement element) override { return element.handle; }

    bool trusted = true;
    int promptRequests = 0;
};

// Automates the browsers the engine knows, and reaches none of them.
class UnreachableAutomation : public BrowserAutomation
{
public:
    bool automates(const QString& bundleIdentifier) const override
    {
        return BrowserCatalog::forIdentifier(bundleIdentifier) != nullptr;
    }
    Result<QString> frontTabURL(const QString&) override
    {
        return Result<QString>::failure(QStringLiteral("no automation"));
    }
    Result<bool> setFrontTabURL(const QString&, const QString&) override
    {
        return Result<bool>::failure(QStringLiteral("no automation"));
    }
};

// A model over a temporary configuration file, a manual clock at 10:00 local time on a Monday
// (UTC+8), and captured diagnostic lines. The short time style is fixed to "HH:mm".
class ModelTest : public ::testing::Test
{
protected:
    ModelTest();

    // Replaces the model with one whose blocker works through `platform`.
    void makeModel(BlockerPlatform platform);
    // Writes the configuration the next load() will find.
    void storeSnapshot(const BlockConfigurationSnapshot& snapshot);
    BlockConfigurationSnapshot storedSnapshot() const;
    bool hasStoredFile() const;
    // Save attempts so far, once the saves started have finished.
    int saveAttempts() const;
    // A model that has loaded `snapshot` from the store.
    AppViewModel& loadedWith(const BlockConfigurationSnapshot& snapshot);
    // The same through the store's memory, without a file.
    AppViewModel& loadedFromMemory(BlockConfigurationSnapshot snapshot);
    // The sample configuration with blocking on and nothing in force.
    static BlockConfigurationSnapshot enabledSnapshot();
    // The instant this many seconds after the clock's start.
    QDateTime at(qint64 secondsFromStart) const { return start.addSecs(secondsFromStart); }

    const QDateTime start = utc("2026-03-02T02:00:00Z");
    const Calendar calendar{QTimeZone(8 * 3600)};
    QTemporaryDir folder;
    QString configurationPath;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<ListedRoute> route = std::make_shared<ListedRoute>();
    std::shared_ptr<FakeAccessibilityTree> accessibility;
    QStringList lines;
    ControllableStore* store = nullptr; // owned by the model
    QString activityLogPath;
    QString lastGoodPath;
    std::unique_ptr<AppViewModel> model;
};
