#pragma once

#include <QFrame>
#include <QPointer>
#include <QProcess>

class QLabel;
class QPushButton;
class StrictStatusWatch;

// The settings sheet's strict-mode section: what strict mode does, in plain words, before
// anyone turns it on; whether it is available, allowed for this user and holding; and the one
// administrator prompt that allows this user, or turns strict mode off for them while no hold of
// theirs runs.
class StrictModeSection : public QFrame
{
    Q_OBJECT

public:
    // Without a watch strict mode counts as not installed.
    StrictModeSection(StrictStatusWatch* watch, QString userName, QWidget* parent = nullptr);

    static QString explanation();
    QString stateText() const;

private:
    void refresh();
    // Runs `tarnwallctl strict allow|deny` for this user behind the administrator prompt.
    void askAdministrator(const QString& verb);

    QPointer<StrictStatusWatch> m_watch;
    QString m_userName;
    QLabel* m_state = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_allow = nullptr;
    QPushButton* m_deny = nullptr;
    QPointer<QProcess> m_prompt;
};
