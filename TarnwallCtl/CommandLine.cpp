/*
 * Holds the subcommands in the order they were added. run() hands everything after the first
 * argument to the command whose name matches, and printUsage prints every command's usage lines in
 * that same order.
 */
#include "CommandLine.h"

void CommandLine::add(std::unique_ptr<CtlCommand> command)
{
    m_commands.push_back(std::move(command));
}

int CommandLine::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // With no arguments at all, usage goes to `err` and the status is 2.
    if (arguments.isEmpty()) {
        printUsage(err);
        return 2;
    }
    const QString& name = arguments.first();
    // Asking for help prints usage to `out` and succeeds.
    if (name == QStringLiteral("help") || name == QStringLiteral("--help") || name == QStringLiteral("-h")) {
        printUsage(out);
        return 0;
    }
    // The first command with a matching name wins, so a later command with the same name is never
    // reached.
    for (const auto& command : m_commands) {
        if (command->name() == name)
            return command->run(arguments.mid(1), out, err);
    }
    err << "tarnwallctl: unknown command \"" << name << "\" (see tarnwallctl help)\n";
    return 2;
}

void CommandLine::printUsage(QTextStream& stream) const
{
    stream << "usage:\n";
    for (const auto& command : m_commands) {
        for (const QString& line : command->usage())
            stream << "  " << line << '\n';
    }
}
