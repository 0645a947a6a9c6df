/*
 * Edits the open backup task on behalf of a window: it changes the source list, loads and writes
 * task files, and derives captions, key commands and questions from plain values. A new source
 * folder has its slashes and placeholders resolved, passes the checks, is scanned if its drive is
 * there, and only then enters the list. Edits to the list end in a status change that is handed to
 * a callback, so the window learns of them there. The selected index, the sort flag and the
 * caption type are kept beside the task and have to be adjusted together with it. Loading and
 * saving set the task's name themselves, and a failed save or an export puts the previous name and
 * backup counter back.
 */
#include "tasks/TaskEditor.h"

#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/ProgramContext.h"

#include <algorithm>

namespace TaskEditorConsts {
// The texts are functions, not constants, so gtx runs at each use and not while the program
// starts.
QString rsNewBackupTask() { return gtx("New backup task"); }
QString rsNewTask() { return gtx("New task: "); }
QString rsBackupTask() { return gtx("Backup task"); }
QString rsDirNotFound() { return gtx("Directory \"%s\" not found!"); }
QString rsSaveChangedTask() { return gtx("Save changed task to \"%s\"?"); }
QString rsSaveNewTask() { return gtx("Save new backup task?"); }
QString rsExportOverOwnFile()
{
    return gtx("The exported task cannot replace the open task \"%s\"!\r\nChoose another name.");
}
QString rsSaveFailedKept() { return gtx("The task was not saved; its changes are kept in the window."); }
} // namespace TaskEditorConsts

using namespace TaskEditorConsts;

namespace {

// An empty first name matches nothing, not even another empty one, so an unnamed task never counts
// as the same file. Only the text is compared, ignoring case.
bool sameName(const QString &a, const QString &b) { return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0; }

QString nameOnly(const QString &file) { return DelExt(ExtractFileName(file)); }

} // namespace

// The label gets the short name and the hint the whole TaskFile, so two tasks of the same name in
// different folders can be told apart by the hint.
TTaskCaption TaskCaptionText(TACaptionType Type, const QString &TaskFile, const QString &Note, bool Sync)
{
    TTaskCaption c;
    switch (Type) {
    case TACaptionType::New:
        c.Label = c.Hint = rsNewBackupTask();
        break;
    case TACaptionType::NewTask:
        c.Label = rsNewTask() + nameOnly(TaskFile);
        c.Hint = rsNewTask() + TaskFile;
        break;
    case TACaptionType::BuTask:
        c.Label = rsBackupTask() + QStringLiteral(": ") + nameOnly(TaskFile);
        c.Hint = rsBackupTask() + QStringLiteral(": ") + TaskFile;
        // Each item of the note gets its own line: the note one,"two three" adds the lines one and
        // two three.
        if (!Note.isEmpty())
            c.Hint += QStringLiteral("\r\n") + SplitFileListCommaText(Note).join(QStringLiteral("\r\n"));
        break;
    }
    // Only the label gets the mark; the hint stays as built above.
    if (Sync)
        c.Label += QStringLiteral(" (S)");
    return c;
}

// folders and groups grow together, so index i means the same folder in both. Slashes are unified
// and case is ignored only for finding the folder; the groups keep the paths as given. C:\a\1.txt,
// D:\2.txt and C:/A/3.txt give two groups, the first with 1.txt and 3.txt.
QList<QStringList> GroupFilesByFolder(const QStringList &Files)
{
    QList<QStringList> groups;
    QStringList folders;
    for (const QString &f : Files) {
        const QString folder = ExtractFilePath(QString(f).replace(QLatin1Char('/'), QLatin1Char('\\')));
        int i = 0;
        while (i < folders.size() && folders[i].compare(folder, Qt::CaseInsensitive) != 0)
            ++i;
        if (i == folders.size()) {
            folders << folder;
            groups << QStringList();
        }
        groups[i] << f;
    }
    return groups;
}

QString FileListCommaText(const QStringList &Files)
{
    QStringList parts;
    for (const QString &f : Files) {
        // A name such as my file.txt becomes "my file.txt", and a"b becomes "a""b".
        if (f.contains(QLatin1Char(' ')) || f.contains(QLatin1Char('"')))
            parts << QLatin1Char('"') + QString(f).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
        else
            parts << f;
    }
    return parts.join(QLatin1Char(','));
}

// Reads character by character with two flags: quoted is true inside quotes, where commas are
// plain text, and any records that the current item has begun, even if it has no characters yet.
// Blanks outside quotes are kept. A quote that is never closed takes the rest of the text into its
// item.
QStringList SplitFileListCommaText(const QString &Text)
{
    QStringList items;
    QString cur;
    bool quoted = false, any = false;
    for (int i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, two quotes stand for one: one is stored and the second skipped,
                // so that it does not end the quoted part.
                if (i + 1 < Text.size() && Text[i + 1] == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else
                    quoted = false;
            } else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            items << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    // Empty text gives an empty list, but a lone pair of quotes gives one empty item because any
    // is set, and a text ending in a comma gives a last empty item because items is no longer
    // empty.
    if (any || !cur.isEmpty() || !items.isEmpty())
        items << cur;
    return items;
}

// Alt rules out every command. Without Ctrl the Shift state is ignored, so Shift+F5 refreshes too.
// With Ctrl and Shift only the second table counts: Ctrl+Shift+S is no key and does not fall back
// to Ctrl+S.
TTaskKey TaskWindowKey(int Key, bool Ctrl, bool Shift, bool Alt, bool OnDriveId)
{
    if (Alt)
        return TTaskKey::NoKey;
    if (!Ctrl) {
        switch (Key) {
        case Qt::Key_F2: return TTaskKey::HelpOverview;
        case Qt::Key_F5: return TTaskKey::Refresh;
        case Qt::Key_F10: return TTaskKey::MainMenu;
        case Qt::Key_F11: return TTaskKey::ShowHint;
        case Qt::Key_F12: return TTaskKey::HelperMenu;
        case Qt::Key_Return:
        case Qt::Key_Enter: return OnDriveId ? TTaskKey::DriveIdClick : TTaskKey::NoKey;
        default: return TTaskKey::NoKey;
        }
    }
    if (Shift) {
        switch (Key) {
        case Qt::Key_A: return TTaskKey::ApplyDirMasks;
        case Qt::Key_B: return TTaskKey::BackupPreview;
        case Qt::Key_D: return TTaskKey::EditDirMasks;
        case Qt::Key_F: return TTaskKey::EditNameFilter;
        case Qt::Key_Y: return TTaskKey::EditTypeFilter;
        default: return TTaskKey::NoKey;
        }
    }
    switch (Key) {
    case Qt::Key_B: return TTaskKey::SourceList;
    case Qt::Key_D: return TTaskKey::AddFolderDialog;
    case Qt::Key_F: return TTaskKey::FileSelection;
    case Qt::Key_O: return TTaskKey::Options;
    case Qt::Key_S: return TTaskKey::Settings;
    case Qt::Key_T: return TTaskKey::SelectDest;
    case Qt::Key_U: return TTaskKey::SubDirMode;
    case Qt::Key_Y: return TTaskKey::Types;
    default: return TTaskKey::NoKey;
    }
}

// Checks keeps references to the settings and sources inside Task, so Task has to stay declared
// before Checks in the class; members are built in the order of declaration.
TTaskEditor::TTaskEditor(const TProgramContext &Program, ITaskCheckPrompter *Prompter, IScanHost *ScanHost,
                         ITaskFileHost *FileHost)
    : Task(Program, FileHost), Checks(Program, Task.Settings, Task.Sources, Prompter), Scanner(ScanHost)
{
    Task.ResetTask();
}

void TTaskEditor::SetEditStatus(TEditStatus Status)
{
    // Stored before the callback runs, so a listener that asks EditStatus gets the new value. The
    // callback also runs when the status is set to the value it already had.
    Task.EditStatus = Status;
    if (OnEditStatus)
        OnEditStatus(Status);
}

TTaskCaption TTaskEditor::Caption() const
{
    return TaskCaptionText(CaptType, Task.ActTaskName, Task.Settings.TaskNote, Task.Settings.SyncMode > 0);
}

void TTaskEditor::ClearTask()
{
    Task.Sources.Clear();
    Task.ResetTask();
    Task.ActTaskName.clear();
    Selected = -1;
    SortDirs = false;
    CaptType = TACaptionType::New;
    // Comes last, so the callback already finds the empty list, the cleared name and the new
    // caption type.
    SetEditStatus(TEditStatus::New);
}

// List, selection and sort flag are reset before the load, so the previous sources are gone even
// if it fails. The name is taken over only after success; InitTask follows a failure with
// ClearTask to get a consistent new task.
bool TTaskEditor::OpenTask(const QString &FileName)
{
    Task.Sources.Clear();
    Selected = -1;
    SortDirs = false;
    CaptType = TACaptionType::BuTask;
    if (!Task.LoadTaskFile(FileName, true, TInteraction::None))
        return false;
    Task.ActTaskName = FileName;
    // The first entry whose source is available becomes the selected one; if none is, Selected
    // stays -1.
    for (int i = 0; i < Task.Sources.Count(); ++i)
        if (Task.Sources[i].IsAvailable) {
            Selected = i;
            break;
        }
    SetEditStatus(TEditStatus::Saved);
    return true;
}

// A file that exists but cannot be loaded ends like a missing one: a new task that carries the
// name, and the result false.
bool TTaskEditor::InitTask(const QString &FileName)
{
    if (!FileName.isEmpty() && FileExists(FileName) && OpenTask(FileName))
        return true;
    ClearTask();
    // Has to follow ClearTask, which empties the name and resets the caption type.
    Task.ActTaskName = FileName;
    CaptType = FileName.isEmpty() ? TACaptionType::New : TACaptionType::NewTask;
    return false;
}

bool TTaskEditor::SaveTaskUnderName(const QString &FileName)
{
    if (FileName.isEmpty())
        return false;
    // The caption type counts as well as the name. A task started by InitTask for a file that did
    // not exist already has that name, yet its first save must start the counter at 1.
    const bool newName = !sameName(FileName, Task.ActTaskName) || CaptType != TACaptionType::BuTask;
    const int oldCount = Task.Settings.BackupCount;
    const QString oldName = Task.ActTaskName;
    if (newName)
        Task.Settings.BackupCount = 1;
    if (!Task.SaveTaskFile(FileName)) {
        // nothing of the window's task is lost: its name, counter and status stay
        Task.Settings.BackupCount = oldCount;
        Task.ActTaskName = oldName;
        return false;
    }
    Task.ActTaskName = FileName;
    CaptType = TACaptionType::BuTask;
    SetEditStatus(TEditStatus::Saved);
    return true;
}

bool TTaskEditor::ExportTask(const QString &FileName, const QList<int> &Indexes)
{
    // Set anew on every call, so after a false result the caller can tell a clash with the open
    // file from other failures.
    ExportSameFile = sameName(FileName, Task.ActTaskName);
    if (ExportSameFile || FileName.isEmpty() || Indexes.isEmpty())
        return false;
    // SaveTaskFile works on the open task itself, so the fields that differ for the export are
    // kept here and put back whether or not the write succeeds.
    const QString keepName = Task.ActTaskName, keepLoaded = Task.LoadedTaskName;
    const int keepCount = Task.Settings.BackupCount;
    Task.Settings.BackupCount = 1;
    const bool ok = Task.SaveTaskFile(FileName, &Indexes);
    // the open task keeps its name, counter and status
    Task.ActTaskName = keepName;
    Task.LoadedTaskName = keepLoaded;
    Task.Settings.BackupCount = keepCount;
    return ok;
}

bool TTaskEditor::ImportTask(const QString &FileName)
{
    const QString keepName = Task.ActTaskName;
    const int before = Task.Sources.Count();
    const bool ok = Task.LoadTaskFile(FileName, false, TInteraction::None);
    Task.ActTaskName = keepName;
    // The number of entries decides, not the result of the load, so entries that arrived before a
    // failure still mark the task as changed. With three entries before and none selected,
    // Selected becomes 3, the first index past the old ones.
    if (Task.Sources.Count() != before) {
        if (Selected < 0)
            Selected = before;
        Changed();
    }
    return ok;
}

// Takes ownership of the entry. Without a selection it goes to the top. As the new entry becomes
// the selected one, several adds in a row keep their order: with entry 1 selected, the next two
// are inserted at 2 and 3.
int TTaskEditor::insertEntry(std::unique_ptr<TExtensionList> Entry)
{
    const int at = Selected < 0 ? 0 : Selected + 1;
    const int index = Task.Sources.Insert(at, std::move(Entry));
    Selected = index;
    Changed();
    return index;
}

int TTaskEditor::AddSourceFolder(const QString &Dir, bool FilesMode)
{
    QString d = Dir;
    d.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (d.size() > 3 && d.endsWith(QLatin1Char('\\')))
        d.chop(1);
    if (d.isEmpty())
        return -1;
    // Both forms are kept: d with its placeholders goes to VPath, the resolved s to SPath and to
    // the checks and the scan.
    const QString s = ReplacePathPlaceholders(d);
    const int kind = GetPathDriveKind(s);
    QString vname;
    // Only removable drives get a volume name; if the label cannot be read, the name is empty.
    if (kind == dkRemovable && !GetVolumeLabel(s, vname))
        vname.clear();
    if (!Checks.CheckNewSource(s, vname, !FilesMode))
        return -1;
    auto e = std::make_unique<TExtensionList>(Task.NewPeriod, FilesMode ? TSubDirMode::Files : TSubDirMode::Normal);
    e->VPath = d;
    e->SPath = s;
    e->VName = vname;
    e->IsAvailable = kind != dkUnavailable;
    if (e->IsAvailable) {
        // On a drive that is there, a failed scan drops the entry before it reaches the list and
        // reports the folder. A refusal by the checks above returns -1 without calling OnError.
        if (!Scanner.ScanSourceEntry(*e, true)) {
            if (OnError)
                OnError(SafeFormat(rsDirNotFound(), s));
            return -1;
        }
    }
    return insertEntry(std::move(e));
}

int TTaskEditor::AddSourceFiles(const QStringList &Files)
{
    if (Files.isEmpty())
        return -1;
    const QString first = QString(Files.first()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Creates the entry in files mode with the checks and a first scan; the mask and the name
    // filter are set afterwards on the entry in the list.
    const int i = AddSourceFolder(ExtractFilePath(first), true);
    if (i < 0)
        return -1;
    TExtensionList &e = Task.Sources[i];
    if (!Task.Settings.MaskExprs.contains(QStringLiteral("*")))
        Task.Settings.MaskExprs << QStringLiteral("*");
    e.DirMask = QStringList{QStringLiteral("*")};
    QStringList names;
    for (const QString &f : Files)
        names << ExtractFileName(QString(f).replace(QLatin1Char('/'), QLatin1Char('\\')));
    e.FFilter.SetMode(TFilterMode::Include);
    e.FFilter.SetRegular(false);
    try {
        // The names form one include filter with | between them: a.txt and b.txt give a.txt|b.txt.
        e.FFilter.SetFilter(names.join(QLatin1Char('|')));
    } catch (const std::exception &) {
        // a name the filter cannot take: the entry keeps the names it could
    }
    // The first scan ran before the filter was set, so the entry is scanned again to match the
    // chosen names.
    if (e.IsAvailable)
        Scanner.ScanSourceEntry(e, true);
    return i;
}

// Folders are added at once and files only collected, so the file entries come after all folders.
// Dropping C:\a\1.txt, D:\Data and C:\a\2.txt adds D:\Data and then one entry for both files, and
// returns 2. A refused path does not stop the others.
int TTaskEditor::AddDroppedPaths(const QStringList &Paths)
{
    int added = 0;
    QStringList files;
    for (const QString &p : Paths) {
        const QString w = QString(p).replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (DirectoryExists(w, true)) {
            if (AddSourceFolder(w, false) >= 0)
                ++added;
        } else if (FileExists(w))
            files << w;
    }
    for (const QStringList &group : GroupFilesByFolder(files))
        if (AddSourceFiles(group) >= 0)
            ++added;
    return added;
}

// A negative index stands for the first entry. The checks run before the entry is touched, so a
// refusal leaves it wholly unchanged.
bool TTaskEditor::ReplaceSourceFolder(int Index, const QString &Dir)
{
    if (Index < 0)
        Index = 0;
    if (Index >= Task.Sources.Count())
        return false;
    QString d = Dir;
    d.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (d.size() > 3 && d.endsWith(QLatin1Char('\\')))
        d.chop(1);
    const QString s = ReplacePathPlaceholders(d);
    const int kind = GetPathDriveKind(s);
    QString vname;
    if (kind == dkRemovable && !GetVolumeLabel(s, vname))
        vname.clear();
    if (!Checks.CheckReplacedSource(s, vname, Index))
        return false;
    TExtensionList &e = Task.Sources[Index];
    const QString oldV = e.VPath, oldS = e.SPath, oldName = e.VName;
    const bool oldAvail = e.IsAvailable;
    e.Clear();
    e.VPath = d;
    e.SPath = s;
    e.VName = vname;
    e.IsAvailable = kind != dkUnavailable;
    // Unlike adding, replacing needs the drive to be there: an unavailable one skips the scan and
    // takes the same way back as a failed scan, restoring the four fields kept above.
    if (e.IsAvailable && Scanner.ScanSourceEntry(e, true)) {
        e.Selected = true;
        e.DoUpdate = true;
        Changed();
        return true;
    }
    e.VPath = oldV;
    e.SPath = oldS;
    e.VName = oldName;
    e.IsAvailable = oldAvail;
    if (OnError)
        OnError(SafeFormat(rsDirNotFound(), s));
    return false;
}

void TTaskEditor::RemoveSource(int Index)
{
    if (Index < 0 || Index >= Task.Sources.Count())
        return;
    Task.Sources.Delete(Index);
    // Keeps the selection inside the list: with three entries and the last one selected, removing
    // it selects index 1; removing the only entry gives -1.
    if (Selected >= Task.Sources.Count())
        Selected = Task.Sources.Count() - 1;
    Changed();
}

bool TTaskEditor::MoveSelected(int Step)
{
    if (Task.Sources.Count() < 2)
        return false;
    // Done before the range test, so with two or more entries sorting goes off even if the
    // selected one is already at the end and false is returned.
    SortDirs = false;
    const int to = Selected + Step;
    if (Selected < 0 || to < 0 || to >= Task.Sources.Count())
        return false;
    Task.Sources.Move(Selected, to);
    Selected = to;
    Changed();
    return true;
}

bool TTaskEditor::SetSortDirs(bool On)
{
    SortDirs = On;
    if (!On || Task.Sources.Count() < 2)
        return On;
    // The selected entry is remembered by its address, since its index changes during the sort.
    // This relies on Move shifting entries without copying them to a new place.
    const TExtensionList *sel = Selected >= 0 ? &Task.Sources[Selected] : nullptr;
    auto text = [this](const TExtensionList &e) { return EntryText ? EntryText(e) : e.VPath; };
    // a stable insertion sort by the shown text, moving the entries in the list itself
    const int n = Task.Sources.Count();
    for (int i = 1; i < n; ++i) {
        int j = i;
        // Only a strictly greater text moves an entry up, so entries with equal text keep their
        // order. For b, A, c the step i = 1 moves A before b, and c then stays.
        while (j > 0 && text(Task.Sources[j - 1]).compare(text(Task.Sources[j]), Qt::CaseInsensitive) > 0) {
            Task.Sources.Move(j, j - 1);
            --j;
        }
    }
    if (sel)
        for (int i = 0; i < n; ++i)
            if (&Task.Sources[i] == sel)
                Selected = i;
    return On;
}

bool TTaskEditor::UpdateSourceStates()
{
    bool changed = false;
    for (int i = 0; i < Task.Sources.Count(); ++i) {
        TExtensionList &e = Task.Sources[i];
        QString resolved;
        const int r = Task.Host().CheckVolume(e.SPath, e.VName, resolved, false);
        int error = 0;
        // The folder is read only if the volume check returned 0. A path found by that check is
        // used for this test alone; SPath is not changed.
        const bool avail = r == 0 && IsDirectoryReadable(resolved.isEmpty() ? e.SPath : resolved, error);
        if (avail != e.IsAvailable) {
            e.IsAvailable = avail;
            changed = true;
        }
    }
    return changed;
}

void TTaskEditor::SetEntrySelected(int Index, bool On)
{
    // Setting the mark to the value it has does nothing, so the task is not marked as changed.
    // This mark belongs to the entry and is independent of the editor's Selected index.
    if (Index < 0 || Index >= Task.Sources.Count() || Task.Sources[Index].Selected == On)
        return;
    Task.Sources[Index].Selected = On;
    Changed();
}

QString AutoTaskReplaceQuestion(const QString &taskFolder, const QString &oldName, const QList<int> &numbers,
                                const QString &newName)
{
    QStringList list;
    // The numbers are shown as given, so the caller passes them already counted from 1; 1 and 3
    // read as 1,3.
    for (const int n : numbers)
        list << QString::number(n);
    return SafeFormat(gtx("The task \"%s\" is used for automatic backup %s.\r\nDo you want to replace it by the new task \"%s\"?"),
                      TaskRelativeName(taskFolder, oldName), list.join(QLatin1Char(',')), TaskRelativeName(taskFolder, newName));
}
