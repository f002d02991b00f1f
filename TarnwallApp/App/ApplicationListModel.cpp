/*
 * Holds the blocked applications as list rows and looks up each one's icon through the injected
 * function once per reset. m_icons is kept index-aligned with m_applications, so data() can answer
 * DecorationRole by row.
 */
#include "ApplicationListModel.h"

#include <algorithm>

ApplicationListModel::ApplicationListModel(IconLookup icons, QObject* parent)
    : QAbstractListModel(parent), m_iconLookup(std::move(icons))
{}

bool ApplicationListModel::setApplications(const QList<BlockedApplication>& applications)
{
    // An equal list causes no model reset, so the view keeps its selection and scroll position
    // when the same list is set again.
    if (applications == m_applications)
        return false;
    beginResetModel();
    m_applications = applications;
    m_icons.clear();
    for (const BlockedApplication& application : m_applications)
        m_icons.append(m_iconLookup(application.desktopFileID));
    endResetModel();
    return true;
}

int ApplicationListModel::rowOf(const QUuid& id) const
{
    const auto found = std::find_if(m_applications.cbegin(), m_applications.cend(),
                                    [&id](const BlockedApplication& application) { return application.id == id; });
    // A linear search; the row is the iterator's distance from the start.
    return found == m_applications.cend() ? -1 : int(found - m_applications.cbegin());
}

int ApplicationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_applications.size());
}

QVariant ApplicationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_applications.size())
        return {};
    const BlockedApplication& application = m_applications.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return application.name;
    case Qt::DecorationRole:
        return m_icons.at(index.row());
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // Tooltip and accessible text both join the name and the desktop file id, with the id in
        // full-width parentheses.
        return QString(application.name + QStringLiteral("（") + application.desktopFileID + QStringLiteral("）"));
    default:
        return {};
    }
}
