#include "CancelDelaySetting.h"

#include "Platform/UserDefaults.h"
#include "Shared/UserDefaultsKeys.h"
#include "TarnwallApp/Widgets/UiLogging.h"

#include <cmath>

CancelDelaySetting::CancelDelaySetting(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    const std::optional<double> stored = m_defaults.number(UserDefaultsKeys::CancelUnlockDelayHours);
    // A hand-edited file may hold anything; what is not a finite number counts as no delay.
    if (stored && std::isfinite(*stored))
        m_hours = *stored;
}

void CancelDelaySetting::setHours(double hours)
{
    if (hours == m_hours)
        return;
    m_hours = hours;
    if (!m_defaults.setNumber(UserDefaultsKeys::CancelUnlockDelayHours, hours))
        qCWarning(lcUi).noquote() << QStringLiteral("取消锁定等待时间未能保存");
    Q_EMIT changed(hours);
}
