/*
 * Appends each summary and body to a public list in call order, so tests can read or clear what
 * would have been shown.
 */
#pragma once

#include "Platform/DesktopNotifier.h"

#include <QList>
#include <QString>

// Keeps every notice instead of showing it.
class RecordingNotifier : public DesktopNotifier
{
public:
    struct Notice
    {
        QString summary;
        QString body;
    };

    void notify(const QString& summary, const QString& body) override { notices.append({summary, body}); }

    QList<Notice> notices;
};
