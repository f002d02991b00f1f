#include "LinuxAccessibilityTree.h"

AccessibilityElement LinuxAccessibilityTree::applicationElement(qint64 processIdentifier)
{
    // A handle per process, with nothing below it.
    return AccessibilityElement{static_cast<quint64>(processIdentifier)};
}

AccessibilityValue LinuxAccessibilityTree::attribute(AccessibilityElement, const QString&)
{
    return std::monostate{};
}
