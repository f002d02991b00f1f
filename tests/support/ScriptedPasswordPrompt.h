#pragma once

#include "TarnwallApp/App/PasswordPrompt.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

// A password prompt answered in advance: each request takes the next scripted answer and is
// recorded with its title and message. A request nobody scripted fails the test and refuses.
class ScriptedPasswordPrompt : public PasswordPrompt
{
public:
    struct Request
    {
        QString title;
        QString message;
    };

    void answerNext(bool granted) { m_answers.append(granted); }

    bool requestPassword(const QString& title, const QString& message) override
    {
        m_requests.append({title, message});
        if (m_answers.isEmpty()) {
            ADD_FAILURE() << "unexpected password request: " << title.toStdString();
            return false;
        }
        return m_answers.takeFirst();
    }

    const QList<Request>& requests() const { return m_requests; }
    qsizetype unusedAnswers() const { return m_answers.size(); }

private:
    QList<bool> m_answers;
    QList<Request> m_requests;
};
