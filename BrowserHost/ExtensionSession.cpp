/*
 * Feeds incoming bytes through the decoder and the parser, keeps the latest tab list and turns
 * each message into a signal. Outgoing objects are framed and handed to the writer. A failure at
 * any step sets m_failed, which stops all further reading and sending; a clean finish() sets
 * m_closed, which stops sending only.
 */
#include "ExtensionSession.h"

ExtensionSession::ExtensionSession(Writer writer, QObject* parent)
    : QObject(parent), m_writer(std::move(writer))
{}

void ExtensionSession::receive(const QByteArray& bytes)
{
    if (m_failed)
        return;
    m_decoder.append(bytes);
    // Drains every whole message already buffered, so one read holding several frames emits a
    // signal for each; the loop ends at the first failure or at an incomplete frame.
    while (!m_failed) {
        Result<std::optional<QJsonObject>> next = m_decoder.next();
        if (!next) {
            fail(next.error());
            return;
        }
        if (!next.value())
            return;
        const Result<ExtensionProtocol::Incoming> message = ExtensionProtocol::parse(*next.value());
        if (!message) {
            fail(message.error());
            return;
        }
        if (const auto* report = std::get_if<ExtensionProtocol::TabsReport>(&message.value())) {
            m_tabs = report->tabs;
            Q_EMIT tabsChanged();
        } else if (const auto* page = std::get_if<ExtensionProtocol::BlockPageRequest>(&message.value())) {
            Q_EMIT blockPageRequested(*page);
        } else {
            Q_EMIT privateWindowsReported(std::get<ExtensionProtocol::PrivateWindowsReport>(message.value()).allowed);
        }
    }
}

void ExtensionSession::finish()
{
    if (m_failed)
        return;
    if (m_decoder.hasPartialMessage()) {
        fail(QStringLiteral("the stream ended inside a message"));
        return;
    }
    m_closed = true;
    Q_EMIT finished();
}

std::optional<ExtensionProtocol::Tab> ExtensionSession::activeTab() const
{
    std::optional<ExtensionProtocol::Tab> first;
    for (const ExtensionProtocol::Tab& tab : m_tabs) {
        if (!tab.active)
            continue;
        // A focused active tab wins at once; otherwise the first active tab in list order is kept.
        if (tab.focused)
            return tab;
        if (!first)
            first = tab;
    }
    return first;
}

void ExtensionSession::expectTabURL(qint64 tabId, const QString& url)
{
    // Every tab with that id is updated. An unknown id changes nothing, and the next tabs report
    // overwrites all of it.
    for (ExtensionProtocol::Tab& tab : m_tabs) {
        if (tab.id == tabId)
            tab.url = url;
    }
}

bool ExtensionSession::send(const QJsonObject& message)
{
    if (m_failed || m_closed)
        return false;
    const Result<QByteArray> frame = NativeMessageEncoder::encode(message);
    if (!frame)
        return false;
    return m_writer(frame.value());
}

void ExtensionSession::fail(const QString& reason)
{
    m_failed = true;
    Q_EMIT failed(reason);
}
