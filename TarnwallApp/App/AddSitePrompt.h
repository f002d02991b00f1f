#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for one domain to block. "添加" stays disabled while the text is blank; the text is handed
// on as typed, since cleaning it up is the model's job.
class AddSitePrompt : public QDialog
{
    Q_OBJECT

public:
    explicit AddSitePrompt(QWidget* parent = nullptr);

    QString draftDomain() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* addButton() const { return m_addButton; }

private:
    QLineEdit* m_field = nullptr;
    QPushButton* m_addButton = nullptr;
};
