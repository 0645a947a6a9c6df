/*
 * Holds the decisions behind the preferences pages as functions that need no widgets, together
 * with the registry and file work that follows a change of the settings folder. The pages pass
 * stored values through one function to show them and through a counterpart to store them, as with
 * LogPageStateOf and LogModeOf. For a folder change, CurrentSettingsPlace must record the old
 * state before WriteIniPathSetting alters the registry and the program context. MoveSettingsFolder
 * then copies the files or restores that state, and ApplyFolderSettings derives the log, temporary
 * and task folders from the resulting IniName.
 */
#include "PrefsRules.h"

#include "foundation/Exceptions.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinFolderAction.h"
#include "platform/WinPath.h"
#include "platform/WinRegistry.h"
#include "foundation/ProgramContext.h"

#include <algorithm>

// Written without a leading backslash; the calls that create or delete keys with a registry object
// put it in front.
const QString IniPathKey = QStringLiteral("Software\\Orvane6");
const QString FolderVerbKey = QStringLiteral("Software\\Classes\\Folder\\shell\\Orvane");
const QString FolderActionId = QStringLiteral("orvane-folder");

// Any value other than 0 and 2 folds to 1, so 5 and -1 both give 1.
int CompChoiceOf(int compMode) { return compMode == 0 || compMode == 2 ? compMode : 1; }

QStringList NoCompressEntries(const QString &commaText)
{
    QStringList out;
    // SkipEmptyParts removes the gaps of ",,", the check after trimming those of ", ,". "zip,
    // ,JPG,,7z" becomes 7z, JPG, zip. Duplicates are kept.
    for (const QString &s : commaText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = s.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

QString NoCompressText(QStringList entries)
{
    // Sorts its own copy, in the same order as NoCompressEntries, so that reading and writing a
    // list again does not reshuffle it.
    entries.sort(Qt::CaseInsensitive);
    return entries.join(QLatin1Char(','));
}

QString AddedFileType(const QString &typed) { return ExtensionDisplayText(typed.trimmed()); }

int RowAfterRemoval(int removed, int count)
{
    if (count <= 0)
        return -1;
    // The row that moved up into the gap is selected, or the new last row if the end was removed:
    // with 4 entries left, removing row 2 selects 2, removing row 4 selects 3.
    return std::min(removed, count - 1);
}

TShutdownChoice ShutdownChoiceOf(TDownMode mode, bool hybridShown)
{
    if (mode == TDownMode::Restart)
        return TShutdownChoice::Restart;
    // If hybrid is not offered, a stored hybrid mode falls through to PowerOff, so the page never
    // selects a hidden choice.
    if (mode == TDownMode::Hybrid && hybridShown)
        return TShutdownChoice::Hybrid;
    return TShutdownChoice::PowerOff;
}

TDownMode DownModeOf(TShutdownChoice choice)
{
    switch (choice) {
    case TShutdownChoice::Restart: return TDownMode::Restart;
    case TShutdownChoice::Hybrid: return TDownMode::Hybrid;
    default: return TDownMode::Shutdown;
    }
}

QString TextOrDefault(const QString &text, const QString &def) { return text.isEmpty() ? def : text; }

QString StoredDriveId(const QString &text)
{
    // A "?" anywhere in the text counts, so applying this twice changes nothing. An empty text
    // becomes "?".
    return text.contains(QLatin1Char('?')) ? text : text + QLatin1Char('?');
}

TLogPageView LogPageViewOf(int level)
{
    TLogPageView v;
    // Levels 1 and 2 share one check box and one flag with different captions; level 3 has no such
    // option.
    v.WarningShown = level == 1 || level == 2;
    v.WarningCaption = level == 1 ? QStringLiteral("Show warnings and detailed error messages")
                                  : QStringLiteral("Show skipped files in log");
    v.PrintShown = v.LogFileShown = v.DelLogShown = level != 0;
    return v;
}

TLogPageState LogPageStateOf(int logMode)
{
    TLogPageState s;
    // The low-level value and the flags share one integer. Each flag test yields true for any
    // nonzero result.
    s.Level = logMode & lmLevelMask;
    s.Warning = logMode & lmDetails;
    s.Verify = logMode & lmVerifyLog;
    s.Restore = logMode & lmRestoreLog;
    s.Cleanup = logMode & lmCleanupLog;
    s.Print = logMode & lmPrint;
    s.TaskLog = logMode & lmTaskLog;
    s.DelLog = logMode & lmDeletePrevious;
    return s;
}

int LogModeOf(const TLogPageState &s)
{
    // Uses the same visibility rules as the page, so a hidden option cannot reach the stored mode.
    // Verify, Restore and Cleanup are shown at every level and are kept even at level 0.
    const TLogPageView v = LogPageViewOf(s.Level);
    // The mask keeps an out-of-range level from setting flag bits.
    int m = s.Level & lmLevelMask;
    if (v.WarningShown && s.Warning)
        m |= lmDetails;
    if (s.Verify)
        m |= lmVerifyLog;
    if (s.Restore)
        m |= lmRestoreLog;
    if (s.Cleanup)
        m |= lmCleanupLog;
    if (v.PrintShown && s.Print)
        m |= lmPrint;
    // Deleting previous entries is nested because it is stored only together with a task specific
    // log.
    if (v.LogFileShown && s.TaskLog) {
        m |= lmTaskLog;
        if (s.DelLog)
            m |= lmDeletePrevious;
    }
    return m;
}

QString AddCustomColor(const QString &customCols, int colour, int slot)
{
    QStringList list = customCols.isEmpty() ? QStringList() : customCols.split(QLatin1Char(','));
    // Six upper-case hex digits with leading zeros: colour 255 becomes "0000FF". Bits above the
    // lowest 24 are cut off.
    const QString text = QStringLiteral("%1").arg(uint(colour) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
    for (QString &entry : list) {
        // For an entry without "=" eq is -1: the whole entry is the value, and left(eq + 1) is
        // empty, so a replacement consists of the colour alone.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString value = eq < 0 ? entry : entry.mid(eq + 1);
        if (value.compare(text, Qt::CaseInsensitive) == 0)
            return list.join(QLatin1Char(','));
        // Eight digits mark a free slot; the six-digit text of a colour can never equal it. The
        // name before "=" is kept, as in "ColorB=0000FF". The walk ends at the first entry that is
        // equal or free.
        if (value.compare(QLatin1String("FFFFFFFF"), Qt::CaseInsensitive) == 0) {
            entry = entry.left(eq + 1) + text;
            return list.join(QLatin1Char(','));
        }
    }
    // The letter follows from the length: with 2 entries the new one is ColorC, and the sixteenth
    // is ColorP.
    if (list.size() < 16)
        list << QStringLiteral("Color") + QChar(char16_t(u'A' + list.size())) + QLatin1Char('=') + text;
    else if (slot >= 0 && slot < list.size()) {
        // The list is full, so the given slot is overwritten. A slot outside the list leaves it
        // unchanged.
        QString &entry = list[slot];
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        entry = entry.left(eq + 1) + text;
    }
    return list.join(QLatin1Char(','));
}

bool UpdateSettingsChanged(const TOrvStartSettings &old, const TProxyEdits &e)
{
    const TProxyParams &p = old.ProxySettings;
    // Server and user name count as changed by their edit flags, even if the same text was typed
    // again. The other fields are compared by value, so old must not have been overwritten yet.
    return e.UseProxy != p.UseProxy || e.CheckUpdates != old.CheckUpdates || e.ServerModified || e.Port != p.Port
        || e.UserModified || e.Password != p.Password;
}

// ---- registry ----------------------------------------------------------------------------------

bool FolderVerbExists()
{
    win::Registry reg(win::KeyRead);
    reg.RootKey = win::HkeyCurrentUser;
    // The entry counts as present if its key can be opened; the command below it is not examined.
    return reg.OpenKeyReadOnly(FolderVerbKey);
}

bool FolderVerbExistsForAllUsers()
{
    win::Registry reg(win::KeyRead);
    reg.RootKey = win::HkeyLocalMachine;
    return reg.OpenKeyReadOnly(FolderVerbKey);
}

namespace {

QString quotedProgram(const QString &program)
{
    QString p = program;
    // Doubles embedded quotes so that they do not end the quoted text early.
    p.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + p + QLatin1Char('"');
}

} // namespace

QString FolderVerbCommand(const QString &program)
{
    // C:\Orvane\orvane.exe gives "C:\Orvane\orvane.exe" /hide "/dir:%1". The quotes around the
    // last part keep a folder with spaces in one argument. The text is joined with + because
    // QString::arg would consume the %1.
    return quotedProgram(program) + QStringLiteral(" /hide ") + QStringLiteral("\"/dir:%1\"");
}

void RegisterFolderVerb(bool remove, const QString &program)
{
    win::Registry reg;
    reg.RootKey = win::HkeyCurrentUser;
    if (remove) {
        // The subkey goes first, since the plain Windows call does not delete a key that still has
        // subkeys.
        reg.DeleteKey(QLatin1Char('\\') + FolderVerbKey + QStringLiteral("\\command"));
        reg.DeleteKey(QLatin1Char('\\') + FolderVerbKey);
        win::removeFolderAction(FolderActionId);
        return;
    }
    const QString menuText = gtx("Backup this folder using Orvane ..");
    if (reg.OpenKey(QLatin1Char('\\') + FolderVerbKey, true)) {
        // An empty value name addresses the default value of the key, which the shell shows as the
        // menu text.
        reg.WriteString(QString(), menuText);
        reg.WriteString(QStringLiteral("Icon"), quotedProgram(program) + QStringLiteral(",7"));
        reg.CloseKey();
        if (reg.OpenKey(QLatin1Char('\\') + FolderVerbKey + QStringLiteral("\\command"), true)) {
            reg.WriteString(QString(), FolderVerbCommand(program));
            reg.CloseKey();
            // the same entry for the file managers of the desktop ("%f": the folder chosen)
            const QString host = win::toHostPath(program);
            // Reached only when both registry keys could be opened. If no host path results for
            // the program, its path is used as given.
            win::writeFolderAction(FolderActionId, menuText.trimmed(), QStringLiteral("orvane"),
                                   host.isEmpty() ? program : host, QStringLiteral("/hide /dir:%f"));
        }
    }
}

QString ReadIniPathSetting()
{
    win::Registry reg(win::KeyRead);
    reg.RootKey = win::HkeyCurrentUser;
    // A missing key gives an empty string, which the callers treat as no folder being set.
    if (!reg.OpenKeyReadOnly(IniPathKey))
        return {};
    return reg.ReadString(QStringLiteral("IniPath"));
}

void WriteIniPathSetting(TProgramContext &program, const QString &path, const QString &defaultDir, const QString &programName)
{
    win::Registry reg;
    reg.RootKey = win::HkeyCurrentUser;
    if (!path.isEmpty()) {
        if (reg.OpenKey(QLatin1Char('\\') + IniPathKey, true)) {
            reg.WriteString(QStringLiteral("IniPath"), path);
            reg.CloseKey();
        }
        program.IniDir = AddPathDelimiter(path);
    } else {
        // Deletes the key itself and not just the value "IniPath".
        win::regDeleteKey(win::HkeyCurrentUser, IniPathKey, true);
        program.IniDir = defaultDir;
    }
    program.IniName = AddPath(program.IniDir, programName + QStringLiteral(".ini"));
}

// ---- moving the settings files -----------------------------------------------------------------

bool MoveSettingsFiles(const QString &oldIni, const QString &newIni, const QString &oldCfg, QString &newCfg,
                       QString &error)
{
    // Preset for the early returns: if nothing is moved or a step fails, the caller gets the old
    // language file name.
    newCfg = oldCfg;
    error.clear();
    const QString newFolder = ExtractFilePath(newIni);
    if (ExtractFilePath(oldIni).compare(newFolder, Qt::CaseInsensitive) == 0)
        return true;
    if (!DirectoryExists(newFolder) && !ForceDirectories(newFolder)) {
        error = SafeFormat(gtx("Could not create directory:\r\n%s"), newFolder);
        return false;
    }
    struct Pair
    {
        QString from, to;
    };
    // The language file comes first, so a failure to put it in place ends the move before the
    // configuration file in the new folder is touched.
    QList<Pair> pairs;
    const QString cfgTarget = NewExt(newIni, QStringLiteral("cfg"));
    if (!oldCfg.isEmpty() && FileExists(oldCfg))
        pairs.append({oldCfg, cfgTarget});
    if (FileExists(oldIni))
        pairs.append({oldIni, newIni});
    // every copy goes to a temporary name first, so that a file the new folder held already is
    // replaced only by a complete copy
    QStringList staged;
    const auto dropStaged = [&staged] {
        for (const QString &f : staged)
            if (!f.isEmpty())
                RemoveFileIfExists(f);
    };
    // All copies are finished before the first target is replaced, so a read error or a full disk
    // shows up while the new folder's own files are still intact.
    for (const Pair &p : pairs) {
        const QString tmp = p.to + QStringLiteral(".orvtmp");
        // Noted before copying, so that dropStaged also removes a copy that broke off halfway.
        staged << tmp;
        try {
            CopyFileWithAttributes(p.from, tmp, -1, 256 * 1024);
        } catch (const Exception &e) {
            error = e.Message();
            dropStaged();
            return false;
        }
    }
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QString &target = pairs[i].to;
        // Both calls report success as 0. An existing target needs the replacing call, a new one a
        // simple rename.
        const int e = FileExists(target) ? ReplaceFile(staged[i], target) : RenameFile(staged[i], target);
        if (e != 0) {
            error = SafeFormat(gtx("Error writing to \"%s\""), target);
            dropStaged();
            return false;
        }
        // The temporary file has become the target. Clearing the name instead of removing it keeps
        // staged and pairs aligned by index, and dropStaged skips it.
        staged[i].clear();
    }
    if (!oldCfg.isEmpty() && FileExists(cfgTarget))
        newCfg = cfgTarget;
    return true;
}

QString SettingsMoveFailedText(const QString &newFolder, const QString &oldFolder, const QString &error)
{
    // The arguments follow the order of the placeholders: new folder, error, old folder. A
    // translation has to keep that order.
    return SafeFormat(gtx("The program settings could not be moved to\r\n\"%s\":\r\n%s\r\n"
                          "They stay in \"%s\"."),
                      newFolder, error, oldFolder);
}

// ---- after the dialog --------------------------------------------------------------------------

TSettingsPlace CurrentSettingsPlace(const TProgramContext &program)
{
    TSettingsPlace p;
    p.IniName = program.IniName;
    p.IniDir = program.IniDir;
    // Read from the registry because the context holds just the resulting folder, which does not
    // tell whether it was set or is the default.
    p.IniPath = ReadIniPathSetting();
    p.IniLoc = program.Settings.Directories.IniLoc;
    return p;
}

bool MoveSettingsFolder(TProgramContext &program, const TSettingsPlace &old, QString &message)
{
    message.clear();
    if (ExtractFilePath(program.IniName).compare(ExtractFilePath(old.IniName), Qt::CaseInsensitive) == 0)
        return true;
    QString newCfg, error;
    if (MoveSettingsFiles(old.IniName, program.IniName, program.CfgFileName, newCfg, error)) {
        program.CfgFileName = newCfg;
        return true;
    }
    // Built before the old names are restored, as program.IniName still has to name the new folder
    // here.
    message = SettingsMoveFailedText(ExtractFilePath(program.IniName), ExtractFilePath(old.IniName), error);
    // the old place again, as it was
    win::Registry reg;
    reg.RootKey = win::HkeyCurrentUser;
    // An empty old value means there was no setting, so the key is deleted rather than written
    // with an empty text.
    if (old.IniPath.isEmpty()) {
        win::regDeleteKey(win::HkeyCurrentUser, IniPathKey, true);
    } else if (reg.OpenKey(QLatin1Char('\\') + IniPathKey, true)) {
        reg.WriteString(QStringLiteral("IniPath"), old.IniPath);
        reg.CloseKey();
    }
    program.IniDir = old.IniDir;
    program.IniName = old.IniName;
    program.Settings.Directories.IniLoc = old.IniLoc;
    return false;
}

void ApplyFolderSettings(TProgramContext &program, const QString &defTaskDir)
{
    const TOrvDirectories &d = program.Settings.Directories;
    // The file name of the log is kept and only its folder changes: C:\Old\orvane.log with the log
    // directory D:\Logs becomes D:\Logs\orvane.log. Without a name so far, it is derived from the
    // configuration file.
    const QString logName = ExtractFileName(program.DefaultLogName.isEmpty() ? NewExt(program.IniName, QStringLiteral("log"))
                                                                     : program.DefaultLogName);
    QString logFolder = d.LogDir.isEmpty() ? ExtractFilePath(program.IniName) : AddPathDelimiter(d.LogDir);
    // If the log folder neither exists nor can be created, the log goes next to the configuration
    // file.
    if (!DirectoryExists(logFolder) && !ForceDirectories(logFolder))
        logFolder = ExtractFilePath(program.IniName);
    program.DefaultLogName = AddPath(logFolder, logName);
    // The temporary directory has a similar fallback: an empty entry, or one that cannot be
    // created, leads to the program's own temporary folder.
    if (d.TempDir.isEmpty())
        program.WorkTempDir = program.ProgTempDir;
    else
        program.WorkTempDir = DirectoryExists(d.TempDir) || ForceDirectories(d.TempDir) ? AddPathDelimiter(d.TempDir)
                                                                                 : program.ProgTempDir;
    program.TaskFolder = d.TaskDir.isEmpty() ? defTaskDir : AddPathDelimiter(d.TaskDir);
    if (!DirectoryExists(program.TaskFolder))
        ForceDirectories(program.TaskFolder);
}
