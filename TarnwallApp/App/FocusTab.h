#pragma once

#include <QString>

#include <array>

// The main window's tabs, in the order of the tab bar.
enum class FocusTab
{
    websites,
    plans,
    applications
};

inline constexpr std::array<FocusTab, 3> allFocusTabs{FocusTab::websites, FocusTab::plans,
                                                      FocusTab::applications};

inline QString focusTabTitle(FocusTab tab)
{
    switch (tab) {
    case FocusTab::websites:
        return QStringLiteral("网站");
    case FocusTab::plans:
        return QStringLiteral("计划");
    case FocusTab::applications:
        return QStringLiteral("应用");
    }
    return {};
}
