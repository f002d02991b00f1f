#pragma once

#include "Platform/AccessibilityTree.h"

#include <QHash>

#include <utility>

// The accessibility trees of the simulated desktop. Elements are built by tests with whatever
// attributes they need, of any kind; children may be shared and may form cycles. Every read is
// counted so that tests can see which elements a walk entered.
class SimulatedAccessibilityTree : public AccessibilityTree
{
public:
    using Attributes = QList<std::pair<QString, AccessibilityValue>>;

    // Can change at any moment, as when the user grants the permission.
    void setTrusted(bool trusted) { m_trusted = trusted; }
    int trustPromptCount() const { return m_trustPrompts; }

    // An element carrying only these attributes; every other attribute reads as missing.
    AccessibilityElement createElement(const Attributes& attributes = {});
    // The same with "AXRole" set.
    AccessibilityElement createElement(const QString& role, const Attributes& attributes = {});
    void setAttribute(AccessibilityElement element, const QString& name, AccessibilityValue value);
    void removeAttribute(AccessibilityElement element, const QString& name);
    void setChildren(AccessibilityElement parent, const QList<AccessibilityElement>& children);
    void setVisibleChildren(AccessibilityElement parent, const QList<AccessibilityElement>& children);
    // Makes the element hash like another, as two handles of one platform element do.
    void setIdentityHash(AccessibilityElement element, quint64 hash);

    // Reads since the last reset: of one attribute of one element, and the number of distinct
    // elements of which the attribute was read.
    int readCount(AccessibilityElement element, const QString& name) const;
    int elementsRead(const QString& name) const;
    void resetReadCounts() { m_reads.clear(); }

    bool isProcessTrusted() override { return m_trusted; }
    void requestTrustPrompt() override { ++m_trustPrompts; }
    // Created on first use for each process.
    AccessibilityElement applicationElement(qint64 processIdentifier) override;
    AccessibilityValue attribute(AccessibilityElement element, const QString& name) override;
    quint64 identityHash(AccessibilityElement element) override;

private:
    struct Node
    {
        QHash<QString, AccessibilityValue> attributes;
        quint64 identity = 0;
    };

    QHash<quint64, Node> m_nodes;
    QHash<qint64, AccessibilityElement> m_applications;
    QHash<std::pair<quint64, QString>, int> m_reads;
    quint64 m_nextHandle = 1;
    bool m_trusted = true;
    int m_trustPrompts = 0;
};
