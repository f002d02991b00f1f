#include "StrictCommand.h"

#include "Shared/LogText.h"
#include "Shared/Strict/StrictStatusText.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
void fail(QTextStream& err, const QString& line)
{
    err << "tarnwallctl strict: " << LogText::escaped(line) << '\n';
}

QString sitesText(const QList<BlockedSite>& sites)
{
    QStringList domains;
    for (const BlockedSite& site : sites)
        domains.append(site.includesSubdomains ? site.domain : site.domain + QStringLiteral("（仅此主机）"));
    return domains.isEmpty() ? QStringLiteral("（无）") : domains.join(QStringLiteral("、"));
}
} // namespace

StrictCommand::Sources StrictCommand::Sources::system()
{
    Sources sources;
    sources.isInstalled = [] {
        return QFileInfo::exists(QStringLiteral("/usr/lib/systemd/system/io.tarnwall.Tarnwall.strict.service")) ||
               QFileInfo::exists(QStringLiteral("/etc/systemd/system/io.tarnwall.Tarnwall.strict.service")) ||
               QFileInfo::exists(QString::fromLatin1(StrictProtocol::kSocketPath));
    };
    sources.uid = quint32(::getuid());
    sources.uidOf = [](const QString& name) -> std::optional<quint32> {
        const passwd* entry = ::getpwnam(name.toLocal8Bit().constData());
        return entry ? std::optional<quint32>(entry->pw_uid) : std::nullopt;
    };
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

int StrictCommand::status(QTextStream& out, QTextStream& err)
{
    const Result<StrictProtocol::Status> status = m_sources.client.status();
    if (!status) {
        if (!status.isNotFound()) {
            fail(err, status.error());
            return 1;
        }
        out << (m_sources.isInstalled() ? "严格模式服务：已安装，未运行\n" : "严格模式服务：未安装\n");
        return 1;
    }
    out << "严格模式服务：运行中\n";
    out << "用户 " << LogText::escaped(m_sources.nameOf(m_sources.uid)) << "："
        << (status->allowed ? "已允许使用严格模式" : "未允许使用严格模式") << '\n';
    if (m_sources.uid == 0) {
        QStringList names;
        for (quint32 uid : status->allowedUsers)
            names.append(m_sources.nameOf(uid));
        out << "已允许的用户：" << (names.isEmpty() ? QStringLiteral("（无）") : LogText::escaped(names.join(QStringLiteral("、"))))
            << '\n';
    }
    const Calendar calendar = m_sources.calendar();
    if (status->holds.isEmpty())
        out << "没有保持中的锁定\n";
    for (const StrictProtocol::HoldStatus& hold : status->holds) {
        StrictProtocol::Status one;
        one.holds = {hold};
        out << *StrictStatusText::holdingLine(one, calendar);
        if (m_sources.uid == 0)
            out << "（" << LogText::escaped(m_sources.nameOf(hold.uid)) << "）";
        out << "  " << hold.key;
        if (hold.release)
            out << "  已请求解除";
        out << "  网站：" << sitesText(hold.sites) << '\n';
    }
    for (const QString& problem : status->problems)
        out << "未改动：" << LogText::escaped(problem) << '\n';
    return 0;
}

int StrictCommand::change(bool allow, const QString& user, QTextStream& out, QTextStream& err)
{
    if (m_sources.uid != 0) {
        fail(err, QStringLiteral("只有管理员可以允许或关闭严格模式（例如 pkexec tarnwallctl strict ") +
                      (allow ? QStringLiteral("allow ") : QStringLiteral("deny ")) + user + u'）');
        return 1;
    }
    const std::optional<quint32> uid = m_sources.uidOf(user);
    if (!uid) {
        fail(err, QStringLiteral("没有名为 ") + user + QStringLiteral(" 的用户"));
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
    out << (allow ? "已允许 " : "已关闭 ") << LogText::escaped(user) << (allow ? " 使用严格模式\n" : " 的严格模式\n");
    return 0;
}
