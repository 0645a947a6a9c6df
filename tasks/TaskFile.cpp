/*
 * Moves a backup task between its ini file and memory: the task-wide values into Settings, one
 * entry per source folder into Sources. Loading checks the file first, then fills Settings through
 * a chain of section readers whose order matters, and last adds the entries; saving runs the same
 * way back. After a run a separate path changes only the counters and times inside the existing
 * file. A file that looks cut short still loads, but its name is remembered so that a plain save
 * over it is refused. Prompts, status texts and errors go through the host object, so the same
 * code serves a window or an unattended run.
 */
#include "tasks/TaskFile.h"
#include "tasks/BackupMode.h"
#include "tasks/DirSelection.h"

#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LogNames.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/FtpSettings.h"
#include "tasks/OptionRules.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskFileCoding.h"
#include "tasks/TaskFileConsts.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QMutex>

namespace {

const QString kGlobal = QStringLiteral("Global");
const QString kFtp = QStringLiteral("Ftp");
const QString kMail = QStringLiteral("Mail");
const QString kUser = QStringLiteral("User");
const QString kDirFilter = QStringLiteral("DirFilter");
// This is a prefix, not a whole section name: Numbered3 adds the entry number to it, and
// PresentEntryNumbers looks for the sections that begin with it.
const QString kDir = QStringLiteral("Dir");
const QString kUnicode = QStringLiteral("Unicode");

// With these two results of CheckVolume, readEntry ends the whole load. Any other non-zero result
// only marks the one entry as unavailable.
constexpr int kErrorCancelled = 1223;
constexpr int kErrorStopLoad = 1246;

// Adds nothing to the interface class, so an unattended run gets the default behaviour of every
// host call, such as the CheckVolume below that never asks.
class TUnattendedHost : public ITaskFileHost
{
};

// Guards versionSource, since a std::function must not be copied by one thread while another
// assigns it.
QMutex versionMutex;
std::function<QString()> versionSource;

// Windows names: the same file whatever the case of its letters.
bool sameFile(const QString &a, const QString &b)
{
    // An empty first name matches nothing. With m_damagedFile empty, which means that no damaged
    // file is loaded, the comparisons in SaveTaskFile are therefore false.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString baseNameOf(const QString &fileName)
{
    // The bare task name for captions and for %taskname%: a file "Daily" with folder and extension
    // around it gives "Daily".
    return DelExt(ExtractFileName(fileName));
}

// A size value of an entry: the leading number up to a "|" (older form), else the default.
qint64 readSizeValue(const TMemIniFile &ini, const QString &section, const QString &ident, qint64 def)
{
    // "4096|2" gives 4096. A missing key, an empty value or text that is no whole number, such as
    // "4 KB", gives def, so the entry keeps the limit it was created with.
    const QString s = ini.ReadString(section, ident, QString());
    if (s.isEmpty())
        return def;
    bool ok = false;
    const qint64 v = FirstItem(s, QLatin1Char('|')).trimmed().toLongLong(&ok);
    return ok ? v : def;
}

TAttrMode attrMode(int bits)
{
    // A number outside Ignore to Exclude becomes Ignore, so an odd value in the file never yields
    // an enum value that does not exist.
    return FromOrd(bits, TAttrMode::Ignore, TAttrMode::Exclude, TAttrMode::Ignore);
}

int attributesValue(const TAttributes &a)
{
    // Packs two bits for each attribute; the factors 4, 16 and 64 are the shifts by 2, 4 and 6
    // that readEntry undoes. Archive 1 and Hidden 2 give 1 + 32 = 33, and reading back 33 & 3 is
    // 1, (33 >> 2) & 3 is 0, (33 >> 4) & 3 is 2. Each mode must stay within 0 to 3, or it would
    // run into its neighbour.
    return int(a.Archive) + 4 * int(a.ReadOnly) + 16 * int(a.Hidden) + 64 * int(a.System);
}

void setFilterText(TTextFilter &filter, const QString &text)
{
    // An expression that cannot be used must not end the load of the whole task, so this one error
    // type is swallowed; other exceptions pass on to the caller.
    try {
        filter.SetFilter(text);
    } catch (const EFilterError &) {
        // the filter keeps its match-all text
    }
}

void readTypeList(const TMemIniFile &ini, const QString &section, const QString &ident, TTypeList &list)
{
    // Clearing first makes the stored types replace the list instead of adding to it.
    list.Clear();
    for (const QString &type : SplitCommaText(ini.ReadString(section, ident, QString())))
        list.AddType(type);
}

// The zip name as the task file keeps it: for zip archives in the root folder the name begins
// with the fixed root-folder word, and only the part from the first "-" on is stored.
QString storedZipName(const TTaskSettings &s)
{
    // readStorageMode is the counterpart and puts the word back in front. With "Root" as that
    // word, "Root-daily" is stored as "-daily" and read as "Root-daily". A name without "-" is
    // stored empty and comes back as the word alone.
    if (s.DestMode != StorageModes::ZipRoot)
        return s.ZipName;
    const qsizetype dash = s.ZipName.indexOf(QLatin1Char('-'));
    return dash >= 0 ? s.ZipName.mid(dash) : QString();
}

} // namespace

// ---- Host and program header -------------------------------------------------------------------

int ITaskFileHost::CheckVolume(const QString &Path, const QString &Volume, QString &Resolved, bool Prompt)
{
    Q_UNUSED(Prompt);
    // Resolved is set on every path, also when the result is 3 for a folder that was not found.
    // The result 0 means that the folder exists at Resolved, which may lie on another drive than
    // Path.
    Resolved = Path;
    // Only paths with a drive letter can move to another drive; a network path has no ":" in
    // second place and goes straight to the folder test. For "E:\Data" with a volume that is now
    // mounted as G:, Resolved becomes "G:\Data". When no drive carries the label, Path is tested
    // as it stands.
    if (!Volume.isEmpty() && Path.size() >= 2 && Path.at(1) == QLatin1Char(':')) {
        // a removable source whose volume is now under another letter: the drive that holds it
        QString label;
        if (!GetVolumeLabel(Path, label) || label.compare(Volume, Qt::CaseInsensitive) != 0) {
            const QString drive = FindDriveByVolumeName(Volume, 0);
            if (!drive.isEmpty())
                Resolved = ChangeDrive(Path, drive);
        }
    }
    return DirectoryExists(Resolved) ? 0 : 3;
}

void ITaskFileHost::ApplyDirMasks(TExtensionList &Entry)
{
    ApplyDirFilters(Entry, true);
}

ITaskFileHost &UnattendedTaskFileHost()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // and must not delete it. All of them share this one object.
    static TUnattendedHost host;
    return host;
}

void SetTaskFileVersionSource(std::function<QString()> Source)
{
    // A new source counts from the next header that is written; text already in a file is not
    // touched.
    QMutexLocker lock(&versionMutex);
    versionSource = std::move(Source);
}

QString TaskFileVersionText()
{
    // The function is copied under the lock but called after it is released. A slow source then
    // does not block other threads, and one that itself calls SetTaskFileVersionSource does not
    // deadlock on the mutex, which is not recursive.
    std::function<QString()> source;
    {
        QMutexLocker lock(&versionMutex);
        source = versionSource;
    }
    if (source)
        return source();
    // the four-part form the logs and the version facts show
    return BuildVersion();
}

void WriteProgramHeader(TUnicodeIniFile &Ini)
{
    Ini.WriteProgramInfo(QStringLiteral("Program"), QStringLiteral("Orvane"));
    Ini.WriteProgramInfo(QStringLiteral("Version"), TaskFileVersionText());
}

bool IsDamagedTaskIni(const TMemIniFile &Ini)
{
    // Two signs of a file cut short: its last line is incomplete, or it holds fewer entry sections
    // than it declares. A DirCount of 3 with two sections present gives 2 < 3, so it is damaged. A
    // count of 0, as the short form writes, passes the second test.
    if (Ini.EndsInsideLine())
        return true;
    const int declared = Ini.ReadInteger(kGlobal, QStringLiteral("DirCount"), 0);
    return declared > 0 && PresentEntryNumbers(declared, Ini.ReadSections(), kDir).size() < declared;
}

// ---- TTaskFile ---------------------------------------------------------------------------------

TTaskFile::TTaskFile(const TProgramContext &Program, ITaskFileHost *Host) : m_program(Program), m_host(Host)
{
    // NewPeriod is the template that readEntry hands to each new entry, so an entry whose stored
    // dates cannot be parsed keeps these. A TDateTime counts in days: the range begins 1461 days
    // before today, and 0.25 of a day is 06:00, the same time that readEntry takes when DayTime is
    // missing.
    const TDateTime today = Today();
    NewPeriod.Mode = TTimeMode::All;
    NewPeriod.TmRef = TTimeRef::Modify;
    NewPeriod.Dat1 = today - 1461;
    NewPeriod.Dat2 = today;
    NewPeriod.DayTime = 0.25;
    ::ResetTask(Settings, m_program.Settings, TTaskResetContext{CmdAltUser, CmdAltPwd});
}

// The leading "::" below picks the free function; without it the method would look for itself. The
// account from the command line is passed along so that a reset can respect it. Sources is left as
// it is.
void TTaskFile::ResetTask()
{
    ::ResetTask(Settings, m_program.Settings, TTaskResetContext{CmdAltUser, CmdAltPwd});
    EditStatus = TEditStatus::New;
}

void TTaskFile::ReadTaskSettings(const TUnicodeIniFile &Ini)
{
    // The reset comes first so that nothing of a previously loaded task survives.
    // NormaliseBackupMode comes last because it works on the complete settings, and it takes the
    // entry count from the file because the entries are not loaded yet.
    ResetTask();
    readGlobal(Ini);
    // the task runs in the backup mode the window shows
    NormaliseBackupMode(Settings, Ini.ReadInteger(kGlobal, QStringLiteral("DirCount"), 0));
}

void TTaskFile::readGlobal(const TUnicodeIniFile &Ini)
{
    // The order is part of the logic. readStorageMode clears EncNames, which
    // readCompressionAndEncryption has set, and readArchiveAndLastRun tests the DestMode that
    // readStorageMode has read. Moving one of these calls changes the result without any error.
    readDestinationAndMail(Ini);
    readCompressionAndEncryption(Ini);
    readCopyControls(Ini);
    readUser(Ini);
    readStorageMode(Ini);
    readSyncAndSecurityCopies(Ini);
    readCopyExtrasAndCommands(Ini);
    readArchiveAndLastRun(Ini);
    readDirFilter(Ini);
}

// The destination, its FTP server, the note, the task password, speed and mail.
void TTaskFile::readDestinationAndMail(const TUnicodeIniFile &Ini)
{
    const TOrvSettings &g = m_program.Settings;
    TTaskSettings &s = Settings;
    s.DestKind = DestKindFromFlag(Ini.ReadBool(kGlobal, QStringLiteral("FtpBackup"), false));
    s.Destination = Ini.ReadString(kGlobal, QStringLiteral("Destination"), QString());
    // Not stored in the file but worked out again from the destination on each load, so it has to
    // follow the line that reads Destination.
    s.TargetType = TFileSystem(GetFileSystemKind(s.Destination));
    s.TaskNote = DecodeQuotes(Ini.ReadString(kGlobal, QStringLiteral("Note"), QString()));
    s.TaskPwd = ReadPassword(m_program.PasswordKey, Ini, kGlobal, QStringLiteral("TaskPwd"));
    s.DriveId = Ini.ReadString(kGlobal, QStringLiteral("DriveId"), g.OtherSettings.DefDriveId);
    ReadFtpParams(m_program.PasswordKey, Ini, kFtp, s.FtpPar);
    const int ftpSpeed = Ini.ReadInteger(kFtp, QStringLiteral("Speed"), 0);
    // The speed in the FTP section stands in when the global one is missing and also when it is 0.
    // Global 0 with FTP 200 gives 200, while global 50 with FTP 200 stays 50.
    s.MaxRate = Ini.ReadInteger(kGlobal, QStringLiteral("Speed"), ftpSpeed);
    if (s.MaxRate == 0 && ftpSpeed > 0)
        s.MaxRate = ftpSpeed;
    s.FullSpeed = Ini.ReadBool(kGlobal, QStringLiteral("MaxLoad"), true);
    ReadMailData(m_program.PasswordKey, Ini, kMail, s.MailData);
    const int priority = Ini.ReadInteger(kGlobal, QStringLiteral("Priority"), Ord(TThreadPriority::Normal));
    // FromOrd takes the allowed range and a fallback, so a number outside the known priorities
    // runs the task at normal priority.
    s.TaskPriority = FromOrd(priority, TThreadPriority::Idle, TThreadPriority::TimeCritical, TThreadPriority::Normal);
    const int mail = Ini.ReadInteger(kGlobal, QStringLiteral("SendMail"), 0);
    // Needs the mail data read above. Without a server or without recipients mail is off whatever
    // SendMail says, and the next save then stores Off.
    s.MailMode = !s.MailData.SMTP.isEmpty() && !s.MailData.Recipients.isEmpty()
        ? FromOrd(mail, TMailMode::Off, TMailMode::OnError, TMailMode::Off)
        : TMailMode::Off;
}

// Source deletion, verification, shadow copies, compression, encryption and name changes.
void TTaskFile::readCompressionAndEncryption(const TUnicodeIniFile &Ini)
{
    const TOrvSettings &g = m_program.Settings;
    TTaskSettings &s = Settings;
    s.SourceDelete = Ini.ReadBool(kGlobal, QStringLiteral("DeleteFile"), false);
    s.DelSourceDelDir = Ini.ReadInteger(kGlobal, QStringLiteral("DeleteDirs"), 0);
    s.Verify = Ini.ReadBool(kGlobal, QStringLiteral("Verify"), false);
    s.UseVss = Ini.ReadBool(kGlobal, QStringLiteral("UseVss"), false);
    s.Compress = Ini.ReadBool(kGlobal, QStringLiteral("Compress"), g.CopySettings.CompMode != 0);
    // Zip compression is a special case of compression and is never on alone; both writers apply
    // the same condition.
    s.ZipCompress = Ini.ReadBool(kGlobal, QStringLiteral("CompressAsZip"), false) && s.Compress;
    const QString noComp = Ini.ReadString(kGlobal, QStringLiteral("NoCompTypes"), QString());
    // Three cases are told apart: "#" is a list the user left empty on purpose, an empty or
    // missing value means the program's default types, and anything else is the list itself. The
    // writers store "#" for an empty list, since an empty value would bring the defaults back on
    // the next load.
    if (noComp == QLatin1String("#"))
        s.SetNoComp({});
    else if (noComp.isEmpty())
        s.SetNoComp(SplitCommaText(g.CopySettings.NoCompress));
    else
        s.SetNoComp(SplitCommaText(noComp));
    // One number carries both the switch and the key length: 0 is off, 2 is AES-128, 3 is AES-256,
    // and any other positive value is on with the mode Auto. LastCrypt keeps the loaded number
    // because writeGlobal compares against it to find out whether encryption was switched.
    s.LastCrypt = Ini.ReadInteger(kGlobal, QStringLiteral("Encrypt"), 0);
    s.Encrypt = s.LastCrypt > 0;
    s.EncKeyMode = s.LastCrypt == 2 ? TEncKeyMode::Aes128 : s.LastCrypt == 3 ? TEncKeyMode::Aes256 : TEncKeyMode::Auto;
    // The key without the "t" is the older spelling and wins when it is present; writeGlobal
    // writes only the newer one. The result still depends on the storage mode, which
    // readStorageMode checks later.
    const QString oldEncNames = QStringLiteral("EncrypFilenames");
    s.EncNames = Ini.ReadBool(kGlobal,
                              Ini.ValueExists(kGlobal, oldEncNames) ? oldEncNames : QStringLiteral("EncryptFilenames"),
                              false)
        && s.Encrypt;
    s.EncChg = Ini.ReadBool(kGlobal, QStringLiteral("ChangedEnc"), false);
    s.FixPwd = Ini.ReadBool(kGlobal, QStringLiteral("FixPassword"), false) && s.Encrypt;
    const QString storedPwd = Ini.ReadString(kGlobal, QStringLiteral("Password"), QString());
    s.CryptPwd = PasswordFromStored(m_program.PasswordKey, storedPwd);
    // A stored password that no longer deciphers (another program key, a damaged value) is not
    // the same as none: the run says so instead of going on as if the user had canceled.
    s.CryptPwdUnreadable = s.FixPwd && !storedPwd.isEmpty() && s.CryptPwd.isEmpty();
    // Must stay below the line that sets CryptPwdUnreadable, which needs FixPwd as the file gave
    // it. From here on FixPwd means that there really is a stored password to use.
    if (s.CryptPwd.isEmpty())
        s.FixPwd = false;
    if (!s.Encrypt)
        s.CryptPwd.clear();
    const int fnMode = Ini.ReadInteger(kGlobal, QStringLiteral("ChangeNames"), Ord(TTextChange::None));
    s.FnMode = FromOrd(fnMode, TTextChange::None, TTextChange::Upper, TTextChange::None);
}

// Buffer and time-outs, the log, file comparison, junctions and the other copy switches.
void TTaskFile::readCopyControls(const TUnicodeIniFile &Ini)
{
    const TOrvSettings &g = m_program.Settings;
    TTaskSettings &s = Settings;
    s.TaskBufferSize = Ini.ReadInteger(kGlobal, QStringLiteral("BufferSize"),
                                       s.BuFtp() ? g.CopySettings.FTPBufferSize : g.CopySettings.BufferSize);
    s.CopyTimeout = Ini.ReadInteger(kGlobal, QStringLiteral("Timeout"), 60);
    s.TimeOutMax = Ini.ReadInteger(kGlobal, QStringLiteral("TimeoutMax"), 5);
    // "Show list of errors during backup" lives in ShowErrors alone; the stored log mode
    // carries it as a bit.
    const int logMode = Ini.ReadInteger(kGlobal, QStringLiteral("LogFile"), g.LogSettings.LogMode & 0x47);
    // Splits the stored number into two fields, so that the error list has a single switch in
    // memory; writeGlobal joins them again.
    s.ShowErrors = (logMode & lmShowErrors) != 0;
    s.TaskLogMode = logMode & ~lmShowErrors;
    s.TaskLogName = Ini.ReadString(kGlobal, QStringLiteral("LogName"), QString());
    s.DeltaTime = Ini.ReadInteger(kGlobal, QStringLiteral("Timespan"), 2);
    s.DstIgnore = Ini.ReadInteger(kGlobal, QStringLiteral("IgnoreDst"), 2);
    if (Ini.ValueExists(kGlobal, QStringLiteral("CompareMode"))) {
        s.CompareMode = Ini.ReadInteger(kGlobal, QStringLiteral("CompareMode"), 0);
    } else {
        // keys of older files
        const bool exact = Ini.ReadBool(kGlobal, QStringLiteral("CompareExact"), false);
        // CompareSize counts only together with CompareExact: both give 2, CompareExact alone
        // gives 1, and CompareSize alone gives 0.
        const bool size = Ini.ReadBool(kGlobal, QStringLiteral("CompareSize"), false);
        s.CompareMode = exact && size ? 2 : exact ? 1 : 0;
    }
    s.IgnoreJunctions = Ini.ReadBool(kGlobal, QStringLiteral("IgnoreJunctions"), true);
    // Ignoring junctions rules out the other two switches. Their stored values are not even read
    // in that case, so a file that has all three set loads with only the first.
    if (s.IgnoreJunctions) {
        s.UseJunctions = false;
        s.FollowJunctions = false;
    } else {
        s.UseJunctions = Ini.ReadBool(kGlobal, QStringLiteral("AllowJunctions"), false);
        s.FollowJunctions = Ini.ReadBool(kGlobal, QStringLiteral("FollowJunctions"), false);
    }
    s.ScanDirs = Ini.ReadBool(kGlobal, QStringLiteral("ScanDirectories"), false);
    s.NoWriteCache = Ini.ReadBool(kGlobal, QStringLiteral("NoWriteCache"), false);
    s.WriteTsFile = Ini.ReadBool(kGlobal, QStringLiteral("TimestampFile"), false);
    s.SkipDir = Ini.ReadBool(kGlobal, QStringLiteral("SkipUnavailDir"), false);
    s.DisplayOff = Ini.ReadBool(kGlobal, QStringLiteral("AllowDisplayOff"), false);
    s.NoVolCheck = Ini.ReadBool(kGlobal, QStringLiteral("NoVolumeCheck"), false);
    // Only the number of Simple switches replacement on; every other value counts as None.
    s.ReplMode = Ini.ReadInteger(kGlobal, QStringLiteral("ReplMode"), Ord(TCharRepl::None)) == Ord(TCharRepl::Simple) ? TCharRepl::Simple : TCharRepl::None;
    // The character is stored as its code, so the default "~" is the number 126.
    s.ReplChar = Ini.ReadInteger(kGlobal, QStringLiteral("ReplChar"), '~');
}

// How the files are stored: the storage mode and the zip names and part size.
void TTaskFile::readStorageMode(const TUnicodeIniFile &Ini)
{
    TTaskSettings &s = Settings;
    s.DestMode = StorageModeFromNumber(Ini.ReadInteger(kGlobal, QStringLiteral("DestMode"), 0));
    // Encrypted file names exist only inside zip storage. This check stands here and not beside
    // the other encryption values because DestMode is known only now.
    if (!s.DestMode.IsZip())
        s.EncNames = false;
    s.UserZipName = Ini.ReadString(kGlobal, QStringLiteral("ZipDefault"), DefaultUserZipName);
    // In the root-folder mode an empty stored name is valid and leaves the fixed word alone, as
    // storedZipName writes it. In the other modes an empty name is replaced by UserZipName, which
    // is why that one is read first.
    if (s.DestMode == StorageModes::ZipRoot) {
        s.ZipName = TaskFileConsts::rsRootDirectory() + Ini.ReadString(kGlobal, QStringLiteral("ZipName"), QString());
    } else {
        s.ZipName = Ini.ReadString(kGlobal, QStringLiteral("ZipName"), s.UserZipName);
        if (s.ZipName.isEmpty())
            s.ZipName = s.UserZipName;
    }
    // the window's rule: a part size it refuses is unlimited here too
    const qint64 zipSize = Ini.ReadInt64(kGlobal, QStringLiteral("ZipSize"), 0);
    // The refused number is reported in LoadNotes only when the task stores zips, since otherwise
    // the part size has no effect. LoadTaskIni empties LoadNotes before the settings are read, so
    // the notes there belong to the current file.
    s.MaxZipSize = IsValidZipPartSize(zipSize) ? zipSize : 0;
    if (s.MaxZipSize != zipSize && s.DestMode.IsZip())
        LoadNotes.append(TaskFileConsts::rsInvalidSize() + QStringLiteral(" (") + QString::number(zipSize)
                         + QLatin1Char(')'));
}

// Synchronisation and the security copies of backup and synchronisation.
void TTaskFile::readSyncAndSecurityCopies(const TUnicodeIniFile &Ini)
{
    const TOrvSettings &g = m_program.Settings;
    TTaskSettings &s = Settings;
    s.SyncMode = Ini.ReadInteger(kGlobal, QStringLiteral("SyncMode"), 0);
    s.SyncBefore = Ini.ReadBool(kGlobal, QStringLiteral("SyncBefore"), false);
    s.SyncRecycle = Ini.ReadBool(kGlobal, QStringLiteral("UseRecycler"), false);
    s.KeepBak = Ini.ReadBool(kGlobal, QStringLiteral("BakFiles"), false);
    s.BakSec.DirMode = TSecDirMode(Ini.ReadInteger(kGlobal, QStringLiteral("BakSecMode"), Ord(TSecDirMode::None)));
    if (s.BakSec.DirMode > TSecDirMode::RootDrive)
        s.BakSec.DirMode = TSecDirMode::None;
    s.BakSec.DirPrefix = Ini.ReadString(kGlobal, QStringLiteral("BakPrefix"), g.SecCopySettings.BakPrefix);
    QString bakSuffix = Ini.ReadString(kGlobal, QStringLiteral("BakSuffix"), g.SecCopySettings.BakSuffix);
    // The stored text holds the suffix together with the history limits. The call moves the limits
    // into the three fields and leaves the plain suffix in bakSuffix; writeGlobal puts them
    // together again with BuildSecSuffix. Storing FileSuffix directly would lose the limits.
    ParseSecSuffix(bakSuffix, s.BakSec.MaxHist, s.BakSec.MinHist, s.BakSec.AgeInWeeks);
    s.BakSec.FileSuffix = bakSuffix;
    s.BakSec.GetBDateSeparator();
    s.KeepSync = Ini.ReadBool(kGlobal, QStringLiteral("SyncFiles"), false);
    s.SyncSec.DirMode = TSecDirMode(Ini.ReadInteger(kGlobal, QStringLiteral("SyncSecMode"), Ord(TSecDirMode::None)));
    if (s.SyncSec.DirMode > TSecDirMode::RootDrive)
        s.SyncSec.DirMode = TSecDirMode::None;
    s.SyncSec.DirPrefix = Ini.ReadString(kGlobal, QStringLiteral("SyncPrefix"), g.SecCopySettings.SyncPrefix);
    s.SyncSec.DirSuffix = Ini.ReadString(kGlobal, QStringLiteral("DirSuffix"), QString());
    s.SyncSec.FileSuffix = Ini.ReadString(kGlobal, QStringLiteral("SyncSuffix"), g.SecCopySettings.SyncSuffix);
    // Without a suffix and without a folder of their own, the security copies would have nothing
    // to tell them from the synchronised files, so the program's suffix is used. With a folder
    // mode an empty suffix is allowed and stays. The test needs DirMode after its correction
    // above.
    if (s.SyncSec.FileSuffix.isEmpty() && s.SyncSec.DirMode == TSecDirMode::None)
        s.SyncSec.FileSuffix = g.SecCopySettings.SyncSuffix;
    s.SyncSec.GetBDateSeparator();
}

// What is copied besides the contents, and the commands before and after the backup.
void TTaskFile::readCopyExtrasAndCommands(const TUnicodeIniFile &Ini)
{
    TTaskSettings &s = Settings;
    s.CopySummary = Ini.ReadBool(kGlobal, QStringLiteral("CopySummary"), false);
    s.AltStreams = Ini.ReadBool(kGlobal, QStringLiteral("CopyAltStreams"), false);
    s.CopyPerms = Ini.ReadBool(kGlobal, QStringLiteral("CopyPermissions"), false);
    s.CreationTime = Ini.ReadBool(kGlobal, QStringLiteral("CreationTime"), true);
    s.NoAttributes = Ini.ReadBool(kGlobal, QStringLiteral("CopyNoAttributes"), false);
    s.DelEmptyDirs = Ini.ReadBool(kGlobal, QStringLiteral("EmptyDirs"), false);
    s.CmdEnc = Ini.ReadInteger(kGlobal, QStringLiteral("EncryptCommands"), 0);
    // Only the value 1 marks the stored commands as encrypted; any other number is kept in CmdEnc
    // but the text is taken as plain. writeGlobal uses the same test, so both sides agree on the
    // form.
    const bool encrypted = s.CmdEnc == 1;
    s.BuPreCmd.Command = CommandFromStored(m_program.PasswordKey, Ini.ReadString(kGlobal, QStringLiteral("PreCommand"), QString()), encrypted);
    s.BuPreCmd.Wait = Ini.ReadInteger(kGlobal, QStringLiteral("PreWait"), 0);
    s.BuPreCmd.ErrorLevel = Ini.ReadInteger(kGlobal, QStringLiteral("PreErrorLevel"), 1);
    s.BuPostCmd.Command = CommandFromStored(m_program.PasswordKey, Ini.ReadString(kGlobal, QStringLiteral("PostCommand"), QString()), encrypted);
    s.BuPostCmd.Wait = Ini.ReadInteger(kGlobal, QStringLiteral("PostWait"), 0);
    s.BuPostCmd.ErrorLevel = Ini.ReadInteger(kGlobal, QStringLiteral("PostConditions"), 1);
}

// Clearing the destination, the archive attribute, and the count and time of the last backup.
void TTaskFile::readArchiveAndLastRun(const TUnicodeIniFile &Ini)
{
    TTaskSettings &s = Settings;
    // Clearing the destination is not combined with zip storage, so the stored switch is dropped
    // there.
    s.ClearDest = Ini.ReadBool(kGlobal, QStringLiteral("ClearDest"), false) && !s.DestMode.IsZip();
    s.ResetArchive = Ini.ReadBool(kGlobal, QStringLiteral("ArchBit"), false);
    s.UseArchive = Ini.ReadBool(kGlobal, QStringLiteral("UseArch"), false);
    s.ArchiveOnly = Ini.ReadBool(kGlobal, QStringLiteral("OnlyArch"), false);
    // The archive switches need something to act on. With ClearDest and UseArch off but ArchBit
    // and OnlyArch on, a task that stores plain files loads with both off, while a zip task keeps
    // ResetArchive and loses only ArchiveOnly.
    if (!s.ClearDest && !s.UseArchive) {
        s.ArchiveOnly = false;
        if (!s.DestMode.IsZip())
            s.ResetArchive = false;
    }
    s.BackupCount = Ini.ReadInteger(kGlobal, QStringLiteral("BackupCount"), 1);
    s.LastBuTime = Ini.ReadString(kGlobal, QStringLiteral("LastBackup"), QString());
    TDateTime last = 0;
    // Text that does not parse as a date and time gives 0, the value for no known last backup. The
    // text itself stays in LastBuTime, and writeGlobal writes it back as it was.
    s.LastBackupTime = !s.LastBuTime.isEmpty() && TryStrToDateTime(s.LastBuTime, last) ? last : 0;
}

void TTaskFile::readUser(const TMemIniFile &Ini)
{
    // Returning here also keeps the account in the file out of memory. writeGlobal in turn skips
    // the user section, so an account given for one run does not become the task's own.
    if (!CmdAltUser.isEmpty()) {
        // an account given on the command line wins over the task's
        Settings.UserAccount = CmdAltUser;
        Settings.UserPwd = CmdAltPwd;
        return;
    }
    const QString user = Ini.ReadString(kUser, QStringLiteral("Username"), QString());
    // Without a stored name the account set by ResetTask stays, and a password without a name is
    // ignored.
    if (!user.isEmpty()) {
        Settings.UserAccount = user;
        Settings.UserPwd = ReadPassword(m_program.PasswordKey, Ini, kUser, QStringLiteral("Password"));
    }
}

void TTaskFile::readDirFilter(const TMemIniFile &Ini)
{
    Settings.MaskExprs.clear();
    const int count = Ini.ReadInteger(kDirFilter, QStringLiteral("Count"), 0);
    // Walks the mask keys that are really in the section, so gaps in the numbering or a count that
    // is too high do no harm.
    for (int i : PresentEntryNumbers(count, Ini.ReadSection(kDirFilter), QStringLiteral("Mask"))) {
        const QString key = Numbered3(QStringLiteral("Mask"), i);
        QString mask = DequotedStr(Ini.ReadString(kDirFilter, key, QString()));
        // Only the part up to the first "|" is cut off: "Temp|*.tmp" gives "*.tmp", and "|a|b", as
        // writeGlobal stores a mask with a bar in it, gives "a|b".
        const qsizetype bar = mask.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            mask = mask.mid(bar + 1); // older form with a name in front
        Settings.MaskExprs.append(mask);
    }
}

// The result says whether the load may go on, not whether an entry was read; that is what Added
// tells. A missing section or one without a source returns true with Added false and is skipped,
// while false means that the user or the host stopped the load.
bool TTaskFile::readEntry(const TMemIniFile &Ini, const QString &Section, TInteraction Interaction, bool &Added)
{
    Added = false;
    if (!Ini.SectionExists(Section) || Ini.ReadString(Section, QStringLiteral("Source"), QString()).isEmpty())
        return true;
    const int fileMode = Ini.ReadInteger(Section, QStringLiteral("FileMode"), Ord(TSubDirMode::Normal));
    auto entry = std::make_unique<TExtensionList>(
        NewPeriod, FromOrd(fileMode, TSubDirMode::Normal, TSubDirMode::Portable, TSubDirMode::Normal));
    // The unique_ptr keeps ownership until the entry moves into Sources, so an exception on the
    // way frees a half-read entry and Sources never holds one by accident.
    TExtensionList &e = *entry;
    e.VPath = Ini.ReadString(Section, QStringLiteral("Source"), QString());
    e.VName = Ini.ReadString(Section, QStringLiteral("Volume"), QString());
    // A replacement folder takes the place of the stored source but keeps the entry's filters. The
    // volume label goes because it described the old source, and CheckVolume would otherwise look
    // for that volume.
    if (!ReplSourceDir.isEmpty()) {
        e.VPath = ReplSourceDir;
        e.VName.clear();
    }
    // VPath keeps the placeholders and is what writeEntry stores; SPath is the real folder of this
    // session. Writing SPath back would freeze the placeholders at their present values.
    e.SPath = ReplacePathPlaceholders(e.VPath);
    // The label is of use only where the drive letter can change. Dropping it for fixed drives
    // keeps CheckVolume from searching other drives for them.
    if (!e.VName.isEmpty() && !IsRemovableOrUnmounted(e.SPath))
        e.VName.clear();

    QString resolved;
    const int check = Host().CheckVolume(e.SPath, e.VName, resolved, ShowsErrorMessages(Interaction));
    // The entry is still added, with its paths but without filters or counters, so the list shows
    // where the load stopped. The caller turns the false into LoadAborted.
    if (check == kErrorCancelled || check == kErrorStopLoad) {
        e.IsAvailable = false;
        Sources.Add(std::move(entry));
        Added = true;
        return false;
    }
    // A result of 0 is not enough: the folder is tested again, at the resolved path or, where the
    // host gave none, at SPath.
    e.IsAvailable = check == 0 && DirectoryExists(resolved.isEmpty() ? e.SPath : resolved);

    e.Selected = Ini.ReadBool(Section, QStringLiteral("Enabled"), true);
    // The kind of expression is set before the text, since setFilterText and the match-all default
    // below depend on how the text is to be read.
    e.FFilter.SetRegular(Ini.ReadBool(Section, QStringLiteral("Regular"), false));
    // The default -1 is no valid mode, so a file without this key gets Include. The extension
    // filter below falls back to Off instead.
    const int filterMode = Ini.ReadInteger(Section, QStringLiteral("FilterMode"), -1);
    e.FFilter.SetMode(FromOrd(filterMode, TFilterMode::Off, TFilterMode::Exclude, TFilterMode::Include));
    QString filter = Ini.ReadString(Section, QStringLiteral("Filter"), e.FFilter.MatchAll());
    // "*.*" is the old way to write every file, including names without a dot. It becomes the
    // match-all text, so a wildcard filter skips SetFilter and is then reset to off.
    if (filter == QLatin1String("*.*"))
        filter = e.FFilter.MatchAll();
    if (e.FFilter.Regular() || filter != QLatin1String("*"))
        setFilterText(e.FFilter, filter);
    // A wildcard filter that selects everything is switched off, also when its text was empty or
    // could not be used (it then keeps "*"): saved as "*", it would load switched off next time.
    if (!e.FFilter.Regular() && e.FFilter.Filter() == QLatin1String("*"))
        e.FFilter.Reset();
    e.EFilter.SetRegular(Ini.ReadBool(Section, QStringLiteral("ExtRegular"), false));
    const int extMode = Ini.ReadInteger(Section, QStringLiteral("ExtFilterMode"), Ord(TFilterMode::Off));
    e.EFilter.SetMode(FromOrd(extMode, TFilterMode::Off, TFilterMode::Exclude, TFilterMode::Off));
    setFilterText(e.EFilter, Ini.ReadString(Section, QStringLiteral("ExtFilter"), e.EFilter.MatchAll()));

    const int timeMode = Ini.ReadInteger(Section, QStringLiteral("TimeMode"), Ord(TTimeMode::All));
    e.TmPeriod.Mode = FromOrd(timeMode, TTimeMode::All, TTimeMode::Update, TTimeMode::All);
    const int timeRef = Ini.ReadInteger(Section, QStringLiteral("UseCreationTime"), Ord(TTimeRef::Modify));
    e.TmPeriod.TmRef = FromOrd(timeRef, TTimeRef::Modify, TTimeRef::Both, TTimeRef::Modify);
    e.TmPeriod.Days = Ini.ReadInteger(Section, QStringLiteral("Days"), 1);
    const TFormatSettings &fs = FormatSettings();
    // The default is built with the current time separator so that TryStrToTime accepts it. If it
    // were refused, a file without DayTime would lose its time filter through the check below.
    const QString dayTime = Ini.ReadString(Section, QStringLiteral("DayTime"),
                                           QStringLiteral("06") + fs.TimeSeparator + QStringLiteral("00"));
    TDateTime t = 0, d1 = 0, d2 = 0;
    const bool timeOk = TryStrToTime(dayTime, t);
    const bool d1Ok = TryStrToDate(Ini.ReadString(Section, QStringLiteral("DateFrom"), QString()), d1);
    const bool d2Ok = TryStrToDate(Ini.ReadString(Section, QStringLiteral("DateTo"), QString()), d2);
    if (timeOk)
        e.TmPeriod.DayTime = t;
    if (d1Ok)
        e.TmPeriod.Dat1 = d1;
    if (d2Ok)
        e.TmPeriod.Dat2 = d2;
    // Each value that parses is kept, but a single bad or missing one switches the period to All:
    // a filter with a half-known range could leave files out of the backup unnoticed. This holds
    // for every mode, so even one that counts days needs both dates in the file, and writeEntry
    // always writes them.
    if (!timeOk || !d1Ok || !d2Ok)
        e.TmPeriod.Mode = TTimeMode::All;

    const int sizeMode = Ini.ReadInteger(Section, QStringLiteral("SizeMode"), Ord(TSizeMode::All));
    e.SizeLimits.Mode = FromOrd(sizeMode, TSizeMode::All, TSizeMode::Between, TSizeMode::All);
    // The current limits serve as defaults, so missing or unreadable numbers leave those of a new
    // entry.
    e.SizeLimits.MinSize = readSizeValue(Ini, Section, QStringLiteral("MinSize"), e.SizeLimits.MinSize);
    e.SizeLimits.MaxSize = readSizeValue(Ini, Section, QStringLiteral("MaxSize"), e.SizeLimits.MaxSize);
    const int attr = Ini.ReadInteger(Section, QStringLiteral("Attributes"), 0);
    e.Attributes.Archive = attrMode(attr & 3);
    e.Attributes.ReadOnly = attrMode((attr >> 2) & 3);
    e.Attributes.Hidden = attrMode((attr >> 4) & 3);
    e.Attributes.System = attrMode((attr >> 6) & 3);
    e.ICount = Ini.ReadInteger(Section, QStringLiteral("FileCount"), -1);
    // The byte count is stored in two 32-bit halves. For 3,000,000,000 bytes the file holds high 0
    // and low -1294967296; the cast to quint32 turns the low half back into 3,000,000,000, where
    // plain sign extension would spoil the upper bits. With both keys missing, -1 and -1 combine
    // to -1, so an unknown size stays recognisable.
    const qint64 high = Ini.ReadInteger(Section, QStringLiteral("ByteCountH"), -1);
    const quint32 low = quint32(Ini.ReadInteger(Section, QStringLiteral("ByteCountL"), -1));
    e.IBytes = qint64((quint64(high) << 32) | low);
    e.SyncCount = quint32(Ini.ReadInteger(Section, QStringLiteral("SyncCount"), 0));
    // Only the lowest bit counts: 1 and 3 read as Exclude, 0 and 2 as Include.
    e.InclMode = (Ini.ReadInteger(Section, QStringLiteral("BackupMode"), Ord(TIncludeMode::Include)) & 1) ? TIncludeMode::Exclude : TIncludeMode::Include;
    readTypeList(Ini, Section, QStringLiteral("Include"), e.Include);
    readTypeList(Ini, Section, QStringLiteral("Exclude"), e.Exclude);
    e.DirMask = SplitCommaText(Ini.ReadString(Section, QStringLiteral("DirFilter"), QString()));
    e.IncludeDirs = Ini.ReadBool(Section, QStringLiteral("IncludeDirs"), false);
    // Only the entries that lack their counters are rescanned (and all of them for a
    // replacement source).
    e.DoUpdate = e.CountsMissing() || !ReplSourceDir.isEmpty();

    const int storedSubCount = Ini.ReadInteger(Section, QStringLiteral("SubCount"), 0);
    // With a count of 0 the list is left as the new entry has it; only stored marks replace it.
    if (storedSubCount > 0) {
        e.SubDirList.Clear();
        for (int i : PresentEntryNumbers(storedSubCount, Ini.ReadSection(Section), QStringLiteral("SubDir"))) {
            QString value = DequotedStr(Ini.ReadString(Section, Numbered3(QStringLiteral("SubDir"), i), QString()));
            // Turns a doubled backslash after the drive colon into a single one, so "D:\\Docs"
            // becomes "D:\Docs" before the test for an absolute path.
            value.replace(QStringLiteral(":\\\\"), QStringLiteral(":\\"));
            // The marks are stored relative to the source: "Docs" under "D:\Work" becomes
            // "D:\Work\Docs". This lets them follow a source that moved or was replaced. An
            // absolute path does not belong to this source and is skipped.
            if (!IsAbsolutePath(value))
                e.SubDirList.Add(AddPath(e.SPath, value));
        }
    }
    Sources.Add(std::move(entry));
    Added = true;
    return true;
}

bool TTaskFile::LoadTaskFile(const QString &FileName, bool FullLoad, TInteraction Interaction)
{
    LoadAborted = false;
    LoadError.clear();
    // A missing file returns false with an empty LoadError and no message, unlike a file that
    // exists but cannot be read.
    if (FileName.isEmpty() || !FileExists(FileName))
        return false;
    if (FullLoad)
        ResetTask();
    std::unique_ptr<TUnicodeIniFile> ini;
    try {
        ini = TUnicodeIniFile::CreateForRead(FileName);
    } catch (const Exception &e) {
        // The program's own exception type is caught first because its message is already a
        // QString; the text of other exceptions has to be converted from the local 8-bit encoding.
        LoadError = e.Message();
        Host().ShowError(LoadError);
        return false;
    } catch (const std::exception &e) {
        LoadError = QString::fromLocal8Bit(e.what());
        Host().ShowError(LoadError);
        return false;
    }
    return LoadTaskIni(*ini, FileName, FullLoad, Interaction);
}

bool TTaskFile::LoadTaskIni(const TUnicodeIniFile &Ini, const QString &FileName, bool FullLoad,
                            TInteraction Interaction)
{
    const TUnicodeIniFile *ini = &Ini;
    // Cleared here as well because this method can be called directly with an ini that is already
    // open, without passing through LoadTaskFile.
    LoadAborted = false;
    LoadError.clear();
    // Every task file holds [Global] with "DirCount" (the short form too): anything else is
    // a damaged file or none of ours, and it is left alone rather than loaded as an empty task.
    if (!ini->ValueExists(kGlobal, QStringLiteral("DirCount"))) {
        LoadError = SafeFormat(TaskFileConsts::rsNoTaskFile(), FileName);
        Host().ShowError(LoadError);
        return false;
    }
    LoadedTaskName = FileName;
    // A file cut short still loads (what is left can be looked at and saved elsewhere), but it
    // is marked: no run takes it, and nothing saves over it without being told.
    Damaged = IsDamagedTaskIni(*ini);
    // The name is kept next to the flag so that SaveTaskFile refuses only this one file; saving
    // the task under another name stays possible.
    m_damagedFile = Damaged ? FileName : QString();
    // LoadError is filled although the load goes on and can still return true. A caller that needs
    // a whole task must look at Damaged, not only at the result.
    if (Damaged)
        LoadError = SafeFormat(TaskFileConsts::rsDamagedTaskFile(), FileName);
    // Without FullLoad the settings in memory and the log name stay as they are, and only the
    // entries are read.
    if (FullLoad) {
        LoadNotes.clear();
        ReadTaskSettings(*ini);
        // the log file the viewer offers
        if (!Settings.TaskLogName.isEmpty()) {
            QString volume;
            // the first source's volume label is read below, after the entries: use the file's
            const QString firstSource = ReplacePathPlaceholders(ini->ReadString(Numbered3(kDir, 0), QStringLiteral("Source"), QString()));
            if (!firstSource.isEmpty())
                GetVolumeLabel(firstSource, volume);
            // The log name can refer to the destination, so that path is worked out first, with
            // the volume label and backup count filled in.
            const QString dest = ExpandNamePlaceholders(ResolveLabelPath(Settings.Destination, false), volume,
                                                        Settings.BackupCount);
            QString log = ExpandLogPlaceholders(Settings.TaskLogName, dest);
            log.replace(QStringLiteral("%taskname%"), baseNameOf(FileName), Qt::CaseInsensitive);
            // A relative name lands in the log folder: "%taskname%.log" for the task "Daily"
            // becomes "Daily.log" there. An absolute name is used unchanged.
            LastLogFile = IsAbsolutePath(log) ? log : GetLogFolder(m_program) + log;
        } else {
            LastLogFile = m_program.DefaultLogName;
        }
    }

    int n = ini->ReadInteger(kGlobal, QStringLiteral("DirCount"), 0);
    // With a replacement source only the first entry counts; otherwise every entry would point to
    // the same folder.
    if (!ReplSourceDir.isEmpty())
        n = 1;
    // Entries are added to what Sources already holds, so the caller has to start with an empty
    // list to get only those of this file.
    for (int i : PresentEntryNumbers(n, ini->ReadSections(), kDir)) {
        bool added = false;
        if (!readEntry(*ini, Numbered3(kDir, i), Interaction, added)) {
            // Tells a stopped load from a file that failed, which sets LoadError instead. Entries
            // read so far stay in Sources, and EditStatus is not set to Saved.
            LoadAborted = true;
            return false;
        }
    }
    // folder masks of the selected entries
    bool anyMasks = false;
    // Looks for work first, so that the status window opens only when at least one selected entry
    // has folder masks. Applying them waits until all entries are read, after the last point where
    // the load can be stopped.
    for (int i = 0; i < Sources.Count(); ++i)
        anyMasks = anyMasks || (Sources[i].Selected && !Sources[i].DirMask.isEmpty());
    if (anyMasks) {
        const QString caption = QStringLiteral("Orvane - ") + TaskFileConsts::rsBackupTask() + QStringLiteral(": ")
            + baseNameOf(FileName);
        Host().ShowStatus(caption, TaskFileConsts::rsApplyDirFilters());
        for (int i = 0; i < Sources.Count(); ++i) {
            TExtensionList &e = Sources[i];
            if (e.Selected && !e.DirMask.isEmpty()) {
                Host().ShowStatus(caption, e.SPath);
                Host().ApplyDirMasks(e);
            }
        }
        Host().HideStatus();
    }
    EditStatus = TEditStatus::Saved;
    return true;
}

QString TTaskFile::TaskLogFile() const
{
    return LastLogFile;
}

void TTaskFile::writeShortGlobal(TMemIniFile &Ini)
{
    const TTaskSettings &s = Settings;
    Ini.WriteString(kGlobal, QStringLiteral("Destination"), s.Destination);
    Ini.WriteBool(kGlobal, QStringLiteral("Compress"), s.Compress);
    Ini.WriteBool(kGlobal, QStringLiteral("CompressAsZip"), s.ZipCompress && s.Compress);
    Ini.WriteString(kGlobal, QStringLiteral("NoCompTypes"),
                    s.NoCompressTypes.isEmpty() ? QStringLiteral("#") : CommaTextOf(s.NoCompressTypes));
    Ini.WriteInteger(kGlobal, QStringLiteral("DestMode"), DestModeNumber(s.DestMode));
    Ini.WriteString(kGlobal, QStringLiteral("ZipDefault"), s.UserZipName);
    Ini.WriteString(kGlobal, QStringLiteral("ZipName"), storedZipName(s));
    Ini.WriteString(kGlobal, QStringLiteral("LastBackup"), s.LastBuTime);
    // The short form has no entries but must still write this key, since LoadTaskIni refuses a
    // file without it. Values left out here take their defaults on the next load.
    Ini.WriteInteger(kGlobal, QStringLiteral("DirCount"), 0);
}

void TTaskFile::writeGlobal(TUnicodeIniFile &Ini, int DirCount)
{
    TTaskSettings &s = Settings;
    s.CryptPwd = FitStoredPassword(s.CryptPwd); // what is used stays what is stored
    // Clearing the destination and synchronising exclude each other. The setting itself is
    // changed, not just the written value, so that memory and file agree after a save.
    if (s.ClearDest)
        s.SyncMode = 0;

    Ini.WriteBool(kGlobal, QStringLiteral("FtpBackup"), DestKindFlag(s.DestKind));
    Ini.WriteString(kGlobal, QStringLiteral("Destination"), s.Destination);
    Ini.WriteString(kGlobal, QStringLiteral("Note"), EncodeQuotes(s.TaskNote));
    WritePassword(m_program.PasswordKey, Ini, kGlobal, QStringLiteral("TaskPwd"), s.TaskPwd);
    Ini.WriteString(kGlobal, QStringLiteral("DriveId"), s.DriveId);
    WriteFtpParams(m_program.PasswordKey, Ini, kFtp, s.FtpPar);
    Ini.WriteInteger(kGlobal, QStringLiteral("Speed"), s.MaxRate);
    Ini.WriteBool(kGlobal, QStringLiteral("MaxLoad"), s.FullSpeed);
    Ini.WriteInteger(kGlobal, QStringLiteral("Priority"), int(s.TaskPriority));
    Ini.WriteInteger(kGlobal, QStringLiteral("SendMail"), int(s.MailMode));
    WriteMailData(m_program.PasswordKey, Ini, kMail, s.MailData);
    Ini.WriteBool(kGlobal, QStringLiteral("DeleteFile"), s.SourceDelete);
    Ini.WriteInteger(kGlobal, QStringLiteral("DeleteDirs"), s.DelSourceDelDir);
    Ini.WriteBool(kGlobal, QStringLiteral("Verify"), s.Verify);
    Ini.WriteBool(kGlobal, QStringLiteral("UseVss"), s.UseVss);
    Ini.WriteBool(kGlobal, QStringLiteral("Compress"), s.Compress);
    Ini.WriteBool(kGlobal, QStringLiteral("CompressAsZip"), s.ZipCompress && s.Compress);
    Ini.WriteString(kGlobal, QStringLiteral("NoCompTypes"),
                    s.NoCompressTypes.isEmpty() ? QStringLiteral("#") : CommaTextOf(s.NoCompressTypes));
    Ini.WriteInteger(kGlobal, QStringLiteral("Encrypt"), s.EncryptValue());
    Ini.WriteBool(kGlobal, QStringLiteral("EncryptFilenames"), s.EncNames && s.Encrypt);
    // Marks that encryption was switched on or off since the state in LastCrypt. LastCrypt 0 with
    // Encrypt on gives true; going from AES-128 to AES-256 gives false, as only on and off are
    // compared. UpdateTaskFile clears the mark after a run.
    Ini.WriteBool(kGlobal, QStringLiteral("ChangedEnc"), s.Encrypt != (s.LastCrypt != 0));
    Ini.WriteBool(kGlobal, QStringLiteral("FixPassword"), s.FixPwd);
    // The password reaches the file only when the user chose to keep it there; otherwise an empty
    // one replaces it.
    WritePassword(m_program.PasswordKey, Ini, kGlobal, QStringLiteral("Password"), s.FixPwd ? s.CryptPwd : QString());
    Ini.WriteInteger(kGlobal, QStringLiteral("ChangeNames"), int(s.FnMode));
    Ini.WriteInteger(kGlobal, QStringLiteral("BufferSize"), s.TaskBufferSize);
    Ini.WriteInteger(kGlobal, QStringLiteral("Timeout"), s.CopyTimeout);
    Ini.WriteInteger(kGlobal, QStringLiteral("TimeoutMax"), s.TimeOutMax);
    // Joins what readCopyControls split. The bit is masked out of TaskLogMode first, so ShowErrors
    // alone decides about it.
    Ini.WriteInteger(kGlobal, QStringLiteral("LogFile"),
                     (s.TaskLogMode & ~lmShowErrors) | (s.ShowErrors ? lmShowErrors : 0));
    Ini.WriteString(kGlobal, QStringLiteral("LogName"), s.TaskLogName);
    Ini.WriteInteger(kGlobal, QStringLiteral("Timespan"), s.DeltaTime);
    Ini.WriteInteger(kGlobal, QStringLiteral("IgnoreDst"), s.DstIgnore);
    Ini.WriteInteger(kGlobal, QStringLiteral("CompareMode"), s.CompareMode);
    Ini.WriteBool(kGlobal, QStringLiteral("IgnoreJunctions"), s.IgnoreJunctions);
    Ini.WriteBool(kGlobal, QStringLiteral("AllowJunctions"), s.UseJunctions);
    Ini.WriteBool(kGlobal, QStringLiteral("FollowJunctions"), s.FollowJunctions);
    Ini.WriteBool(kGlobal, QStringLiteral("ScanDirectories"), s.ScanDirs);
    Ini.WriteBool(kGlobal, QStringLiteral("NoWriteCache"), s.NoWriteCache);
    Ini.WriteBool(kGlobal, QStringLiteral("TimestampFile"), s.WriteTsFile);
    Ini.WriteBool(kGlobal, QStringLiteral("SkipUnavailDir"), s.SkipDir);
    Ini.WriteBool(kGlobal, QStringLiteral("AllowDisplayOff"), s.DisplayOff);
    Ini.WriteBool(kGlobal, QStringLiteral("NoVolumeCheck"), s.NoVolCheck);
    Ini.WriteInteger(kGlobal, QStringLiteral("ReplMode"), int(s.ReplMode));
    Ini.WriteInteger(kGlobal, QStringLiteral("ReplChar"), s.ReplChar);
    // An account from the command line belongs to this run only and must not be saved as the
    // task's own.
    if (CmdAltUser.isEmpty()) {
        Ini.WriteString(kUser, QStringLiteral("Username"), s.UserAccount);
        WritePassword(m_program.PasswordKey, Ini, kUser, QStringLiteral("Password"), s.UserPwd);
    }
    Ini.WriteInteger(kGlobal, QStringLiteral("DestMode"), DestModeNumber(s.DestMode));
    Ini.WriteString(kGlobal, QStringLiteral("ZipDefault"), s.UserZipName);
    Ini.WriteString(kGlobal, QStringLiteral("ZipName"), storedZipName(s));
    Ini.WriteInt64(kGlobal, QStringLiteral("ZipSize"), s.MaxZipSize);
    Ini.WriteInteger(kGlobal, QStringLiteral("SyncMode"), s.SyncMode);
    Ini.WriteBool(kGlobal, QStringLiteral("SyncBefore"), s.SyncBefore);
    Ini.WriteBool(kGlobal, QStringLiteral("UseRecycler"), s.SyncRecycle);
    Ini.WriteBool(kGlobal, QStringLiteral("BakFiles"), s.KeepBak);
    Ini.WriteInteger(kGlobal, QStringLiteral("BakSecMode"), int(s.BakSec.DirMode));
    Ini.WriteString(kGlobal, QStringLiteral("BakPrefix"), s.BakSec.DirPrefix);
    Ini.WriteString(kGlobal, QStringLiteral("BakSuffix"),
                    BuildSecSuffix(s.BakSec.FileSuffix, s.BakSec.MaxHist, s.BakSec.MinHist, s.BakSec.AgeInWeeks));
    Ini.WriteBool(kGlobal, QStringLiteral("SyncFiles"), s.KeepSync);
    Ini.WriteInteger(kGlobal, QStringLiteral("SyncSecMode"), int(s.SyncSec.DirMode));
    Ini.WriteString(kGlobal, QStringLiteral("SyncPrefix"), s.SyncSec.DirPrefix);
    Ini.WriteString(kGlobal, QStringLiteral("DirSuffix"), s.SyncSec.DirSuffix);
    Ini.WriteString(kGlobal, QStringLiteral("SyncSuffix"), s.SyncSec.FileSuffix);
    Ini.WriteBool(kGlobal, QStringLiteral("CopySummary"), s.CopySummary);
    Ini.WriteBool(kGlobal, QStringLiteral("CopyAltStreams"), s.AltStreams);
    Ini.WriteBool(kGlobal, QStringLiteral("CopyPermissions"), s.CopyPerms);
    Ini.WriteBool(kGlobal, QStringLiteral("CreationTime"), s.CreationTime);
    Ini.WriteBool(kGlobal, QStringLiteral("CopyNoAttributes"), s.NoAttributes);
    Ini.WriteBool(kGlobal, QStringLiteral("EmptyDirs"), s.DelEmptyDirs);
    Ini.WriteInteger(kGlobal, QStringLiteral("EncryptCommands"), s.CmdEnc);
    const bool encrypted = s.CmdEnc == 1;
    Ini.WriteString(kGlobal, QStringLiteral("PreCommand"), StoredCommandText(m_program.PasswordKey, s.BuPreCmd.Command, encrypted));
    Ini.WriteInteger(kGlobal, QStringLiteral("PreWait"), s.BuPreCmd.Wait);
    Ini.WriteInteger(kGlobal, QStringLiteral("PreErrorLevel"), s.BuPreCmd.ErrorLevel);
    Ini.WriteString(kGlobal, QStringLiteral("PostCommand"), StoredCommandText(m_program.PasswordKey, s.BuPostCmd.Command, encrypted));
    Ini.WriteInteger(kGlobal, QStringLiteral("PostWait"), s.BuPostCmd.Wait);
    Ini.WriteInteger(kGlobal, QStringLiteral("PostConditions"), s.BuPostCmd.ErrorLevel);
    Ini.WriteBool(kGlobal, QStringLiteral("ClearDest"), s.ClearDest);
    Ini.WriteBool(kGlobal, QStringLiteral("ArchBit"), s.ResetArchive);
    Ini.WriteBool(kGlobal, QStringLiteral("UseArch"), s.UseArchive);
    Ini.WriteBool(kGlobal, QStringLiteral("OnlyArch"), s.ArchiveOnly);
    Ini.WriteInteger(kGlobal, QStringLiteral("BackupCount"), s.BackupCount);
    Ini.WriteString(kGlobal, QStringLiteral("LastBackup"), s.LastBuTime);
    // Counts only the masks that are written, so the numbers have no gaps: "A", an empty mask and
    // "B" are stored under 0 and 1 with a Count of 2.
    int masks = 0;
    for (const QString &mask : s.MaskExprs) {
        // The reader takes a mask holding "|" for the older form "name|mask": such a mask gets an
        // empty name in front, so that it reads back whole.
        if (!mask.isEmpty())
            Ini.WriteString(kDirFilter, Numbered3(QStringLiteral("Mask"), masks++),
                            QuotedStr(mask.contains(QLatin1Char('|')) ? QLatin1Char('|') + mask : mask));
    }
    Ini.WriteInteger(kDirFilter, QStringLiteral("Count"), masks);
    // WriteTaskIni must write exactly this many entry sections afterwards; with fewer,
    // IsDamagedTaskIni would take the file for one cut short.
    Ini.WriteInteger(kGlobal, QStringLiteral("DirCount"), DirCount);
}

void TTaskFile::writeEntry(TMemIniFile &Ini, const QString &Section, const TExtensionList &Entry) const
{
    const TExtensionList &e = Entry;
    Ini.WriteBool(Section, QStringLiteral("Enabled"), e.Selected);
    Ini.WriteString(Section, QStringLiteral("Source"), e.VPath);
    Ini.WriteString(Section, QStringLiteral("Volume"), e.VName);
    Ini.WriteInteger(Section, QStringLiteral("FileMode"), int(e.SubDirMode));
    Ini.WriteBool(Section, QStringLiteral("Regular"), e.FFilter.Regular());
    Ini.WriteInteger(Section, QStringLiteral("FilterMode"), int(e.FFilter.Mode()));
    Ini.WriteString(Section, QStringLiteral("Filter"), e.FFilter.Filter());
    Ini.WriteBool(Section, QStringLiteral("ExtRegular"), e.EFilter.Regular());
    Ini.WriteInteger(Section, QStringLiteral("ExtFilterMode"), int(e.EFilter.Mode()));
    Ini.WriteString(Section, QStringLiteral("ExtFilter"), e.EFilter.Filter());
    Ini.WriteInteger(Section, QStringLiteral("TimeMode"), int(e.TmPeriod.Mode));
    Ini.WriteInteger(Section, QStringLiteral("UseCreationTime"), int(e.TmPeriod.TmRef));
    Ini.WriteInteger(Section, QStringLiteral("Days"), e.TmPeriod.Days);
    Ini.WriteString(Section, QStringLiteral("DayTime"), TimeToStr(e.TmPeriod.DayTime));
    Ini.WriteString(Section, QStringLiteral("DateFrom"), DateToStr(e.TmPeriod.Dat1));
    Ini.WriteString(Section, QStringLiteral("DateTo"), DateToStr(e.TmPeriod.Dat2));
    Ini.WriteInteger(Section, QStringLiteral("SizeMode"), int(e.SizeLimits.Mode));
    Ini.WriteString(Section, QStringLiteral("MinSize"), QString::number(e.SizeLimits.MinSize));
    Ini.WriteString(Section, QStringLiteral("MaxSize"), QString::number(e.SizeLimits.MaxSize));
    Ini.WriteInteger(Section, QStringLiteral("Attributes"), attributesValue(e.Attributes));
    Ini.WriteInteger(Section, QStringLiteral("FileCount"), e.ICount);
    // The counterpart of the reading in readEntry: 5,000,000,000 bytes are stored as high 1 and
    // low 705032704, since 4294967296 + 705032704 is the full number. The unknown size -1 becomes
    // -1 in both halves.
    Ini.WriteInteger(Section, QStringLiteral("ByteCountH"), int(e.IBytes >> 32));
    Ini.WriteInteger(Section, QStringLiteral("ByteCountL"), int(quint32(quint64(e.IBytes) & 0xFFFFFFFFu)));
    Ini.WriteInteger(Section, QStringLiteral("SyncCount"), int(e.SyncCount));
    Ini.WriteInteger(Section, QStringLiteral("BackupMode"), int(e.InclMode));
    // Only the list that the mode uses is stored, so the other one is empty after the next load.
    if (e.InclMode == TIncludeMode::Include)
        Ini.WriteString(Section, QStringLiteral("Include"), CommaTextOf(e.Include.Names()));
    else
        Ini.WriteString(Section, QStringLiteral("Exclude"), CommaTextOf(e.Exclude.Names()));
    Ini.WriteString(Section, QStringLiteral("DirFilter"), CommaTextOf(e.DirMask));
    Ini.WriteBool(Section, QStringLiteral("IncludeDirs"), e.IncludeDirs);
    // Marks of folders that are gone are dropped; with the source folder itself out of reach (a
    // drive not connected, a share offline) nothing is known about its subfolders and every
    // mark stays.
    const bool sourceThere = DirectoryExists(e.SPath, true);
    int n = 0;
    for (int i = 0; i < e.SubDirList.Count(); ++i) {
        // Marks that came from a folder mask are left out because the masks are stored themselves
        // and LoadTaskIni applies them again for selected entries. Stored as well, they would come
        // back as marks set by hand and outlive a change of the mask.
        if (e.SubDirList.FromMask(i) || (sourceThere && !DirectoryExists(e.SubDirList[i], true)))
            continue;
        Ini.WriteString(Section, Numbered3(QStringLiteral("SubDir"), n++),
                        QuotedStr(MakeRelativePath(e.SPath, e.SubDirList[i])));
    }
    Ini.WriteInteger(Section, QStringLiteral("SubCount"), n);
}

void TTaskFile::WriteTaskIni(TUnicodeIniFile &Ini, const QList<int> *Order)
{
    WriteProgramHeader(Ini);
    if (Sources.IsEmpty()) {
        writeShortGlobal(Ini);
        return;
    }
    QList<int> order;
    // Order selects as well as sorts: with three sources, the list 2, 0, 7 writes source 2 as the
    // first section and source 0 as the second, drops the invalid 7 and leaves source 1 out.
    // DirCount is taken from the checked list, so it matches the sections written.
    if (Order) {
        for (int i : *Order)
            if (i >= 0 && i < Sources.Count())
                order.append(i);
    } else {
        for (int i = 0; i < Sources.Count(); ++i)
            order.append(i);
    }
    writeGlobal(Ini, int(order.size()));
    for (int k = 0; k < order.size(); ++k)
        writeEntry(Ini, Numbered3(kDir, k), Sources[order[k]]);
}

bool TTaskFile::SaveTaskFile(const QString &FileName, const QList<int> *Order, bool OverDamaged)
{
    if (!OverDamaged && !m_damagedFile.isEmpty() && sameFile(FileName, m_damagedFile)) {
        // what the damaged file still holds beyond what was loaded would be lost
        Host().ShowError(SafeFormat(TaskFileConsts::rsDamagedTaskFile(), FileName) + QStringLiteral("\r\n")
                         + SafeFormat(TaskFileConsts::rsSaveTaskError(), FileName));
        return false;
    }
    LoadedTaskName = FileName;
    try {
        // The file is written whole to a temporary file and renamed over the old one.
        auto ini = TUnicodeIniFile::CreateForWrite(FileName, true);
        WriteTaskIni(*ini, Order);
        ActTaskName = FileName;
        // Called inside the try and not left to the destructor, because completing the file can
        // fail and that failure has to reach the handler below.
        ini->Free();
    } catch (const std::exception &) {
        Host().ShowError(SafeFormat(TaskFileConsts::rsSaveTaskError(), FileName));
        return false;
    }
    // The damaged file has now been replaced by a whole one, so the mark goes. After a save under
    // another name it stays, because the damaged file is still there.
    if (sameFile(FileName, m_damagedFile)) {
        Damaged = false;
        m_damagedFile.clear();
    }
    return true;
}

void TTaskFile::UpdateTaskFile(const QString &FileName)
{
    const QString updateError = QStringLiteral("  *** ") + SafeFormat(TaskFileConsts::rsUpdateTaskError(), FileName);
    if (FileName.isEmpty())
        return;
    if (!FileExists(FileName)) {
        // This method has no result: it runs after a backup, and whatever goes wrong is only
        // written to the log.
        Host().WriteToLog(updateError);
        return;
    }
    const quint32 attributes = FileGetAttr(FileName, true);
    // The settable attributes, read-only among them, are cleared for the update and put back on
    // each way out below. Attributes that could not be read are left alone.
    const bool restore = attributes != faInvalid && (attributes & faSettable) != 0;
    if (restore)
        FileSetAttr(FileName, 0, true);
    std::unique_ptr<TUnicodeIniFile> ini;
    try {
        // Opened with false, unlike in SaveTaskFile, because the present contents are needed: only
        // the keys named below change and the rest of the task stays as stored.
        ini = TUnicodeIniFile::CreateForWrite(FileName, false);
        if (IsDamagedTaskIni(*ini)) {
            // rewritten, a file cut short would look whole: it stays as it is
            Host().WriteToLog(updateError);
            // Discard drops the changes and reset closes the file. Both come before the attributes
            // are restored, since a file that is read-only again could get in the way of closing
            // it.
            ini->Discard();
            ini.reset();
            if (restore)
                FileSetAttr(FileName, attributes, true);
            return;
        }
        WriteProgramHeader(*ini);
        ini->DeleteKey(kGlobal, QStringLiteral("Program"));
        ini->DeleteKey(kGlobal, QStringLiteral("Version"));
        Settings.EncChg = false;
        // Only on or off is kept here, so that the next comparison in writeGlobal starts from the
        // state this run used.
        Settings.LastCrypt = Settings.Encrypt ? 1 : 0;
        ini->WriteBool(kGlobal, QStringLiteral("ChangedEnc"), false);
        ++Settings.BackupCount;
        ini->WriteInteger(kGlobal, QStringLiteral("BackupCount"), Settings.BackupCount);
        // Stores StartTime and not the moment of this update.
        ini->WriteString(kGlobal, QStringLiteral("LastBackup"), DateTimeToStr(StartTime));
        for (int i = 0; i < Sources.Count(); ++i) {
            const TExtensionList &e = Sources[i];
            // The counters go to the section with the same number as the entry, so Sources must
            // still be in the order of the file, with no entry skipped or moved.
            const QString section = Numbered3(kDir, i);
            ini->WriteInteger(section, QStringLiteral("FileCount"), e.ICount);
            ini->WriteInteger(section, QStringLiteral("ByteCountH"), int(e.IBytes >> 32));
            ini->WriteInteger(section, QStringLiteral("ByteCountL"), int(quint32(quint64(e.IBytes) & 0xFFFFFFFFu)));
            ini->WriteInteger(section, QStringLiteral("SyncCount"), int(e.SyncCount));
        }
        // A failure while completing the file gets the message that names the task file; errors
        // before this point log their own text in the outer handlers.
        try {
            ini->Free();
        } catch (const std::exception &) {
            Host().WriteToLog(updateError);
        }
    } catch (const Exception &e) {
        Host().WriteToLog(QStringLiteral("  *** ") + e.Message());
    } catch (const std::exception &e) {
        Host().WriteToLog(QStringLiteral("  *** ") + QString::fromLocal8Bit(e.what()));
    }
    // a failed update saves nothing: the file keeps its old counters whole
    if (ini)
        ini->Discard();
    // Closes the file before its attributes are put back, as in the early return above.
    ini.reset();
    if (restore)
        FileSetAttr(FileName, attributes, true);
}
