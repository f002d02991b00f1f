#include "Shared/LogText.h"
#include "TarnwallAgent.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarnwallAgent"));
    LogText::escapeLogMessages();

    TarnwallAgent agent(TarnwallAgent::Dependencies::system());
    agent.start();
    // No shutdown path: the service manager restarts the agent whenever it ends.
    return QCoreApplication::exec();
}
