// Clean-up of a backup that lies in a directory of an FTP server: the scan through directory
// listings, the confirmation, and the deletion of files or root directories over a new
// connection.
#include "tools/CleanupTool.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "tasks/FtpSettings.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "transfer/FtpUtils.h"

#include <cmath>

using namespace toolfiles;

namespace {

bool endsWith(const QString &s, const char *ext)
{
    return s.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}

// An empty dir gives the bare name, so paths built from the start folder stay relative: "" and "a"
// give "a", then "a" and "b" give "a/b".
QString joinFtp(const QString &dir, const QString &name)
{
    return dir.isEmpty() ? name : dir + u'/' + name;
}

// The same relative path in Windows form, for looking a file up at the origin.
QString joinLocal(const QString &dir, const QString &name)
{
    return dir.isEmpty() ? name : dir + u'\\' + name;
}

} // namespace

// Asks after a failed FTP call whether the connection still works, with Dir as the folder to go on
// in. m_ftpLost is handed along; the scan loops and RunFtpCleanup test it to break off.
bool TCleanupTool::ftpAlive(const QString &Dir)
{
    return toolftp::KeepAlive(*Ftp, Dir, false, m_ftpLost, Ui());
}

// Lists one folder into m_list and recurses into its subfolders. The server's current directory is
// part of the state: on entry it is the parent of SubDir (or the start folder itself when SubDir
// is empty), and a completed call goes back there. OriginSub and SubDir name the same relative
// folder, with backslashes and slashes. Kind comes from subfolderKind: 0 is an ordinary folder, 1
// and 2 are security copy folders, 3 is one whose dated name has expired.
void TCleanupTool::scanFtpDir(const QString &OriginDir, const QString &OriginSub, const QString &SubDir, int Kind,
                              int &Count)
{
    if (Ui().ScanCancelled() || m_ftpLost)
        return;
    const int subject = Settings.Subject;
    const QString parent = Ftp->CurrentDir();
    // Subject 1 selects whole folders directly below the start folder. It neither changes
    // directory nor recurses, so there is nothing to go back to.
    if (subject == 1) {
        TDirectoryList dirs;
        if (!Ftp->GetDirList(dirs)) {
            ftpAlive(parent);
            return;
        }
        for (int i = 0; i < dirs.Count(); ++i) {
            const TFtpFileInfo *d = dirs.Objects(i);
            const qint64 t = DateTimeToUnixTime(d->FModifiedDate);
            // With m_ageCmp 0 age does not matter, with 1 the time must lie before the limit,
            // otherwise at or after it. For a limit of 1000, a time of 999 passes the first test
            // and 1000 the second.
            const bool ageOk = m_ageCmp == 0 || (m_ageCmp == 1 ? t < m_limit : t >= m_limit);
            if (!ageOk || !m_dFilter.MatchesFilter(DelExt(d->FFileName)))
                continue;
            ++Count;
            m_list->AddItem(d->FFileName, ftDir, d->FFileName, QString(), d->FModifiedDate, 0, 0, 0, 0, false, false,
                            false, true);
            Ui().ProcessEvents();
        }
        return;
    }
    // Only the last part of SubDir is appended, because parent already contains the rest: with
    // parent "/bk/a" and SubDir "a/b" the folder entered is "/bk/a/b".
    if (!SubDir.isEmpty()) {
        // A folder that cannot be entered is left out, with everything below it.
        if (!Ftp->ChangeToDir(IncludeTrailingSlash(parent) + ExtractLastPathPart(QStringLiteral("/"), SubDir))) {
            ftpAlive(parent);
            return;
        }
        m_list->AddItem(QStringLiteral("./") + SubDir, ftDir, SubDir, QString(), 0, 0, 0, 0, 0, false, false, false,
                        true);
        Ui().SetScanStatus(SubDir, QString());
    } else {
        // The start folder gets a root entry for display and a folder entry with an empty source,
        // which deleteFtpFiles resolves to the folder of the current origin.
        m_list->AddItem(Ftp->CurrentDir(), ftRoot, QString(), QString(), 0, 0);
        m_list->AddItem(QStringLiteral("./"), ftDir, QString(), QString(), 0, 0, 0, 0, 0, false, false, false, true);
    }
    // Remembered so that the folder's entry can be recognised below as the last one when no file
    // was added after it.
    const int dirEntry = m_list->Count() - 1;
    const QString here = Ftp->CurrentDir();
    Ui().ProcessEvents();
    TFileList files;
    TDirectoryList dirs;
    // If the file listing fails, the folder listing is not requested and dirs stays empty. With
    // the connection still alive the scan goes on with what the lists hold.
    if (!Ftp->GetFileList(files) || !Ftp->GetDirList(dirs)) {
        if (!ftpAlive(here))
            return;
    }
    for (int i = 0; i < files.Count() && !Ui().ScanCancelled(); ++i) {
        const TFtpFileInfo *f = files.Objects(i);
        const QString name = f->FFileName;
        // Three names are kept apart: name is the file on the server and the one to delete,
        // compare is the name it stands for in the tests, and listName is the one displayed. With
        // Compressed set, "report.doc.gz" is compared as "report.doc".
        QString compare = name;
        bool packed = false;
        if (Settings.Compressed && (endsWith(name, ".gz") || endsWith(name, ".gze") || endsWith(name, ".zip"))) {
            compare = DelExt(name);
            packed = true;
        } else if (Settings.ConsiderEnc && endsWith(name, ".enc"))
            compare = DelExt(name);
        QString listName = compare;
        bool take = true;
        // In an expired dated folder (Kind 3) each file is taken without a look at its own age,
        // type or name, since the date of the folder has decided.
        if (Kind != 3) {
            // The security copy masks are tested against the full server name, whereas the type
            // and name filters below use compare.
            take = secCopyRuleTakes(name, Kind);
            if (take) {
                const qint64 t = toolftp::ListUnixTime(*f);
                take = m_ageCmp == 0 || (m_ageCmp == 1 ? t < m_limit : t >= m_limit);
            }
            if (take && Settings.TypesMode != 0) {
                // prepareTypes stores the types in upper case and without a leading dot, so the
                // extension is brought to the same form.
                const bool found = m_types.contains(GetExt(compare).toUpper());
                take = Settings.TypesMode == 1 ? found : !found;
            }
            take = take && m_dFilter.MatchesFilter(compare);
            if (take) {
                // For security copies with an age limit, the date within the file name decides,
                // and the origin is not consulted.
                if (subject == 2 && m_secAgeOn)
                    take = IsExpiredSecurityCopy(compare, m_secLimit);
                else if (Settings.SyncMode != 0) {
                    take = FileMissingAtOrigin(OriginDir, OriginSub, compare);
                    // A zip may be a packed copy of one file or an archive that was backed up as
                    // it is. For "data.zip" the origin is first asked for "data", then for
                    // "data.zip"; if it has either, the file stays. If both are missing, the entry
                    // is listed as a plain "data.zip".
                    if (take && packed && endsWith(name, ".zip")) {
                        take = FileMissingAtOrigin(OriginDir, OriginSub, compare + QStringLiteral(".zip"));
                        if (take) {
                            packed = false;
                            listName = compare + QStringLiteral(".zip");
                        }
                    }
                }
            }
        }
        if (!take)
            continue;
        ++Count;
        // The source keeps the real server name with its path relative to the start folder;
        // deletion works from it, not from the displayed name.
        m_list->AddItem(listName, ftFile, joinFtp(SubDir, name), QString(), toolftp::ListLocalTime(*f), 0, 0, f->FSize,
                        f->FSize, packed, false, false, true);
        Ui().ProcessEvents();
    }
    Ui().SetScanStatus(here, gtx("Found: ") + CountPhrase("No files", "1 file", "%u files", Count));
    // This has to run before the recursion, since entries of subfolders would hide that this
    // folder added no file. An entry marked ftEmpty is passed over by deleteFtpFiles, which saves
    // a change of directory.
    if (dirEntry == m_list->Count() - 1)
        m_list->SetFileType(dirEntry, ftEmpty);
    // Subfolders come after the folder's own files, so in m_list a file follows the entry of its
    // own folder. deleteFtpFiles relies on that order.
    for (int i = 0; i < dirs.Count() && !Ui().ScanCancelled() && !m_ftpLost; ++i) {
        const QString name = dirs.Strings(i);
        const int kind = subfolderKind(name, Kind);
        // A negative kind marks a security copy folder that a clean-up of ordinary files must
        // keep, together with everything below it.
        if (kind < 0)
            continue;
        scanFtpDir(OriginDir, joinLocal(OriginSub, name), joinFtp(SubDir, name), kind, Count);
    }
    // The caller's loop enters the next sibling relative to this parent. The start folder was not
    // entered here, so it is not left either.
    if (!SubDir.isEmpty() && !m_ftpLost && !Ftp->ChangeToDir(parent))
        ftpAlive(parent);
}

// Walks m_list in scan order: target and folder entries change the server directory, and selected
// files are then deleted in it by bare name. The paths in the list are relative, so the connection
// must stand in the directory where the scan began.
void TCleanupTool::deleteFtpFiles(int &Deleted, int &Errors)
{
    const QString root = IncludeTrailingSlash(Ftp->CurrentDir());
    QString current = root;
    QString dir = root;
    Log().WriteToLog(3, QStringLiteral("   => ") + SafeFormat(gtx("FTP root directory: \"%s\""), root));
    bool dirOk = true;
    QString dirError;
    const int n = m_list->Count();
    // A lost connection counts as an error of its own, in addition to the failed deletion that
    // revealed it.
    auto lost = [&]() {
        ++Errors;
        Log().WriteErrorToLog(1, u'C', toolftp::ConnectionLostText());
    };
    for (int i = 0; i < n && !Ui().Stopped(); ++i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (e->FType == ftTarget || e->FType == ftDir) {
            // A target entry sets the base for the folder entries after it. With root "/bk/", a
            // target source "C" gives "/bk/C", and a following folder entry "docs" gives
            // "/bk/C/docs".
            if (e->FType == ftTarget) {
                current = root + e->FSource;
                dir = current;
            } else
                dir = e->FSource.isEmpty() ? current : IncludeTrailingSlash(current) + e->FSource;
            // Files are deleted by name in the folder they were listed in: when that folder cannot
            // be entered, none of its files is touched.
            dirOk = Ftp->ChangeToDir(dir);
            dirError = dirOk ? QString() : Ftp->GetIndyError();
            Log().WriteToLog(e->FType == ftTarget ? 2 : 3,
                             QStringLiteral("   => ") + SafeFormat(gtx("Current FTP directory: \"%s\""), dir));
            // A folder that cannot be entered ends the run only if the connection is gone.
            // Otherwise dirOk stays false, and its selected files are reported as errors below
            // with the saved dirError.
            if (!dirOk && !ftpAlive(root)) {
                lost();
                return;
            }
            continue;
        }
        if (e->FType != ftFile || !e->IsSelected)
            continue;
        const QString lastPart = ExtractLastPathPart(QStringLiteral("/"), e->FSource);
        // When the low three bits of LogMode are 3, the log lines carry the bare file name,
        // otherwise the path relative to the root.
        const QString logName = (Settings.LogMode & 7) == 3 ? lastPart : e->FSource;
        Ui().SetPrompt(gtx("is being deleted") + QStringLiteral(": ") + Ftp->RetrieveName(e->FSource));
        Ui().ProcessEvents();
        if (!dirOk) {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting file: \"%s\""), logName), dirError);
        } else if (Ftp->DeleteFile(lastPart, true)) {
            ++Deleted;
            Log().WriteToLog(2, QStringLiteral("      ") + SafeFormat(gtx("File was deleted: \"%s\""), logName));
        } else {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting file: \"%s\""), logName), Ftp->GetIndyError());
            if (!ftpAlive(dir)) {
                lost();
                return;
            }
        }
        Ui().SetStatusLine(1, CountPhrase("No files deleted", "1 file deleted", "%u files deleted", Deleted));
        // The floating-point 100.0 matters: with 300 entries an integer 100 / n would be 0 and the
        // bar would not move.
        Ui().SetProgress(0, int(std::lround(100.0 / n * i)));
    }
    // After a stop by the user the empty directories are left as they are.
    if (Ui().Stopped())
        return;
    // The file loop ends in the last folder visited, so the connection returns to the root before
    // the directories are cleared. The callback lets the user stop this phase too.
    Ftp->ChangeToDir(root);
    if (!Settings.RetainEmptyDirs) {
        Log().WriteToLog(2, QStringLiteral("   => ") + gtx("Delete empty directories"));
        int dirs = 0;
        Ftp->DeleteEmptyDirs(ExcludeTrailingSlash(root), !Settings.RetainEmptyRoot, dirs,
                             [this] { return Ui().Stopped(); });
        Log().WriteToLog(3, QStringLiteral("      ")
                                + CountPhrase("No directory deleted", "1 directory deleted", "%u directories deleted", dirs));
    }
}

// Deletes the selected root folders of a Subject 1 scan, each with its whole tree. DirsDeleted
// starts at zero here, while FilesDeleted and Errors add to the caller's values.
void TCleanupTool::deleteFtpDirs(int &DirsDeleted, int &FilesDeleted, int &Errors)
{
    DirsDeleted = 0;
    const QString root = Ftp->CurrentDir();
    for (int i = 0; i < m_list->Count() && !Ui().Stopped(); ++i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (e->FType != ftDir || !e->IsSelected)
            continue;
        Ui().SetPrompt(gtx("is being deleted") + QStringLiteral(": ") + e->FSource);
        Log().WriteToLog(3, QStringLiteral("   => ") + gtx("Subdirectory") + QStringLiteral(": ") + e->FSource);
        ++DirsDeleted;
        int files = 0;
        const bool ok = Ftp->DeleteTree(e->FSource, !Settings.RetainEmptyRoot, files);
        // Added before the result is checked, because files removed ahead of a failure are gone
        // and belong in the total.
        FilesDeleted += files;
        if (ok)
            Log().WriteToLog(2, QStringLiteral("      ") + SafeFormat(gtx("Directory was deleted: \"%s\""), e->FSource));
        else {
            ++Errors;
            Log().WriteErrorToLog(1, u'C', SafeFormat(gtx("Error deleting directory: \"%s\""), e->FSource),
                                  Ftp->GetIndyError());
            SetResultCode(4);
            if (!ftpAlive(root)) {
                ++Errors;
                Log().WriteErrorToLog(1, u'C', toolftp::ConnectionLostText());
                return;
            }
            // The sources in the list are relative to root, so the next DeleteTree has to start
            // there, wherever the failed one stopped.
            Ftp->ChangeToDir(root);
        }
        Ui().SetStatusLine(1, SafeFormat(gtx("%u directories deleted"), DirsDeleted));
        Ui().ProcessEvents();
    }
}

// Runs the whole clean-up: scan over the open connection, disconnect, confirmation, reconnect,
// deletion, closing report. Ftp must be connected and stand in the backup directory on entry. A
// cancelled scan returns before BeginRun; later outcomes go through FinishRun.
TBuResult TCleanupTool::RunFtpCleanup(bool Interactive, bool Quiet, int WaitTime)
{
    TCleanupSettings &S = Settings;
    const TDateTime now = Now();
    QString ageText;
    // The limits, types, filter and masks are members that the scan reads, so they must be set
    // before it starts. Both limits come from the same moment.
    GetAgeLimit(now, ageText, m_ageCmp, m_limit);
    m_secLimit = GetSecCopyLimit(now);
    m_secAgeOn = DecodeSecOptions(S.SecOptions).On;
    const QString typesText = prepareTypes();
    S.Filter.ApplyTo(m_dFilter);
    setupMasks();
    m_ftpLost = false;
    m_deleted = 0;
    Ui().ResetStop();
    if (!Quiet)
        Ui().ShowScanStatus(gtx("Scanning directories"));
    m_list = std::make_unique<TFileTransferList>();
    // Read while the connection is open; the log needs it only after the disconnect.
    const bool usedTls = Ftp->TlsActive();
    const QString sd = IncludeLeadingSlash(S.FtpParams.Directory);
    const QString url = GetFtpUrl(S.FtpParams);
    int count = 0;
    // Stays 1 when no origin is needed. Zero means that synchronisation was asked for but no
    // usable origin was found, which is later reported differently from an empty selection.
    int origins = 1;
    if (S.Subject == 0 && S.SyncMode == 1) {
        origins = 0;
        // The backup directory either lies inside a drive folder, which gives one origin for the
        // whole scan, or holds drive folders, each scanned against its own drive.
        if (toolftp::PathInDriveFolder(sd, S.DriveId)) {
            const QString origin = toolftp::DriveTargetOfPath(sd, S.DriveId);
            if (!origin.isEmpty() && originUsable(origin)) {
                m_list->AddItem(origin + QStringLiteral(" <=>"), ftTarget, QString(), QString(), 0, 0);
                scanFtpDir(origin, QString(), QString(), 0, count);
                origins = 1;
            }
        } else {
            TDirectoryList dirs;
            if (!Ftp->GetDirList(dirs))
                ftpAlive(Ftp->CurrentDir());
            const QString start = Ftp->CurrentDir();
            for (int i = 0; i < dirs.Count() && !Ui().ScanCancelled() && !m_ftpLost; ++i) {
                const QString name = dirs.Strings(i);
                if (!MatchesFileMask(name, S.DriveId))
                    continue;
                const QChar letter = DriveLetterFromFolder(name, S.DriveId);
                if (!letter.isLetter())
                    continue;
                // A folder whose drive letter is "d" is compared with "D:\".
                const QString origin = QString(letter.toUpper()) + QStringLiteral(":\\");
                if (!originUsable(origin))
                    continue;
                if (!Ftp->ChangeToDir(IncludeTrailingSlash(start) + name)) {
                    ftpAlive(start);
                    continue;
                }
                // The target entry precedes the entries of its scan and carries the folder name,
                // from which deleteFtpFiles rebuilds the path.
                m_list->AddItem(origin + QStringLiteral(" <=>"), ftTarget, name, QString(), 0, 0);
                scanFtpDir(origin, QString(), QString(), 0, count);
                ++origins;
                // scanFtpDir with an empty SubDir does not leave the folder it was started in, so
                // the way back to start is made here.
                if (!m_ftpLost && !Ftp->ChangeToDir(start))
                    ftpAlive(start);
            }
        }
    } else if (S.Subject != 1 && S.SyncMode != 0) {
        if (originUsable(S.SyncDir))
            scanFtpDir(S.SyncDir, QString(), QString(), 0, count);
        else
            origins = 0;
    } else
        scanFtpDir(QString(), QString(), QString(), 0, count);
    bool cancelled = false;
    if (!Quiet) {
        cancelled = Ui().ScanCancelled();
        Ui().CloseScanStatus();
        if (cancelled)
            SetResultCode(5);
    }
    // Closed before the confirmation, which may stay open for long; deletion makes a new
    // connection. It also comes before the return for a cancelled scan.
    toolftp::Disconnect(*Ftp);
    if (cancelled)
        return brError;

    const QString syncText = S.SyncMode == 1 ? gtx("will be synchronized with source directory")
        : S.SyncMode == 2 ? SafeFormat(gtx("will be synchronized with \"%s\""), ShortenPath(S.SyncDir, 40))
                          : QString();
    const QString filterText = FilterDescription(m_dFilter);
    QString message;
    const QString noneText = S.Subject == 1 ? gtx("No matching directories found!") : gtx("No matching files for Cleanup found!");
    // A non-empty message prevents deletion in confirmOrSelectAll. The lost connection is tested
    // first: a scan that broke off after 40 hits has a count above zero but is incomplete.
    if (m_ftpLost)
        message = toolftp::ConnectionLostText(); // a scan that broke off deletes nothing
    else if (origins == 0)
        message = gtx("No info found for synchronizing with origin!");
    else if (count == 0)
        message = noneText;
    const QStringList lines = {S.Subject == 1 ? gtx("Directories only") : SafeFormat(gtx("Mode: %s"), typesText),
                               SafeFormat(gtx("Age: %s"), ageText), SafeFormat(gtx("Filter: %s"), filterText)};
    const bool confirmed = confirmOrSelectAll(Interactive, url, S.Subject == 1 ? QString() : syncText, lines, count,
                                              message);

    const TToolRunStart start = BeginRun();
    const QString &title = start.Title;
    toolftp::LogSecureState(Log(), S.FtpParams, usedTls);
    logHeader(QStringLiteral("  ") + gtx("Directory") + QStringLiteral(": ") + MakeFtpUrl(S.FtpParams, sd), ageText,
              typesText, syncText);
    QString countsLine;
    // Assumed until proven otherwise: it is cleared when nothing had to be done or when
    // deletionEnd finds no error and no stop.
    bool errorFlag = true;
    TToolRunEnd end;
    // This value survives when the user stops the deletion, as deletionEnd then shows no status
    // window that would replace it.
    end.StatusCode = 2;
    if (!confirmed) {
        Log().AddToMail(QStringLiteral("  ==> ") + message);
        if (m_ftpLost) {
            Log().WriteErrorToLog(1, u'C', message);
            Log().WriteErrorSummary();
            SetResultCode(4);
        } else {
            Log().WriteToLog(1, QStringLiteral("  ==> ") + message);
            if (origins == 0)
                SetResultCode(3); // no origin to synchronise with: nothing was done of what was asked
            else {
                // The reason is already in the log and mail. Finding nothing, or declining the
                // confirmation, ends the run with status OK.
                message = gtx("OK");
                errorFlag = false;
            }
        }
        end.StatusCode = 0;
        end.Closed = false;
    } else {
        const int wait = StatusWait(Interactive, Quiet, WaitTime);
        Ui().ShowProgress(title, gtx("Directory"), url, wait);
        if (!toolftp::Reconnect(*Ftp, S.FtpParams)) {
            Ui().CloseProgress();
            message = gtx("Connection to FTP server failed");
            const QString line = QStringLiteral("  *** ") + message;
            Log().WriteToLog(1, line);
            Log().AddToMail(line);
            SetResultCode(3);
            end.StatusCode = 0;
        } else {
            int deleted = 0, dirs = 0, errors = 0;
            if (S.Subject == 1)
                deleteFtpDirs(dirs, deleted, errors);
            else
                deleteFtpFiles(deleted, errors);
            // The connection is closed before deletionEnd, whose status window may wait for the
            // user.
            toolftp::Disconnect(*Ftp);
            deletionEnd(deleted, dirs, errors, wait, m_ftpLost ? toolftp::ConnectionLostText() : QString(), end, message,
                        errorFlag, countsLine);
        }
        // countsLine is filled by deletionEnd; after a failed reconnect it is empty and the line
        // is built from the message.
        end.StatusLine = !countsLine.isEmpty() ? countsLine : QStringLiteral("  ") + gtx("Status: ") + message;
    }
    end.Status = message;
    end.MailLine = countsLine;
    end.ErrorFlag = errorFlag;
    FinishRun(start, end, Interactive);
    return ToolResultOf(end.StatusCode);
}
