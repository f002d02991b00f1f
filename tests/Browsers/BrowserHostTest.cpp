/*
 * Tests BrowserHost, which talks to the browser extension over native messaging. It reads the
 * configuration file, sends the extension "rules", answers "blockPage" requests with a document or
 * a release, sends "show" for open tabs that new rules cover, and records visits in the activity
 * log. The fixture writes a configuration into a temporary home and builds the host with a
 * simulated accessibility tree, a manual clock and a UTC calendar. It catches every message the
 * host writes by decoding it back into JSON, while frame() wraps incoming messages the same way.
 * ExtensionBrowserAutomation is tested on a bare session.
 */
#include "BrowserHost/BrowserHost.h"
#include "BrowserHost/ExtensionBrowserAutomation.h"
#include "tests/support/ManualClock.h"
#include "tests/support/SimulatedAccessibilityTree.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Native-messaging framing: a 32-bit length in the machine's byte order, then the compact JSON
// body. A 20-byte body becomes 4 length bytes followed by those 20 bytes.
QByteArray frame(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    const quint32 length = quint32(body.size());
    QByteArray bytes(sizeof length, Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

// The first tab given is the active one; every tab is in window 1 and focused, so the report
// describes one window.
QJsonObject tabs(const QList<std::pair<qint64, QString>>& tabs)
{
    QJsonArray list;
    for (const auto& [id, url] : tabs) {
        list.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("windowId"), 1},
                                {QStringLiteral("active"), id == tabs.first().first},
                                {QStringLiteral("focused"), true},
                                {QStringLiteral("url"), url}});
    }
    return {{QStringLiteral("type"), QStringLiteral("tabs")}, {QStringLiteral("tabs"), list}};
}

// record tells the host whether this request should add a visit to the activity log.
QJsonObject blockPage(qint64 request, const QString& url, bool record)
{
    return {{QStringLiteral("type"), QStringLiteral("blockPage")},
            {QStringLiteral("request"), request},
            {QStringLiteral("url"), url},
            {QStringLiteral("record"), record}};
}

// The host with a real configuration file and activity log in a temporary home, and the
// messages it sends the extension caught as they are written.
class BrowserHostTest : public ::testing::Test
{
protected:
    // blocked.test covers its subdomains and exact.test only itself; they become the domains and
    // hosts lists of the first rules message.
    void SetUp() override
    {
        save({{QStringLiteral("blocked.test"), true}, {QStringLiteral("exact.test"), false}});
        BrowserHost::Dependencies dependencies;
        dependencies.engine.platform.accessibility = std::make_shared<SimulatedAccessibilityTree>();
        dependencies.engine.activityLogStore = std::make_unique<ActivityLogStore>(
            ActivityLogStore::kDefaultMaxEntries, m_home.activityLogFile());
        dependencies.engine.clock = m_clock;
        dependencies.store = std::make_unique<ConfigurationStore>(m_home.configurationFile());
        // A UTC calendar keeps the results independent of the machine's time zone.
        dependencies.calendar = [] {
            return Calendar(QTimeZone::utc());
        };
        dependencies.browser =
            RunningApplication{QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium"), 1};
        // The host writes to the extension through m_session, whose writer fills m_sent.
        m_host = std::make_unique<BrowserHost>(std::move(dependencies), &m_session);
    }

    // Writes an enabled snapshot; each site gets a new id and the clock's current time.
    void save(const QList<std::pair<QString, bool>>& sites)
    {
        BlockConfigurationSnapshot snapshot;
        for (const auto& [domain, subdomains] : sites)
            snapshot.sites.append({QUuid::createUuid(), domain, subdomains, m_clock->now()});
        snapshot.activation.isEnabled = true;
        snapshot.activation.updatedAt = m_clock->now();
        ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot));
    }

    QList<QJsonObject> sentOfType(const QString& type) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& message : m_sent) {
            if (message.value(QStringLiteral("type")).toString() == type)
                found.append(message);
        }
        return found;
    }

    int records()
    {
        const auto entries =
            ActivityLogStore(ActivityLogStore::kDefaultMaxEntries, m_home.activityLogFile()).entries();
        // Gives -1 when the log cannot be read, so it never equals an expected count.
        return entries ? int(entries->size()) : -1;
    }

    TemporaryHome m_home;
    std::shared_ptr<ManualClock> m_clock =
        std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc()));
    QList<QJsonObject> m_sent;
    // Each write is decoded as one frame; a write that yields no message is dropped, and the
    // writer reports success either way.
    ExtensionSession m_session{[this](const QByteArray& bytes) {
        NativeMessageDecoder decoder;
        decoder.append(bytes);
        const auto message = decoder.next();
        if (message && message.value())
            m_sent.append(*message.value());
        return true;
    }};
    std::unique_ptr<BrowserHost> m_host;
};

TEST_F(BrowserHostTest, TheRulesInForceGoToTheBrowserAndFollowTheConfiguration)
{
    m_host->start();
    ASSERT_TRUE(waitUntil([&] { return !sentOfType(QStringLiteral("rules")).isEmpty(); }));
    QJsonObject rules = sentOfType(QStringLiteral("rules")).last();
    EXPECT_EQ(rules.value(QStringLiteral("domains")).toArray(), QJsonArray{QStringLiteral("blocked.test")});
    EXPECT_EQ(rules.value(QStringLiteral("hosts")).toArray(), QJsonArray{QStringLiteral("exact.test")});

    // A lock ends: the browser is told there is nothing to hold, not left with the old rules.
    BlockConfigurationSnapshot off;
    off.activation.isEnabled = false;
    off.activation.updatedAt = m_clock->now();
    ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(off));
    // reload reads the file again; the wait then holds until the last rules message carries two
    // empty lists.
    m_host->reload();
    ASSERT_TRUE(waitUntil([&] {
        const QJsonObject last = sentOfType(QStringLiteral("rules")).last();
        return last.value(QStringLiteral("domains")).toArray().isEmpty() &&
               last.value(QStringLiteral("hosts")).toArray().isEmpty();
    }));
}

TEST_F(BrowserHostTest, OnlyHostNamesTheBrowserCanReadAreSentInTheirCanonicalForm)
{
    // The expected lists show the canonical form: uppercase and the trailing dot are dropped from
    // the first, and "not a host" is left out entirely.
    save({{QStringLiteral("News.Example.ORG."), true},
          {QStringLiteral("not a host"), true},
          {QStringLiteral("Exact.Test"), false}});
    m_host->start();
    ASSERT_TRUE(waitUntil([&] { return !sentOfType(QStringLiteral("rules")).isEmpty(); }));
    const QJsonObject rules = sentOfType(QStringLiteral("rules")).last();
    EXPECT_EQ(rules.value(QStringLiteral("domains")).toArray(),
              QJsonArray{QStringLiteral("news.example.org")});
    EXPECT_EQ(rules.value(QStringLiteral("hosts")).toArray(), QJsonArray{QStringLiteral("exact.test")});
}

TEST_F(BrowserHostTest, AnEmptyFirstListStillClearsWhatTheBrowserKept)
{
    save({});
    m_host->start();
    // Even with no sites, start has already sent exactly one rules message, since no wait comes
    // first.
    ASSERT_EQ(sentOfType(QStringLiteral("rules")).size(), 1);
    EXPECT_TRUE(
        sentOfType(QStringLiteral("rules")).first().value(QStringLiteral("domains")).toArray().isEmpty());
}

TEST_F(BrowserHostTest, TheBlockPageGetsTheEnginesDocumentAndTheVisitIsRecordedOnce)
{
    m_host->start();
    ASSERT_TRUE(waitUntil([&] { return !sentOfType(QStringLiteral("rules")).isEmpty(); }));

    m_session.receive(frame(blockPage(1, QStringLiteral("http://www.blocked.test/<b>?a=\"1\""), true)));
    // A reload of the same block page asks again without recording.
    m_session.receive(frame(blockPage(2, QStringLiteral("http://www.blocked.test/<b>?a=\"1\""), false)));
    // The rules no longer cover it (it was blocked under older rules): the address may load.
    m_session.receive(frame(blockPage(3, QStringLiteral("http://allowed.test/"), true)));

    const QList<QJsonObject> pages = sentOfType(QStringLiteral("page"));
    ASSERT_EQ(pages.size(), 3);
    const QString document = pages[0].value(QStringLiteral("document")).toString();
    // The blocked domain is shown in bold, while the requested address is escaped, so its own
    // markup never appears raw.
    EXPECT_TRUE(document.contains(QStringLiteral("<strong>blocked.test</strong>")));
    EXPECT_TRUE(document.contains(QStringLiteral("&lt;b&gt;?a=&quot;1&quot;")));
    EXPECT_FALSE(document.contains(QStringLiteral("<b>")));
    EXPECT_EQ(pages[1].value(QStringLiteral("document")).toString(), document);
    // An address the current rules do not cover is answered with a release for the same request
    // number.
    EXPECT_EQ(pages[2], ExtensionProtocol::release(3));

    // After the one record appears, a short extra wait shows that neither the reload nor the
    // released request adds another.
    ASSERT_TRUE(waitUntil([&] { return records() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(records(), 1);
}

TEST_F(BrowserHostTest, OpenTabsOfNewlyBlockedSitesGoToTheBlockPageWhateverTabIsActive)
{
    m_host->start();
    // These tabs arrive before any rule covers them, so nothing is shown.
    m_session.receive(frame(tabs({{7, QStringLiteral("http://news.test/")},
                                  {8, QStringLiteral("http://later.test/a")},
                                  {9, QStringLiteral("http://www.later.test/b")}})));
    EXPECT_TRUE(sentOfType(QStringLiteral("show")).isEmpty());

    // later.test with subdomains covers tabs 8 and 9 but not 7, and each show carries the tab's
    // own address, in report order.
    save({{QStringLiteral("later.test"), true}});
    m_host->reload();
    ASSERT_TRUE(waitUntil([&] { return sentOfType(QStringLiteral("show")).size() == 2; }));
    EXPECT_EQ(sentOfType(QStringLiteral("show"))[0],
              ExtensionProtocol::show(8, QStringLiteral("http://later.test/a")));
    EXPECT_EQ(sentOfType(QStringLiteral("show"))[1],
              ExtensionProtocol::show(9, QStringLiteral("http://www.later.test/b")));

    // A tab that moves to a blocked address later is sent too; an unchanged report sends nothing.
    m_session.receive(frame(tabs({{7, QStringLiteral("http://later.test/c")}})));
    // The identical second report sends nothing, so there are three show messages in total.
    m_session.receive(frame(tabs({{7, QStringLiteral("http://later.test/c")}})));
    EXPECT_EQ(sentOfType(QStringLiteral("show")).size(), 3);
    // Sending a tab records nothing: its block page does, when it asks for its document.
    QTest::qWait(100);
    EXPECT_EQ(records(), 0);
}

TEST_F(BrowserHostTest, UntilTheConfigurationIsReadNothingIsSentOrLetGo)
{
    // A valid snapshot is written first so that the file exists, then it is overwritten with text
    // that is not JSON.
    ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(BlockConfigurationSnapshot()));
    QFile file(m_home.configurationFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();

    m_host->start();
    m_session.receive(frame(blockPage(1, QStringLiteral("http://www.blocked.test/"), true)));
    m_session.receive(frame(tabs({{7, QStringLiteral("http://www.blocked.test/")}})));
    // Neither request gets an answer, and no rules message goes out either.
    EXPECT_TRUE(m_sent.isEmpty());
}

TEST(ExtensionBrowserAutomationTest, TheActiveTabComesFromWhatTheExtensionLastReported)
{
    QList<QJsonObject> sent;
    // Unlike the fixture's writer, this one assumes every write decodes into a whole message.
    ExtensionSession session([&](const QByteArray& bytes) {
        NativeMessageDecoder decoder;
        decoder.append(bytes);
        sent.append(*decoder.next().value());
        return true;
    });
    const QString bundle = QStringLiteral("org.chromium.Chromium");
    ExtensionBrowserAutomation automation(&session, bundle);
    EXPECT_TRUE(automation.automates(bundle));
    EXPECT_FALSE(automation.automates(QStringLiteral("com.google.Chrome")));
    // Before any report there are no windows, the address is empty, and navigation is refused
    // because no tab is known.
    EXPECT_EQ(automation.windowCount(bundle).value(), 0);
    EXPECT_EQ(automation.activeTabURL(bundle).value(), QString());
    EXPECT_FALSE(automation.setActiveTabURL(bundle, QStringLiteral("data:text/html,x")));

    QJsonObject report = tabs({{3, QStringLiteral("http://a.test/")}, {4, QStringLiteral("http://b.test/")}});
    QJsonArray list = report.value(QStringLiteral("tabs")).toArray();
    // A second window, active tab 5, not the one the user works in.
    list.append(QJsonObject{{QStringLiteral("id"), 5},
                            {QStringLiteral("windowId"), 2},
                            {QStringLiteral("active"), true},
                            {QStringLiteral("focused"), false},
                            {QStringLiteral("url"), QStringLiteral("http://c.test/")}});
    report.insert(QStringLiteral("tabs"), list);
    session.receive(frame(report));
    // Tabs from windows 1 and 2 make two windows.
    EXPECT_EQ(automation.windowCount(bundle).value(), 2);
    // The focused window's active tab is 3, so tab 5 in the unfocused window is ignored.
    EXPECT_EQ(automation.activeTabURL(bundle).value(), QStringLiteral("http://a.test/"));

    ASSERT_TRUE(automation.setActiveTabURL(bundle, QStringLiteral("data:text/html,blocked")));
    ASSERT_EQ(sent.size(), 1);
    // The navigation goes to tab 3, the tab reported as active.
    EXPECT_EQ(sent.first(), ExtensionProtocol::navigate(3, QStringLiteral("data:text/html,blocked")));
    // The next look sees the address it was sent to, not the blocked one again.
    EXPECT_EQ(automation.activeTabURL(bundle).value(), QStringLiteral("data:text/html,blocked"));

    // Once the session is finished, asking for the active tab gives no value.
    session.finish();
    EXPECT_FALSE(automation.activeTabURL(bundle));
}

} // namespace
