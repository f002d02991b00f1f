/*
 * Names the main window's four tabs and gives each a translated title; the enum order is the tab
 * bar's, and its values 0 to 3 also serve as tab-button ids and stacked-page indices.
 */
#pragma once

#include <QCoreApplication>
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

// Iterated to build the tab bar, so a new tab must be added here too, in the same position.
inline constexpr std::array<FocusTab, 4> allFocusTabs{FocusTab::websites, FocusTab::plans,
                                                      FocusTab::applications, FocusTab::activity};

inline QString focusTabTitle(FocusTab tab)
{
    switch (tab) {
    case FocusTab::websites:
        return QCoreApplication::translate("FocusTab", "网站");
    case FocusTab::plans:
        return QCoreApplication::translate("FocusTab", "计划");
    case FocusTab::applications:
        return QCoreApplication::translate("FocusTab", "应用");
    case FocusTab::activity:
        return QCoreApplication::translate("FocusTab", "记录");
    }
    return {};
}
