#pragma once

#include "Shared/DesktopEntry.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class ApplicationIcons;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Chooses one of the applications installed for this user, as a menu lists them, with their
// icons and a search field. An application that cannot be blocked stays in the list, and
// choosing it says why in one line instead of enabling "添加".
class ApplicationPicker : public QDialog
{
    Q_OBJECT

public:
    // `blockedIDs`: desktop file ids already blocked, shown as such.
    ApplicationPicker(QList<DesktopEntry> entries, ApplicationIcons& icons, const QStringList& blockedIDs,
                      QWidget* parent = nullptr);

    // The entry chosen when the dialog was accepted.
    std::optional<DesktopEntry> chosenEntry() const;

    QLineEdit* searchField() const { return m_search; }
    QListWidget* choices() const { return m_choices; }
    QLabel* reasonLabel() const { return m_reason; }
    QPushButton* addButton() const { return m_addButton; }

private:
    void filter(const QString& text);
    void choiceChanged();

    QList<DesktopEntry> m_entries;
    // Per entry: why it cannot be added; empty when it can.
    QStringList m_refusals;
    QLineEdit* m_search = nullptr;
    QListWidget* m_choices = nullptr;
    QLabel* m_reason = nullptr;
    QPushButton* m_addButton = nullptr;
};
