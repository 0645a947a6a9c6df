// The desktop shortcut dialog of backup tasks: the shortcut's name and description, the tasks it
// runs (or an automatic backup instead), the status window, the splash screen, parallel runs and
// the end action; and the writing of the shortcut of one backup task or of several.
#pragma once

#include "app/DesktopIconModel.h"

#include "ui/Form.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolButton;

class TDesktopIconDialog : public TForm
{
    Q_OBJECT
public:
    TDesktopIconDialog(QWidget *parent = nullptr);

    // runAs: -1 hides the run-as box, else its state (0/1) in and out. True for OK.
    bool Execute(const QString &caption, const QString &tasks, int &autoTaskNr, int &runAs, QString &arguments,
                 QString &description, QString &shortcutName, const QString &autoBackups);

    // The error action dialog (the program's by default; null: the button stays disabled): true
    // for OK with the new value.
    std::function<bool(const QPoint &, const QString &action, int &actErr)> EditErrorActions;

    // Chooses item index of the automatic-backup list (as closing the drop-down list does).
    void ChooseAutoTask(int index);

    int AutoTaskNr = -1;
    int ActErr = 0;
    QString FOpt, FTask, FDesc, FAct;

    QLineEdit *edShortcut = nullptr, *edDescription = nullptr, *edTasks = nullptr;
    QToolButton *btAutoTask = nullptr;
    QListWidget *cbAutoTask = nullptr;
    QGroupBox *rgStatus = nullptr, *gbAction = nullptr;
    QRadioButton *rbStatus[5] = {};
    QRadioButton *rbAction[8] = {};
    QCheckBox *cbSplash = nullptr, *cbRunAs = nullptr, *cbParallel = nullptr, *cbAction = nullptr;
    TButton *bbErrorAction = nullptr, *btOk = nullptr, *btCancel = nullptr;

protected:
    void KeyDown(QKeyEvent *event) override;

private:
    void showTaskList();
    void actionClicked(int index);
    TDesktopIconOptions options() const;
    void setOptions(const TDesktopIconOptions &o);
    QStringList m_autoItems;
    bool m_autoList = false;
};

// The links of the backup shortcuts (tests redirect them).
struct TShortcutTarget
{
    QString DesktopFolder; // where the link goes
    QString ProgramFile;   // the program the link starts (Windows path)
    QString TaskFolder;    // the working folder
};

// The shortcut of one backup task: the dialog (with the list of automatic backups), then the
// link "Orv-Bu-<name>" (asked before an existing one is replaced). True when one was written.
bool CreateBackupShortcut(const QString &taskFile, const QString &autoBackups, const TShortcutTarget &target);
// The shortcut of several tasks (a tasks text): the dialog without the automatic-backup list.
bool CreateMultiShortcut(const QString &shortcutName, const QString &description, const QString &tasks,
                         const TShortcutTarget &target);
