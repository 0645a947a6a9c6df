// The program's own services: lock file of a running backup, the program's folders, and the small
// texts that windows, logs and mails share.
#pragma once

#include <QList>
#include <QString>

#include <functional>

enum class TInteraction : quint8;

struct TOrvSettings;
struct TProgramContext;

// The size with units, decimal or binary as the log settings ask. The one reader of the installed
// program context in this folder: the unit choice is display configuration read by some sixty
// leaf helpers of the task window, the engine and the tools (log lines, progress, previews) that
// otherwise need no settings at all; threading it through each would change their signatures
// for one flag.
QString SizeText(qint64 size);
// The log folder of the program settings, else the settings folder, else the user's roaming
// application-data folder; with trailing "\".
QString GetLogFolder(const TProgramContext &program);
// "no ", "1st ", "2nd ", "3rd ", else the number followed by "th ".
QString OrdinalText(int n);
// " ; " + "yyyy-mm-dd" for positive values, else empty.
QString DateSuffixText(double dateTime);

// ---- Lock file of a running backup ------------------------------------------------------------
// "orvane.lock" in a folder: created exclusively, holding a UTF-16LE text, its first 10 bytes
// locked while the run lasts. One lock per process.
constexpr const char *LockFileName = "orvane.lock";
// False when the lock file exists already or cannot be created, written or locked.
bool CreateLockFile(const QString &folder, const QString &text);
// Unlocks and closes the lock this process holds, then deletes the lock file (errors ignored).
void ReleaseLockFile();
// Reads a stale lock file (one that no live run holds) and removes it: true with its text and
// time (last write, local time). False when there is none or a live run holds it; a live lock
// stays.
bool ReadLockFile(const QString &folder, QString &text, double &time);
bool LockFileExists(const QString &folder);

// ---- Folders ---------------------------------------------------------------------------------
void MigrateOldSettingsFile(const QString &baseFolder, const QString &settingsFileName);
QString ForceDirectoryOrDefault(const QString &folder, const QString &def);
QString GetProgramTempFolder();

// ---- Interaction modes -----------------------------------------------------------------------
bool IsQuietMode(TInteraction mode);
bool ShowsErrorMessages(TInteraction mode);

// ---- Texts -----------------------------------------------------------------------------------
QString TimestampText(double dateTime);
QString SwitchText(const QString &name);
QString SwitchWithValue(const QString &name, const QString &value);
QString SwitchWithNumber(const QString &name, qint64 number);
QString TaskKindName(const QString &taskFiles);
QString DefaultZipName();
bool IsInternalFile(bool enabled, const QString &fileName);
bool IsLinkFile(const QString &fileName);
int AesModeForPassword(const QString &password);
QString CopyOperationText(bool restore, bool compressed, bool encrypted);
QString DirectoryErrorText(int error);
QString BackupResultText(int result);
QString ExtensionDisplayText(const QString &extension);
QString FileCountText(int count, bool withSize, QString &text);
QString LogIndentText(int kind);
QString DirModeText(int mode, qint64 segmentSize);
QString BackupModeName(int mode);
QString ClearModeName(int mode);
QString LogModeText(int mode);
// The log mode of the program settings for one kind of run (its bit), 0 when that kind logs nothing.
int LogModeFor(const TOrvSettings &settings, int kindBit);

class TMemIniFile;
class TTextFilter;

// The per-user settings folder "orvane6\" under the roaming application data, the documents
// folder and the program-files folder, each with trailing "\".
void GetConfigFolders(QString &userFolder, QString &documentsFolder, QString &programFolder);
// Date and time in the short system formats for values after 2000-01-01; else empty.
QString ValidDateTimeText(double dateTime);
// Short day names of the set bits (bit 0 = Monday .. bit 6 = Sunday), separated by ",".
QString WeekdaySetText(quint32 days);
QString CopyProgressText(qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal);
QString FilterDescription(const TTextFilter &filter);
// The comma-separated item of the text that holds the (0-based) position.
QString CommaItemAt(const QString &text, int position);
// Folder placeholders expanded, made absolute against the task folder, the extension added.
QString ExpandTaskFilePath(const QString &taskFolder, const QString &path, const QString &extension);
QString UserNameText();
QString BitnessSuffix();

// ---- Recent files, file types, help file, waiting, date texts (no widgets) -------------------
class QObject;

// An entry of a list that carries an object beside its text (list boxes of task files, where
// entries with an object are comment lines).
struct TRecentEntry
{
    QString Text;
    QObject *Object = nullptr;
};
using TRecentEntries = QList<TRecentEntry>;

// A file name inside the task folder relative to it, any other unchanged.
QString TaskRelativeName(const QString &taskFolder, const QString &fileName);
// Inserts the task-relative name with its object at the index (0 when negative) when it is not
// in the list; when it is there at a position from 1 on and the index is negative, it moves to
// the top and takes the object.
// Names inside the task folder are kept relative to it.
void InsertRecentFile(TRecentEntries &list, const QString &taskFolder, const QString &fileName, int index,
                      QObject *object);

// One type of an open or save dialog: its name and its mask.
struct TFileTypeItem
{
    QString DisplayName;
    QString FileMask;
};
using TFileTypeItems = QList<TFileTypeItem>;
// Clears the items and fills them from "name|mask|name|mask..." (an unpaired name is dropped).
void SetFileTypeItems(TFileTypeItems &items, const QString &list);

// The program folder + the translated help file name; the untranslated name when the
// translated file does not exist.
QString GetHelpFileName();

// Waits n seconds (at least 1) in steps of 100 ms, processing events after each step.
void WaitSeconds(int n);

// Compares the date-time values of two texts in the system format (a text that does not parse
// counts as 0): negative when the first is later, so that the later date sorts first.
int CompareDateTexts(const QString &a, const QString &b);
// ---- Identity texts --------------------------------------------------------------------------
// The program title is the application's title; the form kit hands its own in (the title of
// QCoreApplication until then).
using TProgramTitleSource = std::function<QString()>;
void SetProgramTitleSource(TProgramTitleSource source);
QString ProgramTitle();
// The program title; with a prefix: prefix + " - " + title; with a file name: + " [" + the file
// name without folder + "]".
QString FormCaptionText(const QString &prefix, const QString &fileName = QString());
// The program title + BitnessSuffix; for versionParts > 0 + " (" + the version text of the
// running program (ProgramContext) + ")".
QString ProgramVersionText(int versionParts);
// The notice line of the about box: "(c) <years> <maker>"; the second adds a line break and the
// maker's address.
QString NoticeText();
QString NoticeAddressText();
// The maker's name in the notice line.
extern const QString MakerName;
// The settings folder that the current user's registry value "IniPath" under "Software\Orvane6"
// names, or the default when the key or value is missing or empty.
QString GetIniPathOverride(const QString &def);
