#include "tools/CleanupTool.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/LongPathUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinAttributes.h"
#include "tasks/SecCopyNames.h"
#include "tasks/FtpSettings.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "tools/ToolSecNames.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/GzFormat.h"
#include "transfer/ZipUtils.h"

#include <QDate>

#include <cmath>

using namespace toolfiles;

namespace {

QString filesText(int n)
{
    return CountPhrase("No files", "1 file", "%u files", n);
}

qint64 seconds(TDateTime t)
{
    return qint64(std::llround((t - 25569.0) * 86400.0));
}

TDateTime monthsBack(TDateTime today, int months)
{
    int y, m, d, h, n, s, z;
    DecodeDateTime(today, y, m, d, h, n, s, z);
    const QDate q = QDate(y, m, d).addMonths(-months);
    return EncodeDate(q.year(), q.month(), q.day());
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
    return XlFileIsMissing(p + Name);
}

TToolTexts CleanupTexts()
{
    return {gtx("Clean up backup directory"), gtx("Cleanup task"), gtx("Cleanup on "), gtx("Cleanup")};
}

TCleanupTool::TCleanupTool() : TToolEngine(u'C', 32, CleanupTexts), m_list(std::make_unique<TFileTransferList>())
{
    InitCleanupSettings(Settings);
}

TCleanupTool::~TCleanupTool() = default;

void TCleanupTool::LoadTask(const QString &TaskFile, int LogMode)
{
    Settings.LogMode = LogMode;
    LoadCleanupTask(TaskFile, Settings);
}

TBuResult TCleanupTool::Run(bool Interactive, bool Quiet, int WaitTime, QString &Message)
{
    if (Settings.DateError && (Settings.AgeMode == 5 || Settings.AgeMode == 6)) {
        SetResultCode(6); // an unreadable date must never select by a made-up one
        Message = gtx("Invalid task configuration");
        return brError;
    }
    if (Settings.FtpBackup) {
        return RunOverFtp(Settings.FtpParams, Interactive, Ftp, [&] { return RunFtpCleanup(Interactive, Quiet, WaitTime); },
                          Message);
    }
    const TBuResult r = RunLocalCleanup(Interactive, Quiet, WaitTime);
    if (r == brError) {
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
    const TDateTime today = std::trunc(Now);
    const int n = Settings.TimeCount;
    const QString prefix = Settings.Subject == 1 ? gtx("Only root directories ") : gtx("Only files ");
    static const char *const singular[] = {"day", "week", "month", "year"};
    static const char *const plural[] = {"days", "weeks", "months", "years"};
    TDateTime limit = Now + 1;
    Cmp = 1;
    switch (Settings.AgeMode) {
    case 1: limit = today - n; break;
    case 2: limit = today - 7.0 * n; break;
    case 3: limit = monthsBack(today, n); break;
    case 4: limit = monthsBack(today, 12 * n); break;
    case 5: limit = std::trunc(Settings.Date); break;
    case 6:
        limit = std::trunc(Settings.Date);
        Cmp = 2;
        break;
    default:
        Cmp = 0;
        break;
    }
    if (Cmp == 0)
        Text = gtx("All files");
    else if (Settings.AgeMode <= 4)
        Text = prefix + SafeFormat(gtx("older than %s"), CountWithNoun(gtx(singular[Settings.AgeMode - 1]),
                                                                       gtx(plural[Settings.AgeMode - 1]), n, true));
    else
        Text = prefix + SafeFormat(Cmp == 1 ? gtx("older than %s") : gtx("since %s"), DateToStr(limit));
    Limit = seconds(limit);
}

qint64 TCleanupTool::GetSecCopyLimit(TDateTime Now) const
{
    const TSecAgeOption o = DecodeSecOptions(Settings.SecOptions);
    const TDateTime today = std::trunc(Now);
    if (o.Unit == 1)
        return seconds(monthsBack(today, o.Count));
    if (o.Unit == 2)
        return seconds(monthsBack(today, 12 * o.Count));
    return seconds(today - 7.0 * o.Count);
}

bool TCleanupTool::IsExpiredSecurityCopy(const QString &Name, qint64 Limit) const
{
    for (const TSecSettings *r : {&Settings.BakSec, &Settings.SyncSec}) {
        QString suffix = r->FileSuffix;
        if (suffix.startsWith(u'+'))
            suffix.remove(0, 1);
        const int b = int(suffix.indexOf(QLatin1String("%bdate%"), 0, Qt::CaseInsensitive));
        if (!r->Selection.contains(ssFiles) || b < 0)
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
    const TFilterMode mode = Settings.Subject == 0 ? fmExclude : fmInclude;
    auto make = [&](TTextFilter &f, const TSecSettings &r) {
        const QString mask = r.Selection.contains(ssFiles) ? SecSuffixFileMask(r.FileSuffix) : QString();
        f.SetRegular(false);
        f.SetSeparator(u'|');
        f.SetFilter(mask.isEmpty() ? QStringLiteral("*") : mask);
        f.SetMode(mask.isEmpty() ? fmOff : mode);
    };
    make(m_bakFilter, Settings.BakSec);
    make(m_syncFilter, Settings.SyncSec);
    if (Settings.BakSec.Selection.contains(ssDirs))
        m_bakDirMask = SecDirMask(Settings.BakSec.DirPrefix);
    if (Settings.SyncSec.Selection.contains(ssDirs))
        m_syncDirMask = SecDirMask(Settings.SyncSec.DirPrefix);
}

bool TCleanupTool::secCopyRuleTakes(const QString &Name, int Kind) const
{
    const int subject = Settings.Subject;
    if (Kind == 1)
        return m_bakFilter.Mode() == fmOff ? subject == 2 : m_bakFilter.MatchesFilter(Name);
    if (Kind == 2)
        return m_syncFilter.Mode() == fmOff ? subject == 2 : m_syncFilter.MatchesFilter(Name);
    bool s = m_bakFilter.Mode() == fmOff ? subject == 0 : m_bakFilter.MatchesFilter(Name);
    if (m_syncFilter.Mode() != fmOff)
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

void TCleanupTool::scanDirectory(const QString &BaseDir, const QString &OriginDir, const QString &SubDir, int Kind,
                                 int &Count)
{
    if (Ui().ScanCancelled())
        return;
    const QString path = SubDir.isEmpty() ? BaseDir : AddPathDelimiter(BaseDir) + SubDir;
    if (IsLinkedFolder(path))
        return;
    if (SubDir.isEmpty()) {
        m_list->AddItem(ShortenPath(RemovePathDelimiter(path), 50), ftRoot, path, 0, 0, 0);
        m_list->AddItem(RemovePathDelimiter(path), ftDir, path, QString(), 0, 0, 0, 0, 0, false, false, false, true);
    } else
        m_list->AddItem(QStringLiteral(".\\") + SubDir, ftDir, path, QString(), 0, 0, 0, 0, 0, false, false, false,
                        true);
    const int dirEntry = m_list->Count() - 1;
    Ui().SetScanStatus(path, QString());
    Ui().ProcessEvents();
    const int subject = Settings.Subject;
    const QString folder = AddPathDelimiter(path);
    const QList<DirEntry> entries = ListFolder(folder);
    int passed = 0;
    for (const DirEntry &e : entries) {
        if (e.isDir())
            continue;
        const QString name = e.name;
        const QString lower = name.toLower();
        QString compare = name;
        bool packed = false, zip = false;
        if (Settings.Compressed) {
            TGzFileInfo info;
            if ((lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze")))
                && GetGzFileInfo(folder + name, info)) {
                compare = subject == 2 ? DelExt(name) : info.Filename;
                packed = true;
            } else if (lower.endsWith(QLatin1String(".zip")) && GetZipFileInfo(folder + name, info) == 0) {
                compare = subject == 2 ? DelExt(name) : info.Filename;
                packed = zip = true;
            }
        }
        if (!packed && Settings.ConsiderEnc && lower.endsWith(QLatin1String(".enc")))
            compare = DelExt(name);
        bool take = true;
        if (Kind != 3) {
            take = secCopyRuleTakes(name, Kind) && m_dFilter.MatchesFilter(compare);
            if (take) {
                const qint64 t = UnixOf(e.writeTime);
                take = m_ageCmp == 0 || (m_ageCmp == 1 ? t < m_limit : t >= m_limit);
            }
            if (take && Settings.TypesMode != 0) {
                const bool found = m_types.contains(GetExt(compare).toUpper());
                take = Settings.TypesMode == 1 ? found : !found;
            }
            if (take) {
                if (subject == 2 && m_secAgeOn)
                    take = IsExpiredSecurityCopy(compare, m_secLimit);
                else if (Settings.SyncMode != 0)
                    take = FileMissingAtOrigin(OriginDir, SubDir, compare);
            }
        }
        if (!take)
            continue;
        ++Count;
        ++passed;
        m_list->AddItem(compare, ftFile, folder + name, QString(), LocalOf(e.writeTime), int(e.attr), 0, e.size, e.size,
                        packed, zip, false, true);
        Ui().ProcessEvents();
    }
    if (passed == 0 && dirEntry == m_list->Count() - 1)
        m_list->RemoveEntry(dirEntry);
    Ui().SetScanStatus(path, gtx("Found: ") + filesText(Count));
    for (const DirEntry &d : entries) {
        if (!d.isDir())
            continue;
        const int kind = subfolderKind(d.name, Kind);
        if (kind < 0)
            continue;
        scanDirectory(BaseDir, OriginDir, SubDir.isEmpty() ? d.name : SubDir + u'\\' + d.name, kind, Count);
    }
}

void TCleanupTool::scanRootDirs(const QString &BaseDir, int &Count)
{
    for (const DirEntry &d : ListFolder(AddPathDelimiter(BaseDir))) {
        if (!d.isDir())
            continue;
        const qint64 t = UnixOf(d.writeTime);
        const bool ageOk = m_ageCmp == 0 || (m_ageCmp == 1 ? t < m_limit : t >= m_limit);
        if (!ageOk || !m_dFilter.MatchesFilter(DelExt(d.name)))
            continue;
        ++Count;
        m_list->AddItem(d.name, ftDir, AddPathDelimiter(BaseDir) + d.name, QString(), LocalOf(d.writeTime),
                        int(d.attr), 0, 0, 0, false, false, false, true);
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

void TCleanupTool::deleteSelectedFiles(const QString &BaseDir, int &Deleted, int &Errors)
{
    const int n = m_list->Count();
    for (int i = 0; i < n; ++i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (e->FType != ftFile || !e->IsSelected)
            continue;
        if (Ui().Stopped())
            return;
        const QString rel = MakeRelativePath(BaseDir, e->FSource);
        Ui().SetPrompt(gtx("is being deleted") + QStringLiteral(": ") + rel);
        Ui().ProcessEvents();
        QString text;
        quint32 err = 0;
        if (Settings.UseRecycler) {
            err = quint32(ShellDeleteFile(0, e->FSource, true, true));
            text = gtx("File was moved to Recycle Bin: \"%s\"");
        } else {
            err = quint32(XlDeleteFile(e->FSource, true));
            text = gtx("File was deleted: \"%s\"");
        }
        if (err == 0) {
            ++Deleted;
            Log().WriteToLog(2, QStringLiteral("      ") + SafeFormat(text, rel));
        } else {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting file: \"%s\""), rel), SystemErrorText(err));
        }
        Ui().SetStatusLine(1, CountPhrase("No files deleted", "1 file deleted", "%u files deleted", Deleted));
        Ui().SetProgress(0, int(std::lround(100.0 / n * i)));
    }
    if (!Settings.RetainEmptyDirs) {
        Log().WriteToLog(2, QStringLiteral("   => ") + gtx("Delete empty directories"));
        deleteEmptyDirs(BaseDir, QString(), !Settings.RetainEmptyRoot, Errors);
    }
}

bool TCleanupTool::deleteDirectoryFiles(const QString &BaseDir, const QString &Dir, const QString &SubDir, quint32 Attr,
                                        bool RemoveDir, int &Deleted, int &Errors)
{
    const QString path = SubDir.isEmpty() ? RemovePathDelimiter(Dir) : AddPathDelimiter(Dir) + SubDir;
    bool result = true;
    if (!DirectoryExists(path, false) || IsLinkedFolder(path))
        return result;
    const QList<DirEntry> entries = ListFolder(AddPathDelimiter(path));
    for (const DirEntry &d : entries) {
        if (!d.isDir())
            continue;
        if (d.isLink()) {
            // a link is removed, never what it points to
            if (XlRemoveDir(AddPathDelimiter(path) + d.name) != 0 && XlDeleteFile(AddPathDelimiter(path) + d.name, true) != 0)
                result = false;
            continue;
        }
        result = deleteDirectoryFiles(BaseDir, Dir, SubDir.isEmpty() ? d.name : SubDir + u'\\' + d.name, d.attr, true,
                                      Deleted, Errors);
        if (Ui().Stopped())
            return result;
    }
    Ui().SetPrompt(MakeRelativePath(BaseDir, path));
    for (const DirEntry &f : entries) {
        if (f.isDir())
            continue;
        const QString file = AddPathDelimiter(path) + f.name;
        const QString rel = MakeRelativePath(BaseDir, file);
        const int err = XlDeleteFile(file, true);
        if (err == 0) {
            ++Deleted;
            Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("File was deleted: \"%s\""), rel));
        } else {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting file: \"%s\""), rel), SystemErrorText(quint32(err)));
            result = false;
        }
        if (Ui().Stopped())
            return result;
        Ui().ProcessEvents();
    }
    if (RemoveDir) {
        const bool ro = Attr & win::FileAttributeReadOnly;
        if (ro)
            win::setFileAttributes(path, Attr & ~(win::FileAttributeReadOnly | win::FileAttributeDirectory));
        const int err = XlRemoveDir(path);
        const QString rel = MakeRelativePath(BaseDir, path);
        if (err == 0) {
            if (!SubDir.isEmpty())
                Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("Empty directory was deleted: \"%s\""), rel));
        } else if (err == 145) {
            Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("Directory is not empty: \"%s\""), rel));
            if (ro)
                win::setFileAttributes(path, Attr & ~win::FileAttributeDirectory);
        } else {
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting directory: \"%s\""), rel),
                                  SystemErrorText(quint32(err)));
            result = false;
        }
    }
    return result;
}

void TCleanupTool::deleteSelectedDirs(const QString &BaseDir, int &DirsDeleted, int &FilesDeleted, int &Errors)
{
    const int n = m_list->Count();
    for (int i = 0; i < n; ++i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (!e->IsSelected || e->FType != ftDir)
            continue;
        if (Ui().Stopped())
            return;
        const QString rel = MakeRelativePath(BaseDir, e->FSource);
        Ui().SetPrompt(gtx("is being deleted") + QStringLiteral(": ") + rel);
        Log().WriteToLog(3, QStringLiteral("   => ") + gtx("Subdirectory") + QStringLiteral(": ") + rel);
        ++DirsDeleted;
        int files = 0;
        bool ok;
        QString text;
        if (e->FAttr & win::FileAttributeReparsePoint) {
            // a link is removed as a link (into the Recycle Bin or not); what it points to is
            // neither deleted nor counted
            if (Settings.UseRecycler) {
                ok = ShellDeleteFile(0, e->FSource, true, true) == 0;
                text = gtx("Directory was moved to Recycle Bin: \"%s\"");
            } else {
                ok = XlRemoveDir(e->FSource) == 0 || XlDeleteFile(e->FSource, true) == 0;
                text = gtx("Directory was deleted: \"%s\"");
            }
            if (!ok)
                ++Errors;
        } else if (Settings.UseRecycler) {
            files = CountDirectoryFiles(e->FSource, true, QString());
            FilesDeleted += files;
            ok = ShellDeleteDir(0, AddPathDelimiter(e->FSource), true, true) == 0;
            if (!ok)
                ++Errors;
            text = gtx("Directory was moved to Recycle Bin: \"%s\"");
        } else {
            const int before = FilesDeleted;
            ok = deleteDirectoryFiles(BaseDir, e->FSource, QString(), quint32(e->FAttr), !Settings.RetainEmptyRoot,
                                      FilesDeleted, Errors);
            files = FilesDeleted - before;
            text = gtx("Directory was deleted: \"%s\"");
        }
        if (!ok) {
            SetResultCode(4);
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting directory: \"%s\""), rel));
        } else
            Log().WriteToLog(2, QStringLiteral("      ") + SafeFormat(text, rel) + QStringLiteral(" (") + filesText(files)
                                    + u')');
        Ui().SetStatusLine(1, CountPhrase("No directory deleted", "1 directory deleted", "%u directories deleted", DirsDeleted));
        Ui().SetProgress(0, int(std::lround(100.0 / n * i)));
    }
}

bool TCleanupTool::deleteEmptyDirs(const QString &BaseDir, const QString &SubDir, bool DeleteThis, int &Errors)
{
    const QString path = SubDir.isEmpty() ? RemovePathDelimiter(BaseDir) : AddPathDelimiter(BaseDir) + SubDir;
    if (!DirectoryExists(path, false) || IsLinkedFolder(path))
        return true;
    int n = 0;
    for (const DirEntry &e : ListFolder(AddPathDelimiter(path))) {
        if (Ui().Stopped())
            return false;
        if (e.isDir() && !e.isLink()) {
            if (!deleteEmptyDirs(BaseDir, SubDir.isEmpty() ? e.name : SubDir + u'\\' + e.name, true, Errors))
                ++n;
        } else
            ++n;
    }
    const bool empty = n == 0;
    if (DeleteThis && empty) {
        const quint32 a = win::getFileAttributes(path);
        if (a != win::InvalidFileAttributes && (a & win::FileAttributeReadOnly))
            win::setFileAttributes(path, a & ~(win::FileAttributeReadOnly | win::FileAttributeDirectory));
        const int err = XlRemoveDir(path);
        if (err == 0)
            Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("Empty directory was deleted: \"%s\""), path));
        else {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting directory: \"%s\""), path),
                                  SystemErrorText(quint32(err)));
        }
    } else if (!empty)
        Log().WriteToLog(3, QStringLiteral("      ") + SafeFormat(gtx("Directory is not empty: \"%s\""), path)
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
        req.Mode = Settings.Subject == 1 ? 3 : 2;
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
        if (m_list->GetFileType(i) == ftFile || (Settings.Subject == 1 && m_list->GetFileType(i) == ftDir))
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
    if (m_dFilter.Mode() != fmOff)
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
        End.StatusCode = Ui().ShowStatus(tsError, gtx("Cleanup completed"), counts, LostText, 0x0000FF, Wait);
        Message = SafeFormat(gtx("%u error(s) on deleting"), Errors);
        SetResultCode(4);
    } else if (Ui().Stopped()) {
        Ui().CloseProgress();
        Message = gtx("Canceled by user");
        SetResultCode(5);
    } else {
        End.StatusCode = Ui().ShowStatus(tsOK, gtx("Cleanup completed"), counts, QString(), 0xA07000, Wait);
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
        return brError;
    bool freeSpace = S.FreeSpace;
    if (S.SyncMode == 0 && freeSpace) {
        if (!S.SpaceValid || S.SpaceSize <= 0) {
            if (Interactive)
                Ui().ErrorBox(gtx("Invalid size value!"));
            SetResultCode(6);
            return brError;
        }
    } else
        freeSpace = false;
    QString baseDir = S.Directory;
    if (!ConnectDestination(gtx("Delete files"), S.Account.UserName, S.Account.Password, Quiet, baseDir))
        return brError;
    if (!DirectoryExists(RemovePathDelimiter(baseDir)))
        return brError;
    baseDir = AddPathDelimiter(baseDir);
    bool errorFlag = true;
    const TDateTime now = Now();
    QString ageText;
    GetAgeLimit(now, ageText, m_ageCmp, m_limit);
    m_secLimit = GetSecCopyLimit(now);
    m_secAgeOn = DecodeSecOptions(S.SecOptions).On;
    const QString typesText = prepareTypes();
    S.Filter.ApplyTo(m_dFilter);
    setupMasks();
    int count = 0;
    if (!Quiet)
        Ui().ShowScanStatus(gtx("Scanning directories"));
    m_list = std::make_unique<TFileTransferList>();
    int origins = 1;
    if (S.Subject == 1)
        scanRootDirs(baseDir, count);
    else if (S.Subject == 0 && S.SyncMode == 1) {
        origins = 0;
        const QStringList parts = RemovePathDelimiter(baseDir).split(u'\\');
        bool inside = false;
        for (int i = 1; i < parts.size(); ++i) {
            if (!MatchesFileMask(parts.at(i), S.DriveId))
                continue;
            const QChar letter = DriveLetterFromFolder(parts.at(i), S.DriveId);
            if (!letter.isLetter())
                continue;
            inside = true;
            const QString origin = QString(letter.toUpper()) + QStringLiteral(":\\") + parts.mid(i + 1).join(u'\\');
            if (originUsable(origin)) {
                m_list->AddItem(origin + QStringLiteral(" <=>"), ftTarget, QString(), 0, 0, 0);
                scanDirectory(baseDir, origin, QString(), 0, count);
                origins = 1;
            }
            break;
        }
        if (!inside) {
            for (const DirEntry &d : ListFolder(baseDir, S.DriveId + QStringLiteral(".*"))) {
                if (Ui().ScanCancelled())
                    break;
                const QChar letter = DriveLetterFromFolder(d.name, S.DriveId);
                if (!d.isDir() || !letter.isLetter())
                    continue;
                const QString origin = QString(letter.toUpper()) + QStringLiteral(":\\");
                if (!originUsable(origin))
                    continue;
                m_list->AddItem(origin + QStringLiteral(" <=>"), ftTarget, QString(), 0, 0, 0);
                scanDirectory(baseDir + d.name, origin, QString(), 0, count);
                ++origins;
            }
        }
    } else if (S.SyncMode != 0) {
        if (originUsable(S.SyncDir))
            scanDirectory(baseDir, S.SyncDir, QString(), 0, count);
        else
            origins = 0;
    } else
        scanDirectory(baseDir, QString(), QString(), 0, count);
    if (!Quiet) {
        const bool cancelled = Ui().ScanCancelled();
        Ui().CloseScanStatus();
        if (cancelled) {
            SetResultCode(5);
            return brError;
        }
    }
    if (freeSpace) {
        TFileTransferList files;
        for (int i = 0; i < m_list->Count(); ++i) {
            const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
            if (e->FType == ftFile)
                files.AddItem(m_list->Strings(i), ftFile, e->FSource, e->FTimeStamp, e->FSize, e->FAttr);
        }
        files.SortByDate();
        QSet<QString> taken;
        qint64 total = 0;
        for (int i = 0; i < files.Count() && (i == 0 || total <= S.SpaceSize); ++i) {
            total += files.GetFileTransferInfo(i)->FSize;
            taken.insert(files.GetFileTransferInfo(i)->FSource);
        }
        count = 0;
        for (int i = m_list->Count() - 1; i >= 0; --i) {
            const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
            if (e->FType != ftFile)
                continue;
            if (taken.contains(e->FSource))
                ++count;
            else
                m_list->RemoveEntry(i);
        }
    }
    const QString syncText = S.SyncMode == 1 ? gtx("will be synchronized with source directory")
        : S.SyncMode == 2 ? SafeFormat(gtx("will be synchronized with \"%s\""), ShortenPath(S.SyncDir, 40))
                          : QString();
    const QString filterText = FilterDescription(m_dFilter);
    QString message;
    const QString noneText = S.Subject == 1 ? gtx("No matching directories found!") : gtx("No matching files for Cleanup found!");
    if (origins == 0)
        message = gtx("No info found for synchronizing with origin!");
    else if (count == 0)
        message = noneText;
    const QStringList lines = {S.Subject == 1 ? gtx("Directories only") : SafeFormat(gtx("Mode: %s"), typesText),
                               SafeFormat(gtx("Age: %s"), ageText), SafeFormat(gtx("Filter: %s"), filterText)};
    const bool confirmed = confirmOrSelectAll(Interactive, baseDir, syncText, lines, count, message);

    const TToolRunStart start = BeginRun();
    const QString &title = start.Title;
    logHeader(QStringLiteral("  ") + gtx("Directory") + QStringLiteral(": ") + baseDir, ageText, typesText, syncText);
    TToolRunEnd end;
    end.StatusCode = 2;
    if (!confirmed) {
        Log().AddToMail(QStringLiteral("  ==> ") + message);
        Log().WriteToLog(1, QStringLiteral("  ==> ") + message);
        if (origins == 0)
            SetResultCode(3); // no origin to synchronise with: nothing was done of what was asked
        else {
            message = gtx("OK");
            errorFlag = false;
        }
        end.StatusCode = 0;
        end.Closed = false;
    } else {
        const int wait = StatusWait(Interactive, Quiet, WaitTime);
        Ui().ShowProgress(title, gtx("Directory"), baseDir, wait);
        int deleted = 0, dirs = 0, errors = 0;
        try {
            if (S.Subject == 1)
                deleteSelectedDirs(baseDir, dirs, deleted, errors);
            else
                deleteSelectedFiles(baseDir, deleted, errors);
            deletionEnd(deleted, dirs, errors, wait, QString(), end, message, errorFlag, end.StatusLine);
            end.MailLine = end.StatusLine;
        } catch (const std::exception &e) {
            Ui().CloseProgress();
            message = gtx("Unexpected error");
            Log().WriteToLog(1, QStringLiteral("  *** ") + gtx("Unexpected error") + QStringLiteral(" (")
                                    + QString::fromUtf8(e.what()) + u')');
            SetResultCode(4);
            end.Closed = false;
        }
    }
    end.Status = message;
    end.ErrorFlag = errorFlag;
    FinishRun(start, end, Interactive);
    return ToolResultOf(end.StatusCode);
}

TToolRunResult RunCleanupTaskFile(const QString &TaskFile, const TToolRunOptions &Options)
{
    TCleanupTool tool;
    return tool.RunTaskFile(TaskFile, Options);
}
