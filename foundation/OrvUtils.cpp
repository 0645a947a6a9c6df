/*
 * Shared helpers that turn settings, modes and result codes into display texts, choose folders,
 * and guard a folder with a lock file. The text helpers mostly combine the translated texts of
 * OrvConsts with number and date formatting, and some return a pattern whose placeholders the
 * caller still has to fill. The lock functions share one process-wide state: CreateLockFile stores
 * the open handle and name there, ReleaseLockFile uses them to unlock and delete, and ReadLockFile
 * resets them while it takes over a lock left behind. Captions and version texts go through
 * ProgramTitle, whose source can be installed at run time.
 */
#include "OrvUtils.h"

#include "ProgramSettings.h"
#include "DateTimeUtils.h"
#include "ExtSysUtils.h"
#include "Destinations.h"
#include "FileUtils.h"
#include "MemIniFile.h"
#include "TextFilter.h"
#include "platform/WinAttributes.h"
#include "platform/WinFile.h"
#include "platform/WinLock.h"
#include "platform/WinRegistry.h"
#include "InitProg.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QtEndian>
#include "FormatSettings.h"
#include "OrvConsts.h"
#include "NumberUtils.h"
#include "PathUtils.h"
#include "WinApiUtils.h"
#include "Placeholders.h"
#include "ProgramContext.h"

// The LogSettings.DecimalSizes setting selects base 1000 (mode 1) or base 1024 (mode 0). The zero
// character makes FormatSize use the decimal separator of the format settings.
QString SizeText(qint64 size)
{
    return FormatSize(ProgramContext().Settings.LogSettings.DecimalSizes ? 1 : 0, false, QChar(0), size);
}

// The first folder that is set wins: the configured log folder, then the folder of the settings
// file, then the user's application data. The folder is neither checked nor created here.
QString GetLogFolder(const TProgramContext &program)
{
    if (!program.Settings.Directories.LogDir.isEmpty())
        return AddPathDelimiter(program.Settings.Directories.LogDir);
    if (!program.IniDir.isEmpty())
        return AddPathDelimiter(program.IniDir);
    return AddPathDelimiter(PlaceholderSources().Folder(TPlaceholderFolder::AppData));
}

// 0 to 3 have complete texts; from 4 on the number is written before the suffix, so 4 gives "4th
// ".
QString OrdinalText(int n)
{
    switch (n) {
    case 0: return OrvConsts::rsOrdNone();
    case 1: return OrvConsts::rsOrd1();
    case 2: return OrvConsts::rsOrd2();
    case 3: return OrvConsts::rsOrd3();
    default: return QString::number(n) + OrvConsts::rsOrdN();
    }
}

// The result is meant to be appended, hence the leading separator; a date of zero or below adds
// nothing.
QString DateSuffixText(double dateTime)
{
    if (dateTime <= 0)
        return {};
    return QStringLiteral(" ; ") + FormatDateTime(QStringLiteral("yyyy-mm-dd"), dateTime);
}

// ---- Lock file -------------------------------------------------------------------------------

namespace {

// Locking, unlocking and probing must all name this same range, since Windows releases a region
// only when it matches the locked one exactly. A range may reach past the end of the file, so a
// shorter text can be locked too.
constexpr qint64 LockedBytes = 10;

// The lock this process holds. InvalidHandle means that no file is open, whatever Name contains.
struct TLockState
{
    QString Name;
    win::Handle Handle = win::InvalidHandle;
};

TLockState &lockState()
{
    static TLockState state;
    return state;
}

// The name is appended without a separator, so folder must already end in a path delimiter.
QString lockName(const QString &folder) { return folder + QLatin1String(LockFileName); }

} // namespace

// Writes the text and keeps the file open with its first bytes locked, which is how ReadLockFile
// recognizes a live run. Returns false if the file already exists or a step fails; the shared
// state is set only once the lock is held.
bool CreateLockFile(const QString &folder, const QString &text)
{
    const QString name = lockName(folder);
    if (FileExists(name))
        return false;
    // CreateNew settles the race that the check above leaves open: if another process creates the
    // file in between, this call fails instead of opening that file.
    win::Handle h = win::createFile(name, win::GenericRead | win::GenericWrite, win::ShareRead | win::ShareWrite,
                                    win::CreateNew);
    if (h == win::InvalidHandle)
        return false;
    // The text is stored as UTF-16 without a byte order mark, two bytes for each code unit.
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // The file is little-endian on every machine, so a big-endian host swaps each byte pair;
    // ReadLockFile does the reverse.
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (int i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    qint64 written = 0;
    // A short write counts as a failure even when the call itself succeeds.
    if (!win::writeFile(h, bytes.constData(), bytes.size(), &written) || written != bytes.size()) {
        // The file is ours and half written: do not leave it behind as a lock.
        win::closeHandle(h);
        win::deleteFile(name);
        return false;
    }
    // Pushes the text to disk at once, so that it can still be read if this run ends abruptly.
    win::flushFileBuffers(h);
    if (!win::lockFile(h, 0, LockedBytes)) {
        win::closeHandle(h);
        return false;
    }
    lockState().Name = name;
    lockState().Handle = h;
    return true;
}

// Unlocks and closes before deleting, because the handle was opened without delete sharing and
// Windows would refuse to delete the file while it is open.
void ReleaseLockFile()
{
    TLockState &state = lockState();
    if (state.Handle != win::InvalidHandle) {
        win::unlockFile(state.Handle, 0, LockedBytes);
        win::closeHandle(state.Handle);
        state.Handle = win::InvalidHandle;
    }
    if (!state.Name.isEmpty()) {
        // A read-only file cannot be deleted on Windows, so the attributes are reset first.
        win::setFileAttributes(state.Name, win::FileAttributeNormal);
        win::deleteFile(state.Name);
    }
}

// Takes over a lock left by a run that has ended: returns its text and deletes the file. On false
// the text is empty, but time may still hold the file's time, as with a lock in use; without a
// usable file time it is the current time.
bool ReadLockFile(const QString &folder, QString &text, double &time)
{
    TLockState &state = lockState();
    text.clear();
    time = Now();
    state.Handle = win::InvalidHandle;
    state.Name = lockName(folder);
    if (!FileExists(state.Name))
        return false;
    // The lock's time is shown as local time.
    TWin32FileAttributeData data;
    TDateTime local = 0;
    if (GetFileInfo(state.Name, data, true) == 0 && TryFileTimeToLocalDateTime(U64ToFileTime(data.lastWriteTime), local))
        time = local;
    // No sharing is granted, so the open already fails while another process has the file open.
    // The byte lock below is the second test.
    win::Handle h = win::createFile(state.Name, win::GenericRead, win::ShareNone, win::OpenExisting);
    if (h == win::InvalidHandle)
        return false;
    // A live run holds the locked bytes; only a lock nobody holds is read and removed.
    if (!win::lockFile(h, 0, LockedBytes)) {
        win::closeHandle(h);
        return false;
    }
    QByteArray bytes;
    char buffer[4096];
    qint64 got = 0;
    while (win::readFile(h, buffer, sizeof buffer, &got) && got > 0)
        bytes.append(buffer, int(got));
    // The length is halved because it counts code units; an odd last byte is dropped.
    text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (QChar &c : text)
            c = QChar(qbswap(c.unicode()));
    // Closing also gives up the probing lock, and has to come before the deletion.
    win::closeHandle(h);
    win::setFileAttributes(state.Name, win::FileAttributeNormal);
    win::deleteFile(state.Name);
    return true;
}

bool LockFileExists(const QString &folder) { return FileExists(lockName(folder)); }

// ---- Folders ---------------------------------------------------------------------------------

void MigrateOldSettingsFile(const QString &baseFolder, const QString &settingsFileName)
{
    const QString target = AddPathDelimiter(baseFolder) + settingsFileName;
    const QString old = AddPathDelimiter(baseFolder) + QStringLiteral("orvane5\\") + settingsFileName;
    // An existing target is never overwritten, so the old file is used only until a new one
    // exists. It is copied, not moved, and stays in place.
    if (FileExists(target) || !FileExists(old))
        return;
    try {
        CopyFileWithAttributes(old, target, -1, 256 * 1024);
    } catch (...) {
        // The settings then start empty.
    }
}

// An empty folder means def. If the wanted folder neither exists nor can be created, def is
// returned without a check that it exists.
QString ForceDirectoryOrDefault(const QString &folder, const QString &def)
{
    const QString dir = folder.isEmpty() ? def : folder;
    if (DirectoryExists(dir) || ForceDirectories(dir))
        return dir;
    return def;
}

// Prefers a subfolder of the temporary folder, creating it when needed, and falls back to the
// temporary folder itself. The result is empty only if the system reports no temporary folder.
QString GetProgramTempFolder()
{
    // Without a temporary folder there is nothing to put "Orv\" below: never a relative folder.
    const QString temp = GetTempDir();
    if (temp.isEmpty())
        return temp;
    const QString dir = temp + QStringLiteral("Orv\\");
    if (DirectoryExists(dir) || ForceDirectories(dir))
        return dir;
    return temp;
}

// ---- Interaction modes -----------------------------------------------------------------------

bool IsQuietMode(TInteraction mode) { return mode == TInteraction::Quiet || mode == TInteraction::QuietError; }

// QuietError belongs to both groups: IsQuietMode accepts it, yet error messages are still shown.
bool ShowsErrorMessages(TInteraction mode) { return mode == TInteraction::Prompt || mode == TInteraction::ErrorPrompt || mode == TInteraction::QuietError; }

// ---- Texts -----------------------------------------------------------------------------------

QString TimestampText(double dateTime)
{
    // Accepts 1.0 up to but not including 219148.0; zero, negative and NaN values fail the
    // comparison and get the invalid text.
    if (dateTime >= 1.0 && dateTime < 219148.0)
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), dateTime);
    return OrvConsts::rsInvalidTimestamp();
}

QString SwitchText(const QString &name) { return QStringLiteral(" /") + name; }

// Quotes enclose the whole switch, not just the value: name "t" with value "C:\My Docs" gives
// "/t:C:\My Docs" inside the quotes. The blank in front separates it from the previous argument
// and is added after the test for blanks, so it never causes quoting.
QString SwitchWithValue(const QString &name, const QString &value)
{
    QString s = QLatin1Char('/') + name + QLatin1Char(':') + value;
    if (s.contains(QLatin1Char(' ')))
        s = QLatin1Char('"') + s + QLatin1Char('"');
    return QLatin1Char(' ') + s;
}

QString SwitchWithNumber(const QString &name, qint64 number) { return SwitchWithValue(name, QString::number(number)); }

// Only the first file of a comma-separated list decides. Its extension is compared without regard
// to case, and an empty list, a missing extension or an unknown one counts as a backup task.
QString TaskKindName(const QString &taskFiles)
{
    QString first = taskFiles.section(QLatin1Char(','), 0, 0).trimmed();
    const QString name = ExtractFileName(first);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    if (ext.compare(QLatin1String("vfj"), Qt::CaseInsensitive) == 0)
        return OrvConsts::rsVerifyTask();
    if (ext.compare(QLatin1String("rsj"), Qt::CaseInsensitive) == 0)
        return OrvConsts::rsRestoreTask();
    if (ext.compare(QLatin1String("cuj"), Qt::CaseInsensitive) == 0)
        return OrvConsts::rsCleanupTask();
    return OrvConsts::rsBackupTask();
}

QString DefaultZipName() { return QStringLiteral("ORV-Zip-%date%"); }

// Expects a bare file name, since a path in front would make both comparisons fail. With enabled
// false no file counts as internal.
bool IsInternalFile(bool enabled, const QString &fileName)
{
    return enabled
           && (fileName.compare(QLatin1String("$TimeStamp.orvu"), Qt::CaseInsensitive) == 0
               || fileName.compare(QLatin1String("VssBackupDoc.xml"), Qt::CaseInsensitive) == 0);
}

bool IsLinkFile(const QString &fileName) { return fileName.endsWith(QLatin1String(".orvlink"), Qt::CaseInsensitive); }

// No password gives 0, 1 to 15 characters give 1, and 16 or more give 3. Length is counted in
// UTF-16 units.
int AesModeForPassword(const QString &password)
{
    if (password.isEmpty())
        return 0;
    return password.size() < 16 ? 1 : 3;
}

// Builds, for example, "Compressing and encrypting of ..." and leaves the three %s of
// rsCopyOperation for the caller. With neither flag set the verb is "copying".
QString CopyOperationText(bool restore, bool compressed, bool encrypted)
{
    QStringList verbs;
    if (compressed)
        verbs << (restore ? OrvConsts::rsUncompressing() : OrvConsts::rsCompressing());
    if (encrypted)
        verbs << (restore ? OrvConsts::rsDecrypting() : OrvConsts::rsEncrypting());
    QString s = verbs.isEmpty() ? OrvConsts::rsCopying() : verbs.join(OrvConsts::rsAnd());
    if (!s.isEmpty())
        s[0] = s.at(0).toUpper();
    return s + QLatin1Char(' ') + OrvConsts::rsCopyOperation();
}

// 2 and 3 are the Windows codes for file not found and path not found. The returned text still
// contains %s for the directory.
QString DirectoryErrorText(int error)
{
    return error == 2 || error == 3 ? OrvConsts::rsDirNotFound() : OrvConsts::rsDirAccessError();
}

// Codes outside 1 to 6, including 0, read as an unexpected error, so the caller should ask only
// about a run that failed.
QString BackupResultText(int result)
{
    QString s;
    switch (result) {
    case 1: s = OrvConsts::rsResultTaskNotFound(); break;
    case 2: s = OrvConsts::rsResultDestNotFound(); break;
    case 3: s = OrvConsts::rsResultSourceNotFound(); break;
    case 4: s = OrvConsts::rsResultErrors(); break;
    case 5: s = OrvConsts::rsResultAborted(); break;
    case 6: s = OrvConsts::rsResultInvalidTask(); break;
    default: s = OrvConsts::rsResultUnexpected(); break;
    }
    return s + QLatin1Char('!');
}

QString ExtensionDisplayText(const QString &extension)
{
    if (extension.isEmpty() || extension == QLatin1String("."))
        return OrvConsts::rsNoExtension();
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}

// text works both ways: on entry it holds the size to put in brackets, on return the complete
// result. It is overwritten even when withSize is false, so reusing the variable for a second call
// would nest the first result.
QString FileCountText(int count, bool withSize, QString &text)
{
    QString s = count == 0 ? OrvConsts::rsNoFiles()
                : count == 1 ? OrvConsts::rsOneFile()
                             : SafeFormat(OrvConsts::rsNFiles(), count);
    if (withSize)
        s += QStringLiteral(" (") + text + QLatin1Char(')');
    text = s;
    return s;
}

QString LogIndentText(int kind) { return kind == 3 ? QStringLiteral("     -> ") : QStringLiteral("      "); }

// Modes below 4 store separate files, the others zip archives. The segment size is shown only for
// archives, and only when it is above zero.
QString DirModeText(int mode, qint64 segmentSize)
{
    if (mode < 4)
        return OrvConsts::rsSeparateFiles() + QStringLiteral(" - ") + OrvConsts::rsDirMode(mode);
    QString s = OrvConsts::rsZipArchives() + QStringLiteral(" - ") + OrvConsts::rsDirMode(mode);
    if (segmentSize > 0)
        s += QStringLiteral(" (<= ") + SizeText(segmentSize) + QLatin1Char(')');
    return s;
}

QString BackupModeName(int mode) { return OrvConsts::rsBackupMode(mode); }

QString ClearModeName(int mode) { return OrvConsts::rsClearMode(mode); }

// The low two bits are the level, the higher bits add letters. Bit 0x04 reads as S at the long
// level and W at the short one, and is ignored for verbose. For example, 0x46 has level 2 with
// 0x40 and 0x04 set and gives "Long (PS)".
QString LogModeText(int mode)
{
    const int level = mode & 3;
    if (level == 0)
        return OrvConsts::rsLogOff();
    QString letters;
    if (mode & 0x40)
        letters += QLatin1Char('P');
    if (mode & 0x80)
        letters += QLatin1Char('E');
    QString s;
    if (level == 2) {
        s = OrvConsts::rsLogLong();
        if (mode & 0x04)
            letters += QLatin1Char('S');
    } else if (level == 3) {
        s = OrvConsts::rsLogVerbose();
    } else {
        s = OrvConsts::rsLogShort();
        if (mode & 0x04)
            letters += QLatin1Char('W');
    }
    if (!letters.isEmpty())
        s += QStringLiteral(" (") + letters + QLatin1Char(')');
    return s;
}

// Returns 0, which LogModeText shows as off, unless the bit for this kind is set. Otherwise the
// mask keeps the level, 0x04 and 0x40: with mode 0x52 and kindBit 0x10 the result is 0x42.
int LogModeFor(const TOrvSettings &settings, int kindBit)
{
    const int mode = settings.LogSettings.LogMode;
    return (mode & kindBit) ? (mode & 0x47) : 0;
}

// ---- More folders and texts ------------------------------------------------------------------

void GetConfigFolders(QString &userFolder, QString &documentsFolder, QString &programFolder)
{
    const TPlaceholderSources &src = PlaceholderSources();
    userFolder = AddPathDelimiter(src.Folder(TPlaceholderFolder::AppData)) + QStringLiteral("orvane6\\");
    documentsFolder = AddPathDelimiter(src.Folder(TPlaceholderFolder::Documents));
    // The program files source is optional, so it is tested before the call.
    programFolder = AddPathDelimiter(src.ProgramFilesFolder ? src.ProgramFilesFolder(0) : QString());
}

// Dates up to and including midnight of 1 January 2000 count as not set and give an empty text.
QString ValidDateTimeText(double dateTime)
{
    if (dateTime <= EncodeDate(2000, 1, 1))
        return {};
    const TFormatSettings &fs = FormatSettings();
    return FormatDateTime(fs.ShortDateFormat, dateTime) + QLatin1Char(' ') + FormatDateTime(fs.ShortTimeFormat, dateTime);
}

// Days 0x05 lists Monday and Wednesday; bits above 6 are ignored.
QString WeekdaySetText(quint32 days)
{
    QStringList parts; // bit 0 is Monday
    for (int bit = 0; bit < 7; ++bit)
        if (days & (1u << bit))
            parts << GetShortDayName(bit + 1);
    return parts.join(QLatin1Char(','));
}

// Works from the right on the digits alone and adds the sign last, so no separator can follow the
// minus. For 1234567 it inserts at 4 and then at 1, giving 1,234,567 with a comma as separator.
static QString groupedThousands(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, FormatSettings().ThousandSeparator);
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString CopyProgressText(qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal)
{
    QString done = QString::number(filesDone), total = QString::number(filesTotal);
    // Both counts are grouped as soon as one reaches 10000, so that the pair looks alike.
    if (filesDone >= 10000 || filesTotal >= 10000) {
        done = groupedThousands(filesDone);
        total = groupedThousands(filesTotal);
    }
    QString s = OrvConsts::rsCopyProgress();
    // The counts are already text and cannot go through a numeric placeholder, so they replace the
    // %u markers by hand. The first replacement removes its marker, which lets the same search
    // find the second.
    s.replace(s.indexOf(QLatin1String("%u")), 2, done);
    s.replace(s.indexOf(QLatin1String("%u")), 2, total);
    return SafeFormat(s, SizeText(bytesDone), SizeText(bytesTotal));
}

QString FilterDescription(const TTextFilter &filter)
{
    if (filter.Mode() == TFilterMode::Off)
        return OrvConsts::rsAllFiles();
    const QString prefix = filter.Regular() ? QStringLiteral("RE: ") : QString();
    return prefix + SafeFormat(filter.Mode() == TFilterMode::Include ? OrvConsts::rsFilterOnly() : OrvConsts::rsFilterAllExcept(),
                               filter.Filter());
}

// Returns the item around a cursor position: in "ab,cd,ef" position 4 gives "cd". A position
// directly on a comma belongs to the item before it, and one outside the text gives an empty
// result.
QString CommaItemAt(const QString &text, int position)
{
    if (position < 0 || position > text.size())
        return {};
    // Position 0 is handled apart because lastIndexOf takes a start of -1 as the last character
    // and would search the whole text.
    const int start = position == 0 ? 0 : text.lastIndexOf(QLatin1Char(','), position - 1) + 1;
    int end = text.indexOf(QLatin1Char(','), position);
    if (end < 0)
        end = text.size();
    return text.mid(start, end - start);
}

// Placeholders are replaced first so that MakeAbsolutePath sees the expanded text. An empty path
// stays empty instead of becoming the task folder.
QString ExpandTaskFilePath(const QString &taskFolder, const QString &path, const QString &extension)
{
    if (path.isEmpty())
        return {};
    return AddExt(MakeAbsolutePath(taskFolder, ReplacePathPlaceholders(path)), extension, 0);
}

QString UserNameText()
{
    const TPlaceholderSources &src = PlaceholderSources();
    return OrvConsts::rsUserName() + (src.UserName ? src.UserName() : QString());
}

QString BitnessSuffix() { return IsX64Windows ? QStringLiteral(" - 64-bit") : QStringLiteral(" - 32-bit"); }

// ---- Recent files, file types, help file, waiting, date texts ---------------------------------

#include "GetText.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QThread>

// Shortens names below the task folder; the folder itself and files elsewhere keep the name they
// came with.
QString TaskRelativeName(const QString &taskFolder, const QString &fileName)
{
    if (IsInPath(taskFolder, fileName) && !SameDir(taskFolder, fileName))
        return MakeRelativePath(taskFolder, fileName);
    return fileName;
}

// A negative index puts the file first, moving an existing entry up. An index of zero or more only
// adds a new file at that place, limited to the end of the list, and leaves a known one where it
// is. Names match without regard to case.
void InsertRecentFile(TRecentEntries &list, const QString &taskFolder, const QString &fileName, int index,
                      QObject *object)
{
    const QString name = TaskRelativeName(taskFolder, fileName);
    qsizetype found = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (QString::compare(list.at(i).Text, name, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        const qsizetype at = index < 0 ? 0 : qMin<qsizetype>(index, list.size());
        list.insert(at, TRecentEntry{name, object});
    } else if (found > 0 && index < 0) {
        // Removing and inserting anew also gives the entry the current spelling and object.
        list.removeAt(found);
        list.insert(0, TRecentEntry{name, object});
    }
}

// The list alternates two parts per item, separated by "|"; a last part without a partner is
// dropped.
void SetFileTypeItems(TFileTypeItems &items, const QString &list)
{
    items.clear();
    const QStringList parts = list.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        items.append(TFileTypeItem{parts.at(i), parts.at(i + 1)});
}

QString GetHelpFileName()
{
    QString folder;
    if (QCoreApplication::instance()) {
        const QString host = QCoreApplication::applicationDirPath();
        folder = win::fromHostPath(host);
        if (folder.isEmpty())
            folder = host;
    }
    folder = AddPathDelimiter(folder);
    // gtx may supply a file name for the current language. If that file does not exist, the
    // untranslated name is returned without a check.
    const QString untranslated = QStringLiteral("orve-help.chm");
    const QString translated = folder + gtx("orve-help.chm");
    if (FileExists(translated))
        return translated;
    return folder + untranslated;
}

// Waits at least one second, in steps of 100 ms with event processing between them. Event handlers
// can therefore run before this returns, so callers must cope with state that changes meanwhile.
void WaitSeconds(int n)
{
    const int steps = qMax(1, n) * 10;
    for (int i = 0; i < steps; ++i) {
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
}

// The order is reversed: the later date gives -1, so an ascending sort puts the newest first.
// Unreadable texts count as date 0 and rank equal among themselves.
int CompareDateTexts(const QString &a, const QString &b)
{
    TDateTime da = 0, db = 0;
    if (!TryStrToDateTime(a, da))
        da = 0;
    if (!TryStrToDateTime(b, db))
        db = 0;
    if (da > db)
        return -1;
    if (da < db)
        return 1;
    return 0;
}
// ---- Identity texts --------------------------------------------------------------------------

namespace {

// A local static is created on first use, so a title source can be set even during static
// initialization elsewhere.
TProgramTitleSource &titleSource()
{
    static TProgramTitleSource source;
    return source;
}

} // namespace

const QString MakerName = QStringLiteral("Orvane Software");

void SetProgramTitleSource(TProgramTitleSource source) { titleSource() = std::move(source); }

// Without an installed source the Qt application name serves as the title.
QString ProgramTitle()
{
    if (titleSource())
        return titleSource()();
    return QCoreApplication::applicationName();
}

// Yields "prefix - title [file]", leaving out empty parts; the file appears without its path.
QString FormCaptionText(const QString &prefix, const QString &fileName)
{
    QString s = ProgramTitle();
    if (!prefix.isEmpty())
        s = prefix + QStringLiteral(" - ") + s;
    if (!fileName.isEmpty())
        s += QStringLiteral(" [") + ExtractFileName(fileName) + QLatin1Char(']');
    return s;
}

QString NoticeText()
{
    return QStringLiteral("\u00A9 ") + CopyrightYears().trimmed() + QLatin1Char(' ') + MakerName;
}

QString NoticeAddressText() { return NoticeText() + QStringLiteral("\r\n") + OrvConsts::rsMakerAddress(); }

// With versionParts at zero or below only the title and the bitness are returned.
QString ProgramVersionText(int versionParts)
{
    // Captions, tray tips and mail headers in every layer show it, beside the process-wide
    // title: the version facts are those of the running program's context.
    QString s = ProgramTitle() + BitnessSuffix();
    if (versionParts > 0)
        s += QStringLiteral(" (") + GetProgVersion(*ProgramContext().Identity, versionParts, QStringLiteral("0.0.0.0"))
             + QLatin1Char(')');
    return s;
}

// A per-user registry value can replace the default settings path. If the key cannot be opened or
// the value is empty, def is returned unchanged.
QString GetIniPathOverride(const QString &def)
{
    win::Registry reg(win::KeyRead);
    reg.RootKey = win::HkeyCurrentUser;
    if (!reg.OpenKeyReadOnly(QStringLiteral("Software\\Orvane6")))
        return def;
    const QString path = reg.ReadString(QStringLiteral("IniPath"));
    return path.isEmpty() ? def : path;
}
