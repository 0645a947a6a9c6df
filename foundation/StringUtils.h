// Text helpers: items of separated lists, quoting, trimming characters, counting phrases,
// option names and a generic array sort. Positions are 1-based, as the callers count them.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

enum class TTextChange { None, Lower, Upper };

// ---- Items ---------------------------------------------------------------------------------

// Item := the text of S before the first Sep (all of S without one); S loses it and the separator.
void CutNextItem(QString &S, QChar Sep, QString &Item);
QString CutNextItem(QString &S, QChar Sep);
// The same for items that may be enclosed in Quote (holding separators and doubled quotes).
void CutNextQuotedItem(QString &S, QChar Sep, QChar Quote, QString &Item);
QString CutNextQuotedItem(QString &S, QChar Sep, QChar Quote = QLatin1Char('"'));
QString FirstItem(const QString &S, QChar Sep);
QString FirstItemTrimmed(const QString &S, QChar Sep);
qint64 FirstItemInt(const QString &S, QChar Sep, qint64 Default);
// Cuts the next item up to one of the characters of Seps and converts it (decimal, "$" or "0x"
// hexadecimal). An empty S gives Default; an item that is empty or no number gives Default and
// sets Error (which is never cleared).
qint64 CutNextInt64Set(QString &S, const QString &Seps, bool &Error, qint64 Default);
qint64 CutNextInt64(QString &S, QChar Sep, bool &Error, qint64 Default);
qint64 CutNextInt(QString &S, QChar Sep, qint64 Default);
// The items of S (CutNextQuotedItem) joined by CR LF; Count is the number of items.
QString ListToLines(const QString &S, QChar Sep, QChar Quote, int &Count);
QString CommaListToLines(const QString &S, int &Count);
QString CommaTextToLines(const QString &S);
// The next text enclosed in Delim from Pos on, both delimiters included; Pos moves behind it.
void FindDelimitedToken(const QString &S, QChar Delim, int &Pos, QString &Token);
// Replaces "%NAME%" tokens of non-empty environment variables (names ignoring case).
QString ExpandEnvVars(const QString &S);
// The items of a comma list sorted ignoring case, duplicates dropped, as comma text.
QString SortCommaText(const QString &S);

// Comma text of string lists stored in files: an item holding blanks, control characters, the
// quote or the delimiter is quoted (inner quotes doubled). On reading, unquoted blanks also
// separate items.
QString DelimitedTextOf(const QStringList &list, QChar Delim = QLatin1Char(','), QChar Quote = QLatin1Char('"'));
QStringList SplitDelimitedText(const QString &text, QChar Delim = QLatin1Char(','), QChar Quote = QLatin1Char('"'));
inline QString CommaTextOf(const QStringList &list) { return DelimitedTextOf(list); }
inline QStringList SplitCommaText(const QString &text) { return SplitDelimitedText(text); }
// S in Quote, inner quotes doubled.
QString QuotedStr(const QString &S, QChar Quote = QLatin1Char('"'));
// Removes enclosing quotes (doubled inner quotes made single, text after the closing quote dropped);
// S unchanged when it does not start with Quote.
QString DequotedStr(const QString &S, QChar Quote = QLatin1Char('"'));

// ---- Options -------------------------------------------------------------------------------

// Arg (lower-cased) is a leading part of Name; an empty Arg matches every name.
bool IsOptionName(const QString &Arg, const QString &Name);
// Arg has a ":" and the text before it passes IsOptionName; Arg then keeps only the value.
bool IsOptionWithValue(QString &Arg, const QString &Name);

// ---- Characters and texts ------------------------------------------------------------------

int TextPos(const QString &Sub, const QString &S);
int TextPosEx(const QString &Sub, const QString &S, int Start);
bool ContainsAnyChar(const QString &S, const QString &Chars);
QString RemoveChars(const QString &S, const QString &Chars);
QString CapitalizeFirst(const QString &S);
QString ChangeCase(const QString &S, TTextChange Change);
QString Spaces(int N);
QString PadRight(const QString &S, int N);
QString RepeatChar(QChar C, int N);
QString RemoveSpaces(const QString &S);
QString RemoveControlChars(const QString &S);
QString RemoveChar(const QString &S, QChar C);
QString ReplaceLineBreaks(const QString &S, QChar C);
inline bool IsEmptyStr(const QString &S) { return S.isEmpty(); }
inline bool NotEmptyStr(const QString &S) { return !S.isEmpty(); }
QString ReplaceChar(const QString &S, QChar Old, QChar New);
QString TrimLeftChar(const QString &S, QChar C);
QString TrimRightChar(const QString &S, QChar C);
inline bool IsDigitChar(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }
int SkipDigits(const QString &S, int Start);
QString TextFromChar(const QString &S, QChar C);
int CountSubStr(const QString &Sub, const QString &S);
QString QuoteIfContains(const QString &S, const QString &Chars);
QString QuoteIfSpaces(const QString &S);
QString EscapeChars(const QString &S, const QString &Chars);
QString UnescapeChars(const QString &S);
// Sep every three digits of the integer part (unless FracOnly) and of the fraction.
QString InsertThousandSeparators(const QString &S, QChar Sep, bool FracOnly);
// Trims blanks and control characters at both ends.
QString TrimBlanks(const QString &S);

// ---- Counting phrases ----------------------------------------------------------------------

QString CountText(const QString &ZeroText, const QString &OneText, const QString &ManyFmt, qint64 N,
                  bool Grouped = false);
QString CountTextArg(const QString &ZeroText, const QString &OneText, const QString &ManyFmt, qint64 N,
                     const QString &Arg, bool Grouped = false);
QString CountWithNoun(const QString &Singular, const QString &Plural, qint64 N, bool Grouped = false);

// ---- Sorting -------------------------------------------------------------------------------

using TLessFunc = std::function<bool(const void *A, const void *B)>;
// Sorts Count elements of ElemSize bytes at Base (quicksort, not stable).
void QuickSortArray(void *Base, int Count, int ElemSize, const TLessFunc &Less);
