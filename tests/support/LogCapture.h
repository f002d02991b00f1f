#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// Collects the lines logged in one category, debug level included, while it lives. One at a
// time.
class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString text;
    };

    explicit LogCapture(const QLoggingCategory& category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QList<Line>& lines() const { return m_lines; }
    QStringList texts() const;
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QByteArray m_category;
    QList<Line> m_lines;
    QtMessageHandler m_previousHandler = nullptr;
};
