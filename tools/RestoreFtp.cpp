// Restore of a backup that lies in a directory of an FTP server: the scan through directory
// listings, the confirmation, and the copy phase that downloads each selected file over a new
// connection.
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
#include "tasks/FtpSettings.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "transfer/FileErrors.h"
#include "transfer/FtpThreads.h"
#include "transfer/FtpUtils.h"

#include <QBuffer>

#include <cmath>

using namespace toolfiles;

namespace {

// Used both for the decryption objects and for the download worker, so the two are given the same
// block size.
constexpr int kBufSize = 65536;

// The comparison ignores case, so "DATA.GZ" counts as a ".gz" file too.
bool endsWith(const QString &s, const char *ext)
{
    return s.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}

QString restoredText(int n)
{
    return CountPhrase("No files restored", "1 file restored", "%u files restored", n);
}

// Decides per target whether link files of the backup take part in the scan, and in RunFtpRestore
// whether the message about symbolic links is shown.
bool ntfsClass(int fs)
{
    return fs == fsNtfs || fs == fsExt4 || fs == fsBTRFS || fs == fsReFS;
}

// The target folder need not exist yet, because RunFtpRestore creates it after the confirmation.
// The question therefore goes to the folder that GetExistingDir finds for the path.
int destFileSystem(const QString &path)
{
    return GetFileSystemKind(GetExistingDir(path, path));
}

} // namespace

// Passes m_ftpLost on to KeepAlive. The scan loops and RunFtpRestore test that flag to break off,
// so checks of the connection should go through here and not call KeepAlive directly. Callers pass
// the folder they are working in.
bool TRestoreTool::ftpAlive(const QString &Dir)
{
    return toolftp::KeepAlive(*Ftp, Dir, true, m_ftpLost, Ui());
}

// Walks one folder and calls itself for the subfolders. RelDir is the path below the target with
// backslashes, FtpSubDir the same path with slashes: folder b in a gives "a\b" and "a/b". The
// method relies on the connection standing in the parent folder on entry and changes back to it at
// the end. The order of the entries it adds matters, because restoreFtpFiles replays the list from
// top to bottom.
void TRestoreTool::scanFtpDir(const QString &RelDir, const QString &FtpSubDir, Scan &s)
{
    if (Ui().ScanCancelled() || m_ftpLost)
        return;
    // With DestBase "D:\" and RelDir "a\b" this gives "D:\a\b\". The trailing delimiter is needed
    // because file names are appended directly below.
    const QString destFolder = AddPathDelimiter(RelDir.isEmpty() ? s.DestBase : AddPathDelimiter(s.DestBase) + RelDir);
    const QString parent = Ftp->CurrentDir();
    int dirIndex = -1;
    QString last;
    if (!FtpSubDir.isEmpty()) {
        // The last part is enough, since the connection already stands in the parent: for "a/b" it
        // is in a and changes to b.
        last = ExtractLastPathPart(QStringLiteral("/"), FtpSubDir);
        if (!toolftp::IsSafeRemoteName(last)) {
            // a folder name that would lead out of the destination is never restored
            addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), last, parent));
            return;
        }
        if (!Ftp->ChangeToDir(IncludeTrailingSlash(parent) + last)) {
            ftpAlive(parent);
            return;
        }
        // Added only as long as no file has been taken in the whole scan. The copy phase passes
        // over entries of this type.
        if (s.Found == 0)
            m_list->AddItem(ShortenPath(FtpSubDir, 50), ftSubRoot, FtpSubDir, destFolder, 0, 0);
        // The index is kept so that the entry can be turned into ftEmpty once the files of this
        // folder are known.
        dirIndex = m_list->AddItem(QStringLiteral("./") + RelDir, ftDir, FtpSubDir, destFolder, 0, 0, 0, 0, 0, false,
                                   false, false, true);
        Ui().SetScanStatus(RelDir, QString());
        Ui().ProcessEvents();
    } else {
        // The copy phase takes the destination of this entry as the root for its link checks, so
        // it has to come before the files of the target.
        m_list->AddItem(Settings.FtpParams.Directory, ftRoot, QString(), s.DestBase, 0, 0);
        // dirIndex stays -1 here, so the top folder is not marked ftEmpty even when it holds no
        // file.
        m_list->AddItem(QStringLiteral("./"), ftDir, QString(), destFolder, 0, 0, 0, 0, 0, false, false, false, true);
    }
    const QString here = Ftp->CurrentDir();
    TFileList files;
    TDirectoryList dirs;
    if ((!Ftp->GetFileList(files) || !Ftp->GetDirList(dirs)) && !ftpAlive(here))
        return;
    for (int i = 0; i < files.Count() && !Ui().ScanCancelled(); ++i) {
        const TFtpFileInfo *f = files.Objects(i);
        const QString name = f->FFileName;
        // The extension is compared in lower case. The link test comes before the tests for
        // compression and encryption, and the entry keeps the full name because the link
        // information is read from that file later.
        const bool link = GetExt(name).toLower() == QLatin1String("orvlink");
        if (link && !s.Links)
            continue;
        TFileType kind = ftFile;
        QString restored = name;
        bool compressed = false, zip = false, encrypted = false;
        if (link)
            kind = ftLink;
        else if ((Settings.UnCompress & 1) && (endsWith(name, ".gz") || endsWith(name, ".gze"))) {
            // "report.txt.gz" becomes "report.txt". Without bit 1 in UnCompress the file falls
            // through to the other tests and is restored as it is, under its full name. The ending
            // .gze means compressed and encrypted.
            restored = DelExt(name);
            compressed = true;
            encrypted = endsWith(name, ".gze");
        } else if ((Settings.UnCompress & 2) && endsWith(name, ".zip")) {
            // A zip name does not tell whether the content is encrypted, so the flag stays false.
            // If the download then reports a decryption error, the copy phase turns to the
            // password.
            restored = DelExt(name);
            compressed = zip = true;
        } else if (endsWith(name, ".enc")) {
            // Does not depend on UnCompress: "a.txt.enc" becomes "a.txt" with either setting.
            restored = DelExt(name);
            encrypted = true;
        }
        const qint64 time = toolftp::ListUnixTime(*f);
        // The filter sees the restored name, so a mask for "*.txt" also takes "report.txt.gz".
        if (!m_rFilter.MatchesFilter(restored) || !FileAgeMatches(s.Age.Mode, time, s.Age.Limit))
            continue;
        // Both names are tested, because removing an extension can produce a new special name:
        // "...gz" turns into "..". The test follows the filter, so files that were not asked for
        // cause no error.
        if (!toolftp::IsSafeRemoteName(name) || !toolftp::IsSafeRemoteName(restored)) {
            addScanError(SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), name, here));
            continue;
        }
        const QString dest = destFolder + restored;
        // A link is compared by the path it will have in the target, which is the name without its
        // link extension.
        if (!takenByOverwriteRule(link ? DelExt(dest) : dest, time, s))
            continue;
        // Case is folded so that "Readme.txt.gz" and "README.TXT" count as the same target.
        // Otherwise the later one would replace the earlier one during the copy phase.
        const QString key = (link ? DelExt(dest) : dest).toCaseFolded();
        if (const auto it = m_destIndex.constFind(key); it != m_destIndex.constEnd()) {
            // two files of the backup for one target: the first one stays, the second is an error
            const QString first = m_list->GetFileTransferInfo(it.value())->FDest;
            addScanError(FormatCopyError(ceOpCopy | ceSevError | ceExists, first) + QStringLiteral(": ")
                         + gtx("Restoring") + u' ' + name + gtx(" to ") + first);
            continue;
        }
        ++s.Found;
        // The source is the bare file name, valid only in the folder of the preceding ftDir entry.
        // The listing supplies a single size, so it serves as both the stored and the original
        // size.
        m_destIndex.insert(key, m_list->AddItem(restored, kind, name, dest, toolftp::ListLocalTime(*f), 0, 0, f->FSize,
                                                f->FSize, compressed, zip, encrypted, true));
    }
    Ui().ProcessEvents();
    Ui().SetScanStatus(RelDir, gtx("Found: ") + CountPhrase("No files", "1 file", "%u files", s.Found));
    // If the folder entry is still the last one, no file followed it. This has to run before the
    // subfolders add their entries. A folder that holds nothing but subfolders is therefore
    // ftEmpty as well; if files below it are restored, their path is created with them.
    if (dirIndex >= 0 && dirIndex == m_list->Count() - 1)
        m_list->SetFileType(dirIndex, ftEmpty);
    for (int i = 0; i < dirs.Count() && !Ui().ScanCancelled() && !m_ftpLost; ++i) {
        const QString name = dirs.Strings(i);
        scanFtpDir(RelDir.isEmpty() ? name : RelDir + u'\\' + name,
                   FtpSubDir.isEmpty() ? name : FtpSubDir + u'/' + name, s);
    }
    // The top folder was not entered by this method, so there is nothing to leave. After a lost
    // connection the change back is not tried, but the closing entry is still added.
    if (!FtpSubDir.isEmpty()) {
        if (!m_ftpLost && !Ftp->ChangeToDir(parent))
            ftpAlive(parent);
        m_list->AddItem(QString(), ftDirUp, last, destFolder, 0, 0);
    }
}

// Reads a link file from the current FTP folder. The first line is skipped, the second is the
// target and an optional third the kind. "x\r\nD:\data\r\n1" gives the target "D:\data" and kind
// 1. The result is false if the download fails or no target follows the first line.
bool TRestoreTool::readFtpLink(const QString &Source, const QString &LinkPath, QString &Target, int &Kind)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadWrite);
    if (Ftp->Fill(Source, &buffer) != 0) {
        Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("File not found: \"%s\""), LinkPath));
        return false;
    }
    const int cr = int(data.indexOf('\r'));
    const int lf = int(data.indexOf('\n'));
    // Cutting at CR leaves the LF of a CR LF pair at the start of the rest, where trimmed()
    // removes it. The CR at the end of the target line is removed by the second trimmed().
    const int cut = cr >= 0 ? cr : lf;
    if (cut < 0)
        return false;
    const QString rest = QString::fromUtf8(data.mid(cut + 1)).trimmed();
    if (rest.isEmpty())
        return false;
    const QStringList lines = rest.split(u'\n');
    Target = lines.at(0).trimmed();
    bool ok = false;
    // ok stays false when there is no third line, so a missing kind and one that is no number both
    // end as 2.
    Kind = lines.size() > 1 ? lines.at(1).trimmed().toInt(&ok) : 2;
    if (!ok)
        Kind = 2;
    return true;
}

// Runs one download while the window stays responsive. It returns only after the worker is done,
// also after a cancel, because the worker and the objects handed to it belong to the caller.
quint32 TRestoreTool::runFtpThread(TReadFtpThread &W, QString &ErrorText, quint32 &ModTime)
{
    W.Start();
    bool cancelled = false;
    while (!W.Done()) {
        // sleeps until the worker reports or ends
        W.WaitForProgress();
        Ui().ProcessEvents();
        // The flag makes sure the cancel is sent once; after that the loop just waits for the
        // worker to end.
        if (Ui().Stopped() && !cancelled) {
            cancelled = true;
            // The pause is lifted first, so that a paused worker can go on and notice the cancel.
            W.SetPaused(false);
            W.CancelThread();
        }
    }
    const quint32 code = W.ErrorCode();
    ErrorText = code ? Ftp->GetIndyError() : QString();
    ModTime = W.ModTime();
    return code;
}

// Replays the scanned list over the open connection, whose current folder must be the backup
// directory. Count includes the failed files, so the number of restored files is Count - Errors.
// Files skipped at the password question are in neither number.
void TRestoreTool::restoreFtpFiles(int &Count, int &Errors)
{
    m_decryption.reset();
    int total = 0;
    for (int i = 0; i < m_list->Count(); ++i)
        if (m_list->GetFileType(i) == ftFile && m_list->GetSelected(i))
            ++total;
    const QString root = IncludeTrailingSlash(Ftp->CurrentDir());
    Log().WriteToLog(3, QStringLiteral("   => ") + SafeFormat(gtx("FTP root directory: \"%s\""), root));
    // Folder entries are relative to base. It is the root itself or, with several drive folders,
    // the one named by the last ftTarget entry.
    QString base = root;
    // Set at the first decryption error and kept for the rest of the run. From then on files not
    // marked as encrypted are tried with the password too.
    bool wrongPwd = false;
    // Links are made after every file and folder (their information is read where it lies), so
    // that nothing is written through a link made by this run; a path that crosses a link
    // already in the target is refused.
    struct PendingLink
    {
        // Root is the target root valid when the link was met; with several drives it may have
        // changed by the time the links are made. Path is the place of the link without the link
        // extension.
        QString Root, Source, Path, Target;
        int Kind;
    };
    QList<PendingLink> links;
    QString destRoot;
    // Files are read by name in the folder they were listed in: when that folder cannot be
    // entered, nothing is read in another one.
    bool dirOk = true;
    QString dirError;
    // Changes the folder and records the result for the entries that follow. If the change fails
    // while the connection still holds, nothing is counted here; each selected file of that folder
    // then reports dirError itself.
    auto enter = [&](const QString &path, int level) {
        dirOk = Ftp->ChangeToDir(path);
        dirError = dirOk ? QString() : Ftp->GetIndyError();
        Log().WriteToLog(level, QStringLiteral("   => ") + SafeFormat(gtx("Current FTP directory: \"%s\""), path));
        if (!dirOk && !ftpAlive(root)) {
            ++Errors;
            ++Count; // counted like a failed file, so that Count - Errors stays the restored files
            Log().WriteErrorToLog(1, u'R', toolftp::ConnectionLostText());
        }
    };
    for (int i = 0; i < m_list->Count() && !Ui().Stopped(); ++i) {
        TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        switch (e->FType) {
        case ftRoot:
            destRoot = e->FDest;
            continue;
        case ftTarget:
            // For root "/backup/" and a drive folder "C" the base becomes "/backup/C/". An empty
            // source means that the backup directory itself belongs to this target.
            base = root + (e->FSource.isEmpty() ? QString() : IncludeTrailingSlash(e->FSource));
            enter(base, 3);
            continue;
        case ftDir:
        case ftEmpty:
            // every folder is entered, also one the user deselected, so that the files after it
            // are read where they were listed
            if (e->IsSelected && (e->FType == ftDir || Settings.EmptyDirs) && !XlDirectoryExists(e->FDest, false)
                && !refusedByLink(destRoot, e->FDest, true, e->FSource, Count, Errors))
                XlForceDirectories(e->FDest);
            // The path is built from base each time and not from the current folder, which is why
            // the ftDirUp entries need no action.
            enter(e->FSource.isEmpty() ? base : base + e->FSource, 3);
            continue;
        case ftLink:
            if (e->IsSelected) {
                PendingLink l{destRoot, e->FSource, DelExt(e->FDest), QString(), 2};
                // dirOk is tested first, because the link file is read by its bare name and a file
                // of the same name could lie in the folder where the connection still stands.
                if (dirOk && readFtpLink(e->FSource, l.Path, l.Target, l.Kind))
                    links.append(l);
                else {
                    ++Count;
                    ++Errors;
                }
            }
            continue;
        case ftFile:
            if (e->IsSelected)
                break;
            continue;
        default:
            continue;
        }
        if (refusedByLink(destRoot, e->FDest, false, e->FSource, Count, Errors))
            continue;
        const QString dir = Ftp->CurrentDir();
        const QString dest = e->FDest;
        // The folder can be missing although its entry was handled, for instance when the user
        // deselected it or when it was marked ftEmpty and empty folders are not wanted.
        if (!XlDirectoryExists(ExtractFilePath(dest), false))
            XlForceDirectories(ExtractFilePath(dest));
        QString prompt = gtx("To restore encrypted file:\r\n%s\r\nrequires a password!");
        quint32 code = 0;
        QString errText;
        bool lost = false;
        if (!dirOk) {
            code = ceSevError | ceNotFound;
            errText = dirError;
        } else {
            // Another round is made only after a decryption error with a password that can be
            // asked for again. Every other outcome leaves the loop.
            for (;;) {
                if (e->Encrypted || wrongPwd) {
                    // An accepted password stays in m_cryptPwd, so the following files do not ask
                    // again. A password from the settings takes precedence over the question.
                    if (m_cryptPwd.isEmpty()) {
                        QString pwd;
                        int answer = 1;
                        if (!Settings.Password.isEmpty())
                            pwd = Settings.Password;
                        else
                            answer = Ui().GetPassword(SafeFormat(prompt, ShortenPath(dest, 50)), Texts().WindowTitle, true, pwd);
                        if (answer == TToolUi::PwdNoAnswer) {
                            // nobody can give it: the file is not restored, and that is an error
                            code = ceSevError | ceDecrypt;
                            errText = MissingPasswordText();
                            break;
                        }
                        // Answer 2 ends the whole run, while other refusals skip just this file.
                        // Code 1 stands for skipped and is not counted as an error.
                        if (answer == 2)
                            Ui().Stop();
                        if (answer != 1) {
                            code = 1;
                            break;
                        }
                        m_cryptPwd = pwd;
                        m_decryption = std::make_unique<TEncryption>(pwd.toUtf8(), AesModeForPassword(pwd), kBufSize);
                    } else if (!m_decryption)
                        m_decryption = std::make_unique<TEncryption>(m_cryptPwd.toUtf8(), 0, kBufSize);
                }
                if (!ftpAlive(dir)) {
                    lost = true;
                    break;
                }
                Ui().SetPrompt(dest + QStringLiteral(" (") + SizeText(e->USize) + u')');
                // The lowest three bits hold the log level: a LogMode of 11 gives 11 & 7 = 3,
                // which is enough for the details.
                if ((Settings.LogMode & 7) >= 3) {
                    Log().WriteToLog(3, QStringLiteral("      ")
                                            + SafeFormat(CopyOperationText(true, e->Compressed, e->Encrypted), e->FSource,
                                                         SizeText(e->USize), dest));
                    // 0 stands for a destination that does not exist and leads to the text "not
                    // present".
                    const TDateTime destTime = XlFileAgeOrDefault(dest, 0);
                    Log().WriteToLog(3, QStringLiteral("         ") + TimestampText(e->FTimeStamp)
                                            + (destTime > 0 ? u' ' + TimestampText(destTime)
                                                            : QStringLiteral(" -> ") + gtx("not present")));
                }
                quint32 modTime = 0;
                // Each attempt gets its own worker and overwrites errText and modTime, so after a
                // repeat they describe the last attempt.
                auto transfer = [&](TEncryption *dec) {
                    TReadFtpThread w(Ftp.get(), e->FSource, dest, e->FSize, dec, e->Compressed, e->ZipCompressed, true,
                                     kBufSize);
                    return runFtpThread(w, errText, modTime);
                };
                code = transfer(e->Encrypted || wrongPwd ? m_decryption.get() : nullptr);
                // A copy that is not marked encrypted is read once more without the password; an
                // encrypted one never is, so encrypted data never lands under the restored name.
                if (wrongPwd && !e->Encrypted && CopyErrorNumber(code) == ceDecrypt)
                    code = transfer(nullptr);
                if (CopyErrorNumber(code) == ceDecrypt && !Ui().Stopped()) {
                    // The rejected password has to go, otherwise the next round would use it again
                    // without asking.
                    m_cryptPwd.clear();
                    m_decryption.reset();
                    wrongPwd = true;
                    prompt = gtx("The password entered for\r\n%s\r\nis invalid! Please try again!");
                    // A password from the settings would be the same in the next round, so the
                    // loop ends here and the file is reported as an error.
                    if (Settings.Password.isEmpty())
                        continue;
                }
                if (code == 0) {
                    // If the worker supplies no time, the listed one is used. It was stored as
                    // local time and must be converted to UTC first.
                    const qint64 t = modTime != 0 ? qint64(modTime) : DateTimeToUnixTime(LocalToUtc(e->FTimeStamp));
                    if (XlSetFileTime(dest, FileTimeToLocalFileTime(UnixTimeToFileTime(quint32(t))), false) != 0)
                        code = 0x20F;
                    else if (Settings.ArchBit) {
                        // Only the archive bit is cleared, the other attributes stay. If they
                        // cannot be read or written, the file counts as an error.
                        const quint32 attr = XlFileGetAttr(dest, false);
                        if (attr == win::InvalidFileAttributes
                            || XlFileSetAttr(dest, attr & ~win::FileAttributeArchive, false) != 0)
                            code = 0x206;
                    }
                }
                break;
            }
        }
        if (lost) {
            // the connection could not be restored: an error of the run, never a user's cancel
            ++Errors;
            ++Count; // counted like a failed file, so that Count - Errors stays the restored files
            Log().WriteErrorToLog(1, u'R', toolftp::ConnectionLostText());
            break;
        }
        if (code == 0) {
            ++Count;
            Ui().SetPrompt(gtx("was restored"));
            Log().WriteToLog(2, QStringLiteral("      ") + gtx("Restored: ") + dest);
        } else if (code == 1) {
            Ui().SetPrompt(gtx("was skipped"));
            Log().WriteToLog(2, QStringLiteral("      ") + gtx("Skipped: ") + dest);
        } else if (CopyErrorNumber(code) == ceUserBreak) {
            // the worker writes through a temporary file: the destination is as it was
        } else {
            // A failed download never touched the destination (it is replaced only by a whole
            // and checked file), so an older file there stays.
            ++Errors;
            ++Count;
            Ui().SetPrompt(gtx(" - Error on restore!"));
            Log().WriteErrorToLog(1, u'R',
                                  FormatCopyError(code & 0xFFF, e->FSource) + QStringLiteral(": ") + gtx("Restoring")
                                      + u' ' + e->FSource + gtx(" to ") + dest,
                                  errText);
        }
        if (Ui().Stopped())
            break;
        Ui().SetStatusLine(1, Errors == 0 ? restoredText(Count)
                                          : restoredText(Count - Errors) + QStringLiteral(" - ")
                                              + CountPhrase("", "1 error", "%u errors", Errors));
        // Failed files move the bar as well: 3 of 8 gives 37.5, rounded to 38. The test of total
        // avoids a division by zero.
        Ui().SetProgress(0, total > 0 ? int(std::lround(Count * 100.0 / total)) : 100);
        Ui().ProcessEvents();
        if (!ftpAlive(dir)) {
            ++Errors;
            ++Count; // counted like a failed file, so that Count - Errors stays the restored files
            Log().WriteErrorToLog(1, u'R', toolftp::ConnectionLostText());
            break;
        }
    }
    // The paths are checked again at this point, because the links made earlier in this loop may
    // now lie on the way to a later one.
    for (const PendingLink &l : std::as_const(links)) {
        if (Ui().Stopped())
            break;
        if (refusedByLink(l.Root, l.Path, false, l.Source, Count, Errors))
            continue;
        // Counted before the attempt, so that a failure raises both numbers and Count - Errors
        // stays right.
        ++Count;
        XlForceDirectories(ExtractFilePath(l.Path));
        if (!makeLink(l.Path, l.Target, l.Kind))
            ++Errors;
    }
}

// Scans, asks, logs and copies. Ftp must already be connected and stand in the backup directory.
// The connection is closed after the scan and opened again for the copy phase, so none is held
// while the user reads the confirmation.
TBuResult TRestoreTool::RunFtpRestore(bool Interactive, bool Quiet, int WaitTime)
{
    TRestoreSettings &S = Settings;
    const QString overwriteText = S.Overwrite == 0 ? gtx("overwrite all files")
        : S.Overwrite == 1                         ? gtx("overwrite older files")
                                                   : gtx("overwrite no files");
    const int wait = StatusWait(Interactive, Quiet, WaitTime);
    Scan scan;
    scan.Overwrite = S.Overwrite;
    scan.Age = ToolAgeLimit(S.AgeMode, S.TimeCount, S.Date, Now());
    // Stays true unless one of the outcomes below clears it, so a path that forgets to set it
    // reports an error.
    bool errorFlag = true;
    QString status;
    if (!Quiet)
        Ui().ShowScanStatus(gtx("Scanning directories"));
    S.Filter.ApplyTo(m_rFilter);
    m_list = std::make_unique<TFileTransferList>();
    m_scanErrors.clear();
    // The index holds positions in m_list, so both have to be renewed together.
    m_destIndex.clear();
    m_ftpLost = false;
    Ui().ResetStop();
    // Read now because the connection is closed by the time the log entry about it is written.
    const bool usedTls = Ftp->TlsActive();
    const QString ftpDir = IncludeLeadingSlash(S.FtpParams.Directory);
    int roots = 0;
    int fileSystem = fsNtfs;
    QString lastTarget;
    if (S.Origin) {
        // Either the backup directory already belongs to one drive, and the target follows from
        // its path, or its subfolders are the drive folders and each is scanned with a target of
        // its own.
        if (toolftp::PathInDriveFolder(ftpDir, S.DriveId)) {
            const QString target = toolftp::DriveTargetOfPath(ftpDir, S.DriveId);
            // Without a target roots stays 0, which later gives the message that the source is
            // unknown.
            if (!target.isEmpty()) {
                fileSystem = destFileSystem(target);
                lastTarget = target;
                m_list->AddItem(QStringLiteral("=> ") + target, ftTarget, QString(), QString(), 0, 0);
                scan.DestBase = target;
                scan.Links = S.AllowJunctions && ntfsClass(fileSystem);
                scanFtpDir(QString(), QString(), scan);
                roots = 1;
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
                if (!Ftp->ChangeToDir(IncludeTrailingSlash(start) + name)) {
                    ftpAlive(start);
                    continue;
                }
                // A folder for drive c gives the target "C:\".
                const QString target = QString(letter.toUpper()) + QStringLiteral(":\\");
                fileSystem = destFileSystem(target);
                lastTarget = target;
                m_list->AddItem(QStringLiteral("=> ") + target, ftTarget, name, QString(), 0, 0);
                scan.DestBase = target;
                // Set anew for each drive, since one may support links and the next may not.
                scan.Links = S.AllowJunctions && ntfsClass(fileSystem);
                scanFtpDir(QString(), QString(), scan);
                ++roots;
                if (!m_ftpLost && !Ftp->ChangeToDir(start))
                    ftpAlive(start);
            }
        }
    } else {
        fileSystem = destFileSystem(S.DestDir);
        scan.DestBase = S.DestDir;
        scan.Links = S.AllowJunctions && ntfsClass(fileSystem);
        scanFtpDir(QString(), QString(), scan);
        roots = 1;
    }
    const bool cancelled = EndScan(Quiet);
    toolftp::Disconnect(*Ftp);
    // Leaves before BeginRun, so a cancelled scan goes through neither the start nor the end of a
    // logged run.
    if (cancelled)
        return brError;
    if (roots > 0 && S.AllowJunctions && !ntfsClass(fileSystem)) {
        const QString w = SafeFormat(gtx("The file system at the %s does not support creating of symbolic links!"),
                                     gtx("destination"));
        if (Interactive)
            Ui().InfoBox(w);
        Log().WriteToLog(2, QStringLiteral("  *** ") + w);
    }
    // The shortened form is for the confirmation, the full path in destLine for the log and the
    // mail.
    const QString destText = S.Origin ? gtx("to source directory") + QStringLiteral(" (") + ShortenPath(lastTarget, 80) + u')'
                                      : gtx("to: ") + ShortenPath(S.DestDir, 80);
    const QString destLine = S.Origin ? gtx("to source directory") + QStringLiteral(" (") + lastTarget + u')'
                                      : gtx("to: ") + S.DestDir;
    const QString filterText = FilterDescription(m_rFilter);
    bool restore = false;
    // The lost connection is tested first: roots and Found may also be 0 because of it, and the
    // other messages would then mislead.
    if (m_ftpLost)
        status = toolftp::ConnectionLostText(); // a scan that broke off restores nothing
    else if (roots == 0)
        status = gtx("No information found to which source the files are to be restored!");
    else if (scan.Found == 0)
        status = gtx("No matching files for Restore found!");
    if (Interactive) {
        if (!status.isEmpty()) {
            QString text = status;
            // Explains an empty result: the files may exist in the backup but have been left out
            // by the overwrite rule.
            if (!m_ftpLost && roots > 0 && scan.Skipped > 0)
                text += QStringLiteral("\r\n") + CountPhrase("", "1 file is ", "%u files are ", scan.Skipped)
                    + (S.Overwrite == 1 ? gtx("up to date!") : gtx("already existing!"));
            Ui().InfoBox(text);
        } else {
            TConfirmRequest req;
            req.Mode = 0;
            req.TaskName = m_taskFile;
            req.Source = GetFtpUrl(S.FtpParams);
            req.Dest = destText;
            req.Lines = {SafeFormat(gtx("Mode: %s"), overwriteText), SafeFormat(gtx("Age: %s"), scan.Age.Text),
                         SafeFormat(gtx("Filter: %s"), filterText)};
            req.ShowEmpty = S.EmptyDirs;
            req.Count = scan.Found;
            // The list itself is handed over, and the copy phase goes by the selection stored in
            // its entries.
            restore = Ui().ConfirmFiles(req, *m_list);
            if (!restore)
                status = gtx("Canceled by user");
        }
    } else if (status.isEmpty()) {
        // Nobody can choose in an unattended run, so every entry is selected, including folders
        // and links.
        restore = true;
        for (int i = 0; i < m_list->Count(); ++i)
            m_list->SetSelected(i, true);
    }

    const TToolRunStart start = BeginRun();
    const QString &title = start.Title;
    toolftp::LogSecureState(Log(), S.FtpParams, usedTls);
    const QString fromLine = QStringLiteral("  ") + gtx("From: ") + MakeFtpUrl(S.FtpParams, ftpDir) + u' ' + destLine;
    Log().WriteToLog(1, fromLine);
    Log().AddToMail(fromLine);
    QString selection = QStringLiteral("  ") + gtx("Selection: ") + scan.Age.Text;
    if (m_rFilter.Mode() != fmOff)
        selection += QStringLiteral(" [") + filterText + u']';
    Log().WriteToLog(1, selection);
    const int scanErrors = int(m_scanErrors.size());
    // The errors were collected during the scan and are written only now, below the head of this
    // run.
    for (const QString &e : std::as_const(m_scanErrors))
        Log().WriteErrorToLog(1, u'R', e);

    QString bodyLine;
    TToolRunEnd end;
    end.Closed = false;
    if (!restore) {
        Log().AddToMail(QStringLiteral("  ==> ") + status);
        if (m_ftpLost) {
            Log().WriteErrorToLog(1, u'R', status);
            SetResultCode(4);
        } else {
            Log().WriteToLog(1, QStringLiteral("  ==> ") + status);
            if (scanErrors > 0) {
                SetResultCode(4);
                status = SafeFormat(gtx("%u error(s) during restore"), scanErrors);
            } else if (roots == 0) {
                // no drive folder telling where the files go: nothing was restored of what was
                // asked, which is no success
                SetResultCode(4);
            } else {
                // Reached when nothing matched or the user declined, without scan errors. Both
                // count as a successful run.
                status = gtx("OK");
                errorFlag = false;
            }
        }
        if (m_ftpLost || scanErrors > 0)
            Log().WriteErrorSummary();
    } else if (!S.Origin && !DirectoryExists(S.DestDir) && !ForceDirectories(S.DestDir)) {
        const QString line = QStringLiteral("  *** ") + SafeFormat(gtx("Could not create directory: \"%s\""), S.DestDir);
        if (Interactive)
            Ui().ErrorBox(SafeFormat(gtx("Could not create directory:\r\n\"%s\""), S.DestDir));
        Log().WriteToLog(1, line);
        SetResultCode(2);
        bodyLine = line;
        status = SafeFormat(gtx("Could not create directory: \"%s\""), S.DestDir);
    } else {
        Ui().ShowProgress(title, gtx("Destination"), S.Origin ? gtx("to source directory") : S.DestDir, wait);
        int count = 0, errors = 0;
        // restoreFtpFiles takes the current folder as its root, so the change to the backup
        // directory is part of the connection test.
        if (!toolftp::Reconnect(*Ftp, S.FtpParams) || !Ftp->ChangeToDir(ftpDir)) {
            Ui().CloseProgress();
            status = gtx("Connection to FTP server failed");
            bodyLine = QStringLiteral("  *** ") + status;
            Log().WriteToLog(1, bodyLine);
            Log().AddToMail(bodyLine);
            SetResultCode(3);
        } else {
            try {
                restoreFtpFiles(count, errors);
            } catch (const std::exception &e) {
                status = QString::fromUtf8(e.what());
                if (status.isEmpty())
                    status = gtx("Unknown FTP errror");
                // Marks a run broken off by an exception, as opposed to one with counted errors.
                errors = -1;
            }
            // The mark -1 must stay negative, so scan errors are added only to a real count: 2
            // errors while copying and 3 from the scan give 5.
            errors += errors >= 0 ? scanErrors : 0;
            Ui().SetStatusLine(2, m_ftpLost ? toolftp::ConnectionLostText() : QString());
            restoreEnd(count, errors, errors - scanErrors, 0, status, QString(), wait, status, errorFlag, end);
            bodyLine = end.StatusLine;
            toolftp::Disconnect(*Ftp);
        }
    }
    // Every outcome after BeginRun comes together here, so FinishRun is called once for each run
    // that was begun.
    end.Status = status;
    end.MailLine = bodyLine;
    end.ErrorFlag = errorFlag;
    FinishRun(start, end, Interactive);
    return ToolResultOf(end.StatusCode);
}
