/*
 * Picks Chinese or English from the environment and, for English, loads the translation from the
 * first candidate folder that holds it. choose makes the pure decision and ofSystem feeds it the
 * environment. installForSystem turns the result into an installed QTranslator and falls back to
 * Chinese on any failure.
 */
#include "InterfaceLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace {
Q_LOGGING_CATEGORY(lcLanguage, "tarnwall.language")
} // namespace

namespace InterfaceLanguage {
Language choose(const QString& messagesLocale, const QStringList& uiLanguages)
{
    // Drops the codeset and the modifier, so "en_US.UTF-8" gives "en_US" and "de_DE@euro" gives
    // "de_DE".
    const QString name = messagesLocale.section(u'.', 0, 0).section(u'@', 0, 0);
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return Language::Chinese;
    for (const QString& tag : uiLanguages) {
        // "en-GB" and "zh_CN" both reduce to their language part. A list such as ["de-DE",
        // "en-US"] skips German and returns English.
        const QString language = tag.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (language == u"zh")
            return Language::Chinese;
        if (language == u"en")
            return Language::English;
    }
    return Language::Chinese;
}

Language ofSystem()
{
    QString messagesLocale;
    // The first non-empty variable wins, so a set LC_ALL hides LC_MESSAGES and LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        messagesLocale = qEnvironmentVariable(variable);
        if (!messagesLocale.isEmpty())
            break;
    }
    return choose(messagesLocale, QLocale::system().uiLanguages());
}

QString fileName(Language language)
{
    return language == Language::English ? QStringLiteral("tarnwall_en.qm") : QString();
}

QStringList folders(const QString& applicationFolder)
{
    return {QDir::cleanPath(applicationFolder + QStringLiteral("/../translations")),
            QDir::cleanPath(applicationFolder + QStringLiteral("/../../translations")),
            QDir::cleanPath(applicationFolder + QStringLiteral("/" TARNWALL_TRANSLATIONS_FROM_BIN)),
            QStringLiteral(TARNWALL_TRANSLATIONS_INSTALL_DIR)};
}

Language installForSystem()
{
    const Language language = ofSystem();
    const QString name = fileName(language);
    if (name.isEmpty())
        return Language::Chinese;
    for (const QString& folder : folders(QCoreApplication::applicationDirPath())) {
        const QString path = folder + u'/' + name;
        if (!QFileInfo(path).isFile())
            continue;
        // The translator is parented to the application, so it lives as long as the application.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(path) && QCoreApplication::installTranslator(translator))
            return language;
        qCWarning(lcLanguage).noquote() << QStringLiteral("无法读取翻译文件：") + path;
        delete translator;
        // Only the first folder holding the file is tried. If loading fails there, the search ends
        // with Chinese instead of moving on to later folders.
        return Language::Chinese;
    }
    qCWarning(lcLanguage).noquote() << QStringLiteral("找不到翻译文件 ") + name +
                                           QStringLiteral("，界面保持中文");
    return Language::Chinese;
}
} // namespace InterfaceLanguage
