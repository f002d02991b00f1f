#include "BlockingSwitch.h"

#include "PasswordPrompt.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TarnwallApp/Widgets/MainThreadTask.h"

BlockingSwitch::BlockingSwitch(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_passwordPrompt(passwordPrompt)
{}

void BlockingSwitch::toggle()
{
    postMainThreadTask(this, [this] {
        if (m_viewModel.snapshot().activation.isEnabled &&
            !m_passwordPrompt.requestPassword(QStringLiteral("关闭屏蔽"),
                                              QStringLiteral("请输入设置密码以关闭屏蔽。")))
            return;
        m_viewModel.toggleEnabled();
    });
}

void BlockingSwitch::pause()
{
    postMainThreadTask(this, [this] {
        if (!m_passwordPrompt.requestPassword(QStringLiteral("暂停屏蔽"),
                                              QStringLiteral("请输入设置密码以暂停屏蔽。")))
            return;
        m_viewModel.pause(kPauseMinutes);
    });
}

QString BlockingSwitch::toggleText() const
{
    return m_viewModel.snapshot().activation.isEnabled ? QStringLiteral("关闭屏蔽")
                                                       : QStringLiteral("开启屏蔽");
}

bool BlockingSwitch::canToggle() const
{
    return !m_viewModel.activeSchedule().has_value();
}
