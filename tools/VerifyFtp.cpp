// Verification of a backup that lies in a directory of an FTP server: each selected file is
// downloaded by a compare worker and compared with its local reference file.
#include "tools/VerifyTool.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/FtpSettings.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/FileErrors.h"
#include "transfer/FtpThreads.h"
#include "transfer/FtpUtils.h"

using namespace toolfiles;

namespace {

constexpr int kBufSize = 65536;

// The case is ignored, so "A.TXT.GZ" is treated as packed just like "a.txt.gz".
bool endsWith(const QString &s, const char *ext)
{
    return s.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}

} // namespace

QString ErrorSummaryText(int NotFound, int Different);

// Reconnects in Dir if needed and returns false once the connection is gone for good. Failure also
// sets m_ftpLost and stops the window, which ends each loop that tests Stopped(). Callers must
// test m_ftpLost before they call again, or one loss is counted several times.
bool TVerifyTool::ftpAlive(const QString &Dir)
{
    if (Ftp->ReConnect(Dir, true, false))
        return true;
    // A lost connection is an error of the run, never a silent end of the walk.
    const QString lost = toolftp::ConnectionLostText();
    Ui().SetStatusLine(2, lost);
    Log().WriteErrorToLog(1, u'V', lost);
    // Because this counter is raised, the end of the run reports an error and not a cancel by the
    // user, although Stop() is called as well.
    ++m_different;
    m_ftpLost = true;
    Ui().Stop();
    return false;
}

// Tells a location without files from one whose files were all filtered out. It searches depth
// first from the current directory, ignores the name and age filters, and ends at the first file
// that is not a time stamp file.
bool TVerifyTool::ftpHoldsFiles()
{
    TFileList files;
    if (Ftp->GetFileList(files))
        for (int i = 0; i < files.Count(); ++i)
            if (!IsTimeStampFile(files.Objects(i)->FFileName))
                return true;
    TDirectoryList dirs;
    if (!Ftp->GetDirList(dirs))
        return false;
    const QString here = Ftp->CurrentDir();
    for (int i = 0; i < dirs.Count() && !Ui().Stopped(); ++i) {
        if (!Ftp->ChangeToDir(IncludeTrailingSlash(here) + dirs.Strings(i)))
            continue;
        const bool held = ftpHoldsFiles();
        // The way back comes before the test of the result, so the caller finds its own directory
        // current again even when the search ends early.
        Ftp->ChangeToDir(here);
        if (held)
            return true;
    }
    return false;
}

// Counts the selected files below the current directory. The result is the divisor of the
// percentage in progress(): with 4 files counted and 1 examined it shows 25. The tests here must
// therefore select the same files as verifyFtpFiles. After a stop the count is only partial.
int TVerifyTool::countFtpFiles()
{
    int n = 0;
    TFileList files;
    if (Ftp->GetFileList(files)) {
        for (int i = 0; i < files.Count(); ++i) {
            const TFtpFileInfo *f = files.Objects(i);
            QString name = f->FFileName;
            if (IsTimeStampFile(name) || IsLinkFile(name))
                continue;
            // The filter sees the name without the suffix of the backup, so a mask such as *.txt
            // also selects "a.txt.gz". Without UnCompress only ".enc" is removed, and "a.txt.gz"
            // is matched as it stands.
            if (Settings.UnCompress && (endsWith(name, ".gz") || endsWith(name, ".gze") || endsWith(name, ".zip")
                                        || endsWith(name, ".enc")))
                name = DelExt(name);
            else if (endsWith(name, ".enc"))
                name = DelExt(name);
            if (m_rFilter.MatchesFilter(name) && FileAgeMatches(m_age.Mode, toolftp::ListUnixTime(*f), m_age.Limit))
                ++n;
        }
    }
    TDirectoryList dirs;
    if (Ftp->GetDirList(dirs)) {
        const QString here = Ftp->CurrentDir();
        for (int i = 0; i < dirs.Count(); ++i) {
            if (Ui().Stopped())
                break;
            const QString sub = IncludeTrailingSlash(here) + dirs.Strings(i);
            if (Ftp->ChangeToDir(sub)) {
                n += countFtpFiles();
                Ftp->ChangeToDir(here);
            }
        }
    }
    Ui().ProcessEvents();
    return n;
}

// Turns the outcome of one file into counters, prompt and log lines, then updates the progress. It
// is called once per file, after m_examined was raised. Code and FtpText are logged for a
// difference; the remaining outcomes use fixed texts or codes of their own.
void TVerifyTool::reportFtp(Outcome O, quint32 Code, const QString &Name, const QString &RefFile, qint64 Size,
                            const QString &FtpText)
{
    switch (O) {
    case oVerified:
        Ui().SetPrompt(gtx("was verified"));
        Log().WriteToLog(2, QStringLiteral("      ") + gtx("Verified: ") + Name + QStringLiteral(" (") + SizeText(Size) + u')');
        Log().WriteToLog(3, QStringLiteral("      => ") + gtx("Reference file: ") + RefFile);
        break;
    case oDifferent:
        ++m_different;
        Ui().SetPrompt(gtx("verification failed"));
        Log().WriteErrorToLog(1, u'V', FormatCopyError(Code, Name, QStringLiteral("D")), FtpText);
        Log().WriteToLog(2, QStringLiteral("      => ") + gtx("Verification failed") + QStringLiteral(": ") + RefFile);
        break;
    case oNotFound:
        ++m_notFound;
        Ui().SetPrompt(gtx("not verified - reference file not found"));
        // Code is combined with the fixed bits, so the caller passes 0 here; bits left from an
        // earlier attempt would change the message.
        Log().WriteErrorToLog(6, u'V', FormatCopyError(0x20C | Code, Name, QStringLiteral("N")));
        Log().WriteToLog(2, QStringLiteral("      => ") + gtx("Reference file not found: ") + RefFile);
        break;
    case oSkipped:
        // A skipped file shares the counter of the missing ones, so a run with a skipped file ends
        // with an error status.
        ++m_notFound;
        Ui().SetPrompt(gtx("was skipped"));
        Log().WriteToLog(2, QStringLiteral("      ") + gtx("Skipped: ") + Name);
        break;
    case oNoPassword:
        ++m_different;
        Ui().SetPrompt(gtx("verification failed"));
        Log().WriteErrorToLog(1, u'V', FormatCopyError(ceSevError | ceDecrypt, Name), MissingPasswordText());
        break;
    // Nothing is counted or logged: either the user stopped the run, or ftpAlive has already
    // recorded the lost connection.
    case oCanceled:
        break;
    }
    progress();
}

// Compares the files of one server folder, then calls itself for each subfolder. LocalSub and
// RemoteSub are the same path below the start, written for each side: "a\b\" and "/a/b". The
// connection must stand in the parent folder on entry, and it is left in the folder entered here,
// so the caller has to change back.
void TVerifyTool::verifyFtpFiles(const QString &Reference, const QString &LocalSub, const QString &RemoteSub)
{
    if (Ui().Stopped())
        return;
    // With Reference "D:\data" and LocalSub "a\b\", the server file "x.txt.gz" is compared with
    // "D:\data\a\b\x.txt" if UnCompress is set.
    const QString rf = AddPathDelimiter(AddPathDelimiter(Reference) + LocalSub);
    const QString parent = Ftp->CurrentDir();
    // RemoteSub is empty only at the start of a walk, where the right directory is already
    // current. Deeper down only its last part is new, since the caller already stands in the
    // parent.
    if (!RemoteSub.isEmpty()) {
        // A folder that cannot be entered is passed over: nothing of it is read in another one.
        const QString name = ExtractLastPathPart(QStringLiteral("/"), RemoteSub);
        if (!Ftp->ChangeToDir(IncludeTrailingSlash(parent) + name))
            return;
    }
    const QString here = Ftp->CurrentDir();
    TFileList files;
    if (!Ftp->GetFileList(files)) {
        // A failed listing may just mean a dropped connection, so the folder is listed a second
        // time after a successful reconnect.
        if (!ftpAlive(here))
            return;
        Ftp->GetFileList(files);
    }
    for (int i = 0; i < files.Count() && !Ui().Stopped(); ++i) {
        const TFtpFileInfo *f = files.Objects(i);
        const QString s = f->FFileName;
        const qint64 time = toolftp::ListUnixTime(*f);
        const qint64 size = f->FSize;
        bool packed = false, encrypted = false;
        const bool gze = endsWith(s, ".gze");
        const bool zip = endsWith(s, ".zip");
        QString n;
        // The suffix decides how the worker treats the data. With UnCompress, "a.txt.gze" is
        // packed and encrypted, "a.txt.zip" is packed, and "a.txt.enc" is only encrypted; all
        // three have "a.txt" as reference. Without UnCompress, "a.txt.gz" is compared byte for
        // byte with a local "a.txt.gz". The name of a zip does not show encryption; m_zipEnc
        // covers that case.
        if (Settings.UnCompress && (endsWith(s, ".gz") || gze || zip)) {
            packed = true;
            n = DelExt(s);
            encrypted = gze;
        } else {
            encrypted = endsWith(s, ".enc");
            n = encrypted ? DelExt(s) : s;
        }
        if (!FileAgeMatches(m_age.Mode, time, m_age.Limit) || !m_rFilter.MatchesFilter(n) || IsLinkFile(s)
            || IsTimeStampFile(s))
            continue;
        // Raised before the name check, so a rejected name still moves the progress towards the
        // total, which includes it.
        ++m_examined;
        const QString d = RemoteSub + u'/' + s;
        // Both forms are tested because s is sent to the server while n becomes part of a local
        // path, and removing the suffix yields a new name.
        if (!toolftp::IsSafeRemoteName(s) || !toolftp::IsSafeRemoteName(n)) {
            // a name that is no plain file name is compared with nothing
            Log().WriteErrorToLog(1, u'V', SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), s, here));
            ++m_different;
            progress();
            continue;
        }
        const QString rFile = rf + n;
        QString prompt = gtx("To verify encrypted file:\r\n%s\r\nrequires a password!");
        Outcome outcome = oVerified;
        quint32 code = 0;
        QString ftpText;
        // Runs once for most files. It is repeated only when a password typed by the user turned
        // out to be wrong.
        for (;;) {
            // Tested before the password step, so nobody is asked for a password for a file that
            // has no reference.
            if (!FileExists(rFile)) {
                outcome = oNotFound;
                break;
            }
            if (encrypted || m_zipEnc) {
                // A result of 0 means m_decryption is ready. 1 skips the file, 2 cancels the whole
                // run, and 3 means that the question got no answer, which counts as an error.
                const int step = passwordStep(d, true, nullptr, prompt);
                if (step == 3) {
                    outcome = oNoPassword;
                    break;
                }
                if (step == 2) {
                    outcome = oCanceled;
                    break;
                }
                if (step == 1) {
                    outcome = oSkipped;
                    break;
                }
            }
            // On failure ftpAlive has already counted and logged the loss. The outcome is
            // therefore oCanceled, which adds no second error.
            if (!ftpAlive(here)) {
                outcome = oCanceled;
                break;
            }
            Ui().SetPrompt(d + QStringLiteral(" (") + SizeText(size) + u')');
            // Runs one worker to its end and returns its error code, 0 meaning equal. The worker
            // uses the same Ftp object as this method, so no other FTP call may be made until
            // Done() is true; the error text is fetched only after that.
            auto compare = [&](TEncryption *dec) {
                TCompareFtpThread w(Ftp.get(), s, rFile, size, dec, packed, packed && zip, true, kBufSize);
                w.Start();
                bool cancelled = false;
                while (!w.Done()) {
                    // sleeps until the worker reports or ends
                    w.WaitForProgress();
                    Ui().ProcessEvents();
                    // The flag makes sure that the cancel is sent once. The loop still waits for
                    // Done() afterwards, because the worker refers to the connection and to local
                    // variables. The pause is lifted first so that a paused worker is not left
                    // waiting.
                    if (Ui().Stopped() && !cancelled) {
                        cancelled = true;
                        w.SetPaused(false);
                        w.CancelThread();
                    }
                }
                const quint32 c = w.ErrorCode();
                ftpText = c ? Ftp->GetIndyError() : QString();
                return c;
            };
            code = compare(encrypted || m_zipEnc ? m_decryption.get() : nullptr);
            // Once m_zipEnc is set, files whose name shows no encryption are tried with the key
            // first. If decryption fails, the file may simply be plain, so it is compared again
            // without a key before the password is blamed.
            if (m_zipEnc && !encrypted && CopyErrorNumber(code) == ceDecrypt)
                code = compare(nullptr);
            // The rejected password and the object made from it are both dropped, otherwise
            // passwordStep would reuse them. Setting m_zipEnc makes the next round ask for a
            // password even for a zip that looked unencrypted.
            if (CopyErrorNumber(code) == ceDecrypt && !Ui().Stopped()) {
                m_cryptPwd.clear();
                m_decryption.reset();
                m_zipEnc = true;
                prompt = gtx("The password entered for\r\n%s\r\nis invalid! Please try again!");
                // Only a typed password can be corrected. With a preset one passwordStep would
                // take the same value again and the loop would never end, so the file falls
                // through and is reported as different.
                if (Settings.Password.isEmpty())
                    continue;
            }
            outcome = code == 0 ? oVerified : (CopyErrorNumber(code) == ceUserBreak ? oCanceled : oDifferent);
            break;
        }
        reportFtp(outcome, outcome == oNotFound ? 0 : code, d, rFile, size, ftpText);
        // The connection is checked after each comparison, so a loss is noticed before the next
        // file. A canceled file skips this check; the test of m_ftpLost below ends the walk if the
        // loss occurred inside the loop.
        if (outcome != oCanceled && !ftpAlive(here))
            return;
        if (m_ftpLost)
            return;
    }
    if (Ui().Stopped())
        return;
    TDirectoryList dirs;
    Ftp->GetDirList(dirs);
    for (int i = 0; i < dirs.Count() && !Ui().Stopped(); ++i) {
        const QString name = dirs.Strings(i);
        // A folder name becomes part of a local path as well, so it has to pass the same check as
        // a file name.
        if (!toolftp::IsSafeRemoteName(name)) {
            Log().WriteErrorToLog(1, u'V', SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), name, here));
            ++m_different;
            continue;
        }
        verifyFtpFiles(Reference, LocalSub + name + u'\\', RemoteSub + u'/' + name);
        // The recursion leaves the connection in the subfolder. If the way back fails, ftpAlive
        // reconnects straight into this folder, unless the loss was already recorded deeper down.
        if (!Ftp->ChangeToDir(here) && !m_ftpLost)
            ftpAlive(here);
    }
}

// Runs the whole verification over a connection that must already be open, and closes that
// connection itself. The order is: reset the state, write the log header, walk the server folders,
// choose the status, then finish the log and send the mail.
TBuResult TVerifyTool::RunFtpVerification(bool Interactive, bool Quiet, int WaitTime)
{
    TVerifySettings &S = Settings;
    m_decryption.reset();
    m_age = ToolAgeLimit(S.AgeMode, S.TimeCount, S.Date, Now());
    const int wait = StatusWait(Interactive, Quiet, WaitTime);
    S.Filter.ApplyTo(m_rFilter);
    const QString sd = IncludeLeadingSlash(S.FtpParams.Directory);
    m_examined = m_notFound = m_different = 0;
    m_totalFiles = 0;
    m_sawFiles = false;
    m_ftpLost = false;
    const TDateTime startTime = Now();
    const QString title = m_loadedTask ? TaskTitle() + QStringLiteral(": ") + ExtractFileName(m_taskFile)
                                       : gtx("Verifying");
    Log().BeginLog(title, startTime);
    Log().InitMail(S.MailMode, WindowTitle(), title, startTime);
    toolftp::LogSecureState(Log(), S.FtpParams, Ftp->TlsActive());
    const QString dirLine = QStringLiteral("  ") + gtx("Directory") + QStringLiteral(": ") + GetFtpUrl(S.FtpParams);
    Log().AddToMail(dirLine);
    Log().WriteToLog(1, dirLine);
    QString selection = QStringLiteral("  ") + gtx("Selection: ") + m_age.Text;
    if (m_rFilter.Mode() != fmOff)
        selection += QStringLiteral(" [") + FilterDescription(m_rFilter) + u']';
    Log().WriteToLog(1, selection);
    Ui().ResetStop();
    Ui().ShowProgress(title, gtx("Compare to"), QString(), wait);
    // Each run starts by taking zips as unencrypted; the first decryption error changes that for
    // the rest of the run.
    m_zipEnc = false;

    bool found = false;
    // Handles one pair of server folder and reference. The server folder must already be the
    // current directory, since counting and comparing both start there with empty subpaths.
    auto walk = [&](const QString &what, const QString &reference) {
        logCompareHeader(what, reference, false);
        m_totalFiles = countFtpFiles();
        // The second search runs only if no file was selected. It lets the end of the run tell an
        // empty location from a filter that matched nothing.
        if (m_totalFiles > 0 || ftpHoldsFiles())
            m_sawFiles = true;
        if (m_totalFiles > 0)
            verifyFtpFiles(reference, QString(), QString());
    };
    // With Origin set, the files are compared with the drives they belong to. Either the
    // configured directory lies inside a drive folder and gives a single reference, or each
    // matching drive folder below it is walked. Without Origin, DestDir is the only reference.
    if (S.Origin) {
        if (toolftp::PathInDriveFolder(sd, S.DriveId)) {
            const QString reference = toolftp::DriveTargetOfPath(sd, S.DriveId);
            if (!reference.isEmpty() && Ftp->ChangeToDir(sd)) {
                found = true;
                walk(MakeFtpUrl(S.FtpParams, sd), reference);
            }
        } else {
            TDirectoryList dirs;
            Ftp->GetDirList(dirs);
            const QString here = Ftp->CurrentDir();
            for (int i = 0; i < dirs.Count() && !Ui().Stopped(); ++i) {
                const QString name = dirs.Strings(i);
                if (!MatchesFileMask(name, S.DriveId))
                    continue;
                const QChar letter = DriveLetterFromFolder(name, S.DriveId);
                if (!letter.isLetter())
                    continue;
                // Set before the folder is entered: a source to compare with is known even if the
                // folder cannot be opened.
                found = true;
                // a drive folder that cannot be entered is not compared with the drive
                if (!Ftp->ChangeToDir(IncludeTrailingSlash(here) + name))
                    continue;
                // A drive folder for the letter c is compared with "C:\".
                walk(GetFtpUrl(S.FtpParams) + u'/' + name, QString(letter.toUpper()) + QStringLiteral(":\\"));
                if (!Ftp->ChangeToDir(here) && !m_ftpLost)
                    ftpAlive(here);
            }
        }
    } else {
        found = true;
        walk(GetFtpUrl(S.FtpParams), S.DestDir);
    }
    // Closed before the status is shown, since no later step needs the server.
    toolftp::Disconnect(*Ftp);

    // end of the run
    int statusCode = 2;
    QString status;
    bool errorFlag = true;
    const QString examinedText = CountPhrase("No files verified", "1 file verified", "%u files verified", m_examined);
    // The order of the tests matters. Errors come before the cancel, because a lost connection
    // also sets the stop flag and must end with result code 4 and not 5. The cancel comes before
    // the empty location, because a stopped count may have found nothing yet.
    if (found && m_notFound + m_different > 0) {
        status = SafeFormat(gtx("%s during verification"),
                            CountPhrase("", "1 error", "%u errors", m_notFound + m_different));
        statusCode = Ui().ShowStatus(tsError, gtx("Verification completed"), examinedText,
                                     m_ftpLost ? toolftp::ConnectionLostText() : ErrorSummaryText(m_notFound, m_different),
                                     0x0000FF, wait);
        SetResultCode(4);
    } else if (found && Ui().Stopped()) {
        Ui().CloseProgress();
        status = gtx("Canceled by user");
        SetResultCode(5);
    } else if (emptyLocation(found)) {
        // a server directory without any file verifies nothing: no success
        statusCode = Ui().ShowStatus(tsError, gtx("Verification completed"), gtx("No files found"), QString(),
                                     0x0000FF, wait);
        status = gtx("Verification failed") + QStringLiteral(" - ") + gtx("No files found");
        SetResultCode(3);
    } else if (found) {
        // Files exist here but perhaps none passed the filters. That still counts as success, with
        // "No files found" in place of the number.
        statusCode = Ui().ShowStatus(tsOK, gtx("Verification completed"),
                                     m_examined > 0 ? examinedText : gtx("No files found"),
                                     m_examined > 0 ? gtx("No errors") : QString(), 0x00A07000, wait);
        status = gtx("OK");
        errorFlag = false;
    } else {
        const QString none = gtx("No information found concerning with which source the files are to be compared!");
        statusCode = Ui().ShowStatus(tsOK, gtx("Verification completed"), none, QString(), 0x00A07000, wait);
        status = gtx("Verification failed") + QStringLiteral(" - ") + none;
        SetResultCode(4); // nothing could be verified: never a success
    }
    Log().WriteErrorSummary();
    const QString end = QStringLiteral("  ==> ") + gtx("End") + QStringLiteral(": ") + DateTimeToStr(Now());
    Log().AddToMail(end);
    Log().WriteToLog(1, end);
    const QString statusLine = QStringLiteral("  ") + gtx("Status: ") + status + QStringLiteral(" (") + examinedText + u')';
    Log().WriteToLog(1, statusLine);
    // Comes after the closing lines are written, so that they are part of what is flushed, and
    // before the mail is sent.
    if (statusCode & 0x100)
        Log().FlushLogFile();
    Log().SendMail(S.MailData, S.MailMode, startTime, Now(), m_taskFile, SubjectPrefix(), statusLine,
                   QStringLiteral("  ") + gtx("Status: ") + status, errorFlag, Interactive);
    // The key object is not kept beyond the run.
    m_decryption.reset();
    return ToolResultOf(statusCode);
}
