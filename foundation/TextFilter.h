// Name filter: decides whether a file name, a folder name or a plain text is selected by a
// user-given filter. A filter is either a list of wildcard masks or one regular expression,
// and is switched off, including or excluding.
#pragma once

#include "Exceptions.h"

#include <QRegularExpression>
#include <QString>
#include <QVector>

enum class TFilterMode { Off, Include, Exclude };

// Raised when a filter text cannot be used ("Illegal regular expression!", "Illegal mask!").
class EFilterError : public Exception
{
public:
    using Exception::Exception;
};

// One wildcard mask in the Windows manner: "*" any run of characters, "?" one character,
// "[abc]", "[a-z]" and "[!a-z]" sets; letters compare without regard to case.
class TFileMask
{
public:
    TFileMask() = default;
    // Parses the mask; false (and an empty, never matching mask) when it is not valid.
    bool Parse(const QString &mask);
    bool IsValid() const { return m_valid; }
    bool Matches(const QString &text) const;

private:
    enum class Kind : quint8 { Char, Any, Star, Set };
    struct Token
    {
        Kind kind;
        bool negate = false;
        char16_t ch = 0;
        int setBegin = 0; // index into m_ranges
        int setEnd = 0;
    };
    bool MatchesSet(const Token &t, char16_t c) const;

    QVector<Token> m_tokens;
    QVector<QPair<char16_t, char16_t>> m_ranges;
    bool m_valid = false;
};

class TTextFilter
{
public:
    TTextFilter(bool AIsFileFilter, bool AIgnoreCase);

    // Copies the kind (wildcard or expression), the mode, the mask list and the separator.
    void Assign(const TTextFilter &AFilter);
    // Wildcard filter, off, mask "*" (an expression already set stays).
    void Reset();

    // The mask list of a wildcard filter, the expression of a regular-expression filter.
    QString Filter() const;
    // Checks and stores a filter text; raises EFilterError and falls back to the
    // match-everything text when it cannot be used.
    void SetFilter(const QString &value);

    TFilterMode Mode() const { return FMode; }
    void SetMode(TFilterMode mode) { FMode = mode; }
    bool Regular() const { return FRegExp; }
    void SetRegular(bool regular) { FRegExp = regular; }
    QChar Separator() const { return FSep; }
    void SetSeparator(QChar sep);
    bool IsFileFilter() const { return FIsFileFilter; }
    // The filter text that selects everything: "*" for masks, "." for an expression.
    QString MatchAll() const { return FRegExp ? QStringLiteral(".") : QStringLiteral("*"); }

    bool MatchesFilter(const QString &AText) const;
    // Whether the expression matches anywhere in the text.
    bool MatchRegEx(const QString &text) const;

    // Takes the text before the first separator off the list (the whole list when there is none).
    void CutNextPart(QString &list, QString &part) const;

private:
    struct Part
    {
        bool empty = false;
        bool negate = false;
        bool endsWithDot = false;     // "*." selects names without extension
        bool endsWithDotStar = false; // "name.*" also selects "name"
        TFileMask mask;
    };
    void CompileMasks();

    QRegularExpression m_regex;
    bool FRegExp = false;
    bool FIsFileFilter = false;
    TFilterMode FMode = TFilterMode::Off;
    QString FMask = QStringLiteral("*");
    QChar FSep = u'|';

    // FMask split and parsed once, so that matching a name costs no parsing.
    QVector<Part> m_parts;
    bool m_all = false;
};
