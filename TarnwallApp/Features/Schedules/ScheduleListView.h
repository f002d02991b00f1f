#pragma once

#include <QList>
#include <QScrollArea>
#include <QUuid>

class AppViewModel;
class QVBoxLayout;
class QWidget;
class ScheduleRow;

// The plans tab: a header with the add button, then either the empty state or one row per daily
// schedule in the model's order. Edits go to the model, which decides and saves; the rows are
// redrawn from what it holds.
class ScheduleListView : public QScrollArea
{
    Q_OBJECT

public:
    explicit ScheduleListView(AppViewModel& viewModel, QWidget* parent = nullptr);

    QList<ScheduleRow*> rows() const { return m_rows; }

private:
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    void refresh();
    void rebuildRows();

    AppViewModel& m_viewModel;
    QWidget* m_emptyState = nullptr;
    QWidget* m_rowsContainer = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<ScheduleRow*> m_rows;
    QList<QUuid> m_rowIDs;
};
