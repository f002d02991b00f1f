#pragma once

#include <QListView>

// The website list: one selectable row per site, drawn by `WebsiteRow`, laid out at one fixed
// row height so that only the rows on screen are ever looked at.
class WebsiteListView : public QListView
{
    Q_OBJECT

public:
    explicit WebsiteListView(QWidget* parent = nullptr);

protected:
    // A click or a key selects the row under it; nothing the user does clears the selection, so
    // that clicking the selected row again keeps it.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    // The rows sit 12 points below the top and above the end of the list, and scroll through
    // those margins as the rest of the content does.
    int verticalOffset() const override;
    void updateGeometries() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
