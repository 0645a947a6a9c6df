/*
 * Holds a backup group in memory and carries it to and from its section of the settings file. In
 * memory a task file is one string, the path followed by "|1" or "|0"; AddTask joins the two and
 * IsChecked and TaskFile take them apart. In the file an unchecked entry has "#" before its path
 * instead, and ReadFromIni and WriteToIni translate between the two forms. Both need the same
 * passwordKey, or a stored password cannot be recovered.
 */
#include "TaskProperties.h"

#include "foundation/FileUtils.h"
#include "foundation/MemIniFile.h"
#include "foundation/PasswordCipher.h"

namespace {

// Pads but never cuts: 7 gives "07" and 100 stays "100".
QString TwoDigits(int i) { return QString::number(i).rightJustified(2, QLatin1Char('0')); }

} // namespace

QString GroupSectionName(int index) { return QStringLiteral("Task") + TwoDigits(index); }

TTaskProperties::TTaskProperties(const QString &desc) : Desc(desc) { Reset(); }

// Desc and Index are kept, so the group retains its name and its place in the list.
void TTaskProperties::Reset()
{
    User.clear();
    Pwd.clear();
    AltLogDir.clear();
    PwdPrompt = true;
    NoSplash = false;
    PlaySound = false;
    ParProc = false;
    RunAs = false;
    Delay = 5;
    StartDelay = 0;
    Status = 1;
    Tasks.clear();
    MissingTasks.clear();
}

int TTaskProperties::AddTask(const QString &fileName, bool enabled)
{
    Tasks.append(fileName + QLatin1Char('|') + (enabled ? QLatin1Char('1') : QLatin1Char('0')));
    return int(Tasks.size()) - 1;
}

bool TTaskProperties::IsChecked(int index) const
{
    // value() gives an empty string for an index out of range, which has no bar and so counts as
    // unchecked. A Windows file name cannot hold "|", so the first bar is the separator.
    const QString entry = Tasks.value(index);
    const int bar = entry.indexOf(QLatin1Char('|'));
    return bar >= 0 && entry.mid(bar + 1).toInt() != 0;
}

QString TTaskProperties::TaskFile(int index) const
{
    const QString entry = Tasks.value(index);
    const int bar = entry.indexOf(QLatin1Char('|'));
    return bar < 0 ? entry : entry.left(bar);
}

void TTaskProperties::RemoveTask(int index)
{
    if (index >= 0 && index < Tasks.size())
        Tasks.removeAt(index);
}

void TTaskProperties::ReadFromIni(const QString &passwordKey, const TMemIniFile &ini, const QString &section)
{
    // Clears the task lists too; without this a second read would add the same files again.
    Reset();
    // A section without a description takes its own name, such as "Task03", as the group name.
    Desc = ini.ReadString(section, QStringLiteral("Description"), section);
    AltLogDir = ini.ReadString(section, QStringLiteral("LogDirectory"), QString());
    User = ini.ReadString(section, QStringLiteral("Username"), QString());
    const QString stored = ini.ReadString(section, QStringLiteral("Password"), QString());
    Pwd.clear();
    if (!stored.isEmpty())
        DecryptPassword(passwordKey, stored, false, Pwd);
    PwdPrompt = ini.ReadBool(section, QStringLiteral("PasswordPrompt"), true);
    NoSplash = ini.ReadBool(section, QStringLiteral("NoSplash"), false);
    PlaySound = ini.ReadBool(section, QStringLiteral("PlaySound"), true);
    ParProc = ini.ReadBool(section, QStringLiteral("Parallel"), false);
    RunAs = ini.ReadBool(section, QStringLiteral("RunAs"), false);
    StartDelay = ini.ReadInteger(section, QStringLiteral("StartDelay"), 0);
    Delay = ini.ReadInteger(section, QStringLiteral("WaitTime"), 5);
    Status = ini.ReadInteger(section, QStringLiteral("StatusWindow"), 1);
    const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    for (int i : PresentEntryNumbers(count, ini.ReadSection(section), QStringLiteral("TaskFile"), 2)) {
        QString file = ini.ReadString(section, QStringLiteral("TaskFile") + TwoDigits(i), QString());
        bool enabled = true;
        // The mark must come off before the file is looked up, and an entry of "#" alone is then
        // empty and skipped.
        if (file.startsWith(QLatin1Char('#'))) {
            enabled = false;
            file.remove(0, 1);
        }
        if (file.isEmpty())
            continue;
        // A missing file is noted only when it was checked; an unchecked one is dropped silently.
        if (FileExists(file))
            AddTask(file, enabled);
        else if (enabled)
            MissingTasks.append(file);
    }
}

void TTaskProperties::WriteToIni(const QString &passwordKey, TMemIniFile &ini, const QString &section) const
{
    ini.WriteString(section, QStringLiteral("Description"), Desc);
    ini.WriteString(section, QStringLiteral("LogDirectory"), AltLogDir);
    ini.WriteString(section, QStringLiteral("Username"), User);
    QString stored;
    // An empty password is written as empty text, which ReadFromIni takes as none without
    // deciphering it.
    if (!Pwd.isEmpty())
        EncryptPassword(passwordKey, Pwd, 64, stored, false);
    ini.WriteString(section, QStringLiteral("Password"), stored);
    ini.WriteBool(section, QStringLiteral("PasswordPrompt"), PwdPrompt);
    ini.WriteBool(section, QStringLiteral("NoSplash"), NoSplash);
    ini.WriteBool(section, QStringLiteral("PlaySound"), PlaySound);
    ini.WriteBool(section, QStringLiteral("Parallel"), ParProc);
    ini.WriteBool(section, QStringLiteral("RunAs"), RunAs);
    ini.WriteInteger(section, QStringLiteral("StartDelay"), StartDelay);
    ini.WriteInteger(section, QStringLiteral("WaitTime"), Delay);
    ini.WriteInteger(section, QStringLiteral("StatusWindow"), Status);
    ini.WriteInteger(section, QStringLiteral("Count"), int(Tasks.size()));
    // Entries are numbered anew from 00 in list order, so gaps left by skipped files close. An
    // entry "C:\docs.job|0" at index 3 is written under "TaskFile03" as "#C:\docs.job".
    for (int i = 0; i < Tasks.size(); ++i)
        ini.WriteString(section, QStringLiteral("TaskFile") + TwoDigits(i),
                        (IsChecked(i) ? QString() : QStringLiteral("#")) + TaskFile(i));
}
