// The verify tool's comparison of zip archives with their reference folders: the archives of
// every folder of the location, or one archive; their entries compared by the queues' threads
// where they are small, else here, with the password questions.
#include "tools/VerifyTool.h"

#include "foundation/AesLib.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "tools/ToolQueue.h"
#include "tools/VerifyShared.h"
#include "transfer/FileErrors.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipThreads.h"
#include "transfer/ZipUtils.h"

#include <QThread>

#include <deque>

using namespace toolfiles;
using namespace verify;

// Compares the entries of zip archives with the files of a reference folder and reports the
// outcomes. The password question comes first, then openZip reads an archive's directory, and
// verifyFolderZips or verifyZipArchive passes the selected entries to a ZipCompares. That hands
// small entries to the queues' threads and the others to compareZipEntry, which can ask for a
// password. m_cryptPwd and m_zipKeyProven are shared along this path: encrypted entries are queued
// only after one of the same archive has compared well. TakeAll must run before the ZipCompares
// goes, or outcomes still waiting are lost.
int TVerifyTool::queryZipPassword(const QString &Folder, const QString &ZipName)
{
    const QList<DirEntry> l = ListFolder(AddPathDelimiter(Folder), ZipName);
    if (l.isEmpty())
        return 3;
    int keyMode = 0;
    // Only the first archive listed is examined; its encryption decides whether a password is
    // asked for, and its key mode then serves the other archives too. A negative key mode is
    // stored as 0.
    if (IsZipEncrypted(AddPathDelimiter(Folder) + l.first().name, keyMode) && m_cryptPwd.isEmpty()) {
        m_keyMode = keyMode < 0 ? 0 : keyMode;
        const int answer = AskArchivePassword(ZipName, Settings.Password, m_cryptPwd);
        if (answer == TToolUi::PwdNoAnswer) {
            Log().WriteErrorToLog(1, u'V', FormatCopyError(ceSevError | ceDecrypt, AddPathDelimiter(Folder) + ZipName),
                                  MissingPasswordText());
            // Both callers just return on 2, so without this count the run could end as a success.
            ++m_different;
            return 2; // 3 means an archive that is not there
        }
        return answer;
    }
    return 1;
}

// On true, Zip holds an archive whose directory has been read. On false, Zip is empty, the error
// is logged and m_different is raised by one.
bool TVerifyTool::openZip(std::unique_ptr<TZipRead> &Zip, const QString &Archive, const QString &ZipName)
{
    // Another archive may have another password, so the proof is not carried over: its first
    // encrypted entry is compared directly again.
    m_zipKeyProven = false;
    try {
        m_zipPwd = m_cryptPwd;
        Zip = std::make_unique<TZipRead>(Archive, m_cryptPwd, m_keyMode, kBufSize);
        // Goes round again only after a decryption error and a newly typed password. The same
        // TZipRead is kept and given the new key; a read directory or an exception ends the loop.
        for (;;) {
            try {
                Zip->ReadDirectory();
                return true;
            } catch (const EZipError &e) {
                // A password stored in the task is not asked for again: if it fails, the archive
                // counts as unreadable.
                if (CopyErrorNumber(e.ZipError) != ceDecrypt || !Settings.Password.isEmpty())
                    throw;
                m_cryptPwd.clear();
                QString pwd;
                // Without a new password the decryption error is thrown on to the outer handler,
                // which logs it like damage to the archive.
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
    // Also drops an archive that was opened but whose directory could not be read, so no caller
    // works with it.
    Zip.reset();
    ++m_different;
    return false;
}

// One entry of a zip archive against its reference file (RefFile empty: none), with the password
// questions, reported.
void TVerifyTool::compareZipEntry(TZipRead &Zip, int Index, const QString &Archive, const QString &RefFile,
                                  int ErrorLevel)
{
    const TPkHeader &h = Zip.Directory().Header(Index);
    QString prompt = gtx("To verify encrypted file:\r\n%s\r\nrequires a password!");
    Outcome outcome = Outcome::Verified;
    quint32 code = 0;
    QString sysText;
    // Each turn ends with an outcome or, after a wrong typed password, starts again with the other
    // prompt.
    for (;;) {
        // Checked before the password step, so nobody is asked about an entry that has nothing to
        // be compared with.
        if (RefFile.isEmpty() || !FileExists(RefFile, true)) {
            ++m_notFound;
            outcome = Outcome::NotFound;
            break;
        }
        const int step = passwordStep(Archive, h.IsEncrypted(), &Zip, prompt);
        if (step != 0) {
            outcome = step == 3 ? Outcome::NoPassword : step == 2 ? Outcome::Canceled : Outcome::Skipped;
            // A skipped entry counts as not found, which keeps the run from ending as a success.
            if (step == 1)
                ++m_notFound;
            break;
        }
        try {
            Zip.CompareToFile(Index, RefFile);
            // Removes the code that an earlier try with a wrong password left, which would
            // otherwise be judged as the result of this one.
            code = 0;
        } catch (const EZipError &e) {
            code = e.ZipError ? e.ZipError : 0x4100;
            sysText = e.SysErrorMsg;
        } catch (const std::exception &) {
            code = 0x4100;
        }
        // Only a typed password gets another try; with one stored in the task the entry is
        // reported as different. Clearing m_cryptPwd leaves passwordStep none to go on with.
        if (CopyErrorNumber(code) == ceDecrypt && h.IsEncrypted() && Settings.Password.isEmpty()) {
            m_cryptPwd.clear();
            prompt = gtx("The password entered for\r\n%s\r\nis invalid! Please try again!");
            continue;
        }
        outcome = code == 0 ? Outcome::Verified : (CopyErrorNumber(code) == ceUserBreak ? Outcome::Canceled : Outcome::Different);
        // From here on Add may queue the encrypted entries of this archive.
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
        // With a single processor thread one queue is used, and the limit in Add falls from 32
        // waiting entries to 16.
        m_queueCount = QThread::idealThreadCount() < 2 ? 1 : 2;
    }
    // Outcomes not yet taken are dropped here without a report.
    ~ZipCompares() { cancelAll(); } // (the workers are waited for as they go)

    // Queues an entry that has a reference name and is either unencrypted or covered by a proven
    // password, provided PrepareCompare returns a worker. Any other entry is compared here, after
    // TakeAll, so that the reports keep the archive's order.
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
                // Bounds the entry data held in memory: with two queues the 33rd waiting entry
                // makes the loop take the oldest one, waiting for it if need be.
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
    // Owns the worker but only borrows the queue, which belongs to the tool and outlives this
    // object. Index and RefFile are kept for the report and for a second comparison.
    struct Queued
    {
        std::unique_ptr<TZipCompareThread> Worker;
        TWorkerQueue *Queue;
        int Index;
        QString RefFile;
    };

    // The entries stay in m_queued, so after a stop takeOne still goes through each of them.
    void cancelAll()
    {
        for (Queued &q : m_queued)
            q.Worker->CancelThread();
    }

    void takeOne()
    {
        // The entry leaves m_queued before the wait, which is why the callback cancels its worker
        // separately from the rest.
        Queued c = std::move(m_queued.front());
        m_queued.pop_front();
        if (!c.Worker->HasReturned())
            WaitForQueued(t.Ui(), *c.Queue, *c.Worker, [&] {
                c.Worker->CancelThread();
                cancelAll();
            }, &t.m_served);
        const TPkHeader &h = m_zip.Directory().Header(c.Index);
        // Add tests only whether there is a reference name, so a file that does not exist shows up
        // here, in the worker's answer.
        if (c.Worker->ReferenceMissing()) {
            ++t.m_notFound;
            t.report(Outcome::NotFound, 0, h.Name, c.RefFile, h.USize, 0, QString(), true, m_level);
            return;
        }
        QString sysText;
        const quint32 code = TZipRead::CompareResult(*c.Worker, h, sysText);
        // The result has been read, so the worker is freed before a second comparison that may
        // wait for a password.
        c.Worker.reset();
        // After a stop no question is asked and the failure is reported as it is.
        if (CopyErrorNumber(code) == ceDecrypt && h.IsEncrypted() && t.Settings.Password.isEmpty()
            && !t.Ui().Stopped()) {
            // a wrong password after all: the entry is compared again here, with the questions
            t.m_zipKeyProven = false;
            t.compareZipEntry(m_zip, c.Index, m_archive, c.RefFile, m_level);
            return;
        }
        const Outcome outcome = code == 0 ? Outcome::Verified
                                          : (CopyErrorNumber(code) == ceUserBreak ? Outcome::Canceled : Outcome::Different);
        t.report(outcome, code, h.Name, c.RefFile, h.USize, 0, sysText, true, m_level);
    }

    TVerifyTool &t;
    // Must outlive this object; both callers declare the archive first, so it is destroyed last.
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
    // Links below the location are not followed, as they could lead out of it or round in a
    // circle; the location itself may be one.
    if (!SubPath.isEmpty() && IsLinkedFolder(bf))
        return;
    Ui().SetPrompt(rf);
    quint32 listError = 0;
    const QList<DirEntry> archives = ListFolder(bf, NewExt(ZipName, QStringLiteral(".zip")), &listError);
    // Listed only if the first listing succeeded, so that listError still holds the first failure
    // when it is tested.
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
            // An archive here stands for its own folder alone, so names with a path are passed
            // over, as countZipEntries does.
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

// One archive may hold a whole tree, so names with a path are accepted here. The selection goes by
// the bare name: Docs\a.txt is selected as a.txt and compared with Docs\a.txt below Reference.
void TVerifyTool::verifyZipArchive(const QString &Folder, const QString &ZipName, const QString &Reference)
{
    m_decryption.reset();
    const QString rb = AddPathDelimiter(Reference);
    if (queryZipPassword(Folder, ZipName) != 1)
        return;
    // No error is lost by this, because queryZipPassword raises a count only when it returns 2,
    // and that has already left the method.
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
        // An empty name makes Add compare directly, where the entry is reported as not found.
        compares.Add(i, refFile);
    }
    // Runs after a stop as well, so entries already queued still get their report.
    compares.TakeAll();
}
