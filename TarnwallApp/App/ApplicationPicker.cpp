/*
 * Lists every desktop entry with its icon and decides up front whether each one may be added. The
 * constructor fills m_refusals at the same index as m_entries, and each list item stores that
 * index under kEntryIndexRole, so items map to entries whatever the widget shows. filter() hides
 * items by search text. choiceChanged() shows the current item's refusal and enables Add only when
 * there is none. chosenEntry() reads the current item after the dialog has closed.
 */
#include "ApplicationPicker.h"

#include "ApplicationIcons.h"
#include "Shared/ApplicationRules.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Item data role holding the index into m_entries and m_refusals.
constexpr int kEntryIndexRole = Qt::UserRole + 1;
} // namespace

ApplicationPicker::ApplicationPicker(QList<DesktopEntry> entries, ApplicationIcons& icons,
                                     const QStringList& blockedIDs, QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("applicationPicker"));
    setWindowTitle(tr("添加应用"));

    auto* title = new QLabel(tr("添加应用"), this);
    title->setFont(Theme::font(17, QFont::DemiBold));
    auto* message = new QLabel(tr("选择要屏蔽的应用。屏蔽生效时，它会被自动关闭。"), this);
    message->setFont(Theme::font(13));
    message->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::secondaryText()));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("applicationSearch"));
    m_search->setPlaceholderText(tr("搜索应用"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(30);

    m_choices = new QListWidget(this);
    m_choices->setObjectName(QStringLiteral("applicationChoices"));
    m_choices->setIconSize(QSize(28, 28));
    m_choices->setMinimumSize(380, 320);
    m_choices->setUniformItemSizes(true);
    m_choices->setSpacing(1);

    // One timestamp for all entries, so every resolve call judges against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const DesktopEntry& entry = m_entries.at(i);
        QString refusal;
        // The already-blocked check comes first, so ApplicationRules::resolve runs only for
        // entries not yet blocked; its error text becomes the refusal.
        if (blockedIDs.contains(entry.desktopFileID)) {
            refusal = tr("已在屏蔽列表中");
        } else if (const Result<BlockedApplication> resolved = ApplicationRules::resolve(entry, now); !resolved) {
            refusal = resolved.error();
        }
        // Appended for every entry, empty when addable, keeping m_refusals the same length and
        // order as m_entries.
        m_refusals.append(refusal);
        auto* item = new QListWidgetItem(icons.icon(entry.icon), entry.name, m_choices);
        item->setData(kEntryIndexRole, int(i));
        item->setToolTip(entry.desktopFileID);
        // Refused entries stay selectable, only greyed, so choosing one can show its reason.
        if (!refusal.isEmpty())
            item->setForeground(Theme::secondaryText());
    }

    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("applicationPickerReason"));
    m_reason->setFont(Theme::font(12));
    m_reason->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::secondaryText()));
    // One line, as high while empty, so that the dialog does not jump.
    m_reason->setFixedHeight(m_reason->fontMetrics().height());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("applicationPickerCancelButton"));
    m_addButton = buttons->addButton(tr("添加"), QDialogButtonBox::AcceptRole);
    m_addButton->setObjectName(QStringLiteral("applicationPickerAddButton"));
    m_addButton->setDefault(true);
    // Stays disabled until choiceChanged finds a visible, addable current item.
    m_addButton->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_search, &QLineEdit::textChanged, this, &ApplicationPicker::filter);
    connect(m_choices, &QListWidget::currentItemChanged, this, &ApplicationPicker::choiceChanged);
    // Activation accepts only when Add is enabled, so a double-click or Enter on a refused entry
    // does nothing.
    connect(m_choices, &QListWidget::itemActivated, this, [this] {
        if (m_addButton->isEnabled())
            accept();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);
    column->addWidget(title);
    column->addWidget(message);
    column->addWidget(m_search);
    column->addWidget(m_choices, 1);
    column->addWidget(m_reason);
    column->addWidget(buttons);
}

void ApplicationPicker::filter(const QString& text)
{
    // Trimmed, then matched case-insensitively against the name or the desktop file id. For
    // example, "Fire" keeps an entry whose id contains "firefox".
    const QString needle = text.trimmed();
    for (int row = 0; row < m_choices->count(); ++row) {
        QListWidgetItem* item = m_choices->item(row);
        const DesktopEntry& entry = m_entries.at(item->data(kEntryIndexRole).toInt());
        const bool shown = needle.isEmpty() || entry.name.contains(needle, Qt::CaseInsensitive) ||
                           entry.desktopFileID.contains(needle, Qt::CaseInsensitive);
        item->setHidden(!shown);
        // Dropping a hidden current item keeps an entry the user can no longer see from being
        // added.
        if (!shown && item == m_choices->currentItem())
            m_choices->setCurrentItem(nullptr);
    }
    // Runs even when the current item did not change, so the reason line and Add follow the new
    // filter.
    choiceChanged();
}

void ApplicationPicker::choiceChanged()
{
    const QListWidgetItem* item = m_choices->currentItem();
    // No current item, or a hidden one, means an empty reason and a disabled Add.
    const QString refusal = item && !item->isHidden() ? m_refusals.at(item->data(kEntryIndexRole).toInt()) : QString();
    m_reason->setText(refusal);
    m_addButton->setEnabled(item && !item->isHidden() && refusal.isEmpty());
}

std::optional<DesktopEntry> ApplicationPicker::chosenEntry() const
{
    const QListWidgetItem* item = m_choices->currentItem();
    // Nothing is returned unless the dialog was accepted with a visible item current.
    if (result() != QDialog::Accepted || !item || item->isHidden())
        return std::nullopt;
    return m_entries.at(item->data(kEntryIndexRole).toInt());
}
