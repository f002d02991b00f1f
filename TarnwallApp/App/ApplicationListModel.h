#pragma once

#include "Shared/BlockedApplication.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QUuid>

#include <functional>

// The application list's rows: the blocked applications by name, each with the icon of its
// desktop entry, drawn by the website list's row delegate.
class ApplicationListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The icon for a desktop file id.
    using IconLookup = std::function<QIcon(const QString&)>;

    explicit ApplicationListModel(IconLookup icons, QObject* parent = nullptr);

    // Resets the rows when the list differs from the one shown; returns whether it did.
    bool setApplications(const QList<BlockedApplication>& applications);
    const BlockedApplication& application(int row) const { return m_applications.at(row); }
    // The row showing the application with this id, or -1.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    IconLookup m_iconLookup;
    QList<BlockedApplication> m_applications;
    QList<QIcon> m_icons;
};
