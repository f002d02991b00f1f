#include "BrowserConnections.h"

#include "Browsers/BrowserConnector.h"
#include "Browsers/BrowserStateReader.h"
#include "Browsers/FirefoxSystemSetup.h"

#include <QCoreApplication>

// Builds the real BrowserConnections for this system. The reader and the connector are made here
// once and captured into read and connect. prepareFirefox locates its setup files next to the
// application binary each time it is called.
BrowserConnections BrowserConnections::system()
{
    const BrowserStateReader::Sources sources = BrowserStateReader::Sources::system();
    const BrowserConnector connector(sources.configHome,
                                     ExtensionFiles::locate(QCoreApplication::applicationDirPath()));
    // The reader is init-captured into the lambda, so every read() call reuses the same reader.
    return BrowserConnections{[reader = BrowserStateReader(sources)] { return reader.readAll(); },
                              [connector](const SupportedBrowser& browser) {
                                  return connector.connect(browser);
                              },
                              [](const QString& stagingFolder) {
                                  return FirefoxSystemSetup::prepare(
                                      FirefoxSystemSetup::Files::locate(QCoreApplication::applicationDirPath()),
                                      stagingFolder);
                              }};
}
