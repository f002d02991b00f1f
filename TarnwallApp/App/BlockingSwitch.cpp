/*
 * Routes the switch and the pause through one place. Each action is posted as a main-thread task,
 * and the view model changes only after the password prompt succeeds where one is required.
 * toggleRefusal() is the check callers consult; toggle() itself does not call it.
 */
#include "BlockingSwitch.h"

#include "PasswordPrompt.h"
#include "Shared/LockGuard.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TarnwallApp/Widgets/MainThreadTask.h"

BlockingSwitch::BlockingSwitch(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_passwordPrompt(passwordPrompt)
{}

void BlockingSwitch::toggle()
{
    postMainThreadTask(this, [this] {
        // The state is read when the task runs. Only switching off asks for the password;
        // switching on goes straight to the view model.
        if (m_viewModel.snapshot().activation.isEnabled &&
            !m_passwordPrompt.requestPassword(tr("关闭屏蔽"), tr("请输入设置密码以关闭屏蔽。")))
            return;
        m_viewModel.toggleEnabled();
    });
}

void BlockingSwitch::pause()
{
    postMainThreadTask(this, [this] {
        if (!m_passwordPrompt.requestPassword(tr("暂停屏蔽"), tr("请输入设置密码以暂停屏蔽。")))
            return;
        m_viewModel.pause(kPauseMinutes);
    });
}

QString BlockingSwitch::toggleText() const
{
    return m_viewModel.snapshot().activation.isEnabled ? tr("关闭屏蔽") : tr("开启屏蔽");
}

bool BlockingSwitch::canToggle() const
{
    return toggleRefusal().isEmpty();
}

QString BlockingSwitch::toggleRefusal() const
{
    // A schedule is checked first, so its message wins when a lock is also in force.
    if (m_viewModel.activeSchedule().has_value())
        return tr("计划锁定中，请在主窗口的计划页关闭或调整计划");
    if (LockGuard::isLockInForce(m_viewModel.snapshot().activation, m_viewModel.now()))
        return tr("锁定中，请在主窗口取消锁定");
    return QString();
}
