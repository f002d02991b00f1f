#pragma once

#include "CtlCommand.h"

#include <memory>
#include <vector>

// tarnwallctl's top level: picks the subcommand by its name and passes it the rest.
class CommandLine
{
public:
    void add(std::unique_ptr<CtlCommand> command);
    // `arguments` without the program's name.
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

private:
    void printUsage(QTextStream& stream) const;

    std::vector<std::unique_ptr<CtlCommand>> m_commands;
};
