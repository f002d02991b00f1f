#pragma once

#include "BlockedSite.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Site lists as text files, in and out. A file read in may hold one domain or address per line,
// blank lines, "#" comments (whole lines or after a name) and hosts-file lines
// ("0.0.0.0 example.com", "127.0.0.1 a.example b.example"); every name goes through
// DomainNormalizer, as what the user types does.
namespace SiteListText {
// Longer lines are refused rather than parsed: no name is that long.
inline constexpr int kMaxLineLength = 4096;

struct Refusal
{
    int lineNumber = 0; // from 1
    QString text;       // the line as read, cut to a readable length
    QString reason;     // why, for the user
    friend bool operator==(const Refusal&, const Refusal&) = default;
};

struct Parsed
{
    // Normalised, each once, in the order of the file.
    QStringList domains;
    // Names that appeared again in the file after their first line.
    int repeated = 0;
    QList<Refusal> refusals;
};

Parsed parse(const QByteArray& text);

// One site per line after a header comment, in the given order; what parse reads back.
QByteArray format(const QList<BlockedSite>& sites);
} // namespace SiteListText
