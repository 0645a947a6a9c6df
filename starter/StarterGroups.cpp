/*
 * Implements group editing as plain functions on the settings and on a view value. A group goes
 * from TTaskProperties through ShowGroupView into a TGroupView and comes back through
 * StoreGroupView, which also rewrites its task list. The settings' vector owns the groups;
 * ApplyGroupList can reorder and drop them, so indexes and pointers taken before it must not be
 * used afterwards.
 */
#include "StarterGroups.h"

#include "StarterConsts.h"

#include "foundation/StringUtils.h"

TGroupView ShowGroupView(const TTaskProperties &g)
{
    TGroupView v;
    v.User = g.User;
    v.Pwd = g.Pwd;
    v.AltLogDir = g.AltLogDir;
    v.PwdPrompt = g.PwdPrompt || g.Pwd.isEmpty();
    v.NoSplash = g.NoSplash;
    v.PlaySound = g.PlaySound;
    v.ParProc = g.ParProc;
    v.RunAs = g.RunAs;
    // Pulls a stored status into the range 0 to 4, so 7 is shown as 4.
    v.Status = qBound(0, g.Status, 4);
    v.Delay = g.Delay;
    v.StartDelay = g.StartDelay;
    for (int i = 0; i < g.Tasks.size(); ++i) {
        v.Files << g.TaskFile(i);
        v.Checked << g.IsChecked(i);
    }
    return v;
}

void StoreGroupView(const TGroupView &v, TTaskProperties &g)
{
    g.AltLogDir = v.AltLogDir;
    g.User = v.User;
    g.Pwd = v.Pwd;
    g.PwdPrompt = v.PwdPrompt || v.Pwd.isEmpty();
    g.Status = v.Status;
    g.NoSplash = v.NoSplash;
    g.PlaySound = v.PlaySound;
    g.ParProc = v.ParProc;
    g.RunAs = v.RunAs;
    g.StartDelay = v.StartDelay;
    g.Delay = v.Delay;
    // Without clearing, each store would append the whole list again. A file that has no matching
    // Checked entry counts as checked.
    g.ClearTasks();
    for (int i = 0; i < v.Files.size(); ++i)
        g.AddTask(v.Files[i], v.Checked.value(i, true));
}

int AddGroup(TStarterSettings &settings, const QString &name, bool &exists)
{
    const int found = settings.IndexOfGroup(name);
    exists = found >= 0;
    if (exists)
        return found;
    auto g = std::make_unique<TTaskProperties>(name);
    g->Index = int(settings.Groups.size());
    settings.Groups.push_back(std::move(g));
    return int(settings.Groups.size()) - 1;
}

bool EnsureOneGroup(TStarterSettings &settings)
{
    if (!settings.Groups.empty())
        return false;
    settings.Groups.push_back(std::make_unique<TTaskProperties>(StarterConsts::rsNewGroup()));
    return true;
}

void ApplyGroupList(TStarterSettings &settings, const QList<int> &order, const QStringList &names, int &taskIndex)
{
    std::vector<std::unique_ptr<TTaskProperties>> old = std::move(settings.Groups);
    settings.Groups.clear();
    // New position of the shown group. With order 2, 0 and taskIndex 0 it becomes 1; if that group
    // was dropped it stays -1 and the result is 0.
    int shown = -1;
    for (int i = 0; i < order.size(); ++i) {
        const int from = order[i];
        // The null test skips an index listed twice, because its group was already moved out.
        // Groups that are not listed are destroyed together with old.
        if (from < 0 || from >= int(old.size()) || !old[from])
            continue;
        if (from == taskIndex)
            shown = int(settings.Groups.size());
        old[from]->Desc = names.value(i, old[from]->Desc);
        old[from]->Index = int(settings.Groups.size());
        settings.Groups.push_back(std::move(old[from]));
    }
    EnsureOneGroup(settings);
    taskIndex = shown < 0 ? 0 : shown;
}

bool DelayControlsEnabled(bool parallel) { return parallel; }

int DelayAfterCheck(int startDelay, bool checked) { return checked && startDelay == 0 ? 20 : startDelay; }

bool DisplayTimeShown(int status) { return status == 1 || status == 3; }

int SelectionAfterRemove(int index, int count)
{
    if (count <= 0)
        return -1;
    // Removing the last of four entries gives index 3 and count 3, so entry 2 is selected.
    return qMin(index, count - 1);
}

QString ApplicationProgram(const QString &appText)
{
    QString rest = appText.trimmed();
    return DequotedStr(CutNextQuotedItem(rest, QLatin1Char(' ')));
}

bool ApplicationPasswordNeeded(const QString &groupUser, const QString &groupPwd, const QString &account)
{
    return groupPwd.isEmpty() || groupUser.compare(account, Qt::CaseInsensitive) != 0;
}

void AddApplicationHistory(QStringList &history, const QString &appText)
{
    const QString t = appText.trimmed();
    if (t.isEmpty())
        return;
    // Removing equal texts first lets a reused entry move to the top instead of appearing twice.
    history.removeAll(t);
    history.prepend(t);
    while (history.size() > 50)
        history.removeLast();
}
