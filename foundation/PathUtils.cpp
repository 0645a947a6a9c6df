/*
 * Splits, joins, compares and shortens Windows paths held as plain text. The splitting functions
 * rest on one search for the last "\" or ":", and the extension functions add the rule that a dot
 * counts only after that position. Most comparisons first bring both sides to the same form with a
 * trailing "\", so that whole folder names are compared and not mere prefixes. The functions keep
 * no state and return new strings, so they can be called in any order.
 */
#include "PathUtils.h"

#include "platform/WinAttributes.h"

#include <algorithm>
#include <QStringList>

namespace {

const QChar kDelim = u'\\';

// The empty check must come first, since s[s.size() - 1] would otherwise read index -1.
bool endsWithDelim(const QString &s) { return !s.isEmpty() && s[s.size() - 1] == kDelim; }

// Position of the last "\" or ":" (the start of the last component), -1 when none.
qsizetype lastComponentStart(const QString &s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (s[i] == kDelim || s[i] == u':')
            return i;
    }
    return -1;
}

// Position of the extension's dot in the last component, -1 when none.
qsizetype extDot(const QString &name)
{
    const qsizetype start = lastComponentStart(name);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in a folder name is not an extension: in "C:\a.b\file" the dot is at 4 and the last
    // "\" at 6, so the result is -1. With no folder part, start is -1, so the leading dot of
    // ".txt" at 0 counts and the whole name is extension.
    return dot > start ? dot : -1;
}

bool folderExists(const QString &path)
{
    const quint32 attributes = win::getFileAttributes(path);
    // The invalid value has to be ruled out before the bit test, because in Win32 it has all bits
    // set and a missing path would look like a folder.
    return attributes != win::InvalidFileAttributes && (attributes & win::FileAttributeDirectory);
}

// Matches name from ni against mask from mi, walking both together. Only "*" recurses, trying each
// possible end of the skipped text; everything else takes one character of the name or fails.
bool matchMask(const QString &name, qsizetype ni, const QString &mask, qsizetype mi)
{
    while (mi < mask.size()) {
        const QChar m = mask[mi];
        if (m == u'*') {
            while (mi < mask.size() && mask[mi] == u'*')
                ++mi;
            // A mask that ends in "*" accepts whatever is left of the name, also nothing.
            if (mi == mask.size())
                return true;
            for (qsizetype k = ni; k <= name.size(); ++k) {
                if (matchMask(name, k, mask, mi))
                    return true;
            }
            return false;
        }
        if (ni >= name.size())
            return false;
        if (m == u'?') {
            ++ni;
            ++mi;
            continue;
        }
        if (m == u'[') {
            const qsizetype close = mask.indexOf(u']', mi + 1);
            // A "[" without a closing "]" skips this block and is compared below as an ordinary
            // character.
            if (close > mi) {
                qsizetype p = mi + 1;
                bool negate = false;
                if (p < close && mask[p] == u'!') {
                    negate = true;
                    ++p;
                }
                const QChar c = name[ni].toLower();
                bool in = false;
                while (p < close) {
                    QChar lo = mask[p].toLower();
                    QChar hi = lo;
                    // A range needs a character on both sides of the "-" inside the brackets.
                    // "[a-c]" gives lo "a" and hi "c"; in "[a-]" the test 3 < 3 fails, so "a" and
                    // "-" are two single members.
                    if (p + 2 < close && mask[p + 1] == u'-') {
                        hi = mask[p + 2].toLower();
                        p += 3;
                    } else {
                        ++p;
                    }
                    if (c >= lo && c <= hi)
                        in = true;
                }
                // Equal flags mean failure in both forms: not found in a plain set, or found in a
                // negated one.
                if (in == negate)
                    return false;
                ++ni;
                mi = close + 1;
                continue;
            }
        }
        if (name[ni].toLower() != m.toLower())
            return false;
        ++ni;
        ++mi;
    }
    // The mask is used up here, so the name must be too: "ab" does not match "a".
    return ni == name.size();
}

} // namespace

QString ExtractFileDrive(const QString &Path)
{
    if (Path.size() >= 2 && Path[1] == u':')
        return Path.left(2);
    // For "\\server\share\x" the scan starts after the two leading "\" and stops at the one before
    // "x". With fewer separators it runs to the end and the whole text is the drive part.
    if (Path.size() >= 2 && Path[0] == kDelim && Path[1] == kDelim) {
        // "\\server\share": up to the second "\" after the server
        int seen = 0;
        qsizetype i = 2;
        while (i < Path.size()) {
            if (Path[i] == kDelim) {
                ++seen;
                if (seen == 2)
                    break;
            }
            ++i;
        }
        return Path.left(i);
    }
    return QString();
}

QString ExtractFileName(const QString &Path) { return Path.mid(lastComponentStart(Path) + 1); }

QString ExtractFilePath(const QString &Path) { return Path.left(lastComponentStart(Path) + 1); }

QString AddPathDelimiter(const QString &Path)
{
    // An empty path stays empty, so joining a name to an empty base gives "x" and not the root
    // path "\x".
    if (Path.isEmpty() || endsWithDelim(Path))
        return Path;
    return Path + kDelim;
}

QString RemovePathDelimiter(const QString &Path)
{
    return endsWithDelim(Path) ? Path.left(Path.size() - 1) : Path;
}

QString GetExt(const QString &Name)
{
    const qsizetype dot = extDot(Name);
    return dot < 0 ? QString() : Name.mid(dot + 1);
}

QString DelExt(const QString &Name)
{
    const qsizetype dot = extDot(Name);
    return dot < 0 ? Name : Name.left(dot);
}

QString NewExt(const QString &Name, const QString &Ext)
{
    if (Name.isEmpty())
        return Name;
    const QString ext = Ext.startsWith(u'.') ? Ext.mid(1) : Ext;
    // An empty extension, or just ".", removes the old one together with its dot.
    return ext.isEmpty() ? DelExt(Name) : DelExt(Name) + u'.' + ext;
}

QString AddExt(const QString &Name, const QString &Ext, int Mode)
{
    if (Name.isEmpty() || Ext.isEmpty())
        return Name;
    switch (Mode) {
    // The name is left alone only when its extension already equals Ext, ignoring case. "a.doc"
    // with "txt" goes on to the append below and becomes "a.doc.txt".
    case 0: {
        const QString own = GetExt(Name);
        if (!own.isEmpty() && QString::compare(own, Ext, Qt::CaseInsensitive) == 0)
            return Name;
        break;
    }
    case 1:
        return NewExt(Name, Ext);
    default:
        break;
    }
    QString base = Name;
    // A trailing dot is dropped so that "a." with "txt" gives "a.txt" and not "a..txt".
    if (base.endsWith(u'.'))
        base.chop(1);
    return Ext.startsWith(u'.') ? base + Ext : base + u'.' + Ext;
}

QString AddNameSuffix(const QString &Name, const QString &Suffix, const QString &Ext)
{
    QString ext = Ext;
    if (!ext.isEmpty() && !ext.startsWith(u'.'))
        ext.prepend(u'.');
    // The old extension is replaced, not kept: "a.txt" with "_1" and "bak" gives "a_1.bak", and
    // with an empty Ext "a_1". InsertNameSuffix is the one that keeps it.
    return DelExt(Name) + Suffix + ext;
}

QString InsertNameSuffix(const QString &Name, const QString &Suffix)
{
    const qsizetype dot = extDot(Name);
    if (dot < 0)
        return Name + Suffix;
    QString out = Name;
    out.insert(dot, Suffix);
    return out;
}

bool MatchesFileMask(const QString &Name, const QString &Mask)
{
    if (Mask.isEmpty())
        return false;
    return matchMask(Name, 0, Mask, 0);
}

QString AddPath(const QString &Dir, const QString &Name)
{
    if (Name.isEmpty())
        return Dir;
    if (Dir.isEmpty())
        return Name;
    // (one allocation: the walk joins a name or two per file)
    const bool delim = endsWithDelim(Dir);
    // The buffer starts uninitialised, so this size must equal exactly what the copies below
    // write: Dir, one "\" if it is missing, and Name.
    QString path(Dir.size() + (delim ? 0 : 1) + Name.size(), Qt::Uninitialized);
    QChar *out = std::copy_n(Dir.constData(), Dir.size(), path.data());
    if (!delim)
        *out++ = kDelim;
    std::copy_n(Name.constData(), Name.size(), out);
    return path;
}

QString MakeFileName(const QString &Dir, const QString &Name, const QString &DefExt)
{
    const QString ext = DefExt.startsWith(u'.') ? DefExt.mid(1) : DefExt;
    QString name = Name;
    if (!name.contains(u'.') && !ext.isEmpty())
        name += u'.' + ext;
    // A name that carries a drive or starts at the root is not put under Dir.
    if (name.contains(u':') || name.startsWith(kDelim) || Dir.isEmpty())
        return name;
    return endsWithDelim(Dir) ? Dir + name : Dir + kDelim + name;
}

QString MakeAbsolutePath(const QString &Base, const QString &Path)
{
    return IsAbsolutePath(Path) ? Path : AddPathDelimiter(Base) + Path;
}

// For Base "C:\a\b" and Path "..\x\.\y" the root is "C:\", ".." removes "b" and "." is dropped,
// which gives "C:\a\x\y". An absolute Path is returned before this step, with its dots unresolved.
QString ExpandRelativePath(const QString &Base, const QString &Path)
{
    if (IsAbsolutePath(Path))
        return Path;
    const QString full = AddPathDelimiter(Base) + Path;
    // the root part stays; "." is dropped; ".." removes the part before it, never the root
    QString root = ExtractFileDrive(full);
    QString rest = full.mid(root.size());
    if (rest.startsWith(kDelim)) {
        root += kDelim;
        rest.remove(0, 1);
    }
    const bool trailing = endsWithDelim(rest);
    QStringList parts;
    for (const QString &part : rest.split(kDelim, Qt::SkipEmptyParts)) {
        if (part == u'.')
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    QString result = root + parts.join(kDelim);
    // With no parts left nothing is added, since the root already carries its own "\".
    if (trailing && !parts.isEmpty())
        result += kDelim;
    // The longest result returned has 259 characters. An empty result, as when ".." cancels a
    // relative base, also falls back to Path.
    if (result.size() >= 260 || result.isEmpty())
        return Path;
    return result;
}

QString MakeRelativePath(const QString &Base, const QString &Path)
{
    if (SameDir(Base, Path))
        return QString();
    // The length is taken with the delimiter: for Base "C:\a" it is 5, so "C:\a\b\c" gives "b\c".
    // A path outside Base comes back unchanged.
    if (IsInPath(Base, Path))
        return Path.mid(AddPathDelimiter(Base).size());
    return Path;
}

QString StripDrive(const QString &Path)
{
    const QString drive = ExtractFileDrive(Path);
    if (drive.isEmpty())
        return Path;
    QString rest = Path.mid(drive.size());
    if (rest.startsWith(kDelim))
        rest.remove(0, 1);
    return rest;
}

QString ChangeDrive(const QString &Path, const QString &Drive)
{
    if (Path.isEmpty() || Drive.isEmpty())
        return Path;
    QString out = Path;
    out[0] = Drive[0];
    return out;
}

bool SamePath(const QString &A, const QString &B)
{
    return QString::compare(AddPathDelimiter(A), AddPathDelimiter(B), Qt::CaseInsensitive) == 0;
}

bool SameDir(const QString &A, const QString &B) { return !A.isEmpty() && SamePath(A, B); }

bool IsInPath(const QString &Dir, const QString &Path)
{
    if (Dir.isEmpty())
        return false;
    // The delimiter on both sides keeps "C:\ab" from counting as inside "C:\a", while a folder
    // counts as inside itself.
    return AddPathDelimiter(Path).startsWith(AddPathDelimiter(Dir), Qt::CaseInsensitive);
}

bool IsRootDir(const QString &Path)
{
    return QString::compare(ExtractFileDrive(Path), RemovePathDelimiter(Path), Qt::CaseInsensitive) == 0;
}

// A ":" anywhere is enough, so a drive-relative "C:x" is absolute here too.
bool IsAbsolutePath(const QString &Path) { return Path.startsWith(kDelim) || Path.contains(u':'); }

QString GetParentDir(const QString &Path)
{
    const QString s = RemovePathDelimiter(Path);
    const qsizetype p = s.lastIndexOf(kDelim);
    // When there is nothing above, the path itself comes back without its trailing "\";
    // GetExistingDir uses this to end its climb.
    if (p <= 0)
        return s;
    return s.left(p);
}

QString GetLastDirName(const QString &Path)
{
    const QString s = RemovePathDelimiter(Path);
    return s.mid(s.lastIndexOf(kDelim) + 1);
}

// Compares component by component up to each "\", ignoring case. "C:\a\bc" and "C:\a\bd" agree up
// to the "\" at 4, so the result is "C:\a\", in the spelling of A.
QString CommonPath(const QString &A, const QString &B)
{
    const QString a = AddPathDelimiter(A);
    const QString la = a.toLower();
    const QString lb = AddPathDelimiter(B).toLower();
    qsizetype matched = -1; // position of the last matching "\"
    qsizetype start = 0;
    for (;;) {
        const qsizetype pa = la.indexOf(kDelim, start);
        const qsizetype pb = lb.indexOf(kDelim, start);
        if (pa < 0 || pa != pb || QStringView(la).mid(start, pa - start) != QStringView(lb).mid(start, pb - start))
            break;
        matched = pa;
        start = pa + 1;
    }
    return matched < 0 ? QString() : a.left(matched + 1);
}

QString GetExistingDir(const QString &Path, const QString &Default)
{
    if (Path.isEmpty() || !IsAbsolutePath(Path))
        return Default;
    if (folderExists(Path))
        return Path;
    if (Path.startsWith(QLatin1String("\\\\")))
        return Default;
    const QString drive = ExtractFileDrive(Path);
    QString dir = Path;
    for (;;) {
        const QString parent = GetParentDir(dir);
        // No progress means the top was reached; without this test the loop would not end for a
        // path such as "\x".
        if (parent.isEmpty() || parent == RemovePathDelimiter(dir))
            return Default;
        dir = parent;
        if (QString::compare(dir, drive, Qt::CaseInsensitive) == 0) {
            // the bare drive is checked as its root folder
            return folderExists(AddPathDelimiter(dir)) ? dir : Default;
        }
        if (folderExists(dir))
            return dir;
    }
}

bool IsValidFileName(const QString &Name)
{
    for (QChar c : Name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == u'"' || u == u'*' || u == u'/' || u == u':' || u == u'<' || u == u'>' || u == u'?' ||
            u == u'\\' || u == u'|')
            return false;
    }
    return true;
}

QString ReplaceInvalidChars(const QString &Name, QChar C)
{
    QString out = Name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!IsValidFileName(QString(out[i])))
            out[i] = C;
    }
    return out;
}

bool NotSpecialDir(const QString &Name) { return Name != u'.' && Name != QLatin1String(".."); }

bool NotSpecialDirExcept(const QString &Name, const QString &Chars)
{
    if (!NotSpecialDir(Name))
        return false;
    return Name.isEmpty() || !Chars.contains(Name[0]);
}

// Drops folders from the right until the text fits. "C:\aa\bb\cc\file.txt" with N 18 first tries
// "C:\aa\bb\...\file.txt", 21 characters, then "C:\aa\...\file.txt", which has exactly 18.
QString ShortenPath(const QString &Path, int N)
{
    if (N < 4 || Path.size() <= N)
        return Path;
    const QString body = RemovePathDelimiter(Path);
    const qsizetype last = body.lastIndexOf(kDelim);
    // The fallback has exactly N characters: three dots and the last N - 3 of the path. N below 4
    // would leave no room for any of them, hence the early return.
    auto tailOnly = [&]() { return QStringLiteral("...") + Path.right(N - 3); };
    if (last < 0)
        return tailOnly();
    const QString tail = Path.mid(last); // from the last "\" on
    // the "\" before each folder that may be replaced, nearest first
    qsizetype p = body.lastIndexOf(kDelim, last - 1);
    while (p >= 0) {
        const QString candidate = Path.left(p + 1) + QStringLiteral("...") + tail;
        if (candidate.size() <= N)
            return candidate;
        // Qt takes a start of -1 as the last character, so going on from 0 would begin the search
        // again from the end.
        if (p == 0)
            break;
        p = body.lastIndexOf(kDelim, p - 1);
    }
    return tailOnly();
}
