/*
 * Stores each element as a node keyed by its handle, with an attribute hash and an identity that
 * starts equal to the handle. Reads through attribute are tallied per handle and attribute name in
 * m_reads, which readCount and elementsRead query; identityHash and the setters are not counted.
 * Application elements are made on first lookup and cached per process, so repeated lookups return
 * the same handle.
 */
#include "SimulatedAccessibilityTree.h"

#include <QSet>

AccessibilityElement SimulatedAccessibilityTree::createElement(const Attributes& attributes)
{
    // Handles count up from 1, so 0 is never issued. When the list holds duplicate names, the
    // later value wins.
    const AccessibilityElement element{m_nextHandle++};
    Node& node = m_nodes[element.handle];
    node.identity = element.handle;
    for (const auto& [name, value] : attributes)
        node.attributes.insert(name, value);
    return element;
}

AccessibilityElement SimulatedAccessibilityTree::createElement(const QString& role,
                                                               const Attributes& attributes)
{
    const AccessibilityElement element = createElement(attributes);
    setAttribute(element, QStringLiteral("AXRole"), role);
    return element;
}

void SimulatedAccessibilityTree::setAttribute(AccessibilityElement element, const QString& name,
                                              AccessibilityValue value)
{
    m_nodes[element.handle].attributes.insert(name, std::move(value));
}

void SimulatedAccessibilityTree::removeAttribute(AccessibilityElement element, const QString& name)
{
    m_nodes[element.handle].attributes.remove(name);
}

void SimulatedAccessibilityTree::setChildren(AccessibilityElement parent,
                                             const QList<AccessibilityElement>& children)
{
    setAttribute(parent, QStringLiteral("AXChildren"), children);
}

void SimulatedAccessibilityTree::setVisibleChildren(AccessibilityElement parent,
                                                    const QList<AccessibilityElement>& children)
{
    setAttribute(parent, QStringLiteral("AXVisibleChildren"), children);
}

void SimulatedAccessibilityTree::setIdentityHash(AccessibilityElement element, quint64 hash)
{
    m_nodes[element.handle].identity = hash;
}

int SimulatedAccessibilityTree::readCount(AccessibilityElement element, const QString& name) const
{
    // Zero for a pair that was never read.
    return m_reads.value(std::pair(element.handle, name));
}

int SimulatedAccessibilityTree::elementsRead(const QString& name) const
{
    // A set, so that an element read several times counts once.
    QSet<quint64> elements;
    for (auto it = m_reads.cbegin(); it != m_reads.cend(); ++it) {
        if (it.key().second == name)
            elements.insert(it.key().first);
    }
    return int(elements.size());
}

AccessibilityElement SimulatedAccessibilityTree::applicationElement(qint64 processIdentifier)
{
    const auto found = m_applications.constFind(processIdentifier);
    if (found != m_applications.cend())
        return *found;
    const AccessibilityElement element = createElement(QStringLiteral("AXApplication"));
    m_applications.insert(processIdentifier, element);
    return element;
}

AccessibilityValue SimulatedAccessibilityTree::attribute(AccessibilityElement element, const QString& name)
{
    // Counted before the lookup, so reads of handles that were never created are tallied too and
    // return an empty value.
    ++m_reads[std::pair(element.handle, name)];
    const auto node = m_nodes.constFind(element.handle);
    if (node == m_nodes.cend())
        return {};
    return node->attributes.value(name);
}

quint64 SimulatedAccessibilityTree::identityHash(AccessibilityElement element)
{
    const auto node = m_nodes.constFind(element.handle);
    // An unknown handle hashes as itself, the same identity a freshly created node starts with.
    return node == m_nodes.cend() ? element.handle : node->identity;
}
