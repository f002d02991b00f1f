/*
 * Runs "tarnwallctl sites". run() dispatches on the action and its argument count. add and import
 * both end in addDomains, which loads the configuration, applies SiteListEdit::adding and saves
 * through saveEdited so a concurrent change is kept. remove checks every name and the lock before
 * editing, then checks the saved result again. Errors go through fail(); the exit status is 0, 1
 * on a refusal or error, and 2 on wrong usage.
 */
#include "SitesCommand.h"

#include "Shared/ConfigurationStore.h"
#include "Shared/DomainNormalizer.h"
#include "Shared/LogText.h"
#include "Shared/SiteListEdit.h"
#include "Shared/SiteListText.h"

#include <QFile>

#include <cstdio>

namespace {
// The window's words for the same refusal.
// More refused lines than this are only counted.
constexpr int kShownRefusals = 10;

void fail(QTextStream& err, const QString& line)
{
    err << "tarnwallctl sites: " << LogText::escaped(line) << '\n';
}

// Builds a set of the snapshot's domains, used for presence checks before an edit and after
// saving.
QSet<QString> domainsOf(const BlockConfigurationSnapshot& snapshot)
{
    QSet<QString> domains;
    for (const BlockedSite& site : snapshot.sites)
        domains.insert(site.domain);
    return domains;
}
} // namespace

SitesCommand::Sources SitesCommand::Sources::system()
{
    // "import -" reads all of standard input through QFile. If standard input cannot be opened, it
    // yields no bytes.
    return Sources{ConfigurationStore::defaultFilePath(), std::make_shared<SystemClock>(), &Calendar::current, [] {
                       QFile in;
                       if (!in.open(stdin, QIODevice::ReadOnly))
                           return QByteArray();
                       return in.readAll();
                   }};
}

SitesCommand::SitesCommand(Sources sources) : m_sources(std::move(sources)) {}

QStringList SitesCommand::usage() const
{
    return {QStringLiteral("tarnwallctl sites                       the blocked sites, one a line"),
            QStringLiteral("tarnwallctl sites add DOMAIN…           block sites (addresses are fine)"),
            QStringLiteral("tarnwallctl sites remove DOMAIN…        unblock them (not during a lock)"),
            QStringLiteral("tarnwallctl sites import FILE|-         add every site of a list or hosts file"),
            QStringLiteral("tarnwallctl sites export                the list as a file to import elsewhere")};
}

int SitesCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty())
        return list(out, err, false);
    const QString& action = arguments.first();
    const QStringList rest = arguments.mid(1);
    // "export" takes no further argument and "import" exactly one, while add and remove need at
    // least one name. Every other form is a usage error.
    if (action == QStringLiteral("export") && rest.isEmpty())
        return list(out, err, true);
    if (action == QStringLiteral("add") && !rest.isEmpty())
        return add(rest, out, err);
    if (action == QStringLiteral("remove") && !rest.isEmpty())
        return remove(rest, out, err);
    if (action == QStringLiteral("import") && rest.size() == 1)
        return import(rest.first(), out, err);
    fail(err, QStringLiteral("expected \"add DOMAIN…\", \"remove DOMAIN…\", \"import FILE\" or \"export\""));
    return 2;
}

int SitesCommand::list(QTextStream& out, QTextStream& err, bool asFile)
{
    const Result<BlockConfigurationSnapshot> loaded = ConfigurationStore(m_sources.configurationFile).loadSnapshot();
    if (!loaded) {
        fail(err, loaded.error());
        return 1;
    }
    // Export writes the text produced by SiteListText::format. The plain listing prints only the
    // domains, one per line.
    if (asFile) {
        out << QString::fromUtf8(SiteListText::format(loaded->sites));
        return 0;
    }
    for (const BlockedSite& site : loaded->sites)
        out << site.domain << '\n';
    return 0;
}

int SitesCommand::add(const QStringList& names, QTextStream& out, QTextStream& err)
{
    QStringList domains;
    int refused = 0;
    for (const QString& name : names) {
        // A name that normalises to an empty string is refused and counted, and the remaining
        // names are still added. Names that normalise to the same domain are kept once.
        const QString domain = DomainNormalizer::normalize(name);
        if (domain.isEmpty()) {
            fail(err, tr("%1: 不是有效的网站").arg(name));
            ++refused;
        } else if (!domains.contains(domain)) {
            domains.append(domain);
        }
    }
    return addDomains(domains, refused, out, err);
}

int SitesCommand::import(const QString& file, QTextStream& out, QTextStream& err)
{
    QByteArray bytes;
    // "-" means the bytes come from Sources::standardInput. Any other argument is read as a file,
    // and a failure to open it ends with status 1.
    if (file == QStringLiteral("-")) {
        bytes = m_sources.standardInput();
    } else {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            fail(err, file + QStringLiteral(": ") + in.errorString());
            return 1;
        }
        bytes = in.readAll();
    }
    const SiteListText::Parsed parsed = SiteListText::parse(bytes);
    // Only the first kShownRefusals refused lines are printed, but all of them are counted in the
    // summary.
    for (qsizetype i = 0; i < parsed.refusals.size() && i < kShownRefusals; ++i) {
        const SiteListText::Refusal& refusal = parsed.refusals.at(i);
        fail(err, QStringLiteral("line %1: %2 (%3)").arg(refusal.lineNumber).arg(refusal.text, refusal.reason));
    }
    return addDomains(parsed.domains, int(parsed.refusals.size()), out, err);
}

int SitesCommand::addDomains(const QStringList& domains, int refused, QTextStream& out, QTextStream& err)
{
    ConfigurationStore store(m_sources.configurationFile);
    // An unreadable configuration is reported, never replaced.
    const Result<BlockConfigurationSnapshot> loaded = store.loadSnapshot();
    if (!loaded) {
        fail(err, loaded.error());
        return 1;
    }
    const ConfigurationEdit adding = SiteListEdit::adding(domains, true, m_sources.clock->now());
    BlockConfigurationSnapshot edited = loaded.value();
    // The set is taken from the loaded snapshot, before the edit, so the counts below compare
    // against what was listed before this run.
    const QSet<QString> stored = domainsOf(loaded.value());
    // Nothing is written when the edit reports no change, for example when every domain is already
    // listed.
    if (adding(edited)) {
        if (const Result<ConfigurationStore::Saved> saved = store.saveEdited(edited, {adding}); !saved) {
            fail(err, saved.error());
            return 1;
        }
    }
    int added = 0;
    int present = 0;
    // For domains a and b with a already listed, the summary is added 1, present 1.
    for (const QString& domain : domains)
        stored.contains(domain) ? ++present : ++added;
    out << tr("添加 %1 个，已存在 %2 个，拒绝 %3 个").arg(added).arg(present).arg(refused) << '\n';
    // Status 1 only when something was refused and nothing valid remained. For example, 3 refused
    // and 0 domains gives 1, while 1 refused and 1 added gives 0.
    return refused > 0 && added + present == 0 ? 1 : 0;
}

int SitesCommand::remove(const QStringList& names, QTextStream& out, QTextStream& err)
{
    ConfigurationStore store(m_sources.configurationFile);
    const Result<BlockConfigurationSnapshot> loaded = store.loadSnapshot();
    if (!loaded) {
        fail(err, loaded.error());
        return 1;
    }
    const QSet<QString> listed = domainsOf(loaded.value());
    QSet<QString> domains;
    for (const QString& name : names) {
        const QString domain = DomainNormalizer::normalize(name);
        // Every name must be listed before anything changes. One unknown name, including one that
        // normalises to empty, ends with status 1.
        if (!listed.contains(domain)) {
            fail(err, name + QStringLiteral(" is not blocked"));
            return 1;
        }
        domains.insert(domain);
    }
    // The same instant and calendar serve mayRemove and the edit.
    const QDateTime now = m_sources.clock->now();
    const Calendar calendar = m_sources.calendar();
    if (!SiteListEdit::mayRemove(loaded.value(), now, calendar)) {
        fail(err, tr("锁定中不能减少屏蔽网站"));
        return 1;
    }
    const ConfigurationEdit removing = SiteListEdit::removing(domains, now, calendar, now);
    BlockConfigurationSnapshot edited = loaded.value();
    // If the edit refuses on the loaded copy, the lock refusal text is printed.
    if (!removing(edited)) {
        fail(err, tr("锁定中不能减少屏蔽网站"));
        return 1;
    }
    const Result<ConfigurationStore::Saved> saved = store.saveEdited(edited, {removing});
    if (!saved) {
        fail(err, saved.error());
        return 1;
    }
    // Made again on a version saved meanwhile, the edit is refused if a lock began in between.
    if (domainsOf(saved->snapshot).intersects(domains)) {
        fail(err, tr("锁定中不能减少屏蔽网站"));
        return 1;
    }
    // The count is of distinct normalised domains, and tr picks the plural form from it.
    out << tr("已删除 %n 个网站", nullptr, int(domains.size())) << '\n';
    return 0;
}
