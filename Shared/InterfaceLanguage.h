#pragma once

#include <QString>
#include <QStringList>

// The interface's language. Every text is written in Simplified Chinese, which is also the
// language every locale without a translation gets; an English locale loads the English
// translation at the program's start.
namespace InterfaceLanguage {
enum class Language
{
    Chinese,
    English
};

// The first of the user's languages (Qt's uiLanguages: LANGUAGE, then LC_ALL, LC_MESSAGES or
// LANG) that Tarnwall speaks decides; the others are passed over. A messages locale (the first
// of LC_ALL, LC_MESSAGES and LANG that is set) of C or POSIX, or none, keeps Chinese whatever
// LANGUAGE says, as gettext ignores LANGUAGE there: such a session chose no language.
Language choose(const QString& messagesLocale, const QStringList& uiLanguages);
// The choice for this process's environment.
Language ofSystem();
// "tarnwall_en.qm"; empty for Chinese, which needs no file.
QString fileName(Language language);
// Where the program at `applicationFolder` looks for the file: the build tree's folder (a
// program sits one or two folders below the build's root), then the installed one, relative to
// the program and as the prefix put it.
QStringList folders(const QString& applicationFolder);
// Installs the translation this locale chooses on the running application. The programs call
// it once, right after creating it; without the file everything stays in Chinese.
Language installForSystem();
} // namespace InterfaceLanguage
