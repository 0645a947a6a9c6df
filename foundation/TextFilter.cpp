/*
 * Decides whether a text passes a filter made of wildcard masks or of one regular expression.
 * SetFilter checks and stores the filter text; for masks, CompileMasks splits FMask at FSep and
 * has TFileMask parse each part into tokens. MatchesFilter then works on these parsed parts or on
 * m_regex, and applies the mode last. The parsed parts mirror FMask and FSep, so code that changes
 * either must call CompileMasks afterwards.
 */
#include "TextFilter.h"

#include "FilterConsts.h"

// ---------------------------------------------------------------------------------------------
// TFileMask

static inline char16_t upCase(char16_t c)
{
    // ASCII letters are folded without a table lookup. Mask and text both go through this
    // function, which is what makes matching ignore case.
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    return QChar::toUpper(c);
}

// Old tokens and ranges are dropped first and m_valid is set only at the very end, so each early
// return leaves an empty mask that matches nothing. An empty mask text is valid and matches only
// an empty text.
bool TFileMask::Parse(const QString &mask)
{
    m_tokens.clear();
    m_ranges.clear();
    m_valid = false;
    const int n = int(mask.size());
    int i = 0;
    while (i < n) {
        const char16_t c = mask.at(i).unicode();
        if (c == u'*') {
            // Runs of stars are one star.
            if (m_tokens.isEmpty() || m_tokens.last().kind != Kind::Star)
                m_tokens.append(Token{Kind::Star});
            ++i;
        } else if (c == u'?') {
            m_tokens.append(Token{Kind::Any});
            ++i;
        } else if (c == u'[') {
            Token t{Kind::Set};
            ++i;
            if (i < n && mask.at(i) == u'!') {
                t.negate = true;
                ++i;
            }
            // setBegin and setEnd mark a half-open stretch of m_ranges, which all sets of the mask
            // share. Inside the brackets "*" and "?" are ordinary characters.
            t.setBegin = int(m_ranges.size());
            char16_t last = 0;
            bool haveLast = false;
            while (i < n && mask.at(i) != u']') {
                const char16_t s = mask.at(i).unicode();
                if (s == u'-') {
                    // A range needs a character before and after the dash.
                    if (!haveLast || i + 1 >= n || mask.at(i + 1) == u']') {
                        m_tokens.clear();
                        m_ranges.clear();
                        return false;
                    }
                    const char16_t to = upCase(mask.at(i + 1).unicode());
                    // The character before the dash is already stored as a range of its own, so
                    // only the rest is added: "[a-c]" gives A-A and then B-C. A reversed range
                    // such as "[c-a]" adds nothing and keeps just C.
                    if (to > last)
                        m_ranges.append({char16_t(last + 1), to});
                    // The end of a range cannot start another one, so "[a-c-e]" is refused at its
                    // second dash.
                    haveLast = false;
                    i += 2;
                    continue;
                }
                last = upCase(s);
                haveLast = true;
                m_ranges.append({last, last});
                ++i;
            }
            t.setEnd = int(m_ranges.size());
            if (i >= n || t.setEnd == t.setBegin) { // unclosed or empty set
                m_tokens.clear();
                m_ranges.clear();
                return false;
            }
            ++i; // the closing bracket
            m_tokens.append(t);
        } else {
            Token t{Kind::Char};
            t.ch = upCase(c);
            m_tokens.append(t);
            ++i;
        }
    }
    m_valid = true;
    return true;
}

bool TFileMask::MatchesSet(const Token &t, char16_t c) const
{
    bool in = false;
    for (int r = t.setBegin; r < t.setEnd && !in; ++r)
        in = c >= m_ranges[r].first && c <= m_ranges[r].second;
    // For a negated set the result is turned round: "[!a-c]" accepts D and rejects B.
    return in != t.negate;
}

bool TFileMask::Matches(const QString &text) const
{
    if (!m_valid)
        return false;
    // Greedy matching with a single back-track point: the last star seen. Every other token
    // takes exactly one character, so this finds a match whenever there is one.
    const int nt = int(m_tokens.size());
    const int n = int(text.size());
    const QChar *s = text.constData();
    int ti = 0, si = 0;
    int starTok = -1, starPos = 0;
    while (si < n) {
        if (ti < nt) {
            const Token &t = m_tokens[ti];
            if (t.kind == Kind::Star) {
                // Notes where the star stands and lets it take no characters at first; a later
                // star replaces this back-track point.
                starTok = ti++;
                starPos = si;
                continue;
            }
            const char16_t c = upCase(s[si].unicode());
            bool ok;
            switch (t.kind) {
            case Kind::Any: ok = true; break;
            case Kind::Char: ok = t.ch == c; break;
            default: ok = MatchesSet(t, c); break;
            }
            if (ok) {
                ++ti;
                ++si;
                continue;
            }
        }
        if (starTok < 0)
            return false;
        // On a mismatch the last star takes one more character and matching resumes right behind
        // it. With "*ab" on "aab", B fails against the second "a", so the star takes the first "a"
        // and "ab" then fits.
        ti = starTok + 1;
        si = ++starPos;
    }
    // The text is used up, so only stars may be left over, as they can match nothing; any other
    // token still needs a character.
    while (ti < nt && m_tokens[ti].kind == Kind::Star)
        ++ti;
    return ti == nt;
}

// ---------------------------------------------------------------------------------------------
// TTextFilter

// The extension of a name: from its last "." on, when that dot lies in the last path component.
static bool hasExtension(const QString &name)
{
    // Searching from the end stops at the first path separator, so "dir.d\name" has no extension.
    // A closing dot counts as one, which keeps "temp." as typed in SetFilter.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name.at(i);
        if (c == u'.')
            return true;
        if (c == u'\\' || c == u':')
            return false;
    }
    return false;
}

TTextFilter::TTextFilter(bool AIsFileFilter, bool AIgnoreCase)
    : FIsFileFilter(AIsFileFilter)
{
    // The option concerns the expression only, and a later setPattern keeps it; masks ignore case
    // whatever is passed here.
    if (AIgnoreCase)
        m_regex.setPatternOptions(m_regex.patternOptions() | QRegularExpression::CaseInsensitiveOption);
    Reset();
}

void TTextFilter::Assign(const TTextFilter &AFilter)
{
    FRegExp = AFilter.FRegExp;
    FMode = AFilter.FMode;
    FMask = AFilter.FMask;
    FSep = AFilter.FSep;
    // The parts are rebuilt from the copied mask and separator rather than copied.
    CompileMasks();
}

void TTextFilter::Reset()
{
    FRegExp = false;
    FMode = TFilterMode::Off;
    FMask = QStringLiteral("*");
    CompileMasks();
}

QString TTextFilter::Filter() const
{
    return FRegExp ? m_regex.pattern() : FMask;
}

void TTextFilter::SetSeparator(QChar sep)
{
    FSep = sep;
    CompileMasks();
}

// The separator is removed with the part, so "a|" yields just "a" and no empty part after it,
// while "a||b" yields an empty part in the middle.
void TTextFilter::CutNextPart(QString &list, QString &part) const
{
    if (list.isEmpty()) {
        part.clear();
        return;
    }
    const qsizetype p = list.indexOf(FSep);
    if (p < 0) {
        part = list;
        list.clear();
    } else {
        part = list.left(p);
        list.remove(0, p + 1);
    }
}

void TTextFilter::SetFilter(const QString &value)
{
    if (FRegExp) {
        m_regex.setPattern(value.isEmpty() ? QStringLiteral(".") : value);
        if (!m_regex.isValid()) {
            // A valid expression is put back before the exception leaves, so the filter can still
            // be used after a caller has caught it.
            m_regex.setPattern(QStringLiteral("."));
            m_regex.optimize();
            throw EFilterError(UnitConsts::rsIllegalRegEx());
        }
        m_regex.optimize();
        return;
    }
    if (value.isEmpty()) {
        FMask = QStringLiteral("*");
        CompileMasks();
        return;
    }
    QString list = value;
    if (FIsFileFilter) {
        // A mask without extension selects every extension: "temp" is stored as "temp.*".
        QString rest = value, part;
        // Every part is treated by itself: "temp|*.txt" becomes "temp.*|*.txt". Empty parts are
        // kept as they are.
        QStringList parts;
        while (!rest.isEmpty()) {
            CutNextPart(rest, part);
            if (!part.isEmpty() && !hasExtension(part))
                part += QStringLiteral(".*");
            parts.append(part);
        }
        list = parts.join(FSep);
    }
    FMask = list;
    CompileMasks();
    // Validity is known only after compiling, so the new mask is stored first and replaced by "*"
    // if one of its parts proves invalid.
    for (const Part &p : std::as_const(m_parts)) {
        if (!p.empty && !p.mask.IsValid()) {
            FMask = QStringLiteral("*");
            CompileMasks();
            throw EFilterError(UnitConsts::rsIllegalMask());
        }
    }
}

void TTextFilter::CompileMasks()
{
    m_parts.clear();
    QString list = FMask;
    // A leading "+" asks for all parts to match instead of one. It belongs to the whole list and
    // must be gone before the first part is examined for "!".
    m_all = list.startsWith(u'+');
    if (m_all)
        list.remove(0, 1);
    QString part;
    while (!list.isEmpty()) {
        CutNextPart(list, part);
        Part p;
        if (part.isEmpty()) {
            p.empty = true;
        } else {
            if (part.startsWith(u'!')) {
                p.negate = true;
                part.remove(0, 1);
            }
            // Taken after the "!" is removed; MatchesFilter uses both flags to decide whether a
            // name without extension needs a dot added.
            p.endsWithDot = part.endsWith(u'.');
            p.endsWithDotStar = part.endsWith(QStringLiteral(".*"));
            // An invalid mask stays in the list and never matches.
            p.mask.Parse(part);
        }
        m_parts.append(p);
    }
}

bool TTextFilter::MatchRegEx(const QString &text) const
{
    return m_regex.match(text).hasMatch();
}

bool TTextFilter::MatchesFilter(const QString &AText) const
{
    if (FMode == TFilterMode::Off)
        return true;
    bool r;
    if (FRegExp) {
        r = MatchRegEx(AText);
    } else {
        // Starts as true so that a list without parts selects everything; an empty part leaves r
        // as it is.
        r = true;
        bool noExt = false, noExtKnown = false;
        for (const Part &p : m_parts) {
            if (!p.empty) {
                bool matched = false;
                if (p.mask.IsValid()) {
                    if (FIsFileFilter && (p.endsWithDot || p.endsWithDotStar)) {
                        // The extension test depends only on the text, so it is made at most once
                        // per call, and only if a part needs it.
                        if (!noExtKnown) {
                            noExt = !hasExtension(AText);
                            noExtKnown = true;
                        }
                        // "*." selects names without extension; as in Windows, "name.*" also
                        // selects "name" itself.
                        matched = noExt ? p.mask.Matches(AText + u'.') : p.mask.Matches(AText);
                    } else {
                        matched = p.mask.Matches(AText);
                    }
                    // Negation applies only to valid masks; otherwise a part that cannot be parsed
                    // would, with "!", select every name.
                    matched = matched != p.negate;
                }
                r = m_all ? (r && matched) : matched;
            }
            // Stops once the result is settled: at the first match normally, at the first failure
            // with "+". For "+*.txt|!a*", the text "b.txt" passes both parts, while "b.doc" ends
            // the loop at the first.
            if (r != m_all)
                break;
        }
    }
    // Excluding turns the finished result round, after any negation of single parts.
    return FMode == TFilterMode::Exclude ? !r : r;
}
