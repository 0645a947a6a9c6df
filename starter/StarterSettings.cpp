/*
 * Turns the starter's command line into options, works out which backup program and which settings
 * and log files apply, and loads or saves the settings file with its window position, mail data
 * and backup groups. The options come first because path setup depends on them, and the settings
 * file name it yields is what the read and save functions are then given. Reading and saving use
 * the same section and key names and the same password key, so a change to one side has to be made
 * on the other. The functions keep no state between calls; results travel in the structures passed
 * in or returned.
 */
#include "StarterSettings.h"

#include "foundation/FileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/PasswordCipher.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "StarterConsts.h"

#include "platform/WinPath.h"
#include "platform/WinRegistry.h"
#include "platform/WinSystem.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Base name of the default settings file and of the run log, and also the mail sender used when
// none is stored.
const QString StarterName = QStringLiteral("OrvStarter");
const QString ConfigSection = QStringLiteral("Config");
const QString MailSection = QStringLiteral("Mail");

// A leading slash alone does not make an option, because a host path may start with one too; such
// an argument is left to be taken as a group name or file.
bool IsOption(const QString &arg)
{
    return (arg.startsWith(QLatin1Char('/')) || arg.startsWith(QLatin1Char('-'))) && !win::isHostPathArgument(arg);
}

// Looks in the 32-bit registry view first and in the 64-bit view only when that gave nothing,
// since Windows keeps separate copies of HKLM\Software for the two. The result is empty when
// neither view holds the value, and it is unchecked: FindBackupProgram tests that it is an
// absolute path to an existing file.
QString ReadRegistryProgram()
{
    win::Registry reg(win::KeyRead | win::KeyWow64_32Key);
    reg.RootKey = win::HkeyLocalMachine;
    QString path;
    if (reg.OpenKeyReadOnly(QStringLiteral("Software\\Orvane6")))
        path = reg.ReadString(QStringLiteral("Program"));
    if (path.isEmpty()) {
        win::Registry reg64(win::KeyRead | win::KeyWow64_64Key);
        reg64.RootKey = win::HkeyLocalMachine;
        if (reg64.OpenKeyReadOnly(QStringLiteral("Software\\Orvane6")))
            path = reg64.ReadString(QStringLiteral("Program"));
    }
    return path;
}

} // namespace

// Arguments are handled from left to right, so of two options that set the same field the later
// one wins. Unknown options are dropped without a message, and empty arguments are skipped.
TStarterOptions ParseStarterCommandLine(const QStringList &arguments)
{
    TStarterOptions o;
    for (const QString &arg : arguments) {
        if (arg.isEmpty())
            continue;
        if (!IsOption(arg)) {
            // Only the first plain argument becomes LastTask, but that one goes into ConfigList as
            // well, so the list holds every plain argument in order.
            if (o.LastTask.isEmpty())
                o.LastTask = arg;
            o.ConfigList.append(arg);
            continue;
        }
        const QString opt = arg.mid(1);
        // IsOptionWithValue works on v itself and leaves the option's value there on a match. That
        // is why the later tests set v back to the whole option first: each must start from the
        // unmodified text.
        QString v = opt;
        if (IsOptionName(opt, QStringLiteral("force"))) {
            o.Force = true;
        } else if (IsOptionName(opt, QStringLiteral("term"))) {
            o.TermProgs = true;
        } else if (IsOptionWithValue(v, QStringLiteral("logmode"))) {
            // Only the first word counts. "0" switches the log off, while "1" and text that is no
            // number, such as "abc", both leave it on.
            const QString value = v.section(QLatin1Char(' '), 0, 0);
            bool ok = false;
            const int n = value.toInt(&ok);
            o.WriteLog = !ok || n != 0;
        } else if (IsOptionName(opt, QStringLiteral("prompt"))) {
            o.ActPrompt = true;
        } else if (IsOptionName(opt, QStringLiteral("lockscreen"))) {
            o.LockScreen = true;
        } else if (IsOptionName(opt, QStringLiteral("dark"))) {
            o.UseDarkMode = true;
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("end")))) {
            // An unrecognised value matches none of the branches and leaves LogOffMode as it was.
            if (IsOptionName(v, QStringLiteral("shutdown"))) {
                o.LogOffMode = TStarterDownMode::Shutdown;
            } else if (IsOptionName(v, QStringLiteral("lockdown"))) {
                // The same end action as "shutdown", but with the screen lock switched on as well.
                o.LogOffMode = TStarterDownMode::Shutdown;
                o.LockScreen = true;
            } else if (IsOptionName(v, QStringLiteral("logoff"))) {
                o.LogOffMode = TStarterDownMode::LogOff;
            } else if (IsOptionName(v, QStringLiteral("restart"))) {
                o.LogOffMode = TStarterDownMode::Restart;
            } else if (IsOptionName(v, QStringLiteral("poweroff"))) {
                o.LogOffMode = TStarterDownMode::PowerOff;
            }
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("suspend")))) {
            if (IsOptionName(v, QStringLiteral("standby")))
                o.SuspendMode = TStarterSuspendMode::Standby;
            else if (IsOptionName(v, QStringLiteral("hibernate")))
                o.SuspendMode = TStarterSuspendMode::Hibernate;
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("ini")))) {
            o.HasIni = true;
            o.IniValue = win::userPathToWindows(v);
        }
    }
    return o;
}

// The first hit wins: the starter's Windows folder, then its host folder, then the registry. An
// empty result means that no backup program was found.
QString FindBackupProgram(const QString &ownFolder, const QString &ownHostFolder)
{
    // Beside the starter ("orvane.exe" as the programs are named on Windows, or the program
    // file of this system), else where the machine's settings say.
    for (const QString &name : {QStringLiteral("orvane.exe"), QStringLiteral("orvane")}) {
        const QString candidate = AddPathDelimiter(ownFolder) + name;
        if (!ownFolder.isEmpty() && FileExists(candidate))
            return candidate;
    }
    // The program's own folder is a host folder: it needs no drive letter, and the process
    // layer starts a program named by its host path.
    if (!ownHostFolder.isEmpty()) {
        const QFileInfo own(QDir(ownHostFolder).filePath(QStringLiteral("orvane")));
        if (own.isFile() && own.isExecutable())
            return own.absoluteFilePath();
    }
    const QString path = ReadRegistryProgram();
    return !path.isEmpty() && IsAbsolutePath(path) && FileExists(path) ? path : QString();
}

// True means that the caller need not look for another source: either the file is the default copy
// itself, or a copy was attempted. False means that the file already exists or that there is no
// default copy, so the caller has to test which of the two applies.
bool CopyMissingSettingsFile(const QString &appPath, const QString &fileName)
{
    const QString defaultCopy = AddPathDelimiter(appPath) + ExtractFileName(fileName);
    if (SamePath(fileName, defaultCopy))
        return true;
    if (!FileExists(fileName) && FileExists(defaultCopy)) {
        ForceDirectories(ExtractFilePath(fileName));
        CopyFileBlocks(defaultCopy, fileName, 65536); // errors are of no concern
        return true;
    }
    return false;
}

TStarterPaths SetupStarterPaths(const TStarterOptions &options, const QString &ownFolder, const QString &ownHostFolder)
{
    TStarterPaths p;
    GetConfigFolders(p.AppPath, p.UserPath, p.ProgPath);
    // A profile folder without a drive (the home folder outside the drive table) has no Windows
    // path: the settings live beside the program then, as the backup program keeps them.
    if (PlaceholderSources().Folder(TPlaceholderFolder::AppData).isEmpty())
        p.AppPath = ownFolder.isEmpty() ? QString() : AddPathDelimiter(ownFolder);
    p.JobDir = p.UserPath + QStringLiteral("orvane\\");
    p.OrvPath = FindBackupProgram(ownFolder, ownHostFolder);

    // Has to follow the possible change of AppPath above, which serves both as input for the
    // override and as the fallback.
    p.SettingsFolder = AddPathDelimiter(ForceDirectoryOrDefault(GetIniPathOverride(p.AppPath), p.AppPath));

    if (options.HasIni) {
        QString v = ReplacePathPlaceholders(options.IniValue);
        // A value with a separator is a path of its own; a bare name is looked up in AppPath
        // instead.
        if (v.contains(QLatin1Char('\\')) || v.contains(QLatin1Char('/'))) {
            v.replace(QLatin1Char('/'), QLatin1Char('\\'));
            v = ExpandRelativePath(win::currentDirectory(), v);
            // A value without an extension is taken as a folder: "D:\cfg" becomes
            // "D:\cfg\OrvStarter.ini", whereas "D:\cfg\my.ini" is used as it stands.
            if (v.endsWith(QLatin1Char('\\')) || GetExt(v).isEmpty())
                v = AddPathDelimiter(v) + StarterName + QStringLiteral(".ini");
            p.IniName = v;
            p.AIniPath = ExtractFilePath(v);
        } else {
            // "office" becomes "office.ini" in AppPath. AIniPath stays empty here, so
            // SettingsFolder keeps the value set above.
            p.IniName = p.AppPath + (GetExt(v).isEmpty() ? v + QStringLiteral(".ini") : v);
        }
    } else {
        p.IniName = p.SettingsFolder + StarterName + QStringLiteral(".ini");
        if (!CopyMissingSettingsFile(p.AppPath, p.IniName)) {
            // The last source is the settings file in the orvane5 folder next to this one. If
            // AppPath has no orvane6 part, the replacement changes nothing and the name is that of
            // the default copy, already known to be missing if IniName does not exist.
            QString older = p.AppPath;
            older.replace(QStringLiteral("orvane6\\"), QStringLiteral("orvane5\\"));
            older += StarterName + QStringLiteral(".ini");
            if (!FileExists(p.IniName) && FileExists(older))
                CopyFileBlocks(older, p.IniName, 65536);
        }
    }
    // With an explicit settings path, orvane.ini is expected in that same folder, so this must
    // come before OrvSettingsFile is built.
    if (!p.AIniPath.isEmpty())
        p.SettingsFolder = p.AIniPath;
    p.OrvSettingsFile = p.SettingsFolder + QStringLiteral("orvane.ini");
    // never a log below whatever the current folder happens to be
    p.LogName = IsAbsolutePath(p.IniName) ? ExtractFilePath(p.IniName) + StarterName + QStringLiteral(".log") : QString();
    return p;
}

// Ignores case and returns the first match when names are repeated, or -1 when there is none.
int TStarterSettings::IndexOfGroup(const QString &name) const
{
    for (int i = 0; i < int(Groups.size()); ++i)
        if (Groups[i]->Desc.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ReadStarterSettings(const QString &passwordKey, const QString &iniName, const QString &lastTaskFromCommandLine, TStarterSettings &s)
{
    auto ini = TUnicodeIniFile::CreateForRead(iniName);
    s.Top = ini->ReadInteger(ConfigSection, QStringLiteral("Top"), -1);
    s.Left = ini->ReadInteger(ConfigSection, QStringLiteral("Left"), -1);
    s.Height = ini->ReadInteger(ConfigSection, QStringLiteral("Height"), 0);
    s.Width = ini->ReadInteger(ConfigSection, QStringLiteral("Width"), 0);

    TStarterMailData &m = s.Mail;
    // Starts from a fresh record so that nothing survives from an earlier read, such as a password
    // when the file stores none.
    m = TStarterMailData();
    m.SMTP = ini->ReadString(MailSection, QStringLiteral("SMTP"), QString());
    m.Port = ini->ReadInteger(MailSection, QStringLiteral("Port"), 25);
    m.Username = ini->ReadString(MailSection, QStringLiteral("Username"), QString());
    const QString stored = ini->ReadString(MailSection, QStringLiteral("Password"), QString());
    if (!stored.isEmpty())
        DecryptPassword(passwordKey, stored, false, m.Password);
    m.Sender = ini->ReadString(MailSection, QStringLiteral("Sender"), StarterName);
    m.ReplyTo = ini->ReadString(MailSection, QStringLiteral("ReplyTo"), QString());
    m.Recipients = ini->ReadString(MailSection, QStringLiteral("Recipients"), QString());
    m.Subject = ini->ReadString(MailSection, QStringLiteral("Subject"), StarterConsts::rsMailSubject());
    m.SecureMode = ini->ReadInteger(MailSection, QStringLiteral("UseTLS"), 0);
    // Mail counts as enabled only with both a server and recipients. Saving writes this combined
    // value back, so a switch that was on in an incomplete section is stored as off.
    m.Enabled = ini->ReadBool(MailSection, QStringLiteral("Enabled"), false) && !m.SMTP.isEmpty()
                && !m.Recipients.isEmpty();

    // A task from the command line takes precedence over the stored one. LastDir is read
    // afterwards because its default is the folder of the LastTask chosen here.
    s.LastTask = lastTaskFromCommandLine.isEmpty() ? ini->ReadString(ConfigSection, QStringLiteral("LastTask"), QString())
                                                   : lastTaskFromCommandLine;
    s.LastDir = ini->ReadString(ConfigSection, QStringLiteral("LastDir"), ExtractFilePath(s.LastTask));
    s.Groups.clear();
    // Groups up to the last section that is there: a count of the file never drives the loop
    // beyond it.
    const QList<int> present = PresentEntryNumbers(ini->ReadInteger(ConfigSection, QStringLiteral("TaskCount"), 0),
                                                   ini->ReadSections(), QStringLiteral("Task"), 2);
    // Uses the highest number present, not how many there are: with sections 0, 1 and 3 the count
    // is 4. The gap at 2 still gets a group, read from a section that does not exist, so later
    // groups keep their numbers and Index equals the position in Groups.
    const int count = present.isEmpty() ? 0 : present.last() + 1;
    for (int i = 0; i < count; ++i) {
        auto g = std::make_unique<TTaskProperties>(QString());
        g->ReadFromIni(passwordKey, *ini, GroupSectionName(i));
        g->Index = i;
        s.Groups.push_back(std::move(g));
    }
}

void SaveStarterSettings(const QString &passwordKey, const QString &iniName, const TStarterSettings &s)
{
    ForceDirectories(ExtractFilePath(iniName));
    auto ini = TUnicodeIniFile::CreateForWrite(iniName, false);
    ini->EraseSection(QStringLiteral("Global"));
    ini->WriteProgramInfo(QStringLiteral("Program"), ProgramTitle());
    ini->WriteProgramInfo(QStringLiteral("Version"), BuildVersion());
    ini->WriteInteger(ConfigSection, QStringLiteral("Top"), s.Top);
    ini->WriteInteger(ConfigSection, QStringLiteral("Left"), s.Left);
    ini->WriteInteger(ConfigSection, QStringLiteral("Height"), s.Height);
    ini->WriteInteger(ConfigSection, QStringLiteral("Width"), s.Width);

    const TStarterMailData &m = s.Mail;
    // Clears the section first so that keys no longer written do not linger in the file.
    ini->EraseSection(MailSection);
    ini->WriteString(MailSection, QStringLiteral("SMTP"), m.SMTP);
    ini->WriteInteger(MailSection, QStringLiteral("Port"), m.Port);
    ini->WriteString(MailSection, QStringLiteral("Username"), m.Username);
    // An empty password is stored as an empty string, which the reader takes as no password and
    // does not try to decrypt.
    QString stored;
    if (!m.Password.isEmpty())
        EncryptPassword(passwordKey, m.Password, 64, stored, false);
    ini->WriteString(MailSection, QStringLiteral("Password"), stored);
    ini->WriteString(MailSection, QStringLiteral("Sender"), m.Sender);
    ini->WriteString(MailSection, QStringLiteral("ReplyTo"), m.ReplyTo);
    ini->WriteString(MailSection, QStringLiteral("Recipients"), m.Recipients);
    ini->WriteString(MailSection, QStringLiteral("Subject"), m.Subject);
    ini->WriteInteger(MailSection, QStringLiteral("UseTLS"), m.SecureMode);
    ini->WriteBool(MailSection, QStringLiteral("Enabled"), m.Enabled);

    ini->WriteString(ConfigSection, QStringLiteral("LastTask"), s.LastTask);
    ini->WriteString(ConfigSection, QStringLiteral("LastDir"), s.LastDir);
    ini->WriteInteger(ConfigSection, QStringLiteral("TaskCount"), int(s.Groups.size()));
    for (int i = 0; i < int(s.Groups.size()); ++i) {
        const QString section = GroupSectionName(i);
        ini->EraseSection(section);
        // Works on a copy, so the section name filled in for a group without a description reaches
        // the file but not the settings in memory.
        TTaskProperties g = *s.Groups[i];
        if (g.Desc.isEmpty())
            g.Desc = section;
        g.WriteToIni(passwordKey, *ini, section);
    }
    ini->Free();
}
