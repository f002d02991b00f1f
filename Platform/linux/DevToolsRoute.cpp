#include "DevToolsRoute.h"

#include "Shared/BrowserCatalog.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
// Loopback answers or refuses at once; this only bounds a port that never answers.
constexpr int kConnectTimeoutMs = 250;
} // namespace

DevToolsRoute::DevToolsRoute(DevToolsEndpointLocator locator) : m_locator(std::move(locator)) {}

bool DevToolsRoute::reaches(const RunningApplication& browser)
{
    // A browser the debugging connection does not block in (Vivaldi, a Firefox) is not reached
    // by it, whatever port it opened.
    if (!browser.bundleIdentifier || !BrowserCatalog::isChromiumFamily(*browser.bundleIdentifier))
        return false;
    const Result<DevToolsEndpoint> endpoint = m_locator.locate(browser.processIdentifier);
    if (!endpoint)
        return false;
    // A port file left behind by an earlier run names a port nobody listens on.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, endpoint->port);
    return socket.waitForConnected(kConnectTimeoutMs);
}
