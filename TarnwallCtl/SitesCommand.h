#pragma once

#include "CtlCommand.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"

#include <QCoreApplication>

#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

// "tarnwallctl sites": the blocked sites, one domain a line; "add DOMAIN…", "remove DOMAIN…",
// "import FILE" ("-" for standard input) and "export" with the window's rules: every name
// normalised as "+" does, adding always allowed, removing refused while a duration lock or a
// schedule window is in force. Changes go through the store's edits, so a change the application
// or the agent saves meanwhile is kept, and an unreadable configuration is never replaced.
class SitesCommand : public CtlCommand
{
    Q_DECLARE_TR_FUNCTIONS(SitesCommand)

public:
    struct Sources
    {
        QString configurationFile;
        std::shared_ptr<const Clock> clock;
        std::function<Calendar()> calendar;
        // What "import -" reads.
        std::function<QByteArray()> standardInput;

        // The user's configuration, clock, time zone and standard input.
        static Sources system();
    };

    explicit SitesCommand(Sources sources);

    QString name() const override { return QStringLiteral("sites"); }
    QStringList usage() const override;
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err) override;

private:
    int list(QTextStream& out, QTextStream& err, bool asFile);
    int add(const QStringList& names, QTextStream& out, QTextStream& err);
    int remove(const QStringList& names, QTextStream& out, QTextStream& err);
    int import(const QString& file, QTextStream& out, QTextStream& err);
    // Adds the normalised domains and says what became of them.
    int addDomains(const QStringList& domains, int refused, QTextStream& out, QTextStream& err);

    Sources m_sources;
};
