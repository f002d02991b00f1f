#pragma once

#include "ExtensionProtocol.h"
#include "NativeMessageDecoder.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

// The host's side of one connection to the extension: what the extension last reported about
// its tabs, and the messages to it. Bytes come in through receive(); frames go out through the
// writer it was given. The first broken or unexpected message ends the session: from then on
// nothing is read or written, and `failed` tells why.
class ExtensionSession : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<bool(const QByteArray& frame)>;

    explicit ExtensionSession(Writer writer, QObject* parent = nullptr);

    void receive(const QByteArray& bytes);
    // The stream ended; a message cut short is an error.
    void finish();
    bool hasFailed() const { return m_failed; }
    // Ended, cleanly or not: nothing more is sent.
    bool isClosed() const { return m_failed || m_closed; }

    const QList<ExtensionProtocol::Tab>& tabs() const { return m_tabs; }
    // The active tab of the window the user last worked in, else of the first window.
    std::optional<ExtensionProtocol::Tab> activeTab() const;
    // Remembers what a tab is about to show, so that later looks do not act on it again before
    // the extension reports it.
    void expectTabURL(qint64 tabId, const QString& url);

    bool send(const QJsonObject& message);

Q_SIGNALS:
    void tabsChanged();
    void blockPageRequested(const ExtensionProtocol::BlockPageRequest& request);
    void privateWindowsReported(bool allowed);
    void failed(const QString& reason);
    // The stream ended cleanly.
    void finished();

private:
    void fail(const QString& reason);

    Writer m_writer;
    NativeMessageDecoder m_decoder;
    QList<ExtensionProtocol::Tab> m_tabs;
    bool m_failed = false;
    bool m_closed = false;
};
