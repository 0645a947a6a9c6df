// Names and paths compared without case, as the file system's folders compare them: the text
// folded as Unicode folds it (QString::toCaseFolded). Names and paths are mostly ASCII, where
// folding takes A to Z to a to z and nothing else; that is done here without the character
// tables, for the name of every entry a folder lists and the key of every file a run takes.
#pragma once

#include <QString>

namespace win {

namespace detail {

// ASCII text with A to Z taken to a to z into *out (the text itself, no copy, where it has no
// capital); false, *out untouched, where the text holds anything beyond ASCII.
inline bool lowerAscii(const QString &text, QString *out)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype upper = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return false;
        if (upper < 0 && c >= u'A' && c <= u'Z')
            upper = i;
    }
    *out = text;
    if (upper < 0)
        return true;
    QChar *d = out->data();
    for (qsizetype i = upper; i < n; ++i)
        if (d[i] >= u'A' && d[i] <= u'Z')
            d[i] = QChar(d[i].unicode() + (u'a' - u'A'));
    return true;
}

} // namespace detail

inline QString foldedName(const QString &text)
{
    QString out;
    return detail::lowerAscii(text, &out) ? out : text.toCaseFolded();
}

// The lower-case form of a name (QString::toLower), the same way: ASCII without the tables.
inline QString lowerName(const QString &text)
{
    QString out;
    return detail::lowerAscii(text, &out) ? out : text.toLower();
}

} // namespace win
