/*
 * Implements the `strict` subcommand of the control tool. With no arguments it asks the
 * strict-mode service for its status and prints whether the service runs, whether the calling user
 * is allowed, and one line per hold. With `allow USER` or `deny USER` it sends an Allow or Deny
 * request and prints the outcome. All contact with the system goes through `Sources`: the service
 * client, the installation check, the caller's uid, user and name lookups, and the calendar.
 * `Sources::system()` wires these to the real machine. Exit codes are 0 on success, 1 on a failure
 * and 2 on bad arguments.
 */
#include "StrictCommand.h"

#include "Shared/LogText.h"
#include "Shared/Strict/StrictStatusText.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
// Every error line gets the same `tarnwallctl strict: ` prefix and is passed through
// `LogText::escaped`, so text from the service or the command line is written escaped.
void fail(QTextStream& err, const QString& line)
{
    err << "tarnwallctl strict: " << LogText::escaped(line) << '\n';
}

// Hosts blocked with their subdomains are shown bare, and host-only ones get a translated marker
// after the domain. The entries are joined with a translated separator, and an empty list yields a
// translated placeholder instead of an empty string.
QString sitesText(const QList<BlockedSite>& sites)
{
    QStringList domains;
    for (const BlockedSite& site : sites)
        domains.append(site.includesSubdomains
                           ? site.domain
                           : QCoreApplication::translate("StrictCommand", "%1（仅此主机）").arg(site.domain));
    return domains.isEmpty() ? QCoreApplication::translate("StrictCommand", "（无）")
                             : domains.join(QCoreApplication::translate("StrictCommand", "、"));
}
} // namespace

StrictCommand::Sources StrictCommand::Sources::system()
{
    Sources sources;
    // The service counts as installed if either systemd unit file exists, under /usr/lib or /etc,
    // or if the protocol's socket path exists. The check runs only when `status` calls it, not
    // when the sources are built.
    sources.isInstalled = [] {
        return QFileInfo::exists(QStringLiteral("/usr/lib/systemd/system/io.tarnwall.Tarnwall.strict.service")) ||
               QFileInfo::exists(QStringLiteral("/etc/systemd/system/io.tarnwall.Tarnwall.strict.service")) ||
               QFileInfo::exists(QString::fromLatin1(StrictProtocol::kSocketPath));
    };
    sources.uid = quint32(::getuid());
    // `getpwnam` returns null for an unknown name, which becomes `nullopt`; `change` turns that
    // into its unknown-user error.
    sources.uidOf = [](const QString& name) -> std::optional<quint32> {
        const passwd* entry = ::getpwnam(name.toLocal8Bit().constData());
        return entry ? std::optional<quint32>(entry->pw_uid) : std::nullopt;
    };
    // A uid with no password entry falls back to its decimal number, so `status` always has
    // something to print for each user.
    sources.nameOf = [](quint32 uid) {
        const passwd* entry = ::getpwuid(uid_t(uid));
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
    };
    sources.calendar = &Calendar::current;
    return sources;
}

StrictCommand::StrictCommand(Sources sources) : m_sources(std::move(sources)) {}

QStringList StrictCommand::usage() const
{
    return {QStringLiteral("tarnwallctl strict                      strict mode: service, this user, holds"),
            QStringLiteral("tarnwallctl strict allow USER           let USER use strict mode (administrator)"),
            QStringLiteral("tarnwallctl strict deny USER            take it back (administrator; not during a hold)")};
}

// No arguments means status. Otherwise the first word must be `allow` or `deny` and there must be
// exactly two words. For example, `allow` alone, `allow a b` and `show a` all give exit code 2.
int StrictCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty())
        return status(out, err);
    const QString& action = arguments.first();
    if ((action != QStringLiteral("allow") && action != QStringLiteral("deny")) || arguments.size() != 2) {
        fail(err, QStringLiteral("expected \"allow USER\" or \"deny USER\""));
        return 2;
    }
    return change(action == QStringLiteral("allow"), arguments.at(1), out, err);
}

// A not-found result from the client is not printed as an error. Instead it becomes the
// installed-but-not-running or not-installed line, still with exit code 1. Any other client
// failure goes to `err`.
int StrictCommand::status(QTextStream& out, QTextStream& err)
{
    const Result<StrictProtocol::Status> status = m_sources.client.status();
    if (!status) {
        if (!status.isNotFound()) {
            fail(err, status.error());
            return 1;
        }
        out << (m_sources.isInstalled() ? tr("严格模式服务：已安装，未运行") : tr("严格模式服务：未安装"))
            << '\n';
        return 1;
    }
    out << tr("严格模式服务：运行中") << '\n';
    const QString self = LogText::escaped(m_sources.nameOf(m_sources.uid));
    out << (status->allowed ? tr("用户 %1：已允许使用严格模式") : tr("用户 %1：未允许使用严格模式")).arg(self)
        << '\n';
    // Only uid 0 sees the list of allowed users and, further down, the owner of each hold. Other
    // users see only their own permission line.
    if (m_sources.uid == 0) {
        QStringList names;
        for (quint32 uid : status->allowedUsers)
            names.append(m_sources.nameOf(uid));
        out << tr("已允许的用户：%1")
                   .arg(names.isEmpty() ? tr("（无）") : LogText::escaped(names.join(tr("、"))))
            << '\n';
    }
    const Calendar calendar = m_sources.calendar();
    if (status->holds.isEmpty())
        out << tr("没有保持中的锁定") << '\n';
    // Each hold is wrapped in a `Status` that contains just that hold, so
    // `StrictStatusText::holdingLine` describes this one hold. The key, a release marker and the
    // sites follow on the same line.
    for (const StrictProtocol::HoldStatus& hold : status->holds) {
        StrictProtocol::Status one;
        one.holds = {hold};
        out << *StrictStatusText::holdingLine(one, calendar);
        if (m_sources.uid == 0)
            out << "（" << LogText::escaped(m_sources.nameOf(hold.uid)) << "）";
        out << "  " << hold.key;
        if (hold.release)
            out << "  " << tr("已请求解除");
        out << "  " << tr("网站：%1").arg(sitesText(hold.sites)) << '\n';
    }
    // Problems the service reports are printed after the holds, escaped, one per line. They do not
    // change the exit code.
    for (const QString& problem : status->problems)
        out << tr("未改动：%1").arg(LogText::escaped(problem)) << '\n';
    return 0;
}

// Non-root callers are refused before the user name is looked up, and the error suggests rerunning
// through pkexec. Only the success or failure of the exchange matters here; a status returned with
// the answer is not printed.
int StrictCommand::change(bool allow, const QString& user, QTextStream& out, QTextStream& err)
{
    if (m_sources.uid != 0) {
        fail(err, tr("只有管理员可以允许或关闭严格模式（例如 pkexec tarnwallctl strict %1 %2）")
                      .arg(allow ? QStringLiteral("allow") : QStringLiteral("deny"), user));
        return 1;
    }
    const std::optional<quint32> uid = m_sources.uidOf(user);
    if (!uid) {
        fail(err, tr("没有名为 %1 的用户").arg(user));
        return 1;
    }
    StrictProtocol::Request request;
    request.type = allow ? StrictProtocol::Request::Type::Allow : StrictProtocol::Request::Type::Deny;
    request.uid = *uid;
    const Result<std::optional<StrictProtocol::Status>> answer = m_sources.client.exchange(request);
    if (!answer) {
        fail(err, answer.error());
        return 1;
    }
    out << (allow ? tr("已允许 %1 使用严格模式") : tr("已关闭 %1 的严格模式")).arg(LogText::escaped(user))
        << '\n';
    return 0;
}
