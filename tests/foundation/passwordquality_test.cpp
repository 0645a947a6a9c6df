// Password quality: the statistics and the score behind the quality bar.
#include "foundation/PasswordQuality.h"

#include <gtest/gtest.h>

TEST(PasswordQuality, QualityOfTypicalPasswords)
{
    struct Case
    {
        const char *password;
        int quality;
    } cases[] = {
        {"", 0},
        {"aaa", 0},          // 12 - 3 letters only - 14 repeats - 4 consecutive: negative
        {"abc", 1},          // 12 - 3 - 4 - 3 (one sequence) = 2
        {"cba", 1},          // reversed sequence counts the same
        {"xyz", 1},          // the last triple of the alphabet
        {"1357", 5},         // 16 - 4 digits only - 6 consecutive digits = 6
        {"Ab1!Cd2#Ef", 65},  // every class, no repeat, no sequence: 106
        {"a b", PasswordQuality(QStringLiteral("ab"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PasswordQuality(QString::fromUtf8(c.password)), c.quality) << c.password;

    // A long mixed password reaches the top of the scale.
    QString all;
    for (char ch = 0x21; ch < 0x7F; ++ch)
        all += QLatin1Char(ch);
    EXPECT_EQ(PasswordQuality(all), 99);
}

TEST(PasswordQuality, StatisticsBehindTheScore)
{
    const TPasswordStats aaa = AnalyzePassword(QStringLiteral("aaa"));
    EXPECT_EQ(aaa.RepeatCount, 3);
    EXPECT_EQ(aaa.UniqueCount, 0);
    EXPECT_EQ(double(aaa.RepeatPenalty), 14.0); // 3, then 9, then 14 after the third position
    EXPECT_EQ(aaa.ConsecLower, 2);
    EXPECT_EQ(aaa.ConsecAny, 2);
    EXPECT_EQ(aaa.LettersOnly, 3);
    EXPECT_EQ(PasswordScore(aaa), 0);

    const TPasswordStats mixed = AnalyzePassword(QStringLiteral("Ab1!Cd2#Ef"));
    EXPECT_EQ(mixed.UpperCount, 3);
    EXPECT_EQ(mixed.LowerCount, 3);
    EXPECT_EQ(mixed.DigitCount, 2);
    EXPECT_EQ(mixed.SymbolCount, 2);
    EXPECT_EQ(mixed.MiddleCount, 4);
    EXPECT_EQ(mixed.ReqCount, 5);
    EXPECT_EQ(mixed.SeqAny, 0);
    EXPECT_EQ(PasswordScore(mixed), 106);

    // Blanks are dropped before the analysis, so the letters around one are adjacent.
    const TPasswordStats spaced = AnalyzePassword(QStringLiteral("a b"));
    EXPECT_EQ(spaced.Length, 2);
    EXPECT_EQ(spaced.ConsecLower, 1);

    // Letters outside the basic alphabet and "_" count as symbols; a digit first or last is no
    // middle character.
    const TPasswordStats other = AnalyzePassword(QStringLiteral("1\u00e4_9"));
    EXPECT_EQ(other.SymbolCount, 2);
    EXPECT_EQ(other.DigitCount, 2);
    EXPECT_EQ(other.MiddleCount, 2);
    EXPECT_EQ(other.ConsecSymbols, 1);
    EXPECT_EQ(other.LettersOnly, 0);
    EXPECT_EQ(other.DigitsOnly, 0);

    // Symbol and digit sequences, forwards and backwards, each triple once.
    const TPasswordStats seq = AnalyzePassword(QStringLiteral("#@!789987"));
    EXPECT_EQ(seq.SeqSymbols, 1);
    EXPECT_EQ(seq.SeqDigits, 1);
    EXPECT_EQ(seq.SeqAny, 2);
}
