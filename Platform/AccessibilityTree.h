#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <variant>

// An element of an application's accessibility tree, as an opaque handle that only the tree
// that produced it can interpret. A null handle names no element.
struct AccessibilityElement
{
    quint64 handle = 0;

    bool isNull() const { return handle == 0; }
    friend bool operator==(AccessibilityElement, AccessibilityElement) = default;
};

// What an attribute read gives. The kinds stay apart: an element, a list of elements, a text,
// or nothing (the read failed, the attribute is missing, or its value is of another kind).
using AccessibilityValue = std::variant<std::monostate, AccessibilityElement, QList<AccessibilityElement>, QString>;

// Read access to other applications' user-interface trees.
class AccessibilityTree
{
public:
    virtual ~AccessibilityTree() = default;

    // Whether this process may read other applications' trees. Asked anew every time.
    virtual bool isProcessTrusted() = 0;
    // Asks the system to show its permission prompt when the permission is missing.
    virtual void requestTrustPrompt() = 0;
    // The root element of the application with this process id.
    virtual AccessibilityElement applicationElement(qint64 processIdentifier) = 0;
    virtual AccessibilityValue attribute(AccessibilityElement element, const QString& name) = 0;
    // A stable identity for the visited set of a walk. Equal elements hash alike.
    virtual quint64 identityHash(AccessibilityElement element) = 0;
};
