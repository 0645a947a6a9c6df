/*
 * Cuts, quotes, splits, searches and reformats strings, words counts for messages and sorts raw
 * arrays. The Cut functions take an item off the front of the string passed in, so a caller can
 * loop until it is empty. Quoted lists rest on one rule: QuotedStr doubles inner quotes, and
 * DequotedStr and the splitters undo that. Character positions passed in and out count from 1,
 * while the code inside works with Qt's indexes from 0. A blank here is a character with a code up
 * to 32, control characters included.
 */
#include "StringUtils.h"

#include "ExtSysUtils.h"
#include "FormatSettings.h"
#include "NumberUtils.h"

#include "platform/WinSystem.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

// Unlike QString::trimmed, this takes in every control character below the space but no blanks
// beyond 32, such as the no-break space.
bool isBlankOrControl(QChar c) { return c.unicode() <= 32; }

QString trimLeftBlanks(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlankOrControl(s[i]))
        ++i;
    return s.mid(i);
}

QString trimRightBlanks(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlankOrControl(s[n - 1]))
        --n;
    return s.left(n);
}

} // namespace

QString TrimBlanks(const QString &S) { return trimRightBlanks(trimLeftBlanks(S)); }

// ---- Items ---------------------------------------------------------------------------------

void CutNextItem(QString &S, QChar Sep, QString &Item)
{
    // Quotes and blanks have no meaning here. a;;b yields a, an empty item and b; a separator at
    // the very end leaves S empty, so a loop on S sees no last empty item.
    const qsizetype p = S.indexOf(Sep);
    if (p < 0) {
        Item = S;
        S.clear();
    } else {
        Item = S.left(p);
        S.remove(0, p + 1);
    }
}

QString CutNextItem(QString &S, QChar Sep)
{
    QString item;
    CutNextItem(S, Sep, item);
    return item;
}

QString QuotedStr(const QString &S, QChar Quote)
{
    QString inner = S;
    inner.replace(Quote, QString(2, Quote));
    return Quote + inner + Quote;
}

QString DequotedStr(const QString &S, QChar Quote)
{
    // Text that does not start with the quote comes back unchanged. If the closing quote is
    // missing, the item runs to the end.
    if (S.isEmpty() || S[0] != Quote)
        return S;
    QString out;
    qsizetype i = 1;
    while (i < S.size()) {
        if (S[i] == Quote) {
            if (i + 1 < S.size() && S[i + 1] == Quote) {
                out += Quote;
                i += 2;
                continue;
            }
            break; // closing quote: the rest is dropped
        }
        out += S[i];
        ++i;
    }
    return out;
}

void CutNextQuotedItem(QString &S, QChar Sep, QChar Quote, QString &Item)
{
    S = trimLeftBlanks(S);
    if (S.isEmpty()) {
        Item.clear();
        return;
    }
    qsizetype p; // 0-based position of the separator, or S.size()
    if (S[0] == Quote) {
        bool inside = true;
        p = 1;
        while (p < S.size()) {
            // A doubled quote flips the state twice and so stays inside the item. In "a,b",c the
            // comma at index 2 is skipped and the one at 5 ends the item, giving a,b and leaving
            // c.
            if (S[p] == Quote)
                inside = !inside;
            else if (S[p] == Sep && !inside)
                break;
            ++p;
        }
        // p >= 4 in 1-based counting: at least the quotes and one character before the separator
        if (p + 1 >= 4)
            Item = DequotedStr(trimRightBlanks(S.left(p)), Quote);
        else
            Item.clear();
    } else {
        // Quotes further on in an unquoted item are plain text, and blanks before the separator
        // stay in the item, so a caller that minds them must trim.
        p = S.indexOf(Sep);
        if (p < 0)
            p = S.size();
        Item = S.left(p);
    }
    S.remove(0, qMin(p + 1, S.size()));
}

QString CutNextQuotedItem(QString &S, QChar Sep, QChar Quote)
{
    QString item;
    CutNextQuotedItem(S, Sep, Quote, item);
    return item;
}

QString FirstItem(const QString &S, QChar Sep)
{
    const qsizetype p = S.indexOf(Sep);
    return p < 0 ? S : S.left(p);
}

QString FirstItemTrimmed(const QString &S, QChar Sep) { return TrimBlanks(FirstItem(S, Sep)); }

qint64 FirstItemInt(const QString &S, QChar Sep, qint64 Default)
{
    qint64 v = 0;
    return TryStrToInt64(FirstItemTrimmed(S, Sep), v) ? v : Default;
}

qint64 CutNextInt64Set(QString &S, const QString &Seps, bool &Error, qint64 Default)
{
    S = trimLeftBlanks(S);
    // Nothing left to read is no error: Default comes back and Error stays as it was.
    if (S.isEmpty())
        return Default;
    qsizetype p = 0;
    while (p < S.size() && !Seps.contains(S[p]))
        ++p;
    const QString item = S.left(p);
    // The item is cut before it is checked, so after a bad one the next call goes on behind it.
    S.remove(0, qMin(p + 1, S.size()));
    qint64 v = 0;
    if (item.isEmpty() || !TryStrToInt64(TrimBlanks(item), v)) {
        // Error is set but never cleared here, so a caller sets it to false once and can test it
        // after a whole row of calls. An empty item counts as an error: ,5 sets it.
        Error = true;
        return Default;
    }
    return v;
}

qint64 CutNextInt64(QString &S, QChar Sep, bool &Error, qint64 Default)
{
    return CutNextInt64Set(S, QString(Sep), Error, Default);
}

qint64 CutNextInt(QString &S, QChar Sep, qint64 Default)
{
    bool error = false;
    return CutNextInt64Set(S, QString(Sep), error, Default);
}

QString ListToLines(const QString &S, QChar Sep, QChar Quote, int &Count)
{
    QString rest = S;
    QStringList items;
    Count = 0;
    bool first = true;
    while (!TrimBlanks(rest).isEmpty()) {
        QString item;
        CutNextQuotedItem(rest, Sep, Quote, item);
        // An empty first item is not counted but still gets its line: ,a gives a count of 1 and
        // two lines, the first empty. Later empty items count, so a,,b gives 3.
        if (!(first && item.isEmpty()))
            ++Count;
        items << item;
        first = false;
    }
    return items.join(QStringLiteral("\r\n"));
}

QString CommaListToLines(const QString &S, int &Count) { return ListToLines(S, u',', u'"', Count); }

QString CommaTextToLines(const QString &S)
{
    int count = 0;
    return CommaListToLines(S, count);
}

void FindDelimitedToken(const QString &S, QChar Delim, int &Pos, QString &Token)
{
    Token.clear();
    // Values of Pos below 1 start at the beginning. For a%b%c with Pos 1 the token is %b%,
    // delimiters included, and Pos becomes 5, the character after it. Without a closing delimiter
    // Token stays empty and Pos unchanged.
    const qsizetype start = S.indexOf(Delim, qMax(Pos, 1) - 1);
    if (start < 0)
        return;
    const qsizetype end = S.indexOf(Delim, start + 1);
    if (end < 0)
        return;
    Token = S.mid(start, end - start + 1);
    Pos = int(end + 2);
}

QString ExpandEnvVars(const QString &S)
{
    // the platform's environment: Windows variables as Windows paths, names in any case
    auto lookup = [](const QString &name) { return win::getEnvironmentVariable(name); };
    QString result = S;
    int pos = 1;
    QString token;
    for (;;) {
        // The scan reads S while the changes go to result, so inserted values do not shift pos and
        // are not scanned for tokens themselves.
        FindDelimitedToken(S, u'%', pos, token);
        if (token.isEmpty())
            break;
        const QString name = token.mid(1, token.size() - 2);
        if (name.isEmpty())
            continue;
        const QString value = lookup(name);
        // Replaces every occurrence at once, in any case. An unset or empty variable leaves its
        // token in the text.
        if (!value.isEmpty())
            result.replace(token, value, Qt::CaseInsensitive);
    }
    return result;
}

QString SortCommaText(const QString &S)
{
    QStringList items = SplitCommaText(S);
    // Stable sorting keeps equal names in their given order, so the first spelling survives the
    // removal of duplicates: b,A,a becomes A,b.
    std::stable_sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QStringList unique;
    for (const QString &item : items) {
        if (unique.isEmpty() || QString::compare(unique.last(), item, Qt::CaseInsensitive) != 0)
            unique << item;
    }
    return CommaTextOf(unique);
}

QString DelimitedTextOf(const QStringList &list, QChar Delim, QChar Quote)
{
    // A list with one empty item would otherwise give the same text as an empty list.
    if (list.size() == 1 && list[0].isEmpty())
        return QString(2, Quote);
    QStringList parts;
    parts.reserve(list.size());
    for (const QString &item : list) {
        bool quote = false;
        for (QChar c : item) {
            // SplitDelimitedText also splits at blanks, so an item holding one needs quotes just
            // as one holding the delimiter does.
            if (c.unicode() <= 32 || c == Quote || c == Delim) {
                quote = true;
                break;
            }
        }
        parts << (quote ? QuotedStr(item, Quote) : item);
    }
    return parts.join(Delim);
}

QStringList SplitDelimitedText(const QString &text, QChar Delim, QChar Quote)
{
    QStringList list;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Blanks and control characters (the NUL character too) separate items; every pass of
    // the loop below consumes at least one character.
    auto isBlank = [&](qsizetype i) { return text[i].unicode() <= 32; };
    auto skipBlanks = [&]() {
        while (p < n && isBlank(p))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text[p] == Quote) {
            ++p;
            while (p < n) {
                if (text[p] == Quote) {
                    // A doubled quote is one quote of text, a single one ends the item; without a
                    // closing quote the item takes the rest of the text.
                    if (p + 1 < n && text[p + 1] == Quote) {
                        item += Quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(p) && text[p] != Delim)
                ++p;
            item = text.mid(start, p - start);
        }
        list << item;
        skipBlanks();
        if (p < n && text[p] == Delim) {
            // A delimiter as the last character announces one more item, which the loop would not
            // reach: a, gives a and an empty item.
            if (p + 1 == n)
                list << QString();
            do {
                ++p;
            } while (p < n && isBlank(p));
        }
    }
    return list;
}

// ---- Options -------------------------------------------------------------------------------

bool IsOptionName(const QString &Arg, const QString &Name)
{
    // A shortened name matches: par fits parallel. Only Arg is put in lower case, so Name must be
    // given in lower case; an empty Arg fits any name.
    if (Arg.size() > Name.size())
        return false;
    return Arg.toLower() == Name.left(Arg.size());
}

bool IsOptionWithValue(QString &Arg, const QString &Name)
{
    // The first colon splits, so the value may hold colons itself: ini:C:\a.ini leaves C:\a.ini in
    // Arg. When the name does not match, Arg is untouched and can be tested against the next name.
    const qsizetype p = Arg.indexOf(u':');
    if (p < 0 || !IsOptionName(Arg.left(p), Name))
        return false;
    Arg.remove(0, p + 1);
    return true;
}

// ---- Characters and texts ------------------------------------------------------------------

int TextPos(const QString &Sub, const QString &S) { return TextPosEx(Sub, S, 1); }

int TextPosEx(const QString &Sub, const QString &S, int Start)
{
    if (Sub.isEmpty() || Start < 1 || Start > S.size())
        return 0;
    // indexOf gives -1 for no match, so adding 1 makes both the position from 1 and the 0 for not
    // found.
    return int(S.indexOf(Sub, Start - 1, Qt::CaseInsensitive) + 1);
}

bool ContainsAnyChar(const QString &S, const QString &Chars)
{
    for (QChar c : Chars) {
        if (S.contains(c, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString RemoveChars(const QString &S, const QString &Chars)
{
    QString out;
    out.reserve(S.size());
    for (QChar c : S) {
        if (!Chars.contains(c))
            out += c;
    }
    return out;
}

QString CapitalizeFirst(const QString &S)
{
    if (S.isEmpty() || S[0] < u'a' || S[0] > u'z')
        return S;
    QString out = S;
    out[0] = QChar(S[0].unicode() - 32);
    return out;
}

QString ChangeCase(const QString &S, TTextChange Change)
{
    if (Change != TTextChange::Lower && Change != TTextChange::Upper)
        return S;
    // Character by character, as Windows changes the case of a name: the name keeps its length
    // and still equals the original without regard to case. (A full mapping would turn "ß" into
    // "SS", and the stored name would no longer name its source.)
    const bool upper = Change == TTextChange::Upper;
    QString out = S;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A character beyond 16 bits takes two units, which must be mapped together as one code;
        // half of a pair has no case.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            const char32_t ucs = QChar::surrogateToUcs4(c, out.at(i + 1));
            const char32_t m = upper ? QChar::toUpper(ucs) : QChar::toLower(ucs);
            if (QChar::requiresSurrogates(m)) {
                out[i] = QChar(QChar::highSurrogate(m));
                out[i + 1] = QChar(QChar::lowSurrogate(m));
            }
            ++i;
            continue;
        }
        const char32_t m = upper ? QChar::toUpper(char32_t(c.unicode())) : QChar::toLower(char32_t(c.unicode()));
        if (!QChar::requiresSurrogates(m))
            out[i] = QChar(char16_t(m));
    }
    return out;
}

QString Spaces(int N) { return N > 0 ? QString(N, u' ') : QString(); }

QString PadRight(const QString &S, int N) { return S.size() >= N ? S : S + Spaces(int(N - S.size())); }

QString RepeatChar(QChar C, int N) { return QString(qBound(0, N, 255), C); }

QString RemoveSpaces(const QString &S) { return RemoveChar(S, u' '); }

QString RemoveControlChars(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (QChar c : S) {
        if (c.unicode() >= 32)
            out += c;
    }
    return out;
}

QString RemoveChar(const QString &S, QChar C)
{
    QString out = S;
    out.remove(C);
    return out;
}

QString ReplaceLineBreaks(const QString &S, QChar C)
{
    QString out = S;
    // Only the carriage return becomes C; the line feed goes with the other control characters,
    // tabs included. A break of both thus leaves one C, and a C below 32 would be removed again.
    out.replace(u'\r', C);
    return RemoveControlChars(out);
}

QString ReplaceChar(const QString &S, QChar Old, QChar New)
{
    QString out = S;
    out.replace(Old, New);
    return out;
}

QString TrimLeftChar(const QString &S, QChar C)
{
    qsizetype i = 0;
    while (i < S.size() && S[i] == C)
        ++i;
    return S.mid(i);
}

QString TrimRightChar(const QString &S, QChar C)
{
    qsizetype n = S.size();
    while (n > 0 && S[n - 1] == C)
        --n;
    return S.left(n);
}

int SkipDigits(const QString &S, int Start)
{
    // Finds the first character that is no digit: 12ab from 1 gives 3. Digits up to the end give
    // 0.
    for (qsizetype i = qMax(Start, 1) - 1; i < S.size(); ++i) {
        if (!IsDigitChar(S[i]))
            return int(i + 1);
    }
    return 0;
}

QString TextFromChar(const QString &S, QChar C)
{
    const qsizetype p = S.indexOf(C);
    return p < 0 ? QString() : S.mid(p);
}

int CountSubStr(const QString &Sub, const QString &S)
{
    if (Sub.isEmpty())
        return 0;
    int count = 0;
    qsizetype p = S.indexOf(Sub, 1);
    while (p >= 0) {
        ++count;
        // Moving on by one character counts overlapping matches: aa is found twice in xaaa.
        p = S.indexOf(Sub, p + 1);
    }
    return count;
}

QString QuoteIfContains(const QString &S, const QString &Chars)
{
    if (S.isEmpty())
        return S;
    // An empty Chars asks for quotes in all cases; an empty S has already been returned without
    // them.
    bool quote = Chars.isEmpty();
    for (QChar c : Chars) {
        if (S.contains(c)) {
            quote = true;
            break;
        }
    }
    return quote ? QuotedStr(S, u'"') : S;
}

QString QuoteIfSpaces(const QString &S) { return QuoteIfContains(S, QStringLiteral(" ")); }

QString EscapeChars(const QString &S, const QString &Chars)
{
    QString out = S;
    // Each replacement puts in new percent signs, so a percent sign in Chars must come first or it
    // would escape those again. A colon becomes %003A.
    for (QChar c : Chars)
        out.replace(c, QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
    return out;
}

QString UnescapeChars(const QString &S)
{
    auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    QString out;
    out.reserve(S.size());
    qsizetype i = 0;
    while (i < S.size()) {
        // A percent sign without four hex digits behind it is plain text. Decoded characters are
        // not read again, so %0025003A gives %003A.
        if (S[i] == u'%' && i + 4 < S.size() && isHex(S[i + 1]) && isHex(S[i + 2]) && isHex(S[i + 3]) &&
            isHex(S[i + 4])) {
            out += QChar(char16_t(S.mid(i + 1, 4).toUInt(nullptr, 16)));
            i += 5;
            continue;
        }
        out += S[i];
        ++i;
    }
    return out;
}

QString InsertThousandSeparators(const QString &S, QChar Sep, bool FracOnly)
{
    QString s = TrimBlanks(S);
    if (s.isEmpty() || Sep.isNull())
        return s;
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s.remove(0, 1);
    }
    const QChar dec = FormatSettings().DecimalSeparator;
    const qsizetype d = s.indexOf(dec);
    if (FracOnly && d < 0)
        return negative ? u'-' + s : s;
    QString intPart;
    QString fracPart; // separator, grouped fraction digits and what follows
    if (d >= 0) {
        intPart = s.left(d);
        qsizetype e = d + 1;
        while (e < s.size() && IsDigitChar(s[e]))
            ++e;
        const QString digits = s.mid(d + 1, e - d - 1);
        fracPart = QString(dec);
        // Fraction digits are grouped from the decimal separator outwards, so 12345 becomes 123,
        // Sep, 45.
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (i > 0 && i % 3 == 0)
                fracPart += Sep;
            fracPart += digits[i];
        }
        fracPart += s.mid(e);
    } else {
        qsizetype e = 0;
        while (e < s.size() && IsDigitChar(s[e]))
            ++e;
        intPart = s.left(e);
        fracPart = s.mid(e);
    }
    if (!FracOnly)
        intPart = GroupChars(intPart, 3, Sep);
    QString out = intPart + fracPart;
    return negative ? u'-' + out : out;
}

// ---- Counting phrases ----------------------------------------------------------------------

namespace {

QString countFormat(const QString &ManyFmt, qint64 N, bool Grouped, const QString *Arg)
{
    // Counts below 10000 stay ungrouped. The changed placeholder and the conversion to double
    // belong together, as the n format is given a floating value.
    if (Grouped && N >= 10000) {
        QString fmt = ManyFmt;
        fmt.replace(QStringLiteral("%u"), QStringLiteral("%.0n"));
        return Arg ? SafeFormat(fmt, double(N), *Arg) : SafeFormat(fmt, double(N));
    }
    return Arg ? SafeFormat(ManyFmt, N, *Arg) : SafeFormat(ManyFmt, N);
}

} // namespace

QString CountText(const QString &ZeroText, const QString &OneText, const QString &ManyFmt, qint64 N, bool Grouped)
{
    // OneText and ZeroText are returned unformatted, so a percent sign in them is plain text; in
    // CountTextArg they are formats for Arg alone. An empty ZeroText sends 0 to ManyFmt.
    if (N == 1)
        return OneText;
    if (N == 0 && !ZeroText.isEmpty())
        return ZeroText;
    return countFormat(ManyFmt, N, Grouped, nullptr);
}

QString CountTextArg(const QString &ZeroText, const QString &OneText, const QString &ManyFmt, qint64 N,
                     const QString &Arg, bool Grouped)
{
    if (N == 1)
        return SafeFormat(OneText, Arg);
    if (N == 0 && !ZeroText.isEmpty())
        return SafeFormat(ZeroText, Arg);
    return countFormat(ManyFmt, N, Grouped, &Arg);
}

QString CountWithNoun(const QString &Singular, const QString &Plural, qint64 N, bool Grouped)
{
    if (N == 1)
        return QStringLiteral("1 ") + Singular;
    const QString number = (Grouped && N >= 10000) ? SafeFormat(QStringLiteral("%.0n"), double(N))
                                                    : QString::number(N);
    return number + u' ' + Plural;
}

// ---- Sorting -------------------------------------------------------------------------------

namespace {

// Sorts lo to hi in place, both ends included. Looping on the larger part keeps the recursion near
// log2 of the count, about 20 levels for a million elements. One pivot buffer serves all levels,
// since no level needs its pivot after dividing. Equal elements can change order.
void quickSort(char *base, int lo, int hi, int size, const TLessFunc &less, char *pivot, char *tmp)
{
    while (lo < hi) {
        int i = lo;
        int j = hi;
        // The pivot is a copy because the swaps below may move the element it came from.
        std::memcpy(pivot, base + qsizetype(lo + (hi - lo) / 2) * size, size_t(size));
        do {
            // less must be strict: elements equal to the pivot stop both scans, and that keeps i
            // and j inside the range.
            while (less(base + qsizetype(i) * size, pivot))
                ++i;
            while (less(pivot, base + qsizetype(j) * size))
                --j;
            if (i <= j) {
                if (i != j) {
                    // Elements are moved as raw bytes, without constructors or assignment, so
                    // their type must allow that.
                    std::memcpy(tmp, base + qsizetype(i) * size, size_t(size));
                    std::memcpy(base + qsizetype(i) * size, base + qsizetype(j) * size, size_t(size));
                    std::memcpy(base + qsizetype(j) * size, tmp, size_t(size));
                }
                // When the loop ends, lo to j holds nothing above the pivot and i to hi nothing
                // below it; an element left between them is already in place.
                ++i;
                --j;
            }
        } while (i <= j);
        // recurse into the smaller range, loop on the larger one
        if (j - lo < hi - i) {
            if (lo < j)
                quickSort(base, lo, j, size, less, pivot, tmp);
            lo = i;
        } else {
            if (i < hi)
                quickSort(base, i, hi, size, less, pivot, tmp);
            hi = j;
        }
    }
}

} // namespace

void QuickSortArray(void *Base, int Count, int ElemSize, const TLessFunc &Less)
{
    if (!Base || Count < 2 || ElemSize <= 0)
        return;
    // Elements up to 256 bytes fit in these buffers without a heap allocation; larger ones
    // allocate once per sort, not once per level.
    QVarLengthArray<char, 256> pivot(ElemSize);
    QVarLengthArray<char, 256> tmp(ElemSize);
    quickSort(static_cast<char *>(Base), 0, Count - 1, ElemSize, Less, pivot.data(), tmp.data());
}
