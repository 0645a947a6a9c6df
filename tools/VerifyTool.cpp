#include "tools/VerifyTool.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "tasks/FtpSettings.h"
#include "tools/BackupSource.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "tools/ToolQueue.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/CompareThread.h"
#include "transfer/FileErrors.h"
#include "transfer/GzFormat.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipThreads.h"
#include "transfer/ZipUtils.h"

#include <QThread>

#include <cmath>
#include <deque>

using namespace toolfiles;

namespace {

// FileExists(Path, true) without reading the attributes of the file (links followed as there);
// a path that cannot be looked at so (missing, a link leading nowhere) is asked the usual way.
bool referenceIsFile(const QString &Path)
{
    const bool folder = win::pathIsFolder(LongPath(Path));
    if (win::lastError() == win::ErrorSuccess)
        return !folder;
    return FileExists(Path, true);
}

} // namespace

namespace {

constexpr int kBufSize = 65536;
// Plain copies up to this size are compared by the queues' threads, and this many of them may
// wait per queue: a larger one keeps a worker that reports its progress.
constexpr qint64 kQueuedCompareSize = 1048576;
constexpr int kQueuedCompares = 16;
// Milliseconds between two turns of the window's events while files are compared.
constexpr qint64 kServeInterval = 10;

// A folder below the location, or a file of one.
QString subFolder(const QString &Folder, const QString &Name)
{
    return Folder.isEmpty() ? Name : Folder + u'\\' + Name;
}

QString verifiedText(int n)
{
    return CountPhrase("No files verified", "1 file verified", "%u files verified", n);
}

} // namespace

QString ErrorSummaryText(int NotFound, int Different)
{
    QString s;
    if (NotFound > 0)
        s = CountPhrase("", "1 file not found", "%u files not found", NotFound);
    if (Different > 0)
        s += (s.isEmpty() ? QString() : QStringLiteral(" - ")) + CountPhrase("", "1 error", "%u errors", Different);
    return s;
}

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

void TVerifyTool::LoadTask(const QString &TaskFile, int LogMode)
{
    Settings.LogMode = LogMode;
    LoadVerifyTask(TaskFile, Settings);
}

TBuResult TVerifyTool::Run(bool Interactive, bool Quiet, int WaitTime, QString &Message)
{
    m_cryptPwd.clear();
    if (!Settings.FtpBackup && Settings.Source.isEmpty()) {
        SetResultCode(3); // an unattended run with nothing to verify is no success
        Message = gtx("Please specify the directory to be verified!");
        return brError;
    }
    if (!Settings.Origin && Settings.DestDir.isEmpty()) {
        SetResultCode(3);
        Message = gtx("Please specify the directory used for verification!");
        return brError;
    }
    if (Settings.DateError && AgeModeUsesDate(Settings.AgeMode)) {
        SetResultCode(6);
        Message = gtx("Invalid task configuration");
        return brError;
    }
    if (Settings.FtpBackup) {
        if (!Settings.Origin && !DirectoryExists(RemovePathDelimiter(Settings.DestDir))) {
            SetResultCode(3);
            Message = SafeFormat(gtx("Could not find directory: \"%s\""), Settings.DestDir) + QStringLiteral(" (D)");
            return brError;
        }
        return RunOverFtp(Settings.FtpParams, Interactive, Ftp, [&] {
            TFtpSource source(*Ftp, Settings.FtpParams, Ui());
            return runVerification(source, Interactive, Quiet, 0, QString(), WaitTime);
        }, Message);
    }
    int start = 0;
    const TBuResult r = RunLocalVerification(Interactive, Quiet, Settings.VerifyMode, WaitTime, start);
    if (r == brError) {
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

bool TVerifyTool::selectedName(const QString &Name, qint64 Time) const
{
    return FileAgeMatches(m_age.Mode, Time, m_age.Limit) && m_rFilter.MatchesFilter(Name);
}

void TVerifyTool::logCompareHeader(const QString &What, const QString &With, bool IsZip)
{
    const QString a = QStringLiteral("  ") + gtx("Compare: ") + What;
    const QString b = QStringLiteral("  ") + gtx("With: ") + With;
    Log().AddToMail(a);
    Log().AddToMail(b);
    Log().WriteToLog(1, a);
    Log().WriteToLog(1, b);
    Ui().SetPrompt(QString());
    (void)IsZip;
}

bool TVerifyTool::checkReferenceDir(const QString &Reference)
{
    QString r = Reference;
    if (CheckDestinationAvailable(gtx("Verify files"), r, true) && DirectoryExists(RemovePathDelimiter(r)))
        return true;
    Log().WriteToLog(2, QStringLiteral("      => ") + SafeFormat(gtx("Directory \"%s\" not found!"), Reference));
    ++m_different;
    return false;
}

void TVerifyTool::progress()
{
    Ui().SetStatusLine(1, verifiedText(m_examined));
    Ui().SetStatusLine(2, ErrorSummaryText(m_notFound, m_different));
    Ui().SetProgress(0, m_totalFiles > 0 ? int(std::lround(100.0 / m_totalFiles * m_examined)) : 0);
    // The window is served a few times a frame, not for every file: a look for events costs as
    // much as the comparison of a small file.
    if (!m_served.isValid() || m_served.hasExpired(kServeInterval)) {
        Ui().ProcessEvents();
        m_served.start();
    }
}

int TVerifyTool::passwordStep(const QString &Path, bool Encrypted, TZipRead *Zip, const QString &Prompt)
{
    if (!Encrypted) {
        if (!Zip)
            m_decryption.reset();
        return 0;
    }
    if (m_cryptPwd.isEmpty()) {
        if (!Settings.Password.isEmpty())
            m_cryptPwd = Settings.Password;
        else {
            QString pwd;
            const int answer = Ui().GetPassword(SafeFormat(Prompt, ShortenPath(Path, 50)), Texts().WindowTitle, true, pwd);
            if (answer == TToolUi::PwdNoAnswer)
                return 3;
            if (answer == 2) {
                Ui().Stop();
                return 2;
            }
            if (answer == 0)
                return 1;
            m_cryptPwd = pwd;
            m_decryption.reset();
        }
    }
    if (Zip) {
        if (m_zipPwd != m_cryptPwd || !Zip->Encrypted()) {
            Zip->InitEncryption(m_cryptPwd, m_keyMode);
            m_zipPwd = m_cryptPwd;
            m_zipKeyProven = false;
        }
    } else if (!m_decryption && !m_cryptPwd.isEmpty())
        m_decryption = std::make_unique<TEncryption>(m_cryptPwd.toUtf8(), AesModeForPassword(m_cryptPwd), kBufSize);
    return 0;
}

void TVerifyTool::report(Outcome O, quint32 Code, const QString &Name, const QString &RefFile, qint64 Size,
                         quint32 OpBits, const QString &SysText, bool ZipWalk, int ErrorLevel)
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
        if (ZipWalk) {
            // the reader's detail (a part of the archive that is missing, a system error) goes
            // with the entry's error
            Log().WriteErrorToLog(ErrorLevel, u'V', FormatCopyError(Code, Name), SysText);
            Log().WriteToLog(2, QStringLiteral("      => ") + gtx("Difference to reference file: ") + RefFile
                                    + QStringLiteral(" (D)"));
        } else {
            Log().WriteErrorToLog(1, u'V', FormatCopyError(0x10C | OpBits, Name, QStringLiteral("D")));
            QString line = QStringLiteral("      => ") + FormatCopyError(CopyErrorNumber(Code), QString());
            if (!SysText.isEmpty())
                line += QStringLiteral(" (") + SysText + u')';
            Log().WriteToLog(2, line + QStringLiteral(" - ") + gtx("Reference file: ") + RefFile);
        }
        break;
    case oNotFound:
        Ui().SetPrompt(gtx("not verified - reference file not found"));
        Log().WriteErrorToLog(ErrorLevel, u'V',
                              FormatCopyError(ZipWalk ? 0x420C : (0x20C | OpBits), Name, QStringLiteral("N")));
        Log().WriteToLog(2, QStringLiteral("      => ") + gtx("Reference file not found: ") + RefFile);
        break;
    case oSkipped:
        Ui().SetPrompt(gtx("was skipped"));
        Log().WriteToLog(2, QStringLiteral("      ") + gtx("Skipped: ") + Name);
        break;
    case oNoPassword:
        // an unattended run that cannot decrypt has not verified the file
        ++m_different;
        Ui().SetPrompt(gtx("verification failed"));
        Log().WriteErrorToLog(1, u'V', FormatCopyError(ceSevError | ceDecrypt, Name), MissingPasswordText());
        break;
    case oCanceled:
        break;
    }
    progress();
}

bool TVerifyTool::sourceAlive(TBackupSource &Src, const QString &Folder)
{
    const bool wasLost = Src.Lost();
    if (Src.KeepAlive(Folder))
        return true;
    if (!wasLost) {
        // A lost connection is an error of the run, never a silent end of the walk.
        Log().WriteErrorToLog(1, u'V', toolftp::ConnectionLostText());
        ++m_different;
    }
    return false;
}

int TVerifyTool::countFiles(TBackupSource &Src, const QString &Folder)
{
    TSourceFolder listing;
    QString error;
    if (!Src.List(Folder, listing, error))
        return 0; // the walk reads it again and reports why it cannot
    int n = 0;
    for (const TSourceEntry &f : std::as_const(listing.Files)) {
        if (IsTimeStampFile(f.Name) || IsLinkFile(f.Name))
            continue;
        QString name = f.Name;
        const QString lower = name.toLower();
        if (Settings.UnCompress) {
            for (const char *ext : {".gz", ".gze", ".zip", ".enc"})
                if (lower.endsWith(QLatin1String(ext))) {
                    name.chop(int(qstrlen(ext)));
                    break;
                }
        } else if (lower.endsWith(QLatin1String(".enc")))
            name.chop(4);
        if (m_rFilter.MatchesFilter(name) && m_fFilter.MatchesFilter(name)
            && FileAgeMatches(m_age.Mode, f.UnixTime, m_age.Limit))
            ++n;
    }
    for (const TSourceEntry &d : std::as_const(listing.Dirs)) {
        if (Ui().Stopped())
            break;
        if (!d.Link && !m_masks.IsSecDir(d.Name))
            n += countFiles(Src, subFolder(Folder, d.Name));
    }
    m_listings.insert(Folder, std::move(listing));
    Ui().ProcessEvents();
    return n;
}

void TVerifyTool::verifyFiles(TBackupSource &Src, const QString &Base, const QString &Reference, const QString &Rel)
{
    if (Ui().Stopped() || Src.Lost())
        return;
    const QString folder = subFolder(Base, Rel);
    if (Src.IsLinkedFolder(folder))
        return;
    const QString rf = AddPathDelimiter(AddPathDelimiter(Reference) + (Rel.isEmpty() ? Rel : AddPathDelimiter(Rel)));
    TSourceFolder listing;
    QString listError;
    const auto counted = m_listings.find(folder);
    if (counted != m_listings.end()) {
        listing = std::move(*counted);
        m_listings.erase(counted);
    } else if (!Src.List(folder, listing, listError)) {
        if (!sourceAlive(Src, folder))
            return;
        // a folder that cannot be read is a failed verification, never an empty folder
        ++m_different;
        Log().WriteErrorToLog(1, u'V', listError);
        progress();
        return;
    }
    // a second name of one Windows name cannot be verified: an error, never passed over
    for (const QString &c : std::as_const(listing.Clashes)) {
        ++m_different;
        Log().WriteErrorToLog(1, u'V', NameClashText(Src.FilePath(folder, c)));
    }
    // Plain copies of a folder location are compared by two queues' threads while the next files
    // are looked at; their outcomes are reported in the listing's order, before anything else is
    // logged for the folder, and before its subfolders are walked.
    struct TQueuedCompare
    {
        std::unique_ptr<TCopyThread> Worker;
        TWorkerQueue *Queue;
        QString Shown, RefFile;
        qint64 Size;
    };
    std::unique_ptr<TWorkerQueue> (&queues)[2] = m_queues;
    std::deque<TQueuedCompare> queued; // destroyed (its workers waited for) here, the queues kept
    const int queueCount = !Src.ReadsInParallel() ? 0 : QThread::idealThreadCount() < 2 ? 1 : 2;
    int nextQueue = 0;
    auto takeQueued = [&] {
        TQueuedCompare c = std::move(queued.front());
        queued.pop_front();
        // (one that has already returned is taken without a turn of the window's events:
        // progress() serves them)
        if (!c.Worker->HasReturned())
            WaitForQueued(Ui(), *c.Queue, *c.Worker, [&] {
                c.Worker->CancelThread();
                for (TQueuedCompare &q : queued)
                    q.Worker->CancelThread();
            });
        const quint32 code = c.Worker->ErrorCode();
        const QString sysText = code ? Src.WorkerErrorText(*c.Worker) : QString();
        c.Worker.reset();
        const Outcome outcome = code == 0 ? oVerified : (CopyErrorNumber(code) == ceUserBreak ? oCanceled : oDifferent);
        report(outcome, code, c.Shown, c.RefFile, c.Size, 0, sysText, false, 6);
    };
    auto takeAllQueued = [&] {
        while (!queued.empty())
            takeQueued();
    };
    // the stored form is read from the header where the medium allows it; a server's copy is
    // known by its ending (a zip copy may then be encrypted without telling)
    TStoredFolderNames ownNames(Src, folder, listing, Settings.UnCompress, Settings.UnCompress);
    for (const TSourceEntry &f : std::as_const(listing.Files)) {
        if (Ui().Stopped() || Src.Lost()) {
            takeAllQueued();
            return;
        }
        const QString s = f.Name;
        if (IsLinkFile(s) || IsTimeStampFile(s))
            continue;
        const QString path = Src.FilePath(folder, s);
        // the name in the log: relative to the walked folder
        const QString shown = Src.RelativeText(subFolder(Rel, s));
        qint64 time = f.UnixTime;
        QString n = s;
        bool packed = false, zip = false, encrypted = false;
        const QString lower = s.toLower();
        if (Settings.UnCompress) {
            StoredFile sf;
            if (Src.ReadStoredForm(folder, s, sf)) {
                const TGzFileInfo &info = sf.Info;
                if (sf.Form == StoredForm::Damaged) {
                    // the program's copy by its suffix, but not readable as one
                    if (m_fFilter.MatchesFilter(s)) {
                        takeAllQueued();
                        ++m_examined;
                        report(oDifferent, sf.Error, shown, rf + DelExt(s), f.Size, sf.Error & 0xF000, QString(),
                               false, 6);
                    }
                    continue;
                }
                if (sf.Form == StoredForm::Gzip && IsPlainName(info.Filename)) {
                    n = info.Filename;
                    time = info.UnixTime;
                    encrypted = info.Encrypted;
                    packed = true;
                } else if (sf.Form == StoredForm::ZipCopy && IsPlainName(info.Filename)) {
                    n = info.Filename;
                    time = info.UnixTime;
                    encrypted = info.Encrypted;
                    m_keyMode = info.EncMode > 0 ? info.EncMode : 0;
                    packed = zip = true;
                }
            } else if (lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze"))
                       || lower.endsWith(QLatin1String(".zip"))) {
                packed = true;
                zip = lower.endsWith(QLatin1String(".zip"));
                encrypted = lower.endsWith(QLatin1String(".gze"));
                n = DelExt(s);
            }
        }
        if (!packed) {
            encrypted = lower.endsWith(QLatin1String(".enc")) && !Settings.NoDecrypt;
            n = encrypted ? DelExt(s) : s;
            // (a file stored under a numbered name of its own is compared with its source)
            n = ownNames.OwnNameOf(n, encrypted ? s.mid(n.size()) : QString());
        }
        if (!selectedName(n, time) || !m_fFilter.MatchesFilter(s)) {
            Ui().SetPrompt(rf);
            continue;
        }
        ++m_examined;
        if (!toolftp::IsSafeRemoteName(s) || !toolftp::IsSafeRemoteName(n)) {
            // a name that is no plain file name is compared with nothing
            takeAllQueued();
            Log().WriteErrorToLog(1, u'V', SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), s, Src.FolderPath(folder)));
            ++m_different;
            progress();
            continue;
        }
        QString refFile = rf + n;
        bool refThere = referenceIsFile(refFile);
        if (!refThere && FileExists(rf + s, true)) {
            refFile = rf + s;
            refThere = true;
            packed = zip = false;
        }
        // a small plain copy with its reference there goes to a queue; anything else waits for
        // what the queues hold
        const bool queueable = queueCount > 0 && refThere && !packed && !encrypted && !m_zipEnc && f.Size >= 0
            && f.Size <= kQueuedCompareSize;
        if (!queueable)
            takeAllQueued();
        bool isQueued = false;
        QString prompt = gtx("To verify encrypted file:\r\n%s\r\nrequires a password!");
        Outcome outcome = oVerified;
        quint32 code = 0;
        QString sysText;
        for (bool first = true;; first = false) {
            // (the reference was just looked at for the first try)
            if (first ? !refThere : !FileExists(refFile, true)) {
                ++m_notFound;
                outcome = oNotFound;
                break;
            }
            const bool decrypt = encrypted || m_zipEnc;
            const int step = passwordStep(path, decrypt, nullptr, prompt);
            if (step == 3) {
                outcome = oNoPassword;
                break;
            }
            if (step == 2) {
                outcome = oCanceled;
                break;
            }
            if (step == 1) {
                ++m_notFound;
                outcome = oSkipped;
                break;
            }
            if (!sourceAlive(Src, folder)) {
                outcome = oCanceled;
                break;
            }
            Ui().SetPrompt(path + QStringLiteral(" (") + SizeText(f.Size) + u')');
            if (queueable && !(encrypted || m_zipEnc)) {
                std::unique_ptr<TCopyThread> w = Src.OpenCompare(folder, f, refFile, nullptr, false, false);
                w->SetRunInCallingThread(false);
                if (!queues[nextQueue])
                    queues[nextQueue] = std::make_unique<TWorkerQueue>();
                TWorkerQueue *q = queues[nextQueue].get();
                nextQueue = (nextQueue + 1) % queueCount;
                w->SetQueue(q);
                w->Start();
                queued.push_back({std::move(w), q, shown, refFile, f.Size});
                isQueued = true;
                break;
            }
            auto compare = [&](TEncryption *dec) {
                std::unique_ptr<TCopyThread> w = Src.OpenCompare(folder, f, refFile, dec, packed, zip);
                w->Start();
                bool cancelled = false;
                while (!w->Done()) {
                    // sleeps until the worker reports or ends
                    w->WaitForProgress();
                    Ui().ProcessEvents();
                    if (Ui().Stopped() && !cancelled) {
                        cancelled = true;
                        w->SetPaused(false);
                        w->CancelThread();
                    }
                }
                const quint32 c = w->ErrorCode();
                sysText = c ? Src.WorkerErrorText(*w) : QString();
                return c;
            };
            code = compare(decrypt ? m_decryption.get() : nullptr);
            if (m_zipEnc && !encrypted && CopyErrorNumber(code) == ceDecrypt)
                code = compare(nullptr);
            if (CopyErrorNumber(code) == ceDecrypt && !decrypt && zip && !Src.ReadsHeaders() && !Ui().Stopped()) {
                // a zip copy known by its ending only turned out to be encrypted: it is compared
                // again with the password, as the restore reads it again (no password was tried yet)
                m_zipEnc = true;
                continue;
            }
            if (CopyErrorNumber(code) == ceDecrypt && !Ui().Stopped() && (encrypted || !Src.ReadsHeaders())) {
                m_cryptPwd.clear();
                m_decryption.reset();
                if (!Src.ReadsHeaders())
                    m_zipEnc = true; // a copy of unknown form needs the password
                prompt = gtx("The password entered for\r\n%s\r\nis invalid! Please try again!");
                if (Settings.Password.isEmpty())
                    continue;
            }
            outcome = code == 0 ? oVerified : (CopyErrorNumber(code) == ceUserBreak ? oCanceled : oDifferent);
            break;
        }
        if (isQueued) {
            while (queued.size() > size_t(kQueuedCompares * queueCount))
                takeQueued();
            continue;
        }
        const quint32 op = packed ? 0x3000 : (encrypted ? 0x6000 : 0);
        report(outcome, code, shown, refFile, f.Size, op, sysText, false, 6);
        if (outcome != oCanceled && !sourceAlive(Src, folder)) {
            takeAllQueued();
            return;
        }
    }
    takeAllQueued();
    for (const TSourceEntry &d : std::as_const(listing.Dirs)) {
        if (Ui().Stopped() || Src.Lost())
            return;
        if (d.Link || m_masks.IsSecDir(d.Name))
            continue;
        if (!toolftp::IsSafeRemoteName(d.Name)) {
            Log().WriteErrorToLog(1, u'V', SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), d.Name,
                                                      Src.FolderPath(folder)));
            ++m_different;
            continue;
        }
        verifyFiles(Src, Base, Reference, subFolder(Rel, d.Name));
    }
}

int TVerifyTool::queryZipPassword(const QString &Folder, const QString &ZipName)
{
    const QList<DirEntry> l = ListFolder(AddPathDelimiter(Folder), ZipName);
    if (l.isEmpty())
        return 3;
    int keyMode = 0;
    if (IsZipEncrypted(AddPathDelimiter(Folder) + l.first().name, keyMode) && m_cryptPwd.isEmpty()) {
        m_keyMode = keyMode < 0 ? 0 : keyMode;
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
            Log().WriteErrorToLog(1, u'V', FormatCopyError(ceSevError | ceDecrypt, AddPathDelimiter(Folder) + ZipName),
                                  MissingPasswordText());
            ++m_different;
            return 2; // 3 means an archive that is not there
        }
        return answer;
    }
    return 1;
}

bool TVerifyTool::openZip(std::unique_ptr<TZipRead> &Zip, const QString &Archive, const QString &ZipName)
{
    m_zipKeyProven = false;
    try {
        m_zipPwd = m_cryptPwd;
        Zip = std::make_unique<TZipRead>(Archive, m_cryptPwd, m_keyMode, kBufSize);
        for (;;) {
            try {
                Zip->ReadDirectory();
                return true;
            } catch (const EZipError &e) {
                if (CopyErrorNumber(e.ZipError) != ceDecrypt || !Settings.Password.isEmpty())
                    throw;
                m_cryptPwd.clear();
                QString pwd;
                if (Ui().GetPassword(SafeFormat(gtx("The password entered for\r\n%s\r\nis invalid! Please try again!"),
                                                ZipName),
                                     Texts().WindowTitle, false, pwd)
                    != 1)
                    throw;
                m_cryptPwd = pwd;
                m_zipPwd = m_cryptPwd;
                Zip->InitEncryption(m_cryptPwd, m_keyMode);
            }
        }
    } catch (const EZipError &e) {
        // an archive that cannot be read is a failed verification, never "no files"
        Log().WriteErrorToLog(1, u'V', FormatCopyError(e.ZipError ? e.ZipError : 0x4104, Archive, e.SysErrorMsg));
    } catch (const std::exception &e) {
        Log().WriteErrorToLog(1, u'V', FormatCopyError(0x4104, Archive, QString::fromUtf8(e.what())));
    }
    Zip.reset();
    ++m_different;
    return false;
}

int TVerifyTool::countZipEntries(const QString &Backup, const QString &ZipName, const QString &SubPath)
{
    const QString bf = AddPathDelimiter(SubPath.isEmpty() ? Backup : AddPathDelimiter(Backup) + SubPath);
    if (!SubPath.isEmpty() && IsLinkedFolder(bf))
        return 0;
    int n = 0;
    const QList<DirEntry> entries = ListFolder(bf);
    for (const DirEntry &a : ListFolder(bf, NewExt(ZipName, QStringLiteral(".zip")))) {
        if (a.isDir() || IsTimeStampFile(a.name))
            continue;
        try {
            TZipRead z(bf + a.name, m_cryptPwd, m_keyMode, kBufSize);
            z.ReadDirectory();
            const TZipDirectory &d = z.Directory();
            for (int i = 0; i < d.Count(); ++i) {
                const TPkHeader &h = d.Header(i);
                if (!h.IsDir() && !IsTimeStampFile(h.Name) && !h.Name.contains(u'\\')
                    && selectedName(h.Name, qint64(DosTimeToUnixTime(int(h.TimeStamp)))))
                    ++n;
            }
        } catch (const std::exception &) {
            m_unreadZip = true; // the walk reports it
        }
    }
    for (const DirEntry &d : entries)
        if (d.isDir())
            n += countZipEntries(Backup, ZipName, AddPathDelimiter(SubPath + d.name));
    Ui().ProcessEvents();
    return n;
}

// One entry of a zip archive against its reference file (RefFile empty: none), with the password
// questions, reported.
void TVerifyTool::compareZipEntry(TZipRead &Zip, int Index, const QString &Archive, const QString &RefFile,
                                  int ErrorLevel)
{
    const TPkHeader &h = Zip.Directory().Header(Index);
    QString prompt = gtx("To verify encrypted file:\r\n%s\r\nrequires a password!");
    Outcome outcome = oVerified;
    quint32 code = 0;
    QString sysText;
    for (;;) {
        if (RefFile.isEmpty() || !FileExists(RefFile, true)) {
            ++m_notFound;
            outcome = oNotFound;
            break;
        }
        const int step = passwordStep(Archive, h.IsEncrypted(), &Zip, prompt);
        if (step != 0) {
            outcome = step == 3 ? oNoPassword : step == 2 ? oCanceled : oSkipped;
            if (step == 1)
                ++m_notFound;
            break;
        }
        try {
            Zip.CompareToFile(Index, RefFile);
            code = 0;
        } catch (const EZipError &e) {
            code = e.ZipError ? e.ZipError : 0x4100;
            sysText = e.SysErrorMsg;
        } catch (const std::exception &) {
            code = 0x4100;
        }
        if (CopyErrorNumber(code) == ceDecrypt && h.IsEncrypted() && Settings.Password.isEmpty()) {
            m_cryptPwd.clear();
            prompt = gtx("The password entered for\r\n%s\r\nis invalid! Please try again!");
            continue;
        }
        outcome = code == 0 ? oVerified : (CopyErrorNumber(code) == ceUserBreak ? oCanceled : oDifferent);
        if (h.IsEncrypted() && code == 0)
            m_zipKeyProven = true;
        break;
    }
    report(outcome, code, h.Name, RefFile, h.USize, 0, sysText, true, ErrorLevel);
}

// The entries of one archive compared by two queues' threads while the next ones are read (an
// archive of small files holds thousands of them): each small entry's data is read here and
// compared there with its reference file. Their outcomes are reported in the archive's order;
// an entry compared here (large, without reference, or encrypted before the password proved
// right) waits for those before it.
class TVerifyTool::ZipCompares
{
public:
    ZipCompares(TVerifyTool &Tool, TZipRead &Zip, const QString &Archive, int ErrorLevel)
        : t(Tool), m_zip(Zip), m_archive(Archive), m_level(ErrorLevel)
    {
        m_queueCount = QThread::idealThreadCount() < 2 ? 1 : 2;
    }
    ~ZipCompares() { cancelAll(); } // (the workers are waited for as they go)

    void Add(int Index, const QString &RefFile)
    {
        const TPkHeader &h = m_zip.Directory().Header(Index);
        if (!RefFile.isEmpty() && (!h.IsEncrypted() || (t.m_zipKeyProven && !t.m_cryptPwd.isEmpty()))) {
            std::unique_ptr<TZipCompareThread> w = m_zip.PrepareCompare(Index, RefFile);
            if (w) {
                auto &queue = t.m_queues[m_next];
                if (!queue)
                    queue = std::make_unique<TWorkerQueue>();
                m_next = (m_next + 1) % m_queueCount;
                TZipCompareThread *cw = w.get();
                cw->SetQueue(queue.get());
                cw->Start();
                m_queued.push_back({std::move(w), queue.get(), Index, RefFile});
                while (m_queued.size() > size_t(kQueuedCompares * m_queueCount))
                    takeOne();
                return;
            }
        }
        TakeAll();
        t.compareZipEntry(m_zip, Index, m_archive, RefFile, m_level);
    }

    void TakeAll()
    {
        while (!m_queued.empty())
            takeOne();
    }

private:
    struct Queued
    {
        std::unique_ptr<TZipCompareThread> Worker;
        TWorkerQueue *Queue;
        int Index;
        QString RefFile;
    };

    void cancelAll()
    {
        for (Queued &q : m_queued)
            q.Worker->CancelThread();
    }

    void takeOne()
    {
        Queued c = std::move(m_queued.front());
        m_queued.pop_front();
        if (!c.Worker->HasReturned())
            WaitForQueued(t.Ui(), *c.Queue, *c.Worker, [&] {
                c.Worker->CancelThread();
                cancelAll();
            }, &t.m_served);
        const TPkHeader &h = m_zip.Directory().Header(c.Index);
        if (c.Worker->ReferenceMissing()) {
            ++t.m_notFound;
            t.report(oNotFound, 0, h.Name, c.RefFile, h.USize, 0, QString(), true, m_level);
            return;
        }
        QString sysText;
        const quint32 code = TZipRead::CompareResult(*c.Worker, h, sysText);
        c.Worker.reset();
        if (CopyErrorNumber(code) == ceDecrypt && h.IsEncrypted() && t.Settings.Password.isEmpty()
            && !t.Ui().Stopped()) {
            // a wrong password after all: the entry is compared again here, with the questions
            t.m_zipKeyProven = false;
            t.compareZipEntry(m_zip, c.Index, m_archive, c.RefFile, m_level);
            return;
        }
        const Outcome outcome = code == 0 ? oVerified
                                          : (CopyErrorNumber(code) == ceUserBreak ? oCanceled : oDifferent);
        t.report(outcome, code, h.Name, c.RefFile, h.USize, 0, sysText, true, m_level);
    }

    TVerifyTool &t;
    TZipRead &m_zip;
    QString m_archive;
    int m_level;
    int m_queueCount = 1;
    int m_next = 0;
    std::deque<Queued> m_queued;
};

void TVerifyTool::verifyFolderZips(const QString &Backup, const QString &ZipName, const QString &Reference,
                                   const QString &SubPath)
{
    if (Ui().Stopped())
        return;
    const QString rf = AddPathDelimiter(AddPathDelimiter(Reference) + SubPath);
    const QString bf = AddPathDelimiter(SubPath.isEmpty() ? Backup : AddPathDelimiter(Backup) + SubPath);
    if (!SubPath.isEmpty() && IsLinkedFolder(bf))
        return;
    Ui().SetPrompt(rf);
    quint32 listError = 0;
    const QList<DirEntry> archives = ListFolder(bf, NewExt(ZipName, QStringLiteral(".zip")), &listError);
    const QList<DirEntry> subfolders = listError == 0 ? ListFolder(bf, QStringLiteral("*"), &listError)
                                                      : QList<DirEntry>();
    if (listError != 0) {
        // a folder that cannot be read is a failed verification, never an empty folder
        ++m_different;
        Log().WriteErrorToLog(1, u'V', ListingErrorText(bf, listError));
        progress();
        return;
    }
    for (const DirEntry &a : archives) {
        if (Ui().Stopped())
            return;
        if (a.isDir() || IsTimeStampFile(a.name))
            continue;
        std::unique_ptr<TZipRead> zip;
        if (!openZip(zip, bf + a.name, ZipName))
            return; // this folder's subfolders are passed over as well
        const TZipDirectory &d = zip->Directory();
        ZipCompares compares(*this, *zip, bf + a.name, 6);
        for (int i = 0; i < d.Count() && !Ui().Stopped(); ++i) {
            const TPkHeader &h = d.Header(i);
            if (h.IsDir() || h.Name.contains(u'\\'))
                continue;
            const qint64 time = qint64(DosTimeToUnixTime(int(h.TimeStamp)));
            if (!selectedName(h.Name, time))
                continue;
            ++m_examined;
            const QString refFile = rf + h.Name;
            compares.Add(i, refFile);
        }
        compares.TakeAll();
    }
    for (const DirEntry &d : subfolders) {
        if (Ui().Stopped())
            return;
        if (d.isDir() && !m_masks.IsSecDir(d.name))
            verifyFolderZips(Backup, ZipName, Reference, AddPathDelimiter(SubPath + d.name));
    }
}

void TVerifyTool::verifyZipArchive(const QString &Folder, const QString &ZipName, const QString &Reference)
{
    m_decryption.reset();
    const QString rb = AddPathDelimiter(Reference);
    if (queryZipPassword(Folder, ZipName) != 1)
        return;
    m_examined = m_notFound = m_different = 0;
    std::unique_ptr<TZipRead> zip;
    if (!openZip(zip, AddPathDelimiter(Folder) + ZipName, ZipName))
        return;
    const TZipDirectory &d = zip->Directory();
    m_totalFiles = 0;
    for (int i = 0; i < d.Count(); ++i)
        if (!d.Header(i).IsDir())
            ++m_totalFiles;
    ZipCompares compares(*this, *zip, AddPathDelimiter(Folder) + ZipName, 1);
    for (int i = 0; i < d.Count() && !Ui().Stopped(); ++i) {
        const TPkHeader &h = d.Header(i);
        if (h.IsDir())
            continue;
        const qint64 time = qint64(DosTimeToUnixTime(int(h.TimeStamp)));
        if (!selectedName(ExtractFileName(h.Name), time))
            continue;
        ++m_examined;
        // a name that would leave the reference folder is compared with nothing
        const QString refFile = IsSafeEntryName(h.Name) ? rb + h.Name : QString();
        compares.Add(i, refFile);
    }
    compares.TakeAll();
}

TBuResult TVerifyTool::RunLocalVerification(bool Interactive, bool Quiet, int Mode, int WaitTime, int &StartResult)
{
    TVerifySettings &S = Settings;
    StartResult = 0;
    QString l = S.Source;
    QString label;
    if (FindVolumeByLabel(l, label, Interactive) == 2) {
        StartResult = 1;
        return brError;
    }
    if (!S.Origin && !DirectoryExists(RemovePathDelimiter(S.DestDir))) {
        StartResult = 2;
        return brError;
    }
    QString zipName;
    if (Mode == 0)
        l = AddPathDelimiter(l);
    else {
        zipName = ExtractFileName(l);
        l = ExtractFilePath(l);
    }
    if (!ConnectDestination(gtx("Verify files"), S.Account.UserName, S.Account.Password, Quiet, l)) {
        StartResult = 1;
        return brError;
    }
    if (Mode == 0 ? !DirectoryExists(RemovePathDelimiter(l))
                  : ListFolder(AddPathDelimiter(l), zipName).isEmpty()) {
        StartResult = 1;
        return brError;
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
    m_decryption.reset();
    m_age = ToolAgeLimit(S.AgeMode, S.TimeCount, S.Date, Now());
    const int wait = StatusWait(Interactive, Quiet, WaitTime);
    S.Filter.ApplyTo(m_rFilter);
    m_masks = VerifySecCopyMasks(S.BakSec, S.SyncSec);
    SetExclusionFilter(m_fFilter, m_masks.FileMask);
    m_examined = m_notFound = m_different = 0;
    m_totalFiles = 0;
    m_sawFiles = Mode != 0; // an archive is there (checked before)
    m_zipEnc = false;
    m_lost = false;
    const QString l = Src.FolderPath(QString());
    auto where = [&](const QString &Folder) { return Src.FolderUrl(Folder); };
    const TToolRunStart start = BeginRun();
    Src.LogSecureState(Log(), Src.SecureNow());
    const QString dirLine = QStringLiteral("  ") + gtx("Directory") + QStringLiteral(": ") + where(QString());
    Log().AddToMail(dirLine);
    Log().WriteToLog(1, dirLine);
    QString selection = QStringLiteral("  ") + gtx("Selection: ") + m_age.Text;
    if (m_rFilter.Mode() != fmOff)
        selection += QStringLiteral(" [") + FilterDescription(m_rFilter) + u']';
    Log().WriteToLog(1, selection);
    Ui().ResetStop();
    Ui().ShowProgress(start.Title, gtx("Compare to"), QString(), wait);

    bool found = false;
    auto walkFiles = [&](const QString &base, const QString &reference) {
        logCompareHeader(where(base), reference, false);
        m_totalFiles = countFiles(Src, base);
        if (m_totalFiles > 0 || HoldsFiles(Src, base, [this] { return Ui().Stopped(); }))
            m_sawFiles = true;
        if (m_totalFiles > 0 && checkReferenceDir(reference))
            verifyFiles(Src, base, reference, QString());
        m_listings.clear();
    };
    auto walkFolderZips = [&](const QString &reference) {
        logCompareHeader(S.Source, reference, true);
        if (queryZipPassword(l, ZipName) != 1)
            return;
        m_unreadZip = false;
        m_totalFiles = countZipEntries(l, ZipName, QString());
        // archives that could not be counted (a wrong password for their names, damage) are
        // walked all the same: each is then a failed verification, never "no files"
        if ((m_totalFiles > 0 || m_unreadZip) && checkReferenceDir(reference))
            verifyFolderZips(l, ZipName, reference, QString());
    };
    if (S.Origin) {
        // the location inside a drive folder: its drive letter gives the reference
        const QString reference = Src.DriveTarget(S.DriveId);
        if (!reference.isEmpty()) {
            found = true;
            if (Mode == 0)
                walkFiles(QString(), reference);
            else
                walkFolderZips(AddPathDelimiter(reference));
        } else if (Mode == 0) {
            // drive folders below the location
            TSourceFolder root;
            QString error;
            Src.List(QString(), root, error);
            for (const TSourceEntry &d : std::as_const(root.Dirs)) {
                if (Ui().Stopped() || Src.Lost())
                    break;
                const QChar letter = DriveLetterFromFolder(d.Name, S.DriveId);
                if (!MatchesFileMask(d.Name, S.DriveId) || !letter.isLetter())
                    continue;
                found = true;
                walkFiles(d.Name, QString(letter.toUpper()) + QStringLiteral(":\\"));
            }
        }
    } else {
        found = true;
        if (Mode == 0)
            walkFiles(QString(), S.DestDir);
        else if (Mode == 1)
            walkFolderZips(AddPathDelimiter(S.DestDir));
        else {
            logCompareHeader(S.Source, S.DestDir, true);
            if (checkReferenceDir(S.DestDir))
                verifyZipArchive(l, ZipName, S.DestDir);
        }
    }
    m_lost = Src.Lost();
    Src.Disconnect();

    return finishVerification(start, found, Interactive, wait);
}

TBuResult TVerifyTool::finishVerification(const TToolRunStart &Start, bool Found, bool Interactive, int Wait)
{
    TToolRunEnd end;
    end.StatusCode = 2;
    const QString examinedText = verifiedText(m_examined);
    if (Found && m_notFound + m_different > 0) {
        end.Status = SafeFormat(gtx("%s during verification"),
                                CountPhrase("", "1 error", "%u errors", m_notFound + m_different));
        end.StatusCode = Ui().ShowStatus(tsError, Texts().FinishTitle, examinedText,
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
        end.StatusCode = Ui().ShowStatus(tsError, Texts().FinishTitle, gtx("No files found"), QString(),
                                         0x0000FF, Wait);
        end.Status = gtx("Verification failed") + QStringLiteral(" - ") + gtx("No files found");
        SetResultCode(3);
    } else if (Found) {
        end.StatusCode = Ui().ShowStatus(tsOK, Texts().FinishTitle,
                                         m_examined > 0 ? examinedText : gtx("No files found"),
                                         m_examined > 0 ? gtx("No errors") : QString(), 0x00A07000, Wait);
        end.Status = gtx("OK");
        end.ErrorFlag = false;
    } else {
        const QString none = gtx("No information found concerning with which source the files are to be compared!");
        end.StatusCode = Ui().ShowStatus(tsOK, Texts().FinishTitle, none, QString(), 0x00A07000, Wait);
        end.Status = gtx("Verification failed") + QStringLiteral(" - ") + none;
        SetResultCode(4); // nothing could be verified: never a success
    }
    end.StatusLine = QStringLiteral("  ") + gtx("Status: ") + end.Status + QStringLiteral(" (") + examinedText + u')';
    end.MailLine = end.StatusLine;
    FinishRun(Start, end, Interactive);
    m_decryption.reset();
    return ToolResultOf(end.StatusCode);
}

TToolRunResult RunVerifyTaskFile(const TRunRequest &Request, const TToolRunOptions &Options)
{
    TVerifyTool tool;
    return tool.RunTaskFile(Request, Options);
}
