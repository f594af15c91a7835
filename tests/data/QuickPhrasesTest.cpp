// The quick-phrase rules of the comment editor.
#include "QuickPhrases.h"

#include <gtest/gtest.h>

using namespace quickphrases;

TEST(data, QuickPhraseRules)
{
    // Only the first bracket ends the number, so "e) f" below survives as a phrase. Text without a
    // number still loses its first character.
    EXPECT_EQ(PhraseOf(QStringLiteral("12) long phrase")), QStringLiteral("long phrase"));
    EXPECT_EQ(PhraseOf(QStringLiteral("xabc")), QStringLiteral("abc"));
    EXPECT_EQ(Renumbered({QStringLiteral("1) a"), QStringLiteral("3) c d"), QStringLiteral("7) e) f")}),
              (QStringList{QStringLiteral("1) a"), QStringLiteral("2) c d"), QStringLiteral("3) e) f")}));
    EXPECT_EQ(NewEntry({QStringLiteral("1) a")}, QStringLiteral("b")), QStringLiteral("2) b"));

    const QStringList three{QStringLiteral("1) one"), QStringLiteral("2) two words"), QStringLiteral("3) three")};
    struct Case { QString text; std::optional<QString> result; };
    // A final digit is replaced by the phrase with that number plus a space. A digit outside the
    // list, zero, no digit or empty text gives nullopt, so the caller can tell "no replacement"
    // from a result.
    const Case cases[] = {
        {QStringLiteral("word 2"), QStringLiteral("word two words ")},
        {QStringLiteral("3"), QStringLiteral("three ")},
        {QStringLiteral("word 4"), std::nullopt},
        {QStringLiteral("word 0"), std::nullopt},
        {QStringLiteral("word"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ApplyDigit(c.text, three), c.result) << c.text.toStdString();

    // Entries with a space, a bar or a quote are quoted and inner quotes doubled; "plain" stays
    // bare. Empty text reads back as no entries, not as one empty entry.
    const QStringList entries{QStringLiteral("1) a b"), QStringLiteral("2) c"), QStringLiteral("x|\"y\""), QStringLiteral("plain")};
    const QString stored = ToDelimited(entries);
    EXPECT_EQ(stored, QStringLiteral("\"1) a b\"|\"2) c\"|\"x|\"\"y\"\"\"|plain"));
    EXPECT_EQ(FromDelimited(stored), entries);
    EXPECT_EQ(FromDelimited(QString()), QStringList());
}
