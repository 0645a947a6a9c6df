// The verify tool's comparison of separately stored files (plain, gzip, zip and encrypted copies)
// with their reference files, folder by folder: each file's stored form read, its reference
// found, and the comparison made here or, for a small plain copy, by a queue's thread.
#include "tools/VerifyTool.h"

#include "foundation/AesLib.h"
#include "platform/FoldCase.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "tools/ToolFtp.h"
#include "tools/ToolQueue.h"
#include "tools/VerifyShared.h"
#include "transfer/CopyThread.h"
#include "transfer/FileErrors.h"

#include <QThread>

#include <deque>

using namespace toolfiles;
using namespace verify;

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

// The kinds of the entries of a reference folder, from one listing of it made when its first
// reference is looked for: the references of a folder's files are found there instead of each by
// its whole path, and a plain file is known as one by the folder's listing alone (no look at the
// file). What the listing cannot answer is asked by the path, as before: a name it does not
// hold, a link (followed there), a folder that could not be read or that holds names clashing
// by case.
class TVerifyTool::ReferenceKinds
{
public:
    explicit ReferenceKinds(const QString &Folder) : m_folder(Folder) {}

    // FileExists(Folder + Name, true).
    bool IsFile(const QString &Name)
    {
        if (!m_read)
            read();
        if (!m_kinds.isEmpty() && !Name.contains(u'\\') && !Name.contains(u'/')) {
            const auto it = m_kinds.constFind(win::foldedName(Name));
            if (it != m_kinds.constEnd() && !(it->attr & win::FileAttributeReparsePoint))
                return !(it->attr & win::FileAttributeDirectory);
        }
        return referenceIsFile(m_folder + Name);
    }

private:
    void read()
    {
        m_read = true;
        if (!ListFolderByFoldedName(m_folder, m_kinds, false, true))
            m_kinds.clear();
    }

    const QString m_folder;
    bool m_read = false;
    QHash<QString, DirEntry> m_kinds; // by the case-folded name
};

// Plain copies of a folder location compared by two queues' threads while the walk looks at the
// next files, in this folder and in the next ones: the queues do not run dry at the end of each
// folder. Their outcomes are reported in the walk's order, before anything else is logged (the
// walk takes them all first). The queues are the tool's, kept for the whole walk; the workers
// still queued are waited for when this goes.
class TVerifyTool::FileCompares
{
public:
    FileCompares(TVerifyTool &Tool, TBackupSource &Src) : t(Tool), m_src(Src)
    {
        m_queueCount = !Src.ReadsInParallel() ? 0 : QThread::idealThreadCount() < 2 ? 1 : 2;
    }

    bool HasQueues() const { return m_queueCount > 0; }

    void Add(std::unique_ptr<TCopyThread> W, const QString &Shown, const QString &RefFile, qint64 Size)
    {
        W->SetRunInCallingThread(false);
        auto &queue = t.m_queues[m_next];
        if (!queue)
            queue = std::make_unique<TWorkerQueue>();
        m_next = (m_next + 1) % m_queueCount;
        W->SetQueue(queue.get());
        W->Start();
        m_queued.push_back({std::move(W), queue.get(), Shown, RefFile, Size});
        if (m_queued.size() > size_t(kQueuedFileCompares * m_queueCount))
            takeOldest(m_queued.size() - size_t(kQueuedFileCompares * m_queueCount / 2));
    }

    void TakeAll()
    {
        while (!m_queued.empty())
            takeOne();
    }

private:
    struct Queued
    {
        std::unique_ptr<TCopyThread> Worker;
        TWorkerQueue *Queue;
        QString Shown, RefFile;
        qint64 Size;
    };

    // Takes the Count oldest comparisons, waiting only for the last of them in each queue.
    void takeOldest(size_t Count)
    {
        WaitForOldestQueued(m_queued, Count, [&](Queued &c) { waitFor(c); });
        while (Count-- > 0)
            takeOne();
    }

    void waitFor(Queued &c)
    {
        // (one that has already returned is taken without a turn of the window's events:
        // progress() serves them)
        if (!c.Worker->HasReturned())
            WaitForQueued(t.Ui(), *c.Queue, *c.Worker, [&] {
                for (Queued &q : m_queued)
                    q.Worker->CancelThread();
            });
    }

    void takeOne()
    {
        waitFor(m_queued.front());
        Queued c = std::move(m_queued.front());
        m_queued.pop_front();
        const quint32 code = c.Worker->ErrorCode();
        const QString sysText = code ? m_src.WorkerErrorText(*c.Worker) : QString();
        c.Worker.reset();
        const Outcome outcome = code == 0 ? Outcome::Verified
                                          : (CopyErrorNumber(code) == ceUserBreak ? Outcome::Canceled : Outcome::Different);
        t.report(outcome, code, c.Shown, c.RefFile, c.Size, 0, sysText, false, 6);
    }

    TVerifyTool &t;
    TBackupSource &m_src;
    int m_queueCount = 0;
    int m_next = 0;
    std::deque<Queued> m_queued;
};

void TVerifyTool::walkFolders(TBackupSource &Src, const QString &Base, const QString &Reference)
{
    FileCompares compares(*this, Src);
    verifyFiles(Src, compares, Base, Reference, QString());
    compares.TakeAll();
}

void TVerifyTool::verifyFiles(TBackupSource &Src, FileCompares &Compares, const QString &Base,
                              const QString &Reference, const QString &Rel)
{
    if (Ui().Stopped() || Src.Lost())
        return;
    const QString folder = subFolder(Base, Rel);
    if (Src.IsLinkedFolder(folder))
        return;
    const QString rf = AddPathDelimiter(AddPathDelimiter(Reference) + (Rel.isEmpty() ? Rel : AddPathDelimiter(Rel)));
    TSourceFolder listing;
    if (!folderListing(Src, Compares, folder, listing))
        return;
    // a second name of one Windows name cannot be verified: an error, never passed over
    if (!listing.Clashes.isEmpty())
        Compares.TakeAll();
    for (const QString &c : std::as_const(listing.Clashes)) {
        ++m_different;
        Log().WriteErrorToLog(1, u'V', NameClashText(Src.FilePath(folder, c)));
    }
    if (!verifyFolderFiles(Src, Compares, folder, Rel, rf, listing))
        return;
    for (const TSourceEntry &d : std::as_const(listing.Dirs)) {
        if (Ui().Stopped() || Src.Lost())
            return;
        if (d.Link || m_masks.IsSecDir(d.Name))
            continue;
        if (!toolftp::IsSafeRemoteName(d.Name)) {
            Compares.TakeAll();
            Log().WriteErrorToLog(1, u'V', SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), d.Name,
                                                      Src.FolderPath(folder)));
            ++m_different;
            continue;
        }
        verifyFiles(Src, Compares, Base, Reference, subFolder(Rel, d.Name));
    }
}

bool TVerifyTool::folderListing(TBackupSource &Src, FileCompares &Compares, const QString &Folder,
                                TSourceFolder &Listing)
{
    const auto counted = m_listings.find(Folder);
    if (counted != m_listings.end()) {
        Listing = std::move(*counted);
        m_listings.erase(counted);
        return true;
    }
    QString listError;
    if (Src.List(Folder, Listing, listError))
        return true;
    Compares.TakeAll();
    if (!sourceAlive(Src, Folder))
        return false;
    // a folder that cannot be read is a failed verification, never an empty folder
    ++m_different;
    Log().WriteErrorToLog(1, u'V', listError);
    progress();
    return false;
}

bool TVerifyTool::verifyFolderFiles(TBackupSource &Src, FileCompares &Compares, const QString &Folder,
                                    const QString &Rel, const QString &Rf, const TSourceFolder &Listing)
{
    // the stored form is read from the header where the medium allows it; a server's copy is
    // known by its ending (a zip copy may then be encrypted without telling)
    TStoredFolderNames ownNames(Src, Folder, Listing, Settings.UnCompress, Settings.UnCompress);
    ReferenceKinds references(Rf);
    for (const TSourceEntry &f : std::as_const(Listing.Files)) {
        if (Ui().Stopped() || Src.Lost()) {
            Compares.TakeAll();
            return false;
        }
        if (IsLinkFile(f.Name) || IsTimeStampFile(f.Name))
            continue;
        if (!verifyStoredFile(Src, Compares, ownNames, references, Folder, Rel, Rf, f))
            return false;
    }
    return true;
}

bool TVerifyTool::verifyStoredFile(TBackupSource &Src, FileCompares &Compares, TStoredFolderNames &OwnNames,
                                   ReferenceKinds &References, const QString &Folder, const QString &Rel,
                                   const QString &Rf, const TSourceEntry &F)
{
    const QString &s = F.Name;
    FileToVerify v;
    v.Path = Src.FilePath(Folder, s);
    v.Shown = Src.RelativeText(subFolder(Rel, s));
    if (!readStoredFile(Src, OwnNames, Folder, F, v)) {
        if (m_fFilter.MatchesFilter(s)) {
            Compares.TakeAll();
            ++m_examined;
            report(Outcome::Different, v.Damaged, v.Shown, Rf + DelExt(s), F.Size, v.Damaged & 0xF000, QString(), false, 6);
        }
        return true;
    }
    if (!selectedName(v.Name, v.Time) || !m_fFilter.MatchesFilter(s)) {
        if (displayDue())
            Ui().SetPrompt(Rf);
        return true;
    }
    ++m_examined;
    if (!toolftp::IsSafeRemoteName(s) || (v.Name != s && !toolftp::IsSafeRemoteName(v.Name))) {
        // a name that is no plain file name is compared with nothing
        Compares.TakeAll();
        Log().WriteErrorToLog(1, u'V', SafeFormat(gtx("Invalid file name \"%s\" in \"%s\""), s, Src.FolderPath(Folder)));
        ++m_different;
        progress();
        return true;
    }
    findReference(References, Rf, F, v);
    // a small plain copy with its reference there goes to a queue; anything else waits for what
    // the queues hold
    const bool queueable = Compares.HasQueues() && v.RefThere && !v.Packed && !v.Encrypted && !m_zipEnc
        && F.Size >= 0 && F.Size <= kQueuedCompareSize;
    if (!queueable)
        Compares.TakeAll();
    const FileResult r = compareStoredFile(Src, Compares, Folder, F, v, queueable);
    if (r.Queued)
        return true;
    const quint32 op = v.Packed ? 0x3000 : (v.Encrypted ? 0x6000 : 0);
    report(r.O, r.Code, v.Shown, v.RefFile, F.Size, op, r.SysText, false, 6);
    if (r.O != Outcome::Canceled && !sourceAlive(Src, Folder)) {
        Compares.TakeAll();
        return false;
    }
    return true;
}

bool TVerifyTool::readStoredFile(TBackupSource &Src, TStoredFolderNames &OwnNames, const QString &Folder,
                                 const TSourceEntry &F, FileToVerify &V)
{
    const QString &s = F.Name;
    V.Time = F.UnixTime;
    V.Name = s;
    const QString lower = s.toLower();
    // (only a name with such an ending can be a gzip or zip copy)
    const bool packedName = lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze"))
                            || lower.endsWith(QLatin1String(".zip"));
    if (Settings.UnCompress && packedName) {
        StoredFile sf;
        if (Src.ReadStoredForm(Folder, s, sf)) {
            const TGzFileInfo &info = sf.Info;
            if (sf.Form == StoredForm::Damaged) {
                // the program's copy by its suffix, but not readable as one
                V.Damaged = sf.Error;
                return false;
            }
            if ((sf.Form == StoredForm::Gzip || sf.Form == StoredForm::ZipCopy) && IsPlainName(info.Filename)) {
                V.Name = info.Filename;
                V.Time = info.UnixTime;
                V.Encrypted = info.Encrypted;
                V.Packed = true;
                V.Zip = sf.Form == StoredForm::ZipCopy;
                if (V.Zip)
                    m_keyMode = info.EncMode > 0 ? info.EncMode : 0;
            }
        } else {
            V.Packed = true;
            V.Zip = lower.endsWith(QLatin1String(".zip"));
            V.Encrypted = lower.endsWith(QLatin1String(".gze"));
            V.Name = DelExt(s);
        }
    }
    if (!V.Packed) {
        V.Encrypted = lower.endsWith(QLatin1String(".enc")) && !Settings.NoDecrypt;
        const QString n = V.Encrypted ? DelExt(s) : s;
        // (a file stored under a numbered name of its own is compared with its source)
        V.Name = OwnNames.OwnNameOf(n, V.Encrypted ? s.mid(n.size()) : QString());
    }
    return true;
}

void TVerifyTool::findReference(ReferenceKinds &References, const QString &Rf, const TSourceEntry &F,
                                FileToVerify &V)
{
    V.RefFile = Rf + V.Name;
    V.RefThere = References.IsFile(V.Name);
    if (!V.RefThere && References.IsFile(F.Name)) {
        V.RefFile = Rf + F.Name;
        V.RefThere = true;
        V.Packed = V.Zip = false;
    }
}

TVerifyTool::FileResult TVerifyTool::compareStoredFile(TBackupSource &Src, FileCompares &Compares,
                                                       const QString &Folder, const TSourceEntry &F,
                                                       const FileToVerify &V, bool Queueable)
{
    QString prompt; // the question for a password, made when one is asked for
    FileResult r;
    for (bool first = true;; first = false) {
        // (the reference was just looked at for the first try)
        if (first ? !V.RefThere : !FileExists(V.RefFile, true)) {
            ++m_notFound;
            r.O = Outcome::NotFound;
            return r;
        }
        const bool decrypt = V.Encrypted || m_zipEnc;
        if (decrypt && prompt.isEmpty())
            prompt = gtx("To verify encrypted file:\r\n%s\r\nrequires a password!");
        const int step = passwordStep(V.Path, decrypt, nullptr, prompt);
        if (step != 0) {
            r.O = step == 3 ? Outcome::NoPassword : step == 2 ? Outcome::Canceled : Outcome::Skipped;
            if (step == 1)
                ++m_notFound;
            return r;
        }
        if (!sourceAlive(Src, Folder)) {
            r.O = Outcome::Canceled;
            return r;
        }
        // (a small file handed to a queue is named in the window only when the display is due)
        if (!(Queueable && !decrypt) || displayDue())
            Ui().SetPrompt(V.Path + QStringLiteral(" (") + SizeText(F.Size) + u')');
        if (Queueable && !decrypt) {
            Compares.Add(Src.OpenCompare(Folder, F, V.RefFile, nullptr, false, false), V.Shown, V.RefFile, F.Size);
            r.Queued = true;
            return r;
        }
        r.Code = compareNow(Src, Folder, F, V, decrypt ? m_decryption.get() : nullptr, r.SysText);
        if (m_zipEnc && !V.Encrypted && CopyErrorNumber(r.Code) == ceDecrypt)
            r.Code = compareNow(Src, Folder, F, V, nullptr, r.SysText);
        if (CopyErrorNumber(r.Code) == ceDecrypt && !decrypt && V.Zip && !Src.ReadsHeaders() && !Ui().Stopped()) {
            // a zip copy known by its ending only turned out to be encrypted: it is compared
            // again with the password, as the restore reads it again (no password was tried yet)
            m_zipEnc = true;
            continue;
        }
        if (CopyErrorNumber(r.Code) == ceDecrypt && !Ui().Stopped() && (V.Encrypted || !Src.ReadsHeaders())) {
            m_cryptPwd.clear();
            m_decryption.reset();
            if (!Src.ReadsHeaders())
                m_zipEnc = true; // a copy of unknown form needs the password
            prompt = gtx("The password entered for\r\n%s\r\nis invalid! Please try again!");
            if (Settings.Password.isEmpty())
                continue;
        }
        r.O = r.Code == 0 ? Outcome::Verified : (CopyErrorNumber(r.Code) == ceUserBreak ? Outcome::Canceled : Outcome::Different);
        return r;
    }
}

quint32 TVerifyTool::compareNow(TBackupSource &Src, const QString &Folder, const TSourceEntry &F,
                                const FileToVerify &V, TEncryption *Decryption, QString &SysText)
{
    std::unique_ptr<TCopyThread> w = Src.OpenCompare(Folder, F, V.RefFile, Decryption, V.Packed, V.Zip);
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
    SysText = c ? Src.WorkerErrorText(*w) : QString();
    return c;
}
