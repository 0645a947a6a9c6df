// The new-task wizard: five steps on one page stack (start, destination, source folders, method
// and options, automatic start), each checked before the next. It writes no file: what it
// collects goes back in the record (tasks/WizardTask.h), and the caller makes the task of it.
//
//     TBackupTask t;  t.TargetDir = proposed;
//     switch (ShowWizardDialog(program, t)) { case 6: made; case 7: the task window; default: cancelled }
#pragma once

#include "tasks/TaskWindowSettings.h"
#include "tasks/WizardTask.h"

#include "ui/Form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimeEdit>

#include <functional>

struct TProgramContext;

class TWizardDialog : public TForm
{
    Q_OBJECT
public:
    // Program: the program settings and folders the wizard starts from; it outlives the dialog.
    explicit TWizardDialog(const TProgramContext &Program, QWidget *parent = nullptr);

    // Shows the wizard from the record's proposals; for 6 the record is filled.
    int Execute(TBackupTask &Task);

    // Pickers and questions of other windows; tests replace them. Paths are Windows paths, empty
    // (or an empty list) when cancelled.
    std::function<QString(const QString &title, const QString &start)> PickFolder;
    std::function<QStringList(const QString &title, const QString &start)> PickFolders;
    std::function<QString(const QString &title, const QString &folder)> PickSaveName;
    std::function<bool(TFtpParams &params)> EditFtp;
    std::function<bool(QByteArray &password)> AskPassword;
    // The first free automatic-backup entry, -1 when all are used.
    std::function<int()> FreeAutoTask;
    // The folders of the user-folder boxes (index 0..11, empty when there is none here).
    std::function<QString(int index)> UserFolder;

    QStackedWidget *pcSteps;
    QWidget *tsStart, *tsDest, *tsSource, *tsMethod, *tsAuto;
    // step 1
    QLabel *laProg, *laIntro;
    TButton *btnWizard, *btnNew, *btnCancel1;
    // step 2
    QRadioButton *rbWindows, *rbFtp;
    QStackedWidget *pcDest;
    QWidget *tsDir, *tsFtp;
    QLabel *laDir, *laFtp;
    QLineEdit *edTargetDir, *edFtp;
    TButton *btnTargetDir, *btnTargetPh, *btnVolume, *btnFtpSettings;
    TButton *btnBack2, *btnNext2, *btnCancel2;
    // step 3
    QListWidget *lbDirectories;
    TButton *btFolder, *btProgData, *btMyFiles, *btRemove;
    QGroupBox *paFolder;
    QList<QCheckBox *> FolderBoxes;
    TButton *btnBack3, *btnNext3, *btnCancel3;
    // step 4
    QRadioButton *rbSingleFiles, *rbZipFiles;
    QStackedWidget *pcMethod;
    QWidget *tsFiles, *tsZip;
    QGroupBox *gbLayout, *gbProcess;
    QRadioButton *rbDrives, *rbOrigin, *rbRoot, *rbOneDir;
    QRadioButton *rbNoCompress, *rbZipCompress, *rbGzCompress;
    QRadioButton *rbZip, *rbZipRoot, *rbZipDir, *rbZipOrg;
    QLabel *laZipName;
    QLineEdit *edZipName;
    TButton *btnZipPh;
    QCheckBox *cbVerify, *cbEncrypt;
    TButton *btnBack4, *btnNext4, *btnCancel4;
    // step 5
    QRadioButton *rbNot, *rbSched;
    QGroupBox *gbAutoStart;
    QComboBox *cbAutoStart;
    QLabel *laAutoTime, *laWeekdays;
    QTimeEdit *dtpAutoTime;
    QWidget *ccWeekdays;
    QList<QCheckBox *> DayBoxes;
    QCheckBox *cbRunIfMissed;
    TButton *btnBack5, *btnFinish, *btnCancel5;

    // The step handlers (also called by tests).
    void ShowStep(int Step); // 1..5
    bool SelectTargetDir();
    void Next2Click();
    void Next3Click();
    void Next4Click();
    void MyFilesClick();
    void RemoveClick();
    void AddDirectory(const QString &Dir);
    void AutoStartClick();
    void SetAutoMode(TAutoStart Mode);
    int TargetMode() const;
    quint32 Weekdays() const;
    QStringList Directories() const;

protected:
    bool CloseQuery() override;

private:
    const TProgramContext &m_program;
    // The constructor's steps: one page of the step stack each, then their handlers.
    QWidget *addStep(const char *name);
    void createStartStep();
    void createDestStep();
    void createSourceStep();
    void createMethodStep();
    void createAutoStep();
    void connectDestStep();
    void connectSourceStep();
    void connectMethodStep();
    void connectAutoStep();
    void installProgramPickers();
    void destKindClick();
    void methodClick();
    void zipModeClick();
    bool checkMethod();
    QPoint below(QWidget *w) const;

    QString LastPath, FName;
    TFtpParams FtpPar;
    TAutoStart FAutoMode = TAutoStart::None;
    int WeekdaysPos = 0;
    int AtNr = -1;
    QByteArray Pwd;
    bool m_executing = false;
};

// Creates the wizard, runs it and frees it: 6 task made (the record filled), 7 "Configure task",
// 2 cancelled.
int ShowWizardDialog(const TProgramContext &Program, TBackupTask &Task);

// A new task as the program makes it when new tasks go through the wizard: the wizard runs
// (Wizard replaces it in tests); "Configure task" opens the task window on a new task; a task made
// in the wizard is written through the task file code, its schedule handed to the main window
// (MainWindowLinks().SetAutoTask), and it is shown in the task window. Returns the task file
// saved (empty when cancelled).
QString NewTaskWithWizard(const TProgramContext &Program, TTaskWindowSettings *Settings = nullptr, QWidget *Parent = nullptr,
                          const std::function<int(TBackupTask &)> &Wizard = {});
