#pragma once

#include "Browsers/BrowserConnector.h"
#include "Browsers/BrowserStateReader.h"
#include "CtlCommand.h"

// "tarnwallctl browsers": each supported browser's state, one line each; "connect NAME" and
// "disconnect NAME" write or remove that browser's files for this user.
class BrowsersCommand : public CtlCommand
{
public:
    BrowsersCommand(BrowserConnector connector, BrowserStateReader reader);

    QString name() const override { return QStringLiteral("browsers"); }
    QStringList usage() const override;
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err) override;

private:
    BrowserConnector m_connector;
    BrowserStateReader m_reader;
};
