/*
 * Exposes the blocked-site list as a flat Qt list model with one row per site. Each row shows the
 * short name for display and the full domain for tooltips and accessibility. setSites resets the
 * model only when the new list differs from the current one.
 */
#include "WebsiteListModel.h"

#include "Shared/RuleList.h"
#include "WebsiteRow.h"

#include <algorithm>

bool WebsiteListModel::setSites(const QList<BlockedSite>& sites)
{
    // Returning without a reset keeps the view's selection and scroll position when the same list
    // arrives again.
    if (RuleList::isSameList(sites, m_sites))
        return false;
    beginResetModel();
    m_sites = sites;
    endResetModel();
    return true;
}

int WebsiteListModel::rowOf(const QUuid& id) const
{
    const auto found = std::find_if(m_sites.cbegin(), m_sites.cend(),
                                    [&id](const BlockedSite& site) { return site.id == id; });
    // Returns -1 when no site has that id.
    return found == m_sites.cend() ? -1 : int(found - m_sites.cbegin());
}

int WebsiteListModel::rowCount(const QModelIndex& parent) const
{
    // Child indexes get no rows, which keeps the model flat.
    return parent.isValid() ? 0 : int(m_sites.size());
}

QVariant WebsiteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_sites.size())
        return {};
    const BlockedSite& site = m_sites.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return WebsiteRow::displayName(site.domain);
    // The full domain for the pointer and the screen reader: the short name can be ambiguous.
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return site.domain;
    default:
        return {};
    }
}
