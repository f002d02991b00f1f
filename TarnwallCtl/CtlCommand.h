#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// One subcommand of tarnwallctl ("browsers", ...). It writes what it has to say to `out`, one
// clear line per problem to `err`, and returns the exit status.
class CtlCommand
{
public:
    virtual ~CtlCommand() = default;

    virtual QString name() const = 0;
    // The usage lines for the overall help, each starting with "tarnwallctl <name>".
    virtual QStringList usage() const = 0;
    // `arguments` are those after the command's name.
    virtual int run(const QStringList& arguments, QTextStream& out, QTextStream& err) = 0;
};
