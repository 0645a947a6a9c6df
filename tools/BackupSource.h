// Where the restore, verify and clean-up tools read a backup from: a local or network folder, or a
// directory of an FTP server. The tools walk one of these the same way; what differs is the
// medium (a server cannot read a gzip header without a download, a connection can be lost).
#pragma once

#include "foundation/FormatSettings.h"
#include "tools/ToolFiles.h"
#include "transfer/FtpParams.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>

class TCopyThread;
class TEncryption;
class TExtFtp;
class TToolLog;
class TToolUi;

// One entry of a folder of a backup.
struct TSourceEntry
{
    QString Name;
    bool Link = false;        // a junction or symbolic link (local folders)
    quint32 Attr = 0;         // the attributes (local folders; see TLocalSource for what they hold)
    qint64 Size = 0;
    qint64 UnixTime = 0;      // last write, seconds since 1970
    TDateTime LocalTime = 0;  // the same as local time, for the lists (see ListTime)
    // A local folder's listing gives the last write as a FILETIME instead of LocalTime: the local
    // time is worked out only for an entry that goes on a list, not for every entry walked.
    quint64 WriteTime = 0;
    bool ByWriteTime = false;
    // The last write as local time, for the lists.
    TDateTime ListTime() const { return ByWriteTime ? toolfiles::LocalOf(WriteTime) : LocalTime; }
};

// The files and subfolders of one folder.
struct TSourceFolder
{
    QList<TSourceEntry> Files;
    QList<TSourceEntry> Dirs;
    // Names that differ only in case from an earlier file or folder of the listing: they are not
    // in the lists above (they cannot be told apart as Windows names) and are reported as errors.
    QStringList Clashes;
};

// A folder of the backup is named by its path below the location, its parts joined by "\"
// (empty: the location itself).
class TBackupSource
{
public:
    virtual ~TBackupSource();

    // ---- what the medium is ----
    // The separator of its paths: "\" in a folder, "/" on a server.
    virtual QChar Separator() const = 0;
    // A path below a walked folder (parts joined by "\") as the log shows it: "sub\a.txt" in a
    // folder, "/sub/a.txt" on a server.
    virtual QString RelativeText(const QString &Rel) const = 0;
    // A folder as the log names it: its path, on a server its URL.
    virtual QString FolderUrl(const QString &Sub) const = 0;
    // The location as the task names it: the folder, on a server the URL of the task's directory.
    virtual QString LocationUrl() const = 0;
    // A folder as the root line of a list shows it: its path cut to 50 characters; on a server the
    // location itself goes by the directory the task names.
    virtual QString RootName(const QString &Sub) const = 0;
    // A listed name may become a file name of a local folder: a server may list names that would
    // lead out of it ("..", "a/b"), a folder lists none.
    virtual bool IsSafeName(const QString &Name) const = 0;
    // Links are kept as links, which a restore can make again; a server's listing shows a link
    // but not where it leads.
    virtual bool KeepsLinks() const = 0;
    // Path (as FilePath gave it) is a link kept as a link: Target is where it leads (empty when
    // that cannot be read). False for anything else.
    virtual bool ReadLink(const QString &Path, QString &Target) = 0;
    // A stored file brings its properties along to a restored copy (creation time, attributes,
    // permissions, summaries, streams); a server's copy brings none and takes its time and
    // archive attribute when it is finished (FinishRestore).
    virtual bool CarriesProperties() const = 0;
    // Several files may be read at once; a server's one connection reads one after the other.
    virtual bool ReadsInParallel() const = 0;
    // A stored file can be opened where it lies (to look at it before a restore).
    virtual bool OpensInPlace() const = 0;
    // The location and Folder lie in one another on the disk (a server lies on none).
    virtual bool Overlaps(const QString &Folder) const = 0;
    // The connection is secured by TLS now (a folder has no connection).
    virtual bool SecureNow() const = 0;
    // The run's log line about the connection's security: whether the TLS the task asks for was
    // used (UsedTls). Nothing for a folder, or a task that asks for none.
    virtual void LogSecureState(TToolLog &Log, bool UsedTls) const = 0;

    // ---- reading and changing it ----
    // The folder or file as the log and the progress window show it: "E:\Bak\sub\" and
    // "E:\Bak\sub\a.txt", or "/bak/sub" and "/bak/sub/a.txt".
    virtual QString FolderPath(const QString &Sub) const = 0;
    virtual QString FilePath(const QString &Sub, const QString &Name) const = 0;
    // list: the entries of a folder (on a server it becomes the current directory). False when it
    // cannot be read or entered: Error says why.
    virtual bool List(const QString &Sub, TSourceFolder &Folder, QString &Error) = 0;
    // The folder is a link: it is never walked. The location itself (Sub empty) never is one.
    virtual bool IsLinkedFolder(const QString &Sub) const = 0;
    // How a stored file is kept, read from its header. False when the medium cannot read a header
    // without a download: the caller goes by the file's ending.
    virtual bool ReadStoredForm(const QString &Sub, const QString &Name, toolfiles::StoredFile &Form) = 0;
    // The medium reads a copy's header without a download.
    virtual bool ReadsHeaders() const = 0;
    // The header facts of a gzip or zip file whatever it holds (Zip: it is a zip file). False
    // when it has none that can be read, or the medium cannot read headers.
    virtual bool ReadHeader(const QString &Sub, const QString &Name, TGzFileInfo &Info, bool &Zip) = 0;
    // open for compare: a worker (not started) that compares the stored file with a local file.
    // Packed: a gzip or zip copy (Zip: the zip one).
    virtual std::unique_ptr<TCopyThread> OpenCompare(const QString &Sub, const TSourceEntry &File,
                                                     const QString &RefFile, TEncryption *Decryption, bool Packed,
                                                     bool Zip) = 0;
    // The detail text of a worker that failed.
    virtual QString WorkerErrorText(TCopyThread &Worker) const = 0;
    // delete: a file of a folder. False with the error text.
    virtual bool Delete(const QString &Sub, const QString &Name, bool ToTrash, QString &Error) = 0;
    // Removes an empty folder (a link: the link, never what it points to). False with the error
    // text; NotEmpty: the folder still holds something.
    virtual bool RemoveFolder(const QString &Sub, bool &NotEmpty, QString &Error) = 0;
    // The medium has a trash (the user's Recycle Bin): files and folders can be moved there.
    virtual bool HasTrash() const = 0;
    // Moves a folder with its files into the trash; Files: how many files it held.
    virtual bool TrashFolder(const QString &Sub, int &Files, QString &Error) = 0;
    // connect: connects again for the phase after the confirmation (the scan's connection is
    // closed before it). False when that fails.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    // The connection is alive, or restored standing in Sub. A connection that cannot be restored
    // is lost for the rest of the run: the progress window says so and the run is stopped.
    virtual bool KeepAlive(const QString &Sub) = 0;
    virtual bool Lost() const = 0;
    // The drive folder the location lies in gives the origin of its files: "C:\Data" for
    // ".../DrvC/Data" with the drive id "Drv?". Empty when it lies in none.
    virtual QString DriveTarget(const QString &DriveId) const = 0;

    // ---- what a restore reads ----
    // How a stored file is kept, as a restore reads it (toolfiles::RecogniseStoredFile): a gzip
    // copy (Gzip) by its header, a single-file zip copy (Zip), with the names SecNames a gzip
    // header may give beside the own one. A medium that reads a file only by downloading it reads
    // the gzip header from the file's first bytes and knows a zip copy by its ending (the name
    // without ".zip", the listed time and size).
    virtual toolfiles::StoredFile ReadRestoreForm(const QString &Sub, const TSourceEntry &File, bool Gzip, bool Zip,
                                                  const QStringList &SecNames) = 0;
    // The header of an encrypted copy (".enc"): its time, attributes and size. False when there is
    // none that can be read.
    virtual bool ReadEncInfo(const QString &Sub, const QString &Name, TGzFileInfo &Info) = 0;
    // A worker (not started) that restores the stored file Path (as FilePath gave it, stored size
    // Size) to Dest:
    // unpacks a gzip copy (Packed) or a zip copy (Packed and Zip), decrypts with Decryption. Null
    // when the file's folder cannot be reached (Error says why).
    virtual std::unique_ptr<TCopyThread> OpenRestore(const QString &Path, qint64 Size, const QString &Dest,
                                                     TEncryption *Decryption, bool Packed, bool Zip,
                                                     QString &Error) = 0;
    // The medium's part after a worker restored a file: a server's copy takes its time (from the
    // copy's header, else Stamp) and loses its archive attribute (ResetArchive) here. A copy error
    // code, 0 for success.
    virtual quint32 FinishRestore(TCopyThread &Worker, const QString &Dest, TDateTime Stamp, bool ResetArchive) = 0;
    // Reads a small file (a link information file) whole.
    virtual bool ReadSmallFile(const QString &Path, QByteArray &Data, QString &Error) = 0;
    // The attributes and times of a folder (FolderPath as FolderPath gave it): Creation is 0 when
    // the medium keeps none. False when they are not known.
    virtual bool FolderInfo(const QString &FolderPath, quint32 &Attr, quint64 &Creation, quint64 &Write) = 0;
    // Gives the local folder Dest the permissions of the folder FolderPath; 0, or a system error.
    // A medium without permissions gives nothing and answers 0.
    virtual int CopyFolderSecurity(const QString &FolderPath, const QString &Dest) = 0;
};

// The folder Sub of the location holds a file (the time-stamp file aside), itself or a folder
// below it that is no link; Stopped is asked before each folder below. False for a folder that
// cannot be read.
bool HoldsFiles(TBackupSource &Src, const QString &Sub, const std::function<bool()> &Stopped);

// The names the files of one folder of the backup were backed up from. A file that the backup
// stored under a numbered form of its name ("x~2.gz" for "x.gz", "a.orvlink~2" for "a.orvlink")
// because another file's copy had taken that name reads back as its own name; the restore and
// the verification ask the same question.
class TStoredFolderNames
{
public:
    // Listing: the folder Sub as listed; Gzip, Zip: whether gzip and single-file zip copies are
    // read by their headers (a copy whose header names another file takes a name from a file).
    TStoredFolderNames(TBackupSource &Src, const QString &Sub, const TSourceFolder &Listing, bool Gzip, bool Zip);
    // The name the plain or encrypted file Name (after its storage suffix Storage, ".enc" or
    // empty) was backed up from.
    QString OwnNameOf(const QString &Name, const QString &Storage);

private:
    TBackupSource &m_src;
    QString m_sub;
    const TSourceFolder &m_listing;
    bool m_gzip, m_zip;
    QHash<QString, qsizetype> m_index; // the folder's files by folded name, read at the first question
};

// A local or network folder. Attributes: its listings read every entry's attributes; without,
// an entry's attributes hold only what the host's facts of it give (directory, link, read-only),
// for a tool that goes by names, kinds, sizes and times (one file-system call less per entry).
class TLocalSource : public TBackupSource
{
public:
    explicit TLocalSource(const QString &Folder, bool Attributes = true);

    QChar Separator() const override { return u'\\'; }
    QString RelativeText(const QString &Rel) const override { return Rel; }
    QString FolderUrl(const QString &Sub) const override { return FolderPath(Sub); }
    QString LocationUrl() const override { return FolderPath(QString()); }
    QString RootName(const QString &Sub) const override;
    bool IsSafeName(const QString &) const override { return true; }
    bool KeepsLinks() const override { return true; }
    bool ReadLink(const QString &Path, QString &Target) override;
    bool CarriesProperties() const override { return true; }
    bool ReadsInParallel() const override { return true; }
    bool OpensInPlace() const override { return true; }
    bool Overlaps(const QString &Folder) const override;
    bool SecureNow() const override { return false; }
    void LogSecureState(TToolLog &, bool) const override {}
    QString FolderPath(const QString &Sub) const override;
    QString FilePath(const QString &Sub, const QString &Name) const override;
    bool List(const QString &Sub, TSourceFolder &Folder, QString &Error) override;
    bool IsLinkedFolder(const QString &Sub) const override;
    bool ReadStoredForm(const QString &Sub, const QString &Name, toolfiles::StoredFile &Form) override;
    bool ReadsHeaders() const override { return true; }
    bool ReadHeader(const QString &Sub, const QString &Name, TGzFileInfo &Info, bool &Zip) override;
    bool RemoveFolder(const QString &Sub, bool &NotEmpty, QString &Error) override;
    bool HasTrash() const override { return true; }
    bool TrashFolder(const QString &Sub, int &Files, QString &Error) override;
    std::unique_ptr<TCopyThread> OpenCompare(const QString &Sub, const TSourceEntry &File, const QString &RefFile,
                                             TEncryption *Decryption, bool Packed, bool Zip) override;
    QString WorkerErrorText(TCopyThread &Worker) const override;
    bool Delete(const QString &Sub, const QString &Name, bool ToTrash, QString &Error) override;
    bool Connect() override { return true; }
    void Disconnect() override {}
    bool KeepAlive(const QString &) override { return true; }
    bool Lost() const override { return false; }
    QString DriveTarget(const QString &DriveId) const override;
    toolfiles::StoredFile ReadRestoreForm(const QString &Sub, const TSourceEntry &File, bool Gzip, bool Zip,
                                          const QStringList &SecNames) override;
    bool ReadEncInfo(const QString &Sub, const QString &Name, TGzFileInfo &Info) override;
    std::unique_ptr<TCopyThread> OpenRestore(const QString &Path, qint64 Size, const QString &Dest, TEncryption *Decryption,
                                             bool Packed, bool Zip, QString &Error) override;
    quint32 FinishRestore(TCopyThread &, const QString &, TDateTime, bool) override { return 0; }
    bool ReadSmallFile(const QString &Path, QByteArray &Data, QString &Error) override;
    bool FolderInfo(const QString &FolderPath, quint32 &Attr, quint64 &Creation, quint64 &Write) override;
    int CopyFolderSecurity(const QString &FolderPath, const QString &Dest) override;

private:
    QString m_root; // with a trailing "\"
    bool m_attributes;
};

// A directory of an FTP server, over a connected client standing in the directory of Params.
class TFtpSource : public TBackupSource
{
public:
    TFtpSource(TExtFtp &Ftp, const TFtpParams &Params, TToolUi &Ui);

    QChar Separator() const override { return u'/'; }
    QString RelativeText(const QString &Rel) const override;
    QString FolderUrl(const QString &Sub) const override;
    QString LocationUrl() const override;
    QString RootName(const QString &Sub) const override;
    bool IsSafeName(const QString &Name) const override;
    bool KeepsLinks() const override { return false; }
    bool ReadLink(const QString &, QString &) override { return false; }
    bool CarriesProperties() const override { return false; }
    bool ReadsInParallel() const override { return false; }
    bool OpensInPlace() const override { return false; }
    bool Overlaps(const QString &) const override { return false; }
    bool SecureNow() const override;
    void LogSecureState(TToolLog &Log, bool UsedTls) const override;
    QString FolderPath(const QString &Sub) const override;
    QString FilePath(const QString &Sub, const QString &Name) const override;
    bool List(const QString &Sub, TSourceFolder &Folder, QString &Error) override;
    bool IsLinkedFolder(const QString &Sub) const override;
    bool ReadStoredForm(const QString &, const QString &, toolfiles::StoredFile &) override { return false; }
    bool ReadsHeaders() const override { return false; }
    bool ReadHeader(const QString &, const QString &, TGzFileInfo &, bool &) override { return false; }
    bool RemoveFolder(const QString &Sub, bool &NotEmpty, QString &Error) override;
    bool HasTrash() const override { return false; }
    bool TrashFolder(const QString &, int &, QString &) override { return false; }
    std::unique_ptr<TCopyThread> OpenCompare(const QString &Sub, const TSourceEntry &File, const QString &RefFile,
                                             TEncryption *Decryption, bool Packed, bool Zip) override;
    QString WorkerErrorText(TCopyThread &Worker) const override;
    bool Delete(const QString &Sub, const QString &Name, bool ToTrash, QString &Error) override;
    bool Connect() override;
    void Disconnect() override;
    bool KeepAlive(const QString &Sub) override;
    bool Lost() const override { return m_lost; }
    QString DriveTarget(const QString &DriveId) const override;
    toolfiles::StoredFile ReadRestoreForm(const QString &Sub, const TSourceEntry &File, bool Gzip, bool Zip,
                                          const QStringList &SecNames) override;
    bool ReadEncInfo(const QString &Sub, const QString &Name, TGzFileInfo &Info) override;
    std::unique_ptr<TCopyThread> OpenRestore(const QString &Path, qint64 Size, const QString &Dest, TEncryption *Decryption,
                                             bool Packed, bool Zip, QString &Error) override;
    quint32 FinishRestore(TCopyThread &Worker, const QString &Dest, TDateTime Stamp, bool ResetArchive) override;
    bool ReadSmallFile(const QString &Path, QByteArray &Data, QString &Error) override;
    bool FolderInfo(const QString &FolderPath, quint32 &Attr, quint64 &Creation, quint64 &Write) override;
    int CopyFolderSecurity(const QString &, const QString &) override { return 0; }

    TExtFtp &Client() { return m_ftp; }
    // The absolute remote directory of a folder.
    QString RemoteDir(const QString &Sub) const;

private:
    // Makes Sub the current directory (nothing is sent when it already is).
    bool enter(const QString &Sub);
    // Makes the remote directory Dir current; a failure checks the connection.
    bool enterDir(const QString &Dir);
    // The first bytes of a file (up to Bytes): a header. False when none could be read.
    bool readHead(const QString &Sub, const QString &Name, int Bytes, QByteArray &Head);

    TExtFtp &m_ftp;
    TFtpParams m_params;
    TToolUi &m_ui;
    QString m_root; // the directory the run started in
    bool m_lost = false;
    QHash<QString, qint64> m_dirTimes; // remote directory -> listed time (seconds since 1970)
    QSet<QString> m_linkedDirs;        // remote directories that the listing showed as links
};
