// Names and paths compared without case, as the file system's folders compare them: the text
// folded as Unicode folds it (QString::toCaseFolded). Names and paths are mostly ASCII, where
// folding takes A to Z to a to z and nothing else; that is done here without the character
// tables, for the name of every entry a folder lists and the key of every file a run takes.
#pragma once

#include <QString>

namespace win {

inline QString foldedName(const QString &text)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype upper = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return text.toCaseFolded();
        if (upper < 0 && c >= u'A' && c <= u'Z')
            upper = i;
    }
    if (upper < 0)
        return text;
    QString out = text;
    QChar *d = out.data();
    for (qsizetype i = upper; i < n; ++i)
        if (d[i] >= u'A' && d[i] <= u'Z')
            d[i] = QChar(d[i].unicode() + (u'a' - u'A'));
    return out;
}

} // namespace win
