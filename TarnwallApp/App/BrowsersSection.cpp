/*
 * Shows one row per supported browser that is installed, polling the injected read function every
 * kRefreshIntervalMs and rebuilding rows only when the compared states differ from those shown. A
 * row's button calls connectBrowser. Chromium-family browsers connect directly. Firefox goes
 * through a question box, then setUpFirefox, which stages files in a temporary folder and runs the
 * returned administrator command as a QProcess. m_setup and m_staging live for one setup run and
 * are released together by finishSetUp. Clearing m_shown before calling refresh() forces a
 * rebuild.
 */
#include "BrowsersSection.h"

#include "TarnwallApp/Widgets/Theme.h"

#include "Browsers/FirefoxSystemSetup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {
// Only name, connection, set-up and private-window fields count, so other differences do not
// rebuild the rows; lists of different length are unequal.
bool sameStates(const QList<BrowserState>& a, const QList<BrowserState>& b)
{
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const BrowserState& x, const BrowserState& y) {
            return x.browser.name == y.browser.name && x.connection == y.connection && x.isSetUp == y.isSetUp &&
                   x.privateWindowsAllowed == y.privateWindowsAllowed;
        });
}
} // namespace

BrowsersSection::BrowsersSection(BrowserConnections connections, QWidget* parent)
    : QFrame(parent), m_connections(std::move(connections))
{
    setObjectName(QStringLiteral("browsersSection"));
    setStyleSheet(
        QStringLiteral("QFrame#browsersSection { background: rgba(0,0,0,9); border-radius: 10px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(Theme::label(tr("浏览器"), Theme::font(18, QFont::DemiBold), Theme::darkGrey(), this));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    m_message = Theme::label(QString(), Theme::font(13), Theme::secondaryText(), this);
    m_message->setObjectName(QStringLiteral("browsersMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
    QLabel* note =
        Theme::label(tr("连接后重启一次浏览器即可生效。Chromium 系列浏览器无需管理员权限；"
                        "Firefox ESR 需要一次管理员授权（安装了 tarnwall 软件包时已经连接）。"
                        "若要在无痕窗口中也拦截，请在浏览器的扩展程序页面允许 Tarnwall 在无痕模式下运行。"),
                     Theme::font(13), Theme::secondaryText(), this);
    note->setWordWrap(true);
    column->addWidget(note);

    refresh();
    connect(&m_timer, &QTimer::timeout, this, &BrowsersSection::refresh);
    m_timer.start(kRefreshIntervalMs);
}

void BrowsersSection::refresh()
{
    QList<BrowserState> states;
    // A missing read function is treated as no browsers found.
    const QList<BrowserState> all = m_connections.read ? m_connections.read() : QList<BrowserState>();
    for (const BrowserState& state : all) {
        if (state.connection != BrowserState::Connection::NotInstalled)
            states.append(state);
    }
    // An empty m_shown always falls through to a rebuild; callers clear it to force one.
    if (!m_shown.isEmpty() && sameStates(states, m_shown))
        return;
    m_shown = states;

    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // Taken out at once, deleted later: the button that asked for this may still be
        // inside its click.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    if (states.isEmpty()) {
        QLabel* none = Theme::label(
            tr("没有找到支持的浏览器（Chromium、Google Chrome、Microsoft Edge、Brave、Opera、Firefox ESR）"),
            Theme::font(14), Theme::secondaryText(), this);
        none->setObjectName(QStringLiteral("browsersNone"));
        none->setWordWrap(true);
        m_rows->addWidget(none);
        return;
    }
    for (const BrowserState& state : std::as_const(states)) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* name =
            Theme::label(state.browser.displayName, Theme::font(14, QFont::DemiBold), Theme::darkGrey(), row);
        name->setMinimumWidth(130);
        QLabel* words = Theme::label(state.description(), Theme::font(14), Theme::secondaryText(), row);
        words->setObjectName(QStringLiteral("browserState_") + state.browser.name);
        words->setWordWrap(true);
        // A connected browser's button reads as connected, a new one as connect.
        auto* button = new QPushButton(state.isSetUp ? tr("已连接") : tr("连接"), row);
        button->setObjectName(QStringLiteral("browserConnect_") + state.browser.name);
        button->setAutoDefault(false);
        button->setMinimumHeight(28);
        // Connecting again changes nothing once the files are there, and the browser will not
        // reinstall an extension the user removed.
        button->setEnabled(!state.isSetUp);
        // Copied into the lambda by value because `states` ends with this call while the button
        // lives on.
        const SupportedBrowser browser = state.browser;
        connect(button, &QPushButton::clicked, this, [this, browser] { connectBrowser(browser); });
        line->addWidget(name);
        line->addWidget(words, 1);
        line->addWidget(button);
        m_rows->addWidget(row);
    }
}

void BrowsersSection::connectBrowser(const SupportedBrowser& browser)
{
    // Firefox-family browsers never use connect; they always go through the administrator
    // question.
    if (browser.family == SupportedBrowser::Family::Firefox) {
        askToSetUpFirefox();
        return;
    }
    const Result<void> connected =
        m_connections.connect ? m_connections.connect(browser) : Result<void>::failure(tr("不可用"));
    m_message->setText(connected ? tr("%1 已连接，重启一次浏览器后生效。").arg(browser.displayName)
                                 : tr("%1 连接失败：%2").arg(browser.displayName, connected.error()));
    m_message->show();
    // Forces a rebuild so the row shows its new state at once instead of at the next timer tick.
    m_shown.clear();
    refresh();
}

void BrowsersSection::say(const QString& text)
{
    m_message->setText(text);
    m_message->show();
}

void BrowsersSection::askToSetUpFirefox()
{
    // While a setup process is running, further requests are ignored; the QPointer reads null once
    // the process object is gone.
    if (m_setup)
        return;
    auto* question = new QMessageBox(QMessageBox::Question, tr("连接 Firefox ESR"),
                                     FirefoxSystemSetup::explanation(), QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("firefoxSetupQuestion"));
    question->addButton(tr("取消"), QMessageBox::RejectRole);
    QPushButton* proceed = question->addButton(tr("继续"), QMessageBox::AcceptRole);
    question->setDefaultButton(proceed);
    // The box deletes itself when closed, and open() returns at once; the answer arrives through
    // buttonClicked.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    connect(question, &QMessageBox::buttonClicked, this, [this, proceed](QAbstractButton* clicked) {
        if (clicked == proceed)
            setUpFirefox();
    });
    question->open();
}

void BrowsersSection::setUpFirefox()
{
    // A new staging folder for each attempt. It has to outlive the process that copies from it,
    // and it is dropped on failure or in finishSetUp.
    m_staging = std::make_unique<QTemporaryDir>();
    const Result<QStringList> command =
        !m_staging->isValid()          ? Result<QStringList>::failure(m_staging->errorString())
        : m_connections.prepareFirefox ? m_connections.prepareFirefox(m_staging->path())
                                       : Result<QStringList>::failure(tr("不可用"));
    // An empty command counts as failure, since the first element is needed as the program to
    // start.
    if (!command || command->isEmpty()) {
        // A success with an empty command shows the unavailable text; a failure shows its own
        // error.
        say(tr("Firefox ESR 连接失败：%1").arg(command ? tr("不可用") : command.error()));
        m_staging.reset();
        return;
    }
    // Asynchronous: the administrator prompt may stay open for a while, the window must not wait.
    m_setup = new QProcess(this);
    // Merged channels let readAll collect both standard output and error for the failure message.
    m_setup->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_setup, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        const QString output = QString::fromLocal8Bit(m_setup->readAll()).trimmed();
        // pkexec ends with 126 when the prompt was dismissed and 127 when it was refused.
        if (status == QProcess::NormalExit && exitCode == 0)
            say(tr("Firefox ESR 已连接，重启一次 Firefox 后生效。"));
        else if (status == QProcess::NormalExit && (exitCode == 126 || exitCode == 127))
            say(tr("已取消：没有得到管理员授权，什么都没有改变。"));
        else
            say(tr("Firefox ESR 连接失败：%1").arg(output));
        finishSetUp();
        m_shown.clear();
        refresh();
    });
    // Only FailedToStart is handled here, because in that case finished is not emitted; other
    // errors are left to the finished handler.
    connect(m_setup, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        say(tr("Firefox ESR 连接失败：无法运行 %1（需要 pkexec）").arg(m_setup->program()));
        finishSetUp();
    });
    say(tr("正在等待管理员授权……"));
    // The first element is the program and the rest are its arguments. For example, a
    // three-element command starts the first with the other two as arguments.
    m_setup->start(command->first(), command->mid(1));
}

void BrowsersSection::finishSetUp()
{
    // Cleared at once, not when the deferred delete runs: the user may ask again straight away.
    std::exchange(m_setup, nullptr)->deleteLater();
    // The staging folder is removed only after the process has ended or failed to start.
    m_staging.reset();
}
