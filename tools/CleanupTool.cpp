#include "tools/CleanupTool.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinAttributes.h"
#include "platform/WinMounts.h"
#include "tasks/FtpSettings.h"
#include "tasks/SecCopyNames.h"
#include "tasks/ToolAges.h"
#include "tools/BackupSource.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "transfer/FtpUtils.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/GzFormat.h"
#include "transfer/ZipUtils.h"

#include <QDate>

#include <cmath>

using namespace toolfiles;

namespace {

// A folder below the location, or a file of one.
QString subPath(const QString &Folder, const QString &Name)
{
    return Folder.isEmpty() ? Name : Folder + u'\\' + Name;
}

QString filesText(int n)
{
    return CountPhrase("No files", "1 file", "%u files", n);
}

qint64 seconds(TDateTime t)
{
    return qint64(std::llround((t - 25569.0) * 86400.0));
}

// 1-based position of a mask of "?" and literal characters in a text, 0 when none.
int posOf(const QString &pattern, const QString &text)
{
    const int i = int(text.indexOf(pattern));
    return i < 0 ? 0 : i + 1;
}

bool dateAt(const QString &name, int q, qint64 &secs)
{
    TDateTime d = 0;
    if (!TryParseIsoDate(name, q, d))
        return false;
    secs = seconds(d);
    return true;
}

} // namespace

QString DigitsToWildcards(const QString &S, int Start)
{
    QString r = S;
    for (int i = qMax(0, Start - 1); i < r.size(); ++i)
        if (r.at(i).isDigit() && r.at(i).unicode() < 128)
            r[i] = u'?';
    return r;
}

bool DirNameDateBefore(const QString &Name, qint64 Limit)
{
    const int q = posOf(QStringLiteral("????-??-??"), DigitsToWildcards(Name, 1));
    qint64 s = 0;
    return q > 0 && dateAt(Name, q, s) && Limit > s;
}

bool FileMissingAtOrigin(const QString &OriginDir, const QString &SubDir, const QString &Name)
{
    QString p;
    if (!OriginDir.isEmpty())
        p = AddPathDelimiter(OriginDir);
    if (!SubDir.isEmpty())
        p += AddPathDelimiter(SubDir);
    // Only a name that positively does not exist is missing; one that cannot be checked (no
    // access, a broken path, an unready drive) counts as existing, never as a reason to delete.
    return FileIsMissing(p + Name);
}

TToolTexts CleanupTexts()
{
    return {gtx("Clean up backup directory"), gtx("Cleanup task"), gtx("Cleanup on "), gtx("Cleanup"),
            gtx("Cleanup completed")};
}

TCleanupTool::TCleanupTool() : TToolEngine(u'C', 32, CleanupTexts), m_list(std::make_unique<TFileTransferList>())
{
    InitCleanupSettings(Settings);
}

TCleanupTool::~TCleanupTool() = default;

void TCleanupTool::LoadTask(const QString &PasswordKey, const QString &TaskFile, int LogMode)
{
    Settings.LogMode = LogMode;
    LoadCleanupTask(PasswordKey, TaskFile, Settings);
}

TBuResult TCleanupTool::Run(bool Interactive, bool Quiet, int WaitTime, QString &Message)
{
    if (Settings.DateError && CleanupAgeModeUsesDate(Settings.AgeMode)) {
        SetResultCode(6); // an unreadable date must never select by a made-up one
        Message = gtx("Invalid task configuration");
        return TBuResult::Error;
    }
    if (Settings.SyncMode == 0 && Settings.FreeSpace && (!Settings.SpaceValid || Settings.SpaceSize <= 0)) {
        if (Interactive)
            Ui().ErrorBox(gtx("Invalid size value!"));
        SetResultCode(6);
        Message = gtx("Invalid task configuration");
        return TBuResult::Error;
    }
    if (Settings.FtpBackup) {
        return RunOverFtp(Settings.FtpParams, Interactive, Ftp, [&] {
            TFtpSource source(*Ftp, Settings.FtpParams, Ui());
            return runCleanup(source, Interactive, Quiet, WaitTime);
        }, Message);
    }
    const TBuResult r = RunLocalCleanup(Interactive, Quiet, WaitTime);
    if (r == TBuResult::Error) {
        if (ResultCode() == 5)
            Message = gtx("Canceled by user");
        else if (ResultCode() == 6)
            Message = gtx("Invalid task configuration");
        else {
            SetResultCode(3);
            Message = SafeFormat(gtx("Could not find directory: \"%s\""), Settings.Directory);
        }
    }
    return r;
}

void TCleanupTool::GetAgeLimit(TDateTime Now, QString &Text, int &Cmp, qint64 &Limit) const
{
    const TAgeLimit a = CleanupAgeLimit(Settings.AgeMode, Settings.TimeCount, Settings.Date, Now, Settings.Subject == 1);
    Text = a.Text;
    Cmp = a.Mode;
    Limit = a.Limit;
}

qint64 TCleanupTool::GetSecCopyLimit(TDateTime Now) const
{
    const TSecAgeOption o = DecodeSecOptions(Settings.SecOptions);
    const TDateTime today = std::trunc(Now);
    if (o.Unit == 1)
        return seconds(MonthsBack(today, o.Count));
    if (o.Unit == 2)
        return seconds(MonthsBack(today, 12 * o.Count));
    return seconds(today - 7.0 * o.Count);
}

bool TCleanupTool::IsExpiredSecurityCopy(const QString &Name, qint64 Limit) const
{
    for (const TSecSettings *r : {&Settings.BakSec, &Settings.SyncSec}) {
        QString suffix = r->FileSuffix;
        if (suffix.startsWith(u'+'))
            suffix.remove(0, 1);
        const int b = int(suffix.indexOf(QLatin1String("%bdate%"), 0, Qt::CaseInsensitive));
        if (!r->Selection.contains(TSecSelection::Files) || b < 0)
            continue;
        const QString prefix = suffix.left(b);
        int start = prefix.isEmpty() ? 0 : int(Name.indexOf(prefix, 0, Qt::CaseInsensitive)) + 1;
        if (start <= 0)
            start = 1;
        const QString masked = DigitsToWildcards(Name, start);
        int q = posOf(QStringLiteral("????-??-??."), masked);
        if (q == 0) {
            q = posOf(QStringLiteral("????-??-??"), masked);
            if (q + 9 != Name.size())
                q = 0;
        }
        if (q == 0) {
            const QChar sep = r->BDateSeparator.isNull() ? QChar(u'-') : r->BDateSeparator;
            q = posOf(QStringLiteral("????-??-??") + sep + QStringLiteral("??-??-??."), masked);
        }
        qint64 s = 0;
        if (q > 0 && dateAt(Name, q, s) && s < Limit)
            return true;
    }
    return false;
}

void TCleanupTool::setupMasks()
{
    m_bakDirMask.clear();
    m_syncDirMask.clear();
    const TFilterMode mode = Settings.Subject == 0 ? TFilterMode::Exclude : TFilterMode::Include;
    auto make = [&](TTextFilter &f, const TSecSettings &r) {
        const QString mask = r.Selection.contains(TSecSelection::Files) ? SecSuffixFileMask(r.FileSuffix) : QString();
        f.SetRegular(false);
        f.SetSeparator(u'|');
        f.SetFilter(mask.isEmpty() ? QStringLiteral("*") : mask);
        f.SetMode(mask.isEmpty() ? TFilterMode::Off : mode);
    };
    make(m_bakFilter, Settings.BakSec);
    make(m_syncFilter, Settings.SyncSec);
    if (Settings.BakSec.Selection.contains(TSecSelection::Dirs))
        m_bakDirMask = SecDirMask(Settings.BakSec.DirPrefix);
    if (Settings.SyncSec.Selection.contains(TSecSelection::Dirs))
        m_syncDirMask = SecDirMask(Settings.SyncSec.DirPrefix);
}

bool TCleanupTool::secCopyRuleTakes(const QString &Name, int Kind) const
{
    const int subject = Settings.Subject;
    if (Kind == 1)
        return m_bakFilter.Mode() == TFilterMode::Off ? subject == 2 : m_bakFilter.MatchesFilter(Name);
    if (Kind == 2)
        return m_syncFilter.Mode() == TFilterMode::Off ? subject == 2 : m_syncFilter.MatchesFilter(Name);
    bool s = m_bakFilter.Mode() == TFilterMode::Off ? subject == 0 : m_bakFilter.MatchesFilter(Name);
    if (m_syncFilter.Mode() != TFilterMode::Off)
        s = subject == 0 ? s && m_syncFilter.MatchesFilter(Name) : s || m_syncFilter.MatchesFilter(Name);
    return s;
}

int TCleanupTool::subfolderKind(const QString &Name, int Kind) const
{
    const int subject = Settings.Subject;
    const bool dated = subject == 2 && m_secAgeOn && MatchesFileMask(Name, QStringLiteral("*????-??-??*"))
        && DirNameDateBefore(Name, m_secLimit);
    if (Kind == 0) {
        int kind = !m_bakDirMask.isEmpty() && MatchesFileMask(Name, m_bakDirMask) ? 1
            : (!m_syncDirMask.isEmpty() && MatchesFileMask(Name, m_syncDirMask) ? 2 : 0);
        if ((kind == 1 || kind == 2) && dated)
            kind = 3;
        if (subject == 0 && (kind == 1 || kind == 2))
            return -1; // security copies are kept
        return kind;
    }
    return Kind == 2 && dated ? 3 : Kind;
}

void TCleanupTool::scanFolder(TBackupSource &Src, const QString &Base, const QString &OriginDir, const QString &Rel,
                              int Kind, int &Count)
{
    if (Ui().ScanCancelled() || Src.Lost())
        return;
    const QString folder = subPath(Base, Rel);
    // (a subfolder comes from its parent's listing, which has said that it is no link)
    if (Rel.isEmpty() && Src.IsLinkedFolder(folder))
        return;
    const QString shown = Src.FolderPath(folder);
    if (Rel.isEmpty()) {
        m_list->AddItem(ShortenPath(RemovePathDelimiter(shown), 50), TFileType::Root, folder, 0, 0, 0);
        m_list->AddItem(RemovePathDelimiter(shown), TFileType::Dir, folder, QString(), 0, 0, 0, 0, 0, false, false, false, true);
    } else
        m_list->AddItem(QStringLiteral(".\\") + Rel, TFileType::Dir, folder, QString(), 0, 0, 0, 0, 0, false, false, false,
                        true);
    const int dirEntry = m_list->Count() - 1;
    Ui().SetScanStatus(shown, QString());
    Ui().ProcessEvents();
    const int subject = Settings.Subject;
    TSourceFolder listing;
    QString error;
    // a folder that cannot be read selects nothing, and is reported (a lost connection is
    // reported once, as such)
    const bool listed = Src.List(folder, listing, error);
    if (!listed && !Src.Lost())
        m_scanErrors.append(error);
    int passed = 0;
    for (const TSourceEntry &e : std::as_const(listing.Files)) {
        if (Ui().ScanCancelled())
            break;
        const QString name = e.Name;
        const QString lower = name.toLower();
        const bool zipName = lower.endsWith(QLatin1String(".zip"));
        QString compare = name;
        bool packed = false, zip = false;
        if (Settings.Compressed) {
            // the name a copy stands for: from its header where the medium reads one, else
            // the name without the ending
            TGzFileInfo info;
            if (Src.ReadsHeaders()) {
                if ((zipName || lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze")))
                    && Src.ReadHeader(folder, name, info, zip)) {
                    compare = subject == 2 ? DelExt(name) : info.Filename;
                    packed = true;
                }
            } else if (zipName || lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze"))) {
                compare = DelExt(name);
                packed = true;
                zip = zipName;
            }
        }
        if (!packed && Settings.ConsiderEnc && lower.endsWith(QLatin1String(".enc")))
            compare = DelExt(name);
        QString listName = compare;
        bool take = true;
        if (Kind != 3) {
            take = secCopyRuleTakes(name, Kind) && m_dFilter.MatchesFilter(compare);
            if (take)
                take = m_ageCmp == 0 || (m_ageCmp == 1 ? e.UnixTime < m_limit : e.UnixTime >= m_limit);
            if (take && Settings.TypesMode != 0) {
                const bool found = m_types.contains(GetExt(compare).toUpper());
                take = Settings.TypesMode == 1 ? found : !found;
            }
            if (take) {
                if (subject == 2 && m_secAgeOn)
                    take = IsExpiredSecurityCopy(compare, m_secLimit);
                else if (Settings.SyncMode != 0) {
                    // The backup's own files (its time stamp, its link information) stand for
                    // nothing of the origin's name: the synchronisation of the backup keeps them too.
                    take = !IsInternalFile(true, name) && !IsLinkFile(name)
                        && FileMissingAtOrigin(OriginDir, Rel, compare);
                    if (take && compare != name) {
                        // the origin may hold the gzip, zip or "enc" file itself, backed up as it is
                        take = FileMissingAtOrigin(OriginDir, Rel, name);
                        if (take && packed && zipName) {
                            packed = zip = false;
                            listName = name;
                        }
                    }
                }
            }
        }
        if (!take)
            continue;
        ++Count;
        ++passed;
        m_list->AddItem(listName, TFileType::File, subPath(folder, name), QString(), e.ListTime(), int(e.Attr), 0, e.Size, e.Size,
                        packed, zip, false, true);
        Ui().ProcessEvents();
    }
    if (passed == 0 && dirEntry == m_list->Count() - 1)
        m_list->RemoveEntry(dirEntry);
    Ui().SetScanStatus(shown, gtx("Found: ") + filesText(Count));
    if (!listed)
        return;
    for (const TSourceEntry &d : std::as_const(listing.Dirs)) {
        if (Ui().ScanCancelled() || Src.Lost())
            break;
        const int kind = subfolderKind(d.Name, Kind);
        if (kind < 0 || d.Link)
            continue;
        // An origin folder that is a mount point with nothing mounted on it is not the volume
        // whose backup lies here: nothing below it is missing at the origin.
        if (Settings.SyncMode != 0 && !OriginDir.isEmpty()
            && !win::unmountedMountPointOf(AddPath(OriginDir, subPath(Rel, d.Name))).isEmpty())
            continue;
        scanFolder(Src, Base, OriginDir, subPath(Rel, d.Name), kind, Count);
    }
}

void TCleanupTool::scanRootDirs(TBackupSource &Src, int &Count)
{
    TSourceFolder listing;
    QString error;
    if (!Src.List(QString(), listing, error) && !Src.Lost())
        m_scanErrors.append(error);
    for (const TSourceEntry &d : std::as_const(listing.Dirs)) {
        const bool ageOk = m_ageCmp == 0 || (m_ageCmp == 1 ? d.UnixTime < m_limit : d.UnixTime >= m_limit);
        if (!ageOk || !m_dFilter.MatchesFilter(DelExt(d.Name)))
            continue;
        ++Count;
        m_list->AddItem(d.Name, TFileType::Dir, d.Name, QString(), d.ListTime(), int(d.Attr), 0, 0, 0, false, false, false, true);
        Ui().ProcessEvents();
    }
}

bool TCleanupTool::originUsable(const QString &Origin)
{
    // "Missing at the origin" must never mean "the origin is gone": a missing, unreadable or
    // empty origin selects nothing.
    if (Origin.trimmed().isEmpty() || !DirectoryExists(RemovePathDelimiter(Origin))
        || ListFolder(AddPathDelimiter(Origin)).isEmpty()) {
        Log().WriteToLog(1, QStringLiteral("  *** ") + SafeFormat(gtx("Origin not found or empty: \"%s\""), Origin));
        return false;
    }
    return true;
}

bool TCleanupTool::sourceAlive(TBackupSource &Src, const QString &Folder, int &Errors)
{
    if (Src.KeepAlive(Folder))
        return true;
    ++Errors;
    Log().WriteErrorToLog(1, u'C', toolftp::ConnectionLostText());
    return false;
}

void TCleanupTool::deleteSelectedFiles(TBackupSource &Src, int &Deleted, int &Errors)
{
    const int n = m_list->Count();
    const bool trash = Settings.UseRecycler && Src.HasTrash();
    const QString text = trash ? gtx("File was moved to Recycle Bin: \"%s\"") : gtx("File was deleted: \"%s\"");
    for (int i = 0; i < n; ++i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (e->FType != TFileType::File || !e->IsSelected)
            continue;
        if (Ui().Stopped())
            return;
        const QString rel = e->Source();
        const int cut = int(rel.lastIndexOf(u'\\'));
        const QString folder = cut < 0 ? QString() : rel.left(cut);
        Ui().SetPrompt(gtx("is being deleted") + QStringLiteral(": ") + rel);
        Ui().ProcessEvents();
        QString error;
        if (Src.Delete(folder, rel.mid(cut + 1), trash, error)) {
            ++Deleted;
            Log().WriteToLog(2, QStringLiteral("      ") + SafeFormat(text, rel));
        } else {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting file: \"%s\""), rel), error);
            if (!sourceAlive(Src, folder, Errors))
                return;
        }
        Ui().SetStatusLine(1, CountPhrase("No files deleted", "1 file deleted", "%u files deleted", Deleted));
        Ui().SetProgress(0, int(std::lround(100.0 / n * i)));
    }
    if (Ui().Stopped())
        return;
    if (!Settings.RetainEmptyDirs) {
        Log().WriteToLog(2, QStringLiteral("   => ") + gtx("Delete empty directories"));
        deleteEmptyDirs(Src, QString(), !Settings.RetainEmptyRoot, Errors);
    }
}

bool TCleanupTool::deleteTree(TBackupSource &Src, const QString &Folder, bool RemoveDir, int &Deleted, int &Errors)
{
    if (Src.IsLinkedFolder(Folder)) {
        // a link is removed, never what it points to
        bool notEmpty = false;
        QString error;
        return Src.RemoveFolder(Folder, notEmpty, error);
    }
    TSourceFolder listing;
    QString error;
    if (!Src.List(Folder, listing, error)) {
        Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting directory: \"%s\""), Folder), error);
        return false;
    }
    bool result = true;
    for (const TSourceEntry &d : std::as_const(listing.Dirs)) {
        if (!deleteTree(Src, subPath(Folder, d.Name), true, Deleted, Errors))
            result = false;
        if (Ui().Stopped())
            return result;
    }
    Ui().SetPrompt(Folder);
    for (const TSourceEntry &f : std::as_const(listing.Files)) {
        const QString rel = subPath(Folder, f.Name);
        if (Src.Delete(Folder, f.Name, false, error)) {
            ++Deleted;
            Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("File was deleted: \"%s\""), rel));
        } else {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting file: \"%s\""), rel), error);
            result = false;
        }
        if (Ui().Stopped())
            return result;
        Ui().ProcessEvents();
    }
    if (RemoveDir) {
        bool notEmpty = false;
        if (Src.RemoveFolder(Folder, notEmpty, error)) {
            if (Folder.contains(u'\\'))
                Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("Empty directory was deleted: \"%s\""), Folder));
        } else if (notEmpty) {
            Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("Directory is not empty: \"%s\""), Folder));
        } else {
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting directory: \"%s\""), Folder), error);
            result = false;
        }
    }
    return result;
}

void TCleanupTool::deleteSelectedDirs(TBackupSource &Src, int &DirsDeleted, int &FilesDeleted, int &Errors)
{
    const int n = m_list->Count();
    const bool trash = Settings.UseRecycler && Src.HasTrash();
    for (int i = 0; i < n; ++i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (!e->IsSelected || e->FType != TFileType::Dir)
            continue;
        if (Ui().Stopped())
            return;
        const QString rel = e->Source();
        Ui().SetPrompt(gtx("is being deleted") + QStringLiteral(": ") + rel);
        Log().WriteToLog(3, QStringLiteral("   => ") + gtx("Subdirectory") + QStringLiteral(": ") + rel);
        ++DirsDeleted;
        int files = 0;
        bool ok;
        QString text;
        QString error;
        if (trash) {
            // a link is moved as a link: what it points to is neither deleted nor counted
            ok = Src.TrashFolder(rel, files, error);
            FilesDeleted += files;
            text = gtx("Directory was moved to Recycle Bin: \"%s\"");
            if (!ok)
                ++Errors;
        } else {
            const int before = FilesDeleted;
            const int errorsBefore = Errors;
            ok = deleteTree(Src, rel, !Settings.RetainEmptyRoot, FilesDeleted, Errors);
            files = FilesDeleted - before;
            text = gtx("Directory was deleted: \"%s\"");
            if (!ok && Errors == errorsBefore)
                ++Errors; // a folder that stays is an error of the run, also when all its files went
        }
        if (!ok) {
            SetResultCode(4);
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting directory: \"%s\""), rel), error);
            if (!sourceAlive(Src, QString(), Errors))
                return;
        } else
            Log().WriteToLog(2, QStringLiteral("      ") + SafeFormat(text, rel) + QStringLiteral(" (") + filesText(files)
                                    + u')');
        Ui().SetStatusLine(1, CountPhrase("No directory deleted", "1 directory deleted", "%u directories deleted", DirsDeleted));
        Ui().SetProgress(0, int(std::lround(100.0 / n * i)));
    }
}

bool TCleanupTool::deleteEmptyDirs(TBackupSource &Src, const QString &Folder, bool DeleteThis, int &Errors)
{
    if (Src.IsLinkedFolder(Folder))
        return true;
    TSourceFolder listing;
    QString error;
    if (!Src.List(Folder, listing, error))
        return false; // what cannot be read is never taken for empty
    int n = int(listing.Files.size());
    for (const TSourceEntry &d : std::as_const(listing.Dirs)) {
        if (Ui().Stopped())
            return false;
        if (d.Link || !deleteEmptyDirs(Src, subPath(Folder, d.Name), true, Errors))
            ++n;
    }
    const bool empty = n == 0;
    const QString shown = RemovePathDelimiter(Src.FolderPath(Folder));
    if (DeleteThis && empty) {
        bool notEmpty = false;
        if (Src.RemoveFolder(Folder, notEmpty, error))
            Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("Empty directory was deleted: \"%s\""), shown));
        else {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting directory: \"%s\""), shown), error);
        }
    } else if (!empty)
        Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("Directory is not empty: \"%s\""), shown)
                                + QStringLiteral(" (") + filesText(n) + u')');
    return empty;
}

bool TCleanupTool::confirmOrSelectAll(bool Interactive, const QString &Source, const QString &Dest,
                                      const QStringList &Lines, int Count, QString &Message)
{
    if (Interactive) {
        if (!Message.isEmpty()) {
            Ui().InfoBox(Message);
            return false;
        }
        TConfirmRequest req;
        req.Mode = Settings.Subject == 1 ? TConfMode::CleanupDirs : TConfMode::CleanupFiles;
        req.TaskName = m_taskFile;
        req.Source = Source;
        req.Dest = Dest;
        req.Lines = Lines;
        req.Count = Count;
        if (Ui().ConfirmFiles(req, *m_list))
            return true;
        Message = gtx("Canceled by user");
        return false;
    }
    if (!Message.isEmpty())
        return false;
    for (int i = 0; i < m_list->Count(); ++i)
        if (m_list->GetFileType(i) == TFileType::File || (Settings.Subject == 1 && m_list->GetFileType(i) == TFileType::Dir))
            m_list->SetSelected(i, true);
    return true;
}

void TCleanupTool::logHeader(const QString &DirLine, const QString &AgeText, const QString &TypesText,
                             const QString &SyncText)
{
    const TCleanupSettings &S = Settings;
    Log().AddToMail(DirLine);
    const QString modeText = S.Subject == 1 ? gtx("Delete root directories")
        : S.Subject == 2                    ? gtx("Delete security backups")
                                            : gtx("Delete files");
    Log().WriteToLog(1, QStringLiteral("  ") + SafeFormat(gtx("Mode: %s"), modeText));
    QString selection = QStringLiteral("  ") + gtx("Selection: ") + AgeText;
    if (m_dFilter.Mode() != TFilterMode::Off)
        selection += QStringLiteral(" [") + FilterDescription(m_dFilter) + u']';
    if (S.TypesMode != 0)
        selection += u' ' + TypesText;
    Log().WriteToLog(1, selection);
    Log().WriteToLog(1, DirLine);
    if (S.SyncMode != 0)
        Log().WriteToLog(1, QStringLiteral("    ") + SyncText);
}

void TCleanupTool::deletionEnd(int Deleted, int Dirs, int Errors, int Wait, const QString &LostText, TToolRunEnd &End,
                               QString &Message, bool &ErrorFlag, QString &CountsLine)
{
    const bool roots = Settings.Subject == 1;
    m_deleted = Deleted;
    const QString files = CountPhrase("No files deleted", "1 file deleted", "%u files deleted", Deleted);
    const QString dirsText = CountPhrase("No directory deleted", "1 directory deleted", "%u directories deleted", Dirs);
    QString counts = roots ? dirsText + QStringLiteral(" (") + files + u')' : files;
    if (Errors > 0) {
        const QString errText = CountPhrase("", "1 error", "%u errors", Errors);
        counts = roots ? dirsText + QStringLiteral(" - ") + errText + QStringLiteral(" (") + files + u')'
                       : files + QStringLiteral(" - ") + errText;
        End.StatusCode = Ui().ShowStatus(TToolStatusKind::Error, Texts().FinishTitle, counts, LostText, 0x0000FF, Wait);
        Message = SafeFormat(gtx("%u error(s) on deleting"), Errors);
        SetResultCode(4);
    } else if (Ui().Stopped()) {
        Ui().CloseProgress();
        Message = gtx("Canceled by user");
        SetResultCode(5);
    } else {
        End.StatusCode = Ui().ShowStatus(TToolStatusKind::OK, Texts().FinishTitle, counts, QString(), 0xA07000, Wait);
        Message = gtx("OK");
        ErrorFlag = false;
    }
    CountsLine = QStringLiteral("  ") + gtx("Status: ") + Message + QStringLiteral(" (")
        + (roots ? dirsText + QStringLiteral(" - ") + files : files) + u')';
}

QString TCleanupTool::prepareTypes()
{
    const TCleanupSettings &S = Settings;
    m_types.clear();
    for (QString t : S.TypeList.split(u',', Qt::SkipEmptyParts)) {
        t = t.trimmed();
        if (t.startsWith(u'"') && t.endsWith(u'"') && t.size() >= 2)
            t = t.mid(1, t.size() - 2);
        if (t.startsWith(u'.'))
            t.remove(0, 1);
        m_types.append(t.toUpper());
    }
    return S.TypesMode == 2 ? SafeFormat(gtx("except for types \"%s\""), S.TypeList)
        : S.TypesMode == 1  ? SafeFormat(gtx("of type \"%s\""), S.TypeList)
                            : gtx("all");
}

TBuResult TCleanupTool::RunLocalCleanup(bool Interactive, bool Quiet, int WaitTime)
{
    TCleanupSettings &S = Settings;
    m_deleted = 0;
    if (S.Directory.trimmed().isEmpty())
        return TBuResult::Error;
    QString baseDir = S.Directory;
    if (!ConnectDestination(NetShares(), gtx("Delete files"), S.Account.UserName, S.Account.Password, Quiet, baseDir))
        return TBuResult::Error;
    if (!DirectoryExists(RemovePathDelimiter(baseDir)))
        return TBuResult::Error;
    // The clean-up goes by names, kinds, sizes and times: its listings read no attributes.
    TLocalSource source(baseDir, false);
    return runCleanup(source, Interactive, Quiet, WaitTime);
}

// What the phases of one clean-up share: the texts of the selection, the location, what the scan
// found, and how the run ends.
struct TCleanupTool::TPass
{
    QString AgeText, TypesText, SyncText;
    bool UsedTls = false;
    QString Location;
    int Count = 0;   // files (or root folders) selected
    int Origins = 1; // origins found to synchronise with
    QString Refusal; // why the location was not scanned
    QString Message; // why nothing is deleted, then the status of the run
    bool ErrorFlag = true;
    QString CountsLine;
};

TBuResult TCleanupTool::runCleanup(TBackupSource &Src, bool Interactive, bool Quiet, int WaitTime)
{
    TCleanupSettings &S = Settings;
    TPass P;
    prepareSelection(P);
    m_deleted = 0;
    const bool freeSpace = S.SyncMode == 0 && S.FreeSpace; // checked before the run
    Ui().ResetStop();
    if (!Quiet)
        Ui().ShowScanStatus(gtx("Scanning directories"));
    m_list = std::make_unique<TFileTransferList>();
    m_scanErrors.clear();
    P.UsedTls = Src.SecureNow();
    P.Location = Src.LocationUrl();
    scanLocation(Src, P);
    const bool cancelled = EndScan(Quiet);
    // the scan's connection does not wait for the confirmation
    Src.Disconnect();
    if (cancelled)
        return TBuResult::Error;
    if (freeSpace)
        keepOldestForFreeSpace(P.Count);
    const bool confirmed = confirmSelection(Src, Interactive, P);

    const TToolRunStart start = BeginRun();
    Src.LogSecureState(Log(), P.UsedTls);
    logHeader(QStringLiteral("  ") + gtx("Directory") + QStringLiteral(": ") + P.Location, P.AgeText, P.TypesText,
              P.SyncText);
    for (const QString &e : std::as_const(m_scanErrors))
        Log().WriteErrorToLog(1, u'C', e);
    TToolRunEnd end;
    end.StatusCode = 2;
    if (!confirmed)
        endUnconfirmed(Src, P, end);
    else
        deleteSelection(Src, Interactive, Quiet, WaitTime, start, P, end);
    end.Status = P.Message;
    end.MailLine = P.CountsLine;
    end.ErrorFlag = P.ErrorFlag;
    FinishRun(start, end, Interactive);
    return ToolResultOf(end.StatusCode);
}

// The limits of age and security copies, the types, the filter and the masks of the settings.
void TCleanupTool::prepareSelection(TPass &P)
{
    TCleanupSettings &S = Settings;
    const TDateTime now = Now();
    GetAgeLimit(now, P.AgeText, m_ageCmp, m_limit);
    m_secLimit = GetSecCopyLimit(now);
    m_secAgeOn = DecodeSecOptions(S.SecOptions).On;
    P.TypesText = prepareTypes();
    S.Filter.ApplyTo(m_dFilter);
    setupMasks();
}

// The scan by the subject and the synchronisation of the settings.
void TCleanupTool::scanLocation(TBackupSource &Src, TPass &P)
{
    const TCleanupSettings &S = Settings;
    if (S.Subject == 1)
        scanRootDirs(Src, P.Count);
    else if (S.Subject == 0 && S.SyncMode == 1)
        scanWithDriveOrigins(Src, P);
    else if (S.SyncMode != 0) {
        if (Src.Overlaps(S.SyncDir)) {
            // a file of the folder "missing" in a folder that overlaps it would be one of the
            // origin's own files (or the origin itself): nothing is read, nothing deleted
            P.Refusal = SafeFormat(gtx("Overlapping directory was not synchronized: \"%s\""), S.SyncDir);
            P.Origins = 0;
        } else if (originUsable(S.SyncDir))
            scanFolder(Src, QString(), S.SyncDir, QString(), 0, P.Count);
        else
            P.Origins = 0;
    } else
        scanFolder(Src, QString(), QString(), QString(), 0, P.Count);
}

// Synchronising with the source folders: the location is a drive folder, or it holds them.
void TCleanupTool::scanWithDriveOrigins(TBackupSource &Src, TPass &P)
{
    const TCleanupSettings &S = Settings;
    P.Origins = 0;
    const QString origin = Src.DriveTarget(S.DriveId);
    if (!origin.isEmpty()) {
        // the location inside a drive folder
        if (originUsable(origin)) {
            m_list->AddItem(origin + QStringLiteral(" <=>"), TFileType::Target, QString(), 0, 0, 0);
            scanFolder(Src, QString(), origin, QString(), 0, P.Count);
            P.Origins = 1;
        }
    } else {
        // drive folders below the location
        TSourceFolder root;
        QString error;
        if (!Src.List(QString(), root, error) && !Src.Lost())
            m_scanErrors.append(error);
        for (const TSourceEntry &d : std::as_const(root.Dirs)) {
            if (Ui().ScanCancelled() || Src.Lost())
                break;
            const QChar letter = DriveLetterFromFolder(d.Name, S.DriveId);
            if (d.Link || !MatchesFileMask(d.Name, S.DriveId) || !letter.isLetter())
                continue;
            const QString driveOrigin = QString(letter.toUpper()) + QStringLiteral(":\\");
            if (!originUsable(driveOrigin))
                continue;
            m_list->AddItem(driveOrigin + QStringLiteral(" <=>"), TFileType::Target, QString(), 0, 0, 0);
            scanFolder(Src, d.Name, driveOrigin, QString(), 0, P.Count);
            ++P.Origins;
        }
    }
}

// "Free space": only the oldest files that together reach the space asked for stay selected.
void TCleanupTool::keepOldestForFreeSpace(int &Count)
{
    const TCleanupSettings &S = Settings;
    TFileTransferList files;
    for (int i = 0; i < m_list->Count(); ++i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (e->FType == TFileType::File)
            files.AddItem(m_list->Strings(i), TFileType::File, e->Source(), e->FTimeStamp, e->FSize, e->FAttr);
    }
    files.SortByDate();
    QSet<QString> taken;
    qint64 total = 0;
    for (int i = 0; i < files.Count() && (i == 0 || total <= S.SpaceSize); ++i) {
        total += files.GetFileTransferInfo(i)->FSize;
        taken.insert(files.GetFileTransferInfo(i)->Source());
    }
    Count = 0;
    for (int i = m_list->Count() - 1; i >= 0; --i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (e->FType != TFileType::File)
            continue;
        if (taken.contains(e->Source()))
            ++Count;
        else
            m_list->RemoveEntry(i);
    }
}

// The texts of the selection and why nothing would be deleted; the confirmation (or, unattended,
// every entry).
bool TCleanupTool::confirmSelection(TBackupSource &Src, bool Interactive, TPass &P)
{
    const TCleanupSettings &S = Settings;
    P.SyncText = S.SyncMode == 1 ? gtx("will be synchronized with source directory")
        : S.SyncMode == 2 ? SafeFormat(gtx("will be synchronized with \"%s\""), ShortenPath(S.SyncDir, 40))
                          : QString();
    const QString filterText = FilterDescription(m_dFilter);
    const QString noneText = S.Subject == 1 ? gtx("No matching directories found!") : gtx("No matching files for Cleanup found!");
    if (Src.Lost())
        P.Message = toolftp::ConnectionLostText(); // a scan that broke off deletes nothing
    else if (!P.Refusal.isEmpty())
        P.Message = P.Refusal;
    else if (P.Origins == 0)
        P.Message = gtx("No info found for synchronizing with origin!");
    else if (P.Count == 0)
        P.Message = noneText;
    const QStringList lines = {S.Subject == 1 ? gtx("Directories only") : SafeFormat(gtx("Mode: %s"), P.TypesText),
                               SafeFormat(gtx("Age: %s"), P.AgeText), SafeFormat(gtx("Filter: %s"), filterText)};
    return confirmOrSelectAll(Interactive, P.Location, S.Subject == 1 ? QString() : P.SyncText, lines, P.Count,
                              P.Message);
}

// Nothing deleted: the reason in the log and the mail, and the result it gives.
void TCleanupTool::endUnconfirmed(TBackupSource &Src, TPass &P, TToolRunEnd &End)
{
    Log().AddToMail(QStringLiteral("  ==> ") + P.Message);
    if (Src.Lost() || !P.Refusal.isEmpty()) {
        Log().WriteErrorToLog(1, u'C', P.Message,
                              P.Refusal.isEmpty() ? QString() : gtx("The directory overlaps the backup location!"));
        Log().WriteErrorSummary();
        SetResultCode(4);
    } else {
        Log().WriteToLog(1, QStringLiteral("  ==> ") + P.Message);
        if (P.Origins == 0)
            SetResultCode(3); // no origin to synchronise with: nothing was done of what was asked
        else if (!m_scanErrors.isEmpty()) {
            // folders that could not be read: the run is no success
            Log().WriteErrorSummary();
            SetResultCode(4);
        } else {
            P.Message = gtx("OK");
            P.ErrorFlag = false;
        }
    }
    End.StatusCode = 0;
    End.Closed = false;
}

// The deletion of what was confirmed, over a new connection, with its progress window.
void TCleanupTool::deleteSelection(TBackupSource &Src, bool Interactive, bool Quiet, int WaitTime,
                                   const TToolRunStart &Start, TPass &P, TToolRunEnd &End)
{
    const TCleanupSettings &S = Settings;
    const int wait = StatusWait(Interactive, Quiet, WaitTime);
    Ui().ShowProgress(Start.Title, gtx("Directory"), P.Location, wait);
    if (!Src.Connect()) {
        Ui().CloseProgress();
        P.Message = gtx("Connection to FTP server failed");
        const QString line = QStringLiteral("  *** ") + P.Message;
        Log().WriteToLog(1, line);
        Log().AddToMail(line);
        SetResultCode(3);
        End.StatusCode = 0;
    } else {
        int deleted = 0, dirs = 0, errors = 0;
        try {
            if (S.Subject == 1)
                deleteSelectedDirs(Src, dirs, deleted, errors);
            else
                deleteSelectedFiles(Src, deleted, errors);
            Src.Disconnect();
            // (the folders the scan could not read count among the errors of the run)
            errors += int(m_scanErrors.size());
            deletionEnd(deleted, dirs, errors, wait, Src.Lost() ? toolftp::ConnectionLostText() : QString(), End,
                        P.Message, P.ErrorFlag, P.CountsLine);
        } catch (const std::exception &e) {
            Ui().CloseProgress();
            P.Message = gtx("Unexpected error");
            Log().WriteToLog(1, QStringLiteral("  *** ") + gtx("Unexpected error") + QStringLiteral(" (")
                                    + QString::fromUtf8(e.what()) + u')');
            SetResultCode(4);
            End.Closed = false;
        }
    }
    End.StatusLine = !P.CountsLine.isEmpty() ? P.CountsLine : QStringLiteral("  ") + gtx("Status: ") + P.Message;
}

TToolRunResult RunCleanupTaskFile(const TRunRequest &Request, const TToolRunOptions &Options)
{
    TCleanupTool tool;
    return tool.RunTaskFile(Request, Options);
}
