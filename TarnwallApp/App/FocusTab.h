#pragma once

#include <QString>

#include <array>

// The main window's tabs, in the order of the tab bar.
enum class FocusTab
{
    websites,
    plans,
    applications,
    activity
};

inline constexpr std::array<FocusTab, 4> allFocusTabs{FocusTab::websites, FocusTab::plans,
                                                      FocusTab::applications, FocusTab::activity};

inline QString focusTabTitle(FocusTab tab)
{
    switch (tab) {
    case FocusTab::websites:
        return QStringLiteral("网站");
    case FocusTab::plans:
        return QStringLiteral("计划");
    case FocusTab::applications:
        return QStringLiteral("应用");
    case FocusTab::activity:
        return QStringLiteral("记录");
    }
    return {};
}
