/*
 * Entry point of `tarnwallctl`. It sets up a Qt core application and installs the system interface
 * language. It then registers the browsers, sites, apps, stats and strict commands, each with its
 * system sources, with a `CommandLine`. Finally it hands the arguments to the `CommandLine` and
 * returns that run's exit code.
 */
#include "AppsCommand.h"
#include "BrowsersCommand.h"
#include "CommandLine.h"
#include "Platform/linux/BrowserStateReader.h"
#include "Shared/InterfaceLanguage.h"
#include "SitesCommand.h"
#include "StatsCommand.h"
#include "StrictCommand.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwallctl"));
    InterfaceLanguage::installForSystem();

    const BrowserStateReader::Sources sources = BrowserStateReader::Sources::system();
    CommandLine commandLine;
    // The browsers command receives a lambda that holds its own `BrowserStateReader`, so browser
    // state is read again at each call rather than once at start-up.
    commandLine.add(std::make_unique<BrowsersCommand>(
        BrowserConnector(sources.configHome, ExtensionFiles::locate(QCoreApplication::applicationDirPath())),
        [reader = BrowserStateReader(sources)] { return reader.readAll(); }));
    commandLine.add(std::make_unique<SitesCommand>(SitesCommand::Sources::system()));
    commandLine.add(std::make_unique<AppsCommand>(AppsCommand::Sources::system()));
    commandLine.add(std::make_unique<StatsCommand>(StatsCommand::Sources::system()));
    commandLine.add(std::make_unique<StrictCommand>(StrictCommand::Sources::system()));

    QTextStream out(stdout);
    QTextStream err(stderr);
    // `mid(1)` drops the program path, so commands see only their own words.
    return commandLine.run(QCoreApplication::arguments().mid(1), out, err);
}
