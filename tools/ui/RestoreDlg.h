// The restore tool's window: where the backup lies (a local or network folder, a zip archive or
// an FTP server directory), where it goes, what is taken (filter, age, security copies) and how
// (overwrite rule, restore options), the task file commands and the Start button, which scans
// the backup, shows the confirmation window and restores exactly the confirmed files.
#pragma once

#include "tools/RestoreTool.h"
#include "tools/ui/ToolForm.h"

#include <QStringList>

class TCheckGroupBox;

class TRestoreDialog : public TToolForm
{
    Q_OBJECT
public:
    explicit TRestoreDialog(QWidget *parent = nullptr);
    ~TRestoreDialog() override;

    TRestoreTool Tool;
    TRestoreSettings &Settings() { return Tool.Settings; }

    // The restore section of the main configuration file: read once, written by SaveToIni.
    void Init(const QString &IniName);
    void SaveToIni();

    // A new task from a backup task file; shown modally. Name: the task file saved meanwhile.
    void RestoreDir(const QString &BackupTaskFile, QString &Name);
    // A restore task file, shown modally.
    void RestoreTask(const QString &TaskFile, QString &Name);

    // The FTP settings dialog of the task window, when the program has one (null: the FTP
    // settings come from task files only).
    std::function<bool(TFtpParams &Params)> EditFtpSettings;

    QRadioButton *rbSingle, *rbFolderZip, *rbZip, *rbLocal, *rbFtp;
    QComboBox *cbSource;
    TButton *btSource, *btFtp;
    QLineEdit *edtFtp;
    QRadioButton *rbtOrigin, *rbtSelect;
    QComboBox *cbDest;
    TButton *btDest, *bbtDriveId;
    QLabel *laOrigin, *laUncompress;
    QCheckBox *GzUnPackCB, *ZipUnpackCB, *cbDecrypt, *cbEmptyDirs, *cbResArchive, *cbSync;
    QLabel *FilterText;
    TCheckGroupBox *gbBakFiles;
    QLabel *laBakSec, *lasyncSec;
    TButton *btnBakCopies;
    TAgeControls Age;
    QCheckBox *cbCreationTime, *cbAltStreams, *cbPerms, *cbSummary, *cbJunctions;
    QRadioButton *rbOverAll, *rbOverOlder, *rbOverNone;
    TButton *bbPassword;
    QCheckBox *cbMail;

protected:
    bool readTask(const QString &File) override;
    bool writeTask(const QString &File, QString &Error) override;
    void settingsToForm() override;
    void formToSettings() override;
    bool checkStart() override;
    QString saveQuestion() const override;
    QString loadTitle() const override;
    QString saveTitle() const override;
    QString filterText() const override;
    int taskLogMode() const override { return Tool.Settings.LogMode; }
    QString taskLogName() const override { return Tool.Settings.LogName; }

private:
    void updateControls();
    void showSecCopyInfo();
    bool setFtpMode(bool Ftp);
    void selectSource();
    void selectDest();

    QString m_iniName;
};

// The entry functions of the main window (the window is created on first use and kept).
TRestoreDialog *RestoreWindow();
TBuResult RunRestoreTask(const QString &TaskFile, int WaitTime, int Action, TInteraction Interaction);
void NewRestoreTask(const QString &BackupTaskFile, QString &Name);
void EditRestoreTask(const QString &TaskFile, QString &Name);
void ResetRestorePosition();
void SaveRestoreSettings();
// Frees the window (the program's end; tests).
void FreeRestoreWindow();
