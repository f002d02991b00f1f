#pragma once

#include "CtlCommand.h"
#include "Shared/Strict/StrictClient.h"
#include "Shared/Calendar.h"

#include <QCoreApplication>

#include <functional>
#include <optional>

// "tarnwallctl strict": whether the strict-mode service is there and running, whether this user
// may use it, and the holds with their ends and sites; "allow USER" and "deny USER" (an
// administrator's) let a user hand over holds or take that back.
class StrictCommand : public CtlCommand
{
    Q_DECLARE_TR_FUNCTIONS(StrictCommand)

public:
    struct Sources
    {
        StrictClient client;
        // Whether the service is installed (its unit or socket is there).
        std::function<bool()> isInstalled;
        // The user running the command, and the names of users.
        quint32 uid = 0;
        std::function<std::optional<quint32>(const QString&)> uidOf;
        std::function<QString(quint32)> nameOf;
        std::function<Calendar()> calendar;

        static Sources system();
    };

    explicit StrictCommand(Sources sources);

    QString name() const override { return QStringLiteral("strict"); }
    QStringList usage() const override;
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err) override;

private:
    int status(QTextStream& out, QTextStream& err);
    int change(bool allow, const QString& user, QTextStream& out, QTextStream& err);

    Sources m_sources;
};
