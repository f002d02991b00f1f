#pragma once

#include "Shared/BlockedSite.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

// The website list's rows: the model's sorted sites, held as the very list the model hands out
// so that an unchanged list is recognised without looking at its 100,000 entries.
class WebsiteListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Resets the rows when `sites` is not the list already shown; returns whether it did.
    bool setSites(const QList<BlockedSite>& sites);
    const QList<BlockedSite>& sites() const { return m_sites; }
    const BlockedSite& site(int row) const { return m_sites.at(row); }
    // The row showing the site with this id, or -1.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<BlockedSite> m_sites;
};
