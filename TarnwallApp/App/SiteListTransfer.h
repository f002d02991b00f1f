#pragma once

#include "Shared/Result.h"
#include "Shared/SiteListText.h"

#include <QFutureWatcher>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

class AppViewModel;
class QWidget;

// The website tab's "导入…" and "导出…". An import reads and parses the file and sorts the names
// into new and listed on a worker thread, then hands the new ones to the model as one edit, so a
// list of 100,000 names neither freezes the window nor makes 100,000 saves. A summary says what
// became of every name.
class SiteListTransfer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kShownRefusals = 5;

    struct Summary
    {
        int added = 0;
        int present = 0;
        int refused = 0;
        QList<SiteListText::Refusal> firstRefusals;
        // The file could not be read.
        QString error;
    };

    SiteListTransfer(AppViewModel& viewModel, QWidget* window);
    ~SiteListTransfer() override;

    // Asks for a file with a window-modal file dialog, then imports or exports.
    void chooseAndImport();
    void chooseAndExport();

    // Reads and adds in the background; `imported` follows on this thread.
    void importFile(const QString& path);
    bool isImporting() const { return m_importing.isRunning(); }
    Result<void> exportTo(const QString& path) const;

    static QString summaryText(const Summary& summary);
    // The summary of the last import while it is shown.
    QMessageBox* summaryBox() const { return m_summaryBox; }

Q_SIGNALS:
    void imported(const SiteListTransfer::Summary& summary);

private:
    struct Sorted
    {
        QStringList newDomains;
        Summary summary;
    };
    void finishImport(const Sorted& sorted);

    AppViewModel& m_viewModel;
    QWidget* m_window;
    QFutureWatcher<Sorted> m_importing;
    QPointer<QMessageBox> m_summaryBox;
};
