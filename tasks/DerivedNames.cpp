#include "tasks/DerivedNames.h"

namespace {

// Position of the extension's dot in a file name (none for a leading dot).
qsizetype extDot(const QString &Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

// "~N" at the end of Stem with N >= 2 written without leading zeros: the position of the "~".
qsizetype numberAt(const QString &Stem, int &N)
{
    qsizetype i = Stem.size();
    while (i > 0 && Stem.at(i - 1).isDigit() && Stem.at(i - 1).unicode() < 128)
        --i;
    if (i == Stem.size() || i < 2 || Stem.at(i - 1) != u'~' || Stem.at(i) == u'0' || Stem.size() - i > 6)
        return -1;
    N = QStringView(Stem).mid(i).toInt();
    return N >= 2 ? i - 1 : -1;
}

bool isProgramFile(const QString &Name)
{
    // (asked for every file of a walk: a name ending in an ASCII character other than "k" or
    // "u", in either case, is neither; a character beyond ASCII may fold to one of them)
    const char16_t last = Name.isEmpty() ? u'\0' : Name.back().unicode();
    if (last < 0x80 && (last | 0x20) != u'k' && (last | 0x20) != u'u')
        return false;
    return Name.endsWith(QLatin1String(".orvlink"), Qt::CaseInsensitive)
           || Name.compare(QLatin1String("$TimeStamp.orvu"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString NumberedName(const QString &Name, int N)
{
    // (read back by SplitNumberedName: a leading dot starts no extension here)
    const QString number = u'~' + QString::number(N);
    const qsizetype dot = IsReservedStoredName(Name) ? -1 : extDot(Name);
    return dot < 0 ? Name + number : QString(Name).insert(dot, number);
}

bool SplitNumberedName(const QString &Name, QString &Natural, int &N)
{
    // At the end of a name kept for the program's files...
    qsizetype at = numberAt(Name, N);
    if (at >= 0 && IsReservedStoredName(Name.left(at))) {
        Natural = Name.left(at);
        return true;
    }
    // ...else before the extension.
    const qsizetype dot = extDot(Name);
    const QString stem = dot < 0 ? Name : Name.left(dot);
    at = numberAt(stem, N);
    if (at < 0)
        return false;
    Natural = stem.left(at) + (dot < 0 ? QString() : Name.mid(dot));
    // (a name kept for the program's files is numbered at its end, never here)
    return !IsReservedStoredName(Natural);
}

bool IsReservedStoredName(const QString &Name)
{
    if (isProgramFile(Name))
        return true;
    int n = 0;
    const qsizetype at = numberAt(Name, n);
    return at >= 0 && IsReservedStoredName(Name.left(at));
}

QString OwnNameOf(const QString &Name, const std::function<bool(const QString &Form)> &Taken)
{
    QString natural;
    int n = 0;
    if (!SplitNumberedName(Name, natural, n))
        return Name;
    if (IsReservedStoredName(natural))
        return natural;
    if (!Taken || !Taken(natural))
        return Name;
    for (int k = 2; k < n; ++k)
        if (!Taken(NumberedName(natural, k)))
            return Name;
    return natural;
}
