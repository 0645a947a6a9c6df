#include "tools/RestoreTool.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/LongPathUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "tasks/FtpSettings.h"
#include "tools/BackupSource.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "tools/ToolQueue.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/DecryptThread.h"
#include "transfer/FileErrors.h"
#include "transfer/FtpUtils.h"
#include "transfer/GUnZipThread.h"
#include "transfer/GzFormat.h"
#include "transfer/UnZipThread.h"
#include "transfer/UnpackThread.h"
#include "transfer/ZipFormat.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipUtils.h"

#include <QDate>
#include <QFile>
#include <QThread>

#include <cmath>
#include <deque>

using namespace toolfiles;

namespace {

constexpr int kBufSize = 65536;
// Files up to this size (stored and restored) are restored by the copy queues' threads, and this
// many of them may wait per queue: a larger file keeps a worker that reports its progress to the
// window and that the user can cancel while it runs.
constexpr qint64 kQueuedRestoreSize = 1048576;
constexpr int kQueuedRestores = 16;

QString restoredText(int n)
{
    return CountPhrase("No files restored", "1 file restored", "%u files restored", n);
}

QString dirOf(const QString &path)
{
    return ExtractFilePath(path);
}

// File systems that keep what NTFS keeps (links, named streams); the host's ext4 and btrfs do.
bool ntfsClass(int fs)
{
    return fs == fsNtfs || fs == fsExt4 || fs == fsBTRFS || fs == fsReFS;
}

// The file system of a destination that may not exist yet.
int destFileSystem(const QString &path)
{
    return GetFileSystemKind(GetExistingDir(path, path));
}

QString folded(const QString &path)
{
    return path.toCaseFolded();
}

// The settings of a restoring worker that come from the task.
void setUpRestoreWorker(const TRestoreSettings &Settings, bool CarriesProperties, TCopyThread &Worker,
                        bool Compressed)
{
    if (CarriesProperties) {
        // (a server's copy carries none: its time and archive attribute are set when it is
        // finished)
        Worker.SetResetArchiveBit(Settings.ArchBit);
        Worker.SetCopyCreationTime(Settings.CreationTime);
        Worker.SetCopyStorage(Settings.CopySummary && !Compressed);
        Worker.SetCopyAltStreams(Settings.CopyAltStreams && !Compressed);
        Worker.SetCopyPermissions(Settings.CopyPermissions);
    }
    Worker.SetOverwrite(true);
}


// A folder of a location below another one (parts joined by "\\").
QString joinSub(const QString &Base, const QString &Name)
{
    return Base.isEmpty() ? Name : Name.isEmpty() ? Base : Base + u'\\' + Name;
}

} // namespace

int TRestoreTool::destIndexOf(const QString &FoldedTarget) const
{
    const auto [first, last] = m_destIndex.equal_range(qHash(FoldedTarget));
    for (auto it = first; it != last; ++it)
        if (folded(m_list->GetFileTransferInfo(*it)->FDest) == FoldedTarget)
            return *it;
    return -1;
}

bool TRestoreTool::heldByBackup(const QString &FoldedTarget) const
{
    return destIndexOf(FoldedTarget) >= 0 || m_backupTargets.contains(FoldedTarget);
}

TAgeLimit ToolAgeLimit(int AgeMode, int Count, TDateTime Date, TDateTime Now)
{
    TAgeLimit a;
    const TDateTime today = std::trunc(Now);
    const QString prefix = gtx("Only files ");
    auto unitText = [&](int unit) {
        static const char *const singular[] = {"day", "week", "month", "year"};
        static const char *const plural[] = {"days", "weeks", "months", "years"};
        return CountWithNoun(gtx(singular[unit]), gtx(plural[unit]), Count, true);
    };
    auto monthsBack = [&](int months) {
        int y, m, d, h, n, s, z;
        DecodeDateTime(today, y, m, d, h, n, s, z);
        const QDate q = QDate(y, m, d).addMonths(-months);
        return EncodeDate(q.year(), q.month(), q.day());
    };
    TDateTime limit = Now + 1;
    switch (AgeMode) {
    case 1:
        a.Mode = 1;
        limit = Date;
        a.Text = prefix + SafeFormat(gtx("older than %s"), DateToStr(Date));
        break;
    case 2:
        a.Mode = 2;
        limit = Date;
        a.Text = prefix + SafeFormat(gtx("since %s"), DateToStr(Date));
        break;
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: {
        const int unit = (AgeMode - 3) / 2;
        a.Mode = AgeMode % 2 == 1 ? 1 : 2;
        if (unit == 0)
            limit = today - Count;
        else if (unit == 1)
            limit = today - 7.0 * Count;
        else
            limit = monthsBack(unit == 2 ? Count : 12 * Count);
        a.Text = prefix + SafeFormat(a.Mode == 1 ? gtx("older than %s") : gtx("not older than %s"), unitText(unit));
        break;
    }
    case 11:
        a.Mode = 3;
        limit = Date;
        a.Text = prefix + SafeFormat(gtx("only this date %s"), DateToStr(Date));
        break;
    default:
        a.Mode = 0;
        a.Text = gtx("All files");
        break;
    }
    a.Limit = DateTimeToUnixTime(limit);
    return a;
}

bool FileAgeMatches(int Mode, qint64 FileTime, qint64 Limit)
{
    switch (Mode) {
    case 0: return true;
    case 1: return FileTime < Limit;
    case 2: return FileTime >= Limit;
    case 3: return Limit <= FileTime && FileTime < Limit + 86400;
    default: return false;
    }
}

// ---- The tool -----------------------------------------------------------------------------

TToolTexts RestoreTexts()
{
    return {gtx("Restore files from backup"), gtx("Restore task"), gtx("Restore on "), gtx("Restoring"),
            gtx("Restore finished")};
}

TRestoreTool::TRestoreTool() : TToolEngine(u'R', 16, RestoreTexts), m_list(std::make_unique<TFileTransferList>())
{
    InitRestoreSettings(Settings);
}

TRestoreTool::~TRestoreTool() = default;

void TRestoreTool::LoadTask(const QString &TaskFile, int LogMode)
{
    Settings.LogMode = LogMode;
    LoadRestoreTask(TaskFile, Settings);
}

TBuResult TRestoreTool::Run(bool Interactive, bool Quiet, int WaitTime, QString &Message)
{
    m_cryptPwd.clear();
    m_keyMode = 0;
    if (Settings.DateError && AgeModeUsesDate(Settings.AgeMode)) {
        SetResultCode(6);
        Message = gtx("Invalid task configuration");
        return brError;
    }
    if (Settings.FtpBackup) {
        if (!Settings.Origin && Settings.DestDir.isEmpty()) {
            SetResultCode(3);
            Message = SafeFormat(gtx("Could not find directory: \"%s\""), Settings.DestDir) + QStringLiteral(" (D)");
            return brError;
        }
        const TBuResult r = RunOverFtp(Settings.FtpParams, Interactive, Ftp,
                                       [&] { return RunFtpRestore(Interactive, Quiet, WaitTime); }, Message);
        Settings.ClearDest = false; // for one run only
        m_decryption.reset();
        return r;
    }
    int res = 0;
    const TBuResult r = RunLocalRestore(Interactive, Quiet, WaitTime, res);
    Settings.ClearDest = false; // for one run only
    m_decryption.reset();
    if (r == brError) {
        if (ResultCode() == 5)
            Message = gtx("Canceled by user");
        else {
            SetResultCode(3);
            Message = res == 1 ? SafeFormat(gtx("Could not find directory: \"%s\""), Settings.Source) + QStringLiteral(" (S)")
                               : SafeFormat(gtx("Could not find directory: \"%s\""), Settings.DestDir) + QStringLiteral(" (D)");
        }
    }
    return r;
}

void TRestoreTool::prepareFilters()
{
    Settings.Filter.ApplyTo(m_rFilter);
    m_masks = TSecCopyMasks();
    if (Settings.SecurityCopies)
        m_masks = RestoreSecCopyMasks(Settings.BakSec, Settings.SyncSec);
    SetExclusionFilter(m_fFilter, m_masks.FileMask);
}

void TRestoreTool::addScanError(const QString &Message)
{
    m_list->AddError(Message);
    m_scanErrors.append(Message);
}

bool TRestoreTool::takenByOverwriteRule(const QString &Dest, qint64 BackupTime, Scan &s)
{
    // every file is taken when the rule overwrites: the target is not looked at
    if (s.Overwrite != 1 && s.Overwrite != 2)
        return true;
    win::FileAttributeData d;
    const bool exists = win::getFileAttributesEx(LongPath(Dest), &d, false);
    bool taken = true;
    switch (s.Overwrite) {
    case 1:
        if (exists) {
            const qint64 diff = BackupTime - UnixOf(d.lastWriteTime);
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
        m_heldBack.append(Dest);
    }
    return taken;
}

void TRestoreTool::scanBackupDir(TBackupSource &Src, const QString &Base, const QString &Rel, Scan &s)
{
    if (Ui().ScanCancelled() || Src.Lost())
        return;
    const QString sub = joinSub(Base, RemovePathDelimiter(Rel));
    const QString folder = Src.FolderPath(sub);
    QString destRel = Rel;
    if (Settings.SecurityCopies) {
        // Both kinds of folder are dropped: the synchronisation sets aside a whole folder with
        // the version folders inside it, whose files belong to the folder of their origin too.
        bool changed = false;
        if (Settings.BakSec.Selection.contains(ssDirs))
            destRel = RemoveSecDirNames(destRel, Settings.BakSec.DirPrefix, changed);
        if (Settings.SyncSec.Selection.contains(ssDirs))
            destRel = RemoveSecDirNames(destRel, Settings.SyncSec.DirPrefix, changed);
    }
    const QString destFolder = AddPathDelimiter(s.DestBase) + destRel;
    if (Src.IsLinkedFolder(sub))
        return;
    quint32 folderAttr = 0;
    quint64 created = 0, written = 0;
    Src.FolderInfo(folder, folderAttr, created, written);
    // the list names folders with the separator of the location
    const QString dot = QString(u'.') + Src.Separator();
    const QString shownRel = RemovePathDelimiter(Rel);
    const QString rootName = Src.RootName(sub);
    if (Rel.isEmpty()) {
        m_list->AddItem(rootName, ftRoot, folder, destFolder, 0, 0);
        m_list->AddItem(dot, ftDir, folder, destFolder, written ? LocalOf(written) : 0, int(folderAttr), 0, 0, 0,
                        false, false, false, true);
    } else {
        if (s.Found == 0)
            m_list->AddItem(ShortenPath(RemovePathDelimiter(folder), 50), ftSubRoot, folder, destFolder, 0, 0);
        m_list->AddItem(dot + shownRel, ftDir, folder, destFolder, written ? LocalOf(written) : 0, int(folderAttr), 0,
                        0, 0, false, false, false, true);
    }
    const int dirEntry = m_list->Count() - 1;
    Ui().SetScanStatus(folder, QString());
    TSourceFolder listing;
    QString listError;
    if (!Src.List(sub, listing, listError)) {
        // a folder that cannot be read is an error of the run, never an empty folder
        addScanError(listError);
        return;
    }
    m_readFolders.insert(folded(sub));
    // a second name of one Windows name: the first one is restored, this one is an error
    for (const QString &c : std::as_const(listing.Clashes))
        addScanError(NameClashText(Src.FilePath(sub, c)));
    // A link kept in the backup itself (a file or a folder) is made again as a link where links
    // may be made, else passed over with a note; what it leads to is never read.
    auto linkAllowed = [&](const TSourceEntry &e) {
        if (s.Links && Src.KeepsLinks())
            return true;
        m_scanNotes.append(QStringLiteral("      ")
                           + SafeFormat(gtx("Symbolic link skipped: \"%s\""), Src.FilePath(sub, e.Name)));
        return false;
    };
    QList<TSourceEntry> files = listing.Files;
    for (const TSourceEntry &e : std::as_const(listing.Dirs))
        if (e.Link && Src.KeepsLinks())
            files.append(e);
    TStoredFolderNames ownNames(Src, sub, listing, Settings.UnCompress & 1, Settings.UnCompress & 2);
    for (const TSourceEntry &e : std::as_const(files)) {
        if (Ui().ScanCancelled() || Src.Lost())
            break;
        const QString stored = e.Name;
        const bool keptLink = e.Link && Src.KeepsLinks();
        if (keptLink && !linkAllowed(e))
            continue;
        const bool isLink = keptLink || GetExt(stored).toLower() == QLatin1String("orvlink");
        if (isLink && !s.Links)
            continue;
        if (IsTimeStampFile(stored))
            continue;
        if (!m_fFilter.MatchesFilter(stored))
            continue;
        if (!Src.IsSafeName(stored)) {
            // a listed name that would lead out of the destination is never restored
            addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), stored, folder));
            continue;
        }
        TFileType kind = isLink ? ftLink : ftFile;
        qint64 time = e.UnixTime;
        int attr = int(e.Attr);
        qint64 fsize = e.Size, usize = e.Size;
        bool comp = false, zipComp = false, enc = false;
        bool version = destRel != Rel; // a security folder's file is an older version
        QString name = stored;
        const QString src = Src.FilePath(sub, stored);
        const QString lower = stored.toLower();
        StoredFile sf;
        if (!isLink && (Settings.UnCompress & 3)) {
            QStringList secNames;
            if (Settings.SecurityCopies) {
                const QString base = DelExt(stored);
                if (Settings.BakSec.Selection.contains(ssFiles))
                    secNames << RemoveSecCopySuffix(base, Settings.BakSec.FileSuffix);
                if (Settings.SyncSec.Selection.contains(ssFiles))
                    secNames << RemoveSecCopySuffix(base, Settings.SyncSec.FileSuffix);
            }
            sf = Src.ReadRestoreForm(sub, e, Settings.UnCompress & 1, Settings.UnCompress & 2, secNames);
        }
        if (sf.Form == StoredForm::Damaged) {
            addScanError(FormatCopyError(sf.Error, src) + QStringLiteral(": ") + gtx("Restoring") + u' ' + src);
            // the file it holds stays in the target: a synchronisation never takes it for one the
            // backup lacks
            m_backupTargets.insert(folded(destFolder + DelExt(stored)));
            continue;
        }
        if (sf.Form == StoredForm::Plain && (lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze")))
            && !sf.Info.Filename.isEmpty() && !IsPlainName(sf.Info.Filename)) {
            // a header naming a path outside its folder is refused, not taken for an ordinary file
            addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), sf.Info.Filename, src));
            continue;
        }
        if (sf.Form == StoredForm::Gzip) {
            const TGzFileInfo &info = sf.Info;
            if (!IsPlainName(info.Filename)) {
                addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), info.Filename, src));
                continue;
            }
            version = version || info.Filename.compare(DelExt(stored), Qt::CaseInsensitive) != 0;
            name = info.Filename;
            time = info.UnixTime;
            usize = info.USize;
            enc = info.Encrypted;
            if (info.Attr != 0xFFFF)
                attr = info.Attr;
            comp = true;
        } else if (sf.Form == StoredForm::ZipCopy) {
            const TGzFileInfo &info = sf.Info;
            QString n = info.Filename;
            n.replace(u'/', u'\\');
            if (!IsPlainName(n)) {
                addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), info.Filename, src));
                continue;
            }
            name = n;
            time = info.UnixTime;
            usize = info.USize;
            enc = info.Encrypted;
            comp = zipComp = true;
        } else if (!isLink && lower.endsWith(QLatin1String(".enc"))) {
            enc = true;
            TGzFileInfo info;
            if (Src.ReadEncInfo(sub, stored, info)) {
                time = info.UnixTime;
                if (info.Attr != 0xFFFF)
                    attr = info.Attr;
                usize = info.USize;
            }
            name = stored.left(stored.size() - 4);
        } else if (Settings.SecurityCopies) {
            if (Settings.BakSec.Selection.contains(ssFiles))
                name = RemoveSecCopySuffix(name, Settings.BakSec.FileSuffix);
            if (Settings.SyncSec.Selection.contains(ssFiles))
                name = RemoveSecCopySuffix(name, Settings.SyncSec.FileSuffix);
            version = version || name != stored;
        }
        if (!isLink && !comp)
            name = ownNames.OwnNameOf(name, enc ? stored.mid(name.size()) : QString());
        if (!m_rFilter.MatchesFilter(isLink && !keptLink ? DelExt(name) : name))
            continue;
        const bool ageOk = FileAgeMatches(s.Age.Mode, time, s.Age.Limit);
        if (!ageOk && !Settings.SecurityCopies)
            continue;
        ++s.Total;
        // a link information file gives the link the name without its ending
        const QString dest = isLink && !keptLink ? DelExt(destFolder + name) : destFolder + name;
        const QString key = folded(dest);
        if (!takenByOverwriteRule(dest, time, s)) {
            // (a target taken for restoring is held by the backup through its index below)
            m_backupTargets.insert(key);
            continue;
        }
        const TDateTime stamp = LocalOfUnix(time);
        if (const int at = destIndexOf(key); at >= 0) {
            TFileTransferInfo *old = m_list->GetFileTransferInfo(at);
            if (!Settings.SecurityCopies || (!version && !m_versions.contains(at))) {
                // two files of the backup for one target: the first one stays, the second is an error
                addScanError(FormatCopyError(ceOpCopy | ceSevError | ceExists, old->FDest) + QStringLiteral(": ")
                             + gtx("Restoring") + u' ' + src + gtx(" to ") + old->FDest);
                continue;
            }
            if (ageOk && (old->FType == ftNone || (old->FType == ftFile && old->FTimeStamp < stamp))) {
                if (old->FType == ftNone)
                    ++s.Found;
                old->FType = kind;
                old->FSource = src;
                old->FDest = dest;
                old->FTimeStamp = stamp;
                old->FAttr = attr;
                old->USize = usize;
                old->FSize = fsize;
                old->Compressed = comp;
                old->ZipCompressed = zipComp;
                old->Encrypted = enc;
            }
            if (version)
                m_versions.insert(at);
            continue;
        }
        const int i = m_list->AddItem(name, ageOk ? kind : ftNone, src, dest, stamp, attr, 0, usize, fsize, comp,
                                      zipComp, enc, true);
        m_destIndex.insert(qHash(key), i);
        if (version)
            m_versions.insert(i);
        if (ageOk)
            ++s.Found;
        Ui().ProcessEvents();
    }
    Ui().SetScanStatus(folder, gtx("Found: ") + CountPhrase("No files", "1 file", "%u files", s.Found));
    if (!Rel.isEmpty() && dirEntry == m_list->Count() - 1)
        m_list->SetFileType(dirEntry, ftEmpty);
    for (const TSourceEntry &e : std::as_const(listing.Dirs)) {
        if (Ui().ScanCancelled() || Src.Lost())
            break;
        if (m_masks.IsSecDir(e.Name))
            continue;
        if (!Src.IsSafeName(e.Name)) {
            addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), e.Name, folder));
            continue;
        }
        if (e.Link) {
            // listed above as a link (a server's linked folder is only passed over)
            if (!Src.KeepsLinks())
                linkAllowed(e);
            continue;
        }
        scanBackupDir(Src, Base, Rel + e.Name + u'\\', s);
    }
}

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
    if (Rel.isEmpty()) {
        m_list->AddItem(ShortenPath(RemovePathDelimiter(folder), 50), ftRoot, folder, destFolder, 0, 0);
        m_list->AddItem(QStringLiteral(".\\"), ftDir, folder, destFolder, LocalOf(fa.lastWriteTime), int(fa.attributes),
                        0, 0, 0, false, false, false, true);
    } else {
        if (s.Found == 0)
            m_list->AddItem(ShortenPath(RemovePathDelimiter(folder), 50), ftSubRoot, folder, destFolder, 0, 0);
        m_list->AddItem(QStringLiteral(".\\") + RemovePathDelimiter(Rel), ftDir, folder, destFolder,
                        LocalOf(fa.lastWriteTime), int(fa.attributes), 0, 0, 0, false, false, false, true);
    }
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
        const QString archive = folder + a.name;
        const int before = m_list->Count() - 1;
        const int zipEntry = m_list->AddItem(archive, ftZipName, archive, destFolder, LocalOf(a.writeTime),
                                             int(a.attr));
        std::unique_ptr<TZipRead> zip;
        QString error;
        bool ok = false;
        try {
            zip = std::make_unique<TZipRead>(archive, m_cryptPwd, m_keyMode, kBufSize);
            ok = readZipDirectory(*zip, archive, error);
        } catch (const EZipError &e) {
            error = FormatCopyError(e.ZipError, archive, e.SysErrorMsg);
        } catch (const std::exception &e) {
            error = FormatCopyError(0x4104, archive, QString::fromUtf8(e.what()));
        }
        if (!ok) {
            m_list->SetError(zipEntry, error);
            m_scanErrors.append(error);
            return; // this folder and its subfolders are passed over
        }
        int added = 0;
        const TZipDirectory &dir = zip->Directory();
        // the archives of a folder are its versions; inside one archive a name is there once
        QSet<QString> names;
        for (int i = 0; i < dir.Count(); ++i) {
            const TPkHeader &h = dir.Header(i);
            if (h.IsDir() || h.Name.contains(u'\\'))
                continue;
            if (!IsPlainName(h.Name)) {
                addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), h.Name, archive));
                continue;
            }
            const qint64 time = qint64(DosTimeToUnixTime(int(h.TimeStamp)));
            if (!m_rFilter.MatchesFilter(h.Name) || !FileAgeMatches(s.Age.Mode, time, s.Age.Limit))
                continue;
            ++s.Total;
            const QString dest = destFolder + h.Name;
            if (!claimZipTarget(names, dest, archive, h.Name))
                continue;
            if (!takenByOverwriteRule(dest, time, s))
                continue;
            m_list->AddItem(h.Name, ftZipFile, h.Name, dest, LocalOfUnix(time), int(h.Attr), i, h.USize, h.CSize,
                            h.CompMethod != 0, false, h.IsEncrypted(), true);
            ++s.Found;
            ++added;
        }
        if (added == 0) {
            m_list->SetFileType(zipEntry, ftEmpty);
            m_list->SetFileType(before, ftEmpty);
        }
    }
    Ui().SetScanStatus(folder, gtx("Found: ") + CountPhrase("No files", "1 file", "%u files", s.Found));
    for (const DirEntry &e : subfolders) {
        if (e.isDir())
            scanFolderZips(Base, ZipName, Rel + e.name + u'\\', s);
    }
}

int TRestoreTool::checkZipPassword(const QString &Folder, const QString &ZipName)
{
    const QString archive = AddPathDelimiter(Folder) + ZipName;
    if (!FileExists(archive, false)) {
        // the zip-per-folder mode names its archives by a mask
        if (ListFolder(AddPathDelimiter(Folder), ZipName).isEmpty())
            return 3;
    }
    QString first = archive;
    if (!FileExists(archive, false)) {
        const QList<DirEntry> l = ListFolder(AddPathDelimiter(Folder), ZipName);
        first = AddPathDelimiter(Folder) + l.first().name;
    }
    m_keyMode = 0;
    int keyMode = 0;
    if (!IsZipEncrypted(first, keyMode))
        return 1;
    m_keyMode = keyMode < 0 ? 0 : keyMode;
    if (!m_cryptPwd.isEmpty())
        return 1;
    if (!Settings.Password.isEmpty()) {
        m_cryptPwd = Settings.Password;
        return 1;
    }
    QString pwd;
    const int answer = Ui().GetPassword(
        SafeFormat(gtx("The zip archive \"%s\" \r\nhas encrypted filenames and\r\nrequires a password to read the directory!"),
                   ZipName),
        Texts().WindowTitle, false, pwd);
    if (answer == 1)
        m_cryptPwd = pwd;
    else if (answer == TToolUi::PwdNoAnswer) {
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
    m_list->AddItem(ZipName, ftRoot, archive, destBase, 0, 0);
    m_list->AddItem(QStringLiteral(".\\"), ftZipName, archive, destBase, LocalOf(fa.lastWriteTime),
                    int(fa.attributes));
    std::unique_ptr<TZipRead> zip;
    QString error;
    bool ok = false;
    try {
        zip = std::make_unique<TZipRead>(archive, m_cryptPwd, m_keyMode, kBufSize);
        ok = readZipDirectory(*zip, archive, error);
    } catch (const EZipError &e) {
        error = FormatCopyError(e.ZipError, archive, e.SysErrorMsg);
    }
    if (!ok) {
        Ui().ErrorBox(error + QStringLiteral(": \r\n") + archive);
        addScanError(error);
        return;
    }
    QString lastFolder;
    bool haveFolder = false;
    const TZipDirectory &dir = zip->Directory();
    int folderEntry = -1;
    QSet<QString> targets;
    for (int i = 0; i < dir.Count(); ++i) {
        const TPkHeader &h = dir.Header(i);
        if (!IsSafeEntryName(h.Name)) {
            addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), h.Name, archive));
            continue;
        }
        if (h.IsDir()) {
            // a folder entry of its own: an empty folder unless files of it follow
            QString part = h.Name;
            part.replace(u'/', u'\\');
            part = AddPathDelimiter(part);
            lastFolder = part;
            haveFolder = true;
            folderEntry = m_list->AddItem(QStringLiteral(".\\") + RemovePathDelimiter(part), ftEmpty, part,
                                          destBase + part, 0, 0, 0, 0, 0, false, false, false, true);
            continue;
        }
        const QString name = ExtractFileName(h.Name);
        const QString part = ExtractFilePath(h.Name);
        if (!haveFolder || part.compare(lastFolder, Qt::CaseInsensitive) != 0) {
            lastFolder = part;
            haveFolder = true;
            folderEntry = -1;
            if (!part.isEmpty())
                m_list->AddItem(QStringLiteral(".\\") + RemovePathDelimiter(part), ftDir, part, destBase + part, 0, 0,
                                0, 0, 0, false, false, false, true);
        } else if (folderEntry >= 0) {
            m_list->SetFileType(folderEntry, ftDir); // the folder holds files after all
            folderEntry = -1;
        }
        const qint64 time = qint64(DosTimeToUnixTime(int(h.TimeStamp)));
        if (!m_rFilter.MatchesFilter(name) || !FileAgeMatches(s.Age.Mode, time, s.Age.Limit))
            continue;
        ++s.Total;
        const QString dest = destBase + h.Name;
        if (!claimZipTarget(targets, dest, archive, h.Name))
            continue;
        if (!takenByOverwriteRule(dest, time, s))
            continue;
        m_list->AddItem(name, ftZipFile, h.Name, dest, LocalOfUnix(time), int(h.Attr), i, h.USize, h.CSize,
                        h.CompMethod != 0, false, h.IsEncrypted(), true);
        ++s.Found;
    }
}

bool TRestoreTool::claimZipTarget(QSet<QString> &Targets, const QString &Dest, const QString &Archive,
                                  const QString &Entry)
{
    const QString key = folded(Dest);
    if (!Targets.contains(key)) {
        Targets.insert(key);
        return true;
    }
    // entries that meet on one target: the first one is restored, each further one is an error
    addScanError(FormatCopyError(ceOpUnzip | ceSevError | ceExists, Dest) + QStringLiteral(": ") + gtx("Restoring")
                 + u' ' + Archive + QStringLiteral(" (") + Entry + u')' + gtx(" to ") + Dest);
    return false;
}

void TRestoreTool::selectNewestVersions()
{
    int start = 0;
    const int n = m_list->Count();
    while (start < n) {
        int end = start + 1;
        while (end < n && !IsDirEntry(m_list->GetFileType(end), true))
            ++end;
        QHash<QString, int> best;
        for (int i = start; i < end; ++i) {
            TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
            if (e->FType != ftFile)
                continue;
            e->IsSelected = false;
            const QString key = m_list->Strings(i).toCaseFolded();
            const auto it = best.find(key);
            if (it == best.end())
                best.insert(key, i);
            else if (m_list->GetFileTransferInfo(it.value())->FTimeStamp < e->FTimeStamp)
                it.value() = i;
        }
        for (int i : std::as_const(best))
            m_list->SetSelected(i, true);
        start = end;
    }
}

void TRestoreTool::scanForSync(TBackupSource &Src, const QString &DestBase, const QString &Rel, int &Count)
{
    if (Ui().Stopped() || Src.Lost())
        return;
    const QString folder = DestBase + Rel;
    const QString backupSub = RemovePathDelimiter(Rel);
    // A folder of the backup that the restore did not read (a link, one that could not be read)
    // tells nothing of what the destination must not hold: nothing here is deleted.
    if (!m_readFolders.contains(folded(backupSub)))
        return;
    Ui().SetPrompt(folder);
    if (Rel.isEmpty()) {
        m_list->AddItem(ShortenPath(RemovePathDelimiter(folder), 50), ftRoot, folder, QString(), 0, 0);
        m_list->AddAndSelectItem(RemovePathDelimiter(folder), ftDir, folder, QString(), 0, 0);
    } else
        m_list->AddAndSelectItem(QStringLiteral(".\\") + RemovePathDelimiter(Rel), ftDir, folder, QString(), 0, 0);
    quint32 destError = 0;
    const QList<DirEntry> entries = ListFolder(folder, QStringLiteral("*"), &destError);
    TSourceFolder backup;
    QString backupError;
    if (destError != 0 || !Src.List(backupSub, backup, backupError)) {
        // without both listings nothing here can be told to be missing from the backup
        ++m_syncErrors;
        Log().WriteErrorToLog(1, u'R', destError != 0 ? ListingErrorText(folder, destError) : backupError);
        return;
    }
    QSet<QString> held;
    QSet<QString> heldDirs;
    for (const TSourceEntry &b : std::as_const(backup.Dirs))
        heldDirs.insert(b.Name.toCaseFolded());
    for (const TSourceEntry &b : std::as_const(backup.Files))
        held.insert(b.Name.toCaseFolded());
    for (const DirEntry &e : entries) {
        if (e.isDir() || IsLinkFile(e.name) || !m_rFilter.MatchesFilter(e.name))
            continue;
        const QString n = e.name.toCaseFolded();
        bool inBackup = held.contains(n) || held.contains(n + QStringLiteral(".enc"))
            || held.contains(n + QStringLiteral(".gz")) || held.contains(n + QStringLiteral(".gze"));
        // a file the backup holds under another name: a security copy of a version or of a
        // file the backup's synchronisation set aside
        if (!inBackup)
            inBackup = heldByBackup(folded(folder + e.name));
        if (!inBackup && held.contains(n + QStringLiteral(".zip"))) {
            // a single-file zip copy of it; a medium that cannot tell keeps the file
            TGzFileInfo info;
            bool zip = false;
            inBackup = !Src.ReadsHeaders() || Src.ReadHeader(backupSub, e.name + QStringLiteral(".zip"), info, zip);
        }
        if (inBackup)
            continue;
        m_list->AddItem(e.name, ftFile, folder + e.name, QString(), LocalOf(e.writeTime), int(e.attr), 0, e.size,
                        e.size, false, false, false, true);
        ++Count;
    }
    // Only folders that the backup holds as well: a destination folder the backup never covered
    // is none of the synchronisation's business.
    for (const DirEntry &e : entries)
        if (e.isDir() && !e.isLink() && heldDirs.contains(e.name.toCaseFolded()))
            scanForSync(Src, DestBase, Rel + e.name + u'\\', Count);
}

// ---- Copy phase ---------------------------------------------------------------------------

quint32 TRestoreTool::runCopyThread(TBackupSource &Src, std::unique_ptr<TCopyThread> Thread, bool Compressed,
                                    const QString &Dest, TDateTime Stamp, QString &ErrorText)
{
    TCopyThread *w = Thread.get();
    setUpRestoreWorker(Settings, Src.CarriesProperties(), *w, Compressed);
    w->SetOnProgress([this](TFileAction Action, qint64 Count, bool) { copyProgress(Action, Count); });
    m_lastCount = 0;
    m_lastTick = m_copyClock.isValid() ? m_copyClock.elapsed() : 0;
    m_copyThread = w;
    w->Start();
    bool cancelled = false;
    while (!w->Done()) {
        // a Cancel pressed before the worker started stops it at once; otherwise the owner
        // sleeps until the worker reports or ends
        Ui().ProcessEvents();
        if (Ui().Stopped() && !cancelled) {
            cancelled = true;
            w->SetPaused(false);
            w->CancelThread();
        }
        w->WaitForProgress();
    }
    quint32 code = w->ErrorCode();
    ErrorText = code ? Src.WorkerErrorText(*w) : QString();
    if (code == 0)
        code = Src.FinishRestore(*w, Dest, Stamp, Settings.ArchBit);
    m_copyThread = nullptr;
    return code;
}

void TRestoreTool::copyProgress(TFileAction Action, qint64 Count)
{
    if (!m_copyClock.isValid())
        m_copyClock.start();
    if (Count < 0) {
        // a new file announces its size
        m_fileSize = -Count;
        m_lastCount = 0;
        m_lastTick = m_copyClock.elapsed();
        Ui().StartFileProgress(Action);
        return;
    }
    Ui().SetFileProgress(m_fileSize > 0 ? int(std::lround(double(qMin(Count, m_fileSize)) * 100.0 / double(m_fileSize))) : 0);
    // the speed, measured about twice a second
    const qint64 now = m_copyClock.elapsed();
    if (now - m_lastTick >= 500) {
        const qint64 speed = (Count - m_lastCount) * 1000 / (now - m_lastTick);
        m_lastTick = now;
        m_lastCount = Count;
        Ui().SetSpeed(SizeText(qMax<qint64>(speed, 0)) + QStringLiteral("/s"));
    }
}

bool TRestoreTool::restoreLink(TBackupSource &Src, const QString &Source, const QString &LinkPath, const QString &Root)
{
    QString target;
    int kind = 2;
    if (!Src.ReadLink(Source, target)) {
        // a link stored as an information file: its target on the second line, its kind on the third
        QByteArray data;
        QString error;
        if (!Src.ReadSmallFile(Source, data, error)) {
            Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("File not found: \"%s\""), Source));
            return false;
        }
        QString text = QString::fromUtf8(data);
        text.remove(u'\r');
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QStringList lines = text.split(u'\n');
        target = lines.size() > 1 ? lines.at(1).trimmed() : QString();
        kind = lines.size() > 2 && !lines.at(2).trimmed().isEmpty() ? lines.at(2).trimmed().toInt() : 2;
    }
    // a target that leads out of the restored tree is refused as a name leading out of it is
    const QString made = RestorableLinkTarget(Root, LinkPath, target, kind == 1);
    if (made.isEmpty()) {
        Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Invalid link target \"%s\" in \"%s\""), target, Source));
        return false;
    }
    if (!makeLink(LinkPath, made, kind))
        return false;
    Log().WriteToLog(2, QStringLiteral("      ")
                            + SafeFormat(kind == 1 ? gtx("Junction: \"%s\" => \"%s\"")
                                                   : gtx("Symbolic link: \"%s\" => \"%s\""),
                                         LinkPath, made));
    return true;
}

bool TRestoreTool::makeLink(const QString &LinkPath, const QString &Target, int Kind)
{
    // a link already there (an earlier restore's) is replaced: the link goes, never what it leads to
    const QString path = LongPath(RemovePathDelimiter(LinkPath));
    if (IsReparsePoint(path)) {
        if (!win::removeDirectory(path))
            win::deleteFile(path);
    }
    if (Kind == 1) {
        const int err = XlCreateJunction(LinkPath, Target);
        if (err != 0) {
            Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error creating junction: \"%s\" (%s)"),
                                                      SystemErrorText(quint32(err)), LinkPath));
            return false;
        }
        return true;
    }
    if (!win::createSymbolicLink(LongPath(LinkPath), Target, 1)) {
        Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error creating symbolic link: \"%s\" (%s)"),
                                                  SystemErrorText(win::lastError()), LinkPath));
        return false;
    }
    return true;
}

void TRestoreTool::removeLeftovers(const QString &Dest)
{
    // a file of the backup restored under such a name is no leftover
    RemoveRestoreLeftovers(Dest, [this](const QString &Temp) {
        QString t = Temp;
        if (t.startsWith(QLatin1String("\\\\?\\")))
            t = t.mid(4);
        if (t.startsWith(QLatin1String("UNC\\")))
            t = u'\\' + t.mid(3);
        return heldByBackup(folded(t));
    });
}

void TRestoreTool::overlapRefusal(TBackupSource &Src, QString &Text, QString &Detail) const
{
    const TRestoreSettings &S = Settings;
    Text.clear();
    Detail.clear();
    if (S.ClearDest) {
        // only a selected destination is cleared, and never one that holds the backup or lies in it
        if (S.Origin) {
            Text = SafeFormat(gtx("Contents of directory was not deleted: \"%s\""), gtx("to source directory"));
            Detail = gtx("Only a selected destination directory can be cleared!");
        } else if (Src.Overlaps(S.DestDir)) {
            Text = SafeFormat(gtx("Contents of directory was not deleted: \"%s\""), S.DestDir);
            Detail = gtx("The directory overlaps the backup location!");
        }
    }
    // the synchronisation deletes what the backup does not hold: in a destination overlapping the
    // backup, the backup's own files
    if (Text.isEmpty() && S.SyncMode && m_restMode == 0 && !S.Origin && Src.Overlaps(S.DestDir)) {
        Text = SafeFormat(gtx("Overlapping directory was not synchronized: \"%s\""), S.DestDir);
        Detail = gtx("The directory overlaps the backup location!");
    }
}

void TRestoreTool::updateStatus(int Count, int Errors, int Warnings, int Total)
{
    QString line;
    if (Errors == 0) {
        line = restoredText(Count);
        if (Warnings > 0)
            line += QStringLiteral(" - ") + CountPhrase("", "1 warning", "%u warnings", Warnings);
    } else
        line = restoredText(Count - Errors) + QStringLiteral(" - ") + CountPhrase("", "1 error", "%u errors", Errors);
    Ui().SetStatusLine(1, line);
    Ui().SetProgress(100, Total > 0 ? Count * 100 / Total : 100);
}

bool TRestoreTool::refusedByLink(const QString &Root, const QString &Path, bool WithPath, const QString &Source,
                                 int &Count, int &Errors)
{
    if (Root.isEmpty() || !CrossesLink(Root, Path, WithPath))
        return false;
    ++Count;
    ++Errors;
    Log().WriteErrorToLog(1, u'R',
                          FormatCopyError(ceOpCopy | ceSevError | ceCreate, Path) + QStringLiteral(": ") + gtx("Restoring")
                              + u' ' + Source + gtx(" to ") + Path,
                          gtx("The path leads through a junction or symbolic link"));
    return true;
}

void TRestoreTool::restoreSelectedFiles(TBackupSource &Src, int &Count, int &Errors, int &Warnings)
{
    m_zip.reset();
    // the folders whose names the file layer keeps for this phase are let go of at its end
    struct TKeptRelease
    {
        ~TKeptRelease() { win::releaseKeptFolders(); }
    } keptRelease;
    // What is known of the target folder of the files in turn: the files of one folder follow
    // each other in the list, so the folder is looked at once for them all (whether it passes
    // through a link below the root, whether it is there), not once per file.
    struct TTargetFolder
    {
        QString Root;
        QString Folder; // with its trailing "\"; empty: none looked at yet
        bool CrossesLink = false;
        bool Exists = false;
        bool MadeByRun = false; // made by this phase: it holds no leftovers of an earlier restore
    } target;
    QSet<QString> madeFolders; // as the list spells them, with their "\"
    auto targetFolder = [&](const QString &Root, const QString &Dest) -> TTargetFolder & {
        const qsizetype cut = qMax(Dest.lastIndexOf(u'\\'), Dest.lastIndexOf(u':')) + 1;
        if (target.Folder.size() == cut && Dest.startsWith(target.Folder) && target.Root == Root)
            return target;
        target = TTargetFolder();
        target.Root = Root;
        target.Folder = Dest.left(cut);
        // a file's path passes through a link where its folder, itself included, does
        target.CrossesLink = !Root.isEmpty() && CrossesLink(Root, target.Folder, true);
        target.MadeByRun = madeFolders.contains(target.Folder);
        target.Exists = target.MadeByRun;
        return target;
    };
    // A folder this phase made: its names are kept by the file layer (a name that is not there is
    // found missing by one look at the folder), and no leftovers are looked for in it.
    auto noteMadeFolder = [&](const QString &Folder) {
        const QString f = AddPathDelimiter(Folder);
        madeFolders.insert(f);
        win::keepNamesOfNewFolder(LongPath(RemovePathDelimiter(f)));
        if (target.Folder == f) {
            target.Exists = true;
            target.MadeByRun = true;
        }
    };
    int total = 0;
    for (int i = 0; i < m_list->Count(); ++i)
        if (m_list->GetFileType(i) == ftFile && m_list->GetSelected(i))
            ++total;
    // Links are made after every file and folder, so that nothing is written through a link
    // made by this run; a path that crosses a link already in the target is refused.
    QList<QPair<int, QString>> links; // entry, root of its scan
    QString root;
    // The end of a file's restore: its counts and log lines. True when the copy phase ends here.
    auto fileDone = [&](const TFileTransferInfo *e, const QString &dest, quint32 code, const QString &sysText,
                        bool lost) {
        if (lost) {
            // the connection could not be restored: an error of the run, never a user's cancel
            ++Errors;
            ++Count; // counted like a failed file, so that Count - Errors stays the restored files
            Log().WriteErrorToLog(1, u'R', toolftp::ConnectionLostText());
            return true;
        }
        if (code == 0) {
            ++Count;
            Log().WriteToLog(2, QStringLiteral("      ") + gtx("Restored: ") + dest);
        } else if (code == 1) {
            Log().WriteToLog(2, QStringLiteral("      ") + gtx("Skipped: ") + dest);
        } else if (CopyErrorNumber(code) == ceUserBreak) {
            // the workers write through a temporary file: the target is as it was
        } else {
            if (code & 0x200)
                ++Warnings;
            else
                ++Errors;
            ++Count;
            // a failure at the target (a folder in the way, no room) names the target
            Log().WriteErrorToLog(1, u'R',
                                  FormatCopyErrorOf(e->FSource, dest, code) + QStringLiteral(": ") + gtx("Restoring")
                                      + u' ' + e->FSource + gtx(" to ") + dest,
                                  sysText);
        }
        if (Ui().Stopped()) {
            m_zip.reset();
            return true;
        }
        if (code > 1 && !e->FromZip && !Src.KeepAlive(QString())) {
            // a file that failed may have lost the connection; one that cannot be restored ends
            // the copy phase as an error of the run
            ++Errors;
            ++Count; // counted like a failed file, so that Count - Errors stays the restored files
            Log().WriteErrorToLog(1, u'R', toolftp::ConnectionLostText());
            return true;
        }
        updateStatus(Count, Errors, Warnings, total);
        return false;
    };
    // Small plain and gzip files of a folder location are restored by the queues' threads while
    // this thread looks at the next ones; their results are taken in the list's order, before
    // anything else is logged or restored, so that the log reads as if one file followed the other.
    struct TQueuedRestore
    {
        const TFileTransferInfo *Entry;
        QString Dest;
        std::unique_ptr<TCopyThread> Worker;
        TWorkerQueue *Queue;
    };
    const int queueCount = !Src.ReadsInParallel() ? 0 : QThread::idealThreadCount() < 2 ? 1 : 2;
    std::unique_ptr<TWorkerQueue> queues[2];
    for (int q = 0; q < queueCount; ++q)
        queues[q] = std::make_unique<TWorkerQueue>();
    std::deque<TQueuedRestore> queued; // destroyed (its workers waited for) before the queues
    int nextQueue = 0;
    bool queueEnded = false; // a queued file ended the copy phase
    // Takes the result of the first queued file; a Cancel pressed meanwhile cancels them all.
    auto takeQueued = [&]() {
        TQueuedRestore r = std::move(queued.front());
        queued.pop_front();
        // (the window is served once per file at least, as the scan serves it)
        WaitForQueued(Ui(), *r.Queue, *r.Worker, [&] {
            r.Worker->CancelThread();
            for (TQueuedRestore &c : queued)
                c.Worker->CancelThread();
        });
        quint32 code = r.Worker->ErrorCode();
        const QString sysText = code ? Src.WorkerErrorText(*r.Worker) : QString();
        if (code == 0)
            code = Src.FinishRestore(*r.Worker, r.Dest, r.Entry->FTimeStamp, Settings.ArchBit);
        r.Worker.reset();
        // a file restored before a Cancel reached it counts as restored
        if (fileDone(r.Entry, r.Dest, code, sysText, false) && !queueEnded) {
            queueEnded = true;
            for (TQueuedRestore &c : queued)
                c.Worker->CancelThread();
        }
    };
    auto takeAllQueued = [&]() {
        while (!queued.empty())
            takeQueued();
        return queueEnded;
    };
    for (int i = 0; i < m_list->Count() && !Ui().Stopped() && !queueEnded; ++i) {
        TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        switch (e->FType) {
        case ftZipName:
            m_zip.reset();
            try {
                m_zip = std::make_unique<TZipRead>(e->FSource, m_cryptPwd, m_keyMode, kBufSize);
                m_zip->ReadDirectory();
            } catch (const std::exception &) {
                m_zip.reset(); // its members fail one by one below
            }
            continue;
        case ftRoot:
            root = e->FDest;
            Ui().SetPrompt(e->FDest);
            continue;
        case ftSubRoot:
            Ui().SetPrompt(e->FDest);
            continue;
        case ftDir:
        case ftEmpty:
            if (!e->IsSelected || (e->FType != ftDir && !Settings.EmptyDirs) || XlDirectoryExists(e->FDest, false))
                continue;
            // (what was queued before is logged before the folder's error; a queued file that
            // ended the copy phase ends the loop)
            if (!root.isEmpty() && CrossesLink(root, e->FDest, true)) {
                if (!takeAllQueued())
                    refusedByLink(root, e->FDest, true, e->FSource, Count, Errors);
            } else if (XlForceDirectories(e->FDest)) {
                noteMadeFolder(e->FDest);
            } else {
                const quint32 error = win::lastError();
                if (!takeAllQueued()) {
                    // a file in the way of the folder: an error naming the target
                    ++Count;
                    ++Errors;
                    Log().WriteErrorToLog(1, u'R',
                                          FormatCopyError(ceOpCopy | ceSevError | ceCreateDir,
                                                          RemovePathDelimiter(e->FDest))
                                              + QStringLiteral(": ") + gtx("Restoring") + u' ' + e->FSource
                                              + gtx(" to ") + e->FDest,
                                          SystemErrorText(error));
                }
            }
            continue;
        case ftLink:
            if (e->IsSelected)
                links.append({i, root});
            continue;
        case ftFile:
            if (e->IsSelected)
                break;
            continue;
        default:
            continue;
        }
        TTargetFolder &folder = targetFolder(root, e->FDest);
        if (folder.CrossesLink) {
            if (takeAllQueued())
                break;
            refusedByLink(root, e->FDest, false, e->FSource, Count, Errors);
            updateStatus(Count, Errors, Warnings, total);
            continue;
        }
        // a file: small plain and gzip copies of a folder location go to the queues; anything
        // else waits for what they hold
        // A target named like the temporary name of another one is restored alone, after what the
        // queues hold: written beside it at the same time, it could take the place of that
        // file's temporary before its rename.
        const bool tempLike = e->FDest.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive)
            && e->FDest.contains(QLatin1String(".~restore"), Qt::CaseInsensitive);
        const bool queueable = queueCount > 0 && !tempLike && !e->FromZip && !e->Encrypted
            && !(e->Compressed && e->ZipCompressed) && e->FSize >= 0 && e->USize >= 0
            && qMax(e->FSize, e->USize) <= kQueuedRestoreSize;
        if (!queueable && takeAllQueued())
            break;
        bool isQueued = false;
        QString dest = e->FDest;
        bool encrypted = e->Encrypted;
        bool compressed = e->Compressed;
        QString prompt = gtx("To restore encrypted file:\r\n%s\r\nrequires a password!");
        quint32 code = 0;
        QString sysText;
        bool lost = false;
        if (!e->FromZip && !folder.Exists) {
            if (XlDirectoryExists(folder.Folder, false))
                folder.Exists = true;
            else if (XlForceDirectories(folder.Folder))
                noteMadeFolder(folder.Folder);
        }
        for (;;) {
            if (Settings.NoDecrypt && e->FSource.endsWith(QStringLiteral(".enc"), Qt::CaseInsensitive)) {
                encrypted = false;
                if (!dest.endsWith(QStringLiteral(".enc"), Qt::CaseInsensitive))
                    dest += QStringLiteral(".enc");
            }
            if (encrypted && m_cryptPwd.isEmpty()) {
                QString pwd;
                int answer = 1;
                if (!Settings.Password.isEmpty())
                    pwd = Settings.Password;
                else
                    answer = Ui().GetPassword(SafeFormat(prompt, ShortenPath(e->FSource, 50)), Texts().WindowTitle, true, pwd);
                if (answer == TToolUi::PwdNoAnswer) {
                    // nobody can give it: the file is not restored, and that is an error
                    code = ceSevError | ceDecrypt;
                    sysText = MissingPasswordText();
                    break;
                }
                if (answer == 2) {
                    Ui().Stop();
                    code = 0x80;
                    break;
                }
                if (answer == 0) {
                    code = 1; // skipped
                    break;
                }
                m_cryptPwd = pwd;
                m_decryption.reset();
            }
            if (encrypted) {
                if (!e->FromZip) {
                    if (m_cryptPwd.isEmpty()) {
                        // no password: the file is copied as stored
                        m_decryption.reset();
                        encrypted = false;
                        const QString ext = u'.' + GetExt(e->FSource);
                        if (compressed && !e->ZipCompressed)
                            compressed = false;
                        if (!dest.endsWith(ext, Qt::CaseInsensitive))
                            dest += ext;
                    } else if (!m_decryption) {
                        m_decryption = std::make_unique<TEncryption>(m_cryptPwd.toUtf8(), AesModeForPassword(m_cryptPwd),
                                                                     kBufSize);
                    }
                } else if (m_zip) {
                    m_zip->InitEncryption(m_cryptPwd, m_keyMode);
                }
            }
            // a folder this run made holds nothing an earlier restore left
            if (!folder.MadeByRun)
                removeLeftovers(dest);
            Ui().SetPrompt(e->FSource + QStringLiteral(" (") + SizeText(e->FSize) + u')');
            if (e->FromZip) {
                if (!m_zip)
                    code = 0x4104;
                else {
                    try {
                        m_zip->SetOnProgress(
                            [this](TFileAction Action, qint64 Count, bool) { copyProgress(Action, Count); });
                        m_lastCount = 0;
                        m_zip->ExtractToFile(e->DirIndex, dest, Settings.ArchBit);
                        m_zip->SetOnProgress({});
                        code = 0;
                    } catch (const EZipError &z) {
                        code = z.ZipError ? z.ZipError : 0x4104;
                        sysText = z.SysErrorMsg;
                    } catch (const std::exception &x) {
                        code = 0x4104;
                        sysText = QString::fromUtf8(x.what());
                    }
                }
            } else {
                TEncryption *dec = encrypted ? m_decryption.get() : nullptr;
                std::unique_ptr<TCopyThread> w = Src.OpenRestore(e->FSource, e->FSize, dest, dec, compressed,
                                                                 compressed && e->ZipCompressed, sysText);
                // a folder this run made holds nothing but what the run put there, and the list
                // goes to each target once
                if (w && folder.MadeByRun)
                    w->SetDestAbsent(true);
                if (!w) {
                    lost = Src.Lost();
                    code = ceOpCopy | ceSevError | ceNotFound;
                } else if (queueable && !encrypted) {
                    setUpRestoreWorker(Settings, Src.CarriesProperties(), *w, compressed);
                    w->SetRunInCallingThread(false);
                    TWorkerQueue *q = queues[nextQueue].get();
                    nextQueue = (nextQueue + 1) % queueCount;
                    w->SetQueue(q);
                    w->Start();
                    queued.push_back({e, dest, std::move(w), q});
                    isQueued = true;
                    break;
                } else
                    code = runCopyThread(Src, std::move(w), compressed, dest, e->FTimeStamp, sysText);
            }
            if (CopyErrorNumber(code) == ceDecrypt && !encrypted && !e->FromZip && compressed && e->ZipCompressed
                && !Ui().Stopped()) {
                // a zip copy known by its ending only turned out to be encrypted: it is read
                // again with the password
                encrypted = true;
                continue;
            }
            if (CopyErrorNumber(code) == ceDecrypt && encrypted && Settings.Password.isEmpty()) {
                m_cryptPwd.clear();
                m_decryption.reset();
                prompt = gtx("The password entered for\r\n%s\r\nis invalid! Please try again!");
                continue;
            }
            break;
        }
        if (isQueued) {
            while (queued.size() > size_t(kQueuedRestores * queueCount))
                takeQueued();
            continue;
        }
        if (fileDone(e, dest, code, sysText, lost))
            break;
    }
    takeAllQueued();
    for (const auto &[index, linkRoot] : std::as_const(links)) {
        if (Ui().Stopped())
            break;
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(index);
        const QString &linkPath = e->FDest;
        if (refusedByLink(linkRoot, linkPath, false, e->FSource, Count, Errors))
            continue;
        ++Count;
        XlForceDirectories(dirOf(linkPath));
        if (!restoreLink(Src, e->FSource, linkPath, linkRoot))
            ++Errors;
    }
    if (!Ui().Stopped()) {
        root.clear();
        for (int i = 0; i < m_list->Count(); ++i) {
            const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
            if (e->FType == ftRoot)
                root = e->FDest;
            if (!e->IsSelected || (e->FType != ftDir && e->FType != ftEmpty) || !XlDirectoryExists(e->FDest, false)
                || (!root.isEmpty() && CrossesLink(root, e->FDest, true)))
                continue;
            const QString dest = RemovePathDelimiter(e->FDest);
            const QString destXL = LongPath(dest);
            if (m_restMode == 0 && Settings.CopyPermissions) {
                const int err = Src.CopyFolderSecurity(e->FSource, destXL);
                if (err != 0)
                    Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error setting permissions of \"%s\""), dest),
                                          SystemErrorText(quint32(err)));
            }
            if (e->FAttr != 0 && !win::setFileAttributes(destXL, quint32(e->FAttr) & ~win::FileAttributeDirectory))
                Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error setting attributes of \"%s\""), dest)
                                                   + QStringLiteral(" (") + AttributeLetters(quint32(e->FAttr)) + u')');
            if (m_restMode == 0) {
                quint32 attr = 0;
                quint64 cr = 0, wr = 0;
                if (Src.FolderInfo(e->FSource, attr, cr, wr)) {
                    if (!win::setFileTimes(destXL, Settings.CreationTime && cr != 0 ? &cr : nullptr, nullptr, &wr,
                                           false))
                        Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error setting timestamps of \"%s\""), dest));
                }
            }
        }
    }
    m_zip.reset();
}

void TRestoreTool::restoreEnd(int Count, int Errors, int CopyErrors, int Warnings, const QString &Failure,
                              const QString &Deleted, int Wait, QString &Status, bool &ErrorFlag, TToolRunEnd &End)
{
    QString shown;
    TToolStatusKind kind = tsError;
    quint32 colour = 0x000000FF;
    if (Errors < 0) {
        if (Failure.isEmpty())
            shown = Status = gtx(" - Error on restore!");
        else {
            Status = Failure;
            shown = Failure + QStringLiteral(" - ") + restoredText(Count);
        }
        SetResultCode(4); // an unexpected failure is never a success
    } else if (Errors > 0) {
        Count -= CopyErrors;
        shown = restoredText(Count) + QStringLiteral(" - ") + CountPhrase("", "1 error", "%u errors", Errors);
        Status = SafeFormat(gtx("%u error(s) during restore"), Errors);
        SetResultCode(4);
    } else if (Warnings > 0) {
        shown = SafeFormat(gtx("%u warning(s) during restore"), Warnings) + QStringLiteral(" - ") + restoredText(Count);
        Status = SafeFormat(gtx("%u warning(s) during restore"), Warnings);
        SetResultCode(4);
    } else if (Ui().Stopped()) {
        kind = tsCancel;
        shown = gtx("Canceled by user") + QStringLiteral(" - ") + restoredText(Count);
        Status = gtx("Canceled by user");
        SetResultCode(5);
    } else {
        kind = tsOK;
        colour = 0x00A07000;
        shown = restoredText(Count);
        Status = gtx("OK");
        ErrorFlag = false;
        Ui().SetProgress(100, 100);
    }
    End.StatusCode = Ui().ShowStatus(kind, Texts().FinishTitle, shown, Deleted, colour, Wait);
    End.Closed = true;
    End.StatusLine = QStringLiteral("  ") + gtx("Status: ") + Status + QStringLiteral(" (") + restoredText(Count)
        + (Deleted.isEmpty() ? QString() : QStringLiteral(" - ") + Deleted) + u')';
}

bool TRestoreTool::deleteEmptyDirs(const QString &Base, const QString &Rel)
{
    const QString folder = Rel.isEmpty() ? Base : Base + Rel;
    if (!XlDirectoryExists(folder, false) || IsLinkedFolder(folder))
        return true;
    quint32 listError = 0;
    const QList<DirEntry> entries = ListFolder(AddPathDelimiter(folder), QStringLiteral("*"), &listError);
    if (listError != 0)
        return false; // what cannot be read is kept
    int n = 0;
    for (const DirEntry &e : entries) {
        if (e.isDir() && !e.isLink()) {
            if (!deleteEmptyDirs(Base, AddPathDelimiter(Rel + e.name)))
                ++n;
        } else
            ++n;
        if (Ui().Stopped())
            return false;
    }
    if (n > 0 || Rel.isEmpty())
        return false;
    return XlRemoveDir(RemovePathDelimiter(folder)) == 0;
}

// ---- The run ------------------------------------------------------------------------------

TBuResult TRestoreTool::RunLocalRestore(bool Interactive, bool Quiet, int WaitTime, int &Res)
{
    TRestoreSettings &S = Settings;
    Res = 0;
    if (S.Source.isEmpty()) {
        Res = 1;
        return brError;
    }
    if (!S.Origin && S.DestDir.isEmpty()) {
        Res = 2;
        return brError;
    }
    QString location = S.Source;
    if (!ConnectDestination(gtx("Restore files"), S.Account.UserName, S.Account.Password, Quiet, location)) {
        Res = 1;
        return brError;
    }
    const int restMode = S.RestoreMode;
    const bool zipMode = restMode > 0;
    const QString backupDir = zipMode ? ExtractFilePath(location) : AddPathDelimiter(location);
    if (restMode == 2 ? !FileExists(location) : !DirectoryExists(RemovePathDelimiter(backupDir))) {
        if (restMode != 1 || !DirectoryExists(RemovePathDelimiter(backupDir))) {
            Res = 1;
            return brError;
        }
    }
    TLocalSource source(backupDir);
    return runRestore(source, location, restMode, Interactive, Quiet, WaitTime);
}

TBuResult TRestoreTool::RunFtpRestore(bool Interactive, bool Quiet, int WaitTime)
{
    TFtpSource source(*Ftp, Settings.FtpParams, Ui());
    // a server's backup is one of separately stored files
    return runRestore(source, GetFtpUrl(Settings.FtpParams), 0, Interactive, Quiet, WaitTime);
}

TBuResult TRestoreTool::runRestore(TBackupSource &Src, const QString &location, int RestMode, bool Interactive,
                                   bool Quiet, int WaitTime)
{
    TRestoreSettings &S = Settings;
    m_restMode = RestMode;
    const QString backupDir = Src.FolderPath(QString());
    const QString zipName = m_restMode > 0 ? ExtractFileName(location) : QString();
    // the location as the log names it
    const QString fromText = Src.LocationUrl();
    const bool usedTls = Src.SecureNow();
    const QString overwriteText = S.Overwrite == 0 ? gtx("overwrite all files")
        : S.Overwrite == 1                         ? gtx("overwrite older files")
                                                   : gtx("overwrite no files");
    const int wait = StatusWait(Interactive, Quiet, WaitTime);
    QString refusal, refusalDetail;
    overlapRefusal(Src, refusal, refusalDetail);
    Scan scan;
    scan.Overwrite = S.Overwrite;
    scan.Age = ToolAgeLimit(S.AgeMode, S.TimeCount, S.Date, Now());
    if (!Quiet)
        Ui().ShowScanStatus(m_restMode == 2 ? gtx("Scanning zip archive") : gtx("Scanning directories"));
    prepareFilters();
    m_list = std::make_unique<TFileTransferList>();
    m_destIndex.clear();
    m_versions.clear();
    m_backupTargets.clear();
    m_readFolders.clear();
    m_heldBack.clear();
    m_scanErrors.clear();
    m_scanNotes.clear();
    Ui().ResetStop();

    int roots = 0;
    bool noArchive = false; // the archives the location names are not there
    int fileSystem = fsNtfs;
    QString driveList;
    if (!refusal.isEmpty()) {
        // nothing is read of a run that is refused
    } else if (!S.Origin) {
        fileSystem = destFileSystem(S.DestDir);
        roots = 1;
        scan.DestBase = S.DestDir;
        scan.Links = S.AllowJunctions && ntfsClass(fileSystem);
        if (m_restMode == 0)
            scanBackupDir(Src, QString(), QString(), scan);
        else if (m_restMode == 1) {
            if (checkZipPassword(backupDir, zipName) == 1) {
                scanFolderZips(backupDir, zipName, QString(), scan);
                selectNewestVersions();
            } else if (!FileExists(location) && ListFolder(backupDir, zipName).isEmpty()) {
                roots = -1;
                noArchive = true;
            }
        } else
            scanZipArchive(backupDir, zipName, scan);
    } else {
        // a backup folder inside a drive folder: the drive letter of that folder is the target
        const QString target = Src.DriveTarget(S.DriveId);
        if (!target.isEmpty()) {
            m_list->AddItem(QStringLiteral("=> ") + target, ftTarget, QString(), QString(), 0, 0);
            roots = 1;
            driveList = target;
            fileSystem = destFileSystem(target);
            scan.DestBase = target;
            scan.Links = S.AllowJunctions && ntfsClass(fileSystem);
            if (m_restMode == 0)
                scanBackupDir(Src, QString(), QString(), scan);
            else if (const int check = checkZipPassword(backupDir, zipName); check == 1) {
                scanFolderZips(backupDir, zipName, QString(), scan);
                selectNewestVersions();
            } else {
                roots = -1;
                noArchive = check == 3;
            }
        } else if (m_restMode == 0) {
            // drive folders below the location
            TSourceFolder top;
            QString error;
            if (!Src.List(QString(), top, error))
                addScanError(error);
            for (const TSourceEntry &d : std::as_const(top.Dirs)) {
                if (Ui().ScanCancelled() || Src.Lost())
                    break;
                const QChar letter = DriveLetterFromFolder(d.Name, S.DriveId);
                if (!MatchesFileMask(d.Name, S.DriveId) || !letter.isLetter())
                    continue;
                const QString t = QString(letter.toUpper()) + QStringLiteral(":\\");
                driveList += (driveList.isEmpty() ? QString() : QStringLiteral(", ")) + t;
                m_list->AddItem(QStringLiteral("=> ") + t, ftTarget, QString(), QString(), 0, 0);
                fileSystem = destFileSystem(t);
                scan.DestBase = t;
                scan.Links = S.AllowJunctions && ntfsClass(fileSystem);
                scanBackupDir(Src, d.Name, QString(), scan);
                ++roots;
            }
        }
    }
    // options the destination cannot keep
    if (roots > 0) {
        const QString where = gtx("destination");
        QStringList warnings;
        // a server's copies bring no permissions, summaries or streams along
        const bool properties = Src.CarriesProperties();
        if (properties && S.CopyPermissions && !ntfsClass(fileSystem) && fileSystem != fsLtfs && fileSystem != fsRemote
            && fileSystem != fsReFS && fileSystem != fsBTRFS)
            warnings << SafeFormat(gtx("The file system at the %s does not support file permissions!"), where);
        if (properties && S.CopySummary && !ntfsClass(fileSystem))
            warnings << SafeFormat(gtx("The file system at the %s does not support document summaries!"), where);
        if (properties && S.CopyAltStreams && !ntfsClass(fileSystem))
            warnings << SafeFormat(gtx("The file system at the %s does not support alternate data streams!"), where);
        if (S.AllowJunctions && !ntfsClass(fileSystem))
            warnings << SafeFormat(gtx("The file system at the %s does not support creating of symbolic links!"),
                                   where);
        for (const QString &w : std::as_const(warnings)) {
            if (Interactive)
                Ui().InfoBox(w);
            Log().WriteToLog(2, QStringLiteral("  *** ") + w);
        }
    }
    // the scan's connection is closed before the confirmation; the copy phase connects again
    const bool cancelled = EndScan(Quiet);
    bool scanLost = Src.Lost();
    // A location without any file (an empty or unmounted folder, an empty server directory)
    // restores nothing: no success, as its verification says.
    const bool emptyLocation = !cancelled && !scanLost && roots > 0 && m_restMode == 0 && scan.Total == 0
        && m_scanErrors.isEmpty() && !HoldsFiles(Src, QString(), [] { return false; });
    scanLost = Src.Lost();
    Src.Disconnect();
    if (cancelled)
        return brError;

    // what is restored
    QString status;
    bool restore = false;
    const QString destText = S.Origin ? gtx("to source directory") + QStringLiteral(" (") + driveList + u')'
                                      : gtx("to: ") + ShortenPath(S.DestDir, 80);
    const QString filterText = FilterDescription(m_rFilter);
    if (!refusal.isEmpty())
        status = refusal;
    else if (scanLost)
        status = toolftp::ConnectionLostText(); // a scan that broke off restores nothing
    else if (emptyLocation)
        status = gtx("No files found");
    else if (roots == 0)
        status = gtx("No information found to which source the files are to be restored!");
    else if (noArchive)
        status = SafeFormat(gtx("File not found: \"%s\""), location);
    else if (roots < 0)
        status = gtx(" - Error on restore!");
    if (Interactive) {
        if (!refusal.isEmpty())
            Ui().ErrorBox(refusal + QStringLiteral("\r\n") + refusalDetail);
        else if (!status.isEmpty())
            Ui().InfoBox(status);
        else if (scan.Found == 0) {
            status = gtx("No matching files for Restore found!");
            QString text = status;
            if (scan.Skipped > 0)
                text += QStringLiteral("\r\n") + CountPhrase("", "1 file is ", "%u files are ", scan.Skipped)
                    + (S.Overwrite == 1 ? gtx("up to date!") : gtx("already existing!"));
            Ui().InfoBox(text);
            restore = S.SyncMode;
        } else {
            TConfirmRequest req;
            req.Mode = m_restMode == 2 ? 1 : 0;
            req.TaskName = m_taskFile;
            req.Source = location;
            req.Dest = destText;
            req.Lines = {SafeFormat(gtx("Mode: %s"), overwriteText), SafeFormat(gtx("Age: %s"), scan.Age.Text),
                         SafeFormat(gtx("Filter: %s"), filterText)};
            req.ZipPassword = m_cryptPwd;
            req.KeyMode = m_keyMode;
            req.ShowEmpty = S.EmptyDirs;
            req.Count = scan.Found;
            // a stored file can be looked at where it lies on a folder (not on a server)
            req.ContextMode = Src.OpensInPlace() ? 2 : 0;
            restore = Ui().ConfirmFiles(req, *m_list);
            if (!restore)
                status = gtx("Canceled by user");
        }
    } else if (status.isEmpty() || roots < 0) {
        if (roots > 0) {
            restore = scan.Found > 0 || S.SyncMode;
            if (scan.Found == 0)
                status = gtx("No matching files for Restore found!");
            for (int i = 0; i < m_list->Count(); ++i)
                if (m_list->GetFileType(i) != ftNone)
                    m_list->SetSelected(i, true);
        }
    }
    if (m_restMode == 1)
        selectNewestVersions(); // a confirmed or full selection keeps one version per name

    const TToolRunStart start = BeginRun();
    const QString &title = start.Title;
    Src.LogSecureState(Log(), usedTls);
    const QString modeText = m_restMode == 1 ? gtx("Zip archives per directory")
        : m_restMode == 2                    ? gtx("Zip archive(s)")
                                             : gtx("Separate files");
    Log().WriteToLog(1, QStringLiteral("  ") + gtx("Restore from") + u' ' + modeText);
    const QString fromLine = QStringLiteral("  ") + gtx("From: ") + fromText + u' '
        + (S.Origin ? gtx("to source directory") + QStringLiteral(" (") + driveList + u')' : gtx("to: ") + S.DestDir);
    Log().WriteToLog(1, fromLine);
    Log().AddToMail(fromLine);
    QString selection = QStringLiteral("  ") + gtx("Selection: ") + scan.Age.Text;
    if (m_rFilter.Mode() != fmOff)
        selection += QStringLiteral(" [") + filterText + u']';
    Log().WriteToLog(1, selection);
    int errors = 0, warnings = 0, count = 0;
    // names refused by the scan count as errors of the run
    const int scanErrors = int(m_scanErrors.size());
    for (const QString &e : std::as_const(m_scanErrors))
        Log().WriteErrorToLog(1, u'R', e);
    for (const QString &n : std::as_const(m_scanNotes))
        Log().WriteToLog(1, n);

    TToolRunEnd end;
    end.Closed = false;
    QString bodyLine;
    bool errorFlag = true;
    if (!restore) {
        if (status.isEmpty())
            status = gtx("No matching files for Restore found!");
        Log().AddToMail(QStringLiteral("  ==> ") + status);
        if (scanLost || !refusal.isEmpty()) {
            Log().WriteErrorToLog(1, u'R', status, refusalDetail);
            Log().WriteErrorSummary();
            SetResultCode(4);
        } else
            Log().WriteToLog(1, QStringLiteral("  ==> ") + status);
        if (scanLost || !refusal.isEmpty()) {
            // the error is reported above
        } else if (scanErrors > 0) {
            Log().WriteErrorSummary();
            SetResultCode(4);
            status = SafeFormat(gtx("%u error(s) during restore"), scanErrors);
        } else if (emptyLocation) {
            SetResultCode(3);
        } else if (roots <= 0) {
            // no archive, or no drive folder telling where the files go: nothing was restored
            // of what was asked, which is no success
            SetResultCode(4);
        } else {
            status = gtx("OK");
            errorFlag = false;
        }
        end.StatusCode = 1;
    } else {
        if (!S.Origin && !XlDirectoryExists(S.DestDir, true) && !XlForceDirectories(S.DestDir)) {
            const QString line = QStringLiteral("  *** ")
                + SafeFormat(gtx("Could not create directory: \"%s\""), S.DestDir);
            if (Interactive)
                Ui().ErrorBox(SafeFormat(gtx("Could not create directory:\r\n\"%s\""), S.DestDir));
            Log().WriteToLog(1, line);
            SetResultCode(2);
            bodyLine = line;
            status = SafeFormat(gtx("Could not create directory: \"%s\""), S.DestDir);
        } else {
            Ui().ShowProgress(title, gtx("Destination"), S.Origin ? gtx("to source directory") : S.DestDir, wait);
            if (!Src.Connect()) {
                Ui().CloseProgress();
                status = gtx("Connection to FTP server failed");
                bodyLine = QStringLiteral("  *** ") + status;
                Log().WriteToLog(1, bodyLine);
                Log().AddToMail(bodyLine);
                SetResultCode(3);
            } else try {
                if (S.ClearDest) {
                    // (an origin or overlapping destination was refused before the scan)
                    if (RemoveDirectoryTree(RemovePathDelimiter(S.DestDir), false))
                        Log().WriteToLog(2, QStringLiteral("      ")
                                                + SafeFormat(gtx("Contents of directory was deleted: \"%s\""), S.DestDir));
                    else {
                        Log().WriteErrorToLog(1, u'R',
                                              SafeFormat(gtx("Error deleting contents of directory: \"%s\""), S.DestDir),
                                              SystemErrorText(win::lastError()));
                        errors = -1;
                    }
                }
                if (errors == 0 && scan.Found > 0) {
                    restoreSelectedFiles(Src, count, errors, warnings);
                    Ui().SetStatusLine(2, Src.Lost() ? toolftp::ConnectionLostText() : QString());
                }
                // what broken-off restores left beside targets that this one kept as they are
                if (errors >= 0 && !Ui().Stopped())
                    for (const QString &d : std::as_const(m_heldBack))
                        removeLeftovers(d);
                QString deletedText;
                if (m_restMode == 0 && S.SyncMode && errors == 0 && !Ui().Stopped() && !Src.Lost()) {
                    if (count == 0) {
                        // nothing restored: nothing is deleted either
                        Log().WriteToLog(1, QStringLiteral("  ->  ") + gtx("No matching files for Restore found!"));
                    } else if (S.Origin) {
                        // no single destination: the drives restored to are never synchronised
                    } else {
                        Log().WriteToLog(1, QStringLiteral("  ->  ") + gtx("Synchronize") + QStringLiteral(": ")
                                                + S.DestDir);
                        // the list is emptied for the synchronisation's scan: the targets it
                        // held stay known by their paths, so that nothing restored is deleted
                        for (auto it = m_destIndex.cbegin(); it != m_destIndex.cend(); ++it)
                            if (const TFileTransferInfo *e = m_list->GetFileTransferInfo(it.value()))
                                m_backupTargets.insert(folded(e->FDest));
                        m_destIndex.clear();
                        m_list->Clear();
                        Ui().SetPrompt(gtx("Scanning directories for synchronizing"));
                        int found = 0;
                        m_syncErrors = 0;
                        scanForSync(Src, AddPathDelimiter(S.DestDir), QString(), found);
                        errors += m_syncErrors;
                        bool go = found > 0;
                        if (go && Interactive) {
                            TConfirmRequest req;
                            req.Mode = 2;
                            req.TaskName = m_taskFile;
                            req.Source = S.DestDir;
                            req.Dest = SafeFormat(gtx("will be synchronized with \"%s\""), ShortenPath(location, 40));
                            req.Lines = {SafeFormat(gtx("Filter: %s"), filterText)};
                            req.Count = found;
                            go = Ui().ConfirmFiles(req, *m_list);
                        }
                        int deleted = 0;
                        if (go) {
                            Ui().SetPrompt(gtx("Deleting files"));
                            for (int i = 0; i < m_list->Count() && !Ui().Stopped(); ++i) {
                                const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
                                if (e->FType != ftFile || !e->IsSelected)
                                    continue;
                                const int err = XlDeleteFile(e->FSource, true);
                                if (err == 0) {
                                    ++deleted;
                                    Log().WriteToLog(2, QStringLiteral("      ")
                                                            + SafeFormat(gtx("File was deleted: \"%s\""), e->FSource));
                                } else {
                                    ++errors;
                                    Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error deleting file: \"%s\""), e->FSource),
                                                          SystemErrorText(quint32(err)));
                                }
                            }
                            if (!S.EmptyDirs)
                                deleteEmptyDirs(AddPathDelimiter(S.DestDir), QString());
                        }
                        deletedText = CountPhrase("No files deleted", "1 file deleted", "%u files deleted", deleted);
                    }
                }
                int copyErrors = errors;
                if (errors >= 0)
                    errors += scanErrors;
                restoreEnd(count, errors, copyErrors, warnings, QString(), deletedText, wait, status, errorFlag, end);
                bodyLine = end.StatusLine;
                end.StatusLineInMail = true;
                Src.Disconnect();
            } catch (const std::exception &e) {
                Ui().CloseProgress();
                Log().WriteToLog(1, QStringLiteral("  *** ") + gtx("Unexpected error") + QStringLiteral(" (")
                                        + QString::fromUtf8(e.what()) + u')');
                SetResultCode(4);
                status = gtx("Unexpected error");
            }
        }
    }
    end.Status = status;
    end.MailLine = bodyLine;
    end.ErrorFlag = errorFlag;
    FinishRun(start, end, Interactive);
    return end.StatusCode == 1 ? brOK : ToolResultOf(end.StatusCode);
}

TToolRunResult RunRestoreTaskFile(const TRunRequest &Request, const TToolRunOptions &Options)
{
    TRestoreTool tool;
    return tool.RunTaskFile(Request, Options);
}
