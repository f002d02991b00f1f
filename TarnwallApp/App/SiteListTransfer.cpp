/*
 * Imports and exports the website list as text through non-native file dialogs. An import reads
 * and parses the chosen file on a worker thread, checking it against a copy of the current sites.
 * It splits the domains into new ones and ones already listed. Back on this object's thread it
 * adds the new ones to the model, shows a summary box and emits imported. Export writes the
 * formatted list through QSaveFile, so a failed write does not replace the target file.
 */
#include "SiteListTransfer.h"

#include "TarnwallApp/ViewModels/AppViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace {
QString fileFilter()
{
    return QCoreApplication::translate("SiteListTransfer",
                                       "文本文件 (*.txt *.list *.hosts hosts);;所有文件 (*)");
}
}

SiteListTransfer::SiteListTransfer(AppViewModel& viewModel, QWidget* window)
    : QObject(window), m_viewModel(viewModel), m_window(window)
{
    // The watcher delivers finished on this object's thread, so finishImport may touch the model
    // and widgets.
    connect(&m_importing, &QFutureWatcher<Sorted>::finished, this,
            [this] { finishImport(m_importing.result()); });
}

SiteListTransfer::~SiteListTransfer()
{
    // Blocks until a running import's worker has returned, before the watcher is destroyed.
    m_importing.waitForFinished();
}

void SiteListTransfer::chooseAndImport()
{
    auto* dialog = new QFileDialog(m_window, tr("导入网站列表"), QDir::homePath(), fileFilter());
    dialog->setObjectName(QStringLiteral("importFileDialog"));
    // open does not block; the dialog deletes itself when closed, and the chosen path arrives
    // through fileSelected.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    connect(dialog, &QFileDialog::fileSelected, this, &SiteListTransfer::importFile);
    dialog->open();
}

void SiteListTransfer::chooseAndExport()
{
    auto* dialog = new QFileDialog(m_window, tr("导出网站列表"),
                                   QDir::home().filePath(QStringLiteral("tarnwall-sites.txt")), fileFilter());
    dialog->setObjectName(QStringLiteral("exportFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (const Result<void> written = exportTo(path); !written) {
            auto* box = new QMessageBox(QMessageBox::Warning, tr("导出失败"), written.error(),
                                        QMessageBox::Ok, m_window);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
    });
    dialog->open();
}

void SiteListTransfer::importFile(const QString& path)
{
    // A file chosen while another import runs is dropped, not queued.
    if (m_importing.isRunning())
        return;
    // The list as it is now; names the model gains meanwhile are skipped by the edit itself.
    m_importing.setFuture(QtConcurrent::run([path, sites = m_viewModel.snapshot().sites] {
        Sorted sorted;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            sorted.summary.error = file.errorString();
            return sorted;
        }
        const SiteListText::Parsed parsed = SiteListText::parse(file.readAll());
        QSet<QString> listed;
        listed.reserve(sites.size());
        for (const BlockedSite& site : sites)
            listed.insert(site.domain);
        // Example: the file parses to a.com and b.com with 1 repeated line, and the list holds
        // a.com; then present is 1 + 1 = 2 and added is 1.
        for (const QString& domain : parsed.domains) {
            if (listed.contains(domain))
                ++sorted.summary.present;
            else
                sorted.newDomains.append(domain);
        }
        sorted.summary.present += parsed.repeated;
        sorted.summary.added = int(sorted.newDomains.size());
        sorted.summary.refused = int(parsed.refusals.size());
        // Only the first kShownRefusals refusals are kept for display, while refused keeps the
        // full count.
        sorted.summary.firstRefusals = parsed.refusals.mid(0, kShownRefusals);
        return sorted;
    }));
}

void SiteListTransfer::finishImport(const Sorted& sorted)
{
    if (!sorted.newDomains.isEmpty())
        m_viewModel.addSites(sorted.newDomains);
    // A summary box still held from an earlier import is closed first, so the new one replaces it.
    if (m_summaryBox)
        m_summaryBox->close();
    // A non-empty error picks the warning icon and the failure title; summaryText then shows only
    // that error.
    const bool failed = !sorted.summary.error.isEmpty();
    m_summaryBox = new QMessageBox(failed ? QMessageBox::Warning : QMessageBox::Information,
                                   failed ? tr("导入失败") : tr("导入完成"), summaryText(sorted.summary),
                                   QMessageBox::Ok, m_window);
    m_summaryBox->setObjectName(QStringLiteral("importSummary"));
    m_summaryBox->setAttribute(Qt::WA_DeleteOnClose);
    m_summaryBox->open();
    Q_EMIT imported(sorted.summary);
}

Result<void> SiteListTransfer::exportTo(const QString& path) const
{
    QSaveFile file(path);
    // The conditions short-circuit, so a failed open or write skips commit. The failure message
    // then carries the path and the file's error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(SiteListText::format(m_viewModel.sites())) < 0 ||
        !file.commit())
        return Result<void>::failure(tr("无法写入 %1：%2").arg(path, file.errorString()));
    return Result<void>::success();
}

QString SiteListTransfer::summaryText(const Summary& summary)
{
    if (!summary.error.isEmpty())
        return tr("无法读取文件：%1").arg(summary.error);
    QString text = tr("添加了 %1 个网站，%2 个已在列表中，%3 行未能识别。")
                       .arg(summary.added)
                       .arg(summary.present)
                       .arg(summary.refused);
    for (const SiteListText::Refusal& refusal : summary.firstRefusals)
        // One call: a line of the file that holds "%2" stays as it is.
        text +=
            u'\n' +
            tr("第 %1 行「%2」：%3").arg(QString::number(refusal.lineNumber), refusal.text, refusal.reason);
    // Example: 7 refused lines with 5 shown adds one closing line for the other 2, worded with the
    // plural form for %n.
    if (summary.refused > summary.firstRefusals.size())
        text += u'\n' + tr("……另有 %n 行", nullptr, int(summary.refused - summary.firstRefusals.size()));
    return text;
}
