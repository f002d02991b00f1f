/*
 * Builds the settings dialog as a fixed-width sheet: a header with the done button above a
 * scrolling column of framed sections. Each section has a refresh method that reads its stored
 * value back into the widgets with signals blocked, so only real user edits write anything. The
 * slider writes hours to CancelDelaySetting, the switch writes 1 or 0 to user defaults, and the
 * password buttons go through PasswordStore and report on a status line. setLockActive reruns the
 * refreshes that disable editing while a lock runs.
 */
#include "AppSettingsView.h"

#include "BrowsersSection.h"
#include "StrictModeSection.h"
#include "CancelDelaySetting.h"
#include "PasswordStore.h"
#include "Platform/UserDefaults.h"
#include "Shared/UserDefaultsKeys.h"
#include "TarnwallApp/Widgets/Theme.h"
#include "TarnwallApp/Widgets/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kWidth = 620;
constexpr int kMinimumHeight = 560;
constexpr int kIdealHeight = 680;
// This is the slider's upper end in minutes, two hours. A stored delay above it puts the slider at
// its end, while the label still shows the stored value.
constexpr int kMaximumDelayMinutes = 120;
// This is counted in user-perceived characters by perceivedLength, not in UTF-16 units.
constexpr int kMinimumPasswordLength = 4;

QLabel* makeNote(const QString& text, QWidget* parent)
{
    QLabel* note = Theme::label(text, Theme::font(13), Theme::secondaryText(), parent);
    note->setWordWrap(true);
    return note;
}

// Each frame is styled through its own object name. QLabel is also a QFrame, so a bare QFrame
// selector would paint the section's labels as well.
QWidget* makeSection(QWidget* parent, const QString& objectName)
{
    auto* section = new QFrame(parent);
    section->setObjectName(objectName);
    section->setStyleSheet(QStringLiteral("QFrame#") + objectName +
                           QStringLiteral(" { background: rgba(0,0,0,9); border-radius: 10px; }"));
    return section;
}

// The placeholder doubles as the accessible name, so screen readers still have a name for the
// field once it holds masked text.
QLineEdit* makeSecureField(const QString& objectName, const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setMinimumHeight(32);
    // The CJK faces draw the mask character full-width; a Latin face keeps it compact.
    QFont font = field->font();
    QStringList families{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
    families += Theme::interfaceFamilies();
    font.setFamilies(families);
    field->setFont(font);
    return field;
}

// User-perceived characters, so that four Chinese characters or four emoji count as four.
int perceivedLength(const QString& text)
{
    // Each boundary found after position 0 closes one grapheme cluster. An empty string gives 0,
    // "ab" gives 2, and "e" followed by a combining acute accent gives 1, although it is 2 UTF-16
    // units.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

int delayMinutes(double hours)
{
    // This rounds to the nearest minute so that floating-point error cannot drop a minute. For
    // example, 0.25 h gives 15, and 1.2499999 h gives 74.999994, which rounds to 75.
    return int(std::llround(hours * 60));
}
} // namespace

AppSettingsView::AppSettingsView(CancelDelaySetting& cancelUnlockDelayHours, bool isLockActive,
                                 BrowserConnections browsers, PasswordStore& passwordStore,
                                 UserDefaults& userDefaults, QWidget* parent)
    : QDialog(parent), m_cancelUnlockDelayHours(cancelUnlockDelayHours), m_isLockActive(isLockActive),
      m_passwordStore(passwordStore), m_userDefaults(userDefaults)
{
    setObjectName(QStringLiteral("settingsSheet"));
    setWindowTitle(tr("Tarnwall 设置"));
    setFixedWidth(kWidth);
    setMinimumHeight(kMinimumHeight);
    // The width is fixed. The height starts at 680 and is grown only by fitHeightToContent, never
    // shrunk by it.
    resize(kWidth, kIdealHeight);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::windowBackground());
    setPalette(background);

    auto* title = new QLabel(tr("Tarnwall 设置"), this);
    title->setFont(Theme::font(26, QFont::DemiBold));
    auto* done = new QPushButton(tr("完成"), this);
    done->setObjectName(QStringLiteral("settingsDoneButton"));
    done->setDefault(true);
    done->setMinimumSize(72, 30);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(done);

    // This widget has no parent here; setWidget on the scroll area below takes ownership of it.
    m_sections = new QWidget;
    m_sections->setObjectName(QStringLiteral("settingsSections"));
    m_sections->setStyleSheet(QStringLiteral("QWidget#settingsSections { background: transparent; }"));
    auto* column = new QVBoxLayout(m_sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeCancelDelaySection());
    column->addWidget(makeBrowserClosingSection());
    column->addWidget(makePasswordSection());
    column->addWidget(new BrowsersSection(std::move(browsers), m_sections));
    column->addWidget(makeAgentSection());
    column->addStretch();

    auto* scroll = new QScrollArea(this);
    // A resizable widget makes the column follow the viewport's width, so wrapped notes reflow
    // instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_sections);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(18);
    layout->addWidget(m_header);
    layout->addWidget(scroll, 1);

    // Later changes to the delay, from here or elsewhere, redraw the label and the slider through
    // this connection.
    connect(&m_cancelUnlockDelayHours, &CancelDelaySetting::changed, this,
            &AppSettingsView::refreshCancelDelay);
    // The refreshes fill in every note and label before fitHeightToContent measures the column, so
    // the measured height includes the final texts.
    refreshCancelDelay();
    refreshBrowserClosing();
    refreshPasswordSection();
    fitHeightToContent();
}

void AppSettingsView::fitHeightToContent()
{
    // Taller than the usual height when the sections need it and the screen has room; the
    // column scrolls otherwise.
    const QMargins margins = layout()->contentsMargins();
    // With the 24-pixel side margins this is 620 − 24 − 24 = 572.
    const int sectionsWidth = kWidth - margins.left() - margins.right();
    // The scroll area scrolls as soon as its column is below its minimum height, which wrapped
    // notes reckon generously.
    const int sectionsHeight =
        std::max(m_sections->heightForWidth(sectionsWidth), m_sections->minimumSizeHint().height());
    const int wanted = margins.top() + margins.bottom() + m_header->sizeHint().height() +
                       layout()->spacing() + sectionsHeight;
    // Suppose the screen has 900 available pixels: the cap is max(560, 860) = 860. Content wanting
    // 750 gets 750, and content wanting 1000 gets 860 and scrolls. It never goes below 680.
    int height = std::max(kIdealHeight, wanted);
    if (const QScreen* screen = this->screen())
        height = std::min(height, std::max(kMinimumHeight, screen->availableGeometry().height() - 40));
    // The sheet only grows. A smaller result leaves a taller sheet, from the user or an earlier
    // call, as it is.
    if (height > this->height())
        resize(kWidth, height);
}

QString AppSettingsView::delayText(double hours)
{
    const int minutes = delayMinutes(hours);
    // Values under half a minute round to 0 and read 立即.
    if (minutes == 0)
        return tr("立即");
    // 0.5 h is 30 minutes and reads "30 分钟".
    if (minutes < 60)
        return tr("%n 分钟", nullptr, minutes);
    if (minutes % 60 == 0)
        return tr("%n 小时", nullptr, minutes / 60);
    // 1.25 h is 75 minutes, which is not a whole hour, so it reads "1 小时 15 分钟".
    return tr("%1 小时 %2 分钟").arg(minutes / 60).arg(minutes % 60);
}

void AppSettingsView::addStrictModeSection(StrictStatusWatch* watch, const QString& userName)
{
    // This relies on the last two items being the agent section and the stretch. A second call
    // inserts after the first strict section, still ahead of the agent.
    auto* column = qobject_cast<QVBoxLayout*>(m_sections->layout());
    // Before the agent's section and the closing stretch.
    column->insertWidget(column->count() - 2, new StrictModeSection(watch, userName, m_sections));
}

QWidget* AppSettingsView::makeCancelDelaySection()
{
    QWidget* section = makeSection(this, QStringLiteral("cancelDelaySection"));
    QLabel* heading =
        Theme::label(tr("取消锁定等待时间"), Theme::font(18, QFont::DemiBold), Theme::darkGrey(), section);
    m_delayValue =
        Theme::label(QString(), Theme::digitsFont(18, QFont::Medium), Theme::tarnwallTeal(), section);
    m_delayValue->setObjectName(QStringLiteral("cancelDelayValue"));

    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(heading, 0, Qt::AlignBaseline);
    headingRow->addStretch();
    headingRow->addWidget(m_delayValue, 0, Qt::AlignBaseline);

    m_delaySlider = new QSlider(Qt::Horizontal, section);
    m_delaySlider->setObjectName(QStringLiteral("cancelDelaySlider"));
    m_delaySlider->setAccessibleName(tr("取消锁定等待时间"));
    // One step is one minute.
    m_delaySlider->setRange(0, kMaximumDelayMinutes);
    m_delaySlider->setSingleStep(1);
    // One page step, from Page Up/Down or a click on the groove, is 15 minutes.
    m_delaySlider->setPageStep(15);
    const QString teal = Theme::css(Theme::tarnwallTeal());
    m_delaySlider->setStyleSheet(
        QStringLiteral(
            "QSlider::groove:horizontal { height: 4px; background: rgba(0,0,0,36); border-radius: 2px; }"
            "QSlider::sub-page:horizontal { background: ") +
        teal +
        QStringLiteral("; border-radius: 2px; }"
                       "QSlider::sub-page:horizontal:disabled { background: rgba(89,168,171,110); }"
                       "QSlider::handle:horizontal { background: white; border: 1px solid rgba(0,0,0,50);"
                       " width: 18px; height: 18px; margin: -8px 0; border-radius: 9px; }"));
    // The slider value is converted to hours, for example 90 → 1.5. It is written on every move
    // while dragging. The label only follows through the setting's changed signal, connected in
    // the constructor.
    connect(m_delaySlider, &QSlider::valueChanged, this,
            [this](int minutes) { m_cancelUnlockDelayHours.setHours(minutes / 60.0); });

    m_delayNote = makeNote(QString(), section);
    m_delayNote->setObjectName(QStringLiteral("cancelDelayNote"));

    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addLayout(headingRow);
    column->addWidget(m_delaySlider);
    column->addWidget(m_delayNote);
    return section;
}

QWidget* AppSettingsView::makePasswordSection()
{
    QWidget* section = makeSection(this, QStringLiteral("passwordSection"));
    QLabel* heading = Theme::label(tr("设置密码", "heading: the password that guards the settings"),
                                   Theme::font(18, QFont::DemiBold), Theme::darkGrey(), section);
    m_passwordState = new QLabel(section);
    m_passwordState->setObjectName(QStringLiteral("passwordState"));
    m_passwordState->setFont(Theme::font(16, QFont::Medium));

    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(heading);
    headingRow->addStretch();
    headingRow->addWidget(m_passwordState);

    m_currentPassword = makeSecureField(QStringLiteral("currentPasswordField"), tr("当前密码"), section);
    m_newPassword = makeSecureField(QStringLiteral("newPasswordField"), tr("密码"), section);
    m_confirmPassword = makeSecureField(QStringLiteral("confirmPasswordField"), tr("确认密码"), section);

    m_saveButton = new QPushButton(section);
    m_saveButton->setObjectName(QStringLiteral("savePasswordButton"));
    m_saveButton->setAutoDefault(false);
    m_saveButton->setMinimumHeight(30);
    m_removeButton = new QPushButton(tr("移除密码"), section);
    m_removeButton->setObjectName(QStringLiteral("removePasswordButton"));
    m_removeButton->setAutoDefault(false);
    m_removeButton->setMinimumHeight(30);
    m_removeButton->setStyleSheet(QStringLiteral("QPushButton:enabled { color: ") +
                                  Theme::css(Theme::errorRed()) + QStringLiteral("; }"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch();

    m_statusLabel = new QLabel(section);
    m_statusLabel->setObjectName(QStringLiteral("passwordStatusMessage"));
    m_statusLabel->setFont(Theme::font(13));
    m_statusLabel->setWordWrap(true);

    QLabel* note = makeNote(tr("设置后，取消锁定、暂停/关闭屏蔽和退出软件都需要输入密码。"), section);

    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addLayout(headingRow);
    column->addWidget(m_currentPassword);
    column->addWidget(m_newPassword);
    column->addWidget(m_confirmPassword);
    column->addLayout(buttons);
    column->addWidget(m_statusLabel);
    column->addWidget(note);

    for (QLineEdit* field : {m_currentPassword, m_newPassword, m_confirmPassword})
        connect(field, &QLineEdit::textChanged, this, &AppSettingsView::refreshPasswordSection);
    connect(m_saveButton, &QPushButton::clicked, this, &AppSettingsView::savePassword);
    connect(m_removeButton, &QPushButton::clicked, this, &AppSettingsView::removePassword);
    return section;
}

QWidget* AppSettingsView::makeAgentSection()
{
    m_agentSection = makeSection(this, QStringLiteral("agentSection"));
    m_agentStatus = Theme::label(QString(), Theme::font(15), Theme::darkGrey(), m_agentSection);
    m_agentStatus->setObjectName(QStringLiteral("agentStatusLabel"));
    m_agentStatus->setWordWrap(true);
    auto* column = new QVBoxLayout(m_agentSection);
    column->setContentsMargins(18, 14, 18, 14);
    column->addWidget(m_agentStatus);
    // Shown once someone tells the sheet how the agent runs.
    m_agentSection->hide();
    return m_agentSection;
}

void AppSettingsView::setAgentStatus(const QString& text)
{
    // Only a repeat of the same text while the section is already shown is skipped. A first call,
    // even with an empty text, still shows the section.
    if (text == m_agentStatus->text() && m_agentSection->isVisibleTo(this))
        return;
    m_agentStatus->setText(text);
    m_agentSection->show();
}

QString AppSettingsView::agentStatus() const
{
    // isVisibleTo asks about visibility relative to the sheet, so the answer holds even while the
    // sheet itself is hidden.
    return m_agentSection->isVisibleTo(this) ? m_agentStatus->text() : QString();
}

void AppSettingsView::setLockActive(bool isLockActive)
{
    // An unchanged state returns early, so repeated redraws from the main window do not re-read
    // the settings.
    if (isLockActive == m_isLockActive)
        return;
    m_isLockActive = isLockActive;
    refreshCancelDelay();
    refreshBrowserClosing();
}

QWidget* AppSettingsView::makeBrowserClosingSection()
{
    QWidget* section = makeSection(this, QStringLiteral("browserClosingSection"));
    QLabel* heading = Theme::label(tr("关闭无法拦截的浏览器"), Theme::font(18, QFont::DemiBold),
                                   Theme::darkGrey(), section);
    m_closingSwitch = new ToggleSwitch(section);
    m_closingSwitch->setObjectName(QStringLiteral("browserClosingSwitch"));
    m_closingSwitch->setAccessibleName(tr("锁定之外也关闭无法拦截的浏览器"));
    connect(m_closingSwitch, &ToggleSwitch::toggled, this, [this](bool closes) {
        // The agent's loader treats a missing value or any nonzero value as on, so writing 1 or 0
        // is enough.
        m_userDefaults.setNumber(UserDefaultsKeys::ClosesUnreachableBrowsersOutsideLocks, closes ? 1 : 0);
    });

    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(heading);
    headingRow->addStretch();
    headingRow->addWidget(m_closingSwitch);

    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addLayout(headingRow);
    column->addWidget(makeNote(tr("Tarnwall 无法连接的浏览器会在通知 10 秒后关闭，下次打开时恢复标签页。"
                                  "锁定期间总会关闭；关掉此开关后，锁定之外只通知、不关闭。"),
                               section));
    return section;
}

void AppSettingsView::refreshBrowserClosing()
{
    const std::optional<double> stored =
        m_userDefaults.number(UserDefaultsKeys::ClosesUnreachableBrowsersOutsideLocks);
    {
        const QSignalBlocker blocker(m_closingSwitch);
        // A missing key shows as on, matching how the agent reads it.
        m_closingSwitch->setChecked(!stored || *stored != 0);
    }
    // Like the other settings, it cannot be changed while a lock runs.
    m_closingSwitch->setEnabled(!m_isLockActive);
}

void AppSettingsView::refreshCancelDelay()
{
    const double hours = m_cancelUnlockDelayHours.hours();
    m_delayValue->setText(delayText(hours));
    {
        // Showing the stored value is not an edit.
        const QSignalBlocker blocker(m_delaySlider);
        // The slider is clamped to 0…120, so a hand-edited 3 hours sits at the slider's end while
        // the label above reads "3 小时".
        m_delaySlider->setValue(std::clamp(delayMinutes(hours), 0, kMaximumDelayMinutes));
    }
    m_delaySlider->setEnabled(!m_isLockActive);
    if (m_isLockActive) {
        m_delayNote->setText(tr("锁定进行中，当前等待时间暂时不能修改。解锁后才可调整。"));
        m_delayNote->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::warningOrange()));
    } else {
        m_delayNote->setText(
            tr("锁定中点击暂停后，会弹出等待窗并倒计时，到时后才会解除。设为 0 表示立即解除。"));
        m_delayNote->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::secondaryText()));
    }
}

void AppSettingsView::refreshPasswordSection()
{
    // The stored password cannot be observed, so it is asked again on every redraw.
    const bool isSet = m_passwordStore.isPasswordSet();
    m_passwordState->setText(isSet ? tr("已启用") : tr("未设置"));
    m_passwordState->setStyleSheet(QStringLiteral("color: ") +
                                   Theme::css(isSet ? Theme::tarnwallTeal() : Theme::secondaryText()));
    // The current-password field appears only once a password exists. Saving then also needs it
    // filled in, besides the new and confirm fields.
    m_currentPassword->setVisible(isSet);
    m_newPassword->setPlaceholderText(isSet ? tr("新密码") : tr("密码"));
    m_newPassword->setAccessibleName(m_newPassword->placeholderText());
    m_saveButton->setText(isSet ? tr("更新密码") : tr("设置密码"));
    m_saveButton->setEnabled(!m_newPassword->text().isEmpty() && !m_confirmPassword->text().isEmpty() &&
                             (!isSet || !m_currentPassword->text().isEmpty()));
    m_removeButton->setVisible(isSet);
    // Removing only needs the current password filled in. The button is hidden anyway while no
    // password is set.
    m_removeButton->setEnabled(!m_currentPassword->text().isEmpty());

    // The last message stays through later redraws, including typing, until setPasswordStatus
    // replaces it.
    m_statusLabel->setText(m_passwordStatusMessage);
    m_statusLabel->setVisible(!m_passwordStatusMessage.isEmpty());
    m_statusLabel->setStyleSheet(QStringLiteral("color: ") + Theme::css(m_isPasswordStatusError
                                                                            ? Theme::errorRed()
                                                                            : Theme::tarnwallTeal()));
}

void AppSettingsView::setPasswordStatus(const QString& message, bool isError)
{
    m_passwordStatusMessage = message;
    m_isPasswordStatusError = isError;
    refreshPasswordSection();
    // A new message can wrap onto extra lines, so the height is re-measured.
    fitHeightToContent();
}

void AppSettingsView::clearPasswordFields()
{
    for (QLineEdit* field : {m_currentPassword, m_newPassword, m_confirmPassword}) {
        // With signals blocked, the three clears do not each rerun refreshPasswordSection;
        // setPasswordStatus redraws once afterwards.
        const QSignalBlocker blocker(field);
        field->clear();
    }
}

void AppSettingsView::savePassword()
{
    // Checks run in a fixed order: current password, then length, then match, then storage. For
    // example, "abc" typed twice is rejected for length before the confirmation is compared.
    if (m_passwordStore.isPasswordSet() && !m_passwordStore.verify(m_currentPassword->text())) {
        setPasswordStatus(tr("当前密码不正确。"), true);
        return;
    }
    const QString password = m_newPassword->text();
    if (perceivedLength(password) < kMinimumPasswordLength) {
        setPasswordStatus(tr("密码至少需要 4 个字符。"), true);
        return;
    }
    if (password != m_confirmPassword->text()) {
        setPasswordStatus(tr("两次输入的密码不一致。"), true);
        return;
    }
    // A password that did not reach the settings file must not be reported as saved.
    if (!m_passwordStore.setPassword(password)) {
        setPasswordStatus(tr("密码未能保存，请重试。"), true);
        return;
    }
    clearPasswordFields();
    setPasswordStatus(tr("密码已保存。"), false);
}

void AppSettingsView::removePassword()
{
    // This checks the typed current password whether or not one is stored; the button is only
    // reachable while one is set.
    if (!m_passwordStore.verify(m_currentPassword->text())) {
        setPasswordStatus(tr("当前密码不正确。"), true);
        return;
    }
    m_passwordStore.clearPassword();
    // clearPassword returns nothing, so success is checked by asking isPasswordSet again
    // afterwards.
    if (m_passwordStore.isPasswordSet()) {
        setPasswordStatus(tr("密码未能移除，请重试。"), true);
        return;
    }
    clearPasswordFields();
    setPasswordStatus(tr("密码已移除。"), false);
}
