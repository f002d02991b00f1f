#pragma once

#include "Platform/AccessibilityTree.h"

// Linux asks no permission to read the browsers, and the browsers' own trees are reached
// through their automation interface instead, so this tree is always trusted and empty.
class LinuxAccessibilityTree : public AccessibilityTree
{
public:
    bool isProcessTrusted() override { return true; }
    void requestTrustPrompt() override {}
    AccessibilityElement applicationElement(qint64 processIdentifier) override;
    AccessibilityValue attribute(AccessibilityElement element, const QString& name) override;
    quint64 identityHash(AccessibilityElement element) override { return element.handle; }
};
