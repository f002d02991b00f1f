/*
 * Shows the strict-mode section of the settings sheet: a fixed explanation, a state line built
 * from the StrictStatusWatch's latest status, and allow and deny buttons that run tarnwallctl
 * through pkexec. refresh recomputes the state text and the buttons' visibility and enabled state
 * when the watch reports a change and when a prompt starts or finishes. Only one pkexec process
 * runs at a time, held in m_prompt, and both buttons are disabled while it is set. The outcome
 * goes to a message label that stays hidden until the first prompt ends.
 */
#include "StrictModeSection.h"

#include "TarnwallApp/Widgets/Theme.h"
#include "Shared/Strict/StrictStatusText.h"
#include "Shared/Strict/StrictStatusWatch.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StrictModeSection::StrictModeSection(StrictStatusWatch* watch, QString userName, QWidget* parent)
    : QFrame(parent), m_watch(watch), m_userName(std::move(userName))
{
    setObjectName(QStringLiteral("strictModeSection"));
    // The selector matches only this frame's object name, so the background and the rounded
    // corners do not cascade to the labels and buttons inside it.
    setStyleSheet(QStringLiteral("QFrame#strictModeSection { background: rgba(0,0,0,9); border-radius: 10px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(
        Theme::label(tr("严格模式"), Theme::font(15, QFont::DemiBold), Theme::darkGrey(), this));
    QLabel* explanation = Theme::label(StrictModeSection::explanation(), Theme::font(13), Theme::secondaryText(), this);
    explanation->setObjectName(QStringLiteral("strictModeExplanation"));
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    m_state = Theme::label(QString(), Theme::font(13), Theme::darkGrey(), this);
    m_state->setObjectName(QStringLiteral("strictModeState"));
    m_state->setWordWrap(true);
    column->addWidget(m_state);
    m_allow = new QPushButton(tr("为此用户开启严格模式…"), this);
    m_allow->setObjectName(QStringLiteral("strictModeAllowButton"));
    m_allow->setAutoDefault(false);
    connect(m_allow, &QPushButton::clicked, this, [this] { askAdministrator(QStringLiteral("allow")); });
    column->addWidget(m_allow, 0, Qt::AlignLeft);
    m_deny = new QPushButton(tr("为此用户关闭严格模式…"), this);
    m_deny->setObjectName(QStringLiteral("strictModeDenyButton"));
    m_deny->setAutoDefault(false);
    connect(m_deny, &QPushButton::clicked, this, [this] { askAdministrator(QStringLiteral("deny")); });
    column->addWidget(m_deny, 0, Qt::AlignLeft);
    m_message = Theme::label(QString(), Theme::font(12), Theme::secondaryText(), this);
    m_message->setObjectName(QStringLiteral("strictModeMessage"));
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    column->addWidget(m_message);
    // Without a watch nothing ever calls refresh again, and the section stays on the not-installed
    // text.
    if (m_watch)
        connect(m_watch, &StrictStatusWatch::changed, this, &StrictModeSection::refresh);
    refresh();
}

QString StrictModeSection::explanation()
{
    return tr("严格模式由一个系统服务在每次锁定（包括计划锁定）期间通过浏览器自身的策略保持锁定："
              "Chromium、Google Chrome、Brave、Microsoft Edge 和 Firefox 中被屏蔽的网站无法打开，"
              "无痕窗口（Firefox 的隐私窗口）、访客窗口和新建用户资料在锁定期间都会被关闭。"
              "锁定开始前已打开的浏览器会在提示 10 秒后关闭，重新打开后即受限制。"
              "它作用于这台电脑上的所有账户。锁定一旦开始就不能提前结束：请求取消后，要等锁定开始时设定的取消"
              "等待结束。"
              "为此用户开启需要管理员密码。");
}

QString StrictModeSection::stateText() const
{
    // A missing watch and a watch that has no status yet both read as not installed or not
    // running; refresh hides both buttons in the same case.
    if (!m_watch || !m_watch->status())
        return tr("不可用：严格模式服务未安装或未运行");
    const auto& status = *m_watch->status();
    QString text;
    // A holding line takes precedence over the allowed or available wording. After that, each
    // problem the service reports is appended on its own line.
    if (const std::optional<QString> holding = StrictStatusText::holdingLine(status, Calendar::current()))
        text = *holding;
    else
        text = status.allowed ? tr("已为此用户开启，下次锁定开始时生效") : tr("可用，尚未为此用户开启");
    for (const QString& problem : status.problems)
        text += u'\n' + tr("未改动：%1").arg(problem);
    return text;
}

void StrictModeSection::refresh()
{
    m_state->setText(stateText());
    // Allow shows only while the service runs and this user is not allowed, and deny shows only
    // when the user is allowed, so at most one button is visible at a time.
    const bool running = m_watch && m_watch->status();
    const bool allowed = running && m_watch->status()->allowed;
    m_allow->setVisible(running && !allowed);
    m_allow->setEnabled(!m_prompt);
    // The service refuses it while a hold runs; the button says so before anyone asks.
    const bool holding = allowed && !m_watch->status()->holds.isEmpty();
    m_deny->setVisible(allowed);
    m_deny->setEnabled(!m_prompt && !holding);
    m_deny->setToolTip(holding ? tr("锁定期间不能关闭严格模式") : QString());
}

void StrictModeSection::askAdministrator(const QString& verb)
{
    // Ignores a second click while a prompt is running, and does nothing without a user name,
    // because the command needs one as its last argument.
    if (m_prompt || m_userName.isEmpty())
        return;
    // Only "allow" selects the wording for turning strict mode on; any other verb is reported as
    // turning it off.
    const bool allowing = verb == QStringLiteral("allow");
    m_prompt = new QProcess(this);
    m_prompt->setProgram(QStringLiteral("pkexec"));
    m_prompt->setArguments({QStringLiteral("tarnwallctl"), QStringLiteral("strict"), verb, m_userName});
    connect(m_prompt, &QProcess::finished, this, [this, allowing](int exitCode, QProcess::ExitStatus exitStatus) {
        // Success needs both a normal exit and exit code 0. A cancelled prompt or a failing
        // tarnwallctl gets the failure text, with whatever it wrote to standard error appended.
        const bool done = exitStatus == QProcess::NormalExit && exitCode == 0;
        const QString error = QString::fromLocal8Bit(m_prompt->readAllStandardError()).trimmed();
        if (allowing)
            m_message->setText(done ? tr("已开启，几秒后生效") : tr("没有开启（管理员提示被取消或失败）：%1").arg(error));
        else
            m_message->setText(done ? tr("已关闭") : tr("没有关闭（管理员提示被取消或失败）：%1").arg(error));
        m_message->setVisible(true);
        m_prompt->deleteLater();
        refresh();
    });
    connect(m_prompt, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only FailedToStart is handled here, because finished does not follow in that case; a
        // crash still arrives through the finished handler with CrashExit.
        if (error != QProcess::FailedToStart)
            return;
        m_message->setText(tr("无法运行 pkexec"));
        m_message->setVisible(true);
        m_prompt->deleteLater();
        refresh();
    });
    m_prompt->start();
    // Runs right after start, so both buttons are disabled while the prompt is up.
    refresh();
}
