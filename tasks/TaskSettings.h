// The settings of the open backup task: every value that the task file stores in its section
// "Global" and the sections beside it (FTP, proxy, mail, account, folder masks), held without
// widgets. The task window binds its option controls to these fields; the engine reads them.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/ThreadPriority.h"
#include "tasks/ExternalProg.h"
#include "tasks/MailData.h"
#include "tasks/StorageMode.h"
#include "transfer/FtpParams.h"

#include <QString>
#include <QStringList>

// Key length of the encryption: automatic, AES-128, AES-256.
enum class TEncKeyMode : quint8 { Auto = 0, Aes128 = 1, Aes256 = 2 };


// Log option bit of a task that shows the list of errors during the run.
constexpr int lmShowErrors = 0x400;

// Name pattern of zip archives when the task gives none.
const QString DefaultUserZipName = QStringLiteral("ORV-Zip-%date%");

struct TTaskSettings
{
    // Destination. The kind ("FtpBackup") and the storage method ("DestMode") are typed fields
    // (tasks/StorageMode.h); BuFtp() asks the kind.
    TDestKind DestKind = TDestKind::Local;
    QString Destination;           // the local destination as typed (may hold placeholders or a label)
    TFileSystem TargetType = TFileSystem::NotAvailable;
    TFtpParams FtpPar;
    QString DriveId;               // folder name pattern of source drives
    TStorageMode DestMode;         // layout of the folders and archive mode
    QString UserZipName = DefaultUserZipName; // zip name used when the name box is empty
    QString ZipName = DefaultUserZipName;     // the zip name box as shown
    qint64 MaxZipSize = 0;         // size of zip parts, 0 = one part

    // Task
    QString TaskNote;              // description, the comma text of its lines
    QString TaskPwd;               // protects the task file against overwriting
    QString UserAccount;           // account for the destination
    QString UserPwd;

    // Processing
    int MaxRate = 0;               // kByte/s, 0 = no limit
    bool FullSpeed = true;
    TThreadPriority TaskPriority = TThreadPriority::Normal;
    TMailMode MailMode = TMailMode::Off;
    TMailData MailData;
    bool SourceDelete = false;     // delete source files after the backup
    int DelSourceDelDir = 0;
    bool Verify = false;
    bool UseVss = false;
    bool Compress = false;
    bool ZipCompress = false;      // compress as zip
    QStringList NoCompressTypes;         // types not to compress: sorted, no duplicates (SetNoComp)
    bool Encrypt = false;
    TEncKeyMode EncKeyMode = TEncKeyMode::Auto;
    int LastCrypt = 0;             // "Encrypt" as loaded
    bool EncNames = false;         // names encrypted inside zip archives
    bool EncChg = false;
    bool FixPwd = false;           // a fixed encryption password is stored
    QString CryptPwd;              // fixed encryption password (SetCryptPwd keeps it storable)
    bool CryptPwdUnreadable = false; // a fixed password is stored but does not decipher with this key
    TTextChange FnMode = TTextChange::None;
    int TaskBufferSize = 4194304;
    // The buffer that copies, uploads, archives and encrypts with: the task's, but never below
    // 4 KiB (a task may store 0 or a tiny value, and each block costs a progress hand-off).
    int CopyBufferSize() const { return TaskBufferSize < 4096 ? 4096 : TaskBufferSize; }
    int CopyTimeout = 60;
    int TimeOutMax = 5;
    int TaskLogMode = 0;          // log options
    bool ShowErrors = false;
    bool ErrorSummary = false;
    QString TaskLogName;
    int DeltaTime = 2;
    int DstIgnore = 2;
    int CompareMode = 0;
    bool IgnoreJunctions = true;
    bool UseJunctions = false;
    bool FollowJunctions = false;
    bool ScanDirs = false;
    bool NoWriteCache = false;
    bool WriteTsFile = false;
    bool SkipDir = false;
    bool DisplayOff = false;
    bool NoVolCheck = false;
    TCharRepl ReplMode = TCharRepl::None;
    int ReplChar = '~';

    // Synchronisation and security copies
    int SyncMode = 0;              // 0 off, 1 all, 2 selected retaining others, 3 selected deleting others
    bool SyncBefore = false;
    bool SyncRecycle = false;
    bool KeepBak = false;
    TSecSettings BakSec;
    bool KeepSync = false;
    TSecSettings SyncSec;

    // Copy options
    bool CopySummary = false;
    bool AltStreams = false;
    bool CopyPerms = false;
    bool CreationTime = true;
    bool NoAttributes = false;
    bool DelEmptyDirs = false;     // delete empty directories at the destination

    // External programs
    int CmdEnc = 0;                // 1: the command lines are stored enciphered
    TExternalProg BuPreCmd;
    TExternalProg BuPostCmd;

    // Archive bits and clearing
    bool ClearDest = false;
    bool ResetArchive = false;
    bool UseArchive = false;
    bool ArchiveOnly = false;      // only files with the archive bit set

    // Run counters
    int BackupCount = 1;
    QString LastBuTime;            // start of the last run as text
    TDateTime LastBackupTime = 0;

    QStringList MaskExprs;         // folder masks
    bool IncludeSubDirs = false;
    bool SortDirs = false;

    // The destination is an FTP server.
    bool BuFtp() const { return DestKind == TDestKind::Ftp; }

    // The list of types not to compress: sorted without regard to case, duplicates dropped.
    void SetNoComp(const QStringList &Types);
    // The fixed password cut to what the task file keeps.
    void SetCryptPwd(const QString &Password);
    // "Encrypt" as stored: 0 off, 1 automatic, 2 AES-128, 3 AES-256.
    int EncryptValue() const;
    // The AES key mode a run encrypts with, for separate files and zip archives alike: 1
    // (AES-128) or 3 (AES-256) as chosen, or by the run's password when automatic (below 16
    // characters 1, else 3).
    int EncryptionMode(const QString &Password) const;
};

// Everything a reset takes besides the program settings.
struct TTaskResetContext
{
    QString CmdAltUser;    // account given on the command line
    QString CmdAltPwd;
};

// Every task setting to the default of a new task, from the program settings (Program).
// The zip name pattern is kept (the default pattern when it is empty).
void ResetTask(TTaskSettings &Settings, const TOrvSettings &Program, const TTaskResetContext &Context = {});

// Whether a local destination path holds only characters a folder name may hold. The empty path
// is valid; "\\?\" or "\\" is skipped; a label path ":LABEL:\..." has its label tested; a
// drive "X:" is allowed as the first component.
bool IsValidDestinationPath(const QString &Path);
