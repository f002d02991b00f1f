/*
 * Fixture header for the Chromium end-to-end tests. SetUp skips when Chromium is missing, starts
 * the loopback page server, saves a configuration that blocks blocked.test and its subdomains,
 * starts the browser and attaches a control to its first tab, and only then starts the agent. The
 * helpers read the tab's current address and its last committed navigation, wait for a navigation
 * to end on the block page, and read the activity log.
 */
#pragma once

#include "Shared/ActivityLogStore.h"
#include "Shared/ConfigurationStore.h"
#include "harness/AgentProcess.h"
#include "harness/BrowserControl.h"
#include "harness/ChromiumProcess.h"
#include "harness/LoopbackPageServer.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WaitUntil.h"

#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

// Every block page address starts with this prefix. isBlocked compares the committed address
// against it.
inline const QString kBlockPagePrefix = QStringLiteral("data:text/html");

// The real agent against a real headless Chromium, with a configuration that blocks
// blocked.test and its subdomains, and pages served on loopback.
class ChromiumEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ChromiumProcess::executable().isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(m_pages.listen());

        BlockedSite site;
        site.id = QUuid::createUuid();
        site.domain = QStringLiteral("blocked.test");
        site.includesSubdomains = true;
        site.createdAt = QDateTime::currentDateTimeUtc();
        BlockConfigurationSnapshot snapshot;
        snapshot.sites = {site};
        snapshot.activation.isEnabled = true;
        snapshot.activation.updatedAt = QDateTime::currentDateTimeUtc();
        const Result<void> saved = ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot);
        ASSERT_TRUE(saved) << saved.error().toStdString();

        startBrowser();
        // GTEST_SKIP inside startBrowser returns only from startBrowser. SetUp checks IsSkipped so
        // that it does not start the agent once the test is skipped.
        if (IsSkipped())
            return;
        startAgent();
    }

    void startAgent()
    {
        const Result<void> agent =
            m_agent.start(QStringLiteral(TARNWALL_AGENT_PATH), m_home.configHome(), m_home.stateHome());
        ASSERT_TRUE(agent) << agent.error().toStdString();
    }

    void startBrowser()
    {
        m_browser = std::make_unique<ChromiumProcess>();
        const Result<void> started = m_browser->start();
        if (!started)
            GTEST_SKIP() << "chromium cannot be started here: " << started.error().toStdString();
        m_control = std::make_unique<BrowserControl>();
        // The control connects to the port and browser path that the started browser reports, so
        // the port must come from the same ChromiumProcess.
        const Result<void> connected = m_control->connectTo(m_browser->port(), m_browser->browserPath());
        ASSERT_TRUE(connected) << connected.error().toStdString();
        const Result<void> attached = m_control->attachToFirstTab();
        ASSERT_TRUE(attached) << attached.error().toStdString();
    }

    QString tabURL()
    {
        const Result<QString> url = m_control->currentURL();
        // An empty string when the address cannot be read, so comparisons with an expected address
        // fail instead of stopping the test.
        return url ? url.value() : QString();
    }

    // The address the tab last committed to, as the browser reported it.
    QString committedURL() const
    {
        // Empty before the tab has reported any navigation.
        return m_control->navigations.isEmpty() ? QString() : m_control->navigations.last().url;
    }

    // Navigates and waits until the tab has committed to the block page.
    ::testing::AssertionResult isBlocked(const QString& url)
    {
        const Result<void> navigated = m_control->navigate(url);
        if (!navigated)
            return ::testing::AssertionFailure() << navigated.error().toStdString();
        // Waits up to 10 s. On failure the message holds the last committed address and the last
        // 3000 characters of the agent's output.
        if (!waitUntil([&] { return committedURL().startsWith(kBlockPagePrefix); }, 10000)) {
            return ::testing::AssertionFailure()
                   << "the tab still shows " << committedURL().toStdString() << "\nagent:\n"
                   << m_agent.output().right(3000).toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    QList<BlockActivity> activity() const
    {
        const auto entries =
            ActivityLogStore(ActivityLogStore::kDefaultMaxEntries, m_home.activityLogFile()).entries();
        // An empty list when the log cannot be read, so a wait for entries keeps waiting instead
        // of failing at once.
        return entries ? entries.value() : QList<BlockActivity>();
    }

    // Members are destroyed in reverse order: the agent first, then the control, the browser, the
    // page server, and last the temporary home.
    TemporaryHome m_home;
    LoopbackPageServer m_pages;
    std::unique_ptr<ChromiumProcess> m_browser;
    std::unique_ptr<BrowserControl> m_control;
    AgentProcess m_agent;
};
