/*
 * Routes Qt messages of one logging category into the single active capture and, while a capture
 * is active, hands all other messages to the handler installed before it. The constructor swaps
 * the handler in and the destructor puts the old one back.
 */
#include "LogCapture.h"

namespace {
LogCapture* s_active = nullptr;
} // namespace

LogCapture::LogCapture(const QLoggingCategory& category) : m_category(category.categoryName())
{
    Q_ASSERT(!s_active);
    s_active = this;
    QLoggingCategory::setFilterRules(QString::fromLatin1(m_category) + QStringLiteral(".debug=true"));
    m_previousHandler = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previousHandler);
    QLoggingCategory::setFilterRules(QString());
    s_active = nullptr;
}

QStringList LogCapture::texts() const
{
    QStringList texts;
    for (const Line& line : m_lines)
        texts.append(line.text);
    return texts;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Category names are compared by content. Messages of other categories are dropped when there
    // was no earlier handler.
    if (s_active && context.category && s_active->m_category == context.category)
        s_active->m_lines.append(Line{type, text});
    else if (s_active && s_active->m_previousHandler)
        s_active->m_previousHandler(type, context, text);
}
