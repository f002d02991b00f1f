/*
 * Builds a fixed-size dialog that asks for one domain to block, with a title, a hint, a line edit
 * and a cancel/add button pair. The add button is the default button but stays disabled until the
 * trimmed text has something in it, so pressing Enter on a blank or spaces-only field cannot
 * accept. draftDomain returns the text exactly as typed, without trimming it.
 */
#include "AddSitePrompt.h"

#include "TarnwallApp/Widgets/Theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddSitePrompt::AddSitePrompt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("addSitePrompt"));
    setWindowTitle(tr("添加网站"));

    auto* title = new QLabel(tr("添加网站"), this);
    title->setFont(Theme::font(17, QFont::DemiBold));
    auto* message = new QLabel(tr("输入要屏蔽的网站域名。"), this);
    message->setFont(Theme::font(13));
    message->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::secondaryText()));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("addSiteField"));
    m_field->setPlaceholderText(tr("例如 youtube.com"));
    m_field->setMinimumWidth(300);
    m_field->setMinimumHeight(30);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("addSiteCancelButton"));
    m_addButton = buttons->addButton(tr("添加"), QDialogButtonBox::AcceptRole);
    m_addButton->setObjectName(QStringLiteral("addSiteAddButton"));
    m_addButton->setDefault(true);
    // It starts disabled because the field starts empty and textChanged has not fired yet.
    m_addButton->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_addButton->setEnabled(!text.trimmed().isEmpty()); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);
    column->addWidget(title);
    column->addWidget(message);
    column->addSpacing(4);
    column->addWidget(m_field);
    column->addSpacing(6);
    column->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

QString AddSitePrompt::draftDomain() const
{
    return m_field->text();
}
