#pragma once

#include "CtlCommand.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"

#include <QCoreApplication>

#include <QStringList>

#include <functional>
#include <memory>

// "tarnwallctl apps": the blocked applications, one line each; "add DESKTOP-FILE-ID" blocks the
// installed application with that desktop entry, found and resolved as the picker does;
// "remove DESKTOP-FILE-ID" unblocks it, refused like the tab's "−" while a duration lock or a
// schedule window is in force. Changes go through the store's edits, so a change the
// application or the agent saves meanwhile is kept.
class AppsCommand : public CtlCommand
{
    Q_DECLARE_TR_FUNCTIONS(AppsCommand)

public:
    struct Sources
    {
        QString configurationFile;
        QStringList dataFolders;
        std::shared_ptr<const Clock> clock;
        std::function<Calendar()> calendar;

        // The user's configuration, XDG data folders, clock and time zone.
        static Sources system();
    };

    explicit AppsCommand(Sources sources);

    QString name() const override { return QStringLiteral("apps"); }
    QStringList usage() const override;
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err) override;

private:
    int list(QTextStream& out, QTextStream& err);
    int add(const QString& desktopFileID, QTextStream& out, QTextStream& err);
    int remove(const QString& desktopFileID, QTextStream& out, QTextStream& err);

    Sources m_sources;
};
