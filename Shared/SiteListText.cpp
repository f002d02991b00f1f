#include "SiteListText.h"

#include "DomainNormalizer.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

namespace {
constexpr int kShownLineLength = 80;

// Names hosts files give the machine itself; blocking them would block nothing anyone visits.
bool isLocalName(const QString& name)
{
    static const QSet<QString> names{
        QStringLiteral("localhost"),     QStringLiteral("localhost.localdomain"), QStringLiteral("local"),
        QStringLiteral("broadcasthost"), QStringLiteral("ip6-localhost"),         QStringLiteral("ip6-loopback"),
        QStringLiteral("ip6-localnet"),  QStringLiteral("ip6-mcastprefix"),       QStringLiteral("ip6-allnodes"),
        QStringLiteral("ip6-allrouters"), QStringLiteral("ip6-allhosts"),         QStringLiteral("0.0.0.0")};
    return names.contains(name.toLower());
}

// The address that starts a hosts-file line (IPv4 dotted or IPv6 with colons).
bool isAddress(const QString& word)
{
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*(%\\S+)?$"));
    return ipv4.match(word).hasMatch() || ipv6.match(word).hasMatch();
}

QString shown(const QString& line)
{
    return line.size() <= kShownLineLength ? line : line.left(kShownLineLength) + QStringLiteral("…");
}
} // namespace

SiteListText::Parsed SiteListText::parse(const QByteArray& bytes)
{
    Parsed parsed;
    QSet<QString> seen;
    // Any line ending; invalid UTF-8 becomes replacement characters, which no name passes.
    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const int lineNumber = i + 1;
        const auto refuse = [&](const QString& reason) {
            parsed.refusals.append(Refusal{lineNumber, shown(line.trimmed()), reason});
        };
        if (line.size() > kMaxLineLength) {
            refuse(QCoreApplication::translate("SiteListText", "这一行太长"));
            continue;
        }
        QString content = line;
        if (const qsizetype hash = content.indexOf(u'#'); hash >= 0) {
            // "#" starts a comment at the start of a line or after blanks; inside an address it
            // begins the fragment, which the normaliser drops.
            if (hash == 0 || content.at(hash - 1).isSpace())
                content.truncate(hash);
        }
        QStringList words = content.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const bool isHostsLine = isAddress(words.first());
        if (isHostsLine) {
            if (words.size() == 1) {
                refuse(QCoreApplication::translate("SiteListText", "这是 IP 地址，不是网站"));
                continue;
            }
            words.removeFirst(); // the address, then its names
        } else if (words.size() > 1) {
            refuse(QCoreApplication::translate("SiteListText", "一行只能写一个网站"));
            continue;
        }
        for (const QString& word : words) {
            if (isLocalName(word)) {
                // "127.0.0.1 localhost" is the hosts file's own entry, not a site to block.
                if (!isHostsLine)
                    refuse(QCoreApplication::translate("SiteListText", "本机名称不能屏蔽"));
                continue;
            }
            const QString domain = DomainNormalizer::normalize(word);
            if (domain.isEmpty()) {
                refuse(QCoreApplication::translate("SiteListText", "不是有效的网站"));
                continue;
            }
            if (seen.contains(domain)) {
                ++parsed.repeated;
                continue;
            }
            seen.insert(domain);
            parsed.domains.append(domain);
        }
    }
    return parsed;
}

QByteArray SiteListText::format(const QList<BlockedSite>& sites)
{
    QByteArray text =
        (QStringLiteral("# ") +
         QCoreApplication::translate(
             "SiteListText",
             "Tarnwall 屏蔽网站列表：每行一个网站，可用“导入…”或 tarnwallctl sites import 读入") +
         u'\n')
            .toUtf8();
    for (const BlockedSite& site : sites) {
        text += site.domain.toUtf8();
        text += '\n';
    }
    return text;
}
