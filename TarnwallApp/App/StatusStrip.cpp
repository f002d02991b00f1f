/*
 * Builds the strip that stands in for the tray menu inside the main window: a column with a title,
 * a subtitle and two optional lines, then the blocking toggle and the pause button. Clicks on the
 * toggle and the pause button go to a BlockingSwitch, which applies the password rules. refresh
 * redraws the labels, the toggle's state, whether it is enabled, and its help text from the model
 * whenever the model's snapshot or clock changes. The two optional lines are set from outside, and
 * each change recomputes the fixed height.
 */
#include "StatusStrip.h"

#include "BlockingSwitch.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TarnwallApp/Widgets/Theme.h"
#include "TarnwallApp/Widgets/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StatusStrip::StatusStrip(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, QWidget* parent)
    : QFrame(parent), m_viewModel(viewModel), m_switch(new BlockingSwitch(viewModel, passwordPrompt, this))
{
    setObjectName(QStringLiteral("statusStrip"));
    setStyleSheet(Theme::panelStyle(objectName()));
    // This is the base height for the title and the subtitle; fitHeight adds to it while the
    // optional lines show.
    setFixedHeight(56);

    m_title = Theme::label(QString(), Theme::font(15, QFont::DemiBold), Theme::darkGrey(), this);
    m_title->setObjectName(QStringLiteral("statusStripTitle"));
    m_subtitle = Theme::label(QString(), Theme::font(13), Theme::secondaryText(), this);
    m_subtitle->setObjectName(QStringLiteral("statusStripSubtitle"));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(m_title);
    lines->addWidget(m_subtitle);
    m_strictMode = Theme::label(QString(), Theme::font(13), Theme::secondaryText(), this);
    m_strictMode->setObjectName(QStringLiteral("statusStripStrictMode"));
    // Stays hidden until setStrictModeLine gets text, so the strip starts at its two-line height.
    m_strictMode->setVisible(false);
    lines->addWidget(m_strictMode);
    m_openDoors = Theme::label(QString(), Theme::font(13), Theme::secondaryText(), this);
    m_openDoors->setObjectName(QStringLiteral("statusStripOpenDoors"));
    m_openDoors->setVisible(false);
    lines->addWidget(m_openDoors);

    QLabel* switchLabel = Theme::label(tr("屏蔽"), Theme::font(14), Theme::darkGrey(), this);
    m_toggle = new ToggleSwitch(this);
    m_toggle->setObjectName(QStringLiteral("blockingSwitch"));
    switchLabel->setBuddy(m_toggle);
    connect(m_toggle, &ToggleSwitch::clicked, this, [this] {
        // The switch moves when the model does, not on the click: a refused prompt leaves it.
        refresh();
        m_switch->toggle();
    });

    m_pause = new QPushButton(tr("暂停 15 分钟"), this);
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_pause->setAutoDefault(false);
    m_pause->setMinimumHeight(30);
    m_pause->setCursor(Qt::PointingHandCursor);
    connect(m_pause, &QPushButton::clicked, m_switch, &BlockingSwitch::pause);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 16, 0);
    row->setSpacing(12);
    row->addLayout(lines, 1);
    row->addWidget(switchLabel);
    row->addWidget(m_toggle);
    row->addSpacing(8);
    row->addWidget(m_pause);

    connect(&m_viewModel, &AppViewModel::snapshotChanged, this, &StatusStrip::refresh);
    connect(&m_viewModel, &AppViewModel::nowChanged, this, &StatusStrip::refresh);
    // Fills in the labels and the toggle once, because neither signal fires until the model first
    // changes.
    refresh();
}

void StatusStrip::setStrictModeLine(const QString& line)
{
    m_strictMode->setText(line);
    m_strictMode->setVisible(!line.isEmpty());
    fitHeight();
}

void StatusStrip::setOpenDoorsLine(const QString& line)
{
    m_openDoors->setText(line);
    m_openDoors->setVisible(!line.isEmpty());
    fitHeight();
}

// Uses isHidden rather than isVisible, because isVisible is false for every label while the strip
// itself is not yet shown, which would collapse the height. Example: with both lines shown the
// height is 56 + 18 × 2 = 92.
void StatusStrip::fitHeight()
{
    // One more line of text for each of the strict-mode and the open-doors lines shown.
    setFixedHeight(56 + 18 * (int(!m_strictMode->isHidden()) + int(!m_openDoors->isHidden())));
}

void StatusStrip::refresh()
{
    m_title->setText(m_viewModel.statusTitle());
    m_subtitle->setText(m_viewModel.statusSubtitle());

    // Only refresh sets the toggle, and it always mirrors the snapshot's activation.isEnabled.
    m_toggle->setChecked(m_viewModel.snapshot().activation.isEnabled);
    // If the toggle can be used, its help text is BlockingSwitch's toggleText. If it is disabled,
    // the text gives the reason: an active schedule comes first, and otherwise BlockingSwitch's
    // own refusal text.
    const bool canToggle = m_switch->canToggle();
    m_toggle->setEnabled(canToggle);
    // The strip sits in the main window, so a schedule is found on the tab beside it.
    const QString help = canToggle ? m_switch->toggleText()
                         : m_viewModel.activeSchedule().has_value()
                             ? tr("计划锁定中，请到计划页关闭或调整计划")
                             : m_switch->toggleRefusal();
    m_toggle->setToolTip(help);
    // The same text serves as the accessible name, so a screen reader hears either what a click
    // does or why the toggle is disabled.
    m_toggle->setAccessibleName(help);
}
