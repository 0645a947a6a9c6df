// The scan of a backup into the restore plan: separately stored files (a folder or a server),
// zip archives per folder, one zip archive; the overwrite rule and the versions of security
// copies decide which stored file a target takes.
#include "tools/RestoreTool.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "tools/BackupSource.h"
#include "tools/RestoreShared.h"
#include "tools/ToolFiles.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/FileErrors.h"
#include "transfer/GzFormat.h"
#include "transfer/ZipFormat.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipUtils.h"

#include <cmath>

using namespace toolfiles;
using namespace restore;

namespace {

// A folder of a location below another one (parts joined by "\\").
QString joinSub(const QString &Base, const QString &Name)
{
    return Base.isEmpty() ? Name : Name.isEmpty() ? Base : Base + u'\\' + Name;
}

QString invalidNameText(const QString &Name, const QString &Where)
{
    return SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), Name, Where);
}

} // namespace

struct TRestoreTool::ScanFolder
{
    QString Base, Rel;  // as scanBackupDir got them
    bool Listed = false; // its parent's listing showed it as a folder, no link
    QString Sub;        // the folder below the location
    QString Folder;     // its path as the list names it
    QString DestRel;    // Rel without security folders
    QString DestFolder; // where its files go
    int DirEntry = -1;  // its entry in the list
    TSourceFolder Listing;
    std::unique_ptr<TStoredFolderNames> OwnNames;
};

struct TRestoreTool::StoredEntry
{
    QString Stored; // the listed name
    QString Name;   // the name it is restored under
    QString Source; // its path in the location
    QString Dest;
    TFileType Kind = TFileType::File;
    qint64 Time = 0;
    int Attr = 0;
    qint64 FSize = 0, USize = 0;
    bool Compressed = false, ZipCompressed = false, Encrypted = false;
    bool Version = false; // an older version (a security copy or a security folder's file)
    bool AgeOk = true;
};

// ---- Separately stored files ------------------------------------------------------------------

void TRestoreTool::prepareFilters()
{
    Settings.Filter.ApplyTo(m_rFilter);
    m_masks = TSecCopyMasks();
    if (Settings.SecurityCopies)
        m_masks = RestoreSecCopyMasks(Settings.BakSec, Settings.SyncSec);
    SetExclusionFilter(m_fFilter, m_masks.FileMask);
}

bool TRestoreTool::listedTarget(const QString &Dest, Scan &s, bool &Exists, quint64 &Written)
{
    const qsizetype cut = Dest.lastIndexOf(u'\\') + 1;
    if (cut <= 0 || Dest.indexOf(u'/', cut) >= 0)
        return false;
    const QStringView folder = QStringView(Dest).left(cut);
    if (s.TargetsListed == 0 || s.TargetFolder != folder) {
        s.TargetFolder = folder.toString();
        // (a folder that is not there holds no target; one that cannot be read, or that holds
        // names clashing by case, is left to the look at each target)
        s.TargetsListed = ListFolderByFoldedName(s.TargetFolder, s.Targets, true) ? 1 : -1;
    }
    if (s.TargetsListed < 0)
        return false;
    const auto it = s.Targets.constFind(Dest.mid(cut).toCaseFolded());
    Exists = it != s.Targets.constEnd();
    Written = Exists ? it->writeTime : 0;
    return true;
}

bool TRestoreTool::takenByOverwriteRule(const QString &Dest, qint64 BackupTime, Scan &s, bool Listed)
{
    // every file is taken when the rule overwrites: the target is not looked at
    if (s.Overwrite != 1 && s.Overwrite != 2)
        return true;
    bool exists = false;
    quint64 written = 0;
    if (!Listed || !listedTarget(Dest, s, exists, written)) {
        win::FileAttributeData d;
        exists = win::getFileAttributesEx(LongPath(Dest), &d, false);
        written = d.lastWriteTime;
    }
    bool taken = true;
    switch (s.Overwrite) {
    case 1:
        if (exists) {
            const qint64 diff = BackupTime - UnixOf(written);
            const int tol = Settings.Timespan;
            taken = diff > tol && (!Settings.IgnoreDst || std::abs(diff - 3600) > tol);
        }
        break;
    case 2:
        taken = !exists;
        break;
    default:
        break;
    }
    if (!taken) {
        ++s.Skipped;
        m_plan.HeldBack.append(Dest);
    }
    return taken;
}

void TRestoreTool::scanBackupDir(TBackupSource &Src, const QString &Base, const QString &Rel, Scan &s, bool Listed)
{
    if (Ui().ScanCancelled() || Src.Lost())
        return;
    ScanFolder f;
    f.Base = Base;
    f.Rel = Rel;
    f.Listed = Listed;
    if (!enterBackupFolder(Src, f, s))
        return;
    QList<TSourceEntry> files = f.Listing.Files;
    for (const TSourceEntry &e : std::as_const(f.Listing.Dirs))
        if (e.Link && Src.KeepsLinks())
            files.append(e);
    for (const TSourceEntry &e : std::as_const(files)) {
        if (Ui().ScanCancelled() || Src.Lost())
            break;
        StoredEntry entry;
        if (readStoredEntry(Src, f, e, s, entry))
            addStoredEntry(entry, s);
    }
    Ui().SetScanStatus(f.Folder, gtx("Found: ") + CountPhrase("No files", "1 file", "%u files", s.Found));
    if (!Rel.isEmpty() && f.DirEntry == m_plan.List->Count() - 1)
        m_plan.List->SetFileType(f.DirEntry, TFileType::Empty);
    for (const TSourceEntry &e : std::as_const(f.Listing.Dirs)) {
        if (Ui().ScanCancelled() || Src.Lost())
            break;
        if (m_masks.IsSecDir(e.Name))
            continue;
        if (!Src.IsSafeName(e.Name)) {
            addScanError(invalidNameText(e.Name, f.Folder));
            continue;
        }
        if (e.Link) {
            // listed above as a link (a server's linked folder is only passed over)
            if (!Src.KeepsLinks())
                linkAllowed(Src, f.Sub, e, s);
            continue;
        }
        scanBackupDir(Src, Base, Rel + e.Name + u'\\', s, true);
    }
}

bool TRestoreTool::enterBackupFolder(TBackupSource &Src, ScanFolder &f, Scan &s)
{
    f.Sub = joinSub(f.Base, RemovePathDelimiter(f.Rel));
    f.Folder = Src.FolderPath(f.Sub);
    f.DestRel = f.Rel;
    if (Settings.SecurityCopies) {
        // Both kinds of folder are dropped: the synchronisation sets aside a whole folder with
        // the version folders inside it, whose files belong to the folder of their origin too.
        bool changed = false;
        if (Settings.BakSec.Selection.contains(TSecSelection::Dirs))
            f.DestRel = RemoveSecDirNames(f.DestRel, Settings.BakSec.DirPrefix, changed);
        if (Settings.SyncSec.Selection.contains(TSecSelection::Dirs))
            f.DestRel = RemoveSecDirNames(f.DestRel, Settings.SyncSec.DirPrefix, changed);
    }
    f.DestFolder = AddPathDelimiter(s.DestBase) + f.DestRel;
    if (!f.Listed && Src.IsLinkedFolder(f.Sub))
        return false;
    quint32 folderAttr = 0;
    quint64 created = 0, written = 0;
    Src.FolderInfo(f.Folder, folderAttr, created, written);
    // the list names folders with the separator of the location
    const QString dot = QString(u'.') + Src.Separator();
    TFileTransferList &list = *m_plan.List;
    if (f.Rel.isEmpty())
        list.AddItem(Src.RootName(f.Sub), TFileType::Root, f.Folder, f.DestFolder, 0, 0);
    else if (s.Found == 0)
        list.AddItem(ShortenPath(RemovePathDelimiter(f.Folder), 50), TFileType::SubRoot, f.Folder, f.DestFolder, 0, 0);
    list.AddItem(dot + RemovePathDelimiter(f.Rel), TFileType::Dir, f.Folder, f.DestFolder, written ? LocalOf(written) : 0,
                 int(folderAttr), 0, 0, 0, false, false, false, true);
    f.DirEntry = list.Count() - 1;
    Ui().SetScanStatus(f.Folder, QString());
    QString listError;
    if (!Src.List(f.Sub, f.Listing, listError)) {
        // a folder that cannot be read is an error of the run, never an empty folder
        addScanError(listError);
        return false;
    }
    m_plan.ReadFolders.insert(folded(f.Sub));
    // a second name of one Windows name: the first one is restored, this one is an error
    for (const QString &c : std::as_const(f.Listing.Clashes))
        addScanError(NameClashText(Src.FilePath(f.Sub, c)));
    f.OwnNames = std::make_unique<TStoredFolderNames>(Src, f.Sub, f.Listing, Settings.UnCompress & 1,
                                                      Settings.UnCompress & 2);
    return true;
}

bool TRestoreTool::linkAllowed(const TBackupSource &Src, const QString &Sub, const TSourceEntry &e, const Scan &s)
{
    if (s.Links && Src.KeepsLinks())
        return true;
    m_plan.Notes.append(QStringLiteral("      ")
                        + SafeFormat(gtx("Symbolic link skipped: \"%s\""), Src.FilePath(Sub, e.Name)));
    return false;
}

bool TRestoreTool::readStoredEntry(TBackupSource &Src, ScanFolder &f, const TSourceEntry &e, Scan &s,
                                   StoredEntry &Out)
{
    // A link kept in the backup itself (a file or a folder) is made again as a link where links
    // may be made, else passed over with a note; what it leads to is never read.
    const QString &stored = e.Name;
    const bool keptLink = e.Link && Src.KeepsLinks();
    if (keptLink && !linkAllowed(Src, f.Sub, e, s))
        return false;
    const bool isLink = keptLink || GetExt(stored).toLower() == QLatin1String("orvlink");
    if ((isLink && !s.Links) || IsTimeStampFile(stored) || !m_fFilter.MatchesFilter(stored))
        return false;
    if (!Src.IsSafeName(stored)) {
        // a listed name that would lead out of the destination is never restored
        addScanError(invalidNameText(stored, f.Folder));
        return false;
    }
    Out.Stored = stored;
    Out.Kind = isLink ? TFileType::Link : TFileType::File;
    Out.Time = e.UnixTime;
    Out.Attr = int(e.Attr);
    Out.FSize = Out.USize = e.Size;
    Out.Version = f.DestRel != f.Rel; // a security folder's file is an older version
    Out.Name = stored;
    Out.Source = Src.FilePath(f.Sub, stored);
    if (!readStoredForm(Src, f, e, Out))
        return false;
    if (!isLink && !Out.Compressed)
        Out.Name = f.OwnNames->OwnNameOf(Out.Name, Out.Encrypted ? stored.mid(Out.Name.size()) : QString());
    if (!m_rFilter.MatchesFilter(isLink && !keptLink ? DelExt(Out.Name) : Out.Name))
        return false;
    Out.AgeOk = FileAgeMatches(s.Age.Mode, Out.Time, s.Age.Limit);
    if (!Out.AgeOk && !Settings.SecurityCopies)
        return false;
    // a link information file gives the link the name without its ending
    Out.Dest = isLink && !keptLink ? DelExt(f.DestFolder + Out.Name) : f.DestFolder + Out.Name;
    return true;
}

bool TRestoreTool::readStoredForm(TBackupSource &Src, const ScanFolder &f, const TSourceEntry &e, StoredEntry &Out)
{
    const QString &stored = e.Name;
    const QString lower = stored.toLower();
    const bool isLink = Out.Kind == TFileType::Link;
    StoredFile sf;
    if (!isLink && (Settings.UnCompress & 3)) {
        QStringList secNames;
        if (Settings.SecurityCopies) {
            const QString base = DelExt(stored);
            if (Settings.BakSec.Selection.contains(TSecSelection::Files))
                secNames << RemoveSecCopySuffix(base, Settings.BakSec.FileSuffix);
            if (Settings.SyncSec.Selection.contains(TSecSelection::Files))
                secNames << RemoveSecCopySuffix(base, Settings.SyncSec.FileSuffix);
        }
        sf = Src.ReadRestoreForm(f.Sub, e, Settings.UnCompress & 1, Settings.UnCompress & 2, secNames);
    }
    if (sf.Form == StoredForm::Damaged) {
        addScanError(FormatCopyError(sf.Error, Out.Source) + QStringLiteral(": ") + gtx("Restoring") + u' '
                     + Out.Source);
        // the file it holds stays in the target: a synchronisation never takes it for one the
        // backup lacks
        m_plan.BackupTargets.insert(folded(f.DestFolder + DelExt(stored)));
        return false;
    }
    if (sf.Form == StoredForm::Plain && (lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze")))
        && !sf.Info.Filename.isEmpty() && !IsPlainName(sf.Info.Filename)) {
        // a header naming a path outside its folder is refused, not taken for an ordinary file
        addScanError(invalidNameText(sf.Info.Filename, Out.Source));
        return false;
    }
    if (sf.Form == StoredForm::Gzip || sf.Form == StoredForm::ZipCopy) {
        const TGzFileInfo &info = sf.Info;
        QString n = info.Filename;
        if (sf.Form == StoredForm::ZipCopy)
            n.replace(u'/', u'\\');
        if (!IsPlainName(n)) {
            addScanError(invalidNameText(info.Filename, Out.Source));
            return false;
        }
        if (sf.Form == StoredForm::Gzip) {
            Out.Version = Out.Version || info.Filename.compare(DelExt(stored), Qt::CaseInsensitive) != 0;
            if (info.Attr != 0xFFFF)
                Out.Attr = info.Attr;
        }
        Out.Name = n;
        Out.Time = info.UnixTime;
        Out.USize = info.USize;
        Out.Encrypted = info.Encrypted;
        Out.Compressed = true;
        Out.ZipCompressed = sf.Form == StoredForm::ZipCopy;
    } else if (!isLink && lower.endsWith(QLatin1String(".enc"))) {
        Out.Encrypted = true;
        TGzFileInfo info;
        if (Src.ReadEncInfo(f.Sub, stored, info)) {
            Out.Time = info.UnixTime;
            if (info.Attr != 0xFFFF)
                Out.Attr = info.Attr;
            Out.USize = info.USize;
        }
        Out.Name = stored.left(stored.size() - 4);
    } else if (Settings.SecurityCopies) {
        if (Settings.BakSec.Selection.contains(TSecSelection::Files))
            Out.Name = RemoveSecCopySuffix(Out.Name, Settings.BakSec.FileSuffix);
        if (Settings.SyncSec.Selection.contains(TSecSelection::Files))
            Out.Name = RemoveSecCopySuffix(Out.Name, Settings.SyncSec.FileSuffix);
        Out.Version = Out.Version || Out.Name != stored;
    }
    return true;
}

void TRestoreTool::addStoredEntry(const StoredEntry &x, Scan &s)
{
    ++s.Total;
    const QString key = folded(x.Dest);
    if (!takenByOverwriteRule(x.Dest, x.Time, s, true)) {
        // (a target taken for restoring is held by the backup through its index below)
        m_plan.BackupTargets.insert(key);
        return;
    }
    const TDateTime stamp = LocalOfUnix(x.Time);
    if (const int at = m_plan.DestIndexOf(key); at >= 0) {
        TFileTransferInfo *old = m_plan.List->GetFileTransferInfo(at);
        if (!Settings.SecurityCopies || (!x.Version && !m_plan.Versions.contains(at))) {
            // two files of the backup for one target: the first one stays, the second is an error
            addScanError(FormatCopyError(ceOpCopy | ceSevError | ceExists, old->Dest()) + QStringLiteral(": ")
                         + gtx("Restoring") + u' ' + x.Source + gtx(" to ") + old->Dest());
            return;
        }
        if (x.AgeOk && (old->FType == TFileType::NoEntry || (old->FType == TFileType::File && old->FTimeStamp < stamp))) {
            if (old->FType == TFileType::NoEntry)
                ++s.Found;
            old->FType = x.Kind;
            m_plan.List->SetPaths(at, x.Source, x.Dest);
            old->FTimeStamp = stamp;
            old->FAttr = x.Attr;
            old->USize = x.USize;
            old->FSize = x.FSize;
            old->Compressed = x.Compressed;
            old->ZipCompressed = x.ZipCompressed;
            old->Encrypted = x.Encrypted;
        }
        if (x.Version)
            m_plan.Versions.insert(at);
        return;
    }
    const int i = m_plan.List->AddItem(x.Name, x.AgeOk ? x.Kind : TFileType::NoEntry, x.Source, x.Dest, stamp, x.Attr, 0, x.USize,
                                       x.FSize, x.Compressed, x.ZipCompressed, x.Encrypted, true);
    m_plan.AddTarget(key, i);
    if (x.Version)
        m_plan.Versions.insert(i);
    if (x.AgeOk)
        ++s.Found;
    Ui().ProcessEvents();
}

// ---- Zip archives --------------------------------------------------------------------------------

bool TRestoreTool::readZipDirectory(TZipRead &zip, const QString &Archive, QString &Error)
{
    for (;;) {
        try {
            zip.ReadDirectory();
            return true;
        } catch (const EZipError &e) {
            if (CopyErrorNumber(e.ZipError) != ceDecrypt) {
                Error = FormatCopyError(e.ZipError, Archive, e.SysErrorMsg);
                return false;
            }
            m_cryptPwd.clear();
            QString pwd;
            const int answer = Settings.Password.isEmpty()
                ? Ui().GetPassword(SafeFormat(gtx("The password entered for\r\n%s\r\nis invalid! Please try again!"),
                                              Archive),
                                   Texts().WindowTitle, false, pwd)
                : 2;
            if (answer != 1) {
                Error = FormatCopyError(e.ZipError, Archive, e.SysErrorMsg);
                return false;
            }
            m_cryptPwd = pwd;
            zip.InitEncryption(m_cryptPwd, m_keyMode);
        } catch (const std::exception &e) {
            Error = FormatCopyError(0x4104, Archive, QString::fromUtf8(e.what()));
            return false;
        }
    }
}

std::unique_ptr<TZipRead> TRestoreTool::openZipArchive(const QString &Archive, QString &Error)
{
    std::unique_ptr<TZipRead> zip;
    try {
        zip = std::make_unique<TZipRead>(Archive, m_cryptPwd, m_keyMode, kBufSize);
        if (readZipDirectory(*zip, Archive, Error))
            return zip;
    } catch (const EZipError &e) {
        Error = FormatCopyError(e.ZipError, Archive, e.SysErrorMsg);
    } catch (const std::exception &e) {
        Error = FormatCopyError(0x4104, Archive, QString::fromUtf8(e.what()));
    }
    return nullptr;
}

void TRestoreTool::scanFolderZips(const QString &Base, const QString &ZipName, const QString &Rel, Scan &s)
{
    if (Ui().ScanCancelled())
        return;
    const QString folder = Base + Rel;
    const QString destFolder = AddPathDelimiter(s.DestBase) + Rel;
    if (!Rel.isEmpty() && IsLinkedFolder(folder))
        return;
    win::FileAttributeData fa;
    win::getFileAttributesEx(LongPath(RemovePathDelimiter(folder)), &fa, false);
    TFileTransferList &list = *m_plan.List;
    if (Rel.isEmpty())
        list.AddItem(ShortenPath(RemovePathDelimiter(folder), 50), TFileType::Root, folder, destFolder, 0, 0);
    else if (s.Found == 0)
        list.AddItem(ShortenPath(RemovePathDelimiter(folder), 50), TFileType::SubRoot, folder, destFolder, 0, 0);
    list.AddItem(QStringLiteral(".\\") + RemovePathDelimiter(Rel), TFileType::Dir, folder, destFolder,
                 LocalOf(fa.lastWriteTime), int(fa.attributes), 0, 0, 0, false, false, false, true);
    Ui().SetScanStatus(gtx("Directory: ") + ShortenPath(folder, 75), QString());
    const QString mask = NewExt(ZipName, QStringLiteral(".zip"));
    quint32 listError = 0;
    const QList<DirEntry> archives = ListFolder(folder, mask, &listError);
    const QList<DirEntry> subfolders = listError == 0 ? ListFolder(folder, QStringLiteral("*"), &listError)
                                                      : QList<DirEntry>();
    if (listError != 0) {
        addScanError(ListingErrorText(folder, listError));
        return;
    }
    for (const DirEntry &a : archives) {
        if (a.isDir() || IsTimeStampFile(a.name))
            continue;
        if (!scanFolderArchive(folder + a.name, destFolder, LocalOf(a.writeTime), int(a.attr), s))
            return; // this folder and its subfolders are passed over
    }
    Ui().SetScanStatus(folder, gtx("Found: ") + CountPhrase("No files", "1 file", "%u files", s.Found));
    for (const DirEntry &e : subfolders) {
        if (e.isDir())
            scanFolderZips(Base, ZipName, Rel + e.name + u'\\', s);
    }
}

bool TRestoreTool::scanFolderArchive(const QString &Archive, const QString &DestFolder, TDateTime Written, int Attr,
                                     Scan &s)
{
    TFileTransferList &list = *m_plan.List;
    const int before = list.Count() - 1;
    const int zipEntry = list.AddItem(Archive, TFileType::ZipName, Archive, DestFolder, Written, Attr);
    QString error;
    const std::unique_ptr<TZipRead> zip = openZipArchive(Archive, error);
    if (!zip) {
        list.SetError(zipEntry, error);
        m_plan.Errors.append(error);
        return false;
    }
    int added = 0;
    const TZipDirectory &dir = zip->Directory();
    // the archives of a folder are its versions; inside one archive a name is there once
    ZipTargets names;
    for (int i = 0; i < dir.Count(); ++i) {
        const TPkHeader &h = dir.Header(i);
        if (h.IsDir() || h.Name.contains(u'\\'))
            continue;
        if (!IsPlainName(h.Name)) {
            addScanError(invalidNameText(h.Name, Archive));
            continue;
        }
        const qint64 time = qint64(DosTimeToUnixTime(int(h.TimeStamp)));
        if (!m_rFilter.MatchesFilter(h.Name) || !FileAgeMatches(s.Age.Mode, time, s.Age.Limit))
            continue;
        ++s.Total;
        const QString dest = DestFolder + h.Name;
        if (!claimZipTarget(names, dir, i, DestFolder, Archive) || !takenByOverwriteRule(dest, time, s))
            continue;
        list.AddItem(h.Name, TFileType::ZipFile, h.Name, dest, LocalOfUnix(time), int(h.Attr), i, h.USize, h.CSize,
                     h.CompMethod != 0, false, h.IsEncrypted(), true);
        ++s.Found;
        ++added;
    }
    if (added == 0) {
        list.SetFileType(zipEntry, TFileType::Empty);
        list.SetFileType(before, TFileType::Empty);
    }
    return true;
}

int TRestoreTool::checkZipPassword(const QString &Folder, const QString &ZipName)
{
    const QString archive = AddPathDelimiter(Folder) + ZipName;
    QString first = archive;
    if (!FileExists(archive, false)) {
        // the zip-per-folder mode names its archives by a mask; a folder that cannot be read is
        // an error of the run, not one without archives
        quint32 listError = 0;
        const QList<DirEntry> l = ListFolder(AddPathDelimiter(Folder), ZipName, &listError);
        if (listError != 0) {
            addScanError(ListingErrorText(AddPathDelimiter(Folder), listError));
            return 2;
        }
        if (l.isEmpty())
            return 3;
        first = AddPathDelimiter(Folder) + l.first().name;
    }
    m_keyMode = 0;
    int keyMode = 0;
    if (!IsZipEncrypted(first, keyMode))
        return 1;
    m_keyMode = keyMode < 0 ? 0 : keyMode;
    if (!m_cryptPwd.isEmpty())
        return 1;
    const int answer = AskArchivePassword(ZipName, Settings.Password, m_cryptPwd);
    if (answer == TToolUi::PwdNoAnswer) {
        addScanError(FormatCopyError(ceSevError | ceDecrypt, AddPathDelimiter(Folder) + ZipName) + QStringLiteral(" (")
                     + MissingPasswordText() + u')');
        return 2; // 3 means an archive that is not there
    }
    return answer;
}

void TRestoreTool::scanZipArchive(const QString &Folder, const QString &ZipName, Scan &s)
{
    if (Ui().ScanCancelled())
        return;
    Ui().SetScanStatus(gtx("File: ") + ZipName, QString());
    if (checkZipPassword(Folder, ZipName) != 1)
        return;
    const QString archive = AddPathDelimiter(Folder) + ZipName;
    win::FileAttributeData fa;
    win::getFileAttributesEx(archive, &fa, false);
    const QString destBase = AddPathDelimiter(s.DestBase);
    TFileTransferList &list = *m_plan.List;
    list.AddItem(ZipName, TFileType::Root, archive, destBase, 0, 0);
    list.AddItem(QStringLiteral(".\\"), TFileType::ZipName, archive, destBase, LocalOf(fa.lastWriteTime), int(fa.attributes));
    QString error;
    std::unique_ptr<TZipRead> zip = openZipArchive(archive, error);
    if (!zip) {
        Ui().ErrorBox(error + QStringLiteral(": \r\n") + archive);
        addScanError(error);
        return;
    }
    // the members are listed below the folder entries their paths name
    QString lastFolder;
    bool haveFolder = false;
    int folderEntry = -1; // a folder entry of its own that no file of it has followed yet
    ZipTargets targets;
    const TZipDirectory &dir = zip->Directory();
    for (int i = 0; i < dir.Count(); ++i) {
        const TPkHeader &h = dir.Header(i);
        if (!IsSafeEntryName(h.Name)) {
            addScanError(invalidNameText(h.Name, archive));
            continue;
        }
        const QString part = h.IsDir() ? AddPathDelimiter(QString(h.Name).replace(u'/', u'\\')) : ExtractFilePath(h.Name);
        if (h.IsDir()) {
            // a folder entry of its own: an empty folder unless files of it follow
            lastFolder = part;
            haveFolder = true;
            folderEntry = list.AddItem(QStringLiteral(".\\") + RemovePathDelimiter(part), TFileType::Empty, part,
                                       destBase + part, 0, 0, 0, 0, 0, false, false, false, true);
            continue;
        }
        if (!haveFolder || part.compare(lastFolder, Qt::CaseInsensitive) != 0) {
            lastFolder = part;
            haveFolder = true;
            folderEntry = -1;
            if (!part.isEmpty())
                list.AddItem(QStringLiteral(".\\") + RemovePathDelimiter(part), TFileType::Dir, part, destBase + part, 0, 0,
                             0, 0, 0, false, false, false, true);
        } else if (folderEntry >= 0) {
            list.SetFileType(folderEntry, TFileType::Dir); // the folder holds files after all
            folderEntry = -1;
        }
        const QString name = ExtractFileName(h.Name);
        const qint64 time = qint64(DosTimeToUnixTime(int(h.TimeStamp)));
        if (!m_rFilter.MatchesFilter(name) || !FileAgeMatches(s.Age.Mode, time, s.Age.Limit))
            continue;
        ++s.Total;
        const QString dest = destBase + h.Name;
        if (!claimZipTarget(targets, dir, i, destBase, archive) || !takenByOverwriteRule(dest, time, s))
            continue;
        list.AddItem(name, TFileType::ZipFile, h.Name, dest, LocalOfUnix(time), int(h.Attr), i, h.USize, h.CSize,
                     h.CompMethod != 0, false, h.IsEncrypted(), true);
        ++s.Found;
    }
    m_scannedZip = std::move(zip);
}

bool TRestoreTool::claimZipTarget(ZipTargets &Targets, const TZipDirectory &Dir, int Index, const QString &Base,
                                  const QString &Archive)
{
    const QString entry = Dir.Name(Index);
    const QString dest = Base + entry;
    const QString key = folded(dest);
    const size_t hash = qHash(key);
    if (Targets.Find(hash, [&](int Other) { return folded(Base + Dir.Name(Other)) == key; }) < 0) {
        Targets.Insert(hash, Index);
        return true;
    }
    // entries that meet on one target: the first one is restored, each further one is an error
    addScanError(FormatCopyError(ceOpUnzip | ceSevError | ceExists, dest) + QStringLiteral(": ") + gtx("Restoring")
                 + u' ' + Archive + QStringLiteral(" (") + entry + u')' + gtx(" to ") + dest);
    return false;
}

void TRestoreTool::selectNewestVersions()
{
    TFileTransferList &list = *m_plan.List;
    int start = 0;
    const int n = list.Count();
    while (start < n) {
        int end = start + 1;
        while (end < n && !IsDirEntry(list.GetFileType(end), true))
            ++end;
        QHash<QString, int> best;
        for (int i = start; i < end; ++i) {
            TFileTransferInfo *e = list.GetFileTransferInfo(i);
            if (e->FType != TFileType::File)
                continue;
            e->IsSelected = false;
            const QString key = list.Strings(i).toCaseFolded();
            const auto it = best.find(key);
            if (it == best.end())
                best.insert(key, i);
            else if (list.GetFileTransferInfo(it.value())->FTimeStamp < e->FTimeStamp)
                it.value() = i;
        }
        for (int i : std::as_const(best))
            list.SetSelected(i, true);
        start = end;
    }
}
