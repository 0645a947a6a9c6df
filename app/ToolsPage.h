// The page "Tools" of the main window: three sub-pages "Restore files", "Verify files" and
// "Delete files", each the list of recent task files of one tool beside the summary of the
// selected task and the buttons that open, edit, start and schedule it or put a shortcut to it on
// the desktop. The lists are those of the main configuration; the tools are reached through the
// page's links (the main window hands in the tool windows' entry functions).
#pragma once

#include "app/ToolsPageModel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class TButton;
struct TProgramContext;

struct TToolPageLinks
{
    // New task (prefilled from the current backup task), edit a task: the saved file or empty.
    std::function<QString(TToolKind, const QString &BackupTask)> NewTask;
    std::function<QString(TToolKind, const QString &TaskFile)> EditTask;
    // Runs a task file as the Start button does.
    std::function<TBuResult(TToolKind, const QString &TaskFile)> RunTask;
    // An end action that a run asked for.
    std::function<void(TBuResult)> PerformAction;
    // The scheduled-task wizard for a new task of the kind (empty: none exists).
    std::function<void(TToolKind, const QString &TaskFile)> ScheduleTask;
    std::function<void(const QString &LogFile)> ShowLog;
    std::function<QString()> CurrentBackupTask;
    // The lists changed (the notification menu follows).
    std::function<void()> Changed;
};

// One sub-page.
class TToolSubPage : public QWidget
{
    Q_OBJECT
public:
    // program: the task folder and whether the Task Scheduler can be reached.
    TToolSubPage(QWidget *parent, TToolKind kind, TTaskList &list, QString &current, const TToolPageLinks &links,
                 const TProgramContext &program);

    TToolKind Kind() const { return m_kind; }
    // The list box filled again from the history list (a configuration read anew).
    void ReloadList();
    // Resynchronises list and history list, selects the current task and shows its summary; true
    // when the list is not empty.
    bool ShowPage();
    // Sets the current task from an entry text (empty: none) and fills the summary; true when the
    // task file exists.
    bool ShowSummary(const QString &entry);
    // Opens a task file in the tool's window; the saved task becomes current and goes on top.
    // The page number of the tool, 4 when nothing was opened (a missing file).
    int OpenTask(const QString &file);
    // An entry of the notification menu's recent list: resolved with the tool's extension and
    // opened; a file that is gone is reported at the point and leaves the list.
    int OpenRecent(const QString &entry, const QPoint &pos);
    // The entries of the list, most recent first (what the notification menu offers).
    QStringList RecentEntries() const;
    const TToolSummary &Summary() const { return m_summary; }
    QStringList Entries() const;

    // The open dialog (tests replace it): chosen full paths.
    std::function<QStringList(const QString &Title, const QString &Filter, const QString &Folder)> ChooseFiles;
    // The desktop folder and the program of the shortcuts (tests redirect them).
    std::function<QString()> DesktopFolder;
    QString ProgramFile;

    QLabel *laList = nullptr, *laMode = nullptr, *laTo = nullptr, *laInfo = nullptr, *laTaskCap = nullptr;
    QListWidget *lbList = nullptr;
    QLineEdit *edTask = nullptr, *edFrom = nullptr, *edTo = nullptr;
    TButton *bbNew = nullptr, *bbOpen = nullptr, *bbEdit = nullptr, *bbSort = nullptr, *bbUp = nullptr,
            *bbDown = nullptr, *bbRemove = nullptr, *bbRemAll = nullptr, *bbSchedule = nullptr,
            *bbShortcut = nullptr, *bbStart = nullptr, *bbShowLog = nullptr;

    // The button actions.
    void NewClick();
    void OpenClick();
    void EditClick();
    void SortClick();
    void UpClick();
    void DownClick();
    void RemoveClick();
    void RemAllClick();
    void ScheduleClick();
    void ShortcutClick();
    void StartClick();
    void ListClick();
    void ListDblClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void layoutControls();
    void loadList(const QStringList &entries, int focus);
    void updateListButtons();
    void syncHistory();
    void taskSaved(const QString &name);
    QString focusedEntry() const;

    TToolKind m_kind;
    TTaskList &m_list;
    QString &m_current;
    const TToolPageLinks &m_links;
    const TProgramContext &m_program;
    TToolSummary m_summary;
    QString m_logFile;
};

class TToolsPage : public QWidget
{
    Q_OBJECT
public:
    TToolsPage(QWidget *parent, TMainConfig &config, TToolPageLinks links);

    // Shows sub-page 0, 1, 2 (restore, verify, clean-up), or the active one for -1.
    void ShowPage(int page);
    // The lists shown again from the history lists (a configuration read anew).
    void ReloadLists();
    int ActivePage() const { return m_active; }
    TToolSubPage *Page(int index) const { return m_pages[index]; }
    TToolSubPage *Page(TToolKind kind) const;
    // The page's title of the active sub-page.
    QString Title() const;

    QToolButton *sbRestore = nullptr, *sbVerify = nullptr, *sbCleanUp = nullptr;
    // A sub-page was shown (the window's title follows).
    std::function<void()> PageShown;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TToolPageLinks m_links;
    TToolSubPage *m_pages[3] = {};
    int m_active = 0;
};
