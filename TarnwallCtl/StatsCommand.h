#pragma once

#include "CtlCommand.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

// "tarnwallctl stats [--days N]": blocked pages and closed applications per day over the last N
// days (14 unless told), then the sites and applications tried most over the last week.
class StatsCommand : public CtlCommand
{
    Q_DECLARE_TR_FUNCTIONS(StatsCommand)

public:
    static constexpr int kDefaultDays = 14;
    static constexpr int kMaxDays = 366;

    struct Sources
    {
        QString tallyFile;
        std::shared_ptr<const Clock> clock;
        std::function<Calendar()> calendar;

        static Sources system();
    };

    explicit StatsCommand(Sources sources);

    QString name() const override { return QStringLiteral("stats"); }
    QStringList usage() const override;
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err) override;

private:
    Sources m_sources;
};
