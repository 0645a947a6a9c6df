/*
 * Moves the program's settings between the ini file and memory: Program.Settings, the TRunControl
 * of this start and the members of TMainConfig. LoadFromIni picks the file, sets a damaged one
 * aside, then runs the read steps in a fixed order, because later ones need the task folder found
 * by an earlier one. SaveToIni writes the whole state back, while the three small saves change one
 * key or one section. These saves ask mayWrite first, which refuses while a damaged file could not
 * be copied. Outdated sections are gathered in m_eraseSections while loading and erased by the
 * next full save.
 */
#include "MainConfig.h"

#include "MainConsts.h"
#include "RunControl.h"

#include "foundation/AutoTask.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/HistoryLists.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/TextViewUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/WholeFiles.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFileCoding.h"
#include "tasks/ui/FilterDlg.h"
#include "ui/ShellDirDlg.h"
#include "foundation/ProgramContext.h"
#include "platform/WinError.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString Config = QStringLiteral("Config");

// The number counts from 0, so the 16 entries are AutoTask0 to AutoTask15, the same as their index
// in AutoTasks.
QString autoTaskSection(int n) { return QStringLiteral("AutoTask") + QString::number(n); }

// An empty name gives false, so callers can pass a folder that was not set. A folder that is
// already there counts as success.
bool createFolder(const QString &folder) { return !folder.isEmpty() && (DirectoryExists(folder) || ForceDirectories(folder)); }

QByteArray fileBytes(const QString &fileName)
{
    QByteArray data;
    // The result of the read is not passed on; keepDamagedAside therefore takes an empty array as
    // nothing to compare.
    ReadWholeFile(fileName, data);
    return data;
}

// The old list sections and the new ones they fill.
struct OldList
{
    const char *oldSection;
    const char *newSection;
};
// The order must match the arrays lists and lastFiles in readLists, which use the same index:
// backup, restore, verify, cleanup.
const OldList OldLists[] = {{"BackupList", "MyBackup"},
                            {"RestoreList", "MyRestore"},
                            {"VerifyList", "MyVerify"},
                            {"CleanupList", "MyCleanup"}};

// Opens the file for writing, lets fill write into it and saves it; false with the message.
template <typename Fill>
bool writeIni(const QString &fileName, QString &error, Fill fill)
{
    try {
        TUnicodeIniFile ini(fileName, TUnicodeIniFile::TOpenMode::Write);
        fill(ini);
        // Called by hand inside the try, so that an exception from saving turns into the message
        // and false.
        ini.Free();
        return true;
    } catch (const Exception &e) {
        error = e.Message();
        return false;
    }
}

// The last step of a full save. Its false result makes saveToIni stop before it forgets the
// sections to erase, so the next save tries them again. A standard exception is turned into a
// message here too, as SaveToIni catches only Exception.
bool saveFile(TUnicodeIniFile &ini, QString &error)
{
    try {
        ini.Free();
        return true;
    } catch (const Exception &e) {
        error = e.Message();
        return false;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace

// Looks for two signs of a file that was cut off: a last line that breaks off, or fewer AutoTask
// sections than the count promises. With TaskCount=16 and just AutoTask0 to AutoTask9 there, 10 is
// less than 16 and the file is damaged. A file with another count, or with none, is not judged by
// its sections.
bool IsDamagedConfigIni(const TUnicodeIniFile &ini)
{
    if (ini.EndsInsideLine())
        return true;
    // every save writes the count 16 and all 16 entries: one missing then was cut off
    return ini.ReadInteger(Config, QStringLiteral("TaskCount"), 0) == MaxAutoTasks
        && PresentEntryNumbers(MaxAutoTasks, ini.ReadSections(), QStringLiteral("AutoTask"), 1).size() < MaxAutoTasks;
}

// Unpacks one number: bits 0 to 11 are the count, bits 12 to 15 the mode, bit 16 tells Auto 2 from
// Auto 1. The default 0x3006 gives Count 6, Mode 3 and Auto 1; 0x13006 differs only in Auto 2. A
// mode outside 1 to 4 becomes 0. The date is not part of the number, so today is filled in.
TDateSelection LogDeleteFromValue(qint64 value)
{
    TDateSelection s;
    s.Count = int(value & 0xFFF);
    const int mode = int((value >> 12) & 0xF);
    s.Mode = mode >= 1 && mode <= 4 ? mode : 0;
    s.Auto = (value & 0x10000) != 0 ? 2 : 1;
    s.Date = Today();
    return s;
}

// The reverse of LogDeleteFromValue: Count 6, Mode 3 and Auto 2 give 6 + 0x3000 + 0x10000 =
// 0x13006. Count must not exceed 0xFFF, as a larger one would run into the bits of the mode. The
// date is dropped.
qint64 LogDeleteToValue(const TDateSelection &s)
{
    return qint64(s.Count) + qint64(s.Mode) * 0x1000 + (s.Auto == 2 ? 0x10000 : 0);
}

// Joins the stored extensions with the built-in ones, trimmed, in lower case and without
// duplicates or empty parts: a stored " ZIP,,abc,zip" adds just "zip" and "abc". As the built-in
// ones are added on each load, one that was taken out of the stored text comes back at the next
// start.
QString MergeNoCompress(const QString &stored)
{
    QStringList all = stored.split(QLatin1Char(','), Qt::SkipEmptyParts) + DefaultNoCompress.split(QLatin1Char(','));
    QStringList out;
    for (QString e : all) {
        e = e.trimmed().toLower();
        if (!e.isEmpty() && !out.contains(e))
            out.append(e);
    }
    // Sorting makes the text the same whatever the order in the file was.
    std::sort(out.begin(), out.end());
    return out.join(QLatin1Char(','));
}

// Writes a number as "$" and at least four hexadecimal digits, filled up with zeros: 57 becomes
// "$0039", while 0x13006 keeps its five digits as "$13006". The keys written this way are loaded
// with ReadInt64. A negative value takes 16 digits because of the unsigned cast.
QString HexValueText(qint64 value)
{
    return QLatin1Char('$') + QStringLiteral("%1").arg(quint64(value), 4, 16, QLatin1Char('0')).toUpper();
}

// Fills the list from the entries Task0, Task1 and so on of a section. The list is emptied first,
// so a missing section gives an empty list and not the former one.
void ReadTaskList(const TUnicodeIniFile &ini, const QString &section, const QString &taskFolder, TTaskList &list)
{
    list.clear();
    if (!ini.SectionExists(section))
        return;
    const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    // Goes through the numbers that are really there, so a gap in the numbering does not end the
    // list.
    for (int i : PresentEntryNumbers(count, ini.ReadSection(section), QStringLiteral("Task"), 1)) {
        const QString entry = ini.ReadString(section, QStringLiteral("Task") + QString::number(i), QString());
        if (entry.trimmed().isEmpty())
            continue;
        // A leading "&" is the mark and not part of the name: "&Docs" becomes Docs with Marked
        // true. Marked entries are taken without looking for a file, while an unmarked one is
        // dropped when its file is gone.
        if (entry.startsWith(QLatin1Char('&'))) {
            list.append({entry.mid(1), true});
        } else if (FileExists(ExpandTaskFilePath(taskFolder, entry, QString()))) {
            list.append({entry, false});
        }
    }
}

// Replaces the entries of a section. The section is emptied first, since a list that shrank from
// five tasks to three would otherwise leave Task3 and Task4 behind. That also removes LastFile,
// which lives in the same section, so it is fetched before and put back after.
void WriteTaskList(TUnicodeIniFile &ini, const QString &section, const TTaskList &list)
{
    const QString last = ini.ReadString(section, QStringLiteral("LastFile"), QString());
    const bool hadLast = ini.ValueExists(section, QStringLiteral("LastFile"));
    ini.EraseSectionValues(section);
    ini.WriteInteger(section, QStringLiteral("Count"), int(list.size()));
    for (int i = 0; i < list.size(); ++i)
        ini.WriteString(section, QStringLiteral("Task") + QString::number(i),
                        (list[i].Marked ? QStringLiteral("&") : QString()) + list[i].Name);
    // Put back only when the key was there, so a section without LastFile does not gain an empty
    // one.
    if (hadLast)
        ini.WriteString(section, QStringLiteral("LastFile"), last);
}

// Starts with 16 empty entries, so that saving can use each index from 0 to 15 even before
// anything was loaded.
TMainConfig::TMainConfig(TProgramContext &Program) : Program(Program)
{
    for (int i = 0; i < MaxAutoTasks; ++i)
        AutoTasks.push_back(std::make_unique<TAutoTask>(QString()));
}

// Defined here, where TAutoTask is a complete type, as a unique_ptr needs that to delete its
// object.
TMainConfig::~TMainConfig() = default;

// Returns whether the file that was read exists; without one the reads below give their defaults.
// Program.IniName stays the given name even when the template is read, so the first save creates
// the user's own file and leaves the template alone.
bool TMainConfig::LoadFromIni(const QString &fileName, TRunControl &rc)
{
    // Which file: the given one when it exists or when there is no template beside the program.
    Program.IniName = fileName;
    ProgramIniName = AddPath(Program.Identity->Folder, Program.Identity->Name + QStringLiteral(".ini"));
    Program.ProgIniName = ProgramIniName;
    QString readName = fileName;
    if (!FileExists(fileName) && FileExists(ProgramIniName))
        readName = ProgramIniName;
    const bool exists = FileExists(readName);
    TUnicodeIniFile ini(readName, TUnicodeIniFile::TOpenMode::Read);
    TOrvSettings &gs = Program.Settings;
    m_eraseSections.clear();
    Damaged = exists && IsDamagedConfigIni(ini);
    DamagedCopy.clear();
    m_keepAsideError.clear();
    // Done while loading, before a save can replace the damaged contents.
    if (Damaged && readName == fileName)
        keepDamagedAside(fileName);

    // The order matters. setUpTaskFolder sets Program.TaskFolder, which the log and temporary
    // folders, the automatic tasks and the task lists all use to find their paths. loadAutoTasks
    // may switch SysTray on, so it must run after the step that reads SysTray from the file.
    readWindowAndRunState(ini, rc);
    readCopyAndViewSettings(ini);
    readStartLogAndOtherSettings(ini);
    setUpTaskFolder(ini, rc);
    setUpLogAndTempFolders(ini, rc);
    loadAutoTasks(ini, rc);
    readLists(ini);

    // Dark mode lives in the language configuration file.
    if (!Program.CfgFileName.isEmpty())
        gs.ViewSettings.DarkMode = ReadIniBool(Program.CfgFileName, Config, QStringLiteral("DarkMode"), true);
    LoadPrinterSettings(readName, QStringLiteral("Printer"), gs.PrinterSettings);

    // Comes after the reads, which would otherwise put the stored places back.
    if (rc.ResetForm)
        resetWindowPlaces();
    return exists;
}

// The main window's place and size, and the error state of the last run.
void TMainConfig::readWindowAndRunState(const TUnicodeIniFile &ini, TRunControl &rc)
{
    const TMainWindowMetrics &m = Metrics;
    FormPos.dpi = ini.ReadInteger(Config, QStringLiteral("PixelsPerInch"), m.MonitorDpi);
    FormPos.xprim = ini.ReadInteger(Config, QStringLiteral("Left"), m.Left);
    // DualMonPos is asked only when MultLeft is missing. When neither is there, the window's
    // present left edge is taken.
    FormPos.xmult = ini.ValueExists(Config, QStringLiteral("MultLeft"))
                        ? ini.ReadInteger(Config, QStringLiteral("MultLeft"), m.Left)
                        : ini.ReadInteger(Config, QStringLiteral("DualMonPos"), m.Left);
    FormPos.yprim = ini.ReadInteger(Config, QStringLiteral("Top"), m.Top);
    // Without MultTop the primary value serves for both: Top=120 alone gives yprim 120 and ymult
    // 120.
    FormPos.ymult = ini.ReadInteger(Config, QStringLiteral("MultTop"), FormPos.yprim);
    FormPos.w = ini.ReadInteger(Config, QStringLiteral("Width"), m.DefWidth);
    // A size below the minimum is taken as unusable and becomes the default size, not the minimum.
    // The height is treated the same way.
    if (FormPos.w < m.MinWidth)
        FormPos.w = m.DefWidth;
    FormPos.h = ini.ReadInteger(Config, QStringLiteral("Height"), m.DefHeight);
    if (FormPos.h < m.MinHeight)
        FormPos.h = m.DefHeight;

    Program.ErrorCount = ini.ReadInteger(Config, QStringLiteral("ErrorCount"), 0);
    rc.LastError = ini.ReadInteger(Config, QStringLiteral("LastError"), 0);
    // The present value is the default, so a file without this key leaves the folder as it was.
    LastExpDir = ini.ReadString(Config, QStringLiteral("LastExport"), LastExpDir);
}

void TMainConfig::readCopyAndViewSettings(const TUnicodeIniFile &ini)
{
    // Each read names its own default, so a missing file or key still leaves a usable value. A
    // default changed here affects only files that do not hold the key yet; a full save writes the
    // value out.
    TOrvSettings &gs = Program.Settings;
    gs.CopySettings.NoCompress = MergeNoCompress(ini.ReadString(Config, QStringLiteral("NoCompress"), QString()));
    gs.CopySettings.BufferSize = ini.ReadInteger(Config, QStringLiteral("BufferSize"), 4194304);
    gs.CopySettings.FTPBufferSize = ini.ReadInteger(Config, QStringLiteral("FtpBufferSize"), 262144);
    gs.CopySettings.CompMode = ini.ReadInteger(Config, QStringLiteral("CompPref"), 0);
    gs.SecCopySettings.BakPrefix = ini.ReadString(Config, QStringLiteral("BakPrefix"), QStringLiteral("~"));
    gs.SecCopySettings.SyncPrefix = ini.ReadString(Config, QStringLiteral("SyncPrefix"), QStringLiteral("_"));
    gs.SecCopySettings.BakSuffix = ini.ReadString(Config, QStringLiteral("BakSuffix"), QStringLiteral("bak"));
    gs.SecCopySettings.SyncSuffix = ini.ReadString(Config, QStringLiteral("SyncSuffix"), QStringLiteral("sync"));
    TOrvViewSettings &vs = gs.ViewSettings;
    vs.SizeProgress = ini.ReadBool(Config, QStringLiteral("SizeProgress"), false);
    vs.InstantShowTask = ini.ReadBool(Config, QStringLiteral("InstantShow"), false);
    vs.StatusOnTop = ini.ReadBool(Config, QStringLiteral("StatusOnTop"), false);
    vs.PlaySound = ini.ReadBool(Config, QStringLiteral("PlaySound"), true);
    vs.ShowToolTips = ini.ReadBool(Config, QStringLiteral("ShowHints"), true);
    // an older file without its own key for the balloons takes the tool tips' choice
    vs.ShowNotifications = ini.ReadBool(Config, QStringLiteral("ShowNotifications"), vs.ShowToolTips);
    vs.AutoWaitTime = ini.ReadInteger(Config, QStringLiteral("WaitTime"), 5);
    // The file's value is kept apart from the one in use, because saveToIni writes this one back
    // when rc.Wt is 0 or more.
    StoredWaitTime = vs.AutoWaitTime;
    vs.ComBgCol = ini.ReadInteger(Config, QStringLiteral("CommentBgColor"), 10551295);
    vs.ComFgCol = ini.ReadInteger(Config, QStringLiteral("CommentFgColor"), 255);
    vs.CustomCols = ini.ReadString(Config, QStringLiteral("CustomColors"), QString());
}

// The start, shut-down, log and other settings, the tray icon and the key pass phrase.
void TMainConfig::readStartLogAndOtherSettings(const TUnicodeIniFile &ini)
{
    TOrvSettings &gs = Program.Settings;
    TOrvStartSettings &ss = gs.StartSettings;
    ss.NoSplashScreen = ini.ReadBool(Config, QStringLiteral("NoSplash"), false);
    ss.FailNotification = ini.ReadBool(Config, QStringLiteral("NotifyFailure"), true);
    ss.ScanOnStart = ini.ReadBool(Config, QStringLiteral("ScanDir"), true);
    ss.StartupDelay = ini.ReadInteger(Config, QStringLiteral("Startup"), 10);
    const int down = ini.ReadInteger(Config, QStringLiteral("Shutdown"), Ord(TDownMode::Shutdown));
    gs.ShutdownSettings.DownMode = FromOrd(down, TDownMode::None, TDownMode::Hybrid, TDownMode::Shutdown);
    gs.ShutdownSettings.LockComputer = ini.ReadBool(Config, QStringLiteral("LockComputer"), false);
    gs.ShutdownSettings.ShutdownDelay = ini.ReadInteger(Config, QStringLiteral("ShutdownDelay"), 0);
    TOrvLogSettings &ls = gs.LogSettings;
    // Read as a 64-bit number because it is saved as "$" text by HexValueText, then cut to int for
    // LogMode.
    ls.LogMode = int(ini.ReadInt64(Config, QStringLiteral("Protocol"), 57));
    ls.LogSize = ini.ReadInteger(Config, QStringLiteral("ProtocolSize"), 1000);
    ls.DecimalSizes = ini.ReadBool(Config, QStringLiteral("DecimalSizes"), false);
    ls.MailLogPrefix = ini.ReadString(Config, QStringLiteral("MailLogPrefix"), QStringLiteral("ORV"));
    // The default 0x3006 stands for Mode 3, Count 6 and Auto 1, as LogDeleteFromValue unpacks it.
    ls.LogDelSettings = LogDeleteFromValue(ini.ReadInt64(Config, QStringLiteral("ProtocolDelete"), 0x3006));
    TOrvOtherSettings &os = gs.OtherSettings;
    os.DefaultTask = ini.ReadString(Config, QStringLiteral("DefaultTask"), QString());
    os.DefDriveId = ini.ReadString(Config, QStringLiteral("DriveId"), DriveWordPattern());
    os.MinPwdLength = ini.ReadInteger(Config, QStringLiteral("MinPwdLength"), 6);
    os.MaxWaitTime = ini.ReadInteger(Config, QStringLiteral("MaxWaitTime"), 2);
    os.UseWizard = ini.ReadBool(Config, QStringLiteral("UseWizard"), true);
    // One number holds two switches: bit 0 is VssLog, bit 1 is SMTPLog. A value of 2 means the
    // SMTP log alone, 3 means both. saveToIni packs them the same way.
    const int logFiles = ini.ReadInteger(Config, QStringLiteral("LogFiles"), 0);
    os.VssLog = (logFiles & 1) != 0;
    os.SMTPLog = (logFiles & 2) != 0;
    SysTray = ini.ReadBool(Config, QStringLiteral("SysTray"), false);
    OldIcon = ini.ReadInteger(Config, QStringLiteral("OldIcon"), 0);
    // Pass phrase of the TLS clients' key file, enciphered like every stored password.
    if (Program.ClientCerts)
        Program.ClientCerts->KeyPassphrase = ReadCertKeyPassphrase(Program.PasswordKey, ini);
}

// The task folder: the one given on the command line or stored, created; else the default one.
void TMainConfig::setUpTaskFolder(const TUnicodeIniFile &ini, const TRunControl &rc)
{
    TOrvSettings &gs = Program.Settings;
    TOrvDirectories &dirs = gs.Directories;
    // True means that the folder comes from the ini file, false that the command line gave it.
    dirs.UseTaskDir = !rc.TaskDirGiven;
    QString taskDir = dirs.UseTaskDir ? ini.ReadString(Config, QStringLiteral("JobDir"), QString()) : rc.CmdTaskDir;
    if (!taskDir.isEmpty())
        taskDir = AddPathDelimiter(taskDir);
    // The default folder is held as an empty TaskDir, whatever the case of its letters. An empty
    // name then takes the else branch below, which sets the default folder.
    if (taskDir.compare(DefTaskDir, Qt::CaseInsensitive) == 0)
        taskDir.clear();
    // A folder that can't be created counts like one that was not given: the default is used and
    // TaskDir becomes empty, so the settings show what is really in use.
    if (!taskDir.isEmpty() && createFolder(taskDir)) {
        Program.TaskFolder = taskDir;
    } else {
        taskDir.clear();
        Program.TaskFolder = DefTaskDir;
        createFolder(DefTaskDir);
    }
    dirs.TaskDir = taskDir;
}

// The log and temporary folders, after the task folder (relative ones given on the command line are
// below it).
void TMainConfig::setUpLogAndTempFolders(const TUnicodeIniFile &ini, TRunControl &rc)
{
    TOrvDirectories &dirs = Program.Settings.Directories;
    // Starts as the ini file's name with the extension log, beside the ini file. It stays there
    // unless a log folder can be used below.
    Program.DefaultLogName = NewExt(Program.IniName, QStringLiteral("log"));
    dirs.UseLogDir = !rc.LogDirGiven;
    // Read even when the command line gives a folder, as it remains the choice if that one can't
    // be created.
    dirs.LogDir = ini.ReadString(Config, QStringLiteral("ProtDir"), QString());
    if (rc.LogDirGiven && !rc.CmdLogDir.isEmpty()) {
        const QString cmdLog = AddPathDelimiter(MakeAbsolutePath(Program.TaskFolder, rc.CmdLogDir));
        rc.CmdLogDir = cmdLog;
        if (createFolder(cmdLog))
            dirs.LogDir = cmdLog;
    }
    if (!dirs.LogDir.isEmpty() && createFolder(dirs.LogDir)) {
        dirs.LogDir = AddPathDelimiter(dirs.LogDir);
        Program.DefaultLogName = AddPath(dirs.LogDir, ExtractFileName(Program.DefaultLogName));
    }
    dirs.UseTempDir = !rc.TempDirGiven;
    if (dirs.UseTempDir) {
        dirs.TempDir = ini.ReadString(Config, QStringLiteral("TempDir"), QString());
    } else {
        QString t = rc.CmdTempDir.isEmpty() ? QString() : AddPathDelimiter(MakeAbsolutePath(Program.TaskFolder, rc.CmdTempDir));
        // Unlike the log folder, a folder from the command line that is empty or can't be created
        // does not fall back to the stored one; TempDir becomes empty.
        dirs.TempDir = createFolder(t) ? t : QString();
    }
    // WorkTempDir is the folder for actual use, TempDir the setting. If a stored folder can't be
    // created, work goes to ProgTempDir while the setting keeps its value.
    if (dirs.TempDir.isEmpty())
        Program.WorkTempDir = Program.ProgTempDir;
    else
        Program.WorkTempDir = createFolder(dirs.TempDir) ? AddPathDelimiter(dirs.TempDir) : Program.ProgTempDir;
    dirs.IniLoc = rc.FIniLoc;
}

// The task lists with their last files (older files' history sections taken over), the task
// window, the dialogs' histories and the utilities.
void TMainConfig::readLists(const TUnicodeIniFile &ini)
{
    const TMainWindowMetrics &m = Metrics;
    ReadTaskList(ini, QStringLiteral("MyBackup"), Program.TaskFolder, BackupList);
    // The last backup task is kept in the section Backup, not in MyBackup like the list. The other
    // three kinds have their LastFile beside their list.
    CurrentTask = ini.ReadString(QStringLiteral("Backup"), QStringLiteral("LastFile"), QString());
    TTimePeriod newPeriod;
    TTaskWindowMetrics tm;
    tm.MonitorDpi = m.MonitorDpi;
    // Set before LoadTaskWindowSettings is handed the window, so these are the starting values it
    // finds.
    TaskWindow.UForm.FormPos.xprim = 50;
    TaskWindow.UForm.FormPos.yprim = 50;
    LoadTaskWindowSettings(ini, TaskWindow, tm, newPeriod);
    // the histories of the name-filter dialog and the folder picker live in the same file
    SetFilterDialogIni(Program.IniName, QStringLiteral("FileFilter"));
    SetShellDirDialogIni(Program.IniName, QStringLiteral("Directories"));
    AppList.LoadFromIni(ini, QStringLiteral("Utilities"));
    // Both arrays follow the order of OldLists. Index 0 has no last file here, since the backup
    // list and CurrentTask were read above; the loop visits it just for its old section.
    TTaskList *lists[] = {&BackupList, &RestoreList, &VerifyList, &CleanupList};
    QString *lastFiles[] = {nullptr, &CurrentRest, &CurrentVerify, &CurrentClean};
    for (int i = 0; i < 4; ++i) {
        const QString newSection = QLatin1String(OldLists[i].newSection);
        if (i > 0) {
            ReadTaskList(ini, newSection, Program.TaskFolder, *lists[i]);
            *lastFiles[i] = ini.ReadString(newSection, QStringLiteral("LastFile"), QString());
        }
        const QString oldSection = QLatin1String(OldLists[i].oldSection);
        if (ini.SectionExists(oldSection)) {
            // An old section fills only a list that is still empty, so entries in the new form
            // win. Names without a file are left out, and the rest come in unmarked.
            if (lists[i]->isEmpty()) {
                QStringList old;
                ReadHistoryList(ini, oldSection, DefaultHistoryPrefix, old, 25, false);
                for (const QString &name : old)
                    if (!name.trimmed().isEmpty() && FileExists(ExpandTaskFilePath(Program.TaskFolder, name, QString())))
                        lists[i]->append({name, false});
            }
            // Noted whether or not its entries were used. The file is open for reading here, so
            // the erasing waits for the next full save.
            m_eraseSections.append(oldSection);
        }
    }
}

// The "reset window" start option: both windows back to their first places.
void TMainConfig::resetWindowPlaces()
{
    const TMainWindowMetrics &m = Metrics;
    // The places for one and for several monitors are both reset, as either may be used to put up
    // the window.
    FormPos.xprim = FormPos.yprim = FormPos.xmult = FormPos.ymult = 50;
    FormPos.w = m.DefWidth;
    FormPos.h = m.DefHeight;
    // A fresh TFormProps drops the other stored properties of the task window as well; the
    // position is set afterwards because this assignment would overwrite it.
    TaskWindow.UForm = TFormProps();
    TaskWindow.UForm.FormPos.xprim = TaskWindow.UForm.FormPos.yprim = 50;
    ResetTaskWindow = true;
}

// Copies the damaged file to a free name beside it and records the result: DamagedCopy on success,
// m_keepAsideError on failure. The latter makes mayWrite refuse later saves.
void TMainConfig::keepDamagedAside(const QString &fileName)
{
    // A copy that an earlier start of the same damaged file made serves again.
    const QString base = fileName + QStringLiteral(".damaged");
    QString copy = base;
    QByteArray bytes;
    // Tries name.damaged, then name.damaged2, name.damaged3 and so on up to name.damaged99. A copy
    // with the same bytes ends the search, so repeated starts don't pile up copies of one file.
    for (int n = 2; FileExists(copy) && n < 100; ++n) {
        // Read only once a first copy exists, because without one there is nothing to compare.
        if (bytes.isEmpty())
            bytes = fileBytes(fileName);
        // Empty bytes do not count as equal, or a file that gave no bytes would seem to be kept in
        // an empty copy.
        if (!bytes.isEmpty() && fileBytes(copy) == bytes) {
            DamagedCopy = copy;
            return;
        }
        copy = base + QString::number(n);
    }
    // Stands when the search ended on a name that is taken too. Nothing is overwritten then, and
    // the error text says that the file exists.
    int error = int(win::ErrorFileExists);
    if (!FileExists(copy)) {
        // Copies in blocks of 65536 bytes; 0 means success.
        error = CopyFileBlocks(fileName, copy, 1 << 16);
        if (error != 0)
            RemoveFileIfExists(copy); // a part of it
    }
    if (error == 0) {
        CopyFileSecurity(fileName, copy); // the file may hold enciphered passwords: its access stays
        DamagedCopy = copy;
    } else {
        m_keepAsideError = SystemErrorText(quint32(error));
    }
}

// Builds the message for the user: empty when the file was whole, otherwise the damage and, on a
// second line, either the name of the copy or why there is none.
QString TMainConfig::DamageReport() const
{
    if (!Damaged)
        return {};
    QString text = SafeFormat(MainConsts::rsDamagedConfig(), Program.IniName) + QStringLiteral("\r\n");
    if (!DamagedCopy.isEmpty())
        return text + SafeFormat(MainConsts::rsDamagedConfigKept(), DamagedCopy);
    if (!m_keepAsideError.isEmpty())
        return text + SafeFormat(MainConsts::rsDamagedConfigNotKept(), m_keepAsideError);
    return text; // read from the template beside the program, which is never written
}

// Asked before each save opens the file for writing. It sets the message only when it refuses;
// otherwise error is left untouched.
bool TMainConfig::mayWrite(QString &error) const
{
    if (m_keepAsideError.isEmpty())
        return true;
    // the damaged file could not be kept aside: saving over it would lose what it still holds
    error = SafeFormat(MainConsts::rsDamagedConfig(), Program.IniName) + QStringLiteral("\r\n")
            + SafeFormat(MainConsts::rsDamagedConfigNotKept(), m_keepAsideError);
    return false;
}

void TMainConfig::loadAutoTasks(const TUnicodeIniFile &ini, TRunControl &rc)
{
    // Emptied and rebuilt, so pointers to the former TAutoTask objects are no longer valid after a
    // load.
    AutoTasks.clear();
    // Cleared first, because the loop below only switches these flags on.
    rc.AutoActive = rc.WaitActive = rc.LogOffActive = false;
    // The entries of the sections that are there (a count of the file never drives the loop);
    // those beyond the 16 entries, and any a larger list left behind, are erased on saving.
    const int count = qMin(ini.ReadInteger(Config, QStringLiteral("TaskCount"), 0), MaxAutoTasks);
    // A count of 20 is cut to 16, and a negative or missing one gives no round at all. Entries
    // without a name are kept too, so an entry's index in AutoTasks stays equal to its section
    // number.
    for (int n = 0; n < count; ++n) {
        const QString section = autoTaskSection(n);
        QString name = ini.ReadString(section, QStringLiteral("Name"), QString());
        // A full path whose file is gone is looked up by its bare file name, first in the task
        // folder, then in the default one. This finds tasks whose folder was moved. If neither has
        // it, the old path stays.
        if (!name.isEmpty() && IsFixedDrivePath(name) && !FileExists(name)) {
            const QString inTasks = AddPath(Program.TaskFolder, ExtractFileName(name));
            const QString inDefault = AddPath(DefTaskDir, ExtractFileName(name));
            if (FileExists(inTasks))
                name = inTasks;
            else if (FileExists(inDefault))
                name = inDefault;
        }
        auto task = std::make_unique<TAutoTask>(name);
        task->LoadFromIni(ini, section);
        if (task->BuProcess != TAutoStart::None)
            rc.AutoActive = true;
        // Any start kind but None sets AutoActive above. The kinds listed here also need the
        // program to wait, and Logoff and WeekDay make it watch for the log-off as well.
        switch (task->BuProcess) {
        case TAutoStart::DailyAt:
        case TAutoStart::ByRequest:
            rc.WaitActive = true;
            break;
        case TAutoStart::Logoff:
        case TAutoStart::WeekDay:
            rc.WaitActive = true;
            rc.LogOffActive = true;
            break;
        default: break;
        }
        AutoTasks.push_back(std::move(task));
    }
    static const QRegularExpression re(QStringLiteral("^AutoTask(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &s : ini.ReadSections()) {
        const auto match = re.match(s);
        bool ok = false;
        const int n = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        // Picks the sections beyond the table: AutoTask16 is noted, AutoTask15 is not. A number
        // too large for int makes ok false and is noted as well, instead of passing as 0.
        if (match.hasMatch() && (!ok || n >= MaxAutoTasks) && !m_eraseSections.contains(s))
            m_eraseSections.append(s);
    }
    // Fills up to 16 entries again, since saveToIni and SaveAutoTask index the vector without
    // asking for its size.
    while (AutoTasks.size() < size_t(MaxAutoTasks))
        AutoTasks.push_back(std::make_unique<TAutoTask>(QString()));
    // A waiting task overrides the stored choice for the tray icon, and the next full save writes
    // it as on.
    if (rc.WaitActive)
        SysTray = true;
}

// Wraps saveToIni so that an Exception from opening or filling the file reaches the caller as text
// and false.
bool TMainConfig::SaveToIni(const TRunControl &rc, QString &error)
{
    try {
        return saveToIni(rc, error);
    } catch (const Exception &e) {
        error = e.Message();
        return false;
    }
}

bool TMainConfig::saveToIni(const TRunControl &rc, QString &error)
{
    if (!mayWrite(error))
        return false;
    // Opened on Program.IniName, which may differ from the file that was read. The values are
    // gathered in ini, and saveFile near the end does the saving.
    TUnicodeIniFile ini(Program.IniName, TUnicodeIniFile::TOpenMode::Write);
    const TOrvSettings &gs = Program.Settings;
    ini.WriteProgramInfo(QStringLiteral("Program"), QStringLiteral("Orvane"));
    ini.WriteProgramInfo(QStringLiteral("Version"), BuildVersion());
    // Clears the whole section, which also removes outdated keys such as DualMonPos. A new setting
    // in Config must therefore be written below as well as read above, or it is lost with the next
    // save.
    ini.EraseSectionValues(Config);
    // A resolution that was not set, 0 or less, is replaced by that of the monitor.
    ini.WriteInteger(Config, QStringLiteral("PixelsPerInch"), FormPos.dpi > 0 ? FormPos.dpi : Metrics.MonitorDpi);
    ini.WriteInteger(Config, QStringLiteral("Left"), FormPos.xprim);
    ini.WriteInteger(Config, QStringLiteral("MultLeft"), FormPos.xmult);
    ini.WriteInteger(Config, QStringLiteral("Top"), FormPos.yprim);
    ini.WriteInteger(Config, QStringLiteral("MultTop"), FormPos.ymult);
    ini.WriteInteger(Config, QStringLiteral("Width"), FormPos.w);
    ini.WriteInteger(Config, QStringLiteral("Height"), FormPos.h);
    ini.WriteInteger(Config, QStringLiteral("ErrorCount"), Program.ErrorCount);
    ini.WriteInteger(Config, QStringLiteral("LastError"), rc.LastError);
    ini.WriteString(Config, QStringLiteral("LastExport"), LastExpDir);
    if (gs.Directories.UseTaskDir)
        ini.WriteString(Config, QStringLiteral("JobDir"), gs.Directories.TaskDir);
    ini.WriteString(Config, QStringLiteral("NoCompress"), gs.CopySettings.NoCompress);
    ini.WriteInteger(Config, QStringLiteral("BufferSize"), gs.CopySettings.BufferSize);
    ini.WriteInteger(Config, QStringLiteral("FtpBufferSize"), gs.CopySettings.FTPBufferSize);
    ini.WriteInteger(Config, QStringLiteral("CompPref"), gs.CopySettings.CompMode);
    ini.WriteString(Config, QStringLiteral("BakPrefix"), gs.SecCopySettings.BakPrefix);
    ini.WriteString(Config, QStringLiteral("SyncPrefix"), gs.SecCopySettings.SyncPrefix);
    ini.WriteString(Config, QStringLiteral("BakSuffix"), gs.SecCopySettings.BakSuffix);
    ini.WriteString(Config, QStringLiteral("SyncSuffix"), gs.SecCopySettings.SyncSuffix);
    const TOrvViewSettings &vs = gs.ViewSettings;
    ini.WriteBool(Config, QStringLiteral("SizeProgress"), vs.SizeProgress);
    ini.WriteBool(Config, QStringLiteral("InstantShow"), vs.InstantShowTask);
    ini.WriteBool(Config, QStringLiteral("StatusOnTop"), vs.StatusOnTop);
    ini.WriteBool(Config, QStringLiteral("PlaySound"), vs.PlaySound);
    ini.WriteBool(Config, QStringLiteral("ShowHints"), vs.ShowToolTips);
    ini.WriteBool(Config, QStringLiteral("ShowNotifications"), vs.ShowNotifications);
    // a wait time of the command line holds for this start only
    ini.WriteInteger(Config, QStringLiteral("WaitTime"), rc.Wt >= 0 ? StoredWaitTime : vs.AutoWaitTime);
    ini.WriteInteger(Config, QStringLiteral("CommentBgColor"), vs.ComBgCol);
    ini.WriteInteger(Config, QStringLiteral("CommentFgColor"), vs.ComFgCol);
    ini.WriteString(Config, QStringLiteral("CustomColors"), vs.CustomCols);
    const TOrvStartSettings &ss = gs.StartSettings;
    ini.WriteBool(Config, QStringLiteral("NoSplash"), ss.NoSplashScreen);
    ini.WriteBool(Config, QStringLiteral("NotifyFailure"), ss.FailNotification);
    ini.WriteBool(Config, QStringLiteral("ScanDir"), ss.ScanOnStart);
    ini.WriteInteger(Config, QStringLiteral("Startup"), ss.StartupDelay);
    ini.WriteInteger(Config, QStringLiteral("Shutdown"), int(gs.ShutdownSettings.DownMode));
    ini.WriteBool(Config, QStringLiteral("LockComputer"), gs.ShutdownSettings.LockComputer);
    ini.WriteInteger(Config, QStringLiteral("ShutdownDelay"), gs.ShutdownSettings.ShutdownDelay);
    const TOrvLogSettings &ls = gs.LogSettings;
    // Written as text in the "$" form, so the default 57 appears as $0039.
    ini.WriteString(Config, QStringLiteral("Protocol"), HexValueText(ls.LogMode));
    ini.WriteInteger(Config, QStringLiteral("ProtocolSize"), ls.LogSize);
    ini.WriteBool(Config, QStringLiteral("DecimalSizes"), ls.DecimalSizes);
    ini.WriteString(Config, QStringLiteral("MailLogPrefix"), ls.MailLogPrefix);
    ini.WriteString(Config, QStringLiteral("ProtocolDelete"), HexValueText(LogDeleteToValue(ls.LogDelSettings)));
    if (gs.Directories.UseLogDir)
        ini.WriteString(Config, QStringLiteral("ProtDir"), gs.Directories.LogDir);
    if (gs.Directories.UseTempDir)
        ini.WriteString(Config, QStringLiteral("TempDir"), gs.Directories.TempDir);
    const TOrvOtherSettings &os = gs.OtherSettings;
    ini.WriteString(Config, QStringLiteral("DefaultTask"), os.DefaultTask);
    ini.WriteString(Config, QStringLiteral("DriveId"), os.DefDriveId);
    ini.WriteInteger(Config, QStringLiteral("MinPwdLength"), os.MinPwdLength);
    ini.WriteInteger(Config, QStringLiteral("MaxWaitTime"), os.MaxWaitTime);
    ini.WriteBool(Config, QStringLiteral("UseWizard"), os.UseWizard);
    // VssLog adds 1 and SMTPLog adds 2, which gives 0 to 3, as readStartLogAndOtherSettings takes
    // it apart.
    ini.WriteInteger(Config, QStringLiteral("LogFiles"), (os.VssLog ? 1 : 0) | (os.SMTPLog ? 2 : 0));
    ini.WriteBool(Config, QStringLiteral("SysTray"), SysTray);
    // Only 0, 1 and 2 are written; any other value from the file, such as 5, becomes 0.
    ini.WriteInteger(Config, QStringLiteral("OldIcon"), OldIcon == 2 ? 2 : OldIcon == 1 ? 1 : 0);
    WriteCertKeyPassphrase(Program.PasswordKey, ini, Program.ClientCerts ? Program.ClientCerts->KeyPassphrase : QString());
    // The full count is written even if few entries are in use. IsDamagedConfigIni relies on this
    // count and on the 16 sections that follow; changing one without the other would make whole
    // files look damaged.
    ini.WriteInteger(Config, QStringLiteral("TaskCount"), MaxAutoTasks);
    for (int n = 0; n < MaxAutoTasks; ++n)
        AutoTasks[size_t(n)]->SaveToIni(ini, autoTaskSection(n));
    // Holds old list sections and AutoTask numbers from 16 up, so none of the sections just
    // written is erased again.
    for (const QString &s : m_eraseSections)
        ini.EraseSection(s);
    ini.WriteString(QStringLiteral("Backup"), QStringLiteral("LastFile"), CurrentTask);
    WriteTaskList(ini, QStringLiteral("MyBackup"), BackupList);
    WriteTaskList(ini, QStringLiteral("MyRestore"), RestoreList);
    WriteTaskList(ini, QStringLiteral("MyVerify"), VerifyList);
    WriteTaskList(ini, QStringLiteral("MyCleanup"), CleanupList);
    // WriteTaskList put back the LastFile it found in the file; these three lines replace it with
    // the present names.
    ini.WriteString(QStringLiteral("MyRestore"), QStringLiteral("LastFile"), CurrentRest);
    ini.WriteString(QStringLiteral("MyVerify"), QStringLiteral("LastFile"), CurrentVerify);
    ini.WriteString(QStringLiteral("MyCleanup"), QStringLiteral("LastFile"), CurrentClean);
    SaveTaskWindowSettings(ini, TaskWindow, Metrics.MonitorDpi);
    AppList.SaveToIni(ini, QStringLiteral("Utilities"));
    if (!saveFile(ini, error))
        return false;
    // Forgotten only after the save succeeded. After a failure the names stay for the next try.
    m_eraseSections.clear();
    // Dark mode is kept in another file, the one LoadFromIni reads it from. If this write fails
    // the result is false although the main ini file has already been saved.
    if (!Program.CfgFileName.isEmpty()) {
        try {
            WriteIniBool(Program.CfgFileName, Config, QStringLiteral("DarkMode"), gs.ViewSettings.DarkMode);
        } catch (const Exception &e) {
            error = e.Message();
            return false;
        }
    }
    return true;
}

// Changes a single key and leaves the other contents as they are in the file, so settings changed
// in memory are not saved along with it.
bool TMainConfig::SaveLastError(const TRunControl &rc, QString &error)
{
    if (!mayWrite(error))
        return false;
    return writeIni(Program.IniName, error,
                    [&](TUnicodeIniFile &ini) { ini.WriteInteger(Config, QStringLiteral("LastError"), rc.LastError); });
}

bool TMainConfig::SaveDefaultTask(QString &error)
{
    if (!mayWrite(error))
        return false;
    // The lambda may hold references, because writeIni calls it before it returns.
    return writeIni(Program.IniName, error, [&](TUnicodeIniFile &ini) {
        ini.WriteString(Config, QStringLiteral("DefaultTask"), Program.Settings.OtherSettings.DefaultTask);
    });
}

// Saves the schedule of one entry after its run. An index outside 0 to 15, such as -1, belongs to
// no entry; there is nothing to save, so the result is true.
bool TMainConfig::SaveAutoTask(int index, int resultCode, bool succeeded, QString &error)
{
    if (index < 0 || index >= MaxAutoTasks)
        return true;
    if (!mayWrite(error))
        return false;
    // The index is valid here, as the constructor and loadAutoTasks both leave 16 entries. Only
    // the section of this entry is handed over for writing, for example AutoTask3 for index 3.
    return writeIni(Program.IniName, error, [&](TUnicodeIniFile &ini) {
        AutoTasks[size_t(index)]->SaveScheduleToIni(ini, autoTaskSection(index), resultCode, succeeded);
    });
}
