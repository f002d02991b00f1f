#pragma once

#include "Browsers/BrowserConnector.h"
#include "Browsers/BrowserState.h"
#include "CtlCommand.h"

#include <functional>

// "tarnwallctl browsers": each supported browser's state, one line each; "connect NAME" and
// "disconnect NAME" write or remove that browser's files for this user.
class BrowsersCommand : public CtlCommand
{
public:
    // `readStates` looks at the computer for each supported browser.
    BrowsersCommand(BrowserConnector connector, std::function<QList<BrowserState>()> readStates);

    QString name() const override { return QStringLiteral("browsers"); }
    QStringList usage() const override;
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err) override;

private:
    BrowserConnector m_connector;
    std::function<QList<BrowserState>()> m_readStates;
};
