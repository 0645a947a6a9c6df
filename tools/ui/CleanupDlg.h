// The clean-up tool's window: the backup folder (local, network or FTP server directory), what is
// deleted (files, whole root folders or only security copies), which (filter, types, age,
// synchronisation with the origin, the oldest files up to a space to free, security-copy names
// and their age), how (trash, empty folders), the task file commands and the Start button, which
// scans, shows the confirmation window and deletes exactly what was confirmed.
#pragma once

#include "tools/CleanupTool.h"
#include "tools/ui/ToolForm.h"

class TCleanUpDialog : public TToolForm
{
    Q_OBJECT
public:
    explicit TCleanUpDialog(QWidget *parent = nullptr);
    ~TCleanUpDialog() override;

    TCleanupTool Tool;
    TCleanupSettings &Settings() { return Tool.Settings; }

    void CleanUpNew(const QString &BackupTaskFile, QString &Name);
    void CleanupTask(const QString &TaskFile, QString &Name);

    QRadioButton *rbDir, *rbFtp;
    QComboBox *cbDir;
    TButton *btCleanDir;
    QRadioButton *rbFiles, *rbDirs, *rbBakFiles;
    QGroupBox *gbFilter;
    QGroupBox *gbTypes;
    QRadioButton *rbAllTypes, *cbIncludeTypes, *cbExcludeTypes;
    QLineEdit *TypesEdit;
    QCheckBox *UnPackCB, *cbHasCrypt;
    QGroupBox *gbSync;
    QRadioButton *rbNoSync, *rbSyncOrigin, *rbSyncSelect;
    QComboBox *cbSyncDir;
    TButton *btSyncDir;
    QCheckBox *cbDelVol;
    QLineEdit *edVolSize;
    QGroupBox *gbSecOptions;
    QCheckBox *cxSecOptions;
    QSpinBox *reSecCount;
    QRadioButton *rbSecWeeks, *rbSecMonths, *rbSecYears;
    QGroupBox *gbBakFiles;
    QGroupBox *gbOptions;
    QCheckBox *cbEmptyDirs, *cbEmptyRoot, *RecycleCB;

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
    // The constructor's steps.
    void createLeftColumn();
    void createRightColumn();
    void connectControls();
    void updateSubjectView();
    void showSyncPage();
    void showSecCopyInfo();
};

TCleanUpDialog *CleanupWindow();
TBuResult RunCleanupTask(const QString &TaskFile, int WaitTime, int Action, TInteraction Interaction);
void NewCleanupTask(const QString &BackupTaskFile, QString &Name);
void EditCleanupTask(const QString &TaskFile, QString &Name);
void ResetCleanupPosition();
void SaveCleanupSettings();
void FreeCleanupWindow();
