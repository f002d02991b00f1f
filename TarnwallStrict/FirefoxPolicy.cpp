/*
 * Handles Firefox's policies.json, which may already belong to an administrator. `policyFile`
 * checks that bytes are a usable policy file. `merge` adds Tarnwall's blocked patterns and
 * DisablePrivateBrowsing to the existing content. `restore` takes them out again: it returns the
 * original bytes when the file is unchanged, otherwise it edits just those two keys back. The
 * location helpers give the system file and one file per installed Flatpak architecture and
 * branch.
 */
#include "FirefoxPolicy.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kPolicies = QStringLiteral("policies");
const QString kWebsiteFilter = QStringLiteral("WebsiteFilter");
const QString kBlock = QStringLiteral("Block");
const QString kDisablePrivateBrowsing = QStringLiteral("DisablePrivateBrowsing");

// The file's top object and its "policies" object, or why it is not a policy file.
Result<QJsonObject> policyFile(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Result<QJsonObject>::failure(QStringLiteral("不是有效的 JSON 对象"));
    const QJsonObject top = document.object();
    // A missing `policies` key is allowed and treated as empty; only a present, non-object value
    // is refused.
    if (top.contains(kPolicies) && !top.value(kPolicies).isObject())
        return Result<QJsonObject>::failure(QStringLiteral("“policies” 不是对象"));
    // A missing `policies` or `WebsiteFilter` reads as undefined here and passes. Only a
    // `WebsiteFilter` of another JSON type is refused.
    const QJsonValue filter = top.value(kPolicies).toObject().value(kWebsiteFilter);
    if (!filter.isUndefined() && !filter.isObject())
        return Result<QJsonObject>::failure(QStringLiteral("“WebsiteFilter” 不是对象"));
    return top;
}
} // namespace

QString FirefoxPolicy::systemFile()
{
    return QStringLiteral("/etc/firefox/policies/policies.json");
}

// Walks
// `<root>/var/lib/flatpak/extension/org.mozilla.firefox.systemconfig/<architecture>/<branch>`,
// with both levels sorted by name. It returns the paths with `root` cut off, so callers add it
// back. A missing base folder gives an empty list. The files themselves need not exist yet.
QStringList FirefoxPolicy::flatpakFiles(const QString& root)
{
    QStringList files;
    const QString base = root + QStringLiteral("/var/lib/flatpak/extension/org.mozilla.firefox.systemconfig");
    const QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    for (const QString& architecture : QDir(base).entryList(filters, QDir::Name)) {
        const QString archFolder = base + u'/' + architecture;
        for (const QString& branch : QDir(archFolder).entryList(filters, QDir::Name)) {
            const QString file = archFolder + u'/' + branch + QStringLiteral("/policies/policies.json");
            files.append(file.mid(root.size()));
        }
    }
    return files;
}

QStringList FirefoxPolicy::blockPatterns(const QList<BlockedSite>& sites)
{
    QStringList patterns;
    for (const BlockedSite& site : sites) {
        patterns.append(QStringLiteral("*://") + site.domain + QStringLiteral("/*"));
        if (site.includesSubdomains)
            patterns.append(QStringLiteral("*://*.") + site.domain + QStringLiteral("/*"));
    }
    return patterns;
}

// With no original, the merge starts from an empty object, so the result holds only Tarnwall's
// keys.
Result<QByteArray> FirefoxPolicy::merge(const std::optional<QByteArray>& original, const QList<BlockedSite>& sites)
{
    Result<QJsonObject> parsed = original ? policyFile(*original) : Result<QJsonObject>(QJsonObject{});
    if (!parsed)
        return Result<QByteArray>::failure(parsed.error());
    QJsonObject top = parsed.value();
    QJsonObject policies = top.value(kPolicies).toObject();
    QJsonObject filter = policies.value(kWebsiteFilter).toObject();

    // The administrator's own Block entries come first and are kept. New patterns are appended
    // only if absent. Appending stops once the list reaches `kMaximumPatterns`, counting the
    // administrator's entries. Other `WebsiteFilter` members, such as exceptions, survive because
    // the existing object is edited in place.
    QJsonArray block = filter.value(kBlock).toArray();
    for (const QString& pattern : blockPatterns(sites)) {
        if (block.size() >= kMaximumPatterns)
            break;
        if (!block.contains(pattern))
            block.append(pattern);
    }
    filter.insert(kBlock, block);
    policies.insert(kWebsiteFilter, filter);
    // Private browsing is switched off whatever the original file said; `restore` later puts the
    // original value back or removes the key.
    policies.insert(kDisablePrivateBrowsing, true);
    top.insert(kPolicies, policies);
    return QJsonDocument(top).toJson();
}

Result<std::optional<QByteArray>> FirefoxPolicy::restore(const MergedFile& file, const QByteArray& current)
{
    using Restored = Result<std::optional<QByteArray>>;
    // Byte equality with what was written means nobody touched the file. The original is returned
    // as it was, or `nullopt` to delete a file Tarnwall created.
    if (current == file.writtenBytes)
        return file.existedBefore ? Restored(std::optional<QByteArray>(file.originalBytes))
                                  : Restored(std::optional<QByteArray>());

    // Someone changed the file during the hold: keep that, and put back only what Tarnwall set.
    Result<QJsonObject> changed = policyFile(current);
    if (!changed)
        return Restored::failure(changed.error());
    // An original that no longer parses counts as having neither key, so both keys are simply
    // removed from the changed file.
    const Result<QJsonObject> original =
        file.existedBefore ? policyFile(file.originalBytes) : Result<QJsonObject>(QJsonObject{});
    const QJsonObject originalPolicies = original ? original.value().value(kPolicies).toObject() : QJsonObject{};

    QJsonObject top = changed.value();
    QJsonObject policies = top.value(kPolicies).toObject();
    for (const QString& key : {kWebsiteFilter, kDisablePrivateBrowsing}) {
        if (originalPolicies.contains(key))
            policies.insert(key, originalPolicies.value(key));
        else
            policies.remove(key);
    }
    // The file is deleted only if Tarnwall created it and, after restoring, nothing remains but an
    // empty `policies` object. A changed file with any other content is written back instead.
    if (policies.isEmpty() && !file.existedBefore && top.size() == 1)
        return Restored(std::optional<QByteArray>());
    top.insert(kPolicies, policies);
    return Restored(std::optional<QByteArray>(QJsonDocument(top).toJson()));
}
