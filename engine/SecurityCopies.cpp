/*
 * Keeps earlier versions of backed-up files: it works out the folder and name for a replaced
 * version, moves the file there, shifts numbered copies up and removes those past their age. The
 * free functions only compute folders, names, masks and steps; the class carries them out through
 * TDestFileOps and the log, guided by its shared settings Sec, BaseDir and Names. MakeLocalCopy
 * has to run while the old version still has its name, before a new one is written there. Names
 * and clean-up masks follow the same rules, so a change to one must be made in the other.
 */
#include "SecurityCopies.h"

#include "DestFileOps.h"
#include "LogService.h"
#include "StoredNames.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/NumberUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "tasks/SecCopyNames.h"
#include "foundation/ProgramContext.h"

#include <QHash>
#include <QSet>

namespace {

const QString kSix = QStringLiteral("      ");
const QString kArrow = QStringLiteral("  ->  ");
const QString kB = QStringLiteral("B");

// These texts are functions so that gtx is called at each use; constants like the ones above would
// call it during static initialisation, before main starts.
QString rsMovedTo() { return gtx("File \"%s\" was moved to: \"%s\""); }
QString rsWasRenamed() { return gtx("%s was renamed: \"%s\" to \"%s\""); }
QString rsFile() { return gtx("File"); }
QString rsCouldNotCreateDir() { return gtx("Could not create directory: \"%s\""); }
QString rsDeleteOldDirs() { return gtx("Delete directories with security backups older than %u weeks"); }
QString rsDirDeleted() { return gtx("Directory was deleted: \"%s\""); }
QString rsErrorDeletingDir() { return gtx("Error deleting directory: \"%s\""); }
QString rsNoMatchingDirs() { return gtx("No matching directories found"); }
QString rsNoDirDeleted() { return gtx("No directory deleted"); }
QString rsOneDirDeleted() { return gtx("1 directory deleted"); }
QString rsDirsDeleted() { return gtx("%u directories deleted"); }

// The limit of three characters keeps the backslash of a drive root: "C:\" stays as it is, while
// "C:\a\" becomes "C:\a".
QString trimDelimiter(const QString &Path)
{
    QString p = Path;
    while (p.size() > 3 && p.endsWith(u'\\'))
        p.chop(1);
    return p;
}

// Path relative to Root when Path lies in Root or equals it (then empty); false when outside.
bool relativeInside(const QString &Root, const QString &Path, QString &Rel)
{
    Rel.clear();
    if (Root.isEmpty() || Path.isEmpty())
        return false;
    if (SameDir(Root, Path))
        return true;
    if (!IsInPath(Root, Path))
        return false;
    // Root "D:\B" and Path "D:\B\x\y" give "x\y", as five characters are cut off. Callers trim
    // Path beforehand, because trimDelimiter leaves a remainder of up to three characters
    // untouched.
    Rel = trimDelimiter(Path.mid(AddPathDelimiter(Root).size()));
    return true;
}

// Forms a pair with restComponents: "a\b\c" is split into "a" and "b\c". A path without a
// backslash is all first component and has an empty rest.
QString firstComponent(const QString &Rel)
{
    const qsizetype p = Rel.indexOf(u'\\');
    return p < 0 ? Rel : Rel.left(p);
}

QString restComponents(const QString &Rel)
{
    const qsizetype p = Rel.indexOf(u'\\');
    return p < 0 ? QString() : Rel.mid(p + 1);
}

// The result is ten characters wide for four-digit years, which deleteOldSecurityDirs relies on
// when it checks the length of a folder name. A day that cannot be decoded gives zeros.
QString dateText(TDateTime Day)
{
    int y, m, d, h, mi, s, ms;
    if (!DecodeDateTime(Day, y, m, d, h, mi, s, ms))
        y = m = d = 0;
    return IntToZeroPadded(4, y) + u'-' + IntToZeroPadded(2, m) + u'-' + IntToZeroPadded(2, d);
}

// Takes just the name, so it can be handed to PreviousNumberedName as its Exists test.
bool exists(const QString &Name)
{
    return FileExists(Name, false);
}

// An age clean-up in a file's own folder keeps the stored copies of the folder's files.
std::function<bool(const QString &)> keepStored(const TStoredNames *Names)
{
    if (!Names)
        return {};
    // The function holds the bare pointer, so the stored names must outlive it.
    return [Names](const QString &Name) { return Names->IsStoredName(Name); };
}

} // namespace

// ---- names and places ------------------------------------------------------------------------

QString SecurityFolderName(const TSecSettings &Sec)
{
    // The result is empty when prefix and suffix both are; the callers that need a folder of its
    // own take that as "no security folder".
    return Sec.DirPrefix + Sec.DirSuffix;
}

QString DatedSecurityFolderName(const QString &SecName, TDateTime Day)
{
    return SecName + u'-' + dateText(Day);
}

QString DatedSecurityFolderMask(const QString &SecName)
{
    return SecName + QStringLiteral("-?\?\?\?-?\?-?\?");
}

// With BaseDir "D:\B", DestRoot "D:\B\C\Docs", DDir "D:\B\C\Docs\x" and SecName "Old", SubDir
// gives "D:\B\C\Docs\x\Old", SepDir "D:\B\C\Docs\Old\x", RootDir "D:\B\Old\C\Docs\x" and RootDrive
// "D:\B\C\Old\Docs\x". RootDate is like RootDrive with the day added to "Old". An empty result
// means that no place exists, for instance because DDir lies outside the root the mode needs.
QString SecurityFolderFor(TSecDirMode Mode, const QString &SecName, const QString &DDir, const QString &DestRoot,
                          const QString &BaseDir, TDateTime Today)
{
    const QString dir = trimDelimiter(DDir);
    if (dir.isEmpty())
        return QString();
    // Copies beside the file need no folder name, so this mode is settled before an empty SecName
    // is turned down.
    if (Mode == TSecDirMode::None)
        return dir;
    if (SecName.isEmpty())
        return QString();
    QString rel;
    switch (Mode) {
    case TSecDirMode::SubDir:
        return AddPath(dir, SecName);
    case TSecDirMode::SepDir:
        if (!relativeInside(DestRoot, dir, rel))
            return QString();
        return AddPath(AddPath(trimDelimiter(DestRoot), SecName), rel);
    case TSecDirMode::RootDir:
        if (!relativeInside(BaseDir, dir, rel))
            return QString();
        return AddPath(AddPath(trimDelimiter(BaseDir), SecName), rel);
    case TSecDirMode::RootDate:
    case TSecDirMode::RootDrive: {
        if (!relativeInside(BaseDir, dir, rel))
            return QString();
        const QString name = Mode == TSecDirMode::RootDate ? DatedSecurityFolderName(SecName, Today) : SecName;
        // The security folder goes below the first component under BaseDir. DatedSecurityParent
        // and BackupSecurityFolderMask split the path the same way and must stay in step, or
        // clean-up and lookup would search elsewhere.
        return AddPath(AddPath(AddPath(trimDelimiter(BaseDir), firstComponent(rel)), name), restComponents(rel));
    }
    default:
        return QString();
    }
}

// Takes the walked subfolder off the end again: "D:\B\Docs\x\y" with SubPath "x\y" gives
// "D:\B\Docs". Without a subfolder, or when the end does not match, the folder itself is returned
// without its closing backslash.
QString WalkDestRoot(const QString &CurDst, const QString &SubPath)
{
    const QString dir = trimDelimiter(CurDst);
    const QString sub = trimDelimiter(SubPath);
    if (sub.isEmpty() || !dir.endsWith(sub, Qt::CaseInsensitive))
        return dir;
    return trimDelimiter(dir.left(dir.size() - sub.size()));
}

// Names the folder that holds the dated folders of an entry: BaseDir "D:\B" and EntryDest
// "D:\B\C\Docs" give "D:\B\C". The result is empty for an entry outside BaseDir.
QString DatedSecurityParent(const QString &BaseDir, const QString &EntryDest)
{
    QString rel;
    if (!relativeInside(BaseDir, trimDelimiter(EntryDest), rel))
        return QString();
    return AddPath(trimDelimiter(BaseDir), firstComponent(rel));
}

// The width depends on the maximum, not on the single number, so with a maximum of 12 the first
// copy is 01. After a change of the maximum, copies of the other width can remain, which is why
// the rotations look for both.
int HistoryDigits(int MaxHist)
{
    return MaxHist > 9 ? 2 : 1;
}

bool IsNumberedHistory(int MaxHist, const QString &Suffix)
{
    // Both conditions are needed: without a "#" the numbers would all lead to the same name, and a
    // maximum of 1 leaves nothing to rotate.
    return MaxHist > 1 && Suffix.contains(u'#');
}

// Every "#" is replaced: suffix "bak#" with number 3 and two digits gives "bak03".
QString NumberedSuffix(const QString &Suffix, int Number, int Digits)
{
    QString s = Suffix;
    s.replace(u'#', IntToZeroPadded(Digits, Number));
    return s;
}

// Ext is added at the very end, so FName has to come without it. MakeLocalCopy and AgeOutLocal cut
// it off first.
QString SecurityCopyName(const QString &FName, const QString &Suffix, const QString &Ext)
{
    return InsertNameSuffix(FName, Suffix) + Ext;
}

// In a security folder an empty suffix lets the copy keep the file's name. Beside the file it
// would then have the very name of the original, so in that mode a suffix is built even from an
// empty setting.
QString LocalCopySuffix(const TSecSettings &Sec, const FILETIME &WriteTime)
{
    if (Sec.DirMode != TSecDirMode::None && Sec.FileSuffix.isEmpty())
        return QString();
    return u'.' + ExpandBakFileSuffix(Sec.FileSuffix, WriteTime);
}

// Follows the same rule for an empty suffix as LocalCopySuffix, but expands the suffix without a
// file time.
QString RemoteCopySuffix(const TSecSettings &Sec)
{
    if (Sec.DirMode != TSecDirMode::None && Sec.FileSuffix.isEmpty())
        return QString();
    return u'.' + ExpandBakSuffix(Sec.FileSuffix);
}

// Has to match the names built with LocalCopySuffix, or the age clean-up would miss copies.
// Without a suffix the mask is the plain file name.
QString SecurityCopyMask(const TSecSettings &Sec, const QString &FName, const QString &Ext)
{
    if (Sec.DirMode != TSecDirMode::None && Sec.FileSuffix.isEmpty())
        return SecurityCopyName(FName, QString(), Ext);
    // In place an empty suffix stands for the program's default suffix, as in the copy's name.
    const QString suffix = Sec.FileSuffix.isEmpty() ? ProgramContext().Settings.SecCopySettings.BakSuffix : Sec.FileSuffix;
    return SecurityCopyName(FName, BakSuffixToMask(u'.' + suffix), Ext);
}

TDateTime SecurityAgeLimit(int AgeInWeeks, TDateTime Now)
{
    // TDateTime counts in days, so 3 weeks take off 21. The time of day of Now is kept; a caller
    // that wants whole days cuts it off first.
    return Now - 7.0 * AgeInWeeks;
}

// From 11 on the previous number has two digits in any case. Below that the one-digit name wins if
// it exists, so a history whose maximum grew from 5 to 12 carries on: copy 5 is found and moves to
// 06. The two-digit name is returned without a test, so the caller must check that it exists.
QString PreviousNumberedName(int I, const TNumberedName &NameOf, const std::function<bool(const QString &)> &Exists)
{
    if (I > 10)
        return NameOf(I - 1, 2);
    const QString one = NameOf(I - 1, 1);
    if (Exists(one))
        return one;
    return NameOf(I - 1, 2);
}

// Counterpart of SecurityFolderFor for finding copies again: the same places, split into the
// security folder and the path below it. When the result is false, both outputs are empty.
bool BackupSecurityFolderMask(const TSecSettings &Sec, const QString &CurDst, const QString &DestRoot,
                              const QString &SubPath, const QString &BaseDir, QString &FolderMask, QString &RelPath)
{
    FolderMask.clear();
    RelPath.clear();
    const QString s = SecurityFolderName(Sec);
    if (Sec.DirMode == TSecDirMode::None || s.isEmpty() || CurDst.isEmpty())
        return false;
    QString rel;
    switch (Sec.DirMode) {
    case TSecDirMode::SubDir:
        FolderMask = AddPath(trimDelimiter(CurDst), s);
        return true;
    case TSecDirMode::SepDir:
        if (DestRoot.isEmpty())
            return false;
        FolderMask = AddPath(trimDelimiter(DestRoot), s);
        RelPath = trimDelimiter(SubPath);
        return true;
    case TSecDirMode::RootDir:
        if (!relativeInside(BaseDir, trimDelimiter(CurDst), rel))
            return false;
        FolderMask = AddPath(trimDelimiter(BaseDir), s);
        RelPath = rel;
        return true;
    case TSecDirMode::RootDate:
    case TSecDirMode::RootDrive:
        if (!relativeInside(BaseDir, trimDelimiter(CurDst), rel))
            return false;
        // The wildcards of a dated folder stay in the last component of FolderMask, where a
        // Windows file search can match them. What lies below the dated folder goes into RelPath.
        FolderMask = AddPath(AddPath(trimDelimiter(BaseDir), firstComponent(rel)),
                             Sec.DirMode == TSecDirMode::RootDate ? DatedSecurityFolderMask(s) : s);
        RelPath = restComponents(rel);
        return true;
    default:
        return false;
    }
}

// Only plans the steps; the caller has to carry them out in the given order. With a maximum of 3
// and copies 1, 2 and 3 listed, the plan is: delete 3, rename 2 to 3, rename 1 to 2. Number 1 is
// then free for the new copy. A maximum below 2 gives no steps.
QList<TSecCopyOp> PlanRemoteRotation(int MaxHist, const TNumberedName &NameOf,
                                     const std::function<bool(const QString &)> &Listed)
{
    QList<TSecCopyOp> ops;
    if (MaxHist < 2)
        return ops;
    const int d = HistoryDigits(MaxHist);
    struct Mark
    {
        QString Cur, Prev;
        bool Rename = false, Delete = false;
    };
    QList<Mark> marks;
    // Going downwards frees each number before the next lower copy moves into it. The start at 99
    // instead of MaxHist also catches copies left from a larger history.
    for (int i = 99; i >= 2; --i) {
        Mark m;
        m.Cur = NameOf(i, d);
        m.Prev = i <= 10 ? PreviousNumberedName(i, NameOf, Listed) : NameOf(i - 1, 2);
        const bool prevListed = Listed(m.Prev);
        m.Rename = i <= MaxHist && prevListed;
        // A listed name without a predecessor is marked as well, but may have moved by its turn.
        // With a maximum of 5 and only copy 3 listed, the step for 4 renames 3 to 4; the mark on 3
        // then finds nothing present and is dropped.
        m.Delete = Listed(m.Cur) && (i > MaxHist || (i == MaxHist && prevListed) || !prevListed);
        marks.append(m);
    }
    // The second pass follows the listing as the steps change it: a name that an earlier step
    // moved away is not deleted again, and a rename never lands on a name that is still there.
    QSet<QString> present;
    // Names are folded so that two that differ only in case count as the same file.
    auto key = [](const QString &n) { return n.toCaseFolded(); };
    // Covers both widths and goes down to 1, because the previous name of a mark can be number 1
    // and can have either width.
    for (int i = 99; i >= 1; --i)
        for (int digits = 1; digits <= 2; ++digits) {
            const QString n = NameOf(i, digits);
            if (Listed(n))
                present.insert(key(n));
        }
    for (const Mark &m : std::as_const(marks)) {
        if (m.Delete && present.contains(key(m.Cur))) {
            ops.append({TSecCopyOp::TKind::Delete, m.Cur, QString()});
            present.remove(key(m.Cur));
        }
        // The delete above has already updated the set, so a target just removed counts as free
        // here. If the target is still present, the rename is left out and the lower copy keeps
        // its name.
        if (m.Rename && present.contains(key(m.Prev)) && !present.contains(key(m.Cur))) {
            ops.append({TSecCopyOp::TKind::Rename, m.Prev, m.Cur});
            present.remove(key(m.Prev));
            present.insert(key(m.Cur));
        }
    }
    return ops;
}

// ---- local copies of a run -------------------------------------------------------------------

TSecurityCopies::TSecurityCopies(TDestFileOps &Ops, TLogService &Log) : m_ops(Ops), m_log(Log) {}

// The clock can be replaced through the Now member; without one the system's time is used. Methods
// that need both folder and age limit read it once, so both rest on the same moment even around
// midnight.
TDateTime TSecurityCopies::now() const
{
    return Now ? Now() : ::Now();
}

// False means that no copy was attempted: no folder could be named or created, or the copy would
// be the stored file itself. True does not promise a move, as it is also returned when EName does
// not exist or an older copy could not be deleted. Trouble in the renames is passed on through the
// two counters.
bool TSecurityCopies::MakeLocalCopy(const QString &DDir, const QString &DestRoot, const QString &EName,
                                    const QString &Ext, const FILETIME &LwTime, int &RenameErrors, int &AttrWarnings)
{
    QString fName = ExtractFileName(EName);
    // The extension is cut off here and added again behind the suffix: "a.txt.zip" with Ext ".zip"
    // is handled as "a.txt".
    if (!Ext.isEmpty() && fName.endsWith(Ext, Qt::CaseInsensitive))
        fName.chop(Ext.size());
    const TDateTime current = now();
    const QString secName = SecurityFolderName(Sec);
    const QString folder = SecurityFolderFor(Sec.DirMode, secName, DDir, DestRoot, BaseDir, current);
    if (folder.isEmpty()) {
        // No folder inside the destination can be named: the replaced version stays.
        m_log.WriteErrorToLog(llShort, kB, SafeFormat(rsCouldNotCreateDir(), AddPath(DDir, secName)));
        return false;
    }
    if (Sec.DirMode != TSecDirMode::None && !m_ops.CreateDirWithLog(folder, kB, true))
        return false;

    const QString suffix = LocalCopySuffix(Sec, FileTimeToLocalFileTime(LwTime));
    const TDateTime limit = SecurityAgeLimit(Sec.AgeInWeeks, current);
    // In the file's own folder a copy's name may be the stored name of another file.
    const TStoredNames *names = SameDir(folder, DDir) ? Names : nullptr;
    // With stored names at hand, FreeName chooses the name and gets Ext apart; otherwise the name
    // is joined directly. Rotation and final copy both go through this function, so they agree on
    // the names.
    auto copyName = [&](const QString &Suffix) {
        return AddPath(folder, names ? names->FreeName(SecurityCopyName(fName, Suffix, QString()), Ext)
                                     : SecurityCopyName(fName, Suffix, Ext));
    };
    QString copy;
    if (IsNumberedHistory(Sec.MaxHist, suffix)) {
        // The names have two digits at most, so a larger setting is cut to 99.
        const int maxHist = qMin(Sec.MaxHist, 99);
        const int d = HistoryDigits(maxHist);
        const TNumberedName nameOf = [&](int n, int digits) { return copyName(NumberedSuffix(suffix, n, digits)); };
        // Goes from the oldest down so that no copy is overwritten: with a maximum of 3, copy 2
        // moves to 3, then 1 to 2, and the replaced file becomes 1.
        for (int i = maxHist; i >= 2; --i) {
            const QString cur = nameOf(i, d);
            const QString prev = PreviousNumberedName(i, nameOf, exists);
            if (!exists(prev))
                continue;
            // A copy past its age is deleted instead of moved, but only if its new number would
            // exceed MinHist. With MinHist 2, copy 1 still moves to 2 however old it is, while an
            // old copy 2 goes instead of becoming 3.
            if (Sec.AgeInWeeks > 0 && i > Sec.MinHist && GetFileAge(prev, false) <= limit) {
                m_ops.FileDelete(folder, prev);
                continue;
            }
            // If the target cannot be freed, the lower copy is not renamed onto it and stays where
            // it is for this step.
            if (exists(cur) && !m_ops.FileDelete(folder, cur))
                continue;
            m_ops.FileRename(folder, prev, cur, RenameErrors, AttrWarnings);
        }
        // Numbers above the maximum are left over from a larger history.
        for (int n = maxHist + 1; n <= 99; ++n) {
            // Numbers below 10 can be left in either width, so both names are tried.
            if (n < 10)
                RemoveFileIfExists(nameOf(n, 1), true);
            RemoveFileIfExists(nameOf(n, 2), true);
        }
        // Two-digit copies of a larger history that the one-digit rotation left behind are older
        // versions beyond the limit as well.
        if (d == 1)
            for (int n = 1; n <= maxHist; ++n)
                RemoveFileIfExists(nameOf(n, 2), true);
        copy = nameOf(1, d);
    } else {
        // Without numbers only age limits the copies. This runs before the move, so the version
        // stored further down is not yet among the files looked at.
        if (Sec.AgeInWeeks > 0)
            m_ops.DeleteOldFiles(folder, SecurityCopyMask(Sec, fName, Ext), limit, keepStored(names));
        copy = copyName(suffix);
    }
    if (SamePath(copy, EName))
        return false; // never the stored copy itself

    // The file may be missing; the rotation above has been done by then and number 1 simply stays
    // free.
    if (exists(EName)) {
        // The target must be free for the rename. If an older copy of that name cannot be removed,
        // the replaced file keeps its name and place.
        if (!m_ops.FileDelete(folder, copy))
            return true;
        const int r = m_ops.FileRename(DDir, EName, copy, RenameErrors, AttrWarnings);
        if (r <= 0 && m_log.CurrentLogMode() == 2) {
            if (Sec.DirMode == TSecDirMode::None) {
                m_log.WriteToLog(llLong, kSix + SafeFormat(rsWasRenamed(), rsFile(), ExtractFileName(EName),
                                                           ExtractFileName(copy)));
            } else {
                // SubDir and SepDir folders lie below DestRoot, so the logged path is relative to
                // it. The other modes lie below BaseDir, and the leading backslash sets their
                // paths apart.
                const QString path = Sec.DirMode == TSecDirMode::SubDir || Sec.DirMode == TSecDirMode::SepDir
                                         ? MakeRelativePath(DestRoot, copy)
                                         : u'\\' + MakeRelativePath(BaseDir, copy);
                m_log.WriteToLog(llLong, kSix + SafeFormat(rsMovedTo(), ExtractFileName(EName), path));
            }
        }
    }
    return true;
}

// Removes outdated copies of one file without storing a new one or shifting numbers. RootDate is
// left out because there whole dated folders expire, which deleteOldSecurityDirs handles. The
// folder is found by the same rules as in MakeLocalCopy, and an empty one ends the call.
void TSecurityCopies::AgeOutLocal(const QString &DDir, const QString &DestRoot, const QString &EName,
                                  const QString &Ext)
{
    if (Sec.AgeInWeeks <= 0 || Sec.DirMode == TSecDirMode::RootDate)
        return;
    QString fName = ExtractFileName(EName);
    if (!Ext.isEmpty() && fName.endsWith(Ext, Qt::CaseInsensitive))
        fName.chop(Ext.size());
    const TDateTime current = now();
    const QString folder = SecurityFolderFor(Sec.DirMode, SecurityFolderName(Sec), DDir, DestRoot, BaseDir, current);
    if (folder.isEmpty())
        return;
    const TDateTime limit = SecurityAgeLimit(Sec.AgeInWeeks, current);
    const QString raw = u'.' + Sec.FileSuffix;
    const TStoredNames *names = SameDir(folder, DDir) ? Names : nullptr;
    if (IsNumberedHistory(Sec.MaxHist, raw)) {
        const int maxHist = qMin(Sec.MaxHist, 99);
        const int d = HistoryDigits(maxHist);
        auto nameOf = [&](int n, int digits) {
            const QString suffix = NumberedSuffix(raw, n, digits);
            return AddPath(folder, names ? names->FreeName(SecurityCopyName(fName, suffix, QString()), Ext)
                                         : SecurityCopyName(fName, suffix, Ext));
        };
        // The same boundary as in MakeLocalCopy: with MinHist 3, copies 1 and 2 stay whatever
        // their age, and from 3 upwards age decides. A MinHist of 0 is treated as 1, since
        // numbering starts there.
        for (int i = maxHist; i >= qMax(1, Sec.MinHist); --i) {
            QString name = nameOf(i, d);
            // A copy from the time of a smaller maximum may still have one digit, so that name is
            // tried when the usual one is missing.
            if (i < 10 && !exists(name))
                name = nameOf(i, 1);
            if (exists(name) && GetFileAge(name, false) <= limit)
                m_ops.FileDelete(folder, name);
        }
    } else if (DirectoryExists(folder, false)) {
        m_ops.DeleteOldFiles(folder, SecurityCopyMask(Sec, fName, Ext), limit, keepStored(names));
    }
}

void TSecurityCopies::DeleteOldSecurityDirs(const QString &Folder)
{
    deleteOldSecurityDirs(QStringList{Folder});
}

void TSecurityCopies::DeleteOldSecurityDirsOfEntry(const QString &EntryDest)
{
    const QString parent = DatedSecurityParent(BaseDir, EntryDest);
    // The parent is empty for an entry outside BaseDir; deleteOldSecurityDirs drops it through its
    // test for absolute paths.
    QStringList folders{parent};
    // Files of an entry that goes straight into the destination folder have their dated
    // folders below the first folder of their own path: those folders are searched as well.
    if (!parent.isEmpty() && SameDir(parent, BaseDir) && Sec.AgeInWeeks > 0 && Sec.DirMode == TSecDirMode::RootDate) {
        const QString dir = AddPathDelimiter(parent);
        TSearchRec sr;
        if (FindFirst(dir + QStringLiteral("*"), 0x1FF, sr) == 0) {
            do {
                // Reparse points are passed over so that the search does not follow a link to a
                // place outside the destination.
                if (sr.Attr & faDirectory && !(sr.Attr & faReparsePoint) && sr.Name != QLatin1String(".")
                    && sr.Name != QLatin1String(".."))
                    folders.append(dir + sr.Name);
            } while (FindNext(sr) == 0);
            FindClose(sr);
        }
    }
    deleteOldSecurityDirs(folders);
}

// Works only for RootDate with an age set, and judges a folder by the date in its name, not by its
// time stamps. A missing security name ends the call, because the mask would then begin with the
// date's hyphen and match foreign folders.
void TSecurityCopies::deleteOldSecurityDirs(const QStringList &Folders)
{
    if (Sec.AgeInWeeks <= 0 || Sec.DirMode != TSecDirMode::RootDate)
        return;
    const QString secName = SecurityFolderName(Sec);
    if (secName.isEmpty())
        return;
    // Only folders of the destination are searched, never the current folder.
    QStringList folders;
    for (const QString &f : Folders)
        if (!f.isEmpty() && IsAbsolutePath(f))
            folders.append(f);
    if (folders.isEmpty())
        return;
    m_log.WriteToLog(llShort, QStringLiteral("    ") + SafeFormat(rsDeleteOldDirs(), Sec.AgeInWeeks));
    // The cast drops the time of day, so whole days are compared. With 4 weeks a folder dated
    // exactly 28 days back stays and one of 29 days goes, at whatever hour the run starts.
    const TDateTime limit = SecurityAgeLimit(Sec.AgeInWeeks, int(now()));
    int count = 0;
    for (const QString &folder : std::as_const(folders)) {
        const QString dir = AddPathDelimiter(folder);
        // Names are collected first and deleted after FindClose, so the folder does not change
        // under the running search.
        QStringList victims;
        TSearchRec sr;
        if (FindFirst(dir + DatedSecurityFolderMask(secName), 0x1FF, sr) == 0) {
            do {
                if (sr.Attr != faDirectory)
                    continue; // links, files and marked folders stay
                // The date follows the folder name and its hyphen (the name may hold hyphens too).
                TDateTime date = 0;
                // The hyphen and the ten characters of the date make up the 11. The start position
                // counts from 1: for "Old" the full name has 14 characters and the date begins at
                // the fifth.
                if (sr.Name.size() == secName.size() + 11 && TryParseIsoDate(sr.Name, secName.size() + 2, date)
                    && date < limit)
                    victims.append(sr.Name);
            } while (FindNext(sr) == 0);
            FindClose(sr);
        }
        for (const QString &name : std::as_const(victims)) {
            const QString path = dir + name;
            int deleted = 0, errors = 0;
            // One folder that cannot be deleted is logged as an error and the loop goes on with
            // the next; only complete deletions are counted.
            if (m_ops.DeleteDirTree(path, QString(), kB, true, false, 0, 0, deleted, errors)) {
                m_log.WriteToLog(llLong, kArrow + SafeFormat(rsDirDeleted(), path));
                ++count;
            } else {
                m_log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorDeletingDir(), path));
            }
        }
    }
    if (count == 0)
        m_log.WriteToLog(llShort, kArrow + rsNoMatchingDirs());
    else if (m_log.ActMode == 1)
        m_log.WriteToLog(llShort, kArrow + CountText(rsNoDirDeleted(), rsOneDirDeleted(), rsDirsDeleted(), count, true));
}
