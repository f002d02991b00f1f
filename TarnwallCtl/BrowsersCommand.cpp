/*
 * Runs "tarnwallctl browsers". With no arguments it prints one line per state returned by
 * `readStates`. "connect NAME" and "disconnect NAME" look the browser up in BrowserCatalog and
 * pass it to the BrowserConnector. The exit status is 0 on success, 1 when the connector fails and
 * 2 on wrong usage or an unknown name.
 */
#include "BrowsersCommand.h"

#include "Shared/BrowserCatalog.h"

namespace {
// Joins the catalog's names with commas, for the usage line and the unknown-browser message.
QString names()
{
    QStringList list;
    for (const SupportedBrowser& browser : BrowserCatalog::all())
        list.append(browser.name);
    return list.join(QStringLiteral(", "));
}
} // namespace

BrowsersCommand::BrowsersCommand(BrowserConnector connector, std::function<QList<BrowserState>()> readStates)
    : m_connector(std::move(connector)), m_readStates(std::move(readStates))
{}

QStringList BrowsersCommand::usage() const
{
    return {QStringLiteral("tarnwallctl browsers                    the state of each browser"),
            QStringLiteral("tarnwallctl browsers connect NAME       connect a browser for this user"),
            QStringLiteral("tarnwallctl browsers disconnect NAME    remove that connection"),
            QStringLiteral("    NAME: ") + names()};
}

int BrowsersCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty()) {
        // `readStates` is called once per listing, and each state describes itself.
        for (const BrowserState& state : m_readStates())
            out << state.browser.name << '\t' << state.description() << '\n';
        return 0;
    }
    const QString& action = arguments.first();
    const bool connecting = action == QStringLiteral("connect");
    // Any action other than connect or disconnect, or any other argument count, is a usage error.
    if ((!connecting && action != QStringLiteral("disconnect")) || arguments.size() != 2) {
        err << "tarnwallctl browsers: expected \"connect NAME\" or \"disconnect NAME\"\n";
        return 2;
    }
    const SupportedBrowser* browser = BrowserCatalog::find(arguments.at(1));
    // An unknown name counts as wrong usage (2), not as a failure (1).
    if (!browser) {
        err << "tarnwallctl browsers: unknown browser \"" << arguments.at(1) << "\" (one of " << names()
            << ")\n";
        return 2;
    }
    // The connector's error text is printed after the browser's name, with status 1.
    const Result<void> done = connecting ? m_connector.connect(*browser) : m_connector.disconnect(*browser);
    if (!done) {
        err << "tarnwallctl browsers: " << browser->name << ": " << done.error() << '\n';
        return 1;
    }
    out << browser->name
        << (connecting ? ": connected; restart the browser once to load the extension\n"
                       : ": disconnected; the browser removes the extension on its next start\n");
    return 0;
}
