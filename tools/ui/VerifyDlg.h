// The verify tool's window: the backup location (separated files, zip archives per folder or one
// zip archive in a local or network folder, or separated files in an FTP server directory), what
// it is compared with (the source folders or a selected folder), which files (filter, age; the
// security copies are always left out), the task file commands and the Start button.
#pragma once

#include "tools/VerifyTool.h"
#include "tools/ui/BackupToolForm.h"
#include "tasks/StorageMode.h"

class TVerifyDialog : public TBackupToolForm
{
    Q_OBJECT
public:
    explicit TVerifyDialog(QWidget *parent = nullptr);
    ~TVerifyDialog() override;

    TVerifyTool Tool;
    TVerifySettings &Settings() { return Tool.Settings; }

    void VerifyNew(const QString &BackupTaskFile, QString &Name);
    // A new verify task with the given settings, shown modally.
    void VerifySettings(const TVerifySettings &S, QString &Name);
    void VerifyTask(const QString &TaskFile, QString &Name);

    QCheckBox *UnpackCB, *cbDecrypt;
    QGroupBox *gbBakFiles;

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
    void showSecCopyInfo();
};

TVerifyDialog *VerifyWindow();
TBuResult RunVerifyTask(const QString &TaskFile, int LogMode, int WaitTime, int Action, TInteraction Interaction);
void NewVerifyTask(const QString &BackupTaskFile, QString &Name);
// The verify window for the backup of the task open in the task window: a backup folder (or zip
// archive) with the base folder of the archives per folder and the folder it is compared with
// (empty: each file's origin), or an FTP backup.
void OpenVerifyForDir(const QString &BackupTaskFile, const QString &BackupPath, const QString &DestFolder,
                      const QString &SourceRoot, const QString &DriveId, TStorageMode DestMode, bool Compressed);
void OpenVerifyForFtp(const TFtpParams &Ftp, const QString &BackupTaskFile, const QString &SourceRoot,
                      const QString &DriveId);
void EditVerifyTask(const QString &TaskFile, QString &Name);
void ResetVerifyPosition();
void SaveVerifySettings();
void FreeVerifyWindow();
