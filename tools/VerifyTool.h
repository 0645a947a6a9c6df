// The verify tool's engine: comparing a backup (separately stored files in a local or network
// folder or a directory of an FTP server; zip archives per folder or one zip archive in a local or
// network folder) with its source or a selected folder, and the unattended run of a verify task file.
#pragma once

#include "tools/BackupSource.h"
#include "tools/RestoreTool.h"
#include "tools/ToolRun.h"
#include "tasks/SecCopyNames.h"
#include "tasks/ToolTasks.h"
#include "transfer/ExtFtp.h"

#include <QElapsedTimer>
#include <QHash>

#include <memory>

class TWorkerQueue;

class TBackupSource;
class TEncryption;
class TZipRead;

class TVerifyTool : public TToolEngine
{
public:
    TVerifyTool();
    ~TVerifyTool() override;

    TVerifySettings Settings;

    // One verification with the log open. StartResult: 0 started, 1 location missing, 2 reference
    // folder missing (the result is then TBuResult::Error and nothing is logged).
    TBuResult RunLocalVerification(bool Interactive, bool Quiet, int Mode, int WaitTime, int &StartResult);

    // The client of an FTP run: opened by the run of a task file (or by the window), freed after it.
    std::unique_ptr<TExtFtp> Ftp;

    int Examined() const { return m_examined; }
    int NotFound() const { return m_notFound; }
    int Different() const { return m_different; }

protected:
    void LoadTask(const QString &PasswordKey, const QString &TaskFile, int LogMode) override;
    int TaskLogMode() const override { return Settings.LogMode; }
    QString TaskLogName() const override { return Settings.LogName; }
    TMailMode TaskMailMode() const override { return Settings.MailMode; }
    const TMailData &TaskMailData() const override { return Settings.MailData; }
    TBuResult Run(bool Interactive, bool Quiet, int WaitTime, QString &Message) override;
    // The end of a run: status window, result code, closing lines and mail.
    TBuResult finishVerification(const TToolRunStart &Start, bool Found, bool Interactive, int Wait);
    bool TaskDamaged() const override { return Settings.Damaged; }

private:
    enum class Outcome { Verified, Different, NotFound, Skipped, Canceled, NoPassword };

    // ---- The run (VerifyTool.cpp)
    // One verification over a backup location (Mode: 0 separately stored files, 1 zip archives
    // per folder, 2 one zip archive ZipName; the last two in local folders only), log open.
    TBuResult runVerification(TBackupSource &Src, bool Interactive, bool Quiet, int Mode, const QString &ZipName,
                              int WaitTime);
    // The run's start: its settings taken, the location and the selection logged, the progress
    // window shown.
    TToolRunStart beginVerification(TBackupSource &Src, int Mode, int Wait);
    // A location that holds the drive folders of a backup of the original structure: each
    // compared with its drive. False when none was found (a location that cannot be read is
    // reported as an error of the run instead).
    bool verifyByOrigin(TBackupSource &Src, int Mode, const QString &ZipName);
    // The separately stored files below Base against the folder Reference.
    void walkFiles(TBackupSource &Src, const QString &Base, const QString &Reference);
    // The zip archives ZipName of the location's folders against the folder Reference.
    void walkFolderZips(TBackupSource &Src, const QString &ZipName, const QString &Reference);

    // ---- What every comparison shares (VerifyOutcome.cpp)
    bool selectedName(const QString &Name, qint64 Time) const;
    // The password step: 0 go on, 1 skipped, 2 cancelled, 3 nobody could give the password.
    int passwordStep(const QString &Path, bool Encrypted, TZipRead *Zip, const QString &Prompt);
    void report(Outcome O, quint32 Code, const QString &Name, const QString &RefFile, qint64 Size, quint32 OpBits,
                const QString &SysText, bool ZipWalk, int ErrorLevel);
    // The counts and the bar shown, and the window's events served: when Now, or when the
    // display is due (a few times a frame), not for every file.
    void progress(bool Now = false);
    bool displayDue() const;
    // The connection is alive or restored in Folder; else the run stops with the connection lost
    // (one error of the run).
    bool sourceAlive(TBackupSource &Src, const QString &Folder);
    bool checkReferenceDir(const QString &Reference);
    void logCompareHeader(const QString &What, const QString &With, bool IsZip);

    // ---- The count before the walk (VerifyScan.cpp)
    // The files of the walk below Folder that are selected; the listings it reads are kept for the
    // walk (m_listings), which then reads each folder of the backup once. A folder it cannot read
    // counts nothing and sets m_uncounted.
    int countFiles(TBackupSource &Src, const QString &Folder);
    int countZipEntries(const QString &Backup, const QString &ZipName, const QString &SubPath);

    // ---- Separately stored files (VerifyFiles.cpp)
    // A stored file of the walk: what it is compared by.
    struct FileToVerify
    {
        QString Path;    // where it lies
        QString Shown;   // its name in the log (relative to the walked folder)
        QString Name;    // the name of its reference
        QString RefFile; // its reference
        bool RefThere = false;
        qint64 Time = 0;
        bool Packed = false, Zip = false, Encrypted = false;
        quint32 Damaged = 0; // the program's copy by its suffix, but not readable as one: the code
    };
    // What the comparison of a stored file gave.
    struct FileResult
    {
        Outcome O = Outcome::Verified;
        quint32 Code = 0;
        QString SysText;
        bool Queued = false; // handed to a queue, reported when it is taken from there
    };
    class FileCompares;
    class ReferenceKinds;
    // The separately stored files of the folder Base of the location and its subfolders against
    // Reference, every outcome reported when it returns.
    void walkFolders(TBackupSource &Src, const QString &Base, const QString &Reference);
    // The separately stored files of the folder Base\Rel of the location against Reference\Rel
    // (the outcomes of the last ones may still be in Compares).
    void verifyFiles(TBackupSource &Src, FileCompares &Compares, const QString &Base, const QString &Reference,
                     const QString &Rel);
    // The listing of a folder of the walk (the one the count read, else read now); false for a
    // folder that cannot be read (reported, after what Compares holds) or a lost connection.
    bool folderListing(TBackupSource &Src, FileCompares &Compares, const QString &Folder, TSourceFolder &Listing);
    // The files of one folder; false when the walk ends there (stopped, the connection lost).
    bool verifyFolderFiles(TBackupSource &Src, FileCompares &Compares, const QString &Folder, const QString &Rel,
                           const QString &Rf, const TSourceFolder &Listing);
    bool verifyStoredFile(TBackupSource &Src, FileCompares &Compares, TStoredFolderNames &OwnNames,
                          ReferenceKinds &References, const QString &Folder, const QString &Rel, const QString &Rf,
                          const TSourceEntry &F);
    // The name, time and form of a stored file (false for a damaged copy, with its code).
    bool readStoredFile(TBackupSource &Src, TStoredFolderNames &OwnNames, const QString &Folder,
                        const TSourceEntry &F, FileToVerify &V);
    // Its reference in the folder Rf: by the name it was stored for, else by its stored name (it
    // is then compared as it is).
    void findReference(ReferenceKinds &References, const QString &Rf, const TSourceEntry &F, FileToVerify &V);
    // The comparison with its reference, with the password questions (or its worker handed to a
    // queue when Queueable).
    FileResult compareStoredFile(TBackupSource &Src, FileCompares &Compares, const QString &Folder,
                                 const TSourceEntry &F, const FileToVerify &V, bool Queueable);
    // One comparison by a worker started and waited for here.
    quint32 compareNow(TBackupSource &Src, const QString &Folder, const TSourceEntry &F, const FileToVerify &V,
                       TEncryption *Decryption, QString &SysText);

    // ---- Zip archives (VerifyZip.cpp)
    int queryZipPassword(const QString &Folder, const QString &ZipName);
    void verifyFolderZips(const QString &Backup, const QString &ZipName, const QString &Reference,
                          const QString &SubPath);
    void verifyZipArchive(const QString &Folder, const QString &ZipName, const QString &Reference);
    void compareZipEntry(TZipRead &Zip, int Index, const QString &Archive, const QString &RefFile, int ErrorLevel);
    class ZipCompares;
    bool openZip(std::unique_ptr<TZipRead> &Zip, const QString &Archive, const QString &ZipName);

    TAgeLimit m_age;
    TTextFilter m_rFilter{true, true};
    TTextFilter m_fFilter{false, true};
    TSecCopyMasks m_masks;
    QString m_cryptPwd;
    int m_keyMode = 0;
    std::unique_ptr<TEncryption> m_decryption;
    int m_examined = 0;
    int m_notFound = 0;
    int m_different = 0;
    int m_totalFiles = 0;
    bool m_zipEnc = false; // a copy of a server, known by its ending only, proved encrypted
    bool m_sawFiles = false; // the backup location held any file at all
    // The count met what it could not read (a folder of the location, an archive's directory):
    // the walk is made all the same and reports it, even where the count found nothing to compare.
    bool m_uncounted = false;
    // The end of a run that compared nothing because the location holds no file.
    bool emptyLocation(bool Found) const { return Found && m_examined == 0 && !m_sawFiles; }
    bool m_lost = false; // the connection to the location was lost
    // The copy queues of the plain copies, made on first use and kept for the whole walk (their
    // threads then serve every folder, not only one).
    std::unique_ptr<TWorkerQueue> m_queues[2];
    // The listings the count read, by folder, each taken by the walk when it comes to the folder.
    QHash<QString, TSourceFolder> m_listings;
    QElapsedTimer m_served; // since the window's events were last served
    // The password the open archive decrypts with (its encryption is made anew only for another
    // one), and whether an encrypted entry of it compared with it: only then do its encrypted
    // entries go to the queues (a wrong password is asked for again entry by entry).
    QString m_zipPwd;
    bool m_zipKeyProven = false;
};

// The texts of the verify tool.
TToolTexts VerifyTexts();

// The unattended run of a verify task file ("orvane /verify x.vfj").
TToolRunResult RunVerifyTaskFile(const TRunRequest &Request, const TToolRunOptions &Options = {});
