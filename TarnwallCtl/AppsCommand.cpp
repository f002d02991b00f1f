/*
 * Runs "tarnwallctl apps". run() picks list, add or remove, and each of these loads the
 * configuration through a fresh ConfigurationStore before checking anything. add and remove build
 * a ConfigurationEdit, and save() applies it to the loaded copy and passes the same edit to
 * saveEdited so the store can replay it on a file another writer changed. Every message on err
 * goes through fail(), and the exit status is 0 on success, 1 on a refusal or error, and 2 on
 * wrong usage.
 */
#include "AppsCommand.h"

#include "Shared/ApplicationListEdit.h"
#include "Shared/ApplicationRules.h"
#include "Shared/ConfigurationStore.h"
#include "Shared/DesktopEntryCatalog.h"
#include "Shared/LogText.h"

namespace {
// The tab's words for the same refusal.

// Names and ids come from files anyone may install: no control character reaches the terminal.
void fail(QTextStream& err, const QString& line)
{
    // Every error line is prefixed with the command's name and passed through LogText::escaped,
    // since ids and names can come from installed desktop files.
    err << "tarnwallctl apps: " << LogText::escaped(line) << '\n';
}
// Makes the edit on what was loaded and saves it; the store makes it again on the file if
// another writer changed it meanwhile. What the file holds afterwards.
Result<BlockConfigurationSnapshot> save(ConfigurationStore& store, const BlockConfigurationSnapshot& loaded,
                                        const ConfigurationEdit& edit)
{
    BlockConfigurationSnapshot edited = loaded;
    // If the edit changes nothing, nothing is written and the loaded snapshot is returned as the
    // result.
    if (!edit(edited))
        return loaded;
    // The edit is handed over as well as the result, so the store can apply it again to a version
    // saved meanwhile.
    Result<ConfigurationStore::Saved> saved = store.saveEdited(edited, {edit});
    if (!saved)
        return Result<BlockConfigurationSnapshot>::failure(saved.error());
    // The snapshot the store reports after saving is returned, not `edited`. That lets remove()
    // check what the file really holds.
    return std::move(saved).value().snapshot;
}
} // namespace

AppsCommand::Sources AppsCommand::Sources::system()
{
    return Sources{ConfigurationStore::defaultFilePath(), DesktopEntryCatalog::systemDataFolders(),
                   std::make_shared<SystemClock>(), &Calendar::current};
}

AppsCommand::AppsCommand(Sources sources) : m_sources(std::move(sources)) {}

QStringList AppsCommand::usage() const
{
    return {QStringLiteral("tarnwallctl apps                        the blocked applications"),
            QStringLiteral("tarnwallctl apps add DESKTOP-FILE-ID    block an installed application"),
            QStringLiteral("tarnwallctl apps remove DESKTOP-FILE-ID unblock it (not during a lock)"),
            QStringLiteral("    DESKTOP-FILE-ID: as in the applications folders, e.g. org.example.Game.desktop")};
}

int AppsCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty())
        return list(out, err);
    const QString& action = arguments.first();
    // Only "add ID" or "remove ID", with exactly two arguments, is accepted. Anything else is a
    // usage error with status 2.
    if ((action != QStringLiteral("add") && action != QStringLiteral("remove")) || arguments.size() != 2) {
        fail(err, QStringLiteral("expected \"add DESKTOP-FILE-ID\" or \"remove DESKTOP-FILE-ID\""));
        return 2;
    }
    return action == QStringLiteral("add") ? add(arguments.at(1), out, err) : remove(arguments.at(1), out, err);
}

int AppsCommand::list(QTextStream& out, QTextStream& err)
{
    // Listing only reads, so the store is not kept.
    const Result<BlockConfigurationSnapshot> loaded = ConfigurationStore(m_sources.configurationFile).loadSnapshot();
    if (!loaded) {
        fail(err, loaded.error());
        return 1;
    }
    // Each line is the desktop file id and the name, separated by a tab, both escaped.
    for (const BlockedApplication& application : loaded->applications)
        out << LogText::escaped(application.desktopFileID) << '\t' << LogText::escaped(application.name) << '\n';
    return 0;
}

int AppsCommand::add(const QString& desktopFileID, QTextStream& out, QTextStream& err)
{
    ConfigurationStore store(m_sources.configurationFile);
    // An unreadable configuration is reported, never replaced.
    const Result<BlockConfigurationSnapshot> loaded = store.loadSnapshot();
    if (!loaded) {
        fail(err, loaded.error());
        return 1;
    }
    // A duplicate is refused with status 1 before the data folders are searched.
    if (ApplicationListEdit::contains(loaded.value(), desktopFileID)) {
        fail(err, desktopFileID + QStringLiteral(": ") + tr("已在屏蔽列表中"));
        return 1;
    }
    // The catalog searches the data folders given in Sources. Its error text is printed as it
    // stands.
    const Result<DesktopEntry> entry = DesktopEntryCatalog(m_sources.dataFolders).find(desktopFileID);
    if (!entry) {
        fail(err, entry.error());
        return 1;
    }
    // The resolved application is built with the clock's current time. A refusal from
    // ApplicationRules is printed after the id.
    Result<BlockedApplication> resolved = ApplicationRules::resolve(entry.value(), m_sources.clock->now());
    if (!resolved) {
        fail(err, desktopFileID + QStringLiteral(": ") + resolved.error());
        return 1;
    }
    // The name is copied here because `resolved` is moved into the edit on the next line.
    const QString name = resolved->name;
    if (const Result<BlockConfigurationSnapshot> saved = save(store, loaded.value(), ApplicationListEdit::adding(std::move(resolved).value()));
        !saved) {
        fail(err, saved.error());
        return 1;
    }
    out << LogText::escaped(desktopFileID) << ": blocked (" << LogText::escaped(name) << ")\n";
    return 0;
}

int AppsCommand::remove(const QString& desktopFileID, QTextStream& out, QTextStream& err)
{
    ConfigurationStore store(m_sources.configurationFile);
    const Result<BlockConfigurationSnapshot> loaded = store.loadSnapshot();
    if (!loaded) {
        fail(err, loaded.error());
        return 1;
    }
    // Removing an id that is not listed fails with status 1 and changes nothing.
    if (!ApplicationListEdit::contains(loaded.value(), desktopFileID)) {
        fail(err, desktopFileID + QStringLiteral(" is not blocked"));
        return 1;
    }
    // The time and calendar are read once, so mayRemove and the edit judge the same instant.
    const QDateTime now = m_sources.clock->now();
    const Calendar calendar = m_sources.calendar();
    // This first check uses the loaded snapshot. The replay inside saveEdited can still refuse the
    // removal, which is checked after saving.
    if (!ApplicationListEdit::mayRemove(loaded.value(), now, calendar)) {
        fail(err, desktopFileID + QStringLiteral(": ") + tr("锁定中不能减少屏蔽应用"));
        return 1;
    }
    // The predicate matches by desktop file id only. The same `now` is passed twice, as
    // SitesCommand also does for SiteListEdit::removing.
    const auto removing = ApplicationListEdit::removing(
        [desktopFileID](const BlockedApplication& application) { return application.desktopFileID == desktopFileID; },
        now, calendar, now);
    const Result<BlockConfigurationSnapshot> saved = save(store, loaded.value(), removing);
    if (!saved) {
        fail(err, saved.error());
        return 1;
    }
    // Made again on a version saved meanwhile, the edit is refused if a lock began in between.
    if (ApplicationListEdit::contains(saved.value(), desktopFileID)) {
        fail(err, desktopFileID + QStringLiteral(": ") + tr("锁定中不能减少屏蔽应用"));
        return 1;
    }
    out << LogText::escaped(desktopFileID) << ": no longer blocked\n";
    return 0;
}
