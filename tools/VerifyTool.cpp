// The verify tool's run: the task's checks, the location opened, the walk of its files or zip
// archives started for each reference, and the end of the run (status, result code, log, mail).
#include "tools/VerifyTool.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tools/ToolFtp.h"
#include "tools/ToolQueue.h"
#include "tools/VerifyShared.h"
#include "transfer/FileErrors.h"
#include "transfer/ZipThreads.h"

using namespace toolfiles;
using namespace verify;

// Runs one verification from the check of its settings to the result code and the closing log and
// mail lines. Run turns away incomplete settings and then opens an FTP source or, through
// RunLocalVerification, a local one; both ways meet in runVerification. There beginVerification
// fills the filters and zeroes the counters, a walk chosen by the mode raises them, and
// finishVerification judges the run by them. The walks select by those filters, so the start has
// to come first, and the source is disconnected before the result is shown.
TToolTexts VerifyTexts()
{
    return {gtx("Verify backed-up files"), gtx("Verify task"), gtx("Verified on "), gtx("Verifying"),
            gtx("Verification completed")};
}

TVerifyTool::TVerifyTool() : TToolEngine(u'V', 8, VerifyTexts)
{
    InitVerifySettings(Settings);
}

TVerifyTool::~TVerifyTool() = default;

void TVerifyTool::LoadTask(const QString &PasswordKey, const QString &TaskFile, int LogMode)
{
    Settings.LogMode = LogMode;
    LoadVerifyTask(PasswordKey, TaskFile, Settings);
}

// A rejected setting returns Error with a result code and a Message before a source is opened: 3
// for a folder that is not given or not there, 6 for a date that cannot be used.
TBuResult TVerifyTool::Run(bool Interactive, bool Quiet, int WaitTime, QString &Message)
{
    // queryZipPassword asks only while this is empty, so a password typed in an earlier run of the
    // same object would otherwise be taken over without a question.
    m_cryptPwd.clear();
    if (!Settings.FtpBackup && Settings.Source.isEmpty()) {
        SetResultCode(3); // an unattended run with nothing to verify is no success
        Message = gtx("Please specify the directory to be verified!");
        return TBuResult::Error;
    }
    if (!Settings.Origin && Settings.DestDir.isEmpty()) {
        SetResultCode(3);
        Message = gtx("Please specify the directory used for verification!");
        return TBuResult::Error;
    }
    // An unusable date stops the task only if its age mode goes by a date; with another mode the
    // run goes on.
    if (Settings.DateError && AgeModeUsesDate(Settings.AgeMode)) {
        SetResultCode(6);
        Message = gtx("Invalid task configuration");
        return TBuResult::Error;
    }
    if (Settings.FtpBackup) {
        // With Origin the drive letters give the references, so DestDir is checked only without
        // it, and before RunOverFtp is called.
        if (!Settings.Origin && !DirectoryExists(RemovePathDelimiter(Settings.DestDir))) {
            SetResultCode(3);
            Message = SafeFormat(gtx("Could not find directory: \"%s\""), Settings.DestDir) + QStringLiteral(" (D)");
            return TBuResult::Error;
        }
        // The source lives inside the lambda and borrows the client in Ftp, so the whole
        // verification has to end within this call. The mode is fixed at 0 with no archive name:
        // VerifyMode is not looked at for a server.
        return RunOverFtp(Settings.FtpParams, Interactive, Ftp, [&] {
            TFtpSource source(*Ftp, Settings.FtpParams, Ui());
            return runVerification(source, Interactive, Quiet, 0, QString(), WaitTime);
        }, Message);
    }
    int start = 0;
    const TBuResult r = RunLocalVerification(Interactive, Quiet, Settings.VerifyMode, WaitTime, start);
    // start names the part that failed: 1 is the location, worded as a directory in mode 0 and as
    // a file in the archive modes; 2 is the reference folder.
    if (r == TBuResult::Error) {
        SetResultCode(3);
        if (start == 1)
            Message = Settings.VerifyMode == 0
                ? SafeFormat(gtx("Could not find directory: \"%s\""), Settings.Source) + QStringLiteral(" (S)")
                : SafeFormat(gtx("File\r\n\"%s\"\r\nnot found!"), Settings.Source);
        else
            Message = SafeFormat(gtx("Could not find directory: \"%s\""), Settings.DestDir) + QStringLiteral(" (D)");
    }
    return r;
}

// Works on l, a copy of Source, so the setting itself stays as the user gave it. The reference
// folder is checked before the connection is made, the location only after it, because a network
// folder may not be reachable earlier.
TBuResult TVerifyTool::RunLocalVerification(bool Interactive, bool Quiet, int Mode, int WaitTime, int &StartResult)
{
    TVerifySettings &S = Settings;
    StartResult = 0;
    QString l = S.Source;
    QString label;
    if (FindVolumeByLabel(l, label, Interactive) == 2) {
        StartResult = 1;
        return TBuResult::Error;
    }
    if (!S.Origin && !DirectoryExists(RemovePathDelimiter(S.DestDir))) {
        StartResult = 2;
        return TBuResult::Error;
    }
    // In the archive modes Source is the path of an archive: C:\Backup\Data.zip is split into the
    // name Data.zip and the folder C:\Backup, and from here on l is a folder in each mode.
    QString zipName;
    if (Mode == 0)
        l = AddPathDelimiter(l);
    else {
        zipName = ExtractFileName(l);
        l = ExtractFilePath(l);
    }
    if (!ConnectDestination(NetShares(), gtx("Verify files"), S.Account.UserName, S.Account.Password, Quiet, l)) {
        StartResult = 1;
        return TBuResult::Error;
    }
    // For archives an existing folder is not enough: at least one entry must match zipName in it.
    // beginVerification relies on this when it sets m_sawFiles for these modes.
    if (Mode == 0 ? !DirectoryExists(RemovePathDelimiter(l))
                  : ListFolder(AddPathDelimiter(l), zipName).isEmpty()) {
        StartResult = 1;
        return TBuResult::Error;
    }
    // The verification goes by names, kinds, sizes and times and compares contents: its
    // listings of the backup read no attributes.
    TLocalSource source(l, false);
    return runVerification(source, Interactive, Quiet, Mode, zipName, WaitTime);
}

TBuResult TVerifyTool::runVerification(TBackupSource &Src, bool Interactive, bool Quiet, int Mode,
                                       const QString &ZipName, int WaitTime)
{
    TVerifySettings &S = Settings;
    const int wait = StatusWait(Interactive, Quiet, WaitTime);
    const TToolRunStart start = beginVerification(Src, Mode, wait);
    bool found = false;
    // Only the way by drive folders can end with nothing to compare with; a given DestDir counts
    // as found from the start, even if the walk then compares nothing.
    if (S.Origin) {
        found = verifyByOrigin(Src, Mode, ZipName);
    } else {
        found = true;
        if (Mode == 0)
            walkFiles(Src, QString(), S.DestDir);
        else if (Mode == 1)
            walkFolderZips(Src, ZipName, AddPathDelimiter(S.DestDir));
        else {
            // The header and the check of the reference folder are done here because
            // verifyZipArchive does neither, while walkFiles and walkFolderZips do both
            // themselves.
            logCompareHeader(S.Source, S.DestDir, true);
            if (checkReferenceDir(S.DestDir))
                verifyZipArchive(Src.FolderPath(QString()), ZipName, S.DestDir);
        }
    }
    // Taken before Disconnect, so that it tells how the walk ended; finishVerification chooses its
    // error text by it.
    m_lost = Src.Lost();
    Src.Disconnect();
    progress(true); // the counts as the walk left them

    return finishVerification(start, found, Interactive, wait);
}

TToolRunStart TVerifyTool::beginVerification(TBackupSource &Src, int Mode, int Wait)
{
    TVerifySettings &S = Settings;
    m_decryption.reset();
    m_age = ToolAgeLimit(S.AgeMode, S.TimeCount, S.Date, Now());
    S.Filter.ApplyTo(m_rFilter);
    // The masks come before the exclusion filter, which is built from their FileMask.
    m_masks = VerifySecCopyMasks(S.BakSec, S.SyncSec);
    SetExclusionFilter(m_fFilter, m_masks.FileMask);
    m_examined = m_notFound = m_different = 0;
    m_totalFiles = 0;
    m_sawFiles = Mode != 0; // an archive is there (checked before)
    m_zipEnc = false;
    m_lost = false;
    const TToolRunStart start = BeginRun();
    Src.LogSecureState(Log(), Src.SecureNow());
    const QString dirLine = QStringLiteral("  ") + gtx("Directory") + QStringLiteral(": ") + Src.FolderUrl(QString());
    Log().AddToMail(dirLine);
    Log().WriteToLog(1, dirLine);
    QString selection = QStringLiteral("  ") + gtx("Selection: ") + m_age.Text;
    if (m_rFilter.Mode() != TFilterMode::Off)
        selection += QStringLiteral(" [") + FilterDescription(m_rFilter) + u']';
    Log().WriteToLog(1, selection);
    // A stop left over from an earlier run would end the walks at once, as they ask for it at each
    // step.
    Ui().ResetStop();
    Ui().ShowProgress(start.Title, gtx("Compare to"), QString(), Wait);
    return start;
}

// Tries two layouts: the location itself lies in a drive folder, or drive folders lie directly
// below it. False leads to the closing message that no source to compare with was found.
bool TVerifyTool::verifyByOrigin(TBackupSource &Src, int Mode, const QString &ZipName)
{
    // the location inside a drive folder: its drive letter gives the reference
    const QString reference = Src.DriveTarget(Settings.DriveId);
    if (!reference.isEmpty()) {
        if (Mode == 0)
            walkFiles(Src, QString(), reference);
        else
            walkFolderZips(Src, ZipName, AddPathDelimiter(reference));
        return true;
    }
    if (Mode != 0)
        return false;
    // drive folders below the location
    bool found = false;
    TSourceFolder root;
    QString error;
    if (!Src.List(QString(), root, error)) {
        // a location that cannot be read is a failed verification, not one without drive folders
        // (a lost connection is reported as such)
        if (sourceAlive(Src, QString())) {
            ++m_different;
            Log().WriteErrorToLog(1, u'V', error);
        }
        // True although nothing was compared: the error branch of finishVerification needs Found
        // as well as a raised counter.
        return true;
    }
    for (const TSourceEntry &d : std::as_const(root.Dirs)) {
        if (Ui().Stopped() || Src.Lost())
            break;
        // The name must match the DriveId mask and also yield a letter; a folder that yields d is
        // compared with D:\.
        const QChar letter = DriveLetterFromFolder(d.Name, Settings.DriveId);
        if (!MatchesFileMask(d.Name, Settings.DriveId) || !letter.isLetter())
            continue;
        found = true;
        walkFiles(Src, d.Name, QString(letter.toUpper()) + QStringLiteral(":\\"));
    }
    return found;
}

// m_totalFiles is set anew for each Base, while the examined, missing and different counts run on
// over all drive folders of the run.
void TVerifyTool::walkFiles(TBackupSource &Src, const QString &Base, const QString &Reference)
{
    logCompareHeader(Src.FolderUrl(Base), Reference, false);
    m_uncounted = false;
    m_totalFiles = countFiles(Src, Base);
    // No selected file does not mean an empty location. If ten files are there and the filter
    // excludes them all, the total is 0 but m_sawFiles becomes true, and the run ends as OK with
    // "No files found" instead of failing.
    if (m_totalFiles > 0 || HoldsFiles(Src, Base, [this] { return Ui().Stopped(); }))
        m_sawFiles = true;
    // folders that the count could not read are walked all the same: each is then a failed
    // verification, never a folder without files
    if ((m_totalFiles > 0 || m_uncounted) && checkReferenceDir(Reference))
        walkFolders(Src, Base, Reference);
    // Listings the walk did not take, after a stop or without a reference folder, are dropped so
    // that no later walk works from them.
    m_listings.clear();
}

void TVerifyTool::walkFolderZips(TBackupSource &Src, const QString &ZipName, const QString &Reference)
{
    const QString l = Src.FolderPath(QString());
    logCompareHeader(Settings.Source, Reference, true);
    // The password is settled before the count, since countZipEntries opens the archives with
    // m_cryptPwd and m_keyMode.
    if (queryZipPassword(l, ZipName) != 1)
        return;
    m_uncounted = false;
    m_totalFiles = countZipEntries(l, ZipName, QString());
    // archives that could not be counted (a wrong password for their names, damage) and folders
    // that could not be read are walked all the same: each is then a failed verification, never
    // "no files"
    if ((m_totalFiles > 0 || m_uncounted) && checkReferenceDir(Reference))
        verifyFolderZips(l, ZipName, Reference, QString());
}

// The order of the branches is the rule: errors come before a stop, a stop before an empty
// location, and that before success. A run stopped by the user after 2 differences therefore ends
// with result code 4, not 5.
TBuResult TVerifyTool::finishVerification(const TToolRunStart &Start, bool Found, bool Interactive, int Wait)
{
    TToolRunEnd end;
    // Stays in force only for a canceled run, the one branch that shows no status window;
    // ToolResultOf makes the return value from it.
    end.StatusCode = 2;
    const QString examinedText = verifiedText(m_examined);
    if (Found && m_notFound + m_different > 0) {
        // Both kinds are added up: 3 files not found and 1 different are reported as 4 errors.
        end.Status = SafeFormat(gtx("%s during verification"),
                                CountPhrase("", "1 error", "%u errors", m_notFound + m_different));
        end.StatusCode = Ui().ShowStatus(TToolStatusKind::Error, Texts().FinishTitle, examinedText,
                                         m_lost ? toolftp::ConnectionLostText()
                                                   : ErrorSummaryText(m_notFound, m_different),
                                         0x0000FF, Wait);
        SetResultCode(4);
    } else if (Found && Ui().Stopped()) {
        Ui().CloseProgress();
        end.Status = gtx("Canceled by user");
        SetResultCode(5);
    } else if (emptyLocation(Found)) {
        // a location without any file (an empty or unmounted folder, an empty server directory)
        // verifies nothing: no success
        end.StatusCode = Ui().ShowStatus(TToolStatusKind::Error, Texts().FinishTitle, gtx("No files found"), QString(),
                                         0x0000FF, Wait);
        end.Status = gtx("Verification failed") + QStringLiteral(" - ") + gtx("No files found");
        SetResultCode(3);
    } else if (Found) {
        end.StatusCode = Ui().ShowStatus(TToolStatusKind::OK, Texts().FinishTitle,
                                         m_examined > 0 ? examinedText : gtx("No files found"),
                                         m_examined > 0 ? gtx("No errors") : QString(), 0x00A07000, Wait);
        end.Status = gtx("OK");
        // The one branch that clears the flag, also when files are there but none was selected.
        end.ErrorFlag = false;
    } else {
        const QString none = gtx("No information found concerning with which source the files are to be compared!");
        end.StatusCode = Ui().ShowStatus(TToolStatusKind::OK, Texts().FinishTitle, none, QString(), 0x00A07000, Wait);
        end.Status = gtx("Verification failed") + QStringLiteral(" - ") + none;
        SetResultCode(4); // nothing could be verified: never a success
    }
    end.StatusLine = QStringLiteral("  ") + gtx("Status: ") + end.Status + QStringLiteral(" (") + examinedText + u')';
    end.MailLine = end.StatusLine;
    FinishRun(Start, end, Interactive);
    m_decryption.reset();
    return ToolResultOf(end.StatusCode);
}

// Each call has a tool of its own, so the typed password, the counters and the queues of one task
// file do not reach the next.
TToolRunResult RunVerifyTaskFile(const TRunRequest &Request, const TToolRunOptions &Options)
{
    TVerifyTool tool;
    return tool.RunTaskFile(Request, Options);
}
