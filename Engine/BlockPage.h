#pragma once

#include <QString>

// The page a blocked tab is sent to: a small HTML document packed into a data: address, so it
// is never served or stored, and a tab showing it is recognised by its "data:text/html" start.
namespace BlockPage {
// The document naming the matched rule and the blocked address (its first 2,000 characters and
// an ellipsis when longer), both HTML-escaped.
QString document(const QString& blocked, const QString& matchedDomain);
// "data:text/html;charset=utf-8," + the percent-encoded document.
QString blockPageURL(const QString& blocked, const QString& matchedDomain);
// "&", "<", ">", and both quotes as character references.
QString htmlEscaped(const QString& text);
} // namespace BlockPage
