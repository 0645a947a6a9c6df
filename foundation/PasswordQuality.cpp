/*
 * Rates a password from 0 to 99 in three steps: AnalyzePassword counts features, PasswordScore
 * weighs them into a score from 0 to 500, and PasswordQuality bends that onto a curve that
 * flattens towards the top. The statistics structure is all that passes from the first step to the
 * second.
 */
#include "PasswordQuality.h"

#include <cfenv>
#include <cmath>

namespace {

const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kDigits = QStringLiteral("0123456789");
// The order matters: neighbours here count as a sequence. The set plays no part in classOf, where
// anything outside the other three sets is a symbol, including accented letters.
const QString kSymbols = QStringLiteral("!@#$%^&+-/*=?()[]{}~");

enum CharClass { ccUpper, ccLower, ccDigit, ccSymbol };

CharClass classOf(QChar c)
{
    if (kUpper.contains(c))
        return ccUpper;
    if (kLetters.contains(c))
        return ccLower;
    if (kDigits.contains(c))
        return ccDigit;
    return ccSymbol;
}

QString reversed(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        r += s.at(i);
    return r;
}

// Counts the triples of the alphabet that occur in s, forwards or reversed.
int countSequences(const QString &s, const QString &alphabet, int triples)
{
    int n = 0;
    for (int k = 0; k < triples; ++k) {
        const QString fwd = alphabet.mid(k, 3);
        if (s.contains(fwd) || s.contains(reversed(fwd)))
            ++n;
    }
    return n;
}

} // namespace

TPasswordStats AnalyzePassword(const QString &password)
{
    TPasswordStats st;
    QString s = password;
    // Spaces go first, so they add no length and do not separate neighbours.
    s.remove(QLatin1Char(' '));
    st.Length = int(s.size());
    int last[4] = {-1, -1, -1, -1};
    for (int i = 0; i < st.Length; ++i) {
        const CharClass cls = classOf(s.at(i));
        switch (cls) {
        case ccUpper: ++st.UpperCount; break;
        case ccLower: ++st.LowerCount; break;
        case ccDigit: ++st.DigitCount; break;
        case ccSymbol: ++st.SymbolCount; break;
        }
        if ((cls == ccDigit || cls == ccSymbol) && i > 0 && i < st.Length - 1)
            ++st.MiddleCount;
        // The test for >= 0 is needed at i = 0, where the initial -1 equals i - 1. A run of n
        // characters of one class adds n - 1.
        if (last[cls] >= 0 && last[cls] == i - 1) {
            switch (cls) {
            case ccUpper: ++st.ConsecUpper; break;
            case ccLower: ++st.ConsecLower; break;
            case ccDigit: ++st.ConsecDigits; break;
            case ccSymbol: ++st.ConsecSymbols; break;
            }
            ++st.ConsecAny;
        }
        last[cls] = i;

        // Repeated characters: the nearer the repetition, the higher the penalty.
        bool repeated = false;
        for (int j = 0; j < st.Length; ++j) {
            if (j != i && s.at(j) == s.at(i)) {
                repeated = true;
                st.RepeatPenalty += static_cast<long double>(st.Length) / std::abs(j - i);
            }
        }
        if (repeated) {
            ++st.RepeatCount;
            st.UniqueCount = st.Length - st.RepeatCount;
            // The penalty is divided and rounded up at each repeated character, and the result
            // carries into the next one, so the order of steps affects the value. For "aab" it
            // goes 3 / 2, rounded up to 2, then (2 + 3) / 1 = 5. When no unique character remains,
            // the division is skipped.
            st.RepeatPenalty = st.UniqueCount != 0 ? std::ceil(st.RepeatPenalty / st.UniqueCount)
                                                   : std::ceil(st.RepeatPenalty);
        }
    }

    const QString lower = s.toLower();
    st.SeqLetters = countSequences(lower, kLetters, 24);
    st.SeqDigits = countSequences(lower, kDigits, 8);
    st.SeqSymbols = countSequences(lower, kSymbols, 18);
    st.SeqAny = st.SeqLetters + st.SeqDigits + st.SeqSymbols;

    const int letters = st.UpperCount + st.LowerCount;
    if (letters > 0 && st.SymbolCount == 0 && st.DigitCount == 0)
        st.LettersOnly = st.Length;
    if (letters == 0 && st.SymbolCount == 0 && st.DigitCount > 0)
        st.DigitsOnly = st.Length;

    st.ReqCount = int(st.Length >= 8) + int(st.UpperCount >= 1) + int(st.LowerCount >= 1) + int(st.DigitCount >= 1) +
                  int(st.SymbolCount >= 1);
    st.Requirements = st.ReqCount;
    return st;
}

int PasswordScore(const TPasswordStats &st)
{
    // "Ab1" gets 12 for length, 4 for upper case, 4 for lower case and 4 for the digit: 24, which
    // PasswordQuality turns into 21.
    int score = 4 * st.Length;
    if (st.UpperCount >= 1 && st.UpperCount < st.Length)
        score += 2 * (st.Length - st.UpperCount);
    if (st.LowerCount >= 1 && st.LowerCount < st.Length)
        score += 2 * (st.Length - st.LowerCount);
    if (st.DigitCount >= 1 && st.DigitCount < st.Length)
        score += 4 * st.DigitCount;
    score += 6 * st.SymbolCount;
    // A password of digits alone gets no bonus for its inner digits.
    if (st.DigitsOnly == 0)
        score += 2 * st.MiddleCount;
    if (st.Requirements > 3)
        score += 2 * st.Requirements;
    score -= st.LettersOnly;
    score -= st.DigitsOnly;
    score -= static_cast<int>(std::trunc(st.RepeatPenalty));
    score -= 2 * (st.ConsecUpper + st.ConsecLower + st.ConsecDigits);
    score -= 3 * (st.SeqLetters + st.SeqDigits + st.SeqSymbols);
    if (score < 0)
        score = 0;
    if (score > 500)
        score = 500;
    return score;
}

int PasswordQuality(const QString &password)
{
    const int score = PasswordScore(AnalyzePassword(password));
    // Score 0 gives about -0.7, which the last line lifts to 0; the top score of 500 gives about
    // 99.3, so 100 is not reached.
    const double q = 100.0 * (1.0 - std::exp(-score / 100.0) / 0.993);
    // Halves round to the even neighbour.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(q);
    std::fesetround(saved);
    return r < 0 ? 0 : static_cast<int>(r);
}
