/*
 * Lists, compares, restores and deletes stored files through one interface, implemented once for a
 * local or network folder and once for an FTP directory. Folders are named by a path relative to
 * the root, with backslashes; the FTP side turns these into slashes. The FTP methods share one
 * connection, its current directory and the flag m_lost, so they enter the folder concerned before
 * they name a file in it. FTP listings must come first: they record the folder times and links
 * that FolderInfo, IsLinkedFolder and RemoveFolder look up later.
 */
#include "tools/BackupSource.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/WholeFiles.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinAttributes.h"
#include "tasks/DerivedNames.h"
#include "tasks/FtpSettings.h"
#include "tools/ToolFtp.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/CompareThread.h"
#include "transfer/ExtFtp.h"
#include "transfer/FtpThreads.h"
#include "transfer/FtpUtils.h"
#include "transfer/ZipUtils.h"
#include "transfer/DecryptThread.h"
#include "transfer/EncFile.h"
#include "transfer/FileErrors.h"
#include "transfer/GUnZipThread.h"
#include "transfer/UnZipThread.h"
#include "platform/WinFile.h"

#include <QBuffer>

using namespace toolfiles;

namespace {

constexpr int kBufSize = 65536;

// A stored file of a local folder this small is restored or compared in the tool's own thread:
// handing it to a worker thread and waiting for its end costs more than the work itself (two
// thread switches per file, each a wait for a core on a busy machine). Its reports still reach
// the tool; it cannot be cancelled midway, which work over within moments does not need. A
// packed file of this size unpacks to 17 MB at the most (deflate expands at most about 1000
// times): a larger one may hold far more, which the user must be able to cancel.
constexpr qint64 kInlineWorkSize = 16384;

// Takes the worker over, sets how it will run and hands it back. A size of 16384 still runs in the
// calling thread, 16385 does not; a negative size counts as unknown and gets a thread.
std::unique_ptr<TCopyThread> inlineIfSmall(std::unique_ptr<TCopyThread> Worker, qint64 StoredSize)
{
    Worker->SetRunInCallingThread(StoredSize >= 0 && StoredSize <= kInlineWorkSize);
    return Worker;
}

QString joinSub(const QString &Sub, QChar Sep)
{
    QString s = Sub;
    s.replace(u'\\', Sep);
    return s;
}

} // namespace

TBackupSource::~TBackupSource() = default;

// Searches depth first and ends at the first file found. False does not prove that the folder is
// empty: it also comes back when a folder cannot be listed or the search was stopped.
bool HoldsFiles(TBackupSource &Src, const QString &Sub, const std::function<bool()> &Stopped)
{
    TSourceFolder listing;
    QString error;
    if (!Src.List(Sub, listing, error))
        return false;
    // Time stamp files do not count, so a folder with nothing else in it holds no files in this
    // sense.
    for (const TSourceEntry &f : std::as_const(listing.Files))
        if (!IsTimeStampFile(f.Name))
            return true;
    // Links are not followed, since they could lead out of the backup or round in a circle.
    // Stopped is asked again before each descent.
    for (const TSourceEntry &d : std::as_const(listing.Dirs))
        if (!d.Link && !Stopped() && HoldsFiles(Src, Sub.isEmpty() ? d.Name : Sub + u'\\' + d.Name, Stopped))
            return true;
    return false;
}

TStoredFolderNames::TStoredFolderNames(TBackupSource &Src, const QString &Sub, const TSourceFolder &Listing, bool Gzip,
                                       bool Zip)
    : m_src(Src), m_sub(Sub), m_listing(Listing), m_gzip(Gzip), m_zip(Zip)
{
}

// Names without a tilde return at once and cost nothing. For the others the free function of the
// same name asks taken() about the forms it considers.
QString TStoredFolderNames::OwnNameOf(const QString &Name, const QString &Storage)
{
    if (!Name.contains(u'~'))
        return Name;
    // Built when the first name with a tilde comes and kept for later ones. The keys are
    // case-folded, because Windows names ignore case.
    if (m_index.isEmpty())
        for (qsizetype i = 0; i < m_listing.Files.size(); ++i)
            m_index.insert(m_listing.Files.at(i).Name.toCaseFolded(), i);
    // Whether the folder holds another file's copy under Form (with the storage suffix): a
    // numbered copy, or a copy of the program's whose header names another file.
    auto taken = [&](const QString &Form) {
        const auto it = m_index.constFind((Form + Storage).toCaseFolded());
        if (it == m_index.constEnd())
            return false;
        QString natural;
        int n = 0;
        // The name alone settles this case. It is tested before the header is read, which on an
        // FTP source means a download.
        if (SplitNumberedName(Form, natural, n))
            return true;
        if (!m_gzip && !m_zip)
            return false;
        const StoredFile other = m_src.ReadRestoreForm(m_sub, m_listing.Files.at(it.value()), m_gzip, m_zip, {});
        QString held = other.Info.Filename;
        held.replace(u'/', u'\\');
        // A copy whose header names Form itself does not count as taken. If Form is "report.txt",
        // a header with "report.txt" gives false and one with "other.txt" gives true; a file that
        // is no copy of the program's gives false as well.
        return (other.Form == StoredForm::Gzip || other.Form == StoredForm::ZipCopy)
               && ExtractFileName(held).compare(Form, Qt::CaseInsensitive) != 0;
    };
    // The leading :: is needed: without it the lookup would find this member function instead of
    // the free one.
    return ::OwnNameOf(Name, taken);
}

// ---- A local or network folder ------------------------------------------------------------------

TLocalSource::TLocalSource(const QString &Folder, bool Attributes)
    : m_root(AddPathDelimiter(Folder)), m_attributes(Attributes)
{
}

// The result always ends with a delimiter, so FilePath can append a name directly. The constructor
// has already given m_root one.
QString TLocalSource::FolderPath(const QString &Sub) const
{
    return Sub.isEmpty() ? m_root : AddPathDelimiter(m_root + Sub);
}

QString TLocalSource::FilePath(const QString &Sub, const QString &Name) const
{
    return FolderPath(Sub) + Name;
}

// The listing is emptied first, so after a failure it holds no entries of an earlier folder.
bool TLocalSource::List(const QString &Sub, TSourceFolder &Folder, QString &Error)
{
    Folder = TSourceFolder();
    quint32 error = 0;
    const QString folder = FolderPath(Sub);
    const QList<DirEntry> entries = ListFolder(folder, QStringLiteral("*"), &error, &Folder.Clashes, m_attributes);
    if (error != 0) {
        Error = ListingErrorText(folder, error);
        return false;
    }
    for (const DirEntry &e : entries) {
        // Whether the entry is a folder alone picks the list. A linked folder lands among the
        // folders with its Link mark set, and walkers such as HoldsFiles must test that mark.
        TSourceEntry s{e.name, e.isLink(), e.attr, e.size, UnixOf(e.writeTime), 0, e.writeTime, true};
        (e.isDir() ? Folder.Dirs : Folder.Files).append(s);
    }
    return true;
}

QString TLocalSource::RootName(const QString &Sub) const
{
    return ShortenPath(RemovePathDelimiter(FolderPath(Sub)), 50);
}

// True means only that Path is a reparse point. Target is empty when its destination could not be
// read, so a caller has to allow for that; on false Target is left as it was.
bool TLocalSource::ReadLink(const QString &Path, QString &Target)
{
    const QString path = LongPath(RemovePathDelimiter(Path));
    if (!IsReparsePoint(path))
        return false;
    if (!win::readSymbolicLink(path, &Target))
        Target.clear();
    return true;
}

bool TLocalSource::Overlaps(const QString &Folder) const
{
    return FoldersOverlap(Folder, m_root);
}

bool TLocalSource::IsLinkedFolder(const QString &Sub) const
{
    // the location the user names is followed (a link is a common way to reach a disk)
    return !Sub.isEmpty() && toolfiles::IsLinkedFolder(FolderPath(Sub));
}

// Always true: a file that cannot be recognised or read is reported through Form, not through the
// result.
bool TLocalSource::ReadStoredForm(const QString &Sub, const QString &Name, StoredFile &Form)
{
    Form = RecogniseStoredFile(FilePath(Sub, Name), true, true);
    return true;
}

// Zip is set from the name even when the result is false. A name with none of the three endings
// gives false without the file being opened.
bool TLocalSource::ReadHeader(const QString &Sub, const QString &Name, TGzFileInfo &Info, bool &Zip)
{
    const QString path = FilePath(Sub, Name);
    const QString lower = Name.toLower();
    Zip = lower.endsWith(QLatin1String(".zip"));
    if (lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze")))
        return GetGzFileInfo(path, Info);
    return Zip && GetZipFileInfo(path, Info) == 0;
}

// The worker takes gzip and zip as two separate flags: a packed zip file gives false and true, a
// packed gzip file true and false.
std::unique_ptr<TCopyThread> TLocalSource::OpenCompare(const QString &Sub, const TSourceEntry &File,
                                                       const QString &RefFile, TEncryption *Decryption, bool Packed,
                                                       bool Zip)
{
    return inlineIfSmall(std::make_unique<TCompareThread>(FilePath(Sub, File.Name), RefFile, Decryption,
                                                          Packed && !Zip, Zip, true, kBufSize),
                         File.Size);
}

QString TLocalSource::WorkerErrorText(TCopyThread &Worker) const
{
    return Worker.SysErrorMsg();
}

bool TLocalSource::Delete(const QString &Sub, const QString &Name, bool ToTrash, QString &Error)
{
    const QString path = FilePath(Sub, Name);
    const quint32 err = ToTrash ? quint32(ShellDeleteFile(0, path, true, true)) : quint32(RemoveFile(path, true));
    if (err != 0)
        Error = SystemErrorText(err);
    return err == 0;
}

// A read-only folder loses that attribute for the attempt and gets it back if the removal fails.
// Only an empty folder is removed; its contents are never touched.
bool TLocalSource::RemoveFolder(const QString &Sub, bool &NotEmpty, QString &Error)
{
    const QString path = RemovePathDelimiter(FolderPath(Sub));
    NotEmpty = false;
    // A link may be a directory entry or a file entry, so both ways are tried. If neither works
    // the code below tries once more and supplies the error text.
    if (toolfiles::IsLinkedFolder(path)) {
        // the link goes, never what it points to
        if (RemoveEmptyDirectory(path) == 0 || RemoveFile(path, true) == 0)
            return true;
    }
    const quint32 a = win::getFileAttributes(path);
    const bool ro = a != win::InvalidFileAttributes && (a & win::FileAttributeReadOnly);
    // The directory bit is masked out as well, because it describes the entry and cannot be set.
    // Attributes 0x11, a read-only directory, become 0.
    if (ro)
        win::setFileAttributes(path, a & ~(win::FileAttributeReadOnly | win::FileAttributeDirectory));
    const int err = RemoveEmptyDirectory(path);
    if (err == 0)
        return true;
    // Puts back the attributes read before, again without the directory bit.
    if (ro)
        win::setFileAttributes(path, a & ~win::FileAttributeDirectory);
    // 145 is the Windows error for a directory that is not empty. NotEmpty lets the caller tell
    // this case from a real failure.
    NotEmpty = err == 145;
    Error = SystemErrorText(quint32(err));
    return false;
}

bool TLocalSource::TrashFolder(const QString &Sub, int &Files, QString &Error)
{
    const QString path = FolderPath(Sub);
    // Counted before the deletion, as nothing is left to count afterwards. A link counts as 0 and
    // is deleted as a single entry, so the files it points to are neither counted nor moved.
    Files = toolfiles::IsLinkedFolder(path) ? 0 : CountDirectoryFiles(RemovePathDelimiter(path), true, QString());
    const HRESULT r = toolfiles::IsLinkedFolder(path) ? ShellDeleteFile(0, RemovePathDelimiter(path), true, true)
                                                      : ShellDeleteDir(0, path, true, true);
    if (r != 0) {
        Error = SystemErrorText(quint32(r));
        // The count was taken in advance, so it is withdrawn when nothing was moved.
        Files = 0;
    }
    return r == 0;
}

// Finds the drive folder within the root path and rebuilds the original path from what follows it.
// If a part yields the letter c and "Users" and "Anna" come after it, the result is C:\Users\Anna.
// A part that matches without yielding a letter is passed over; with no hit the result is empty.
QString TLocalSource::DriveTarget(const QString &DriveId) const
{
    // the first part of the path is the drive itself
    const QStringList parts = RemovePathDelimiter(m_root).split(u'\\');
    for (int i = 1; i < parts.size(); ++i) {
        if (!MatchesFileMask(parts.at(i), DriveId))
            continue;
        const QChar letter = DriveLetterFromFolder(parts.at(i), DriveId);
        if (letter.isLetter())
            return QString(letter.toUpper()) + QStringLiteral(":\\") + parts.mid(i + 1).join(u'\\');
    }
    return QString();
}

// ---- A directory of an FTP server ---------------------------------------------------------------

TFtpSource::TFtpSource(TExtFtp &Ftp, const TFtpParams &Params, TToolUi &Ui)
    : m_ftp(Ftp), m_params(Params), m_ui(Ui), m_root(Ftp.CurrentDir())
{
}

// Root "/data" and Sub "a\b" give "/data/a/b", without a slash at the end. The same text is
// compared with the connection's current directory and is the key in m_dirTimes and m_linkedDirs,
// so its form must stay the same everywhere.
QString TFtpSource::RemoteDir(const QString &Sub) const
{
    return Sub.isEmpty() ? m_root : IncludeTrailingSlash(m_root) + joinSub(Sub, u'/');
}

QString TFtpSource::FolderPath(const QString &Sub) const
{
    return RemoteDir(Sub);
}

QString TFtpSource::FilePath(const QString &Sub, const QString &Name) const
{
    return IncludeTrailingSlash(RemoteDir(Sub)) + Name;
}

QString TFtpSource::RelativeText(const QString &Rel) const
{
    return u'/' + joinSub(Rel, u'/');
}

QString TFtpSource::FolderUrl(const QString &Sub) const
{
    return MakeFtpUrl(m_params, FolderPath(Sub));
}

QString TFtpSource::LocationUrl() const
{
    return GetFtpUrl(m_params);
}

QString TFtpSource::RootName(const QString &Sub) const
{
    return Sub.isEmpty() ? m_params.Directory : ShortenPath(RemovePathDelimiter(FolderPath(Sub)), 50);
}

bool TFtpSource::IsSafeName(const QString &Name) const
{
    return toolftp::IsSafeRemoteName(Name);
}

bool TFtpSource::SecureNow() const
{
    return m_ftp.TlsActive();
}

void TFtpSource::LogSecureState(TToolLog &Log, bool UsedTls) const
{
    toolftp::LogSecureState(Log, m_params, UsedTls);
}

// Sends no command when the connection already stands in the folder, which saves a round trip for
// each file of the same folder.
bool TFtpSource::enter(const QString &Sub)
{
    const QString dir = RemoteDir(Sub);
    return m_ftp.CurrentDir() == dir || m_ftp.ChangeToDir(dir);
}

// Reads files and folders, records the time and link state of each folder, finds out what unclear
// links are, and last removes names that clash. It can leave the connection in another directory
// when it fails.
bool TFtpSource::List(const QString &Sub, TSourceFolder &Folder, QString &Error)
{
    Folder = TSourceFolder();
    if (m_lost || !enter(Sub)) {
        // The error text is fetched before KeepAlive sends further commands. Even if KeepAlive
        // restores the connection this call fails; what it gains is that m_lost is right for the
        // next one.
        Error = m_lost ? toolftp::ConnectionLostText() : m_ftp.GetIndyError();
        if (!m_lost)
            KeepAlive(QString()); // a folder that cannot be entered may be a lost connection
        return false;
    }
    TFileList files;
    TDirectoryList dirs;
    if (!m_ftp.GetFileList(files) || !m_ftp.GetDirList(dirs)) {
        // read again once over a restored connection
        if (!KeepAlive(Sub) || !m_ftp.GetFileList(files) || !m_ftp.GetDirList(dirs)) {
            Error = m_lost ? toolftp::ConnectionLostText() : m_ftp.GetIndyError();
            return false;
        }
    }
    auto entry = [](const TFtpFileInfo &f) {
        return TSourceEntry{f.FFileName, f.FIsLink, 0, f.FSize, toolftp::ListUnixTime(f), toolftp::ListLocalTime(f)};
    };
    // Besides filling the listing this feeds the later lookups by full remote path. The remove
    // matters when a folder is listed again: what was a link before may now be a real folder.
    auto addDir = [&](const TSourceEntry &d) {
        Folder.Dirs.append(d);
        const QString dir = RemoteDir(Sub.isEmpty() ? d.Name : Sub + u'\\' + d.Name);
        m_dirTimes.insert(dir, d.UnixTime);
        if (d.Link)
            m_linkedDirs.insert(dir);
        else
            m_linkedDirs.remove(dir);
    };
    // Links are set aside until both lists are taken over, because testing them moves the
    // connection to another directory.
    QStringList links;
    for (int i = 0; i < files.Count(); ++i) {
        const TSourceEntry e = entry(*files.Objects(i));
        if (e.Link)
            links.append(e.Name);
        else
            Folder.Files.append(e);
    }
    for (int i = 0; i < dirs.Count(); ++i)
        addDir(entry(*dirs.Objects(i)));
    // A link that the listing shows without its target's kind: a folder when it can be entered
    // (a linked folder, as a local one, is never walked), else a file.
    for (const QString &name : std::as_const(links)) {
        const int i = files.IndexOf(name);
        const TSourceEntry e = entry(*files.Objects(i));
        const QString dir = RemoteDir(Sub.isEmpty() ? name : Sub + u'\\' + name);
        if (m_ftp.ChangeToDir(dir)) {
            addDir(e);
            // The test has left the connection inside the link's target. Later commands use bare
            // file names and would act there, so a failed return makes the whole listing fail.
            if (!enter(Sub)) {
                Error = m_ftp.GetIndyError();
                return false;
            }
        } else {
            // Added with Link false, so from here on it is treated like any other file.
            Folder.Files.append(TSourceEntry{e.Name, false, e.Attr, e.Size, e.UnixTime, e.LocalTime});
        }
    }
    // A server keeps names that differ only in case apart; as Windows names the later one is an
    // error, as in a local folder.
    QSet<QString> seen;
    // The set of seen names is shared by both calls below, so a folder is also dropped when a file
    // has its name. Of "Read.txt" and "read.txt" the first listed stays and the second goes to
    // Clashes.
    auto dropClashes = [&](QList<TSourceEntry> &list) {
        for (auto it = list.begin(); it != list.end();) {
            const QString key = it->Name.toCaseFolded();
            if (seen.contains(key)) {
                Folder.Clashes.append(it->Name);
                it = list.erase(it);
            } else {
                seen.insert(key);
                ++it;
            }
        }
    };
    dropClashes(Folder.Files);
    dropClashes(Folder.Dirs);
    return true;
}

// Answers from what List recorded. A folder whose parent was never listed counts as not linked, so
// list the parent before asking or removing.
bool TFtpSource::IsLinkedFolder(const QString &Sub) const
{
    return !Sub.isEmpty() && m_linkedDirs.contains(RemoteDir(Sub));
}

std::unique_ptr<TCopyThread> TFtpSource::OpenCompare(const QString &Sub, const TSourceEntry &File,
                                                     const QString &RefFile, TEncryption *Decryption, bool Packed,
                                                     bool Zip)
{
    enter(Sub);
    // The worker uses the connection through a pointer: m_ftp must outlive it, and no other
    // command may run on it until the worker has ended.
    return std::make_unique<TCompareFtpThread>(&m_ftp, File.Name, RefFile, File.Size, Decryption, Packed,
                                               Packed && Zip, true, kBufSize);
}

QString TFtpSource::WorkerErrorText(TCopyThread &) const
{
    return m_ftp.GetIndyError();
}

// The unnamed flag is the local source's ToTrash. It has no effect here: a file on the server is
// deleted for good.
bool TFtpSource::Delete(const QString &Sub, const QString &Name, bool, QString &Error)
{
    // a file is deleted by name in the folder it was listed in: when that folder cannot be
    // entered, nothing of it is touched
    if (!enter(Sub) || !m_ftp.DeleteFile(Name, true)) {
        Error = m_ftp.GetIndyError();
        return false;
    }
    return true;
}

bool TFtpSource::RemoveFolder(const QString &Sub, bool &NotEmpty, QString &Error)
{
    NotEmpty = false;
    // from the parent: a server may refuse to remove the directory it stands in
    const int cut = int(Sub.lastIndexOf(u'\\'));
    // For "a\b" the parent is "a"; for "a" there is no backslash, cut is -1 and the parent is the
    // root. The root itself is left through "..".
    if (Sub.isEmpty())
        m_ftp.ChangeToDir(IncludeTrailingSlash(m_root) + QStringLiteral(".."));
    else
        enter(cut < 0 ? QString() : Sub.left(cut));
    // a link is removed as a link, never what it points to
    const bool ok = IsLinkedFolder(Sub) ? m_ftp.DeleteFile(RemoteDir(Sub), true) : m_ftp.DeleteDir(RemoteDir(Sub));
    if (!ok) {
        // NotEmpty stays false here even if files are left in the folder; the caller gets only the
        // server's error text.
        Error = m_ftp.GetIndyError();
        return false;
    }
    // Otherwise a real folder created later under this name would be taken for a link and deleted
    // as one.
    m_linkedDirs.remove(RemoteDir(Sub));
    return true;
}

bool TFtpSource::Connect()
{
    if (!toolftp::Reconnect(m_ftp, m_params))
        return false;
    // Read again from the new session, since all remote paths are built on it.
    m_root = m_ftp.CurrentDir();
    return true;
}

void TFtpSource::Disconnect()
{
    toolftp::Disconnect(m_ftp);
}

// m_lost is handed over to be updated, and the other methods test it before they use the
// connection again. Sub is the folder to stand in once the connection is back.
bool TFtpSource::KeepAlive(const QString &Sub)
{
    return toolftp::KeepAlive(m_ftp, RemoteDir(Sub), false, m_lost, m_ui);
}

QString TFtpSource::DriveTarget(const QString &DriveId) const
{
    const QString dir = IncludeLeadingSlash(m_params.Directory);
    return toolftp::PathInDriveFolder(dir, DriveId) ? toolftp::DriveTargetOfPath(dir, DriveId) : QString();
}

// ---- What a restore reads ------------------------------------------------------------------------

namespace {

// What is fetched of a remote file to read its header, so that a scan need not download whole
// copies.
constexpr int kHeadBytes = 4096;

// Takes the first bytes of a download and refuses the rest, which ends the transfer there.
class THeadDevice : public QIODevice
{
public:
    // Unbuffered, so each write reaches writeData at once and Data() is complete at any time.
    explicit THeadDevice(int Max) : m_max(Max) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    const QByteArray &Data() const { return m_data; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // With a limit of 4096, two writes of 3000 bytes store 3000 and then 1096; the next one gets
    // -1. The short count or the -1 is what makes the sender stop.
    qint64 writeData(const char *Data, qint64 Len) override
    {
        const qint64 take = qMin<qint64>(Len, m_max - m_data.size());
        if (take <= 0)
            return -1;
        m_data.append(Data, take);
        return take;
    }

private:
    QByteArray m_data;
    int m_max;
};

bool isGzipName(const QString &Lower)
{
    return Lower.endsWith(QLatin1String(".gz")) || Lower.endsWith(QLatin1String(".gze"));
}

// A Windows file time counts 100 ns steps from 1601, and 11644473600 seconds lie between that and
// 1970. Unix time 0 becomes 116444736000000000.
quint64 fileTimeOfUnix(qint64 Unix)
{
    return quint64((Unix + 11644473600LL) * 10000000LL);
}

// A remote file path split into its directory and name.
void splitRemote(const QString &Path, QString &Dir, QString &Name)
{
    // "/x/a.txt" gives "/x" and "a.txt". For "/a.txt" the slash is at 0 and the directory is "/";
    // a path without a slash gives "/" and the whole text as the name.
    const int cut = int(Path.lastIndexOf(u'/'));
    Dir = cut <= 0 ? QStringLiteral("/") : Path.left(cut);
    Name = Path.mid(cut + 1);
}

} // namespace

StoredFile TLocalSource::ReadRestoreForm(const QString &Sub, const TSourceEntry &File, bool Gzip, bool Zip,
                                         const QStringList &SecNames)
{
    return RecogniseStoredFile(FilePath(Sub, File.Name), Gzip, Zip, SecNames);
}

bool TLocalSource::ReadEncInfo(const QString &Sub, const QString &Name, TGzFileInfo &Info)
{
    return GetEncFileInfo(FilePath(Sub, Name), Info);
}

// Picks the worker by storage form: unzip, gunzip or plain decryption; Zip has no effect unless
// Packed is set. Nothing is reported through the unnamed error parameter, so failures show only
// when the worker runs.
std::unique_ptr<TCopyThread> TLocalSource::OpenRestore(const QString &Path, qint64 Size, const QString &Dest,
                                                       TEncryption *Decryption, bool Packed, bool Zip, QString &)
{
    if (Packed && Zip)
        return inlineIfSmall(std::make_unique<TUnZipThread>(Path, Dest, Decryption, true, kBufSize), Size);
    if (Packed)
        return inlineIfSmall(std::make_unique<TGUnZipThread>(Path, Dest, Decryption, true, kBufSize), Size);
    return inlineIfSmall(std::make_unique<TDecryptThread>(Path, Dest, Decryption, true, kBufSize), Size);
}

bool TLocalSource::ReadSmallFile(const QString &Path, QByteArray &Data, QString &Error)
{
    const int error = ReadWholeFile(LongPath(Path), Data);
    if (error != 0)
        Error = SystemErrorText(quint32(error));
    return error == 0;
}

bool TLocalSource::FolderInfo(const QString &FolderPath, quint32 &Attr, quint64 &Creation, quint64 &Write)
{
    const QString path = LongPath(RemovePathDelimiter(FolderPath));
    win::FileAttributeData d;
    if (!win::getFileAttributesEx(path, &d, false))
        return false;
    // one look gives the attributes and the times
    Attr = d.attributes;
    Creation = d.creationTime;
    Write = d.lastWriteTime;
    return true;
}

int TLocalSource::CopyFolderSecurity(const QString &FolderPath, const QString &Dest)
{
    return ::CopyFileSecurity(LongPath(RemovePathDelimiter(FolderPath)), Dest);
}

// Takes a full remote directory, not a path relative to the root. After a failure it restores the
// connection and tries exactly once more.
bool TFtpSource::enterDir(const QString &Dir)
{
    if (m_lost)
        return false;
    if (m_ftp.CurrentDir() == Dir || m_ftp.ChangeToDir(Dir))
        return true;
    // a directory that cannot be entered may be a lost connection
    return KeepAlive(QString()) && m_ftp.ChangeToDir(Dir);
}

// Fetches up to Bytes bytes from the start of a file. On false, Head may still hold a part of
// them.
bool TFtpSource::readHead(const QString &Sub, const QString &Name, int Bytes, QByteArray &Head)
{
    if (m_lost || !enter(Sub))
        return false;
    THeadDevice head(Bytes);
    const quint32 r = m_ftp.Fill(Name, &head);
    Head = head.Data();
    // A longer file ends in a transfer error, because THeadDevice refuses the rest, so the byte
    // count decides as well. A 10000 byte file fails with 4096 bytes in hand and is fine; a 200
    // byte file is fine with result 0; 150 bytes and an error is a real failure.
    if (r == 0 || Head.size() >= Bytes)
        return true;
    KeepAlive(Sub);
    return false;
}

// The name only selects which header to look for, and the header decides. If none of the branches
// sets a form, the default of StoredFile stays.
StoredFile TFtpSource::ReadRestoreForm(const QString &Sub, const TSourceEntry &File, bool Gzip, bool Zip,
                                       const QStringList &SecNames)
{
    StoredFile r;
    const QString &name = File.Name;
    const QString lower = name.toLower();
    if (Gzip && isGzipName(lower)) {
        QByteArray head;
        if (!readHead(Sub, name, kHeadBytes, head)) {
            // a copy that cannot be read is an error of the scan, never a plain file
            r.Form = StoredForm::Damaged;
            r.Error = ceOpGunzip | ceSevError | ceFtpRead;
            return r;
        }
        QBuffer b(&head);
        b.open(QIODevice::ReadOnly);
        if (ReadGzFileInfo(&b, r.Info)) {
            const QString &h = r.Info.Filename;
            // For "a.txt.gz" the header must name "a.txt" or one of SecNames. Any other gzip file
            // keeps the default form, so it is not unpacked as a copy of the program's.
            if (h.compare(DelExt(name), Qt::CaseInsensitive) == 0
                || (!h.isEmpty() && SecNames.contains(h, Qt::CaseInsensitive)))
                r.Form = StoredForm::Gzip;
        } else {
            r.Form = StoredForm::Damaged;
            r.Error = ceOpGunzip | ceSevError | ceHeader;
        }
    } else if (Zip && lower.endsWith(QLatin1String(".zip"))) {
        // The program's copy is marked in its first local header, as a local one is recognised
        // (its directory, at the end, is read with the whole copy): any other zip file is the
        // user's own and restored as it is.
        QByteArray head;
        if (!readHead(Sub, name, kHeadBytes, head)) {
            r.Form = StoredForm::Damaged;
            r.Error = ceOpUnzip | ceSevError | ceFtpRead;
            return r;
        }
        QBuffer b(&head);
        b.open(QIODevice::ReadOnly);
        TGzFileInfo info;
        const int z = ReadZipCopyHead(&b, info);
        // Results other than 0 and 2 fall through and leave the default form: a valid zip file
        // without the program's mark.
        if (z == 0) {
            r.Form = StoredForm::ZipCopy;
            r.Info = info;
            // Set by hand, because the zip directory with the real entries has not been read.
            r.Info.Count = 1;
        } else if (z == 2) {
            // no local header at its start: a zeroed or emptied copy, not the user's archive
            r.Form = StoredForm::Damaged;
            r.Error = ceOpUnzip | ceSevError | ceZipSignature;
        }
    }
    return r;
}

bool TFtpSource::ReadEncInfo(const QString &Sub, const QString &Name, TGzFileInfo &Info)
{
    QByteArray head;
    if (!readHead(Sub, Name, kHeadBytes, head))
        return false;
    QBuffer b(&head);
    b.open(QIODevice::ReadOnly);
    return ReadEncFileInfo(&b, Info);
}

// Unlike the local version this can return null, with Error set, when the directory cannot be
// entered. The worker is given the bare name, so the connection must stay in that directory until
// it runs.
std::unique_ptr<TCopyThread> TFtpSource::OpenRestore(const QString &Path, qint64 Size, const QString &Dest,
                                                     TEncryption *Decryption, bool Packed, bool Zip, QString &Error)
{
    QString dir, name;
    splitRemote(Path, dir, name);
    if (!enterDir(dir)) {
        Error = m_lost ? toolftp::ConnectionLostText() : m_ftp.GetIndyError();
        return nullptr;
    }
    return std::make_unique<TReadFtpThread>(&m_ftp, name, Dest, Size, Decryption, Packed, Packed && Zip, true,
                                            kBufSize);
}

// Sets the restored file's time from the worker's ModTime, if it is a TReadFtpThread and has one,
// else from Stamp, which is local time and is converted to UTC first. Returns 0, 0x20F if the time
// could not be set, or 0x206 if the archive attribute could not be cleared.
quint32 TFtpSource::FinishRestore(TCopyThread &Worker, const QString &Dest, TDateTime Stamp, bool ResetArchive)
{
    const auto *w = dynamic_cast<TReadFtpThread *>(&Worker);
    const quint32 modTime = w ? w->ModTime() : 0;
    const qint64 t = modTime != 0 ? qint64(modTime) : DateTimeToUnixTime(LocalToUtc(Stamp));
    if (SetFileWriteTimeLocal(Dest, FileTimeToLocalFileTime(UnixTimeToFileTime(quint32(t))), false) != 0)
        return 0x20F;
    if (ResetArchive) {
        const quint32 attr = FileGetAttr(Dest, false);
        if (attr == win::InvalidFileAttributes || FileSetAttr(Dest, attr & ~win::FileAttributeArchive, false) != 0)
            return 0x206;
    }
    return 0;
}

bool TFtpSource::ReadSmallFile(const QString &Path, QByteArray &Data, QString &Error)
{
    QString dir, name;
    splitRemote(Path, dir, name);
    // The buffer writes straight into Data. After a transfer that broke off it may hold part of
    // the file, so use it only when the result is true.
    Data.clear();
    QBuffer buffer(&Data);
    buffer.open(QIODevice::ReadWrite);
    if (!enterDir(dir) || m_ftp.Fill(name, &buffer) != 0) {
        Error = m_lost ? toolftp::ConnectionLostText() : m_ftp.GetIndyError();
        return false;
    }
    return true;
}

// Needs the full path exactly as RemoteDir forms it, and works only for folders already seen by
// List. The listing supplies just one time, so attributes and creation time are returned as 0.
bool TFtpSource::FolderInfo(const QString &FolderPath, quint32 &Attr, quint64 &Creation, quint64 &Write)
{
    const auto it = m_dirTimes.constFind(FolderPath);
    if (it == m_dirTimes.constEnd())
        return false;
    Attr = 0;
    Creation = 0;
    Write = fileTimeOfUnix(it.value());
    return true;
}
