// The rules of the starter window's group editing, without widgets: the shown group's values as
// the controls hold them, adding a group by name, taking back an edited group list, and the
// selection after a task file is removed or moved. The window binds its controls to these.
#pragma once

#include "StarterSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// One group as the window's controls show it.
struct TGroupView
{
    QString User;
    QString Pwd;                // UserPwd: the password entered or stored for the shown group
    QString AltLogDir;
    bool PwdPrompt = true;      // "Prompt for password" (else "Use fixed password")
    bool NoSplash = false, PlaySound = false, ParProc = false, RunAs = false;
    int Status = 1;
    int Delay = 5;              // status display time
    int StartDelay = 0;
    QStringList Files;
    QList<bool> Checked;
};

// The controls' values for a group: an empty password always shows "Prompt for password".
TGroupView ShowGroupView(const TTaskProperties &group);
// Takes the controls' values back into the group (the start delay whatever the delay box says).
void StoreGroupView(const TGroupView &view, TTaskProperties &group);

// "Add new group": the index of a new group with reset values appended under the name, or of the
// existing group of that name (compared without regard to case; exists is then set).
int AddGroup(TStarterSettings &settings, const QString &name, bool &exists);
// Ensures at least one group: a group "New group" when there is none. True when one was made.
bool EnsureOneGroup(TStarterSettings &settings);
// Takes back the group-list editor's result: the remaining groups in their new order, each an
// index into the old list with its new name. taskIndex follows the shown group (a negative one
// becomes 0); when no group is left, "New group" is created.
void ApplyGroupList(TStarterSettings &settings, const QList<int> &order, const QStringList &names, int &taskIndex);

// The delay controls: usable only with parallel processing; the delay box is checked when the
// number is above 0, and checking it at 0 sets 20.
bool DelayControlsEnabled(bool parallel);
int DelayAfterCheck(int startDelay, bool checked);
// The display-time panel shows for the status windows "Close automatically" and "Wait for
// prompt only on errors".
bool DisplayTimeShown(int status);
// The entry selected after removing entry index from a list that now has count entries.
int SelectionAfterRemove(int index, int count);

// "Start an application under different user account": the program of an application text (its
// first item, blanks separating, double quotes respected), whose file must exist; the whole text
// is the command line.
QString ApplicationProgram(const QString &appText);
// A password is asked when none was handed in or the account was changed (letter case aside).
bool ApplicationPasswordNeeded(const QString &groupUser, const QString &groupPwd, const QString &account);
// The history of other applications: the text at the top, once, at most 50 entries.
void AddApplicationHistory(QStringList &history, const QString &appText);
