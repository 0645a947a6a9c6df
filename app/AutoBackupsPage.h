// The page "Backup schedules" of the main window: the 16 automatic backups, one shown at a time
// for editing, the list of all schedules, and the copy of that list to the clipboard. The page
// edits the entries of the main configuration; runs, the task window, the log viewer and the
// backup page are reached through the window's links.
#pragma once

#include "AutoBackups.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TButton;
struct TProgramContext;

// The weekdays as seven check buttons "Mo" .. "Su" (bit 0 = Monday).
class TWeekdayBox : public QWidget
{
    Q_OBJECT
public:
    explicit TWeekdayBox(QWidget *parent);
    quint32 Mask() const;
    void SetMask(quint32 mask);
    QList<QToolButton *> Buttons() const { return m_buttons; }
signals:
    void changed();

private:
    QList<QToolButton *> m_buttons;
};

struct TAutoPageLinks
{
    // "Keep running in background".
    std::function<bool()> KeepRunning;
    std::function<void(bool)> SetKeepRunning;
    // Runs entry number n (1 .. 16) at once.
    std::function<void(int)> RunEntry;
    // Edits a task in the task window; the file it was saved as (empty: not saved).
    std::function<QString(const QString &)> EditTask;
    std::function<void(const QString &)> ShowLog;
    // Makes a task file the current backup task and opens the backup page.
    std::function<void(const QString &)> OpenBackupPage;
    // The entries changed (the notification menu of the tasks follows).
    std::function<void()> Changed;
};

class TAutoBackupsPage : public QWidget
{
    Q_OBJECT
public:
    // program: the task folder and the log mode of the settings.
    TAutoBackupsPage(QWidget *parent, TAutoTaskList &list, const TProgramContext &program, TAutoPageLinks links);

    // Shows entry index (nothing for index < 0).
    void ShowAutoTask(int index);
    // Stores the page into entry index (nothing for index < 0).
    void StoreAutoTask(int index);
    void StoreCurrent() { StoreAutoTask(m_nr); }
    void ChangeAutoMode(TAutoStart newMode, bool confirmed);
    void UpdateSchedules(int selected);
    void UpdateAutoTaskButtons();
    TAutoFlags Flags() const { return m_flags; }
    TAutoFlags UpdateFlags();
    int Current() const { return m_nr; }
    // Opens the page on an entry (the first used one, else the first, for index < 0).
    void Open(int index);
    // The alternating schedule dialog runs through this (tests replace it).
    std::function<bool(TSchedule &)> EditSchedule;
    // Chooses a task file (tests replace it); empty when none was chosen.
    std::function<QString()> ChooseTaskFile;

    QGroupBox *gbAutoStart = nullptr, *gbSchedInfo = nullptr;
    QToolButton *AutoTaskBtn[16] = {};
    QLineEdit *AutoTaskName = nullptr;
    TButton *bbLoadAutoTask = nullptr, *bbEditTask = nullptr, *bbRemTask = nullptr;
    QComboBox *cbAutoStart = nullptr, *AutoEndCbx = nullptr, *PriorityCB = nullptr;
    QLabel *laAutoTime = nullptr, *laWeekdays = nullptr, *laSchedInfo = nullptr, *laAutoLog = nullptr;
    QLabel *LastAutoBuTime = nullptr, *LastBackupStatus = nullptr;
    QTimeEdit *dtpAutoTime = nullptr;
    TWeekdayBox *ccWeekdays = nullptr;
    QCheckBox *cbRunIfMissed = nullptr;
    TButton *btbRunAuto = nullptr, *bbAltSched = nullptr, *bbShowLog = nullptr, *bbSchedList = nullptr;
    QTreeWidget *lvSchedules = nullptr;

private:
    void createControls();
    void applyView(TAutoStart mode);
    TAutoPageValues pageValues() const;
    void autoTaskBtnClick(int index);
    void loadAutoTask();
    void editTask();
    void removeTask();
    void runAuto();
    void altSched();
    void timeChanged();
    void listClicked(QTreeWidgetItem *item);
    void listDoubleClicked(QTreeWidgetItem *item);
    void copyList();
    void keepRunningAfterEdit();
    TAutoTask &entry(int index) { return *m_list[index]; }

    TAutoTaskList &m_list;
    const TProgramContext &m_program;
    TAutoPageLinks m_links;
    int m_nr = -1;
    TAutoStart m_mode = TAutoStart::None;
    bool m_showing = false;
    TAutoFlags m_flags;
};
