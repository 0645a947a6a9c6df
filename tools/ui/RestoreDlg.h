// The restore tool's window: where the backup lies (a local or network folder, a zip archive or
// an FTP server directory), where it goes, what is taken (filter, age, security copies) and how
// (overwrite rule, restore options), the task file commands and the Start button, which scans
// the backup, shows the confirmation window and restores exactly the confirmed files.
#pragma once

#include "tools/RestoreTool.h"
#include "tools/ui/BackupToolForm.h"

#include <QStringList>

class TCheckGroupBox;

class TRestoreDialog : public TBackupToolForm
{
    Q_OBJECT
public:
    explicit TRestoreDialog(QWidget *parent = nullptr);
    ~TRestoreDialog() override;

    TRestoreTool Tool;
    TRestoreSettings &Settings() { return Tool.Settings; }

    // A new task from a backup task file; shown modally. Name: the task file saved meanwhile.
    void RestoreDir(const QString &BackupTaskFile, QString &Name);
    // A restore task file, shown modally.
    void RestoreTask(const QString &TaskFile, QString &Name);

    QLabel *laUncompress;
    QCheckBox *GzUnPackCB, *ZipUnpackCB, *cbDecrypt, *cbEmptyDirs, *cbResArchive, *cbSync;
    TCheckGroupBox *gbBakFiles;
    QCheckBox *cbCreationTime, *cbAltStreams, *cbPerms, *cbSummary, *cbJunctions;
    QRadioButton *rbOverAll, *rbOverOlder, *rbOverNone;
    TButton *btnTimeSettings;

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
    TTaskParts taskParts() override
    {
        auto &t = Tool.Settings;
        return {t.Filter, t.LogMode, t.LogName, t.MailData, t.MailMode};
    }
    void filterDialogTexts(QString &Title, QString &Desc) const override;
    std::function<void()> keepSettings() override
    {
        return [this, kept = Tool.Settings] { Tool.Settings = kept; };
    }
    void readConfig(const TMemIniFile &Ini) override;
    void writeConfig(TMemIniFile &Ini) override;

private:
    void updateControls();
    void restoreModeChanged();
    void showSecCopyInfo();
    bool setFtpMode(bool Ftp);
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
