#pragma once

#include "Shared/BlockedSite.h"

#include <QFrame>

class QLabel;

// One blocked site in the website list: the globe and the site's short name. A click selects it.
class WebsiteRow : public QFrame
{
    Q_OBJECT

public:
    WebsiteRow(const BlockedSite& site, bool isSelected, QWidget* parent = nullptr);

    const BlockedSite& site() const { return m_site; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool isSelected);

    // "youtube" for "www.youtube.com"; the first label of any other domain.
    static QString displayName(const QString& domain);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshBackground();

    BlockedSite m_site;
    bool m_isSelected = false;
    QLabel* m_name = nullptr;
};
