// What the restore and verify windows share: the backup they read (separated files, zip archives
// per folder or one zip archive; a local or network folder or an FTP server directory), the
// folder they match it with (the files' origin or a chosen folder) and the fixed password of
// encrypted files. The FTP road knows separated files only; one zip archive has no origin.
#pragma once

#include "tools/ui/ToolForm.h"

class TBackupToolForm : public TToolForm
{
    Q_OBJECT
public:
    using TToolForm::TToolForm;

    QRadioButton *rbSingle, *rbFolderZip, *rbZip, *rbLocal, *rbFtp;
    QComboBox *cbSource;
    TButton *btSource;
    QRadioButton *rbtOrigin, *rbtSelect;
    QComboBox *cbDest;
    TButton *btDest, *bbPassword;

protected:
    // 0 separated files, 1 zip archives per folder, 2 one zip archive.
    int backupMode() const;
    // The storage and location radio buttons as one choice each.
    void groupBackupChoices();
    // The origin and selected-folder buttons at y of Group, the folder box below them, the drive
    // identifier in its place (its note at NoteY).
    void createTargetRows(QGroupBox *Group, int y, int NoteY, const QString &DriveIdHint, QString &DriveId);
    void createPasswordButton(const QString &Hint, int x, int y, QString &Password);
    // The Select button of the backup: a folder for separated files, else a zip archive.
    void selectSource(const QString &FolderTitle, const QString &FolderZipTitle, const QString &ZipTitle);
    // The Select button of the folder compared with or restored to.
    void selectDest();
    // What the backup kind allows and shows. Mode: backupMode(); Ftp: an FTP backup.
    void showBackupKind(int Mode, bool Ftp);

    // The backup and the target from a settings record (Mode: its storage mode).
    template <class TSettings> void backupToForm(const TSettings &S, int Mode)
    {
        (Mode == 1 ? rbFolderZip : Mode == 2 ? rbZip : rbSingle)->setChecked(true);
        (S.FtpBackup ? rbFtp : rbLocal)->setChecked(true);
        cbSource->setEditText(S.Source);
        edtFtp->setText(S.FtpBackup ? ftpUrl(S.FtpParams) : QString());
        (S.Origin ? rbtOrigin : rbtSelect)->setChecked(true);
        cbDest->setEditText(S.DestDir);
        showDriveId(S.DriveId);
    }
    // The checks before a run of a local backup: a backup location, and a folder unless the
    // origin is the target (the error texts are the tool's).
    bool checkBackupAndTarget(const QString &Source, bool Origin, const QString &DestDir, const QString &NoSource,
                              const QString &NoDest);

private:
    static QString ftpUrl(const TFtpParams &Params);
};
