/*
 * Reads the English translation source file as XML and checks every message in it. Each message
 * must be marked finished and have one text, or two for plural messages. No text may be blank,
 * each must keep the same %-placeholders with the same counts as its source, and none may still
 * contain CJK ideographs. readMessages walks the stream once, carrying the current context name
 * and the message being built. It appends that message when its last translation element has been
 * read.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct Message
{
    QString context;
    QString source;
    QStringList translations; // one, or one per plural form
    bool numerus = false;
    // Cleared when the translation element carries any type attribute, as Qt's format uses to mark
    // unfinished or obsolete texts.
    bool finished = true;
};

QList<Message> readMessages(const QString& path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        // A context's <name> sets the context for every message that follows, until the next
        // context.
        if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            // Each <message> starts afresh, keeping only the current context and whether it is
            // plural.
            message =
                Message{context, {}, {}, xml.attributes().value(QStringLiteral("numerus")) == u"yes", true};
        } else if (name == u"source") {
            message.source = xml.readElementText();
        } else if (name == u"translation") {
            message.finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            // A plain message is complete once its translation is read; a plural one waits for its
            // numerusform children.
            if (!message.numerus) {
                message.translations = {xml.readElementText()};
                messages.append(message);
            }
        } else if (name == u"numerusform") {
            message.translations.append(xml.readElementText());
            // Listed as soon as the second form is read, with the two forms it has at that moment;
            // a message with fewer forms is not listed.
            if (message.translations.size() == 2)
                messages.append(message);
        }
    }
    // A parse error fails the test here, but the messages read before the error are still
    // returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// "%1" … "%99" and "%n", with how often each occurs.
QMap<QString, int> placeholders(const QString& text)
{
    // One or two digits or n after %. For example "%1 of %n, %1" gives {%1: 2, %n: 1}, and "%100"
    // is counted as %10 because the match is greedy and stops at two digits.
    static const QRegularExpression pattern(QStringLiteral("%(\\d{1,2}|n)"));
    QMap<QString, int> found;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text))
        ++found[match.captured()];
    return found;
}

std::string describe(const Message& message)
{
    return QString(message.context + QStringLiteral(": ") + message.source).toStdString();
}

TEST(TranslationFileTest, EveryEnglishTextIsFinishedAndKeepsItsPlaceholders)
{
    const QList<Message> messages = readMessages(QStringLiteral(ENGLISH_TS_PATH));
    ASSERT_FALSE(messages.isEmpty());
    for (const Message& message : messages) {
        EXPECT_TRUE(message.finished) << describe(message);
        // A numerus text has a singular and a plural in English.
        EXPECT_EQ(message.translations.size(), message.numerus ? 2 : 1) << describe(message);
        for (const QString& translation : message.translations) {
            EXPECT_FALSE(translation.trimmed().isEmpty()) << describe(message);
            // A placeholder lost or doubled drops or repeats a value on screen.
            EXPECT_EQ(placeholders(translation), placeholders(message.source)) << describe(message);
            // Chinese left in the English text.
            EXPECT_FALSE(translation.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                << describe(message);
        }
    }
}

} // namespace
