#pragma once

#include "Platform/BrowserRoute.h"
#include "Shared/BootClock.h"
#include "Shared/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct SupportedBrowser;

// Strict mode's route: while this user has a hold with the strict-mode service, the browsers'
// managed policies block the held sites and close the side doors, in every instance started
// after they were written. Firefox reads its policies only when it starts, and a running
// Chromium was not seen to take in a changed policy folder within minutes (private windows
// still opened in it), so a browser started before they were written has to start again to
// come under them.
class StrictPolicyRoute : public BrowserRoute
{
public:
    struct Dependencies
    {
        // Whether the service holds a lock of this user's.
        std::function<bool()> holding;
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<const BootClock> bootClock;
        // Put before every policy path (tests pass a folder of their own).
        QString fileRoot;
        QString procRoot = QStringLiteral("/proc");
    };

    explicit StrictPolicyRoute(Dependencies dependencies);

    bool reaches(const RunningApplication& browser) override;
    bool needsRestart(const RunningApplication& browser) override;

private:
    struct Written
    {
        QDateTime modified;
        qint64 size = -1;
        // Whether the file holds the service's policy, and when it was written on the boot
        // clock, taken the first time this version of the file is seen: setting the wall clock
        // afterwards moves neither.
        bool holds = false;
        qint64 atBootMs = 0;
    };

    // When the newest of the browser's policies that holds the service's policy was written,
    // on the boot clock; none when none does.
    std::optional<qint64> policyWrittenAtBootMs(const SupportedBrowser& browser);
    const Written& written(const QString& path, bool isFirefoxFile);
    std::optional<qint64> startedAtBootMs(qint64 processIdentifier) const;
    // Whether the browser started after the policy held for it was written; none while this
    // user holds nothing, the browser has no such policy or its start is unknown.
    std::optional<bool> startedAfterPolicy(const RunningApplication& browser);
    const SupportedBrowser* heldBrowser(const RunningApplication& browser) const;

    Dependencies m_dependencies;
    QHash<QString, Written> m_written;
};
