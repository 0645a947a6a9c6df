// A backup group of the starter: a named set of backup task files that run together under one
// user account, with the options of that run, and its section in the settings file.
#pragma once

#include <QString>
#include <QStringList>

class TMemIniFile;

class TTaskProperties
{
public:
    explicit TTaskProperties(const QString &desc);

    QString Desc;               // group name
    QString User;               // account, optionally "domain\user"
    QString Pwd;                // stored fixed password (empty: none)
    QString AltLogDir;          // log folder for orvane ("logdir")
    bool PwdPrompt = true;      // ask for the password at every run
    bool NoSplash = false;
    bool PlaySound = false;
    bool ParProc = false;       // one process per task file
    bool RunAs = false;         // orvane elevates itself
    int Index = 0;              // position in the group list
    int Delay = 5;              // status display time, seconds
    int StartDelay = 0;         // delay between parallel starts, seconds
    int Status = 1;             // status window 0 to 4
    QStringList Tasks;          // "file|1" (checked) or "file|0"
    // Checked task files of the settings file that did not exist when it was read: they are left
    // out of the group (and of the file when it is saved next), but an unattended run reports them.
    QStringList MissingTasks;

    void Reset();
    void ClearTasks() { Tasks.clear(); }
    int AddTask(const QString &fileName, bool enabled);
    bool IsChecked(int index) const;
    QString TaskFile(int index) const;
    void RemoveTask(int index);

    // The group section ("Task" + two digits). Reading skips empty entries and task files that
    // do not exist; the password is kept enciphered in the file.
    // The password is enciphered under passwordKey.
    void ReadFromIni(const QString &passwordKey, const TMemIniFile &ini, const QString &section);
    void WriteToIni(const QString &passwordKey, TMemIniFile &ini, const QString &section) const;
};

// "Task" + the position as two digits.
QString GroupSectionName(int index);
