/*
 * Decides whether a quit request goes ahead. If the model reports active blocking, it shows a
 * modal warning and refuses. Otherwise the password prompt's answer decides. The model and the
 * alert parent are set after construction and held as QPointers, so before setViewModel is called,
 * or once the model is destroyed, the blocking check is skipped and only the password prompt
 * decides.
 */
#include "AppDelegate.h"

#include "PasswordPrompt.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"

#include <QGridLayout>
#include <QMessageBox>

namespace {
constexpr int kMinimumWidth = 380;
} // namespace

AppDelegate::AppDelegate(PasswordPrompt& passwordPrompt, QObject* parent)
    : QObject(parent), m_passwordPrompt(passwordPrompt)
{}

void AppDelegate::setViewModel(AppViewModel* viewModel)
{
    m_viewModel = viewModel;
}

void AppDelegate::setAlertParent(QWidget* parent)
{
    m_alertParent = parent;
}

bool AppDelegate::applicationShouldTerminate()
{
    if (m_viewModel && m_viewModel->isBlockingActive()) {
        // No password can lift this: quitting would end the application's own blocking early.
        showQuitRefusal();
        return false;
    }
    return m_passwordPrompt.requestPassword(tr("退出 Tarnwall"), tr("请输入设置密码以退出软件。"));
}

void AppDelegate::showQuitRefusal()
{
    QMessageBox alert(m_alertParent);
    alert.setObjectName(QLatin1String(kQuitRefusalAlertName));
    alert.setWindowTitle(QStringLiteral("Tarnwall"));
    alert.setIcon(QMessageBox::Warning);
    alert.setTextFormat(Qt::PlainText);
    alert.setText(tr("锁定期间不能退出"));
    alert.setInformativeText(tr("当前锁定仍在进行中，请等待锁定结束后再退出 Tarnwall。"));
    alert.addButton(tr("好"), QMessageBox::AcceptRole);
    alert.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: 600; }"));
    // Wide enough that the explanation keeps to one or two lines.
    if (auto* grid = qobject_cast<QGridLayout*>(alert.layout()))
        grid->addItem(new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // show, raise and activateWindow bring the alert in front of other windows first. exec then
    // blocks in a nested event loop until the user presses 好.
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
}
