/*
 * Builds the tray menu once with a fixed set of actions, then only rewrites their texts, enabled
 * state and visibility. refresh fills the status, unreachable-browser and rule lines from
 * AppViewModel on every snapshot or clock change. The toggle and pause actions hand off to a
 * BlockingSwitch, which is given the password prompt. The strict-mode and open-door lines change
 * only through their setters, never in refresh. Rule and open-door slots are preallocated, so
 * longer lists are cut to the first kMaximumRuleLines or kMaximumOpenDoorLines entries.
 */
#include "MenuBarContent.h"

#include "BlockingSwitch.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TarnwallApp/Widgets/Theme.h"

namespace {
constexpr int kMenuWidth = 280;
} // namespace

MenuBarContent::MenuBarContent(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, QWidget* parent)
    : QMenu(parent), m_viewModel(viewModel), m_switch(new BlockingSwitch(viewModel, passwordPrompt, this))
{
    setObjectName(QStringLiteral("menuBarContent"));
    setTitle(QStringLiteral("Tarnwall"));
    setMinimumWidth(kMenuWidth);
    setToolTipsVisible(true);

    // Disabled actions act as read-only text lines; refresh fills in their text.
    m_statusTitle = addAction(QString());
    m_statusTitle->setObjectName(QStringLiteral("statusTitleAction"));
    m_statusTitle->setEnabled(false);
    m_statusTitle->setFont(Theme::font(15, QFont::DemiBold));
    m_statusSubtitle = addAction(QString());
    m_statusSubtitle->setObjectName(QStringLiteral("statusSubtitleAction"));
    m_statusSubtitle->setEnabled(false);
    m_statusSubtitle->setFont(Theme::font(13));
    m_unreachable = addAction(QString());
    m_unreachable->setObjectName(QStringLiteral("unreachableBrowsersAction"));
    m_unreachable->setEnabled(false);
    m_unreachable->setFont(Theme::font(13));
    m_strictMode = addAction(QString());
    m_strictMode->setObjectName(QStringLiteral("strictModeAction"));
    m_strictMode->setEnabled(false);
    m_strictMode->setFont(Theme::font(13));
    m_strictMode->setVisible(false);
    // Slots are created hidden up front, so the menu's action list never grows or shrinks;
    // setOpenDoorsLines shows one slot per given line.
    for (int i = 0; i < kMaximumOpenDoorLines; ++i) {
        QAction* door = addAction(QString());
        door->setObjectName(QStringLiteral("openDoorAction") + QString::number(i));
        door->setEnabled(false);
        door->setFont(Theme::font(13));
        door->setVisible(false);
        m_openDoors.append(door);
    }
    addSeparator();

    m_toggle = addAction(QString());
    m_toggle->setObjectName(QStringLiteral("toggleAction"));
    connect(m_toggle, &QAction::triggered, m_switch, &BlockingSwitch::toggle);
    m_pause = addAction(tr("暂停 15 分钟"));
    m_pause->setObjectName(QStringLiteral("pauseAction"));
    connect(m_pause, &QAction::triggered, m_switch, &BlockingSwitch::pause);
    m_rulesSeparator = addSeparator();

    // With eight rules in force only the first five domains appear; with two rules, the other
    // three slots are hidden.
    for (int i = 0; i < kMaximumRuleLines; ++i) {
        QAction* rule = addAction(QString());
        rule->setObjectName(QStringLiteral("ruleAction") + QString::number(i));
        // Plain lines: nothing happens on a click.
        rule->setEnabled(false);
        m_rules.append(rule);
    }

    addSeparator();
    m_openWindow = addAction(tr("打开 Tarnwall"));
    m_openWindow->setObjectName(QStringLiteral("openWindowAction"));
    connect(m_openWindow, &QAction::triggered, this, &MenuBarContent::openWindowRequested);
    m_quit = addAction(tr("退出 Tarnwall"));
    m_quit->setObjectName(QStringLiteral("quitAction"));
    connect(m_quit, &QAction::triggered, this, &MenuBarContent::quitRequested);

    // Both signals lead to the same full refresh; the direct call fills the lines before the menu
    // is first shown.
    connect(&m_viewModel, &AppViewModel::snapshotChanged, this, &MenuBarContent::refresh);
    connect(&m_viewModel, &AppViewModel::nowChanged, this, &MenuBarContent::refresh);
    refresh();
}

void MenuBarContent::setStrictModeLine(const QString& line)
{
    m_strictMode->setText(line);
    m_strictMode->setVisible(!line.isEmpty());
}

void MenuBarContent::setOpenDoorsLines(const QStringList& lines)
{
    for (int i = 0; i < kMaximumOpenDoorLines; ++i) {
        // With lines {a} and two slots, slot 0 shows a and slot 1 is emptied and hidden; entries
        // past the second are dropped.
        m_openDoors[i]->setText(i < lines.size() ? lines[i] : QString());
        m_openDoors[i]->setVisible(i < lines.size());
    }
}

QList<QAction*> MenuBarContent::visibleRuleActions() const
{
    QList<QAction*> visible;
    for (QAction* rule : m_rules) {
        if (rule->isVisible())
            visible.append(rule);
    }
    return visible;
}

void MenuBarContent::refresh()
{
    m_statusTitle->setText(m_viewModel.statusTitle());
    m_statusSubtitle->setText(m_viewModel.statusSubtitle());

    // Text, availability and refusal reason all come from BlockingSwitch; the reason appears as
    // the tooltip of the disabled action, since tooltips were turned on above.
    m_toggle->setText(m_switch->toggleText());
    m_toggle->setEnabled(m_switch->canToggle());
    m_toggle->setToolTip(m_switch->toggleRefusal());

    // A browser without a localized name gets a generic word, and removeDuplicates then merges
    // several unnamed or same-named instances into one entry.
    QStringList unreachable;
    for (const RunningApplication& browser : m_viewModel.unreachableBrowsers())
        unreachable.append(browser.localizedName.value_or(tr("浏览器")));
    unreachable.removeDuplicates();
    // The list's separator is a word of the language too.
    m_unreachable->setText(tr("无法拦截：%1").arg(unreachable.join(tr("、"))));
    // The text is set even for an empty list; the line is simply hidden when every browser can be
    // reached.
    m_unreachable->setVisible(!unreachable.isEmpty());

    // Taken once so that the loop indexes one stable list.
    const QList<BlockedSite> rules = m_viewModel.effectiveBlockedSites();
    for (int i = 0; i < kMaximumRuleLines; ++i) {
        const bool used = i < rules.size();
        m_rules[i]->setText(used ? rules[i].domain : QString());
        m_rules[i]->setVisible(used);
    }
}
