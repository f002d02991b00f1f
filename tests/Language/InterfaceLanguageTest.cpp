/*
 * Runs the language probe program as a separate process with a chosen set of locale variables and
 * checks which interface language it picks, and that the translated text really appears. Each row
 * lists the variables to set. The environment otherwise holds only PATH, so nothing from the
 * runner's own session can decide the result. The probe prints two lines, the chosen language and
 * one translated string, and both are compared with the row. A fresh process per row is needed
 * because the language is chosen once, at start-up.
 */
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

namespace {

struct Case
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    // Whether English is expected; false means the Chinese default.
    bool english;
};

// Each row starts the probe with only these locale variables set, as a desktop session would.
const Case kCases[] = {
    {"nothing set", {}, false},
    {"C", {{"LANG", "C"}}, false},
    {"POSIX", {{"LANG", "POSIX"}}, false},
    {"C.UTF-8", {{"LANG", "C.UTF-8"}}, false},
    {"US English", {{"LANG", "en_US.UTF-8"}}, true},
    {"British English", {{"LANG", "en_GB.UTF-8"}}, true},
    {"English without a country", {{"LANG", "en"}}, true},
    {"Simplified Chinese", {{"LANG", "zh_CN.UTF-8"}}, false},
    {"Traditional Chinese", {{"LANG", "zh_TW.UTF-8"}}, false},
    {"German: no translation, Chinese stays", {{"LANG", "de_DE.UTF-8"}}, false},
    {"messages in English on a Chinese locale",
     {{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}},
     true},
    {"LC_ALL Chinese over LANG English", {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}}, false},
    {"LC_ALL C over LANG English", {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "C"}}, false},
    {"LANGUAGE lists English after German", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:en"}}, true},
    {"LANGUAGE prefers Chinese to English", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, false},
    {"LANGUAGE French only", {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "fr"}}, false},
    {"LANGUAGE English on the C locale", {{"LANG", "C"}, {"LANGUAGE", "en"}}, false},
    {"LANGUAGE English on C.UTF-8", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "en_US:en"}}, false},
    {"LANGUAGE English and no locale", {{"LANGUAGE", "en"}}, false},
    {"LANGUAGE English under LC_ALL C over LANG German", {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "en"}}, false},
    {"LANGUAGE English on an English locale", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en_US:en"}}, true},
};

// Rows print as their names.
void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;
}

class InterfaceLanguageTest : public testing::TestWithParam<Case>
{};

// The rows encode the expected precedence. LC_ALL wins over LC_MESSAGES, and LC_MESSAGES over
// LANG. LANGUAGE is honoured only when the effective locale is neither C nor POSIX nor unset, and
// its first listed language that has a translation wins, Chinese included. Any other choice falls
// back to Chinese.
TEST_P(InterfaceLanguageTest, LocaleVariablesChooseTheLanguage)
{
    const Case& row = GetParam();
    // Starts empty rather than from the system environment, so the runner's own LANG or LC_*
    // variables never leak into a row.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"),
                       QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")));
    for (const auto& [name, value] : row.variables)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(LANGUAGE_PROBE_PATH), {});
    // Waits up to 30 seconds, so a hung probe fails this row instead of stalling the suite.
    ASSERT_TRUE(probe.waitForFinished(30000)) << row.name;
    // Standard error is printed with the failure so that a crash or load error in the probe shows
    // its reason.
    ASSERT_EQ(probe.exitCode(), 0) << row.name << ": " << probe.readAllStandardError().toStdString();

    // The probe ends each of its two lines with a newline, so the split gives a third, empty
    // element; hence at least two lines are required rather than exactly two.
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 2) << row.name;
    EXPECT_EQ(lines[0], row.english ? QStringLiteral("english") : QStringLiteral("chinese")) << row.name;
    // The translation is not only chosen but found and in force.
    EXPECT_EQ(lines[1],
              row.english ? QStringLiteral("Blocked by Tarnwall") : QStringLiteral("已被 Tarnwall 屏蔽"))
        << row.name;
}

// Test names are made the same way as in the block page test: every non-alphanumeric character
// becomes '_'.
INSTANTIATE_TEST_SUITE_P(LocaleVariables, InterfaceLanguageTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
